// The readable style: every limit a viewer needs checked on every output by one checker, over a
// table of segment shapes with real speech timings and over generated segment lists.
#include "subtitles/readablestyle.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>

namespace {

// One segment as the model gives it; a '\n' in text separates the model's own lines.
struct Segment {
    qint64 startMs;
    qint64 endMs;
    QString text;
};

// Each segment becomes a cue with an empty identifier and empty settings, its text split into
// lines at '\n'.
SubtitleDocument documentOf(const std::vector<Segment>& segments,
                            SubtitleFormat format = SubtitleFormat::WebVtt)
{
    SubtitleDocument document;
    document.format = format;
    document.header = QStringLiteral("WEBVTT");
    for (const Segment& segment : segments)
        document.cues.push_back(SubtitleCue{QString(), segment.startMs, segment.endMs, QString(),
                                            segment.text.split(QLatin1Char('\n'))});
    return document;
}

// --- What the checker counts, independently of the code under test --------------------------

// Characters as a viewer sees them: tags show nothing, combining marks and format characters
// add nothing, a code point joined by a zero-width joiner adds nothing.
int seen(const QString& line)
{
    // A tag must begin with a letter, digit or slash right after '<' and hold no other angle
    // bracket. So "<i>" vanishes, but the '<' in "a < b" is counted.
    static const QRegularExpression tags(QStringLiteral("<[A-Za-z0-9/][^<>]*>"));
    QString text = line;
    text.remove(tags);
    int count = 0;
    // Set by a zero-width joiner so that the next code point is skipped: a family emoji of four
    // people joined by three joiners counts as one.
    bool joined = false;
    for (const char32_t code : text.toUcs4()) {
        if (joined) {
            joined = false;
            continue;
        }
        if (code == 0x200D) {
            joined = true;
            continue;
        }
        // Combining marks count nothing. So a decomposed u with its diaeresis counts as one, like
        // the precomposed letter, and Arabic vowel marks add nothing.
        switch (QChar::category(code)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
            continue;
        default:
            break;
        }
        // Code points in this range add nothing either, which makes the waving hand and its
        // modifier in the emoji shape count as one.
        if (code >= 0x1F3FB && code <= 0x1F3FF)
            continue;
        ++count;
    }
    return count;
}

// Characters in these ranges are taken as a script written without spaces, where a line or cue may
// break between any two of them; everything from 0x20000 up counts too.
bool withoutSpaces(char32_t code)
{
    return (code >= 0x3000 && code <= 0x9FFF) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFF00 && code <= 0xFFEF) || code >= 0x20000;
}

// Whitespace that separates words. The three no-break spaces are excluded, so they stay letters
// inside a word.
bool whitespace(QChar c)
{
    return c.isSpace() && c.unicode() != 0xA0 && c.unicode() != 0x2007 && c.unicode() != 0x202F;
}

// The text of cues as letters (every character but whitespace, in order) and the places in
// the letters where a word ends.
struct Letters {
    // Every non-whitespace code point of the text, in order; the style must give back exactly
    // these.
    std::u32string letters;
    // Indices into letters one past each word's last letter. An output end the input lacks splits
    // a word, and an input end missing from the output joins two.
    std::set<std::size_t> wordEnds;
};

// Appends to into, so repeated calls build one sequence across cues, and the end of each call also
// ends a word. For example, "ab cd" then "e" give the letters "abcde" and the ends 2, 4 and 5.
void addLetters(const QString& text, Letters& into)
{
    bool inWord = false;
    for (const char32_t code : text.toUcs4()) {
        // Code points above 0xFFFF never count as whitespace, since a QChar holds only one UTF-16
        // unit.
        if (code < 0x10000 && whitespace(QChar(char16_t(code)))) {
            if (inWord)
                into.wordEnds.insert(into.letters.size());
            inWord = false;
        } else {
            into.letters += code;
            inWord = true;
        }
    }
    if (inWord)
        into.wordEnds.insert(into.letters.size());
}

// True as soon as one character is not whitespace() whitespace. A segment without such a character
// is not counted among the kept segments.
bool hasLetters(const QString& text)
{
    for (const QChar c : text)
        if (!whitespace(c))
            return true;
    return false;
}

// The lines joined with a space and their whitespace runs collapsed, so a text split over two
// lines equals the same text on one line when repeats are compared.
QString textOf(const SubtitleCue& cue)
{
    return cue.lines.join(QLatin1Char(' ')).simplified();
}

// The model's segments that the style keeps: those with text, and of each run of at least
// minRepeats equal texts only the first when repeats are dropped. Also the runs.
struct Kept {
    // Pointers into the input document's cues, which must outlive this Kept.
    std::vector<const SubtitleCue*> segments;
    std::vector<std::pair<std::size_t, int>> loops; // index into segments, repeats
};

// Groups consecutive segments with equal text into runs. With minRepeats 3, the texts A B B B C
// give one loop (1, 3), and the kept segments are A B B B C, or A B C when repeats are dropped. A
// run shorter than minRepeats is kept whole and reports no loop.
Kept keptSegments(const SubtitleDocument& input, const ReadableStyleOptions& options)
{
    std::vector<const SubtitleCue*> withText;
    for (const SubtitleCue& cue : input.cues)
        if (hasLetters(cue.lines.join(QLatin1Char(' '))))
            withText.push_back(&cue);
    Kept kept;
    for (std::size_t at = 0; at < withText.size();) {
        std::size_t end = at + 1;
        // Each segment is compared with the run's first one, not only with its neighbour.
        while (end < withText.size() && textOf(*withText[end]) == textOf(*withText[at]))
            ++end;
        const int repeats = int(end - at);
        // The loop's index is where its first segment lands in segments, and that segment is the
        // only one kept when repeats are dropped.
        if (repeats >= options.minRepeats)
            kept.loops.emplace_back(kept.segments.size(), repeats);
        for (std::size_t one = at; one < end; ++one)
            if (one == at || repeats < options.minRepeats || !options.dropRepeats)
                kept.segments.push_back(withText[one]);
        at = end;
    }
    return kept;
}

// Words a break should never follow, and the capitalised pair of a first and last name.
bool article(const QString& word)
{
    // Compared in lower case, so "The" and "DER" count as articles too.
    static const QStringList articles = {"a",  "an", "the", "der", "die", "das", "ein", "eine",
                                         "le", "la", "les", "el",  "los", "las", "un",  "une"};
    return articles.contains(word.toLower());
}

bool capitalised(const QString& word)
{
    return word.size() >= 2 && word[0].isUpper() && (word[1].isLetter() || word[1].isMark()) &&
           !word.startsWith("I'");
}

bool endsSentence(const QString& word)
{
    // A sentence mark at the word's end, optionally followed by closing quotes or brackets, as in
    // "said.)".
    static const QRegularExpression end(QStringLiteral("[.!?…。！？؟][\"'”’»)]*$"));
    return end.match(word).hasMatch();
}

bool endsWithPunctuation(const QString& word)
{
    // "Merkel," ends with punctuation, so a comma after a capitalised word lets a line break
    // there.
    return !word.isEmpty() && !word.back().isLetterOrNumber();
}

