/*
 * Turns the values a conversion job reports into single lines of English for a list or a terminal,
 * and maps HTTP statuses to failure kinds. ConversionFailureLine picks a fixed sentence for each
 * end cause or falls back to the service's or transport's detail. Every line it and the LocalFile
 * refusal return passes through OneLine, so a multi-line service answer never breaks a row.
 */
#include "jobs/conversionevents.h"

#include <QRegularExpression>

namespace {

// "HTTP response code: 401", and the service's detail after a colon when it gave one.
QString statusLine(int httpStatus, const QString& detail)
{
    const QString line = QStringLiteral("HTTP response code: %1").arg(httpStatus);
    // With an empty detail only the code is shown, e.g. "HTTP response code: 402".
    return detail.isEmpty() ? line : line + QStringLiteral(": ") + detail;
}

} // namespace

QString OneLine(const QString& text)
{
    // Besides whitespace, the class takes C0 control characters and DEL, so tabs, carriage returns
    // and NULs from a service answer collapse too; the static pattern is compiled once.
    static const QRegularExpression breaks(QStringLiteral("[\\s\\x00-\\x1f\\x7f]+"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

QString ElapsedText(qint32 seconds)
{
    // The precision pads each part to two digits: 125 gives "02:05". Minutes are not capped, so
    // 6000 gives "100:00".
    return QString::asprintf("%.2d:%.2d", seconds / 60, seconds % 60);
}

FailureKind FailureKindForStatus(int httpStatus)
{
    // Any status not listed, including 429 and 5xx, counts as a plain refusal.
    switch (httpStatus) {
    case 401:
    case 403:
        return FailureKind::Key;
    case 402:
        return FailureKind::Billing;
    case 404:
    case 410:
        return FailureKind::Gone;
    default:
        return FailureKind::Refused;
    }
}

QString ConversionFailureLine(const ConversionEnd& end)
{
    // Succeeded and canceled ends give no line.
    if (end.result != ConversionResult::Failed)
        return {};
    QString line;
    switch (end.cause) {
    case EndCause::NoFfmpeg:
        line = QStringLiteral("ffmpeg is needed to convert video to audio.");
        break;
    case EndCause::NoTemporaryFile:
        line = QStringLiteral("No temporary file can be written.");
        break;
    case EndCause::FileTooLarge:
        line = QStringLiteral("The file is larger than 100 MB.");
        break;
    case EndCause::FileUnreadable:
        line = QStringLiteral("The file cannot be read.");
        break;
    case EndCause::UploadNotAFile:
        line = QStringLiteral("The service did not take the file.");
        break;
    case EndCause::CreateNotStarted:
        line = QStringLiteral("The service did not start the prediction.");
        break;
    case EndCause::PollLimit:
        line = QStringLiteral("The prediction did not end in time.");
        break;
    case EndCause::ServiceUnreachable:
        line = QStringLiteral("The service could not be reached: ") +
               (end.httpStatus > 0 ? QStringLiteral("HTTP response code: %1").arg(end.httpStatus)
                                   : end.detail);
        break;
    case EndCause::UploadRefused:
    case EndCause::CreateRefused:
    case EndCause::CreateThrottled:
    case EndCause::FetchRefused:
        line = statusLine(end.httpStatus, end.detail);
        break;
    case EndCause::PredictionEnded:
        // Without the model's error, the status itself is used, e.g. "The prediction failed.".
        line = end.detail.isEmpty() ? QStringLiteral("The prediction %1.").arg(end.predictionStatus)
                                    : end.detail;
        break;
    case EndCause::NoSubtitles:
        line = QStringLiteral("The service's answer holds no subtitles.");
        break;
    case EndCause::Replaced:
        line = QStringLiteral("A new conversion took its place.");
        break;
    case EndCause::TranscodeFailed:
    case EndCause::UploadFailed:
    case EndCause::CreateFailed:
    default:
        line = end.detail;
        break;
    }
    line = OneLine(line);
    // An empty or blank detail leaves nothing after OneLine, so the generic sentence stands in.
    return line.isEmpty() ? QStringLiteral("The conversion failed.") : line;
}

QString ConversionRefusalLine(const ConversionRefusal& refusal)
{
    switch (refusal.reason) {
    case ConversionRefusal::Reason::NoKey:
        return QStringLiteral("No API key was given.");
    case ConversionRefusal::Reason::NoAudio:
        return QStringLiteral("No audio was given.");
    case ConversionRefusal::Reason::LocalFile:
        return OneLine(refusal.problem);
    case ConversionRefusal::Reason::AlreadyRunning:
        return QStringLiteral("A conversion is already running.");
    }
    // Reached only for a reason outside the enum's four values.
    return {};
}
