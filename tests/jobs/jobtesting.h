/*
 * Shared fixtures for the job tests. RecordingWindow stands in for both the job's window and the
 * presenter's view: it keeps the last value each setter wrote, the full list of state texts, and
 * counts of key writes and format reads. JobTest builds one ConversionJob, with its presenter, on
 * the first call to job(), taking the clock, the record store and the throttling choice from its
 * own fields, so a test must set those fields before that call. Time moves only when tick() adds
 * 1000 ms to nowMs before firing the poll timer. Each helper waits until the job's request has
 * finished, and every request lands in a FakePredictionService that countRequests and creates()
 * search.
 */
#pragma once

#include "app/conversionpresenter.h"
#include "fakes/servicetesting.h"
#include "jobs/conversionjob.h"
#include "jobs/jobrecord.h"
#include "support/recordingdesktop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The main window reduced to what the job reads and writes, and where the presenter puts
// the job's words.
class RecordingWindow final : public ConversionWindow, public ConversionView {
public:
    QString apiKeyText() const override { return key; }
    // Each write is counted in keyWrites, so a test can tell a write of the same text from no
    // write at all.
    void setApiKeyText(const QString& text) override
    {
        key = text;
        ++keyWrites;
    }
    QString audioUrlText() const override { return url; }
    bool vttChosen() const override
    {
        // formatReads is mutable because vttChosen is const; it counts how often the job asked
        // which format to produce.
        ++formatReads;
        return vtt;
    }
    bool convertVideoToAudio() const override { return videoToAudio; }
    void FocusReplicateAPIKey() override { focus = QStringLiteral("key"); }
    void FocusReplicateAudio() override { focus = QStringLiteral("audio"); }
    void setStatePanel(const QString& text) override
    {
        statePanel = text;
        statePanels << text;
    }
    void setClockPanel(const QString& text) override { clockPanel = text; }
    void setPaneText(const QString& text) override
    {
        pane = text;
        // Plain text clears paneFormat, so paneFormat holds a value only while the pane shows
        // subtitles set through setPaneSubtitles.
        paneFormat.reset();
    }
    void setPaneSubtitles(const QString& text, SubtitleFormat format) override
    {
        pane = text;
        paneFormat = format;
    }
    void setConvertEnabled(bool enabled) override { convertEnabled = enabled; }
    void setPollTimerEnabled(bool enabled) override { pollTimer = enabled; }
    void setClockTimerEnabled(bool enabled) override { clockTimer = enabled; }
    void setBusyCursor(bool busy) override { busyCursor = busy; }
    void setInputHeld(bool held) override { inputHeld = held; }

    // Defaults a conversion can start from: a key, a remote recording address, WebVTT output and
    // conversion of video to audio.
    QString key = QStringLiteral("r8_key");
    int keyWrites = 0;
    QString url = QStringLiteral("https://files.example/talk.mp3");
    bool vtt = true;
    mutable int formatReads = 0;
    bool videoToAudio = true;
    QString focus;
    QString statePanel;
    QStringList statePanels;
    QString clockPanel;
    QString pane;
    std::optional<SubtitleFormat> paneFormat; // when the pane was given standard subtitles
    bool convertEnabled = true;
    bool pollTimer = false;
    bool clockTimer = false;
    bool busyCursor = false;
    bool inputHeld = false;
};

class JobTest : public ::testing::Test {
protected:
    void start() { service.start(); }

    ConversionJob& job()
    {
        if (!m_job) {
            ConversionJobOptions options;
            options.clock = [this] {
                return nowMs;
            };
            // Wall time is wallStart plus nowMs milliseconds, so at the starting nowMs of 5000000
            // it is 09:00 UTC plus 5000 s. Tests compute the timestamps they expect with the same
            // sum.
            options.wallClock = [this] {
                return wallStart.addMSecs(nowMs);
            };
            options.randomSeed = 7;
            options.dataFolder = dataFolder.path();
            // The store is read only here, when the job is built; assigning record later does not
            // reach a job that already exists.
            options.record = record;
            options.retryThrottledCreate = retryThrottledCreate;
            m_job =
                std::make_unique<ConversionJob>(window, EndpointsFor(service), timeouts, options);
            // The presenter turns the job's events into window text and desktop messages, which is
            // where statePanel, clockPanel and desktop.messages get their values.
            m_presenter = std::make_unique<ConversionPresenter>(
                *m_job, window, desktop, EndpointsFor(service).replicateWeb.host());
            QObject::connect(m_job.get(), &ConversionJob::ended,
                             [this](const ConversionEnd& end) { outcomes << end; });
        }
        return *m_job;
    }