// A break after a word that must not end a line: an article or a title before a name, or
// the first of two names.
bool breakForbidden(const QStringList& words, qsizetype at)
{
    // Titles are matched with their period and in lower case, so "Dr." forbids a break but "Dr"
    // does not.
    static const QStringList titles = {"mr.", "mrs.", "ms.", "dr."};
    const QString& word = words[at];
    if (article(word) || titles.contains(word.toLower()))
        return true;
    // A capitalised word at the start or right after a sentence end starts a sentence and is not
    // taken for a first name. A title's period ends no sentence, so in "Dr. John Smith" the break
    // after John stays forbidden.
    const bool startsSentence =
        at == 0 || (endsSentence(words[at - 1]) && !titles.contains(words[at - 1].toLower()));
    // This reads words[at + 1], so it may only be asked about a word that has a successor. In
    // "with Angela Merkel about", the break after Angela is forbidden.
    return capitalised(word) && capitalised(words[at + 1]) && !endsWithPunctuation(word) &&
           !startsSentence;
}

// A forbidden break is allowed where the words held together run longer than a line.
bool breakForced(const QStringList& words, qsizetype at, int line)
{
    // Widens the held-together group leftwards over every forbidden break before at, and
    // rightwards while the following breaks are forbidden too.
    qsizetype first = at;
    while (first > 0 && breakForbidden(words, first - 1))
        --first;
    qsizetype last = at + 1;
    while (last + 1 < words.size() && breakForbidden(words, last))
        ++last;
    // For "the Angela Merkel" the group is all three words, 17 characters; only if the group is
    // longer than a line may the break fall inside it.
    return seen(words.mid(first, last - first + 1).join(QLatin1Char(' '))) > line;
}

// Where a word stands: the index of its kept segment, and its index among that segment's words.
struct WordPlace {
    std::size_t segment;
    qsizetype index;
};

