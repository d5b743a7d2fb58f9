// Stop at every stage, and a conversion of a file on disk: the checks, ffmpeg, the upload,
// the cleanup.
#include "jobs/conversionjob.h"

#include "jobtesting.h"
#include "jobs/localsource.h"
#include "subtitles/subtitles.h"
#include "jobs/transcoder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The subtitles that the scripted p1 returns when it succeeds.
const std::string kSubtitles = FakePredictionService::webVtt();
// What the pane shows of kSubtitles: their standard form.
QString shownSubtitles()
{
    // The pane holds the normalised WebVTT, not the bytes that were delivered.
    return NormalizeSubtitles(QString::fromStdString(kSubtitles), SubtitleFormat::WebVtt);
}

class LocalJobTest : public JobTest {
public:
    // Uses EXPECT instead of ASSERT because the helper returns a value; the result of the write is
    // not checked.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A one-second video with a tone, made by the real ffmpeg.
    QString makeVideo(const QString& name)
    {
        const QString path = files.filePath(name);
        QProcess ffmpeg;
        // Uses two lavfi inputs, a 440 Hz tone and a blue frame. -shortest cuts the clip at one
        // second, and -y overwrites any file already there.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=1", "-f", "lavfi", "-i",
                      "color=c=blue:size=64x64:duration=1", "-shortest", "-y", path});
        EXPECT_TRUE(ffmpeg.waitForFinished(30000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return path;
    }

    // Tests that need the real ffmpeg skip themselves when no ffmpeg is found on PATH.
    static bool haveFfmpeg() { return !QStandardPaths::findExecutable("ffmpeg").isEmpty(); }

    QStringList temporaryAudio() const
    {
        // Lists the files named temp* that the job creates in its data folder, so a test can check
        // that none is left behind.
        return QDir(dataFolder.path()).entryList({"temp*"}, QDir::Files);
    }

    // Convert with the address field holding text, answered by p1 that succeeds.
    void convertLocal(const QString& field)
    {
        service.scriptCreate({FakePredictionService::starting("p1")});
        service.scriptPolls("p1", {FakePredictionService::processing("p1"),
                                   FakePredictionService::succeeded("p1", kSubtitles)});
        start();
        window.url = field;
        // ConvertUsingReplicate returns whether the job started; a file refused by the checks
        // returns false.
        ASSERT_TRUE(job().ConvertUsingReplicate());
    }

    bool waitUntilPolling()
    {
        // Also stops waiting once the job has ended, so a failure before polling does not run into
        // the WaitFor timeout.
        return WaitFor([&] { return window.pollTimer || !outcomes.isEmpty(); });
    }

    QTemporaryDir files;
};

TEST_F(LocalJobTest, StopWhilePollingCancelsOnceAndEndsCanceled)
{
    startWaiting({FakePredictionService::processing("p1")});
    // The spy is created after the job is already running, so it records only the change at the
    // end.
    QSignalSpy running(&job(), &ConversionJob::runningChanged);
    EXPECT_TRUE(job().running());
    tick();
    job().Stop();
    // The second Stop, and the one after the end, must not send another cancel; only one POST to
    // cancel is counted.
    job().Stop(); // twice: harmless
    ASSERT_TRUE(WaitFor([&] { return !outcomes.isEmpty(); }));
    job().Stop(); // and after the end
    QTest::qWait(50);
    EXPECT_EQ(countRequests("POST", "/v1/predictions/p1/cancel"), 1);
    EXPECT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].result, ConversionResult::Canceled);
    EXPECT_EQ(window.statePanel, QStringLiteral("Canceled"));
    EXPECT_TRUE(desktop.messages.isEmpty());
    expectIdle();
    EXPECT_FALSE(job().running());
    // runningChanged fires exactly once, carrying false.
    ASSERT_EQ(running.size(), 1);
    EXPECT_FALSE(running[0][0].toBool());
    tick();
    EXPECT_EQ(countRequests("GET", "/v1/predictions/p1"), 1); // no polling after the end
}

// The create is answered after 300 ms, so Stop arrives before the job knows the identifier. The
// cancel goes out once p1 is known, and p1 is never polled.
TEST_F(LocalJobTest, StopDuringTheCreateCancelsAsSoonAsThePredictionIsKnown)
{
    FakeAnswer slow = FakePredictionService::starting("p1");
    slow.delayMs = 300;
    service.scriptCreate({slow});
    service.scriptPolls("p1", {FakePredictionService::processing("p1")});
    start();
    ASSERT_TRUE(job().ConvertUsingReplicate());
    ASSERT_TRUE(job().requestRunning());
    job().Stop();
    ASSERT_TRUE(WaitFor([&] { return !outcomes.isEmpty(); }));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Canceled);
    EXPECT_EQ(countRequests("POST", "/v1/predictions/p1/cancel"), 1);
    EXPECT_EQ(countRequests("GET", "/v1/predictions/p1"), 0);
    EXPECT_EQ(window.statePanel, QStringLiteral("Canceled"));
    expectIdle();
}

