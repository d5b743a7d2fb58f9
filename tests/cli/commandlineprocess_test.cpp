// The built program run as a process, with no display: help, version, bad usage, the
// missing key and the files that open the window, all of which end before any request; and
// the command line stopped by a signal while its predictions run on the fake service.
#include "manyfilesservice.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <thread>

namespace {

// Outcome of one finished run of the copied program. exitCode stays -1 unless the process exited
// normally, so a run that crashed or died of a signal never matches an expected 0, 1 or 2.
struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Each test gets its own temporary folder holding a copy of the built program. run() starts that
// copy with an environment stripped of display and key settings, so the result does not depend on
// the shell or session the tests were started from.
class CommandLineProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A copy of the program in a folder of its own: its settings.ini is looked for
        // there, never beside the build's program.
        ASSERT_TRUE(folder.isValid());
        // The copy is named parlotext, the same name the help and error texts checked below begin
        // with.
        program = folder.filePath(QStringLiteral("parlotext"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PARLOTEXT_PROGRAM), program));
    }

    // No display, a home of its own, and the key when given.
    QProcessEnvironment environmentWith(const QString& key) const
    {
        // Starting from the full system environment keeps PATH and the loader settings, so nohup
        // and the program's libraries are still found; only the entries below are removed or
        // replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM is removed along with the display variables, so an offscreen setting in
        // the caller's shell cannot let the window start. REPLICATE_API_TOKEN is removed so a key
        // exported by the developer never reaches the program.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM",
                                 "REPLICATE_API_TOKEN"})
            environment.remove(QString::fromLatin1(name));
        // HOME and XDG_CONFIG_HOME point into the temporary folder, so any path the program
        // derives from them lands in the per-test folder and not in the real home.
        environment.insert(QStringLiteral("HOME"), folder.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           folder.filePath(QStringLiteral("config")));
        // Only a null QString means "no key". An empty but non-null string would still be inserted
        // as an empty variable; the default argument of run() is null.
        if (!key.isNull())
            environment.insert(QStringLiteral("REPLICATE_API_TOKEN"), key);
        return environment;
    }

    ProcessRun run(const QStringList& arguments, const QString& key = {})
    {
        QProcess process;
        process.setProcessEnvironment(environmentWith(key));
        process.start(program, arguments);
        // EXPECT and not ASSERT: a run that passes the 30-second limit is recorded as a failure,
        // but whatever output it produced is still returned to the caller.
        EXPECT_TRUE(process.waitForFinished(30000));
        ProcessRun result;
        // QProcess::exitCode() carries no meaning after a crash exit, hence the -1 sentinel.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QTemporaryDir folder;
    QString program;
};

TEST_F(CommandLineProcessTest, HelpAndVersionNeedNoDisplay)
{
    const ProcessRun help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    // startsWith, not contains: the usage line must be the very first text on stdout.
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: parlotext --convert FILE_OR_URL...")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("REPLICATE_API_TOKEN")));
    // Help goes to stdout alone; anything on stderr fails the test and is printed. The loop below
    // covers 129, 130 and 143, which are 128 plus the numbers of SIGHUP, SIGINT and SIGTERM.
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    // Every exit status is listed.
    for (const char* status : {"  0 ", "  1 ", "  2 ", "  129 ", "  130 ", "  143 "})
        EXPECT_TRUE(help.out.contains(QLatin1String(status))) << status;

    // The toolkit's own options are accepted and passed over.
    const ProcessRun styled = run({QStringLiteral("-style"), QStringLiteral("fusion"),
                                   QStringLiteral("-reverse"), QStringLiteral("--help")});
    EXPECT_EQ(styled.exitCode, 0) << styled.err.toStdString();
    // Exactly the same text as plain --help shows that -style fusion and -reverse are consumed
    // without changing the output.
    EXPECT_EQ(styled.out, help.out);

    const ProcessRun version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // Exact comparison, trailing newline included.
    EXPECT_EQ(version.out, QStringLiteral("Parlotext 1.3.0.0\n"));
}

// "@" in arguments is replaced with the test's folder path before the run. message is what stderr
// must start with, right after "parlotext: ".
struct BadUsageCase {
    const char* name;
    QStringList arguments;
    QString message;
};

class CommandLineBadUsageTest : public CommandLineProcessTest,
                                public ::testing::WithParamInterface<BadUsageCase> {};

