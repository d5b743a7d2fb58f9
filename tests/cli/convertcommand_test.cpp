// The command line's conversions in this process, against the fake service over real
// sockets: exit status, the lines on stdout and stderr, the files, the folders that cannot take
// them, and the signals that stop the program.
#include "cli/convertcommand.h"

#include "queuetesting.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Runs the conversion command inside the test process, against a fake service on a real socket.
// stdout and stderr are captured into the out and err strings.
class ConvertCommandTest : public ::testing::Test {
protected:
    // Intervals of 20 ms and QuickJobClock keep the polling and clock waits short enough for
    // tests. cancelGraceMs is set generously so cancels are not cut short on a slow machine.
    void SetUp() override
    {
        service.start();
        setup.endpoints = EndpointsFor(service);
        setup.apiKey = QStringLiteral("r8_cli_key");
        setup.pollIntervalMs = 20;
        setup.clockIntervalMs = 20;
        setup.clock = QuickJobClock();
        setup.cancelGraceMs = 10000;
    }

    int run(const QStringList& arguments)
    {
        // The line is parsed exactly as the real command line would be; a parse that yields any
        // action other than Convert fails the test and prints the parse error.
        const CommandLine line = ParseCommandLine(arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Convert) << line.error.toStdString();
        // Clearing matters because a test may call run() twice, and each call's checks must see
        // only that call's text.
        out.clear();
        err.clear();
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // The QTextStreams are destroyed, and so flushed into out and err, when run() returns;
        // only after that are the strings checked.
        return RunConvertCommand(line, setup, outStream, errStream);
    }

    // SkipEmptyParts drops the empty piece after the final newline, so a run that wrote "a\n"
    // gives exactly one line.
    QStringList outLines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    QTemporaryDir folder;
    ManyFilesService service;
    ConvertSetup setup;
    QString out;
    QString err;
};

TEST_F(ConvertCommandTest, FiveFilesOneMissingOneFailedOneThrottled)
{
    const QDir dir(folder.path());
    const FiveFiles files(dir, service);
    // Options may follow the files. srt as the format makes every output name end in .srt.
    EXPECT_EQ(run(QStringList{QStringLiteral("--convert")} + files.paths +
                  QStringList{QStringLiteral("--format"), QStringLiteral("srt")}),
              ExitSomeFailed)
        << err.toStdString();

    QStringList written = outLines();
    // Sorted because the files finish in no fixed order.
    written.sort();
    EXPECT_EQ(written, (QStringList{dir.filePath(QStringLiteral("a-talk.srt")),
                                    dir.filePath(QStringLiteral("d-throttled.srt")),
                                    dir.filePath(QStringLiteral("e-talk.srt"))}));
    for (const QString& path : written)
        EXPECT_TRUE(ReadFile(path).contains("Words of ")) << path.toStdString();
    // Each failure is named on stderr with its reason.
    const QStringList errors = err.split(QLatin1Char('\n'));
    // Returns the first stderr line that names the file and contains "failed: ", or an empty
    // string when none does.
    const auto failureLine = [&](const QString& name) {
        for (const QString& line : errors) {
            if (line.contains(name) && line.contains(QStringLiteral("failed: ")))
                return line;
        }
        return QString();
    };
    EXPECT_TRUE(failureLine(QStringLiteral("b-missing.mp3")).size() > 0) << err.toStdString();
    EXPECT_TRUE(failureLine(QStringLiteral("c-fails.mp3"))
                    .contains(QString::fromLatin1(FiveFiles::kFailError)))
        << err.toStdString();
    // The missing and the failing file make two; the throttled file was retried and is not
    // counted.
    EXPECT_TRUE(err.contains(QStringLiteral("2 of 5 failed")));
    EXPECT_TRUE(
        err.contains(QStringLiteral("d-throttled.mp3: waiting (the service asked to slow down)")))
        << err.toStdString();
    // Each file that reached the service was accepted exactly once, the throttled one included.
    for (const char* name : {"a-talk.mp3", "c-fails.mp3", "d-throttled.mp3", "e-talk.mp3"})
        EXPECT_EQ(service.acceptedCreates(name), 1) << name;
}