    void convert()
    {
        job().ConvertUsingReplicate();
        // ConvertUsingReplicate starts an asynchronous request; waiting until requestRunning is
        // false makes the create's answer land before the caller goes on.
        ASSERT_TRUE(WaitFor([&] { return !job().requestRunning(); }));
    }

    // One tick of the poll timer, a second after the previous one on the test's clock.
    void tick()
    {
        nowMs += 1000;
        job().TimerReplicateTimer();
        // The wait lets the poll's answer arrive, so a test can check outcomes right after tick
        // returns.
        ASSERT_TRUE(WaitFor([&] { return !job().requestRunning(); }));
    }

    // Convert answered with "starting" for prediction p1, polled with the given answers.
    void startWaiting(std::vector<FakeAnswer> polls)
    {
        // The create is answered "starting" for p1. The requests and state texts are then cleared,
        // so later counts and panels only see what happens after the create.
        service.scriptCreate({FakePredictionService::starting("p1")});
        service.scriptPolls("p1", std::move(polls));
        start();
        convert();
        ASSERT_EQ(job().PredictionId, QStringLiteral("p1"));
        service.clearRequests();
        window.statePanels.clear();
    }

    // Ticks a second apart on the test's clock until the job has ended; false when it has
    // not after maxTicks.
    bool tickUntilEnded(int maxTicks)
    {
        // An ASSERT that fails inside tick only leaves tick, so the loop checks HasFatalFailure
        // itself and stops. It also stops as soon as the first outcome arrives.
        for (int i = 0; i < maxTicks && outcomes.isEmpty(); ++i) {
            tick();
            if (::testing::Test::HasFatalFailure())
                return false;
        }
        return !outcomes.isEmpty();
    }

    // How many requests of the method went to paths starting with prefix.
    int countRequests(const std::string& method, const std::string& prefix) const
    {
        int count = 0;
        for (const RecordedRequest& request : service.requests()) {
            // rfind(prefix, 0) == 0 is a starts-with test, so the prefix "/v1/files/file1" would
            // also count "/v1/files/file10".
            if (request.method == method && request.path.rfind(prefix, 0) == 0)
                ++count;
        }
        return count;
    }
    int creates() const
    {
        int count = 0;
        for (const RecordedRequest& request : service.requests()) {
            // Only creates count here: an exact match on the predictions path, which a poll or
            // cancel of one prediction never has.
            if (request.method == "POST" && request.path == "/v1/predictions")
                ++count;
        }
        return count;
    }

    void expectIdle()
    {
        EXPECT_TRUE(window.convertEnabled);
        EXPECT_FALSE(window.clockTimer);
        EXPECT_FALSE(window.pollTimer);
        EXPECT_FALSE(window.inputHeld);
    }

    // Answers over real HTTP from the scripts set by scriptCreate and scriptPolls, and records
    // each request it receives.
    FakePredictionService service;
    RecordingDesktop desktop;
    RecordingWindow window;
    RequestTimeouts timeouts;
    qint64 nowMs = 5000000;
    QDateTime wallStart = QDateTime(QDate(2026, 12, 10), QTime(9, 0), Qt::UTC);
    QTemporaryDir dataFolder;
    std::shared_ptr<JobRecordStore> record;
    // Left false so a throttled create ends the job instead of retrying; a test that wants retries
    // sets it before calling job().
    bool retryThrottledCreate = false; // as the queue's jobs have it
    QList<ConversionEnd> outcomes;

    std::unique_ptr<ConversionJob> m_job;
    std::unique_ptr<ConversionPresenter> m_presenter;
};
