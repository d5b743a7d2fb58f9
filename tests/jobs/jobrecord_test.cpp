// A conversion outlives the program: the record in settings.ini, the resume at the next
// start, and the lock that keeps a second copy of the program away from it.
#include "jobs/jobrecord.h"

#include "jobtesting.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

namespace {

// The subtitles that every scripted success in this file answers with, read once from the fake
// service.
const std::string kSubtitles = FakePredictionService::subRip();

class JobRecordTest : public JobTest {
protected:
    QString iniPath() const { return dataFolder.filePath(QStringLiteral("settings.ini")); }
    // Both files live in the test's data folder, so two stores from this helper share the record
    // and the lock. That is how these tests stand for two copies of the program.
    std::shared_ptr<JobRecordStore> newStore() const
    {
        return std::make_shared<SettingsJobRecord>(iniPath(),
                                                   dataFolder.filePath(QStringLiteral("job.lock")));
    }
    QString kept(const QString& key) const
    {
        // Reads the [Job] section straight from the file, past any store; a missing key and an
        // empty one both come back as an empty string.
        return IniFile(iniPath()).readString(QStringLiteral("Job"), key).value_or(QString());
    }
    // The program closes and starts again on the same settings folder.
    void restart()
    {
        // The job goes first and the new store is put in place before the next job() call, since
        // job() builds the replacement job from whatever record then holds. Clearing outcomes
        // keeps tickUntilEnded from counting an end from before the restart.
        m_job.reset();
        record = newStore();
        outcomes.clear();
    }
};

TEST_F(JobRecordTest, TheRunningPredictionIsKeptAndRemovedAtTheEnd)
{
    // A key in another section, written before any store exists, shows that saving and clearing
    // the job's record leave the rest of settings.ini alone.
    IniFile(iniPath()).writeString(QStringLiteral("Settings"), QStringLiteral("Key"),
                                   QStringLiteral("r8_kept"));
    record = newStore();
    startWaiting({FakePredictionService::processing("p1"),
                  FakePredictionService::succeeded("p1", kSubtitles)});
    EXPECT_EQ(kept(QStringLiteral("PredictionId")), QStringLiteral("p1"));
    // Started is the test's wall time at the create: wallStart plus nowMs, since no tick has moved
    // the clock yet.
    EXPECT_EQ(QDateTime::fromString(kept(QStringLiteral("Started")), Qt::ISODate),
              wallStart.addMSecs(nowMs));
    // The first poll answers processing and the second succeeded, so only after both is there an
    // outcome and a cleared record.
    tick();
    tick();
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(kept(QStringLiteral("PredictionId")), QString());
    EXPECT_EQ(kept(QStringLiteral("Started")), QString());
    // The rest of the file is left alone.
    EXPECT_EQ(IniFile(iniPath()).readString(QStringLiteral("Settings"), QStringLiteral("Key")),
              QStringLiteral("r8_kept"));
}

TEST_F(JobRecordTest, AJobWithoutAStoreLeavesTheSettingsAlone)
{
    // record was never set, so the job runs with no store, and the test checks that settings.ini
    // is never even created.
    startWaiting({FakePredictionService::succeeded("p1", kSubtitles)});
    tick();
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(JobRecordTest, ARestartHalfWayFinishesTheSameJobWithoutASecondCreate)
{
    record = newStore();
    startWaiting({FakePredictionService::processing("p1")});
    tick();
    tick();
    // One tick of the clock timer before closing. Started is nowMs minus 2000 because the two poll
    // ticks each added 1000 ms after the create.
    job().TimerElapsedTimer();
    const QDateTime started = wallStart.addMSecs(nowMs - 2000);

    restart();
    nowMs += 90000; // the program was closed for a minute and a half
    service.scriptPolls("p1", {FakePredictionService::processing("p1"),
                               FakePredictionService::succeeded("p1", kSubtitles)});
    ASSERT_TRUE(job().ResumeRecorded());
    EXPECT_TRUE(job().running());
    EXPECT_EQ(window.statePanel,
              QStringLiteral("Resumed the conversion started on ") +
                  started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // 2 s before the restart plus the 90 s closed gives 92. The clock counts from the saved start,
    // not from the resume, and shows 92 s as 01:32.
    EXPECT_EQ(job().ElapsedSeconds, 92); // the clock goes on from the start
    EXPECT_EQ(window.clockPanel, QStringLiteral("01:32"));
    EXPECT_FALSE(window.convertEnabled);
    EXPECT_TRUE(window.pollTimer);
    EXPECT_TRUE(window.clockTimer);

    ASSERT_TRUE(tickUntilEnded(10));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Succeeded);
    EXPECT_EQ(window.pane, QString::fromStdString(kSubtitles));
    // startWaiting cleared the request log after the create, so any POST to /v1/predictions here
    // would be a second create.
    EXPECT_EQ(creates(), 0); // the one create was before the restart
    EXPECT_EQ(countRequests("POST", "/v1/predictions/p1/cancel"), 0);
    EXPECT_EQ(kept(QStringLiteral("PredictionId")), QString());
    EXPECT_FALSE(job().running());
}

TEST_F(JobRecordTest, OnlyOneCopyOfTheProgramResumesAJob)
{
    record = newStore();
    startWaiting({FakePredictionService::processing("p1")});
    restart();
    ASSERT_TRUE(job().ResumeRecorded());

    // A second copy started meanwhile on the same settings folder.
    RecordingWindow otherWindow;
    ConversionJobOptions options;
    options.record = newStore();
    ConversionJob other(otherWindow, EndpointsFor(service), timeouts, options);
    ConversionPresenter otherWords(other, otherWindow, desktop,
                                   EndpointsFor(service).replicateWeb.host());
    // Cleared, so any request from now on can only come from the other copy.
    service.clearRequests();
    EXPECT_FALSE(other.ResumeRecorded());
    EXPECT_FALSE(other.running());
    other.TimerReplicateTimer();
    // Gives an asynchronous request time to reach the service before the test checks that none
    // did.
    QTest::qWait(50);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(otherWindow.statePanels.isEmpty());
    // The refused copy leaves the record alone, so the first copy's p1 is still kept.
    EXPECT_EQ(kept(QStringLiteral("PredictionId")), QStringLiteral("p1"));
}

TEST_F(JobRecordTest, APredictionTheServiceNoLongerKnowsEndsWithAMessageAndIsForgotten)
{
    IniFile ini(iniPath());
    // A record left behind as if by an earlier run that closed during polling.
    ini.writeString(QStringLiteral("Job"), QStringLiteral("Started"),
                    QStringLiteral("2026-12-09T08:00:00Z"));
    ini.writeString(QStringLiteral("Job"), QStringLiteral("PredictionId"), QStringLiteral("gone1"));
    record = newStore();
    start();
    ASSERT_TRUE(job().ResumeRecorded());
    tick(); // the fake answers 404 for a prediction it never made
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].result, ConversionResult::Failed);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(
        desktop.messages[0].text.contains(QStringLiteral("no longer knows the prediction gone1")));
    EXPECT_EQ(kept(QStringLiteral("PredictionId")), QString());
    // Forgotten: the next start finds nothing.
    restart();
    EXPECT_FALSE(job().ResumeRecorded());
}

