// The queue in the main window: five files dropped, one Convert, the rows' states, the
// files beside their sources, a row opened in the pane, and Stop.
#include "appformtesting.h"
#include "queuetesting.h"

#include "jobs/conversionqueue.h"

#include <QAction>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Sends a drag-enter and then a drop, carrying the paths as local file URLs, in the order Qt
// delivers them during a real drag.
void dropFiles(TAppForm& form, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // The window's centre, so the point lies inside the form whatever its size.
    const QPointF at(form.width() / 2.0, form.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
}

// Reads the rows in display order; each reads "name — state", with the dash being U+2014.
QStringList rowTexts(const TAppForm& form)
{
    QStringList texts;
    for (int row = 0; row < form.QueueList->count(); ++row)
        texts.append(form.QueueList->item(row)->text());
    return texts;
}

class AppFormQueueTest : public ::testing::Test {
protected:
    // The service is started before the form is made, because the form is built against
    // EndpointsFor(service).
    void SetUp() override
    {
        service.start();
        form = MakeForm(folder, EndpointsFor(service), desktop);
        // The job's rhythm, shortened: the queue takes the window's timer intervals.
        form->TimerReplicate->setInterval(20);
        form->TimerElapsed->setInterval(20);
        form->queue()->options().clock = QuickJobClock();
        form->queue()->options().jobClock = QuickJobClock();
        // Showing the window is needed for the isVisible() checks on QueuePanel, which only report
        // true once the top-level window is shown.
        form->show();
    }

    QTemporaryDir folder;
    ManyFilesService service;
    RecordingDesktop desktop;
    std::unique_ptr<TAppForm> form;
};

TEST_F(AppFormQueueTest, DropFivePressConvertFindTheSubtitlesBeside)
{
    const QDir dir(folder.path());
    // FiveFiles makes five recordings in the folder and scripts the service for each by name; the
    // expectations below show which end done and which end failed.
    const FiveFiles files(dir, service);
    // The queue panel stays hidden while the queue is empty; the first drop shows it.
    EXPECT_FALSE(form->QueuePanel->isVisible());
    dropFiles(*form, files.paths);
    ASSERT_TRUE(form->QueuePanel->isVisible());
    EXPECT_EQ(rowTexts(*form), (QStringList{QStringLiteral("a-talk.mp3 \u2014 waiting"),
                                            QStringLiteral("b-missing.mp3 \u2014 waiting"),
                                            QStringLiteral("c-fails.mp3 \u2014 waiting"),
                                            QStringLiteral("d-throttled.mp3 \u2014 waiting"),
                                            QStringLiteral("e-talk.mp3 \u2014 waiting")}));
    // The same files dropped again add nothing.
    dropFiles(*form, files.paths.mid(0, 2));
    EXPECT_EQ(form->QueueList->count(), 5);

    form->Edit1->setText(QStringLiteral("r8_window_key"));
    // RadioButton2 selects SRT, which is why the files checked below end in .srt.
    form->RadioButton2->setChecked(true);
    form->ToolButtonConvert->click();
    // One click on Convert runs the whole queue; the wait ends once the queue is no longer active,
    // with a 20 second limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->queue()->isActive(); }, 20000));

    const QStringList texts = rowTexts(*form);
    EXPECT_EQ(texts.at(0), QStringLiteral("a-talk.mp3 \u2014 done"));
    // Only the prefix is checked for b-missing, since its error text is not pinned by this test.
    EXPECT_TRUE(texts.at(1).startsWith(QStringLiteral("b-missing.mp3 \u2014 failed: ")));
    // The service's error for c-fails reaches the row unchanged after "failed: ".
    EXPECT_EQ(texts.at(2), QStringLiteral("c-fails.mp3 \u2014 failed: ") +
                               QString::fromLatin1(FiveFiles::kFailError));
    EXPECT_EQ(texts.at(3), QStringLiteral("d-throttled.mp3 \u2014 done"));
    EXPECT_EQ(texts.at(4), QStringLiteral("e-talk.mp3 \u2014 done"));
    // Each successful row leaves a file beside its source with the same base name and the chosen
    // extension, e.g. a-talk.mp3 gives a-talk.srt.
    for (const char* name : {"a-talk.srt", "d-throttled.srt", "e-talk.srt"})
        EXPECT_TRUE(ReadFile(dir.filePath(QString::fromLatin1(name))).contains("Words of")) << name;
    // The status panel counts finished rows over all rows: three done out of five.
    EXPECT_EQ(form->statusPanelText(0), QStringLiteral("Queue: 3 of 5 converted"));
    // No box for a queued file: their failures are in their rows.
    EXPECT_TRUE(desktop.messages.isEmpty());

    // A converted row opens in the pane.
    form->QueueList->setCurrentRow(3);
    ASSERT_TRUE(form->QueueOpen->isEnabled());
    form->QueueOpen->click();
    EXPECT_TRUE(
        form->MemoReplicate->toPlainText().contains(QStringLiteral("Words of d-throttled.mp3")));

    // Cleared, the queue hands Convert back to the address field.
    form->QueueClear->click();
    EXPECT_EQ(form->QueueList->count(), 0);
    EXPECT_FALSE(form->QueuePanel->isVisible());
}

// Cues whose text lines are only numbers (a countdown, or the digits the fuzzer found next to
// a counter) keep their text, and a pane saved through the window is byte for byte the file
// the queue and the command line write, in either format.
TEST_F(AppFormQueueTest, NumberOnlyCuesSavedFromThePaneAreTheFileTheQueueWrote)
{
    // Each case pairs a format with the raw subtitles the service answers, written with LF line
    // ends and a space before each text line.
    struct Case {
        const char* format;
        std::string answer;
    };
    const Case cases[] = {
        {"srt", "1\n00:00:00,000 --> 00:00:01,000\n 3\n2\n00:00:01,000 --> 00:00:02,500\n 2\n"
                "001000\n!Zweite\n3\n00:00:02,500 --> 00:00:03,000\n 1\n"},
        {"vtt", "WEBVTT\n00:00.000 --> 00:01.000\n 3\n00:01.000 --> 00:02.500\n 2\n"
                "00:02.500 --> 00:03.000\n 1\n"},
    };
    const QDir dir(folder.path());
    form->Edit1->setText(QStringLiteral("r8_window_key"));
    // The cases share one form; clearing the queue at the end of each lets the next case add its
    // file as the only row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString format = QString::fromLatin1(c.format);
        const QString name = QStringLiteral("count-") + format + QStringLiteral(".mp3");
        ManyFilesService::Script script;
        script.subtitles = c.answer;
        // The script is keyed by file name, so this answer applies only to this case's recording.
        service.script(name.toStdString(), script);
        const QString recording = MakeAudioFile(dir, name);
        (format == QLatin1String("srt") ? form->RadioButton2 : form->RadioButton1)
            ->setChecked(true);
        // addFilesToQueue returns how many files it added; 1 shows the file was new to the queue.
        ASSERT_EQ(form->addFilesToQueue({recording}), 1);
        form->ToolButtonConvert->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->queue()->isActive(); }, 20000));

        // The queue writes its output beside the source as the base name plus the format's
        // extension, e.g. count-srt.srt or count-vtt.vtt.
        const QByteArray written =
            ReadFile(dir.filePath(QStringLiteral("count-") + format + QLatin1Char('.') + format));
        ASSERT_NE(written, QByteArray("<missing>"));
        // The countdown's first and last cues still hold their numbers, right after their
        // time lines.
        const char separator = format == QLatin1String("srt") ? ',' : '.';
        for (const QString& cue : {QStringLiteral("00:00:00#000 --> 00:00:01#000\r\n3\r\n"),
                                   QStringLiteral("00:00:02#500 --> 00:00:03#000\r\n1\r\n")}) {
            const QByteArray expected = QString(cue).replace(QLatin1Char('#'), separator).toUtf8();
            EXPECT_TRUE(written.contains(expected))
                << expected.toStdString() << " not in " << written.toStdString();
        }

        // The last row is the recording this case just added.
        form->QueueList->setCurrentRow(form->QueueList->count() - 1);
        form->QueueOpen->click();
        const QString saved = dir.filePath(QStringLiteral("window.") + format);
        // The queued path answers the next save dialog, which Save1Click opens to write the pane's
        // text.
        desktop.saveDialogAnswers.push_back(saved);
        form->Save1Click();
        // Byte equality shows that saving from the pane writes exactly what the queue wrote.
        EXPECT_EQ(ReadFile(saved), written);
        form->QueueClear->click();
    }
}