// The poll is answered after 300 ms; Stop waits for that answer, then sends one cancel.
TEST_F(LocalJobTest, StopDuringAPollWaitsForItThenCancels)
{
    FakeAnswer slow = FakePredictionService::processing("p1");
    slow.delayMs = 300;
    startWaiting({slow});
    nowMs += 1000;
    job().TimerReplicateTimer();
    ASSERT_TRUE(job().requestRunning());
    job().Stop();
    ASSERT_TRUE(WaitFor([&] { return !outcomes.isEmpty(); }));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Canceled);
    EXPECT_EQ(countRequests("POST", "/v1/predictions/p1/cancel"), 1);
    EXPECT_EQ(window.statePanel, QStringLiteral("Canceled"));
}

TEST_F(LocalJobTest, StopWhenNothingRunsDoesNothing)
{
    start();
    job().Stop();
    QTest::qWait(20);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(window.statePanels.isEmpty());
    EXPECT_TRUE(outcomes.isEmpty());
}

// The service answers the cancel with a 500, yet the job still ends as Canceled. One warning box
// shows the service's detail and says the prediction may still be running.
TEST_F(LocalJobTest, ACancelTheServiceRefusesStillEndsTheJobAndSaysSo)
{
    service.scriptCancel("p1", FakePredictionService::problem(500, "Internal", "Try later"));
    startWaiting({FakePredictionService::processing("p1")});
    job().Stop();
    ASSERT_TRUE(WaitFor([&] { return !outcomes.isEmpty(); }));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Canceled);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("WARNING"));
    EXPECT_TRUE(desktop.messages[0].text.contains(QStringLiteral("Try later")));
    EXPECT_TRUE(desktop.messages[0].text.contains(QStringLiteral("may still be running")));
    expectIdle();
}

// The cancel is answered with "succeeded", so the outcome is Succeeded and the subtitles are shown
// instead of a canceled state.
TEST_F(LocalJobTest, APredictionThatFinishedBeforeTheStopStillGivesItsSubtitles)
{
    service.scriptCancel("p1", FakePredictionService::succeeded("p1", kSubtitles));
    startWaiting({FakePredictionService::processing("p1")});
    job().Stop();
    ASSERT_TRUE(WaitFor([&] { return !outcomes.isEmpty(); }));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Succeeded);
    EXPECT_EQ(window.pane, shownSubtitles());
}

// LocalPathFromInput treats http, https and ftp in any letter case as remote, and blanks as not
// local. Anything else counts as a path: a plain path is kept as written, quotes included, and a
// file URL in any case is decoded, percent escapes included.
TEST(LocalSource, WhatTheAddressFieldNames)
{
    const struct {
        QString input;
        std::optional<QString> path;
    } cases[] = {
        {QStringLiteral("https://files.example/talk.mp3"), std::nullopt},
        {QStringLiteral("HTTP://files.example/talk.mp3"), std::nullopt},
        {QStringLiteral("ftp://files.example/talk.mp3"), std::nullopt},
        {QStringLiteral("   "), std::nullopt}, // blanks go to the service, as always
        {QStringLiteral("/home/ann/Café interview.mp3"),
         QStringLiteral("/home/ann/Café interview.mp3")},
        {QStringLiteral("talk \"1\".mp3"), QStringLiteral("talk \"1\".mp3")},
        {QStringLiteral("file:///home/ann/Caf%C3%A9%20interview.mp3"),
         QStringLiteral("/home/ann/Café interview.mp3")},
        {QStringLiteral("FILE:///tmp/a.mp3"), QStringLiteral("/tmp/a.mp3")},
    };
    // The input is printed with each failure, so a failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(LocalPathFromInput(c.input), c.path) << c.input.toStdString();
}

// The extension is matched without regard to case, and a bare "mp4" with no dot is not taken as a
// video.
TEST(LocalSource, VideoByExtension)
{
    EXPECT_TRUE(LooksLikeVideo(QStringLiteral("/a/Lecture.MP4")));
    EXPECT_TRUE(LooksLikeVideo(QStringLiteral("clip.mkv")));
    EXPECT_TRUE(LooksLikeVideo(QStringLiteral("clip.webm")));
    EXPECT_FALSE(LooksLikeVideo(QStringLiteral("talk.mp3")));
    EXPECT_FALSE(LooksLikeVideo(QStringLiteral("talk.wav")));
    EXPECT_FALSE(LooksLikeVideo(QStringLiteral("mp4")));
}

