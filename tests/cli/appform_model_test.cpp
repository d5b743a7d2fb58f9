// Options › Model: the sizes, the one checked, the choice kept in settings.ini and sent.
#include "appformtesting.h"
#include "queuetesting.h"

#include "platform/inifile.h"
#include "jobs/conversionjob.h"
#include "service/modelnames.h"
#include "service/replicateclient.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Collects each action's text in menu order, so comparing the result with ModelNames() checks both
// which sizes the menu offers and the order they appear in.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    return texts;
}

// Finds a Model menu item by its exact, case-sensitive text and returns nullptr when none matches;
// the callers dereference the result directly, so the name passed must be one of the menu's
// entries.
QAction* modelAction(TAppForm& form, const QString& name)
{
    for (QAction* action : form.Model1->actions()) {
        if (action->text() == name)
            return action;
    }
    return nullptr;
}

// Compares the body as literal text rather than parsed JSON, so field order (version, then input
// with audio_path, model_name, format), the space after each colon and comma, and the quoting are
// all fixed by this test.
TEST(ModelChoiceTest, TheCreateBodyForBaseIsTheTemplate)
{
    EXPECT_EQ(CreatePredictionBody(QStringLiteral("v1"), QStringLiteral("https://a.example/x.mp3"),
                                   kDefaultModelName, QStringLiteral("vtt")),
              QByteArray("{\"version\": \"v1\", \"input\": {\"audio_path\": "
                         "\"https://a.example/x.mp3\", \"model_name\": \"base\", \"format\": "
                         "\"vtt\"}}"));
}

// Each test gets its own temporary folder, which the forms use for settings.ini, and a fresh fake
// service that SetUp starts before any form is built against its endpoints.
class AppFormModelTest : public ::testing::Test {
protected:
    void SetUp() override { service.start(); }

    // Converts the sample address once and answers the body the service received.
    std::string convertOnce(TAppForm& form)
    {
        form.Edit1->setText(QStringLiteral("r8_key"));
        form.Edit3->setText(QStringLiteral("https://media.example/model.mp3"));
        // Counting the created predictions before the trigger lets the wait below notice this
        // call's request and not one left over from an earlier call.
        const std::size_t before = service.createdPredictions().size();
        // The menu item: the toolbar button stays disabled while the last job is polled.
        form.Translate1->trigger();
        // qWaitFor keeps the event loop running until the condition holds or 10 seconds pass; the
        // second wait lets the job finish its polling before the timers are stopped.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return service.createdPredictions().size() > before; }, 10000));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !form.conversionJob()->requestRunning(); }, 10000));
        // Stopping both timers keeps the form from polling or updating its elapsed time after the
        // test has the body it needs.
        form.TimerReplicate->stop();
        form.TimerElapsed->stop();
        // Keeps the body of the last prediction POST among all recorded requests, so on a second
        // call the second conversion's body is returned.
        for (const RecordedRequest& request : service.requests()) {
            if (request.method == "POST" && request.path == "/v1/predictions")
                last = request.body;
        }
        return last;
    }

    QTemporaryDir folder;
    ManyFilesService service;
    RecordingDesktop desktop;
    // The most recent prediction body, kept as a member so a failing expectation can print it.
    std::string last;
};

TEST_F(AppFormModelTest, SizesBaseCheckedChoiceKeptAndSent)
{
    {
        // The inner block destroys this form before the second one is made from the same folder,
        // so the later start sees only what was written to settings.ini.
        auto form = MakeForm(folder, EndpointsFor(service), desktop);
        EXPECT_EQ(menuTexts(form->Model1), ModelNames());
        EXPECT_TRUE(form->Options1->actions().contains(form->Model1->menuAction()));
        EXPECT_TRUE(modelAction(*form, QStringLiteral("base"))->isChecked());
        // "base" sends exactly the body the service has always received.
        EXPECT_EQ(convertOnce(*form),
                  "{\"version\": \"7f686e243a96c7f6f0f481bcef24d688a1369ed3983cea348d1f43b879615766"
                  "\", \"input\": {\"audio_path\": \"https://media.example/model.mp3\", "
                  "\"model_name\": \"base\", \"format\": \"vtt\"}}");

        // Triggering the item as a click would; the checks below show the choice is saved to
        // settings at once, before any conversion.
        modelAction(*form, QStringLiteral("small.en"))->trigger();
        // One size at a time, like radio buttons.
        int checked = 0;
        for (const QAction* action : form->Model1->actions())
            checked += action->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(modelAction(*form, QStringLiteral("small.en"))->isChecked());
        EXPECT_EQ(IniFile(form->SettingsIni()->path())
                      .readString(QStringLiteral("Settings"), QStringLiteral("Model")),
                  QStringLiteral("small.en"));
        EXPECT_NE(convertOnce(*form).find("\"model_name\": \"small.en\""), std::string::npos)
            << last;
    }
    // The next start restores the choice.
    auto again = MakeForm(folder, EndpointsFor(service), desktop);
    EXPECT_TRUE(modelAction(*again, QStringLiteral("small.en"))->isChecked());
    EXPECT_EQ(again->chosenModelName(), QStringLiteral("small.en"));
}

TEST_F(AppFormModelTest, AnUnknownSavedSizeFallsBackToBase)
{
    {
        auto form = MakeForm(folder, EndpointsFor(service), desktop);
        // Writes a name the menu doesn't offer straight into settings; closing the block destroys
        // this form before the next one reads it.
        form->SettingsIni()->writeString(QStringLiteral("Settings"), QStringLiteral("Model"),
                                         QStringLiteral("huge"));
    }
    auto form = MakeForm(folder, EndpointsFor(service), desktop);
    EXPECT_EQ(form->chosenModelName(), QStringLiteral("base"));
    EXPECT_TRUE(modelAction(*form, QStringLiteral("base"))->isChecked());
}

} // namespace