TEST_F(ConvertCommandTest, AllConvertedIntoTheOutputFolderWithTheChosenModel)
{
    const QDir dir(folder.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("out")));
    const QString one = MakeAudioFile(dir, QStringLiteral("one.mp3"));
    const QString two = MakeAudioFile(dir, QStringLiteral("two.mp3"));
    // one.mp3 is named twice on purpose, and the options come after the files.
    EXPECT_EQ(run({QStringLiteral("--convert"), one, two, one, QStringLiteral("--model"),
                   QStringLiteral("medium.en"), QStringLiteral("--output"),
                   dir.filePath(QStringLiteral("out"))}),
              ExitAllConverted)
        << err.toStdString();
    QStringList written = outLines();
    written.sort();
    EXPECT_EQ(written, (QStringList{dir.filePath(QStringLiteral("out/one.vtt")),
                                    dir.filePath(QStringLiteral("out/two.vtt"))}));
    // The repeated file draws a warning instead of a second conversion.
    EXPECT_TRUE(err.contains(QStringLiteral("named more than once")));
    // The same file named twice makes one prediction; every create names the model.
    EXPECT_EQ(service.acceptedCreates("one.mp3"), 1);
    for (const RecordedRequest& request : service.requests()) {
        if (request.method == "POST" && request.path == "/v1/predictions") {
            // The search is for the exact text with a space after the colon, so it depends on how
            // the request body is formatted.
            EXPECT_NE(request.body.find("\"model_name\": \"medium.en\""), std::string::npos)
                << request.body;
        }
    }
}

TEST_F(ConvertCommandTest, AnOutputFolderThatCannotTakeFilesIsBadUsage)
{
    const QDir dir(folder.path());
    const QString one = MakeAudioFile(dir, QStringLiteral("one.mp3"));
    EXPECT_EQ(run({QStringLiteral("--convert"), one, QStringLiteral("--output"),
                   dir.filePath(QStringLiteral("nowhere"))}),
              ExitBadUsage);
    // Both output problems are reported before any request, as the empty request list at the end
    // confirms.
    EXPECT_TRUE(err.contains(QStringLiteral("does not exist")));
    EXPECT_EQ(run({QStringLiteral("--convert"), one, QStringLiteral("--output"), one}),
              ExitBadUsage);
    EXPECT_TRUE(err.contains(QStringLiteral("is not a folder")));
    // No request at all shows the folder is checked before any upload.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(ConvertCommandTest, ANameWithALineBreakStaysOnOneLine)
{
    const QDir dir(folder.path());
    const QString odd = MakeAudioFile(dir, QStringLiteral("two\nlines.mp3"));
    EXPECT_EQ(run({QStringLiteral("--convert"), odd}), ExitAllConverted) << err.toStdString();
    // The line break in the source name becomes an underscore in the output name, so stdout keeps
    // one path per line.
    EXPECT_EQ(outLines(), QStringList{dir.filePath(QStringLiteral("two_lines.vtt"))});
    // On stderr the name is shown with a visible backslash-n instead of a real line break.
    EXPECT_TRUE(err.contains(QStringLiteral("two\\nlines.mp3")));
}

TEST_F(ConvertCommandTest, AnOutputFolderOnAReadOnlyDiskIsBadUsage)
{
    // /proc takes no new file, whatever the permissions say and even for root.
    const QDir dir(folder.path());
    const QString one = MakeAudioFile(dir, QStringLiteral("one.mp3"));
    EXPECT_EQ(run({QStringLiteral("--convert"), one, QStringLiteral("--output"),
                   QStringLiteral("/proc")}),
              ExitBadUsage);
    // The message for an unwritable folder differs from the missing-folder and not-a-folder
    // messages.
    EXPECT_TRUE(err.contains(QStringLiteral("is not writable"))) << err.toStdString();
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(ConvertCommandTest, AFolderThatCannotTakeTheSubtitlesFailsBeforeTheUpload)
{
    const QDir dir(folder.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("locked")));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("open")));
    const QString locked =
        MakeAudioFile(QDir(dir.filePath(QStringLiteral("locked"))), QStringLiteral("locked.mp3"));
    const QString open =
        MakeAudioFile(QDir(dir.filePath(QStringLiteral("open"))), QStringLiteral("open.mp3"));
    // The tests may run as root, whom no permission stops: the one folder is said to be on a
    // read-only disk, the other is tried for real.
    QStringList asked;
    // The hook records each folder it is asked about. It returns an invented read-only message for
    // "locked" and passes any other path to the real FolderWriteProblem.
    setup.folderProblem = [&](const QString& path) {
        asked.append(path);
        if (path == dir.filePath(QStringLiteral("locked")))
            return QStringLiteral("cannot write in the folder \"%1\" (Read-only file system)")
                .arg(path);
        return FolderWriteProblem(path);
    };
    EXPECT_EQ(run({QStringLiteral("--convert"), locked, open}), ExitSomeFailed)
        << err.toStdString();

    // Each folder is asked about once, in the order the files were given.
    EXPECT_EQ(asked, (QStringList{dir.filePath(QStringLiteral("locked")),
                                  dir.filePath(QStringLiteral("open"))}));
    EXPECT_EQ(outLines(), QStringList{dir.filePath(QStringLiteral("open/open.vtt"))});
    // "[1/2]" is the file's position and the total. The folder's own problem is quoted after the
    // fixed prefix.
    EXPECT_TRUE(err.contains(QStringLiteral("[1/2] locked.mp3: failed: the subtitles cannot be "
                                            "written: cannot write in the folder")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("nothing was uploaded")));
    EXPECT_TRUE(err.contains(QStringLiteral("1 of 2 failed")));
    // Only the other file was uploaded and paid for.
    int uploads = 0;
    for (const RecordedRequest& request : service.requests())
        uploads += request.method == "POST" && request.path == "/v1/files" ? 1 : 0;
    // Exactly one POST to /v1/files: the locked file's upload never started.
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(service.acceptedCreates("locked.mp3"), 0);
    EXPECT_EQ(service.acceptedCreates("open.mp3"), 1);
}

