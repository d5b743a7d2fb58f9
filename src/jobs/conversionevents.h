#pragma once

#include "subtitles/subtitles.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

// What a conversion job reports, as values: each front end (the main window, its queue, the
// command line) turns them into its own words.

// Where a running conversion is.
enum class ConversionStage {
    Transcoding,     // a local video is being turned into audio
    Uploading,       // a local file is being sent to the service
    Creating,        // the create request is under way
    WaitingToCreate, // the service refused the create for too many requests; sent again soon
    Starting,        // the prediction exists and has not begun processing yet
    Processing,      // the service reported the prediction as processing
    Canceling,       // a stop is under way
};

// Why a running conversion waits before its next request.
enum class WaitReason {
    None,
    Throttled,      // the service asked for fewer requests (429)
    NetworkFailure, // the last request got no answer, or a proxy's or gateway's page
    ServerError,    // the service answered with a 5xx status
};

struct ConversionProgress {
    ConversionStage stage = ConversionStage::Creating;
    int percent = -1; // while uploading: the share sent; -1 otherwise
    qint32 elapsedSeconds = 0;
    WaitReason waiting = WaitReason::None;
    int httpStatus = 0;        // while waiting after an answer: that answer's status
    qint64 retryInSeconds = 0; // while waiting: whole seconds to the next try, at least 1
    QString fileName;          // the local file being converted or uploaded
    QDateTime resumedStarted;  // valid: the prediction is one a previous run started, then
};

enum class ConversionResult { Succeeded, Failed, Canceled };

// A failure's kind, for front ends that say in a few words why a conversion failed.
enum class FailureKind {
    None,       // not a failure
    Key,        // the service refused the key (401, 403)
    Billing,    // the account must be paid for (402)
    Gone,       // the service no longer knows the prediction (404, 410)
    Refused,    // the service refused the request for another reason
    Transport,  // the service could not be reached
    Answer,     // the service's answer was not what a conversion needs
    Prediction, // the model ran and failed, or the prediction was canceled on the service
    LocalFile,  // the local file, ffmpeg or the temporary folder
};

// The exact step where a conversion ended, for front ends that give each its own message.
enum class EndCause {
    Succeeded,
    // Before the prediction exists.
    NoFfmpeg,         // fileName: the video
    NoTemporaryFile,  // detail: the folder
    TranscodeFailed,  // fileName; detail: what ffmpeg said
    FileTooLarge,     // fileName
    FileUnreadable,   // fileName
    UploadRefused,    // httpStatus, answer
    UploadNotAFile,   // answer: what the service sent instead of a file object
    UploadFailed,     // detail: the transport failure
    CreateFailed,     // detail: the transport failure
    CreateRefused,    // httpStatus, answer
    CreateNotStarted, // answer: a 201 without a prediction to poll
    CreateThrottled,  // answer: the last 429 after the service refused for too long
    // While polling.
    PollLimit,          // answer: the last answer
    ServiceUnreachable, // httpStatus (0: no answer), answer or detail: the last failure
    FetchRefused,       // httpStatus, answer
    PredictionEnded,    // predictionStatus, answer; the model's error in detail
    NoSubtitles,        // answer: a succeeded prediction without subtitles
    // Stops.
    CanceledBeforePrediction,
    CancelConfirmed,   // answer: the canceled prediction
    CancelUnconfirmed, // httpStatus (0: no answer), answer or detail
    Replaced,          // a new conversion of the window took this prediction's place
};

struct ConversionEnd {
    ConversionResult result = ConversionResult::Failed;
    EndCause cause = EndCause::Succeeded;
    FailureKind kind = FailureKind::None;
    int httpStatus = 0;
    // The service's own detail of a refusal, the model's error, or a transport failure.
    QString detail;
    // The service's whole answer, as received (trimmed).
    QString answer;
    QString predictionId;
    QString predictionStatus;
    QString fileName;
    // When succeeded: the subtitles; standardForm: brought to the format's standard form.
    QString subtitles;
    SubtitleFormat format = SubtitleFormat::WebVtt;
    bool standardForm = false;
};

// Why a conversion did not start; nothing was sent.
struct ConversionRefusal {
    enum class Reason { NoKey, NoAudio, LocalFile, AlreadyRunning };
    Reason reason = Reason::NoKey;
    QString problem; // LocalFile: what is wrong with the file, in one sentence
};

// The failure kind that an HTTP refusal of the service means.
FailureKind FailureKindForStatus(int httpStatus);

// A conversion's failure as one line for a list or a terminal; empty when it did not fail.
QString ConversionFailureLine(const ConversionEnd& end);
// A refused start as one line for a list or a terminal.
QString ConversionRefusalLine(const ConversionRefusal& refusal);

// A message's text as one line for a list or a terminal: line breaks and runs of blanks
// become single spaces.
QString OneLine(const QString& text);

// The clock's text for a number of seconds: minutes and seconds, two digits at least.
QString ElapsedText(qint32 seconds);

Q_DECLARE_METATYPE(ConversionProgress)
Q_DECLARE_METATYPE(ConversionEnd)
Q_DECLARE_METATYPE(ConversionRefusal)