TEST_P(CommandLineBadUsageTest, ExitsTwoWithTheUsage)
{
    const BadUsageCase& c = GetParam();
    QStringList arguments = c.arguments;
    // replaceInStrings rewrites every argument, so "@/none" becomes a path inside the fresh folder
    // that surely does not exist.
    arguments.replaceInStrings(QStringLiteral("@"), folder.path());
    // A key is supplied so that the missing-key error, which also exits 2, cannot be what produces
    // the status seen here.
    const ProcessRun result = run(arguments, QStringLiteral("r8_not_used"));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("parlotext: ") + c.message))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Usage: parlotext")));
    // A usage error writes nothing to stdout.
    EXPECT_TRUE(result.out.isEmpty());
}

// The lambda names each instance by its name field, so those names must be unique and use only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineBadUsageTest,
    ::testing::Values(BadUsageCase{"format_xml",
                                   {QStringLiteral("--convert"), QStringLiteral("a.mp3"),
                                    QStringLiteral("--format"), QStringLiteral("xml")},
                                   QStringLiteral("unknown format \"xml\"")},
                      BadUsageCase{"model_huge",
                                   {QStringLiteral("--convert"), QStringLiteral("a.mp3"),
                                    QStringLiteral("--model"), QStringLiteral("huge")},
                                   QStringLiteral("unknown model \"huge\"")},
                      BadUsageCase{"missing_output",
                                   {QStringLiteral("--convert"), QStringLiteral("a.mp3"),
                                    QStringLiteral("--output"), QStringLiteral("@/none")},
                                   QStringLiteral("the output folder")},
                      BadUsageCase{"unknown_option",
                                   {QStringLiteral("--colour")},
                                   QStringLiteral("unknown option \"--colour\"")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandLineProcessTest, FilesAloneStartTheWindow)
{
    // What "Open with" runs: the window starts (and, with no display here, says it needs
    // one) instead of the command line refusing the file.
    QFile talk(folder.filePath(QStringLiteral("talk.mp3")));
    // An empty file is enough because the run ends before anything is read or sent.
    ASSERT_TRUE(talk.open(QIODevice::WriteOnly));
    talk.close();
    // The second case mixes toolkit options with the same file named twice; both cases must reach
    // the window.
    for (const QStringList& arguments :
         {QStringList{talk.fileName()},
          QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), talk.fileName(),
                      talk.fileName()}}) {
        const ProcessRun result = run(arguments, QStringLiteral("r8_not_used"));
        // Exit 1 with the graphical-session message and no usage text separates "the window
        // started without a display" from a refused command line, which exits 2.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("Parlotext needs a graphical session")))
            << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QStringLiteral("Usage:")));
    }
}