// LastErrorLine returns the last line that has text. A lone \r also splits lines, so of ffmpeg's
// overwritten progress lines only the last one is kept, and empty input gives an empty string.
TEST(Transcoder, TheLastErrorLineIsTheLastOneWithText)
{
    EXPECT_EQ(LastErrorLine("first\nnotes.mp4: Invalid data found when processing input\n\n"),
              QStringLiteral("notes.mp4: Invalid data found when processing input"));
    EXPECT_EQ(LastErrorLine("size=1kB time=00:00:01\rsize=2kB time=00:00:02\r\n"),
              QStringLiteral("size=2kB time=00:00:02"));
    EXPECT_EQ(LastErrorLine(""), QString());
}

struct BadFile {
    const char* name;
    std::function<QString(LocalJobTest&)> make;
    const char* says;
};

void PrintTo(const BadFile& c, std::ostream* os)
{
    *os << c.name;
}

class BadFileTest : public LocalJobTest, public ::testing::WithParamInterface<BadFile> {};

// Each bad local file is refused synchronously by ConvertUsingReplicate, with a box naming the
// file and focus on the audio field. No request is sent and no outcome is reported.
TEST_P(BadFileTest, IsRefusedWithABoxNamingItAndNothingIsSent)
{
    start();
    window.url = GetParam().make(*this);
    // The unreadable case makes nothing when running as root, which it signals with an empty path.
    if (window.url.isEmpty())
        GTEST_SKIP() << "running as root: every file is readable";
    EXPECT_FALSE(job().ConvertUsingReplicate());
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("WARNING"));
    // The name contains a non-ASCII letter and double quotes, which the box must show as they are.
    EXPECT_TRUE(desktop.messages[0].text.contains(QStringLiteral("Café \"talk\"")))
        << desktop.messages[0].text.toStdString();
    EXPECT_TRUE(desktop.messages[0].text.contains(QString::fromUtf8(GetParam().says)))
        << desktop.messages[0].text.toStdString();
    EXPECT_EQ(window.focus, QStringLiteral("audio"));
    QTest::qWait(20);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(job().running());
    EXPECT_TRUE(outcomes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadFileTest,
    ::testing::Values(
        BadFile{"missing",
                [](LocalJobTest& t) { return t.files.filePath("Café \"talk\" missing.mp3"); },
                "does not exist"},
        BadFile{
            "missing as a file URL",
            [](LocalJobTest& t) {
                // The same missing file given as a file URL must be decoded before the existence
                // check.
                return QUrl::fromLocalFile(t.files.filePath("Café \"talk\" gone.mp3")).toString();
            },
            "does not exist"},
        BadFile{"empty", [](LocalJobTest& t) { return t.writeFile("Café \"talk\".mp3", {}); },
                "is empty"},
        BadFile{"folder",
                [](LocalJobTest& t) {
                    const QString path = t.files.filePath("Café \"talk\".mp3");
                    QDir().mkpath(path);
                    return path;
                },
                "is a folder"},
        BadFile{"unreadable",
                [](LocalJobTest& t) {
                    // Root reads files whatever their permissions, so this case could not fail
                    // there.
                    if (::geteuid() == 0)
                        return QString();
                    const QString path = t.writeFile("Café \"talk\".mp3", "ID3 audio");
                    // Keeping only owner write permission leaves the file present and non-empty
                    // but unreadable.
                    QFile::setPermissions(path, QFileDevice::WriteOwner);
                    return path;
                },
                "cannot be read"}));