// Every limit of the readable style checked on one output; the problems found, empty when
// there are none.
QStringList problemsOf(const SubtitleDocument& input, const ReadableStyleOptions& options,
                       const SubtitleDocument& output, const ReadableStyleReport& report)
{
    // Collects every broken limit for one output. The word checks come first and return early,
    // because the later checks index cues by letter positions that hold only when the letters
    // match.
    QStringList problems;
    // Caps the per-cue problems at 20 so that a badly broken output still gives a short message;
    // problems appended directly bypass the cap.
    const auto problem = [&](qsizetype cue, const QString& what) {
        if (problems.size() < 20)
            problems << QStringLiteral("cue %1: %2").arg(cue).arg(what);
    };
    const int line = options.maxLineCharacters;
    const qint64 gap = options.minGapMs;
    // The output is checked against the segments the style should keep, not the raw input, so
    // dropped repeats and empty segments do not read as lost words.
    const Kept kept = keptSegments(input, options);

    // The words: the same letters in the same order; no word joined to another; a word split
    // only between characters of a script written without spaces.
    Letters before;
    std::vector<std::size_t> segmentEnds; // letters up to the end of each kept segment
    std::vector<std::size_t> segmentStarts;
    for (const SubtitleCue* segment : kept.segments) {
        segmentStarts.push_back(before.letters.size());
        addLetters(segment->lines.join(QLatin1Char(' ')), before);
        segmentEnds.push_back(before.letters.size());
    }
    // Each word of the segments by where its letters end, with its neighbours in its segment.
    std::map<std::size_t, WordPlace> wordAt;
    std::vector<QStringList> segmentWords;
    {
        // A running letter count over all kept segments, so each key uses the same numbering as
        // before's letters.
        std::size_t letter = 0;
        for (const SubtitleCue* segment : kept.segments) {
            // Splitting the collapsed text at spaces leaves no empty words; the lists are kept per
            // segment for the break checks.
            segmentWords.push_back(textOf(*segment).split(QLatin1Char(' '), Qt::SkipEmptyParts));
            const QStringList& words = segmentWords.back();
            for (qsizetype at = 0; at < words.size(); ++at) {
                Letters own;
                addLetters(words[at], own);
                letter += own.letters.size();
                wordAt[letter] = WordPlace{segmentWords.size() - 1, at};
            }
        }
    }
    Letters after;
    std::vector<std::size_t> cueStarts;
    // Each line is added on its own, so the end of every line and of every cue is a word end in
    // after.
    for (const SubtitleCue& cue : output.cues) {
        cueStarts.push_back(after.letters.size());
        for (const QString& text : cue.lines)
            addLetters(text, after);
    }
    // Any added, lost or reordered letter fails here, and the message shows both sequences.
    if (after.letters != before.letters)
        problems << QStringLiteral("the words changed: %1 became %2")
                        .arg(QString::fromUcs4(before.letters.data(), before.letters.size()),
                             QString::fromUcs4(after.letters.data(), after.letters.size()));
    else {
        // An input word end missing from the output means two words were written together.
        for (const std::size_t end : before.wordEnds)
            if (!after.wordEnds.count(end))
                problems << QStringLiteral("words joined at letter %1").arg(end);
        // A new word end is allowed only beside a character of a script without spaces. When the
        // letters match, after's last end equals before's, so letters[end] is never read past the
        // last letter.
        for (const std::size_t end : after.wordEnds)
            if (!before.wordEnds.count(end) &&
                !(withoutSpaces(after.letters[end - 1]) || withoutSpaces(after.letters[end])))
                problems << QStringLiteral("a word split at letter %1").arg(end);
    }
    if (!problems.isEmpty())
        return problems;

    // Which segment each cue came from: a cue never spans two.
    std::vector<std::size_t> sourceOf(output.cues.size());
    // Walks the kept segments alongside the cues, so that each cue is mapped to the one segment
    // its letters come from.
    std::size_t segment = 0;
    for (std::size_t cue = 0; cue < output.cues.size(); ++cue) {
        // Moves on to the segment that holds the cue's first letter; a cue starting exactly at a
        // segment's end belongs to the next one. With segment ends 10 and 25, a cue over letters 8
        // to 12 spans two segments.
        while (segment < kept.segments.size() && cueStarts[cue] >= segmentEnds[segment])
            ++segment;
        const std::size_t cueEnd =
            cue + 1 < output.cues.size() ? cueStarts[cue + 1] : after.letters.size();
        // A cue that lies past the last segment, or reaches beyond its own segment's letters,
        // makes every later check meaningless, hence the early return.
        if (segment >= kept.segments.size() || cueEnd > segmentEnds[segment]) {
            problem(qsizetype(cue), QStringLiteral("spans two segments"));
            return problems;
        }
        sourceOf[cue] = segment;
    }

    // A fast cue as the checker counts it: characters, spaces counted, over its time.
    const auto charactersOf = [&](std::size_t cue) {
        const SubtitleCue& c = output.cues[cue];
        int count = 0;
        for (const QString& text : c.lines)
            count += seen(text);
        if (c.lines.size() == 2) {
            // The break counts as the space it replaced, if there was one.
            std::size_t firstLineEnd = cueStarts[cue];
            Letters first;
            addLetters(c.lines[0], first);
            firstLineEnd += first.letters.size();
            // In a script without spaces the break falls inside a word and adds nothing.
            if (before.wordEnds.count(firstLineEnd))
                ++count;
        }
        return count;
    };
    // The indices of cues whose rate exceeds the limit, in order; they are compared with the
    // report at the end.
    std::vector<qsizetype> fast;
    for (std::size_t cue = 0; cue < output.cues.size(); ++cue) {
        const SubtitleCue& c = output.cues[cue];
        const SubtitleCue& source = *kept.segments[sourceOf[cue]];
        // Only the last cue of a segment may run on into the pause that follows the segment.
        const bool lastOfSegment =
            cue + 1 == output.cues.size() || sourceOf[cue + 1] != sourceOf[cue];
        // Without a next cue, 1 << 50 ms leaves the room unbounded.
        const qint64 nextCueStart =
            cue + 1 < output.cues.size() ? output.cues[cue + 1].startMs : qint64(1) << 50;
        const qint64 nextSegmentStart = sourceOf[cue] + 1 < kept.segments.size()
                                            ? kept.segments[sourceOf[cue] + 1]->startMs
                                            : qint64(1) << 50;
        // Where this cue could have ended at the latest without touching speech.
        const qint64 roomEnd =
            (lastOfSegment ? std::min(nextCueStart, nextSegmentStart) : nextCueStart) - gap;
        const qint64 shown = c.endMs - c.startMs;
        // Only a cue that ends before its room and is shorter than maxCueMs could still be
        // lengthened; only then are a short or fast cue faults.
        const bool couldBeLonger = c.endMs < roomEnd && shown < options.maxCueMs;

        // Lines.
        if (c.lines.isEmpty() || c.lines.size() > 2)
            problem(qsizetype(cue), QStringLiteral("%1 lines").arg(c.lines.size()));
        for (const QString& text : c.lines) {
            // A line must not be empty and must neither start nor end with whitespace.
            if (text.isEmpty() || whitespace(text.front()) || whitespace(text.back()))
                problem(qsizetype(cue), QStringLiteral("line \"%1\" empty or padded").arg(text));
            // A line over the limit is a fault only if it could have been broken, so a single long
            // link alone on its line passes.
            bool breakable = false;
            for (const char32_t code : text.toUcs4())
                breakable = breakable || (code < 0x10000 && whitespace(QChar(char16_t(code)))) ||
                            withoutSpaces(code);
            if (seen(text) > line && breakable)
                problem(qsizetype(cue),
                        QStringLiteral("line \"%1\" has %2 characters").arg(text).arg(seen(text)));
        }
        // Uses the count with the replaced space: if the two lines and that space fit on one line,
        // the cue should have been one line.
        if (c.lines.size() == 2 && charactersOf(cue) <= line)
            problem(qsizetype(cue), QStringLiteral("two lines where one fits"));

        // Breaks: never after an article, never between a first and a last name.
        const auto checkBreakAt = [&](std::size_t letter) {
            const auto place = wordAt.find(letter);
            if (place == wordAt.end())
                return; // a break inside a word
            const QStringList& words = segmentWords[place->second.segment];
            const qsizetype at = place->second.index;
            // A forbidden break passes only when the words held together would not fit on one
            // line. A segment's last word has no successor and is not judged.
            if (at + 1 < words.size() && breakForbidden(words, at) && !breakForced(words, at, line))
                problem(qsizetype(cue), QStringLiteral("break between \"%1\" and \"%2\" in %3")
                                            .arg(words[at], words[at + 1], words.join("_")));
        };
        // The break between the cue's two lines.
        if (c.lines.size() == 2) {
            Letters first;
            addLetters(c.lines[0], first);
            checkBreakAt(cueStarts[cue] + first.letters.size());
        }
        // The break between this cue and the next one from the same segment.
        if (!lastOfSegment)
            checkBreakAt(cueStarts[cue + 1]);

        // Times.
        if (shown <= 0)
            problem(qsizetype(cue), QStringLiteral("shown for %1 ms").arg(shown));
        if (shown > options.maxCueMs)
            problem(qsizetype(cue), QStringLiteral("shown for %1 ms, too long").arg(shown));
        // A cue shorter than minCueMs is a fault only while it could still have been shown longer.
        if (shown < options.minCueMs && couldBeLonger)
            problem(qsizetype(cue), QStringLiteral("shown for %1 ms though the next cue leaves "
                                                   "room until %2")
                                        .arg(shown)
                                        .arg(roomEnd));
        // Consecutive cues stay at least gap apart, across segments too.
        if (cue + 1 < output.cues.size() && output.cues[cue + 1].startMs - c.endMs < gap)
            problem(qsizetype(cue), QStringLiteral("ends at %1, the next starts at %2")
                                        .arg(c.endMs)
                                        .arg(output.cues[cue + 1].startMs));
        // A segment with no time of its own still shows its words, for a millisecond.
        const qint64 widest = std::max({source.endMs, nextSegmentStart, c.startMs + 1});
        // A cue stays within its segment's start and may run into the pause up to the next
        // segment. The last kept segment has no next start, so it is bounded by its own end or by
        // its start plus maxCueMs.
        if (c.startMs < source.startMs || c.endMs > widest ||
            (sourceOf[cue] + 1 == kept.segments.size() &&
             c.endMs > std::max(source.endMs, c.startMs + options.maxCueMs)))
            problem(qsizetype(cue), QStringLiteral("%1-%2 outside its segment %3-%4 and the "
                                                   "pause after it")
                                        .arg(c.startMs)
                                        .arg(c.endMs)
                                        .arg(source.startMs)
                                        .arg(source.endMs));
        // Within a segment a cue ends exactly gap before the next cue starts, unless it is capped
        // at maxCueMs, so the segment's time is shared out without holes.
        if (!lastOfSegment && c.endMs != nextCueStart - gap && shown != options.maxCueMs)
            problem(qsizetype(cue), QStringLiteral("ends at %1 within its segment, not %2 before "
                                                   "the next part at %3")
                                        .arg(c.endMs)
                                        .arg(gap)
                                        .arg(nextCueStart));
        const int characters = charactersOf(cue);
        // Compared in integers, without division: 40 characters in 2000 ms under a limit of 17 a
        // second give 40000 > 34000, so the cue is fast.
        if (qint64(characters) * 1000 > qint64(options.maxCharactersPerSecond) * shown) {
            fast.push_back(qsizetype(cue));
            // A fast cue that could have been shown longer is a fault; one without room is only
            // reported.
            if (couldBeLonger)
                problem(qsizetype(cue), QStringLiteral("%1 characters in %2 ms though the pause "
                                                       "leaves room until %3")
                                            .arg(characters)
                                            .arg(shown)
                                            .arg(roomEnd));
        }
    }

    // A segment with a fast cue takes all the pause after it.
    for (const qsizetype cue : fast) {
        // Finds the last cue of the fast cue's segment; that cue must reach the next cue's start
        // less the gap, or last maxCueMs.
        std::size_t last = std::size_t(cue);
        while (last + 1 < output.cues.size() && sourceOf[last + 1] == sourceOf[std::size_t(cue)])
            ++last;
        const qint64 nextStart =
            last + 1 < output.cues.size() ? output.cues[last + 1].startMs : qint64(1) << 50;
        if (output.cues[last].endMs < nextStart - gap &&
            output.cues[last].endMs - output.cues[last].startMs < options.maxCueMs)
            problem(cue, QStringLiteral("fast, but its segment leaves the pause after it"));
    }

    // Times within a segment in proportion to the characters: the same time per character
    // from each part's start to the next (within the rounding to milliseconds).
    for (std::size_t first = 0; first < output.cues.size();) {
        // first up to end are the cues of one segment; the outer loop then moves on to the next
        // segment.
        std::size_t end = first + 1;
        while (end < output.cues.size() && sourceOf[end] == sourceOf[first])
            ++end;
        // Characters before each part, spaces counted.
        std::vector<double> offsets;
        double offset = 0;
        for (std::size_t cue = first; cue < end; ++cue) {
            offsets.push_back(offset);
            // Adds one for a boundary that replaced a space. The last cue looks up 0, which is
            // never a word end, so it adds nothing.
            offset +=
                charactersOf(cue) +
                (before.wordEnds.count(cue + 1 < cueStarts.size() ? cueStarts[cue + 1] : 0) ? 1
                                                                                            : 0);
        }
        // Two intervals are needed for a comparison, so a segment of one or two cues is not
        // checked here.
        for (std::size_t cue = first + 2; cue < end; ++cue) {
            const double a = offsets[cue - 1 - first] - offsets[cue - 2 - first];
            const double b = offsets[cue - first] - offsets[cue - 1 - first];
            const double rateA =
                double(output.cues[cue - 1].startMs - output.cues[cue - 2].startMs) / a;
            const double rateB =
                double(output.cues[cue].startMs - output.cues[cue - 1].startMs) / b;
            // Each start is rounded to a whole millisecond, so the rates may differ by up to 1/a +
            // 1/b. With 30 characters per part and starts at 0, 3000 and 6001, the rates are 100
            // and 100.03 ms, within the allowed 0.067.
            if (std::abs(rateA - rateB) > 1.0 / a + 1.0 / b)
                problem(
                    qsizetype(cue),
                    QStringLiteral("%1 ms a character, the part before %2").arg(rateB).arg(rateA));
        }
        first = end;
    }

    // The report.
    if (report.cueCount != qsizetype(output.cues.size()))
        problems << QStringLiteral("report counts %1 cues of %2")
                        .arg(report.cueCount)
                        .arg(output.cues.size());
    // Reported fast cues must name the same cues, in the same order, with the output's own times.
    std::vector<qsizetype> reportedFast;
    for (const FastCue& cue : report.fastCues) {
        reportedFast.push_back(cue.index);
        if (cue.index < 0 || cue.index >= qsizetype(output.cues.size()) ||
            cue.startMs != output.cues[std::size_t(cue.index)].startMs ||
            cue.endMs != output.cues[std::size_t(cue.index)].endMs)
            problems << QStringLiteral("fast cue %1 reported with other times").arg(cue.index);
    }
    if (reportedFast != fast)
        problems << QStringLiteral("reported %1 fast cues, counted %2")
                        .arg(reportedFast.size())
                        .arg(fast.size());
    // Loops are matched in order; each must point at the first cue made from its first kept
    // segment and carry that cue's start and the run's length.
    if (report.loops.size() != kept.loops.size()) {
        problems << QStringLiteral("reported %1 loops, found %2")
                        .arg(report.loops.size())
                        .arg(kept.loops.size());
    } else {
        for (std::size_t loop = 0; loop < kept.loops.size(); ++loop) {
            const RepetitionLoop& reported = report.loops[loop];
            // The loop's first cue: the first cue from its first segment.
            std::size_t cue = 0;
            while (cue < output.cues.size() && sourceOf[cue] != kept.loops[loop].first)
                ++cue;
            // A loop whose segment produced no cue leaves cue at the end, which fails here before
            // any start is read.
            if (reported.repeats != kept.loops[loop].second || reported.index != qsizetype(cue) ||
                cue >= output.cues.size() || reported.startMs != output.cues[cue].startMs)
                problems << QStringLiteral("loop %1 reported at cue %2, %3 repeats")
                                .arg(loop)
                                .arg(reported.index)
                                .arg(reported.repeats);
        }
    }
    return problems;
}

