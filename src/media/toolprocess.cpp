/*
 * Runs media tools as child processes, either asynchronously (ToolProcess) or blocking (RunTool),
 * and gathers their output into a ToolRunResult. A ToolProcess holds one QProcess and an optional
 * time-limit QTimer. Output is appended by collect() as it arrives. The time limit, oversized
 * output and stop() all end the process by killing it. The report is then assembled in the
 * finished handler, or in the FailedToStart handler, and handed to complete(). complete() releases
 * the process and timer and then calls done exactly once. Any of these paths leaves ToolProcess
 * ready for a new start().
 */
#include "media/toolprocess.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QTimer>

namespace {

QString processErrorText(const QString& program, const QProcess& process)
{
    return QStringLiteral("%1 could not be started: %2").arg(program, process.errorString());
}

} // namespace

// Example: "frame=1\rframe=2\r\n" splits into "frame=1\rframe=2\r" and "". The empty last line is
// skipped, and of the CR pieces the last non-blank one, "frame=2", is returned.
QString LastToolErrorLine(const QByteArray& output)
{
    const QList<QByteArray> lines = output.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QList<QByteArray> pieces = line->split('\r');
        for (auto piece = pieces.crbegin(); piece != pieces.crend(); ++piece) {
            if (!piece->trimmed().isEmpty())
                return QString::fromUtf8(piece->trimmed());
        }
    }
    return {};
}

QString LocalMediaUrl(const QString& path)
{
    // absoluteFilePath makes the path begin with '/', so nothing after "file:" can be read as
    // another protocol.
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

ToolProcess::ToolProcess(QObject* parent)
    : QObject(parent)
{
}

ToolProcess::~ToolProcess()
{
    if (m_process) {
        // Disconnected first, so the killed process's finished signal cannot call complete() and
        // done.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

void ToolProcess::start(const QString& program, const QStringList& arguments,
                        std::function<void(const ToolRunResult&)> done, int timeLimitMs)
{
    // A tool still running from an earlier start is ended without a report.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(3000);
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (m_limit) {
        m_limit->stop();
        m_limit->deleteLater();
        m_limit = nullptr;
    }
    m_done = std::move(done);
    m_result = ToolRunResult();
    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ToolProcess::collect);
    connect(m_process, &QProcess::readyReadStandardError, this, &ToolProcess::collect);
    connect(m_process, &QProcess::errorOccurred, this, [this, program](QProcess::ProcessError e) {
        // Other errors, such as a crash or a failed read, are followed by finished, which reports
        // them. Only a failed start has no finished signal and is reported here.
        if (e != QProcess::FailedToStart)
            return;
        ToolRunResult result = m_result;
        result.error = processErrorText(program, *m_process);
        // Reported from the event loop, never from inside start().
        QMetaObject::invokeMethod(
            this, [this, result] { complete(result); }, Qt::QueuedConnection);
    });
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus how) {
        collect();
        ToolRunResult result = m_result;
        result.started = true;
        result.exitCode = exitCode;
        // Killing ends a process with CrashExit. A stop or a time-out is therefore not reported as
        // a crash. Ending for too much output sets error but not timedOut, so it shows as crashed
        // and keeps its own error text.
        result.crashed = how == QProcess::CrashExit && !result.stopped && !result.timedOut;
        if (result.crashed && result.error.isEmpty())
            result.error = QStringLiteral("The program ended unexpectedly.");
        complete(result);
    });
    if (timeLimitMs > 0) {
        m_limit = new QTimer(this);
        m_limit->setSingleShot(true);
        connect(m_limit, &QTimer::timeout, this, [this] {
            endEarly(true, QStringLiteral("The program took too long and was ended."));
        });
        m_limit->start(timeLimitMs);
    }
    m_process->start();
}

void ToolProcess::collect()
{
    if (!m_process)
        return;
    m_result.standardOutput += m_process->readAllStandardOutput();
    m_result.standardError += m_process->readAllStandardError();
    if (m_result.standardOutput.size() > kMaxOutputBytes ||
        m_result.standardError.size() > kMaxOutputBytes)
        endEarly(false, QStringLiteral("The program wrote more than expected and was ended."));
}

void ToolProcess::endEarly(bool timedOut, const QString& why)
{
    // Only the first reason to end is recorded. Later calls, or a call after stop(), change
    // nothing.
    if (!m_process || m_result.stopped || m_result.timedOut || !m_result.error.isEmpty())
        return;
    m_result.timedOut = timedOut;
    m_result.error = why;
    // The result is reported later, through the finished signal.
    m_process->kill();
}

void ToolProcess::stop()
{
    if (!m_process)
        return;
    m_result.stopped = true;
    m_process->kill();
}

void ToolProcess::complete(ToolRunResult result)
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    // deleteLater, because complete() usually runs inside a signal of this very QProcess.
    m_process->deleteLater();
    m_process = nullptr;
    if (m_limit) {
        m_limit->stop();
        m_limit->deleteLater();
        m_limit = nullptr;
    }
    // stop() wins over whatever ended the run meanwhile.
    result.stopped = result.stopped || m_result.stopped;
    // done is moved out and cleared before it is called, so done may call start() again without
    // losing its own callback.
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(result);
}

ToolRunResult RunTool(const QString& program, const QStringList& arguments, int timeLimitMs)
{
    ToolRunResult result;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // No time limit on starting. The time limit applies only to running.
    if (!process.waitForStarted(-1)) {
        result.error = processErrorText(program, process);
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(timeLimitMs > 0 ? timeLimitMs : -1)) {
        process.kill();
        // The exit code read after a kill comes from the killed process. timedOut and error mark
        // the result as failed anyway.
        process.waitForFinished(-1);
        result.timedOut = true;
        result.error = QStringLiteral("The program took too long and was ended.");
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    result.exitCode = process.exitCode();
    result.crashed = !result.timedOut && process.exitStatus() == QProcess::CrashExit;
    if (result.crashed)
        result.error = QStringLiteral("The program ended unexpectedly.");
    return result;
}
