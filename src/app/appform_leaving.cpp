// The main window's care for what the user would lose: a pane edited and not saved (asked
// about before a quit or before a new result replaces it), conversions still running at a
// quit (kept on the service, or stopped and cleaned up), and where saving suggests a file.
#include "app/appform.h"

#include "app/savesuggestion.h"
#include "jobs/conversionjob.h"
#include "jobs/conversionqueue.h"
#include "platform/backgroundiniwriter.h"
#include "platform/desktop.h"
#include "platform/inifile.h"
#include "subtitles/subtitlefile.h"
#include "subtitles/widgets/panefiller.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

namespace {

const QString kSettingsSection = QStringLiteral("Settings");
const QString kSaveFolderKey = QStringLiteral("SaveFolder");

constexpr int kStopWaitMs = 10000;

enum PaneAnswer { SavePane, DiscardPane, CancelPane };
enum RunningAnswer { KeepRunning, StopThem, DontQuit };

} // namespace

void TAppForm::setUpLeaving()
{
    StopWaitTimer = new QTimer(this);
    StopWaitTimer->setSingleShot(true);
    StopWaitTimer->setInterval(kStopWaitMs);
    connect(StopWaitTimer, &QTimer::timeout, this, [this] { finishLeaving(); });

    // A whole new text from the program (a result, an answer) is not an edit of the user's.
    if (auto* filler = findChild<PaneFiller*>()) {
        connect(filler, &PaneFiller::filled, this, [this] {
            MemoReplicate->document()->setModified(false);
            m_paneFile.clear();
        });
    }

    const auto check = [this] {
        checkConversionsStopped();
    };
    connect(m_conversionJob, &ConversionJob::runningChanged, this, check);
    connect(m_conversionJob, &ConversionJob::uploadsDeleted, this, check);
    connect(m_conversionJob, &ConversionJob::ended, this, [this](const ConversionEnd& end) {
        // The service finished before the stop reached it: the subtitles are in the pane
        // now, and quitting would lose a result already paid for.
        if (m_stoppingConversions && end.result == ConversionResult::Succeeded)
            m_stopRevealedResult = true;
    });
    connect(m_queue, &ConversionQueue::finished, this, check);
    connect(m_queue, &ConversionQueue::itemChanged, this, check);
}

bool TAppForm::paneEdited() const
{
    // While a new text goes in the window takes no input: nothing of the user's is there.
    if (const auto* filler = findChild<PaneFiller*>(); filler && filler->isFilling())
        return false;
    return MemoReplicate->document()->isModified();
}

void TAppForm::paneFilledFrom(const QString& source)
{
    m_paneSource = source;
    m_paneFile.clear();
    MemoReplicate->document()->setModified(false);
}

bool TAppForm::confirmPaneReplaced(const QString& question)
{
    if (!paneEdited())
        return true;
    const int answer = m_desktop.askChoice(
        QStringLiteral("Parlotext"), question,
        {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")}, SavePane,
        CancelPane);
    switch (answer) {
    case SavePane: {
        // Saved where it was saved before, else through the save dialog; a cancelled
        // dialog or a failed write leaves the edits unsaved, and nothing goes on.
        m_savingBeforeLeaving = true;
        Save1Click();
        m_savingBeforeLeaving = false;
        return !paneEdited();
    }
    case DiscardPane:
        return true;
    default:
        return false;
    }
}

QString TAppForm::chooseSaveTarget()
{
    if (m_savingBeforeLeaving && !m_paneFile.isEmpty())
        return m_paneFile;
    if (m_lastSaveFolder.isEmpty() && m_settingsIni)
        m_lastSaveFolder =
            m_settingsIni->readString(kSettingsSection, kSaveFolderKey).value_or(QString());
    const bool vtt = RadioButton1->isChecked();
    const QString suggestion =
        !m_paneFile.isEmpty()
            ? m_paneFile
            : SuggestedSavePath(
                  m_paneSource.isEmpty() ? Edit3->text() : m_paneSource, vtt, m_lastSaveFolder,
                  QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return m_desktop.chooseSaveFileSuggesting(SaveDialogFilters(vtt), QStringLiteral("txt"),
                                              suggestion);
}

void TAppForm::paneSaved(const QString& path)
{
    m_paneFile = path;
    MemoReplicate->document()->setModified(false);
    setStatusPanelText(0, QStringLiteral("Saved as ") + QFileInfo(path).fileName());
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    if (folder != m_lastSaveFolder) {
        m_lastSaveFolder = folder;
        // Through the key's writer: one writer of settings.ini at a time, and no wait.
        if (m_keyWriter)
            m_keyWriter->writeString(kSettingsSection, kSaveFolderKey, folder);
    }
}

int TAppForm::runningConversions() const
{
    return (m_conversionJob->running() ? 1 : 0) + m_queue->runningCount();
}

void TAppForm::closeEvent(QCloseEvent* event)
{
    if (!m_leaveConfirmed) {
        // A second close while the stops are under way waits for them as the first did.
        if (m_stoppingConversions ||
            !confirmPaneReplaced(QStringLiteral("The subtitles in the pane have changed since they "
                                                "were last saved.\nSave them before quitting?"))) {
            event->ignore();
            return;
        }
        if (const int running = runningConversions(); running > 0) {
            const QString text =
                (running == 1 ? QStringLiteral("A conversion is still running on the service.")
                              : QStringLiteral("%1 conversions are still running on the service.")
                                    .arg(running)) +
                QStringLiteral("\n\nKeep Running leaves them running there: the next start "
                               "takes them up again and finishes them.\nStop Them cancels "
                               "them on the service and deletes their uploads.");
            const int answer =
                m_desktop.askChoice(QStringLiteral("Conversions running"), text,
                                    {QStringLiteral("Keep Running"), QStringLiteral("Stop Them"),
                                     QStringLiteral("Don't Quit")},
                                    KeepRunning, DontQuit);
            if (answer == StopThem) {
                event->ignore();
                stopConversionsAndLeave();
                return;
            }
            if (answer != KeepRunning) {
                event->ignore();
                return;
            }
        }
    }
    endRecordingOnClose();
    QMainWindow::closeEvent(event);
}

void TAppForm::stopConversionsAndLeave()
{
    m_stoppingConversions = true;
    m_stopRevealedResult = false;
    setStatusPanelText(0, QStringLiteral("Stopping the conversions..."));
    // Nothing new starts while the stops are under way.
    for (QWidget* part :
         {centralWidget(), static_cast<QWidget*>(ToolBar1), static_cast<QWidget*>(menuBar())})
        part->setEnabled(false);
    StopWaitTimer->start();
    ToolButton6Click();
    checkConversionsStopped();
}

void TAppForm::checkConversionsStopped()
{
    if (!m_stoppingConversions)
        return;
    if (m_conversionJob->running() || m_conversionJob->deletingUploads() || m_queue->isActive())
        return;
    finishLeaving();
}

void TAppForm::finishLeaving()
{
    if (!m_stoppingConversions)
        return;
    m_stoppingConversions = false;
    StopWaitTimer->stop();
    for (QWidget* part :
         {centralWidget(), static_cast<QWidget*>(ToolBar1), static_cast<QWidget*>(menuBar())})
        part->setEnabled(true);
    if (m_stopRevealedResult) {
        m_stopRevealedResult = false;
        setStatusPanelText(0, QStringLiteral("Finished before it could be stopped: the "
                                             "subtitles are in the pane"));
        return;
    }
    // What did not answer in time stays recorded, and the next start takes it up.
    m_leaveConfirmed = true;
    if (close())
        QApplication::quit();
    m_leaveConfirmed = false;
}
