// The prediction service's answers as the create request and the poll read them, the
// layout the poll shows for a failed prediction, the classification of an answer as a
// prediction or not, and a page of the list call.
#include "fuzzcheck.h"
#include "service/jsonreformat.h"
#include "service/predictionanswer.h"
#include "service/predictionlist.h"
#include "service/servicerequest.h"
#include "subtitles/textbytes.h"

#include <cstddef>
#include <cstdint>

namespace {

// An excerpt is one line of at most the excerpt's length (an escape shows one character
// in at most 8), with no control character left in it.
bool isSafeExcerpt(const QString& excerpt)
{
    if (excerpt.size() > kAnswerExcerptCharacters * 8 + 1)
        return false;
    for (const QChar c : excerpt)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f) ||
            c.category() == QChar::Other_Format || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString answer = QString::fromUtf8(bytes);
    const CreateAnswer created = ParseCreateAnswer(answer);
    const PredictionAnswer polled = ParsePredictionAnswer(answer);
    // Both read the same "status" member.
    FUZZ_CHECK(created.status == AsciiLowerCase(polled.status));
    FUZZ_CHECK(polled.hasStatus == !polled.status.isEmpty());
    FUZZ_CHECK(polled.hasSubtitles || polled.subtitles.isEmpty());
    JsonReformat(answer);

    const AnswerCheck check = ClassifyPredictionAnswer(bytes);
    // A prediction has a status and an id the requests can carry; anything else says why.
    FUZZ_CHECK(check.isPrediction() == check.reason.isEmpty());
    FUZZ_CHECK(!ContainsLineBreak(check.reason));
    // The text the fetch hands over (valid UTF-8 kept as it is) reads the same.
    const bool sameText = answer.toUtf8() == bytes;
    if (check.isPrediction()) {
        FUZZ_CHECK(check.excerpt.isEmpty());
        if (sameText) {
            FUZZ_CHECK(polled.hasStatus && IsKnownPredictionStatus(polled.status));
            FUZZ_CHECK(IsSafeServiceId(created.id));
        }
    } else {
        FUZZ_CHECK(isSafeExcerpt(check.excerpt));
    }
    if (sameText)
        FUZZ_CHECK(ClassifyPredictionAnswer(answer).problem == check.problem);
    FUZZ_CHECK(isSafeExcerpt(AnswerExcerpt(bytes)));

    const PredictionPage page = ParsePredictionPage(bytes);
    FUZZ_CHECK(page.valid == page.problem.isEmpty());
    for (const ListedPrediction& listed : page.predictions)
        FUZZ_CHECK(IsSafeServiceId(listed.id));
    if (!page.predictions.isEmpty()) {
        const auto found =
            FindPredictionForAudio(page.predictions, page.predictions.back().audioPath);
        FUZZ_CHECK(page.predictions.back().audioPath.isEmpty() ||
                   (found && found->audioPath == page.predictions.back().audioPath));
    }
    return 0;
}