struct Styled {
    SubtitleDocument document;
    ReadableStyleReport report;
};

// Styles input with the given limits and keeps the report that ApplyReadableStyle writes.
Styled styled(const SubtitleDocument& input, const ReadableStyleOptions& options = {})
{
    Styled result;
    result.document = ApplyReadableStyle(input, options, &result.report);
    return result;
}

// Each cue as "start-end text|text", for failure messages.
std::string described(const SubtitleDocument& document)
{
    std::string text;
    for (std::size_t cue = 0; cue < document.cues.size(); ++cue)
        text += QStringLiteral("%1: %2-%3 %4\n")
                    .arg(cue)
                    .arg(document.cues[cue].startMs)
                    .arg(document.cues[cue].endMs)
                    .arg(document.cues[cue].lines.join(QLatin1Char('|')))
                    .toStdString();
    return text;
}

// '|' marks where a cue's lines break, so the expectations show the layout.
QStringList cueTexts(const SubtitleDocument& document)
{
    QStringList texts;
    for (const SubtitleCue& cue : document.cues)
        texts << cue.lines.join(QLatin1Char('|'));
    return texts;
}

// --- Segment shapes with real speech timings -----------------------------------------------

struct ShapeCase {
    const char* name;
    std::vector<Segment> segments;
    // Value-initialised when a shape gives {}, so the defaults apply.
    ReadableStyleOptions options;
    std::function<void(const Styled&)> expect; // what this shape shows beyond the limits
};

// Prints only the name, so a failing shape is named rather than dumped.
void PrintTo(const ShapeCase& shape, std::ostream* out)
{
    *out << shape.name;
}

class ReadableShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ReadableShapeTest, KeepsEveryLimitAndEveryWord)
{
    const ShapeCase& shape = GetParam();
    const SubtitleDocument input = documentOf(shape.segments);
    const Styled result = styled(input, shape.options);
    // Every shape must first pass the full checker; the styled cues are printed if it does not.
    EXPECT_EQ(problemsOf(input, shape.options, result.document, result.report), QStringList())
        << described(result.document);
    // Shapes given nullptr check the limits only.
    if (shape.expect)
        shape.expect(result);
}

// Reads each cue's last line, so every cue must have at least one line.
bool anyCueEndsWith(const Styled& result, const QString& end)
{
    for (const SubtitleCue& cue : result.document.cues)
        if (cue.lines.back().endsWith(end))
            return true;
    return false;
}

const QString kThirtySeconds = QStringLiteral(
    "So when we first started looking at the data from the northern stations, we noticed "
    "that the temperatures were rising much faster than the models had predicted. And that "
    "was a surprise to everyone on the team, because those models had been calibrated "
    "against forty years of measurements, and nobody really expected them to be that far off "
    "in such a short period of time.");

ReadableStyleOptions droppingRepeats()
{
    ReadableStyleOptions options;
    options.dropRepeats = true;
    return options;
}

