/*
 * Tests how a service answer is classified before it is used as a prediction, how any body is
 * shown as a short one-line excerpt, and which identifiers IsSafeServiceId accepts for use in a
 * request path. ClassifyPredictionAnswer returns an AnswerCheck. Its problem names what is wrong:
 * not JSON, wrong shape, unknown status or too large. It also carries a one-line reason and the
 * excerpt that AnswerExcerpt makes of the body. Each classification row runs through both the byte
 * overload and the decoded-text overload, and the two must agree.
 */
#include "service/predictionanswer.h"
#include "service/servicerequest.h"

#include <gtest/gtest.h>

namespace {

// Answers as the service gave them (recorded, duplicate "model" key included).
const char* const kObservedProcessing =
    R"({"id":"azaq55dbukgxg6kubr4k6g3pby","model":"stability-ai/sdxl","model":"stability-ai/sdxl",)"
    R"("version":"39ed52f2a78e934b3ba6e2a89f5b1c712de7dfea535525255b1aa35c5565e08b","input":)"
    R"({"height":512,"prompt":"a studio photo of a rainbow colored corgi","seed":42069,"width":512},)"
    R"("logs":"","error":null,"status":"processing","created_at":"2023-11-16T11:46:16.0649Z",)"
    R"("started_at":"2023-11-16T11:46:16.539915Z","urls":{"cancel":"https://api.replicate.com/v1/)"
    R"(predictions/azaq55dbukgxg6kubr4k6g3pby/cancel","get":"https://api.replicate.com/v1/)"
    R"(predictions/azaq55dbukgxg6kubr4k6g3pby"}})";
// A canceled answer with logs set to null and its members in a different order. Neither member
// order nor null in members other than status may affect the verdict.
const char* const kObservedCanceled =
    R"({"completed_at":"2024-04-22T11:15:15.504128Z","created_at":"2024-04-22T11:15:15.329000Z",)"
    R"("error":null,"id":"hdwst0bb05rgp0cf0p29mzk2am","input":{"seed":42069},"logs":null,)"
    R"("metrics":{"predict_time":0.128148,"total_time":0.175128},"output":null,)"
    R"("status":"canceled","model":"stability-ai/sdxl","webhook_completed":null})";

// One classification row: the body, the problem expected, and a fragment that the reason must
// contain.
struct ClassifyCase {
    const char* name;
    QByteArray body;
    AnswerProblem problem;
    const char* reasonHas; // a part of the reason; "" for a prediction
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, NamesWhatIsWrong)
{
    const ClassifyCase& c = GetParam();
    const AnswerCheck check = ClassifyPredictionAnswer(c.body);
    EXPECT_EQ(check.problem, c.problem);
    // isPrediction must be true exactly when the problem is None, in every row.
    EXPECT_EQ(check.isPrediction(), c.problem == AnswerProblem::None);
    if (c.problem == AnswerProblem::None) {
        // An accepted answer carries neither reason nor excerpt. The stream prints the reason if
        // it is not empty.
        EXPECT_TRUE(check.reason.isEmpty()) << check.reason.toStdString();
        EXPECT_TRUE(check.excerpt.isEmpty());
    } else {
        EXPECT_TRUE(check.reason.contains(QString::fromUtf8(c.reasonHas)))
            << check.reason.toStdString();
        // A reason must stay on one line, so line breaks from the body must never reach it
        // unescaped.
        EXPECT_FALSE(check.reason.contains(QLatin1Char('\n')));
        // Every rejected answer carries exactly the excerpt that AnswerExcerpt gives for its whole
        // body.
        EXPECT_EQ(check.excerpt, AnswerExcerpt(c.body));
    }
    // The decoded text is classified the same way.
    EXPECT_EQ(ClassifyPredictionAnswer(QString::fromUtf8(c.body)).problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"ObservedProcessing", kObservedProcessing, AnswerProblem::None, ""},
        ClassifyCase{"ObservedCanceled", kObservedCanceled, AnswerProblem::None, ""},
        ClassifyCase{"StatusInAnyCase",
                     R"({"id":"p1","status":"SUCCEEDED","output":{"subtitles":"WEBVTT"}})",
                     AnswerProblem::None, ""},
        ClassifyCase{"Aborted", R"({"id":"p1","status":"aborted"})", AnswerProblem::None, ""},
        ClassifyCase{"Empty", "", AnswerProblem::NotJson, "not JSON"},
        ClassifyCase{"ProxyPage", "<html><body>502 Bad Gateway</body></html>",
                     AnswerProblem::NotJson, "not JSON"},
        ClassifyCase{"CutOff", R"({"id":"p1","status":"proc)", AnswerProblem::NotJson, "not JSON"},
        ClassifyCase{"GarbageAfter", R"({"id":"p1","status":"starting"} x)", AnswerProblem::NotJson,
                     "not JSON"},
        ClassifyCase{"Array", R"([{"id":"p1","status":"starting"}])", AnswerProblem::WrongShape,
                     "not a JSON object"},
        ClassifyCase{"ProblemDetail", R"({"title":"Not found","detail":"Not found.","status":404})",
                     AnswerProblem::WrongShape, "no prediction id"},
        ClassifyCase{"NumericId", R"({"id":17,"status":"starting"})", AnswerProblem::WrongShape,
                     "no prediction id"},
        ClassifyCase{"EmptyId", R"({"id":"","status":"starting"})", AnswerProblem::WrongShape,
                     "no prediction id"},
        ClassifyCase{"IdThatLeadsElsewhere", R"({"id":"../files/f1","status":"starting"})",
                     AnswerProblem::WrongShape, "not a service identifier"},
        ClassifyCase{"NoStatus", R"({"id":"p1"})", AnswerProblem::WrongShape, "no status"},
        ClassifyCase{"NullStatus", R"({"id":"p1","status":null})", AnswerProblem::WrongShape,
                     "no status"},
        ClassifyCase{"UnknownStatus", R"({"id":"p1","status":"exploded"})",
                     AnswerProblem::UnknownStatus, "unknown status \"exploded\""},
        ClassifyCase{"UnknownStatusShownSafely", R"({"id":"p1","status":"a\nb\u202e"})",
                     AnswerProblem::UnknownStatus, "unknown status \"a\\nb\\u{202e}\""},
        ClassifyCase{"DeeplyNested", QByteArray(5000, '[') + QByteArray(5000, ']'),
                     AnswerProblem::WrongShape, "nested too deeply"}),
    [](const auto& info) { return std::string(info.param.name); });