TEST_F(AppFormQueueTest, LoadingSeveralFilesFillsTheQueueAndOneFillsTheAddressField)
{
    const QDir dir(folder.path());
    const QString one = MakeAudioFile(dir, QStringLiteral("one.mp3"));
    const QString two = MakeAudioFile(dir, QStringLiteral("two.mp3"));
    const QString three = MakeAudioFile(dir, QStringLiteral("three.mp3"));
    const QString single = MakeAudioFile(dir, QStringLiteral("single.mp3"));
    // The address is filled first to show that loading several files leaves it as it was.
    form->Edit3->setText(QStringLiteral("https://example.org/kept.mp3"));

    desktop.openFilesDialogAnswers.push_back({one, two});
    form->Load1->trigger();
    // Load uses only the multi-file dialog, with LoadFileFilter, whether one file or several are
    // picked.
    ASSERT_EQ(desktop.openFilesDialogFilters.size(), 1);
    EXPECT_EQ(desktop.openFilesDialogFilters.at(0), TAppForm::LoadFileFilter());
    EXPECT_TRUE(desktop.openDialogFilters.isEmpty()); // never the one-file dialog
    ASSERT_TRUE(form->QueuePanel->isVisible());
    EXPECT_EQ(rowTexts(*form), (QStringList{QStringLiteral("one.mp3 \u2014 waiting"),
                                            QStringLiteral("two.mp3 \u2014 waiting")}));
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("https://example.org/kept.mp3"));

    // As with a drop, a file already queued is not queued twice.
    desktop.openFilesDialogAnswers.push_back({two, three});
    form->Load1->trigger();
    EXPECT_EQ(rowTexts(*form), (QStringList{QStringLiteral("one.mp3 \u2014 waiting"),
                                            QStringLiteral("two.mp3 \u2014 waiting"),
                                            QStringLiteral("three.mp3 \u2014 waiting")}));

    // One file goes into the address field, and a cancelled dialog changes nothing.
    desktop.openFilesDialogAnswers.push_back({single});
    form->Load1->trigger();
    EXPECT_EQ(form->Edit3->text(), single);
    // No answer is queued for this dialog, which stands for a cancelled one: the address and the
    // queue stay as they are.
    form->Load1->trigger();
    EXPECT_EQ(form->Edit3->text(), single);
    EXPECT_EQ(form->QueueList->count(), 3);

    // The queue filled by Load runs on Convert like a dropped one.
    form->Edit1->setText(QStringLiteral("r8_window_key"));
    // No format button is set in this test, and the checks below show the files come out as .vtt.
    form->ToolButtonConvert->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->queue()->isActive(); }, 20000));
    EXPECT_EQ(rowTexts(*form).filter(QStringLiteral("\u2014 done")).size(), 3);
    for (const char* name : {"one.vtt", "two.vtt", "three.vtt"})
        EXPECT_TRUE(ReadFile(dir.filePath(QString::fromLatin1(name))).contains("Words of")) << name;
    // single.mp3 went only to the address field, so running the queue never creates a prediction
    // for it.
    EXPECT_EQ(service.acceptedCreates("single.mp3"), 0);
}