// Each shape gives segments as the model might, with its own options and an optional extra
// expectation.
const ShapeCase kShapes[] = {
    {"ThirtySecondSentence",
     {{12000, 42000, kThirtySeconds}, {43500, 46000, QStringLiteral("Exactly.")}},
     {},
     [](const Styled& result) {
         // Split at the sentence end first; the second sentence after its commas.
         EXPECT_TRUE(anyCueEndsWith(result, QStringLiteral("predicted.")));
         // With the split at the sentence end and at the commas, the 30 s segment makes at least
         // five cues, and spread over 30 s none of them is fast.
         EXPECT_GE(result.document.cues.size(), 5u);
         EXPECT_TRUE(result.report.fastCues.empty());
     }},
    {"ShortReplies",
     {{1000, 1400, QStringLiteral("Yes.")},
      {1900, 2200, QStringLiteral("No.")},
      {2200, 2700, QStringLiteral("Maybe.")},
      {2700, 3500, QStringLiteral("I don't know.")},
      {6000, 6300, QStringLiteral("Really?")}},
     {},
     [](const Styled& result) {
         // Every short reply stays one cue with its own text.
         ASSERT_EQ(cueTexts(result.document),
                   QStringList({"Yes.", "No.", "Maybe.", "I don't know.", "Really?"}));
         // "Yes." takes the pause after it up to the next reply, "Really?" its 5/6 s.
         EXPECT_EQ(result.document.cues[0].endMs, 1900 - 83);
         // "Really?" has no speech after it, so it stays up 833 ms from its start, beyond its own
         // end at 6300.
         EXPECT_EQ(result.document.cues[4].endMs, 6000 + 833);
     }},
    {"FastSpeakerWithAndWithoutPause",
     {{0, 8000,
       QStringLiteral("Okay so the thing is we have to ship this by Friday, and honestly I don't "
                      "think the build is ready, the tests are flaky, the installer is broken on "
                      "two machines and nobody has looked at the translations yet, so what do we "
                      "do?")},
      {11000, 13000, QStringLiteral("We ship it anyway and fix it after.")},
      {13000, 15000,
       QStringLiteral("No, no, no, absolutely not, that is exactly what went wrong last time.")},
      {15000, 16000, QStringLiteral("Fine.")}},
     {},
     [](const Styled& result) {
         // The first segment borrows the pause after it; the third has none and stays fast.
         EXPECT_FALSE(result.report.fastCues.empty());
         // Some cue ends after the segment's end at 8000, but no later than 83 ms before the next
         // segment at 11000.
         bool intoPause = false;
         for (const SubtitleCue& cue : result.document.cues)
             intoPause = intoPause || (cue.endMs > 8000 && cue.endMs <= 11000 - 83);
         EXPECT_TRUE(intoPause);
     }},
    {"NameAcrossTheBalancedBreak",
     {{5000, 9000, QStringLiteral("We spoke yesterday with Angela Merkel about the new plans")},
      {9500, 13500, QStringLiteral("and then the director Maria Gonzalez joined the meeting")}},
     {},
     [](const Styled& result) {
         // No line ends with a first name or with "the", whatever the balancing would otherwise
         // prefer.
         for (const SubtitleCue& cue : result.document.cues)
             for (const QString& text : cue.lines)
                 EXPECT_FALSE(text.endsWith(QStringLiteral("Angela")) ||
                              text.endsWith(QStringLiteral("Maria")) ||
                              text.endsWith(QStringLiteral(" the")))
                     << text.toStdString();
     }},
    {"LoopOfOneLineKept",
     {{60000, 64000, QStringLiteral("Thank you for watching and see you next time.")},
      {70000, 72000, QStringLiteral("Thank you.")},
      {80000, 82000, QStringLiteral("Thank you.")},
      {90000, 92000, QStringLiteral("Thank you.")},
      {100000, 102000, QStringLiteral("Thank you.")},
      {2471000, 2473000, QStringLiteral("Music")},
      {2473000, 2475000, QStringLiteral("Music")},
      {2475000, 2477000, QStringLiteral("Music")}},
     {},
     [](const Styled& result) {
         // The four "Thank you." and the three "Music" make two loops; the first loop starts at
         // cue 1 because the opening segment stays one cue.
         ASSERT_EQ(result.report.loops.size(), 2u);
         EXPECT_EQ(result.report.loops[0].index, 1);
         EXPECT_EQ(result.report.loops[0].startMs, 70000);
         EXPECT_EQ(result.report.loops[0].repeats, 4);
         EXPECT_EQ(result.report.loops[1].startMs, 2471000);
         EXPECT_EQ(result.document.cues.size(), 8u);
         // Loop starts are written as minutes and seconds: 70000 ms as 1:10, and 2471000 ms as
         // 41:11.
         EXPECT_EQ(ReadableStyleSummary(result.report),
                   QStringLiteral("8 cues: 2 repetition loops at 1:10, 41:11"));
     }},
    {"LoopOfOneLineDropped",
     {{60000, 64000, QStringLiteral("Thank you for watching and see you next time.")},
      {70000, 72000, QStringLiteral("Thank you.")},
      {80000, 82000, QStringLiteral("Thank you.")},
      {90000, 92000, QStringLiteral("Thank you.")},
      {100000, 102000, QStringLiteral("Goodbye.")}},
     droppingRepeats(),
     [](const Styled& result) {
         // Only the first "Thank you." of the run is kept, and the opening sentence breaks into
         // two lines.
         EXPECT_EQ(cueTexts(result.document),
                   QStringList({"Thank you for watching|and see you next time.", "Thank you.",
                                "Goodbye."}));
         ASSERT_EQ(result.report.loops.size(), 1u);
         EXPECT_EQ(result.report.loops[0].index, 1);
         // The loop ends where its last repeat ended, even though that repeat is gone.
         EXPECT_EQ(result.report.loops[0].endMs, 92000);
     }},
    {"GermanWithUmlautsSomeDecomposed",
     {{3000, 17000,
       QStringLiteral("Grüße aus Köln: Die Straßenbahn fährt heute nicht, weil die Gleise über "
                      "Nacht repariert werden müssen, und deshalb nehmen wir den Bus zum "
                      "Hauptbahnhof. Herr Müller kommt u\u0308brigens spa\u0308ter.")}},
     {},
     [](const Styled& result) {
         // The split falls after the first sentence; the decomposed umlauts in the second count
         // like precomposed ones.
         EXPECT_TRUE(anyCueEndsWith(result, QStringLiteral("Hauptbahnhof.")));
     }},
    {"Russian",
     {{0, 16000,
       QStringLiteral("Мы встретились с Анной Петровой в Москве, и она рассказала нам о новом "
                      "проекте, который начнётся в следующем году. Это будет очень интересно "
                      "для всех.")}},
     {},
     [](const Styled& result) {
         EXPECT_TRUE(anyCueEndsWith(result, QStringLiteral("году.")));
     }},
    {"JapaneseWithoutSpaces",
     {{2000, 20000,
       QStringLiteral("今日は皆さんに新しいプロジェクトについてお話ししたいと思います。このプロジ"
                      "ェクトは来年の春から始まり、三年間続く予定です。私たちのチームは東京と大阪"
                      "の二つの拠点で作業を進めています。")}},
     {},
     [](const Styled& result) {
         // The first cue ends at the first full stop, and no line starts with a comma or a full
         // stop.
         EXPECT_GE(result.document.cues.size(), 2u);
         EXPECT_TRUE(result.document.cues[0].lines.back().endsWith(QStringLiteral("。")));
         for (const SubtitleCue& cue : result.document.cues)
             for (const QString& text : cue.lines)
                 EXPECT_FALSE(text.startsWith(QStringLiteral("。")) ||
                              text.startsWith(QStringLiteral("、")))
                     << text.toStdString();
     }},
    {"ChineseWithoutSpaces",
     {{0, 15000,
       QStringLiteral("我们今天要讨论的是城市交通的问题，特别是在高峰时间，地铁和公交车都非常拥挤。"
                      "很多人每天要花两个小时在路上，这对他们的生活质量有很大的影响。")}},
     {},
     nullptr},
    {"ArabicWithVowelMarks",
     {{4000, 19000,
       QStringLiteral("مَرْحَبًا بِكُمْ فِي بَرْنَامَجِنَا الْيَوْمَ، سَنَتَحَدَّثُ عَنْ تَارِيخِ "
                      "الْمَدِينَةِ الْقَدِيمَةِ وَعَنِ النَّاسِ الَّذِينَ عَاشُوا فِيهَا مُنْذُ "
                      "مِئَاتِ السِّنِينَ.")}},
     {},
     [](const Styled& result) {
         // Vowel marks count nothing: the 92 letters and spaces would be about 160 units.
         EXPECT_LE(result.document.cues.size(), 3u);
     }},
    {"SlowSpeakerLongerThanSevenSeconds",
     {{0, 25000,
       QStringLiteral("Well. I think. Maybe we should. Wait for them. Before we decide.")}},
     {},
     [](const Styled& result) {
         // If a cue is shown for at most seven seconds, 25 seconds of speech need at least four
         // cues.
         EXPECT_GE(result.document.cues.size(), 4u);
     }},
    {"WordLongerThanALine",
     {{0, 6000,
       QStringLiteral("The address is https://files.example/recordings/2026/december/interview-"
                      "with-the-mayor.mp3 if you want it.")}},
     {},
     nullptr},
    {"EmojiAndTwoModelLines",
     {{0, 5000,
       QStringLiteral(
           "The family 👨‍👩‍👧‍👦 waved 👋🏽 at us\nfrom the other side of the "
           "river, smiling and shouting.")}},
     {},
     [](const Styled& result) {
         // 42 characters as seen, though 54 UTF-16 units: the family is one, the hand too.
         ASSERT_EQ(result.document.cues.size(), 1u);
         // The model's own line break is not kept; the whole text is rebalanced into two lines.
         EXPECT_EQ(result.document.cues[0].lines,
                   QStringList(
                       {"The family 👨‍👩‍👧‍👦 waved 👋🏽 at us from the other",
                        "side of the river, smiling and shouting."}));
     }},
    {"TouchingSegmentsAndAZeroLengthOne",
     {{0, 3000, QStringLiteral("First we go to the station,")},
      {3000, 3000, QStringLiteral("right?")},
      {3000, 6000, QStringLiteral("and then we take the train to the airport.")}},
     {},
     nullptr},
};