TEST_F(ConvertCommandTest, SubtitlesThatCannotGoWhereAskedAtTheEndGoToTheDataFolder)
{
    const QDir dir(folder.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("out")));
    const QString talk = MakeAudioFile(dir, QStringLiteral("talk.mp3"));
    setup.dataFolder = dir.filePath(QStringLiteral("data"));
    ManyFilesService::Script hang;
    hang.end = "hang";
    // The hang holds the prediction open until the timer has changed the folder.
    service.script("talk.mp3", hang);

    // Once the prediction runs, the output folder is gone (a file stands in its place, which
    // stops root too); then the prediction succeeds.
    QTimer swapper;
    bool swapped = false;
    // The timer only fires if the command runs Qt's event loop while it waits;
    // ASSERT_TRUE(swapped) after run() checks that it did.
    QObject::connect(&swapper, &QTimer::timeout, [&] {
        // The timer acts once, and only after the first prediction has been created.
        if (swapped || service.createdPredictions().empty())
            return;
        swapped = true;
        // A regular file where the folder was cannot take subtitles whatever the permissions, so
        // even root is stopped.
        QDir(dir.filePath(QStringLiteral("out"))).removeRecursively();
        QFile stand(dir.filePath(QStringLiteral("out")));
        stand.open(QIODevice::WriteOnly);
        // A default Script replaces the hang for talk.mp3.
        service.script("talk.mp3", ManyFilesService::Script{});
    });
    swapper.start(10);
    // The status still counts as some failed, even though the subtitles were kept elsewhere.
    EXPECT_EQ(run({QStringLiteral("--convert"), talk, QStringLiteral("--output"),
                   dir.filePath(QStringLiteral("out"))}),
              ExitSomeFailed)
        << err.toStdString();
    ASSERT_TRUE(swapped);

    const QString kept = dir.filePath(QStringLiteral("data/talk.vtt"));
    EXPECT_EQ(outLines(), QStringList{kept});
    EXPECT_TRUE(ReadFile(kept).contains("Words of talk.mp3"));
    EXPECT_TRUE(err.contains(QStringLiteral("[1/1] talk.mp3: done, written to the data folder "
                                            "instead: ") +
                             kept))
        << err.toStdString();
    // stderr also names the path that could not be written.
    EXPECT_TRUE(err.contains(dir.filePath(QStringLiteral("out/talk.vtt"))));
    EXPECT_EQ(service.acceptedCreates("talk.mp3"), 1);
}