// The size check happens before parsing. A body that would otherwise be accepted is refused once
// it exceeds kMaxPredictionAnswerBytes.
TEST(ClassifyPredictionAnswer, RefusesMoreThan64MegabytesOnTheSizeAlone)
{
    // A prediction followed by blanks: valid JSON, refused for its size alone.
    const QByteArray prediction = R"({"id":"p1","status":"succeeded"})";
    QByteArray body = prediction;
    // This pads the prediction with blanks up to kMaxPredictionAnswerBytes + 1 bytes, one byte
    // past the limit. The content stays valid JSON, so only the size can cause the refusal.
    body.append(kMaxPredictionAnswerBytes + 1 - prediction.size(), ' ');
    const AnswerCheck bytes = ClassifyPredictionAnswer(body);
    EXPECT_EQ(bytes.problem, AnswerProblem::TooLarge);
    EXPECT_EQ(bytes.reason, QStringLiteral("the answer is larger than 64 MB"));
    // Even for a huge body, the excerpt shows the body's start.
    EXPECT_TRUE(bytes.excerpt.startsWith(QLatin1String(R"({"id":"p1","status":"succeeded"})")));
    // The excerpt ends in U+2026 because the body is far longer than an excerpt can hold.
    EXPECT_TRUE(bytes.excerpt.endsWith(QChar(0x2026)));
    // This frees the 64 MB buffer before the text cases allocate their own.
    body.clear();

    // As text: characters that take several bytes count by their bytes.
    QString text = QString::fromUtf8(prediction);
    // Each U+00FC takes two bytes in UTF-8. Half the limit in characters, after the 32-byte
    // prediction, therefore exceeds the limit in bytes, although the text holds only about half as
    // many characters as the limit.
    text.append(QString(kMaxPredictionAnswerBytes / 2, QChar(0x00fc)));
    EXPECT_EQ(ClassifyPredictionAnswer(text).problem, AnswerProblem::TooLarge);
    // ASCII text one character past the limit is refused as well, because there characters and
    // bytes are the same count.
    EXPECT_EQ(ClassifyPredictionAnswer(QString(kMaxPredictionAnswerBytes + 1, QLatin1Char(' ')))
                  .problem,
              AnswerProblem::TooLarge);
}