// Each instance is named after its shape.
INSTANTIATE_TEST_SUITE_P(Shapes, ReadableShapeTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                             return std::string(info.param.name);
                         });

// --- Exact splits and times ----------------------------------------------------------------

TEST(ReadableStyleTest, DividesASplitSegmentsTimeByCharacters)
{
    // Two sentences of 59 and 60 characters: the boundary at 60 of 120 characters, 5 s of
    // 10 s; the first part ends two frames before the second starts.
    const QString first =
        QStringLiteral("The committee met on Tuesday to review the annual budget.");
    const QString second =
        QStringLiteral("Several members raised concerns about the rising costs again.");
    // These guard the arithmetic below: with the joining space, the first sentence is 58 of 119
    // characters.
    ASSERT_EQ(first.size(), 57);
    ASSERT_EQ(second.size(), 61);
    const Styled result = styled(documentOf({{0, 10000, first + QLatin1Char(' ') + second}}));
    ASSERT_EQ(result.document.cues.size(), 2u);
    EXPECT_EQ(result.document.cues[0].lines.join(QLatin1Char(' ')), first);
    EXPECT_EQ(result.document.cues[0].startMs, 0);
    // The boundary lies at 10000 * 58 / 119 = 4873.95 ms, rounded to 4874; the first cue ends 83
    // ms before it, at 4791.
    EXPECT_EQ(result.document.cues[0].endMs, qRound(10000 * 58 / 119.0) - 83);
    EXPECT_EQ(result.document.cues[1].startMs, qRound(10000 * 58 / 119.0));
    EXPECT_EQ(result.document.cues[1].endMs, 10000);
}

TEST(ReadableStyleTest, BalancesTwoLinesAndKeepsOneLineThatFits)
{
    // The first segment has 63 characters and needs two lines; the second has 41 and stays on one.
    const Styled result = styled(documentOf({
        {0, 4000,
         QStringLiteral("Seven hundred kilometres separate these quiet northern villages")},
        {5000, 7000, QStringLiteral("Forty two characters fit on one line, ok?")},
    }));
    ASSERT_EQ(result.document.cues.size(), 2u);
    const QStringList lines = result.document.cues[0].lines;
    ASSERT_EQ(lines.size(), 2);
    // Without punctuation or small words the break falls where the lines are most even.
    EXPECT_EQ(lines,
              QStringList({"Seven hundred kilometres separate", "these quiet northern villages"}));
    EXPECT_EQ(result.document.cues[1].lines.size(), 1);
}

TEST(ReadableStyleTest, BreaksBeforeAConjunctionOrPrepositionRatherThanAnywhere)
{
    const Styled result = styled(documentOf(
        {{0, 4000, QStringLiteral("I went to the market yesterday and bought apples")}}));
    ASSERT_EQ(result.document.cues.size(), 1u);
    // The lines have 30 and 17 characters, and the break goes before "and".
    EXPECT_EQ(result.document.cues[0].lines,
              QStringList({"I went to the market yesterday", "and bought apples"}));
}

TEST(ReadableStyleTest, KeepsHeaderBlocksIdentifiersAndSettings)
{
    SubtitleDocument input = documentOf({{0, 2000, QStringLiteral("Hello.")},
                                         {2000, 2000, QStringLiteral(" ")},
                                         {3000, 30000, kThirtySeconds}});
    input.headerLines = QStringList({"Kind: captions"});
    input.cues[2].identifier = QStringLiteral("talk");
    input.cues[2].settings = QStringLiteral("align:start");
    // A block before cue 1, the whitespace-only cue that the style drops.
    input.blocks.push_back(SubtitleBlock{1, {"NOTE before the empty cue"}});
    // Index 3 is past the last input cue, so this note ends the file.
    input.blocks.push_back(SubtitleBlock{3, {"NOTE at the end"}});
    const Styled result = styled(input);
    ASSERT_GE(result.document.cues.size(), 3u);
    EXPECT_EQ(result.document.headerLines, input.headerLines);
    // The empty cue is gone; its note stands before the next cue that has text.
    ASSERT_EQ(result.document.blocks.size(), 2u);
    EXPECT_EQ(result.document.blocks[0].beforeCue, 1);
    // A block after the last cue moves to the new cue count, so it still ends the file.
    EXPECT_EQ(result.document.blocks[1].beforeCue, qsizetype(result.document.cues.size()));
    // The long segment is split into several cues; only the first keeps the identifier, while
    // every piece keeps the settings.
    EXPECT_EQ(result.document.cues[1].identifier, QStringLiteral("talk"));
    EXPECT_TRUE(result.document.cues[2].identifier.isEmpty());
    for (std::size_t cue = 1; cue < result.document.cues.size(); ++cue)
        EXPECT_EQ(result.document.cues[cue].settings, QStringLiteral("align:start"));
}

TEST(ReadableStyleTest, TagsShowNothingAndStayWhole)
{
    const SubtitleDocument input = documentOf(
        {{0, 6000,
          QStringLiteral("<v Anna Maria>We <i>really</i> must leave for the station now, "
                         "before the last train is gone.")},
         // Angle brackets that open no tag are characters like any other.
         {7000, 12000,
          QStringLiteral("If a < b and b > c, then a < c: everyone who compares numbers knows.")}});
    const Styled result = styled(input);
    // The tags are left whole and count nothing toward the line length, as the checker counts them
    // too.
    EXPECT_EQ(problemsOf(input, {}, result.document, result.report), QStringList());
    ASSERT_EQ(result.document.cues.size(), 2u);
    // The voice tag and the space inside it stay together on the first line.
    EXPECT_EQ(result.document.cues[0].lines,
              QStringList({"<v Anna Maria>We <i>really</i> must leave for the station now,",
                           "before the last train is gone."}));
    // The '<' and '>' followed by spaces open no tag, so they count as characters.
    EXPECT_EQ(result.document.cues[1].lines, QStringList({"If a < b and b > c, then a < c:",
                                                          "everyone who compares numbers knows."}));
}

