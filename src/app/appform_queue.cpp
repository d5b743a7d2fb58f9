// The main window's queue: files dropped (or added) in a list under the address field, run
// by Convert a few at a time through the same conversion job, each saved beside its source.
#include "app/appform.h"

#include "jobs/conversionqueue.h"
#include "jobs/subtitletarget.h"
#include "language/textcatalogue.h"
#include "platform/desktop.h"
#include "subtitles/textbytes.h"

#include <QAction>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Dropped files that go into the queue: several at once, or any while the queue has rows.
// A single file on an empty queue is left to the address field.
class QueueDropFilter final : public QObject {
public:
    // take decides for each drop whether the queue keeps the files; it returns false to leave the
    // drop to the window.
    QueueDropFilter(TAppForm& form, std::function<bool(const QStringList&)> take)
        : QObject(&form)
        , m_form(form)
        , m_take(std::move(take))
    {
    }

protected:
    // Only drop events on the window itself are looked at. The URLs that are not local files are
    // left out, so a drop made only of web addresses is never taken here.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_form && event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            QStringList files;
            if (drop->mimeData()) {
                for (const QUrl& url : drop->mimeData()->urls()) {
                    if (url.isLocalFile())
                        files.append(url.toLocalFile());
                }
            }
            // Taking the drop accepts the proposed action and returns true, which stops the
            // window's own drop handling. An untaken drop goes on through QObject::eventFilter
            // unchanged.
            if (!files.isEmpty() && m_take(files)) {
                drop->acceptProposedAction();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TAppForm& m_form;
    std::function<bool(const QStringList&)> m_take;
};

} // namespace

void TAppForm::setUpQueue()
{
    // The queue is a child of the window, so it lives as long as the window does; the options it
    // runs with are filled in by startQueue.
    m_queue = new ConversionQueue(m_environment.endpoints, {}, this);

    QueuePanel = new QWidget(TabSheet2);
    QueuePanel->setObjectName(QStringLiteral("QueuePanel"));
    auto* panelLayout = new QVBoxLayout(QueuePanel);
    panelLayout->setContentsMargins(6, 0, 6, 4);
    panelLayout->setSpacing(2);
    QueueList = new QListWidget(QueuePanel);
    QueueList->setObjectName(QStringLiteral("QueueList"));
    QueueList->setAccessibleName(QStringLiteral("Queue"));
    QueueList->setAccessibleDescription(
        QStringLiteral("The files to convert, each with its state. Double-click a converted "
                       "file to open its subtitles in the pane."));
    QueueList->setFixedHeight(110);
    panelLayout->addWidget(QueueList);

    auto* buttons = new QWidget(QueuePanel);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    const auto addButton = [&](const QString& caption, const QString& description) {
        auto* button = new QPushButton(caption, buttons);
        button->setAccessibleName(caption);
        button->setAccessibleDescription(description);
        buttonLayout->addWidget(button);
        return button;
    };
    QueueOpen = addButton(QStringLiteral("Open in Pane"),
                          QStringLiteral("Shows the chosen file's subtitles in the result pane"));
    QueueStop = addButton(QStringLiteral("Stop Queue"),
                          QStringLiteral("Cancels the running conversions; the files not yet "
                                         "started stay waiting"));
    QueueClear = addButton(QStringLiteral("Clear Finished"),
                           QStringLiteral("Removes the converted, failed and canceled files "
                                          "from the queue"));
    buttonLayout->addStretch(1);
    panelLayout->addWidget(buttons);
    QueuePanel->setVisible(false);

    // Under the address field.
    auto* pageLayout = static_cast<QVBoxLayout*>(TabSheet2->layout());
    // This relies on TabSheet2's layout being a QVBoxLayout. indexOf(Panel5) + 1 places the panel
    // right after Panel5; if Panel5 were not in that layout, indexOf would give -1 and the panel
    // would go first.
    pageLayout->insertWidget(pageLayout->indexOf(Panel5) + 1, QueuePanel);

    AddToQueue1 = new QAction(QStringLiteral("Add Files to Queue..."), this);
    // The new command sits in the File menu just before Save1.
    File1->insertAction(Save1, AddToQueue1);
    connect(AddToQueue1, &QAction::triggered, this, [this] {
        const QStringList files = m_desktop.chooseOpenFiles(LoadFileFilter());
        if (!files.isEmpty())
            addFilesToQueue(files);
    });

    // The list is rebuilt: one entry per queue row, then each entry's text. showQueueRow skips a
    // row that has no entry, so the entries must exist before it runs. Clearing the list also
    // resets its current row, so the buttons are updated afterwards.
    connect(m_queue, &ConversionQueue::rowsChanged, this, [this] {
        QueueList->clear();
        for (int row = 0; row < m_queue->count(); ++row) {
            auto* entry = new QListWidgetItem(QueueList);
            entry->setToolTip(m_queue->item(row).source);
        }
        for (int row = 0; row < m_queue->count(); ++row)
            showQueueRow(row);
        QueuePanel->setVisible(m_queue->count() > 0);
        updateQueueButtons();
    });
    connect(m_queue, &ConversionQueue::itemChanged, this, [this](int row) {
        showQueueRow(row);
        updateQueueButtons();
    });
    // For example, three Done rows out of five reads "Queue: 3 of 5 converted"; failed and
    // canceled rows count only toward the total.
    connect(m_queue, &ConversionQueue::finished, this, [this] {
        updateQueueButtons();
        int done = 0;
        for (int row = 0; row < m_queue->count(); ++row)
            done += m_queue->item(row).state == QueueState::Done ? 1 : 0;
        setStatusPanelText(
            0, QStringLiteral("Queue: %1 of %2 converted").arg(done).arg(m_queue->count()));
    });
    connect(QueueOpen, &QPushButton::clicked, this,
            [this] { openQueueRow(QueueList->currentRow()); });
    connect(QueueList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* entry) { openQueueRow(QueueList->row(entry)); });
    connect(QueueList, &QListWidget::currentRowChanged, this, [this] { updateQueueButtons(); });
    connect(QueueStop, &QPushButton::clicked, this, &TAppForm::stopQueue);
    connect(QueueClear, &QPushButton::clicked, this, [this] { m_queue->removeFinished(); });

    installEventFilter(new QueueDropFilter(*this, [this](const QStringList& files) {
        // One file dropped on an empty queue is refused and goes on to the window. Two or more
        // files, or any file while the queue has rows, go into the queue.
        if (files.size() < 2 && m_queue->count() == 0)
            return false;
        addFilesToQueue(files);
        return true;
    }));
}