// A local file is uploaded with progress shown from 0% to 100%. The prediction is created on the
// address of the uploaded file, and after the job ends the file is removed from the service. The
// 200,000 bytes must arrive unchanged.
TEST_F(LocalJobTest, ALocalAudioFileIsUploadedConvertedAndDeletedFromTheService)
{
    const QByteArray audio(200000, '\x5a');
    const QString path = writeFile(QStringLiteral("Café \"talk\" 1.mp3"), audio);
    convertLocal(QUrl::fromLocalFile(path).toString());
    ASSERT_TRUE(waitUntilPolling());
    EXPECT_TRUE(window.statePanels.contains(QStringLiteral("Uploading... 0%")));
    EXPECT_TRUE(window.statePanels.contains(QStringLiteral("Uploading... 100%")));
    ASSERT_TRUE(tickUntilEnded(10));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Succeeded);
    EXPECT_EQ(window.pane, shownSubtitles());

    const auto stored = service.files();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].content, audio.toStdString());
    // The stored name keeps the accent and the spaces but percent-encodes the double quotes.
    EXPECT_EQ(QString::fromStdString(stored[0].name), QStringLiteral("Café %22talk%22 1.mp3"));
    // The prediction was made on the uploaded file's address.
    const auto requests = service.requests();
    const auto create = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.method == "POST" && r.path == "/v1/predictions";
    });
    ASSERT_NE(create, requests.end());
    // The create body must contain the uploaded file's path, followed by the closing quote.
    EXPECT_NE(create->body.find("/v1/files/" + stored[0].id + "\""), std::string::npos);
    // The deletion happens after the outcome, so the test waits for the service's count to reach
    // zero.
    ASSERT_TRUE(WaitFor([&] { return service.storedFileCount() == 0; }));
    EXPECT_EQ(creates(), 1);
    EXPECT_TRUE(desktop.messages.isEmpty());
}

// With the default option on, the video is first turned into audio by ffmpeg, the panel names the
// source file, and the upload is an audio/mpeg file. The temporary audio file is gone by the end.
TEST_F(LocalJobTest, AVideoIsTurnedIntoAudioFirstAndNoTemporaryFileIsLeft)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString video = makeVideo(QStringLiteral("lecture 1.mp4"));
    convertLocal(video);
    ASSERT_TRUE(waitUntilPolling());
    EXPECT_TRUE(window.statePanels.contains(QStringLiteral("Converting lecture 1.mp4...")));
    ASSERT_TRUE(tickUntilEnded(10));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Succeeded);
    const auto stored = service.files();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].contentType, "audio/mpeg");
    const std::string& mp3 = stored[0].content;
    ASSERT_GT(mp3.size(), 1000u);
    // An ID3 tag or an MPEG audio frame, not the video's container.
    EXPECT_TRUE(mp3.rfind("ID3", 0) == 0 || (static_cast<unsigned char>(mp3[0]) == 0xff))
        << mp3.substr(0, 8);
    EXPECT_TRUE(temporaryAudio().isEmpty()) << temporaryAudio().join(' ').toStdString();
    ASSERT_TRUE(WaitFor([&] { return service.storedFileCount() == 0; }));
}

TEST_F(LocalJobTest, WithTheOptionOffAVideoIsUploadedAsItIs)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString video = makeVideo(QStringLiteral("clip.mp4"));
    // With videoToAudio off, ffmpeg is not run, and the video is uploaded under its own name and
    // type.
    window.videoToAudio = false;
    convertLocal(video);
    ASSERT_TRUE(waitUntilPolling());
    ASSERT_TRUE(tickUntilEnded(10)) << window.statePanels.join('|').toStdString();
    ASSERT_EQ(service.files().size(), 1u);
    EXPECT_EQ(service.files()[0].name, "clip.mp4");
    EXPECT_EQ(service.files()[0].contentType, "video/mp4");
}

TEST_F(LocalJobTest, WithoutFfmpegAVideoEndsWithHowToInstallIt)
{
    const QString video = writeFile(QStringLiteral("clip.mp4"), QByteArray(1000, 'v'));
    QTemporaryDir emptyFolder;
    const QByteArray path = qgetenv("PATH");
    // PATH is pointed at an empty folder only for the call, and restored before any assertion, so
    // a failing check cannot leave the process without it.
    qputenv("PATH", emptyFolder.path().toLocal8Bit());
    start();
    window.url = video;
    const bool started = job().ConvertUsingReplicate(); // the program's folder has no ffmpeg
    qputenv("PATH", path);
    // The job starts and then fails within the same call: the outcome and the box are already
    // there when it returns.
    EXPECT_TRUE(started);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].result, ConversionResult::Failed);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("ERROR"));
    EXPECT_TRUE(desktop.messages[0].text.contains(QStringLiteral("apt install ffmpeg")));
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    QTest::qWait(20);
    EXPECT_TRUE(service.requests().empty());
    expectIdle();
}