// One excerpt row: the raw body and the exact one-line text expected for it.
struct ExcerptCase {
    const char* name;
    QByteArray body;
    QString excerpt;
};

class ExcerptTest : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(ExcerptTest, ShowsTheStartOnOneSafeLine)
{
    EXPECT_EQ(AnswerExcerpt(GetParam().body), GetParam().excerpt);
}

// U+2026 is appended when an excerpt has been cut.
const QString kEllipsis = QString(QChar(0x2026));

INSTANTIATE_TEST_SUITE_P(
    Bodies, ExcerptTest,
    ::testing::Values(
        ExcerptCase{"Short", "<html>", QStringLiteral("<html>")},
        ExcerptCase{"Empty", "", QString()},
        ExcerptCase{"EightyExactly", QByteArray(80, 'a'), QString(80, QLatin1Char('a'))},
        ExcerptCase{"LongerIsCut", QByteArray(81, 'a'), QString(80, QLatin1Char('a')) + kEllipsis},
        ExcerptCase{"LineBreaksAndTabs", "a\r\nb\tc\\", QStringLiteral("a\\r\\nb\\tc\\\\")},
        ExcerptCase{"TerminalEscapes", "\x1b[31mred\x07", QStringLiteral("\\x1b[31mred\\x07")},
        ExcerptCase{"NulAndDelete", QByteArray("a\0b\x7f", 4), QStringLiteral("a\\x00b\\x7f")},
        ExcerptCase{"NextLine", "a\xc2\x85z", QStringLiteral("a\\u{0085}z")},
        ExcerptCase{"BidirectionalOverride",
                    "abc\xe2\x80\xae"
                    "def",
                    QStringLiteral("abc\\u{202e}def")},
        ExcerptCase{"LineSeparator", "a\xe2\x80\xa8z", QStringLiteral("a\\u{2028}z")},
        ExcerptCase{"InvalidUtf8", "a\xff\xfez", QStringLiteral("a\uFFFD\uFFFDz")},
        ExcerptCase{"CountsCharactersNotBytes", QByteArray(80, 'x').replace("x", "\xc3\xbc"),
                    QString(80, QChar(0x00fc))},
        ExcerptCase{
            "CharactersBeyondFourBytes", QByteArray(81, 'x').replace("x", "\xf0\x9f\x98\x80"),
            QString::fromUtf8(QByteArray(80, 'x').replace("x", "\xf0\x9f\x98\x80")) + kEllipsis}),
    [](const auto& info) { return std::string(info.param.name); });

// One identifier and whether IsSafeServiceId must accept it.
struct IdCase {
    const char* name;
    QString id;
    bool safe;
};

class SafeIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(SafeIdTest, AllowsOnlyWhatTheServiceMakes)
{
    EXPECT_EQ(IsSafeServiceId(GetParam().id), GetParam().safe);
}

// Only ASCII letters, digits, dash and underscore are accepted, 1 to 128 of them. Slash, dot,
// query, fragment, percent escape, space and line break are all refused, as are non-ASCII letters
// and the full-width digit, even though it looks like an ASCII one.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, SafeIdTest,
    ::testing::Values(IdCase{"Prediction", QStringLiteral("azaq55dbukgxg6kubr4k6g3pby"), true},
                      IdCase{"LettersDigitsDashUnderscore", QStringLiteral("aZ09-_"), true},
                      IdCase{"One", QStringLiteral("p"), true},
                      IdCase{"LongestAllowed", QString(128, QLatin1Char('a')), true},
                      IdCase{"TooLong", QString(129, QLatin1Char('a')), false},
                      IdCase{"Empty", QString(), false},
                      IdCase{"ParentFolder", QStringLiteral(".."), false},
                      IdCase{"Slash", QStringLiteral("p1/cancel"), false},
                      IdCase{"Query", QStringLiteral("p1?x=1"), false},
                      IdCase{"Fragment", QStringLiteral("p1#x"), false},
                      IdCase{"PercentEscape", QStringLiteral("p1%2F.."), false},
                      IdCase{"Space", QStringLiteral("p 1"), false},
                      IdCase{"Dot", QStringLiteral("p.1"), false},
                      IdCase{"LineBreak", QStringLiteral("p1\n"), false},
                      IdCase{"NonAscii", QStringLiteral("p\u00fc"), false},
                      IdCase{"FullWidthDigit", QStringLiteral("p\uff11"), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
