/*
 * Turns the signals of one ConversionJob into what the window shows. The constructor connects five
 * job signals to the presenter's slots. Progress and the clock go to the view's panels, refusals
 * and ends become field focus, pane text and desktop messages, and ConversionProgressText builds
 * the status wording from a progress snapshot. The presenter keeps references to the view and the
 * desktop but not to the job, so the view and desktop must outlive it. showEnd gives each end
 * cause its own panel word, pane content, message and beep, mostly through fail().
 */
#include "app/conversionpresenter.h"

#include "jobs/conversionjob.h"
#include "language/textcatalogue.h"
#include "platform/desktop.h"
#include "service/filesclient.h"
#include "service/jsonreformat.h"
#include "service/replicateclient.h"

namespace {

// The three words the state panel shows at the end of a conversion; showEnd and
// showAnswerNotUnderstood use only these.
const QString kFailed = QStringLiteral("Failed");
const QString kSucceeded = QStringLiteral("Succeeded");
const QString kCanceled = QStringLiteral("Canceled");
// Added after both size refusals, the local FileTooLarge and the service's 413, since either can
// be cured the same way.
const QString kAdvice = QStringLiteral("Turn on Options > Convert Video to Audio Before "
                                       "Uploading, or use a shorter recording.");

// The text of a JSON answer laid out for reading, or the answer itself when it cannot be
// laid out: the service's own words are never replaced by "null".
QString laidOutOrAsIs(const QString& answer)
{
    // JsonReformat gives the text "null" both for an answer that is JSON null and for one it
    // cannot parse. Only when the answer itself is not "null" is the reformatted text dropped for
    // the raw answer.
    const QString laidOut = JsonReformat(answer);
    return laidOut == QLatin1String("null") && answer.trimmed() != QLatin1String("null") ? answer
                                                                                         : laidOut;
}

// "\r\r" and the service's detail, when it gave one.
QString withDetail(const QString& message, const QString& body)
{
    // For example, the message "HTTP response code: 500" with the detail "busy" becomes "HTTP
    // response code: 500\r\rbusy"; an empty detail leaves the message alone.
    const QString detail = ServiceDetail(body);
    return detail.isEmpty() ? message : message + QStringLiteral("\r\r") + detail;
}

QString statusLine(int status)
{
    // For example, 404 gives "HTTP response code: 404", with no reason phrase.
    return QStringLiteral("HTTP response code: %1").arg(status);
}

// A 5xx status with the words the HTTP standard gives it, when it is a common one.
QString serverStatusText(int status)
{
    // Any status not listed, for example 501, falls back to the bare number "501".
    switch (status) {
    case 500:
        return QStringLiteral("500 (Internal Server Error)");
    case 502:
        return QStringLiteral("502 (Bad Gateway)");
    case 503:
        return QStringLiteral("503 (Service Unavailable)");
    case 504:
        return QStringLiteral("504 (Gateway Timeout)");
    default:
        return QString::number(status);
    }
}

} // namespace

QString ConversionProgressText(const ConversionProgress& progress)
{
    // A retry wait is checked before the stage, so it replaces the stage text whatever the stage
    // is; only WaitReason::None falls through to the stage switch.
    switch (progress.waiting) {
    case WaitReason::Throttled:
        return QStringLiteral("Too many requests, retrying in %1 s...")
            .arg(progress.retryInSeconds);
    case WaitReason::ServerError:
        // For example, status 503 with 30 s left reads "The service answered 503 (Service
        // Unavailable); retrying in 30 s...".
        return QStringLiteral("The service answered %1; retrying in %2 s...")
            .arg(serverStatusText(progress.httpStatus))
            .arg(progress.retryInSeconds);
    case WaitReason::NetworkFailure:
        return QStringLiteral("Connection lost, retrying in %1 s...").arg(progress.retryInSeconds);
    case WaitReason::None:
        break;
    }
    switch (progress.stage) {
    case ConversionStage::Transcoding:
        return QStringLiteral("Converting ") + progress.fileName + QStringLiteral("...");
    case ConversionStage::Uploading:
        // A negative percent is shown as 0: -1 reads "Uploading... 0%".
        return QStringLiteral("Uploading... %1%").arg(qMax(0, progress.percent));
    case ConversionStage::Creating:
        return QStringLiteral("Requesting...");
    case ConversionStage::WaitingToCreate:
        return QStringLiteral("Too many requests, retrying in %1 s...")
            .arg(progress.retryInSeconds);
    case ConversionStage::Starting:
        // A valid start time means an earlier prediction was taken up again; it is shown in local
        // time to the minute. Otherwise the generic waiting text appears.
        if (progress.resumedStarted.isValid())
            return QStringLiteral("Resumed the conversion started on %1")
                .arg(progress.resumedStarted.toLocalTime().toString(
                    QStringLiteral("yyyy-MM-dd HH:mm")));
        return QStringLiteral("Requested. Please wait... (This may take up to 10 minutes)");
    case ConversionStage::Processing:
        return QStringLiteral("Processing...");
    case ConversionStage::Canceling:
        return QStringLiteral("Canceling...");
    }
    // Reached only for a stage value outside the cases above; the panel then gets an empty text.
    return {};
}