TEST(ReadableStyleTest, WhitespaceBetweenWordsBecomesOneSpaceOrABreak)
{
    SubtitleDocument input = documentOf({{0, 3000, QString()}});
    // The tab, the runs of spaces, the leading and trailing spaces and the line separator all
    // collapse, and the result fits on one line.
    input.cues[0].lines = QStringList(
        {QStringLiteral("  Hello\tthere  world"), QStringLiteral("again\u2028and\u3000again ")});
    const Styled result = styled(input);
    ASSERT_EQ(result.document.cues.size(), 1u);
    // The ideographic space is a space and stays; tabs, runs and line separators do not.
    EXPECT_EQ(result.document.cues[0].lines,
              QStringList({QStringLiteral("Hello there world again and\u3000again")}));
}

// The model's times can overlap, stand still or run backwards: every word is still shown, in
// order, for a positive time, two frames apart.
TEST(ReadableStyleTest, BrokenModelTimesStillGiveOrderedCues)
{
    // The segments overlap, last no time, end before they start and go back in time; the style
    // must still order the cues.
    const SubtitleDocument input = documentOf({
        {5000, 9000, QStringLiteral("The first segment runs into the next one by a second.")},
        {8000, 12000, QStringLiteral("The second starts before the first has ended.")},
        {12000, 12000, QStringLiteral("Zero.")},
        {12000, 12000, QStringLiteral("Zero again.")},
        {11000, 10000, QStringLiteral("And this one ends before it starts.")},
        {3000, 4000, QStringLiteral("This one goes back in time.")},
    });
    const Styled result = styled(input);
    Letters before;
    for (const SubtitleCue& cue : input.cues)
        addLetters(cue.lines.join(QLatin1Char(' ')), before);
    Letters after;
    for (const SubtitleCue& cue : result.document.cues)
        addLetters(cue.lines.join(QLatin1Char(' ')), after);
    // All letters and word ends survive, in input order.
    EXPECT_TRUE(after.letters == before.letters);
    EXPECT_TRUE(after.wordEnds == before.wordEnds);
    for (std::size_t cue = 0; cue < result.document.cues.size(); ++cue) {
        const SubtitleCue& c = result.document.cues[cue];
        EXPECT_GT(c.endMs, c.startMs) << cue;
        if (cue > 0) {
            // Each cue starts at least 83 ms after the previous one ends.
            EXPECT_GE(c.startMs, result.document.cues[cue - 1].endMs + 83) << cue;
        }
    }
}

// --- The report ----------------------------------------------------------------------------

ReadableStyleReport reportOf(qsizetype cues, std::vector<qsizetype> fast,
                             std::vector<std::pair<qsizetype, qint64>> loops)
{
    ReadableStyleReport report;
    report.cueCount = cues;
    // Fast cue i is given the times i s to i s plus 500 ms, so each reported cue has times of its
    // own.
    for (const qsizetype index : fast)
        report.fastCues.push_back(FastCue{index, index * 1000, index * 1000 + 500, 40});
    // Each loop lasts 6000 ms with 3 repeats; only its index and start vary.
    for (const auto& [index, startMs] : loops)
        report.loops.push_back(RepetitionLoop{index, startMs, startMs + 6000, 3, "Music"});
    return report;
}

struct SummaryCase {
    ReadableStyleReport report;
    QString summary;
};

TEST(ReadableStyleReportTest, SaysItInOneLine)
{
    // Times are cut to whole seconds, not rounded, so 2472999 ms reads 41:12, and past an hour an
    // hours field appears, as 3723000 ms gives 1:02:03. One cue is written singular, and loop
    // times beyond the fifth are only counted, as "and 1 more".
    const SummaryCase cases[] = {
        {reportOf(212, {}, {}), "212 cues, all readable"},
        {reportOf(1, {}, {}), "1 cue, all readable"},
        {reportOf(212, {3, 9, 40, 41, 100}, {{120, 2472000}}),
         "212 cues: 5 faster than 17 characters a second, 1 repetition loop at 41:12"},
        {reportOf(212, {3}, {}), "212 cues: 1 faster than 17 characters a second"},
        {reportOf(212, {}, {{120, 2472999}, {300, 3723000}}),
         "212 cues: 2 repetition loops at 41:12, 1:02:03"},
        {reportOf(30, {}, {{1, 5000}}), "30 cues: 1 repetition loop at 0:05"},
        {reportOf(900, {}, {{1, 1000}, {2, 2000}, {3, 3000}, {4, 4000}, {5, 5000}, {6, 36000000}}),
         "900 cues: 6 repetition loops at 0:01, 0:02, 0:03, 0:04, 0:05 and 1 more"},
    };
    for (const SummaryCase& c : cases)
        EXPECT_EQ(ReadableStyleSummary(c.report), c.summary);
}

TEST(ReadableStyleReportTest, NamesTheNextReportedCue)
{
    // Fast cues 3, 9 and 20, and loops at 5, 9 and 30. The next reported cue is the smallest of
    // these after the given index, and 9, listed twice, is reached once.
    const ReadableStyleReport report = reportOf(50, {3, 9, 20}, {{5, 0}, {9, 0}, {30, 0}});
    const std::pair<qsizetype, std::optional<qsizetype>> cases[] = {
        {-1, 3},
        {0, 3},
        {3, 5},
        {4, 5},
        {5, 9},
        {9, 20},
        {20, 30},
        {29, 30},
        {30, std::nullopt},
        {49, std::nullopt},
    };
    for (const auto& [after, next] : cases)
        EXPECT_EQ(NextReportedCue(report, after), next) << after;
    // A report that lists nothing has no next cue, even after -1.
    EXPECT_EQ(NextReportedCue(reportOf(5, {}, {}), -1), std::nullopt);
}

// --- From the model's text to the standard form ----------------------------------------------

TEST(StyleSubtitleTextTest, ReadsStylesAndWritesTheStandardForm)
{
    // Model output with minutes-only times and a leading space before each text.
    const QString model = QStringLiteral(
        "WEBVTT\n"
        "00:00.000 --> 00:06.000\n"
        " Grüße aus Köln, sagte sie, und dann fuhr die Straßenbahn endlich los. Wir waren "
        "froh.\n"
        "00:06.000 --> 00:07.000\n"
        " Ja.\n");
    ReadableStyleReport report;
    // The first segment lasts 6000 ms and holds 70 characters, counting the space before "Wir",
    // out of 85. 6000 * 70 / 85 = 4941.2 rounds to 4941, so the first cue ends 83 ms earlier, at
    // 4858, and the second ends 83 ms before the next segment, at 5917.
    EXPECT_EQ(StyleSubtitleText(model, SubtitleFormat::WebVtt, {}, &report),
              QStringLiteral("WEBVTT\n\n"
                             "00:00:00.000 --> 00:00:04.858\n"
                             "Grüße aus Köln, sagte sie, und dann\n"
                             "fuhr die Straßenbahn endlich los.\n\n"
                             "00:00:04.941 --> 00:00:05.917\n"
                             "Wir waren froh.\n\n"
                             "00:00:06.000 --> 00:00:07.000\n"
                             "Ja.\n"));
    EXPECT_EQ(ReadableStyleSummary(report), QStringLiteral("3 cues, all readable"));

    const QString subRip = QStringLiteral("1\n00:00.000 --> 00:02.000\n Hallo.\n");
    // The second call overwrites the same report; the SubRip output keeps the cue number and uses
    // a comma before the milliseconds.
    EXPECT_EQ(StyleSubtitleText(subRip, SubtitleFormat::SubRip, {}, &report),
              QStringLiteral("1\n00:00:00,000 --> 00:00:02,000\nHallo.\n\n"));
    EXPECT_EQ(ReadableStyleSummary(report), QStringLiteral("1 cue, all readable"));
}