TEST_F(AppFormQueueTest, FilesTheProgramWasStartedWithOpenAsADropOfThemDoes)
{
    // One file, named relative to the folder the program was started in: the address field.
    const QDir dir(folder.path());
    const QString single = MakeAudioFile(dir, QStringLiteral("talk.mp3"));
    // The current folder is changed only around openFiles and restored right after, so the
    // relative name "talk.mp3" resolves against the test folder and later tests see the original
    // folder.
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    form->openFiles({QStringLiteral("talk.mp3")});
    QDir::setCurrent(startedIn);
    // A single relative name ends up in the address field as an absolute path with native
    // separators.
    EXPECT_EQ(form->Edit3->text(), QDir::toNativeSeparators(single));
    EXPECT_EQ(form->QueueList->count(), 0);

    // Several: the queue, and the address field keeps what it holds.
    const QString second = MakeAudioFile(dir, QStringLiteral("second.mp3"));
    form->openFiles({single, QUrl::fromLocalFile(second).toString(),
                     QStringLiteral("https://media.example/third.mp3")});
    EXPECT_EQ(form->Edit3->text(), QDir::toNativeSeparators(single));
    EXPECT_EQ(rowTexts(*form), (QStringList{QStringLiteral("talk.mp3 \u2014 waiting"),
                                            QStringLiteral("second.mp3 \u2014 waiting"),
                                            QStringLiteral("https://media.example/third.mp3 "
                                                           "\u2014 waiting")}));
    EXPECT_TRUE(form->QueuePanel->isVisible());
}