// The job is used only to connect its signals and is not stored. m_webDomain is the site named in
// the credential and cancel messages.
ConversionPresenter::ConversionPresenter(ConversionJob& job, ConversionView& view, Desktop& desktop,
                                         QString webDomain, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_desktop(desktop)
    , m_webDomain(std::move(webDomain))
{
    connect(&job, &ConversionJob::refused, this, &ConversionPresenter::showRefusal);
    connect(&job, &ConversionJob::progressed, this, &ConversionPresenter::showProgress);
    connect(&job, &ConversionJob::clockTicked, this, &ConversionPresenter::showClock);
    connect(&job, &ConversionJob::answerNotUnderstood, this,
            &ConversionPresenter::showAnswerNotUnderstood);
    connect(&job, &ConversionJob::ended, this, &ConversionPresenter::showEnd);
}

// Every reason except AlreadyRunning first moves the focus to the field the user must fix, then
// explains in a message box.
void ConversionPresenter::showRefusal(const ConversionRefusal& refusal)
{
    switch (refusal.reason) {
    case ConversionRefusal::Reason::NoKey:
        m_view.FocusReplicateAPIKey();
        m_desktop.showMessage(TranslateText(QStringLiteral("CREDENTIALS")),
                              QStringLiteral("Please enter your credentials for ") + m_webDomain,
                              MessageIcon::Information);
        return;
    case ConversionRefusal::Reason::NoAudio:
        m_view.FocusReplicateAudio();
        m_desktop.showMessage(TranslateText(QStringLiteral("WARNING")),
                              QStringLiteral("Please enter the audio URL."), MessageIcon::Warning);
        return;
    case ConversionRefusal::Reason::LocalFile:
        m_view.FocusReplicateAudio();
        m_desktop.showMessage(TranslateText(QStringLiteral("WARNING")), refusal.problem,
                              MessageIcon::Warning);
        return;
    // Shown with the information icon although its title reads WARNING, because nothing has
    // failed.
    case ConversionRefusal::Reason::AlreadyRunning:
        m_desktop.showMessage(TranslateText(QStringLiteral("WARNING")),
                              QStringLiteral("A conversion is already running. Please wait "
                                             "until it ends, or stop it first."),
                              MessageIcon::Information);
        return;
    }
}

void ConversionPresenter::showProgress(const ConversionProgress& progress)
{
    m_view.setStatePanel(ConversionProgressText(progress));
}

// ElapsedText formats the job's elapsed seconds for the clock panel.
void ConversionPresenter::showClock(qint32 seconds)
{
    m_view.setClockPanel(ElapsedText(seconds));
}

// The unparsed answer goes into the pane as it came, not through laidOutOrAsIs, so the user sees
// exactly what could not be read.
void ConversionPresenter::showAnswerNotUnderstood(const QString& answer)
{
    m_view.setStatePanel(kFailed);
    m_view.setPaneText(QStringLiteral("Something is wrong!\r\r") + answer);
}

void ConversionPresenter::showLaidOut(const QString& answer)
{
    m_view.setPaneText(laidOutOrAsIs(answer));
}

// The state panel always reads Failed; error only chooses between the error and warning icons, and
// the title is passed separately.
void ConversionPresenter::fail(const QString& title, const QString& message, bool error)
{
    m_view.setStatePanel(kFailed);
    m_desktop.showMessage(title, message, error ? MessageIcon::Error : MessageIcon::Warning);
}

void ConversionPresenter::showEnd(const ConversionEnd& end)
{
    const QString warning = QStringLiteral("WARNING");
    const QString error = QStringLiteral("ERROR");
    const QString& name = end.fileName;
    // Each cause sets the panels for itself and returns. No case falls through, so a cause that is
    // not listed changes nothing.
    switch (end.cause) {
    case EndCause::Succeeded:
        m_view.setStatePanel(kSucceeded);
        // Subtitles in the standard form go to the pane with their format, for example VTT or SRT;
        // any other output is shown as plain text.
        if (end.standardForm)
            m_view.setPaneSubtitles(end.subtitles, end.format);
        else
            m_view.setPaneText(end.subtitles);
        m_desktop.beep();
        return;
    case EndCause::NoFfmpeg:
        fail(error,
             QStringLiteral("ffmpeg is needed to convert the video \"%1\" to audio, but it was "
                            "found neither beside Parlotext nor on the PATH.\r\r"
                            "Install it (on Debian or Ubuntu: sudo apt install ffmpeg), or turn "
                            "off Options > Convert Video to Audio Before Uploading.")
                 .arg(name),
             true);
        return;
    case EndCause::NoTemporaryFile:
        fail(error, QStringLiteral("No temporary file can be written in \"%1\".").arg(end.detail),
             true);
        return;
    case EndCause::TranscodeFailed:
        fail(error, QStringLiteral("ffmpeg could not convert \"%1\":\r\r%2").arg(name, end.detail),
             true);
        return;
    case EndCause::FileTooLarge:
        m_view.FocusReplicateAudio();
        fail(warning,
             QStringLiteral("\"%1\" is larger than the service takes (100 MB).\r\r").arg(name) +
                 kAdvice,
             false);
        return;
    case EndCause::FileUnreadable:
        m_view.FocusReplicateAudio();
        fail(warning, QStringLiteral("The file \"%1\" cannot be read.").arg(name), false);
        return;
    case EndCause::UploadRefused: {
        // 413 is handled here because the size advice applies to it. Any other status takes its
        // message and focus from CreateRefusalFor, and only the API-key focus is honoured, unlike
        // CreateRefused below.
        if (end.httpStatus == 413) {
            fail(warning,
                 withDetail(QStringLiteral("HTTP response code: 413 (Content Too Large)"),
                            end.answer) +
                     QStringLiteral("\r\r") + kAdvice,
                 false);
            return;
        }
        const CreateRefusal refusal = CreateRefusalFor(end.httpStatus);
        if (refusal.focus == CreateRefusal::Focus::ApiKey)
            m_view.FocusReplicateAPIKey();
        fail(warning, withDetail(refusal.message, end.answer), false);
        return;
    }
    case EndCause::UploadNotAFile:
        // Only the first 2000 characters of the answer are shown, so a long body cannot swamp the
        // message box.
        fail(error,
             QStringLiteral("The service's answer to the upload is not a file object:\r\r") +
                 end.answer.left(2000),
             true);
        return;
    case EndCause::UploadFailed:
        fail(error, end.detail, true);
        return;
    case EndCause::CreateFailed:
        fail(error, end.detail, true);
        return;
    case EndCause::CreateRefused: {
        const CreateRefusal refusal = CreateRefusalFor(end.httpStatus);
        if (refusal.focus == CreateRefusal::Focus::ApiKey)
            m_view.FocusReplicateAPIKey();
        else if (refusal.focus == CreateRefusal::Focus::AudioUrl)
            m_view.FocusReplicateAudio();
        fail(warning, refusal.message, false);
        return;
    }
    // The panel alone changes here: no message and no beep.
    case EndCause::CreateNotStarted:
        m_view.setStatePanel(kFailed);
        return;
    case EndCause::CreateThrottled:
        fail(warning,
             withDetail(QStringLiteral("HTTP response code: 429 (Too Many Requests)\r\r"
                                       "The service has refused new conversions for 10 "
                                       "minutes. Please try again later."),
                        end.answer),
             false);
        return;
    case EndCause::PollLimit:
        // The last answer is laid out in the pane before the error box, so it stays readable after
        // the box is closed.
        m_view.setStatePanel(kFailed);
        showLaidOut(end.answer);
        m_desktop.showMessage(error, QStringLiteral("Server error!\r\rPlease try again."),
                              MessageIcon::Error);
        return;
    case EndCause::ServiceUnreachable: {
        // A positive status means the service did answer, and its status and detail are shown; at
        // 0 the job's own detail text explains the failure instead.
        const QString what =
            end.httpStatus > 0 ? withDetail(statusLine(end.httpStatus), end.answer) : end.detail;
        m_view.setStatePanel(kFailed);
        m_view.setPaneText(error);
        m_desktop.showMessage(error,
                              what + QStringLiteral("\r\rThe service has not answered for 10 "
                                                    "minutes; Parlotext stopped waiting for the "
                                                    "prediction."),
                              MessageIcon::Error);
        return;
    }
    case EndCause::FetchRefused: {
        QString message;
        // For the Key kind, 401 reads "Unauthorized" and any other status reads "Forbidden", for
        // example 403.
        switch (end.kind) {
        case FailureKind::Key:
            m_view.FocusReplicateAPIKey();
            message = QStringLiteral("HTTP response code: %1 (%2)\r\rThe API key no longer works. "
                                     "Please enter a valid key from %3 and convert again.")
                          .arg(end.httpStatus)
                          .arg(end.httpStatus == 401 ? QStringLiteral("Unauthorized")
                                                     : QStringLiteral("Forbidden"))
                          .arg(m_webDomain);
            break;
        case FailureKind::Billing:
            message = QStringLiteral(
                "HTTP response code: 402 (Payment Required)\r\rManage Billing in Replicate!");
            break;
        case FailureKind::Gone:
            message = QStringLiteral("HTTP response code: %1\r\rThe service no longer knows the "
                                     "prediction %2. Please convert again.")
                          .arg(end.httpStatus)
                          .arg(end.predictionId);
            break;
        // Any other kind gets the status line alone, to which withDetail then adds the service's
        // detail.
        default:
            message = statusLine(end.httpStatus);
            break;
        }
        fail(warning, withDetail(message, end.answer), false);
        return;
    }
    // The prediction ended on the service without subtitles. Its answer fills the pane and the
    // beep marks the end; no message box is shown.
    case EndCause::PredictionEnded:
        showLaidOut(end.answer);
        m_view.setStatePanel(kFailed);
        m_desktop.beep();
        return;
    // The job itself succeeded, so the panel reads Succeeded while the pane says the output held
    // no subtitles.
    case EndCause::NoSubtitles:
        m_view.setStatePanel(kSucceeded);
        m_view.setPaneText(QStringLiteral("JSON ERROR: Subtitles not found in \"output\" object!"));
        m_desktop.beep();
        return;
    case EndCause::CanceledBeforePrediction:
        m_view.setStatePanel(kCanceled);
        m_desktop.beep();
        return;
    // The service's answer confirming the stop is laid out in the pane.
    case EndCause::CancelConfirmed:
        m_view.setStatePanel(kCanceled);
        showLaidOut(end.answer);
        m_desktop.beep();
        return;
    case EndCause::CancelUnconfirmed: {
        // The same choice as for ServiceUnreachable: the status and detail when one came,
        // otherwise the job's detail text.
        const QString what =
            end.httpStatus > 0 ? withDetail(statusLine(end.httpStatus), end.answer) : end.detail;
        m_view.setStatePanel(kCanceled);
        m_desktop.showMessage(warning,
                              QStringLiteral("The service did not confirm the stop:\r\r") + what +
                                  QStringLiteral("\r\rThe prediction may still be running; you "
                                                 "can cancel it on ") +
                                  m_webDomain + QStringLiteral("."),
                              MessageIcon::Warning);
        m_desktop.beep();
        return;
    }
    case EndCause::Replaced:
        // The new conversion's own words take the panels.
        return;
    }
}
