#pragma once

#include "subtitles/subtitles.h"

#include <QString>

#include <optional>
#include <vector>

// The readable style: the model's segments (often 10 to 30 seconds and hundreds of characters
// on one line) turned into cues that viewers can read, and a report of what could not be made
// readable. A pure function of the document; Qt Core only.
//
// Characters are counted as a viewer sees them: a base character with its combining marks is
// one, a surrogate pair is one, WebVTT and SubRip tags are none. Words are never added,
// dropped, altered or moved: only the whitespace between them may become a line break, and
// text written without spaces (Chinese, Japanese) may break between its characters.

struct ReadableStyleOptions {
    int maxLineCharacters = 42;      // a cue has at most two lines of this many characters
    qint64 maxCueMs = 7000;          // longest a cue stays on screen
    qint64 minCueMs = 833;           // shortest, where the next cue leaves room
    int maxCharactersPerSecond = 17; // reading speed, spaces counted
    qint64 minGapMs = 83;            // between two cues (two frames)
    int minRepeats = 3;              // this many consecutive cues of one text make a loop
    bool dropRepeats = false;        // keep only the first cue of each repetition loop
};

// A cue still faster than the reading speed: the speech around it left no pause to borrow.
struct FastCue {
    qsizetype index = 0; // in the styled document
    qint64 startMs = 0;
    qint64 endMs = 0;
    int characters = 0;
};

// Consecutive segments of the same text: the model's known failure on silence or music.
struct RepetitionLoop {
    qsizetype index = 0; // the loop's first cue in the styled document
    qint64 startMs = 0;  // where that cue starts
    qint64 endMs = 0;    // where the model's last repeat ended
    int repeats = 0;     // how many segments repeated the text
    QString text;
};

struct ReadableStyleReport {
    qsizetype cueCount = 0;
    int maxCharactersPerSecond = 17;
    std::vector<FastCue> fastCues;     // in cue order
    std::vector<RepetitionLoop> loops; // in cue order
};

// The model's cues in the readable style: each segment split at sentence ends first, then
// after other punctuation, then before a conjunction or preposition, into cues of one or two
// balanced lines; a split's time divided in proportion to the characters on each side; a cue
// lengthened only into the pause after its segment, never into another segment's speech. The
// header, WebVTT blocks and cue settings are kept; a split cue's identifier stays on its first
// part. Cues without text are left out. When report is given it receives what remains.
SubtitleDocument ApplyReadableStyle(const SubtitleDocument& model,
                                    const ReadableStyleOptions& options = {},
                                    ReadableStyleReport* report = nullptr);

// The report in one line: "212 cues, all readable", or "212 cues: 5 faster than 17 characters
// a second, 1 repetition loop at 41:12".
QString ReadableStyleSummary(const ReadableStyleReport& report);

// The index of the first cue after `after` that the report names (a fast cue or a loop's first
// cue); none past the last. Pass -1 to start from the top.
std::optional<qsizetype> NextReportedCue(const ReadableStyleReport& report, qsizetype after);

// Subtitles as the model delivered them, read in the given format (the model's space before
// each text removed), styled and written in that format's standard form; the text as delivered
// when it does not read, and then the report is left empty.
QString StyleSubtitleText(const QString& text, SubtitleFormat format,
                          const ReadableStyleOptions& options = {},
                          ReadableStyleReport* report = nullptr);