void TAppForm::showQueueRow(int row)
{
    QListWidgetItem* entry = QueueList->item(row);
    if (!entry)
        return;
    const QueueItem& item = m_queue->item(row);
    // The name and state are joined by an em dash, and the same text is set as the accessible text
    // so that a screen reader reads what is shown.
    const QString text =
        SourceDisplayName(item.source) + QStringLiteral(" \u2014 ") + QueueStateText(item);
    entry->setText(text);
    entry->setData(Qt::AccessibleTextRole, text);
}

void TAppForm::updateQueueButtons()
{
    const int row = QueueList->currentRow();
    // Open is enabled for exactly the states openQueueRow accepts, Done and Failed. Clear is
    // disabled while the queue is active.
    const bool finished = row >= 0 && row < m_queue->count() &&
                          (m_queue->item(row).state == QueueState::Done ||
                           m_queue->item(row).state == QueueState::Failed);
    QueueOpen->setEnabled(finished);
    QueueStop->setEnabled(m_queue->runningCount() > 0);
    QueueClear->setEnabled(!m_queue->isActive());
}

int TAppForm::addFilesToQueue(const QStringList& files)
{
    int added = 0;
    // Counts only the files that add() accepted, so the result can be smaller than the list.
    for (const QString& file : files)
        added += m_queue->add(file) ? 1 : 0;
    return added;
}

bool TAppForm::startQueue()
{
    // Failed and Canceled rows count as runnable alongside Waiting, so starting again retries
    // them.
    bool runnable = false;
    for (int row = 0; row < m_queue->count(); ++row) {
        const QueueState state = m_queue->item(row).state;
        runnable = runnable || state == QueueState::Waiting || state == QueueState::Failed ||
                   state == QueueState::Canceled;
    }
    // False only when no row can run, so the caller gets no message from here. True means the
    // queue took the command, including the missing-key case after its message.
    if (!runnable)
        return false;
    // The key is checked once for the whole queue, with the single conversion's message.
    const QString key = Utf8Trim(Edit1->text());
    // The field is written only when trimming removed something.
    if (key != Edit1->text())
        Edit1->setText(key);
    if (key.isEmpty()) {
        FocusReplicateAPIKey();
        m_desktop.showMessage(TranslateText(QStringLiteral("CREDENTIALS")),
                              QStringLiteral("Please enter your credentials for ") +
                                  m_environment.endpoints.replicateWeb.host(),
                              MessageIcon::Information);
        return true;
    }
    QueueOptions& options = m_queue->options();
    options.apiKey = key;
    options.modelName = chosenModelName();
    options.vtt = RadioButton1->isChecked();
    // The queue uses the same poll and clock intervals as the single conversion's timers.
    options.pollIntervalMs = TimerReplicate->interval();
    options.clockIntervalMs = TimerElapsed->interval();
    options.temporaryFolder = DataFolder();
    m_queue->start();
    updateQueueButtons();
    return true;
}

void TAppForm::stopQueue()
{
    m_queue->stop();
    updateQueueButtons();
}

void TAppForm::openQueueRow(int row)
{
    if (row < 0 || row >= m_queue->count())
        return;
    const QueueItem& item = m_queue->item(row);
    if (item.state != QueueState::Done && item.state != QueueState::Failed)
        return;
    // A false answer leaves the pane as it is.
    if (!confirmPaneReplaced(QStringLiteral("The subtitles in the pane have changed since they "
                                            "were last saved, and this file's replace them.\n"
                                            "Save them first?")))
        return;
    // Done rows show their subtitles with line breaks normalised; Failed rows show the file name
    // and the state text instead.
    if (item.state == QueueState::Done)
        MemoReplicate->setPlainText(NormaliseLineBreaks(item.subtitles));
    else
        MemoReplicate->setPlainText(SourceDisplayName(item.source) + QLatin1Char('\n') +
                                    QueueStateText(item));
    paneFilledFrom(item.source);
}
