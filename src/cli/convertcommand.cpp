/*
 * Carries out the conversions of a parsed command line. RunConvertCommand builds the queue's
 * options from the line and the setup. It checks each source's subtitle folder, once per distinct
 * folder, and adds the files that pass to a ConversionQueue. A local event loop then runs until
 * the queue finishes or a stop signal gives up waiting. Progress goes to err only when a row's
 * reported state changes; each finished file's path goes to out. The exit status sums up Done
 * rows, refused files and fallbacks to the data folder.
 */
#include "cli/convertcommand.h"

#include "cli/interruptwatcher.h"
#include "jobs/conversionqueue.h"
#include "jobs/subtitletarget.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <vector>

QString PrintableText(const QString& text)
{
    QString printable;
    printable.reserve(text.size());
    // Each UTF-16 unit is mapped on its own. Line break, carriage return and tab get their C
    // escapes. Other C0 controls and DEL become \x with two hex digits, so 0x1b gives \x1b.
    // Everything else is copied unchanged.
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'\n')
            printable += QLatin1String("\\n");
        else if (code == u'\r')
            printable += QLatin1String("\\r");
        else if (code == u'\t')
            printable += QLatin1String("\\t");
        else if (code < 0x20 || code == 0x7f)
            printable += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            printable += c;
    }
    return printable;
}

namespace {

// What is reported of a row: its state without the changing numbers.
QString reportedState(const QueueItem& item)
{
    // A running row that is not throttled reports only uploading or processing, so a changing
    // percentage does not print a new line on each tick. A negative uploadPercent reads as
    // processing.
    if (item.state == QueueState::Running && !item.throttled)
        return item.uploadPercent >= 0 ? QStringLiteral("uploading") : QStringLiteral("processing");
    return QueueStateText(item);
}

} // namespace

namespace {

// Why no file can be made in the folder (a temporary one is made and removed), or empty.
QString writeTrialError(const QString& folder)
{
    // QTemporaryFile replaces the XXXXXX with a unique suffix and removes the file when probe goes
    // out of scope, so the trial leaves nothing behind.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".parlotext-XXXXXX")));
    return probe.open() ? QString() : probe.errorString();
}

} // namespace

// Makes the same three checks as OutputFolderProblem, worded for any subtitle folder. The
// unwritable case shows the absolute path with native separators.
QString FolderWriteProblem(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("the folder \"%1\" does not exist").arg(PrintableText(folder));
    if (!info.isDir())
        return QStringLiteral("\"%1\" is not a folder").arg(PrintableText(folder));
    if (const QString error = writeTrialError(folder); !error.isEmpty())
        return QStringLiteral("cannot write in the folder \"%1\" (%2)")
            .arg(PrintableText(QDir::toNativeSeparators(info.absoluteFilePath())),
                 PrintableText(error));
    return {};
}

QString OutputFolderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("the output folder \"%1\" does not exist").arg(PrintableText(folder));
    if (!info.isDir())
        return QStringLiteral("\"%1\" is not a folder").arg(PrintableText(folder));
    if (const QString error = writeTrialError(folder); !error.isEmpty())
        return QStringLiteral("the output folder \"%1\" is not writable (%2)")
            .arg(PrintableText(folder), PrintableText(error));
    return {};
}

namespace {

// Names the three stop signals for the reports; any other number is shown as it is.
QString stopName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("Ctrl+C");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

} // namespace