TEST_F(CommandLineProcessTest, NoKeyAnywhereSaysHowToGiveOne)
{
    // No key is passed, so run() hands a null key to environmentWith and REPLICATE_API_TOKEN is
    // left unset.
    const ProcessRun result = run({QStringLiteral("--convert"), QStringLiteral("a.mp3")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(QStringLiteral("export REPLICATE_API_TOKEN=")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("https://replicate.com/account/api-tokens")));
    EXPECT_TRUE(result.out.isEmpty());
}

// The command line stopped while two predictions run: the signal a closed terminal or
// `timeout` sends is taken as Ctrl+C is.
struct SignalCase {
    // signalNumber is sent with kill(); exitCode is the status expected afterwards; named is the
    // text expected inside "interrupted (...)".
    const char* name;
    int signalNumber;
    int exitCode;
    const char* named;
};

class CommandLineSignalTest : public CommandLineProcessTest,
                              public ::testing::WithParamInterface<SignalCase> {
protected:
    void SetUp() override
    {
        CommandLineProcessTest::SetUp();
        // The harness is copied beside the program copy and run from the same private folder.
        harness = folder.filePath(QStringLiteral("parlotext_cli_harness"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PARLOTEXT_CLI_HARNESS), harness));
        // The fake service runs for the whole test; its base URL reaches the harness through
        // PARLOTEXT_TEST_SERVICE.
        service.start();
    }

    // Waits, up to a deadline, until the fake has seen what the test waits for.
    template <typename Condition> bool waitFor(Condition condition)
    {
        // Polls every 5 ms for up to 30 s and returns false on timeout, leaving the caller to
        // decide how to fail.
        QDeadlineTimer deadline(30000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    ManyFilesService service;
    QString harness;
};

TEST_P(CommandLineSignalTest, CancelsAndDeletesOnTheServiceThenExits)
{
    const SignalCase& c = GetParam();
    ManyFilesService::Script hang;
    // Every file's prediction is scripted to end in "hang", so the predictions are still running
    // when the signal arrives.
    hang.end = "hang";
    service.scriptEveryFile(hang);
    QStringList files;
    for (const char* name : {"long1.mp3", "long2.mp3"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each QFile is closed and flushed by its destructor at the end of the loop iteration,
        // before the process starts.
        file.write("ID3 audio");
        files.append(file.fileName());
    }

    QProcess process;
    QProcessEnvironment environment = environmentWith(QStringLiteral("r8_process_key"));
    environment.insert(QStringLiteral("PARLOTEXT_TEST_SERVICE"), service.baseUrl().toString());
    process.setProcessEnvironment(environment);
    process.start(harness, QStringList{QStringLiteral("--convert")} + files);
    ASSERT_TRUE(process.waitForStarted(30000));

    // Both predictions created and polled: the program knows what it must cancel.
    const bool running = waitFor([&] {
        int polls = 0;
        for (const RecordedRequest& request : service.requests())
            polls += request.method == "GET" ? 1 : 0;
        // Two created predictions and at least two GET requests (counted across all recorded
        // requests) mean both have been created and polled.
        return service.createdPredictions().size() == 2 && polls >= 2;
    });
    // On timeout the process is killed and reaped before failing, so no stray harness outlives the
    // test and its stderr can be shown.
    if (!running) {
        process.kill();
        process.waitForFinished(30000);
        FAIL() << "the predictions never ran: " << process.readAllStandardError().toStdString();
    }
    // POSIX kill() returns 0 once the signal is queued; the pid is the harness's own, since
    // QProcess started it directly.
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), c.signalNumber), 0);
    ASSERT_TRUE(process.waitForFinished(30000));

    const QString err = QString::fromUtf8(process.readAllStandardError());
    // NormalExit shows the program caught the signal and exited by itself, rather than being ended
    // by it.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
    // arg() fills %1 with the signal name, e.g. "interrupted (SIGTERM)".
    EXPECT_TRUE(err.contains(QStringLiteral("interrupted (%1)").arg(QLatin1String(c.named))))
        << err.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());

    std::vector<std::string> canceled = service.canceledPredictions();
    std::vector<std::string> created = service.createdPredictions();
    // Both lists are sorted because cancels may reach the service in a different order than the
    // creates did.
    std::sort(canceled.begin(), canceled.end());
    std::sort(created.begin(), created.end());
    EXPECT_EQ(canceled, created);
    std::vector<std::string> deleted = service.deletedFiles();
    std::sort(deleted.begin(), deleted.end());
    // Two files were uploaded, and every uploaded file must also appear among the deleted ones.
    EXPECT_EQ(service.uploadedFiles().size(), 2u);
    EXPECT_EQ(deleted, service.uploadedFiles());
}

TEST_F(CommandLineSignalTest, UnderNohupAClosedTerminalDoesNotStopIt)
{
    ManyFilesService::Script hang;
    hang.end = "hang";
    service.scriptEveryFile(hang);
    QFile file(folder.filePath(QStringLiteral("long.mp3")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ID3 audio");
    file.close();

    QProcess process;
    QProcessEnvironment environment = environmentWith(QStringLiteral("r8_process_key"));
    environment.insert(QStringLiteral("PARLOTEXT_TEST_SERVICE"), service.baseUrl().toString());
    process.setProcessEnvironment(environment);
    // nohup sets SIGHUP to be ignored and then executes the harness in place, so processId() below
    // is the harness itself.
    process.start(QStringLiteral("nohup"), {harness, QStringLiteral("--convert"), file.fileName()});
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_TRUE(waitFor([&] {
        int polls = 0;
        for (const RecordedRequest& request : service.requests())
            polls += request.method == "GET" ? 1 : 0;
        return service.createdPredictions().size() == 1 && polls >= 1;
    }));

    // SIGHUP, ignored as nohup asks, then SIGTERM, which is taken.
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGHUP), 0);
    // SIGTERM comes right after the ignored SIGHUP. The exit code 143 (128 + 15) proves SIGTERM
    // was the signal taken.
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 143) << err.toStdString();
    // No mention of SIGHUP in stderr shows the hangup never reached the program's own handling.
    EXPECT_FALSE(err.contains(QStringLiteral("SIGHUP"))) << err.toStdString();
    // Compared unsorted; with a single prediction the order cannot differ.
    EXPECT_EQ(service.canceledPredictions(), service.createdPredictions());
}

// Exit codes follow 128 plus the signal number: SIGTERM 15 gives 143, SIGHUP 1 gives 129.
INSTANTIATE_TEST_SUITE_P(Signals, CommandLineSignalTest,
                         ::testing::Values(SignalCase{"sigterm", SIGTERM, 143, "SIGTERM"},
                                           SignalCase{"sighup", SIGHUP, 129, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
