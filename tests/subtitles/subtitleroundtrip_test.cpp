// Texts the fuzzer found, and texts of the same kind: each is read, written in both standard
// forms, and the written text must read back as the same cues; the one-pass conversion and
// the file's bytes made a piece at a time must give that same text.
#include "subtitles/subtitlefile.h"
#include "subtitles/subtitles.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

struct RoundTripCase {
    const char* name;
    const char* text;
    SubtitleFormat format;
    bool stripModelSpace;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class SubtitleRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(SubtitleRoundTripTest, WrittenTextReadsBackAsTheSameCues)
{
    const RoundTripCase& c = GetParam();
    const SubtitleReading reading =
        ReadSubtitles(QString::fromUtf8(c.text), c.format, c.stripModelSpace);
    ASSERT_TRUE(reading.document.has_value()) << "line " << reading.firstInvalidLine;
    for (const SubtitleFormat to : {SubtitleFormat::WebVtt, SubtitleFormat::SubRip}) {
        const QString written = WriteSubtitles(*reading.document, to);
        const SubtitleReading reread = ReadSubtitles(written, to);
        ASSERT_TRUE(reread.document.has_value())
            << written.toStdString() << "\nfails at line " << reread.firstInvalidLine;
        if (to == SubtitleFormat::WebVtt && c.format == SubtitleFormat::WebVtt) {
            EXPECT_EQ(reread.document->header, reading.document->header);
            EXPECT_EQ(reread.document->headerLines, reading.document->headerLines);
        }
        ASSERT_EQ(reread.document->cues.size(), reading.document->cues.size());
        for (std::size_t i = 0; i < reading.document->cues.size(); ++i) {
            EXPECT_EQ(reread.document->cues[i].startMs, reading.document->cues[i].startMs);
            EXPECT_EQ(reread.document->cues[i].lines, reading.document->cues[i].lines);
        }
    }
}

TEST_P(SubtitleRoundTripTest, EveryWayOfWritingGivesTheSameText)
{
    const RoundTripCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const SubtitleReading reading = ReadSubtitles(text, c.format, c.stripModelSpace);
    ASSERT_TRUE(reading.document.has_value()) << "line " << reading.firstInvalidLine;
    for (const SubtitleFormat to : {SubtitleFormat::WebVtt, SubtitleFormat::SubRip}) {
        const QString written = WriteSubtitles(*reading.document, to);
        const SubtitleConversion converted =
            ConvertSubtitles(text, c.format, to, c.stripModelSpace);
        ASSERT_TRUE(converted.text.has_value()) << "line " << converted.firstInvalidLine;
        EXPECT_EQ(converted.text->toStdString(), written.toStdString());

        QByteArray streamed;
        const qsizetype invalid = StreamConvertedSubtitleFileBytes(
            text, c.format, to,
            [&streamed](const char* bytes, qsizetype size) { streamed.append(bytes, size); },
            c.stripModelSpace);
        EXPECT_EQ(invalid, 0);
        EXPECT_EQ(streamed.toStdString(), SubtitleFileBytes(written).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Found, SubtitleRoundTripTest,
    ::testing::Values(
        // The model's space removed from a text line that opens like a time ("12:34:...").
        RoundTripCase{"model_text_opening_like_a_time",
                      "1\n00:00:00,000 --> 00:00:02,500\n 12:30:00 we meet\n",
                      SubtitleFormat::SubRip, true},
        RoundTripCase{"model_text_opening_like_a_short_time",
                      "WEBVTT\n\n00:00.000 --> 00:02.500\n 12:30.5 Uhr\n", SubtitleFormat::WebVtt,
                      true},
        // Saving a piece at a time kept the model's space that reading and writing removed.
        RoundTripCase{"number_lines_with_the_model_space_streamed",
                      "2\n0:00:00,000 --> 00:00:02,500\n 2\n001000\n!Zweit", SubtitleFormat::SubRip,
                      true},
        // A header of more lines than the reader keeps at a time lost its "WEBVTT" line.
        RoundTripCase{"webvtt_header_of_many_lines",
                      "WEBVTT - talk\nKind: captions\nLanguage: de\n1\n2\n3\n4\n5\n6\n7\n8\n\n"
                      "00:00.000 --> 00:01.000\nHallo\n",
                      SubtitleFormat::WebVtt, false},
        // Cues whose text is only a number, right before the next cue's time line.
        RoundTripCase{"model_webvtt_countdown",
                      "WEBVTT\n00:00.000 --> 00:01.000\n 3\n00:01.000 --> 00:02.000\n 2\n",
                      SubtitleFormat::WebVtt, true},
        RoundTripCase{"webvtt_countdown_with_its_spaces",
                      "WEBVTT\n00:00.000 --> 00:01.000\n 3\n00:01.000 --> 00:02.000\n 2\n",
                      SubtitleFormat::WebVtt, false},
        RoundTripCase{"subrip_countdown_without_counters",
                      "00:00.000 --> 00:01.000\n 3\n00:01.000 --> 00:02.000\n 2\n",
                      SubtitleFormat::SubRip, true}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// Normalizing keeps such a line as text, with the model's space, rather than refusing the
// whole delivery.
TEST(SubtitleRoundTrip, NormalizingKeepsTheTimeLikeLine)
{
    const QString normalized =
        NormalizeSubtitles(QStringLiteral("WEBVTT\n\n00:00.000 --> 00:02.500\n 12:30.5 Uhr\n"),
                           SubtitleFormat::WebVtt);
    EXPECT_EQ(normalized,
              QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:02.500\n 12:30.5 Uhr\n"));
}

} // namespace