int RunConvertCommand(const CommandLine& line, const ConvertSetup& setup, QTextStream& out,
                      QTextStream& err)
{
    const QString program = QStringLiteral("parlotext: ");
    // Repeats the check made before the key lookup, so this function also refuses a bad folder on
    // its own, before anything is queued.
    if (!line.outputFolder.isEmpty()) {
        const QString problem = OutputFolderProblem(line.outputFolder);
        if (!problem.isEmpty()) {
            err << program << problem << Qt::endl;
            return ExitBadUsage;
        }
    }
    // The parser has already removed duplicates from sources; here they are only reported.
    for (const QString& source : line.repeated)
        err << program << PrintableText(source) << ": named more than once; converted once"
            << Qt::endl;

    QueueOptions options;
    options.apiKey = setup.apiKey;
    options.modelName = line.modelName;
    options.vtt = line.vtt;
    // A relative folder is resolved against the current folder once, so every target path the
    // queue builds is absolute.
    options.outputFolder =
        line.outputFolder.isEmpty() ? QString() : QDir(line.outputFolder).absolutePath();
    options.overwrite = line.overwrite;
    options.pollIntervalMs = setup.pollIntervalMs;
    options.clockIntervalMs = setup.clockIntervalMs;
    options.clock = setup.clock;
    options.jobClock = setup.clock;
    options.dataFolder = setup.dataFolder;
    ConversionQueue queue(setup.endpoints, options);

    // Every file is numbered as given; a file whose subtitles have nowhere to go fails here,
    // before its upload and its prediction are paid for.
    const int total = static_cast<int>(line.sources.size());
    // Numbers by position among all given sources, so refused and queued files keep their own
    // numbers. For example, the third of five sources is labelled "[3/5] " plus its name.
    const auto label = [&](int index, const QString& source) {
        return QStringLiteral("[%1/%2] ").arg(index + 1).arg(total) +
               PrintableText(SourceDisplayName(source));
    };
    const auto folderProblem =
        setup.folderProblem ? setup.folderProblem : std::function(FolderWriteProblem);
    // Each distinct folder is tried once, however many sources write to it. A folder that cannot
    // take files fails every source in it without another temporary file.
    QHash<QString, QString> problemOfFolder;
    std::vector<int> indexOfRow;
    QList<std::pair<QString, QString>> refused; // source, why
    for (int index = 0; index < total; ++index) {
        const QString& source = line.sources.at(index);
        // Only the folder of the target path matters here, not the file name inside it.
        const QString folder = QFileInfo(SubtitleTargetPath(source, options.outputFolder,
                                                            options.vtt, options.overwrite, {}))
                                   .absolutePath();
        // A folder that is not there belongs to a missing file, which the queue reports.
        if (QFileInfo(folder).isDir()) {
            if (!problemOfFolder.contains(folder))
                problemOfFolder.insert(folder, folderProblem(folder));
            const QString problem = problemOfFolder.value(folder);
            if (!problem.isEmpty()) {
                const QString why =
                    QStringLiteral("the subtitles cannot be written: %1; nothing was uploaded")
                        .arg(problem);
                err << program << label(index, source) << ": failed: " << why << Qt::endl;
                // Refused files never get a queue row, but they still count in total and are
                // listed again in the summary.
                refused.append({source, why});
                continue;
            }
        }
        // indexOfRow maps each queue row to its source's position. It stays aligned only because
        // an index is pushed exactly when add answers true.
        if (queue.add(source))
            indexOfRow.push_back(index);
    }

    // rows is total minus the refused sources and any that add rejected.
    const int rows = queue.count();
    std::vector<QString> reported(static_cast<std::size_t>(rows));
    const auto rowLabel = [&](int row) {
        return label(indexOfRow[static_cast<std::size_t>(row)], queue.item(row).source);
    };
    QObject::connect(&queue, &ConversionQueue::itemChanged, &queue, [&](int row) {
        const QueueItem& item = queue.item(row);
        const QString state = reportedState(item);
        // A repeated itemChanged with the same reported state prints nothing. For example, an
        // upload going from 10% to 20% stays "uploading" and stays silent.
        if (reported[static_cast<std::size_t>(row)] == state)
            return;
        reported[static_cast<std::size_t>(row)] = state;
        // A non-empty reason on a Done row means the file was written to the data folder instead
        // of where it was asked to go.
        if (item.state == QueueState::Done && !item.reason.isEmpty())
            err << program << rowLabel(row)
                << ": done, written to the data folder instead: " << PrintableText(item.outputPath)
                << " (" << PrintableText(item.reason) << ")" << Qt::endl;
        else if (item.state == QueueState::Done)
            err << program << rowLabel(row) << ": done, " << PrintableText(item.outputPath)
                << Qt::endl;
        else
            err << program << rowLabel(row) << ": " << PrintableText(state) << Qt::endl;
        // Only out gets the bare path, one per line, so a script can read the written files while
        // progress stays on err.
        if (item.state == QueueState::Done)
            out << PrintableText(item.outputPath) << Qt::endl;
    });

    QEventLoop loop;
    // Zero means no stop signal yet; no signal has the number zero.
    int stopSignal = 0; // the first stop signal received
    // Started only on the first stop signal. It ends the wait if the queue has not finished within
    // cancelGraceMs.
    QTimer grace;
    grace.setSingleShot(true);
    QObject::connect(&grace, &QTimer::timeout, &loop, [&] {
        err << program << "the service did not confirm every cancel; giving up" << Qt::endl;
        loop.quit();
    });
    // Made before the queue starts, so a signal during the run is caught. If it could not be set
    // up, the signals keep whatever handling they had.
    InterruptWatcher watcher;
    QObject::connect(&watcher, &InterruptWatcher::interrupted, &loop, [&](int signalNumber) {
        if (stopSignal != 0) {
            // A second stop: the user (or the system) will not wait for the service.
            err << program << "interrupted again (" << stopName(signalNumber)
                << "); leaving without waiting" << Qt::endl;
            loop.quit();
            return;
        }
        stopSignal = signalNumber;
        err << program << "interrupted (" << stopName(signalNumber)
            << "); canceling the running conversions..." << Qt::endl;
        // The timer starts before queue.stop, so the grace period also covers cancels that stop
        // begins.
        grace.start(setup.cancelGraceMs);
        queue.stop();
    });
    // finished is the normal way out of the loop, both after the last file and after the cancels
    // of a stop.
    QObject::connect(&queue, &ConversionQueue::finished, &loop, &QEventLoop::quit);
    if (rows > 0) {
        queue.start();
        // start can finish every row at once. A quit that comes before exec does not end the later
        // exec, so the loop is entered only while the queue is still active.
        if (queue.isActive())
            loop.exec();
    }

    int converted = 0;
    int fellBack = 0;
    for (int row = 0; row < rows; ++row) {
        const QueueItem& item = queue.item(row);
        converted += item.state == QueueState::Done ? 1 : 0;
        fellBack += item.state == QueueState::Done && !item.reason.isEmpty() ? 1 : 0;
    }
    // After a stop, the status is 128 plus the signal's number (130 for Ctrl+C), whatever the rows
    // reached.
    if (stopSignal != 0) {
        err << program << "interrupted; " << converted << " of " << total << " converted"
            << Qt::endl;
        return ExitStatusForSignal(stopSignal);
    }
    if (fellBack > 0)
        err << program << fellBack << " of " << total
            << " written to the data folder instead of where asked" << Qt::endl;
    // failed counts refused sources and rows that are not Done alike. For example, with 5 sources,
    // 1 refused and 3 Done, failed is 2.
    const int failed = total - converted;
    if (failed > 0) {
        err << program << failed << " of " << total << " failed:" << Qt::endl;
        for (const auto& [source, why] : std::as_const(refused))
            err << program << "  " << PrintableText(source) << ": failed: " << PrintableText(why)
                << Qt::endl;
        for (int row = 0; row < rows; ++row) {
            const QueueItem& item = queue.item(row);
            if (item.state != QueueState::Done)
                err << program << "  " << PrintableText(item.source) << ": "
                    << PrintableText(QueueStateText(item)) << Qt::endl;
        }
    }
    // A fallback alone still gives status 1, even though every file was written.
    return failed > 0 || fellBack > 0 ? ExitSomeFailed : ExitAllConverted;
}