TEST(StyleSubtitleTextTest, GivesBackTextThatDoesNotRead)
{
    const QString notSubtitles = QStringLiteral("{\"detail\": \"not subtitles\"}");
    // Pre-filled, so that the test sees an unreadable text clear the report rather than leave the
    // old counts.
    ReadableStyleReport report = reportOf(3, {1}, {});
    EXPECT_EQ(StyleSubtitleText(notSubtitles, SubtitleFormat::WebVtt, {}, &report), notSubtitles);
    EXPECT_EQ(report.cueCount, 0);
    EXPECT_TRUE(report.fastCues.empty());
}

// --- Generated segment lists ---------------------------------------------------------------

class SegmentGenerator {
public:
    // The same seed gives the same segments, so a failing seed can be rerun alone.
    explicit SegmentGenerator(unsigned seed)
        : m_random(seed)
    {
    }

    std::vector<Segment> segments()
    {
        std::vector<Segment> list;
        qint64 time = pick(0, 5000);
        // Starts within the first 5 s with 1 to 40 segments. The count is only checked before each
        // pick, so a loop can overshoot it by up to four.
        const int count = pick(1, 40);
        while (int(list.size()) < count) {
            // One pick in ten makes a loop: three to five equal texts of one to three words, each
            // shown 0.5 to 3 s, with up to 2 s between them.
            if (pick(0, 9) == 0) {
                // A loop: one short text repeated three to five times.
                const QString text = sentence(pick(1, 3));
                for (int repeat = pick(3, 5); repeat > 0; --repeat) {
                    list.push_back({time, time + pick(500, 3000), text});
                    time = list.back().endMs + pick(0, 2000);
                }
                continue;
            }
            // Three texts in ten are short replies, and one in ten is text without spaces, 5 to
            // 160 characters long.
            const bool shortOne = pick(0, 9) < 3;
            const bool withoutSpaces = pick(0, 9) == 0;
            QString text = withoutSpaces ? eastAsian(pick(5, 160))
                                         : sentence(shortOne ? pick(1, 4) : pick(8, 70));
            // One in ten texts with more than two spaces is split at the first space from its
            // middle on, like the model's two lines.
            if (pick(0, 9) == 0 && text.count(QLatin1Char(' ')) > 2) {
                // The model's text on two lines.
                const qsizetype space = text.indexOf(QLatin1Char(' '), text.size() / 2);
                if (space > 0)
                    text[space] = QLatin1Char('\n');
            }
            const int perSecond = pick(5, 30);
            // The length comes from a reading speed of 5 to 30 characters a second, with 300 ms at
            // least: 60 characters at 30 a second last 2000 ms.
            const qint64 length = std::max<qint64>(300, qint64(text.size()) * 1000 / perSecond);
            list.push_back({time, time + length, text});
            // The next segment touches this one, follows after 10 to 500 ms, or follows after 0.5
            // to 5 s, each with the same chance.
            switch (pick(0, 2)) {
            case 0:
                time = list.back().endMs; // the next one touches it
                break;
            case 1:
                time = list.back().endMs + pick(10, 500);
                break;
            default:
                time = list.back().endMs + pick(500, 5000);
                break;
            }
        }
        return list;
    }

private:
    // Both bounds are included.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    QString sentence(int words)
    {
        // Mixes articles, names, titles, a decomposed umlaut, Cyrillic and Arabic words, a dash
        // and a quoted word, so that the break rules and the counting are exercised.
        static const QStringList vocabulary = {
            "the",
            "a",
            "an",
            "and",
            "but",
            "of",
            "in",
            "with",
            "because",
            "station",
            "temperature",
            "we",
            "noticed",
            "models",
            "quickly",
            "really",
            "it",
            "is",
            "Angela",
            "Merkel",
            "Maria",
            "Gonzalez",
            "John",
            "Smith",
            "der",
            "die",
            "Straßenbahn",
            "fährt",
            "über",
            "Brücke",
            "Grüße",
            "u\u0308ber",
            "Мы",
            "встретились",
            "Москве",
            "очень",
            "مرحبا",
            "بِكُمْ",
            "المدينة",
            "I",
            "I'm",
            "don't",
            "extraordinarily",
            "misunderstandings",
            "Mr.",
            "Dr.",
            "le",
            "la",
            "dans",
            "el",
            "para",
            "con",
            "—",
            "10",
            "2026",
            "okay",
            "whatever",
            "yes",
            "no",
            "«bien»",
        };
        QString text;
        for (int word = 0; word < words; ++word) {
            QString next = vocabulary[pick(0, int(vocabulary.size()) - 1)];
            // The first word, and any word after a full stop, is capitalised; a word after '?' or
            // ',' is not.
            if (text.isEmpty() || text.endsWith(QLatin1Char('.')))
                next[0] = next[0].toUpper();
            // Only words ending in a letter or digit can get punctuation: a comma 8 times in 100,
            // a full stop 6 and a question mark 2.
            const int punctuation = next.back().isLetterOrNumber() ? pick(0, 99) : 99;
            if (punctuation < 8)
                next += QLatin1Char(',');
            else if (punctuation < 14)
                next += QLatin1Char('.');
            else if (punctuation < 16)
                next += QLatin1Char('?');
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            text += next;
        }
        return text;
    }

    // One character in twelve is punctuation, so punctuation can fall anywhere in the text, even
    // first.
    QString eastAsian(int characters)
    {
        static const QString pieces = QStringLiteral(
            "今日は皆さんに新しいプロジェクトについてお話ししたいと思います東京大阪我们讨论城市交通"
            "「」ーっ");
        static const QString punctuation = QStringLiteral("。、，！？");
        QString text;
        for (int at = 0; at < characters; ++at)
            text += pick(0, 11) == 0 ? punctuation[pick(0, int(punctuation.size()) - 1)]
                                     : pieces[pick(0, int(pieces.size()) - 1)];
        return text;
    }

    std::mt19937 m_random;
};

TEST(ReadableStylePropertyTest, GeneratedSegmentListsKeepEveryLimitAndEveryWord)
{
    // Runs 400 seeds; even seeds drop repeats, and every fifth seed uses the other limits below.
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SegmentGenerator generator(seed);
        const SubtitleDocument input = documentOf(generator.segments());
        ReadableStyleOptions options;
        options.dropRepeats = seed % 2 == 0;
        if (seed % 5 == 0) {
            // Other limits than the defaults, so that none is a constant in disguise.
            options.maxLineCharacters = 32;
            options.maxCharactersPerSecond = 20;
            options.maxCueMs = 6000;
            options.minCueMs = 1000;
            options.minGapMs = 120;
        }
        const Styled result = styled(input, options);
        const QStringList problems = problemsOf(input, options, result.document, result.report);
        // Stops at the first failing seed and prints it with both documents.
        ASSERT_EQ(problems, QStringList()) << "seed " << seed << "\nInput:\n"
                                           << described(input) << "Styled:\n"
                                           << described(result.document);
    }
}

} // namespace