TEST_F(LocalJobTest, AVideoFfmpegCannotReadShowsItsLastErrorLine)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    // A text file with a video extension passes the checks on the file, so the failure comes from
    // ffmpeg itself.
    const QString notMedia = writeFile(QStringLiteral("notes.mp4"), "just some text\n");
    start();
    window.url = notMedia;
    ASSERT_TRUE(job().ConvertUsingReplicate());
    ASSERT_TRUE(WaitFor([&] { return !outcomes.isEmpty(); }));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Failed);
    ASSERT_EQ(desktop.messages.size(), 1);
    // The box carries ffmpeg's last error line, and no temporary file or request remains.
    EXPECT_TRUE(desktop.messages[0].text.contains(QStringLiteral("Invalid data found")))
        << desktop.messages[0].text.toStdString();
    EXPECT_TRUE(temporaryAudio().isEmpty());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(LocalJobTest, StopDuringTheConversionEndsFfmpeg)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString video = makeVideo(QStringLiteral("clip.mp4"));
    start();
    window.url = video;
    ASSERT_TRUE(job().ConvertUsingReplicate());
    // Stop ends the running ffmpeg; the second Stop must change nothing. The outcome is Canceled,
    // no temporary file remains and nothing is sent.
    job().Stop();
    job().Stop();
    ASSERT_TRUE(WaitFor([&] { return !outcomes.isEmpty(); }));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Canceled);
    EXPECT_EQ(window.statePanel, QStringLiteral("Canceled"));
    EXPECT_TRUE(temporaryAudio().isEmpty());
    QTest::qWait(20);
    EXPECT_TRUE(service.requests().empty());
    expectIdle();
}

TEST_F(LocalJobTest, ClosingTheProgramDuringTheConversionLeavesNoTemporaryFile)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString video = makeVideo(QStringLiteral("clip.mp4"));
    start();
    window.url = video;
    ASSERT_TRUE(job().ConvertUsingReplicate());
    // The temporary file exists as soon as the conversion starts; destroying the job removes it at
    // once, before any event is processed.
    EXPECT_EQ(temporaryAudio().size(), 1);
    m_job.reset();
    EXPECT_TRUE(temporaryAudio().isEmpty());
    QTest::qWait(20);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(LocalJobTest, StopDuringTheUploadAbortsItAndNothingIsCreated)
{
    // The upload is answered only after 2 seconds, with an error that the test never expects to
    // see.
    FakeAnswer slow = FakePredictionService::problem(500, "Slow", "never seen");
    slow.delayMs = 2000;
    service.scriptUploads({slow});
    const QString path = writeFile(QStringLiteral("talk.mp3"), QByteArray(100000, 'a'));
    start();
    window.url = path;
    ASSERT_TRUE(job().ConvertUsingReplicate());
    // Stop is called only once the upload request has reached the service, so it is the upload
    // that gets aborted.
    ASSERT_TRUE(WaitFor([&] { return countRequests("POST", "/v1/files") == 1; }));
    job().Stop();
    ASSERT_TRUE(WaitFor([&] { return !outcomes.isEmpty(); }));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Canceled);
    EXPECT_EQ(window.statePanel, QStringLiteral("Canceled"));
    // No prediction is created, and no box is shown for the aborted upload.
    EXPECT_EQ(creates(), 0);
    EXPECT_TRUE(desktop.messages.isEmpty());
    expectIdle();
}

struct UploadFailure {
    const char* name;
    FakeAnswer answer;
    const char* says;
};

void PrintTo(const UploadFailure& c, std::ostream* os)
{
    *os << c.name;
}

class UploadFailureTest : public LocalJobTest,
                          public ::testing::WithParamInterface<UploadFailure> {};

// A failed upload ends the job as Failed, with one box, no create, and the busy cursor off. The
// table shows what the box says: the service's detail for 500 and 413, "Invalid API Key!" for a
// 401, and the HTTP code for an HTML page.
TEST_P(UploadFailureTest, IsReportedWithTheServicesDetailAndNothingIsCreated)
{
    service.scriptUploads({GetParam().answer});
    const QString path = writeFile(QStringLiteral("talk.mp3"), QByteArray(5000, 'a'));
    start();
    window.url = path;
    ASSERT_TRUE(job().ConvertUsingReplicate());
    ASSERT_TRUE(WaitFor([&] { return !outcomes.isEmpty(); }));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Failed);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].text.contains(QString::fromUtf8(GetParam().says)))
        << desktop.messages[0].text.toStdString();
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    EXPECT_EQ(creates(), 0);
    expectIdle();
    EXPECT_FALSE(window.busyCursor);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UploadFailureTest,
    ::testing::Values(
        UploadFailure{"server error",
                      FakePredictionService::problem(500, "Internal", "Storage is down"),
                      "Storage is down"},
        UploadFailure{"unauthorized",
                      FakePredictionService::problem(401, "Unauthenticated", "Bad token"),
                      "Invalid API Key!"},
        UploadFailure{"too large", FakePredictionService::problem(413, "Too large", "Max 100MB"),
                      "Max 100MB"},
        UploadFailure{"proxy page", FakePredictionService::htmlPage(502, "502 Bad Gateway"),
                      "HTTP response code: 502"}));

} // namespace