struct StopCase {
    const char* name;
    int signalNumber;
    int exitStatus;
};

class ConvertCommandStopTest : public ConvertCommandTest,
                               public ::testing::WithParamInterface<StopCase> {};

TEST_P(ConvertCommandStopTest, CancelsOnTheServiceAndRemovesTheUploads)
{
    const QDir dir(folder.path());
    ManyFilesService::Script hang;
    hang.end = "hang";
    service.script("long1.mp3", hang);
    service.script("long2.mp3", hang);
    const QString one = MakeAudioFile(dir, QStringLiteral("long1.mp3"));
    const QString two = MakeAudioFile(dir, QStringLiteral("long2.mp3"));

    // The signal once both predictions are being polled.
    QTimer interrupter;
    bool raised = false;
    // Checked every 10 ms; raises the signal once, after two GET requests have been recorded.
    QObject::connect(&interrupter, &QTimer::timeout, [&] {
        if (raised)
            return;
        int polled = 0;
        for (const RecordedRequest& request : service.requests()) {
            if (request.method == "GET")
                ++polled;
        }
        if (polled >= 2) {
            raised = true;
            // std::raise sends the signal to this test process itself. The default action of
            // SIGINT, SIGTERM or SIGHUP would end it, so the test continues only because the
            // command handles the signal while it runs.
            std::raise(GetParam().signalNumber);
        }
    });
    interrupter.start(10);
    // Each signal has its own exit status, given by the case.
    EXPECT_EQ(run({QStringLiteral("--convert"), one, two}), GetParam().exitStatus)
        << err.toStdString();
    ASSERT_TRUE(raised);

    std::vector<std::string> canceled = service.canceledPredictions();
    std::vector<std::string> created = service.createdPredictions();
    std::sort(canceled.begin(), canceled.end());
    std::sort(created.begin(), created.end());
    EXPECT_EQ(canceled, created);
    // Both predictions were created before the signal, so both must be among the canceled ones.
    EXPECT_EQ(created.size(), 2u);
    std::vector<std::string> deleted = service.deletedFiles();
    std::sort(deleted.begin(), deleted.end());
    EXPECT_FALSE(service.uploadedFiles().empty());
    // Every uploaded file must have been deleted on the service.
    EXPECT_EQ(deleted, service.uploadedFiles());
    // No subtitles were written, so stdout stays empty.
    EXPECT_TRUE(out.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, ConvertCommandStopTest,
                         ::testing::Values(StopCase{"ctrl_c", SIGINT, ExitInterrupted},
                                           StopCase{"sigterm", SIGTERM, ExitTerminated},
                                           StopCase{"sighup", SIGHUP, ExitHangUp}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FolderCase {
    const char* name;
    const char* folder;      // "@" is a fresh temporary folder
    const char* problemPart; // empty: no problem
};

class FolderWriteProblemTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderWriteProblemTest, TriesTheFolder)
{
    QTemporaryDir temporary;
    // The temporary QFile creates an empty file and closes it at the end of the statement. It
    // makes "@/file" name something that is not a folder and gives the writable case one known
    // entry.
    QFile(temporary.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    QString path = QString::fromUtf8(GetParam().folder);
    path.replace(QLatin1Char('@'), temporary.path());
    const QString problem = FolderWriteProblem(path);
    // An empty problemPart means no problem is expected.
    if (*GetParam().problemPart == '\0') {
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        // The trial leaves nothing behind.
        EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("file")});
    } else {
        // Only a characteristic part of the message is checked, since the full text includes the
        // path.
        EXPECT_TRUE(problem.contains(QString::fromUtf8(GetParam().problemPart)))
            << problem.toStdString();
    }
}

// /proc refuses new files even to root, so the read-only case holds whoever runs the tests.
INSTANTIATE_TEST_SUITE_P(Cases, FolderWriteProblemTest,
                         ::testing::Values(FolderCase{"writable", "@", ""},
                                           FolderCase{"missing", "@/none", "does not exist"},
                                           FolderCase{"a_file", "@/file", "is not a folder"},
                                           FolderCase{"read_only_disk", "/proc",
                                                      "cannot write in the folder"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