TEST_F(JobRecordTest, AKeptIdentifierThatIsNotOneIsIgnored)
{
    IniFile ini(iniPath());
    // An identifier with path and query characters. The job neither resumes it nor sends any
    // request built from it.
    ini.writeString(QStringLiteral("Job"), QStringLiteral("PredictionId"),
                    QStringLiteral("../files/x?y"));
    record = newStore();
    start();
    EXPECT_FALSE(job().ResumeRecorded());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(JobRecordTest, AnUploadLeftWithoutItsPredictionIsDeletedAtTheNextStart)
{
    IniFile ini(iniPath());
    // Only an upload is recorded, with no prediction; the job deletes the upload instead of
    // resuming.
    ini.writeString(QStringLiteral("Job"), QStringLiteral("FileId"), QStringLiteral("file1"));
    record = newStore();
    start();
    EXPECT_FALSE(job().ResumeRecorded());
    // The delete answers asynchronously, so the test waits until FileId is cleared and then checks
    // the request.
    ASSERT_TRUE(WaitFor([&] { return kept(QStringLiteral("FileId")).isEmpty(); }));
    EXPECT_EQ(countRequests("DELETE", "/v1/files/file1"), 1);
    EXPECT_FALSE(job().running());
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST(SettingsJobRecord, OneHolderAtATime)
{
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("settings.ini"));
    const QString lock = folder.filePath(QStringLiteral("job.lock"));
    // Two stores in one process on the same files: the lock keeps them apart even without a second
    // process.
    SettingsJobRecord first(ini, lock);
    SettingsJobRecord second(ini, lock);
    JobRecordData data{QStringLiteral("p1"), QStringLiteral("f1"),
                       QDateTime(QDate(2026, 12, 10), QTime(8, 30), Qt::UTC)};
    // The first save also makes first the holder, which is why second's claim below is refused.
    ASSERT_TRUE(first.save(data));
    EXPECT_FALSE(second.claim());
    // A store that does not hold the lock cannot overwrite the record.
    EXPECT_FALSE(second.save({QStringLiteral("p2"), {}, {}}));
    // Reading needs no claim, so the holder's record is visible to second as written, start time
    // included.
    const auto loaded = second.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->predictionId, QStringLiteral("p1"));
    EXPECT_EQ(loaded->fileId, QStringLiteral("f1"));
    EXPECT_EQ(loaded->started, data.started);
    // Clearing removes the record and gives up the lock together, so second finds nothing to load
    // but can now claim.
    first.clear();
    EXPECT_FALSE(second.load());
    EXPECT_TRUE(second.claim()); // given up with the record
}

} // namespace
