// Joining the subtitles of a long recording's parts.
#include "subtitles/partjoin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

using ::testing::ElementsAreArray;

namespace {

// A cue as the table writes it: times, identifier and text.
struct Cue {
    // Times are relative to the part's start when passed to Part, and absolute when read back from
    // a joined document.
    qint64 startMs;
    qint64 endMs;
    QString identifier;
    QStringList lines;
    // The defaulted comparison checks all four members, which is what ElementsAreArray relies on
    // to match joined cues one by one.
    friend bool operator==(const Cue&, const Cue&) = default;
    // Lets gtest print a mismatching cue as its times, quoted identifier and lines joined with '|'
    // instead of raw bytes.
    friend void PrintTo(const Cue& cue, std::ostream* out)
    {
        *out << "{" << cue.startMs << ", " << cue.endMs << ", \"" << cue.identifier.toStdString()
             << "\", \"" << cue.lines.join(QLatin1Char('|')).toStdString() << "\"}";
    }
};

// Builds one part whose cue times count from the part's own start; offsetMs places that start in
// the whole recording.
SubtitlePart Part(qint64 offsetMs, const QList<Cue>& cues)
{
    SubtitlePart part;
    part.offsetMs = offsetMs;
    part.document.header = QStringLiteral("WEBVTT");
    // SubtitleCue takes identifier, start, end, settings and lines in that order, unlike Cue; the
    // settings stay empty here.
    for (const Cue& cue : cues)
        part.document.cues.push_back(
            {cue.identifier, cue.startMs, cue.endMs, QString(), cue.lines});
    return part;
}

// Turns a joined document back into Cues without settings, the form the expectations are written
// in.
QList<Cue> CuesOf(const SubtitleDocument& document)
{
    QList<Cue> cues;
    for (const SubtitleCue& cue : document.cues)
        cues.append({cue.startMs, cue.endMs, cue.identifier, cue.lines});
    return cues;
}

// One line of text: Text("") gives a single empty line, unlike {} which gives no lines at all.
QStringList Text(const char* line)
{
    return {QString::fromUtf8(line)};
}

struct JoinCase {
    const char* name;
    std::vector<SubtitlePart> parts;
    QList<Cue> expected;
};

class PartJoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(PartJoinTest, JoinsTheParts)
{
    const JoinCase& c = GetParam();
    // Only cue times, identifiers and text are compared here; the joined header and blocks are
    // not.
    EXPECT_THAT(CuesOf(JoinSubtitleParts(c.parts)), ElementsAreArray(c.expected));
}

// Worked numbers: with offset 599750, part two's cue at 0-1000 becomes 599750-600750. A cue
// running to 5600 is cut at the next offset 5000, and one at 5200-5900 that starts past the cut
// becomes 5000-5000 yet keeps its text. Cues with no lines, only an empty line or only whitespace
// lines are dropped, while an empty line beside a real one survives. Numeric identifiers are
// renumbered 1, 2, 3 across parts after the drop, and other identifiers stay. Parts are sorted by
// offset, a part without cues adds nothing, and no parts give no cues.
INSTANTIATE_TEST_SUITE_P(
    Parts, PartJoinTest,
    ::testing::Values(
        JoinCase{"ShiftedByEachOffsetInOrder",
                 {Part(0, {{0, 2000, {}, Text("a")}, {2500, 4000, {}, Text("b")}}),
                  Part(599750, {{0, 1000, {}, Text("c")}, {1500, 3000, {}, Text("d")}})},
                 {{0, 2000, {}, Text("a")},
                  {2500, 4000, {}, Text("b")},
                  {599750, 600750, {}, Text("c")},
                  {601250, 602750, {}, Text("d")}}},
        // The model's last segment often runs past the part's sound: clipped at the cut, it
        // never overlaps the next part's first cue.
        JoinCase{"LastCueClippedAtTheCut",
                 {Part(0, {{4000, 5600, {}, Text("end of part one")}}),
                  Part(5000, {{0, 800, {}, Text("start of part two")}})},
                 {{4000, 5000, {}, Text("end of part one")},
                  {5000, 5800, {}, Text("start of part two")}}},
        JoinCase{"CueBeyondItsPartKeepsItsTextAtTheCut",
                 {Part(0, {{1000, 2000, {}, Text("x")}, {5200, 5900, {}, Text("y")}}),
                  Part(5000, {{100, 900, {}, Text("z")}})},
                 {{1000, 2000, {}, Text("x")},
                  {5000, 5000, {}, Text("y")},
                  {5100, 5900, {}, Text("z")}}},
        JoinCase{
            "OnlyEmptyCuesAreDropped",
            {Part(0, {{0, 1000, {}, {}},
                      {1000, 2000, {}, Text("")},
                      {2000, 3000, {}, {QStringLiteral(" "), QString()}},
                      {3000, 4000, {}, {QString(), QStringLiteral("kept")}},
                      {4000, 5000, {}, Text("...")}}),
             Part(6000, {{0, 500, {}, Text(" ")}})},
            {{3000, 4000, {}, {QString(), QStringLiteral("kept")}}, {4000, 5000, {}, Text("...")}}},
        JoinCase{"NumberedIdentifiersNumberedAgainOthersKept",
                 {Part(0, {{0, 1000, QStringLiteral("1"), Text("a")},
                           {1000, 2000, QStringLiteral("2"), Text("")},
                           {2000, 3000, QStringLiteral("3"), Text("b")}}),
                  Part(3000, {{0, 1000, QStringLiteral("1"), Text("c")},
                              {1000, 2000, QStringLiteral("intro"), Text("d")},
                              {2000, 2500, QString(), Text("e")}})},
                 {{0, 1000, QStringLiteral("1"), Text("a")},
                  {2000, 3000, QStringLiteral("2"), Text("b")},
                  {3000, 4000, QStringLiteral("3"), Text("c")},
                  {4000, 5000, QStringLiteral("intro"), Text("d")},
                  {5000, 5500, QString(), Text("e")}}},
        JoinCase{"PartsTakenInOrderOfTheirOffsets",
                 {Part(10000, {{0, 1000, {}, Text("second")}}),
                  Part(0, {{9000, 12000, {}, Text("first")}})},
                 {{9000, 10000, {}, Text("first")}, {10000, 11000, {}, Text("second")}}},
        JoinCase{"PartWithoutCues",
                 {Part(0, {{0, 1000, {}, Text("a")}}), Part(600000, {}),
                  Part(1200000, {{0, 1000, {}, Text("b")}})},
                 {{0, 1000, {}, Text("a")}, {1200000, 1201000, {}, Text("b")}}},
        JoinCase{"NoParts", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PartJoinDocumentTest, ModelAnswersJoinIntoOneWebVttFile)
{
    // Two parts as the model writes them (a space before each text), read as the job reads them.
    const auto read = [](const char* text) {
        // The document is dereferenced without a check, so the test needs both texts to read as
        // WebVTT.
        return *ReadSubtitles(QString::fromUtf8(text), SubtitleFormat::WebVtt, true).document;
    };
    std::vector<SubtitlePart> parts;
    // Part one's second cue ends at 10:03, past part two's offset of 599750 ms (9:59.750), so the
    // join cuts it there.
    parts.push_back({0, read("WEBVTT\n\n1\n00:00:00.000 --> 00:00:04.500\n Hello and welcome.\n\n"
                             "2\n00:09:58.000 --> 00:10:03.000\n We begin now.\n")});
    // Part two's cue 1 at 0.250 s becomes 600000 ms, 10:00.000. Its cue 2 lasts no time and holds
    // only a space, so it is dropped, and the NOTE block stays before the renumbered cue 3.
    parts.push_back({599750, read("WEBVTT\n\nNOTE part two\n\n1\n00:00:00.250 --> 00:00:02.000\n"
                                  " First point.\n\n2\n00:00:02.000 --> 00:00:02.000\n \n")});
    const SubtitleDocument joined = JoinSubtitleParts(parts);
    // The leading space the model puts before each text is gone from the written lines.
    EXPECT_EQ(WriteWebVtt(joined), QStringLiteral("WEBVTT\n\n"
                                                  "1\n00:00:00.000 --> 00:00:04.500\n"
                                                  "Hello and welcome.\n\n"
                                                  "2\n00:09:58.000 --> 00:09:59.750\n"
                                                  "We begin now.\n\n"
                                                  "NOTE part two\n\n"
                                                  "3\n00:10:00.000 --> 00:10:01.750\n"
                                                  "First point.\n"));
    // The SubRip output has no header and no NOTE block, uses a comma before the milliseconds and
    // ends every cue with a blank line.
    EXPECT_EQ(WriteSubRip(joined), QStringLiteral("1\n00:00:00,000 --> 00:00:04,500\n"
                                                  "Hello and welcome.\n\n"
                                                  "2\n00:09:58,000 --> 00:09:59,750\n"
                                                  "We begin now.\n\n"
                                                  "3\n00:10:00,000 --> 00:10:01,750\n"
                                                  "First point.\n\n"));
}

} // namespace
