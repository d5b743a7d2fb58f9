#pragma once

#include "subtitles/subtitles.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// What the program reads from the service's answers, kept apart from the requests so that
// any text a stranger could send is handled by one plain function each.

// The members of a create answer (status 201) the job goes on with: "status" lower-cased,
// "id" as received. Both stay empty when the body is not a JSON object or lacks them.
struct CreateAnswer {
    QString status;
    QString id;
};
CreateAnswer ParseCreateAnswer(const QString& body);

// The members of a fetched prediction the poll acts on.
struct PredictionAnswer {
    bool hasStatus = false;    // a JSON object whose "status" gives non-empty text
    QString status;            // as received, case kept
    QString error;             // "error" as text; empty when missing or not text
    bool hasSubtitles = false; // "output" is an object holding a "subtitles" text
    QString subtitles;
};
PredictionAnswer ParsePredictionAnswer(const QString& answer);

// A fetched answer read for the conversion job in one go: ParsePredictionAnswer's reading
// and, for a prediction that succeeded with subtitles, those subtitles in the standard form
// of the chosen format (standard set), or as delivered when they are not in that format. It
// touches nothing else, so that a large answer can be read away from the interface thread.
struct PredictionReading {
    PredictionAnswer answer;
    QString subtitles;
    bool standard = false;
    SubtitleFormat format = SubtitleFormat::WebVtt; // the format asked for
};
PredictionReading ReadPredictionAnswer(const QString& answer, SubtitleFormat format);

// The largest answer the program reads as a prediction. A prediction with a long
// recording's subtitles is a few megabytes; anything this large is not one, and is refused
// on its size before any parsing.
inline constexpr qsizetype kMaxPredictionAnswerBytes = 64 * 1024 * 1024;
// How much of an answer that is not a prediction is shown: at most this many characters.
inline constexpr qsizetype kAnswerExcerptCharacters = 80;

// What was wrong with an answer that is not a prediction.
enum class AnswerProblem {
    None,          // a prediction: a JSON object with a usable "id" and a known "status"
    TooLarge,      // more than kMaxPredictionAnswerBytes
    NotJson,       // not JSON at all (a proxy's page, a cut-off body, an empty answer)
    WrongShape,    // JSON, but not an object, or without a usable "id" or "status"
    UnknownStatus, // a prediction whose "status" is none the service documents
};

// A fetch or create answer classified: a prediction, or not one, and why.
struct AnswerCheck {
    AnswerProblem problem = AnswerProblem::None;
    // One short line naming what was wrong, such as "the answer is not JSON"; empty for a
    // prediction.
    QString reason;
    // The first characters of the answer (AnswerExcerpt), for the log or a message; empty
    // for a prediction.
    QString excerpt;
    bool isPrediction() const { return problem == AnswerProblem::None; }
};

// Classifies an answer body (UTF-8) that should hold a prediction. Its size is checked
// before it is parsed; "id" must pass IsSafeServiceId, since it goes into request paths;
// "status" must be one of starting, processing, succeeded, failed, canceled, aborted (in
// any case).
AnswerCheck ClassifyPredictionAnswer(const QByteArray& body);
// The same for an answer already decoded to text, as the fetch hands it over.
AnswerCheck ClassifyPredictionAnswer(const QString& body);

// Whether the status is one the service documents for a prediction (in any case).
bool IsKnownPredictionStatus(QStringView status);

// The first kAnswerExcerptCharacters characters of raw answer bytes, safe to show on one
// line: invalid UTF-8 as U+FFFD, line breaks and tabs as \n \r \t, other control and
// format characters (bidirectional overrides among them) as \u{XXXX} or \xNN, and "…" at
// the end when the answer goes on.
QString AnswerExcerpt(const QByteArray& body);