TEST_F(AppFormQueueTest, WithoutAKeyNothingIsSent)
{
    const QDir dir(folder.path());
    dropFiles(*form, {MakeAudioFile(dir, QStringLiteral("x.mp3")),
                      MakeAudioFile(dir, QStringLiteral("y.mp3"))});
    // A key of spaces only counts as no key at all.
    form->Edit1->setText(QStringLiteral("   "));
    form->ToolButtonConvert->click();
    // Exactly one message asks for credentials, the key panel is shown, the queue stays idle and
    // the service records no request.
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages.at(0).text.startsWith(
        QStringLiteral("Please enter your credentials for ")));
    EXPECT_TRUE(form->Panel7->isVisibleTo(form.get()));
    EXPECT_FALSE(form->queue()->isActive());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(AppFormQueueTest, StopCancelsTheRunningRowsAndLeavesTheRestWaiting)
{
    const QDir dir(folder.path());
    // Every file gets a script ending in "hang", so its job never finishes on its own and only
    // Stop can end it.
    ManyFilesService::Script hang;
    hang.end = "hang";
    QStringList paths;
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("long%1.mp3").arg(i);
        service.script(name.toStdString(), hang);
        paths.append(MakeAudioFile(dir, name));
    }
    form->AddToQueue1->setVisible(true);
    desktop.openFilesDialogAnswers.push_back(paths);
    form->AddToQueue1->trigger();
    ASSERT_EQ(form->QueueList->count(), 4);
    form->Edit1->setText(QStringLiteral("r8_window_key"));
    form->ToolButtonConvert->click();
    // The wait holds until three rows show processing, the queue reports three running jobs and
    // the service has recorded at least six requests; with four rows queued, the fourth stays
    // waiting.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return rowTexts(*form).filter(QStringLiteral("processing")).size() == 3 &&
                   form->queue()->runningCount() == 3 && service.requests().size() >= 6;
        },
        10000));
    EXPECT_TRUE(form->QueueStop->isEnabled());
    // Stop cancels only the running rows: the service records a cancel for each of the three, they
    // show canceled, and long4 remains waiting.
    form->QueueStop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->queue()->runningCount() == 0; }, 10000));
    const QStringList texts = rowTexts(*form);
    EXPECT_EQ(texts.filter(QStringLiteral("canceled")).size(), 3);
    EXPECT_EQ(texts.at(3), QStringLiteral("long4.mp3 \u2014 waiting"));
    EXPECT_EQ(service.canceledPredictions().size(), 3u);
}

TEST_F(AppFormQueueTest, EveryControlHasAnAccessibleName)
{
    // Covers the four queue controls; the object name is printed to show which control lacks an
    // accessible name.
    for (QWidget* widget :
         {static_cast<QWidget*>(form->QueueList), static_cast<QWidget*>(form->QueueOpen),
          static_cast<QWidget*>(form->QueueStop), static_cast<QWidget*>(form->QueueClear)})
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
}

} // namespace
