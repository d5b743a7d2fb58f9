// Shows the main window as a new user first meets it, with the credentials panel opened and a
// key typed (masked), and writes a picture of it: main_window_preview OUTPUT.png. Settings go
// to a temporary folder; nothing is sent anywhere.
#include "app/appform.h"

#include "support/recordingdesktop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: main_window_preview OUTPUT.png\n");
        return 2;
    }
    QTemporaryDir folder;
    RecordingDesktop desktop;
    AppEnvironment environment;
    environment.programFile = QCoreApplication::applicationFilePath();
    environment.programFolder = folder.filePath(QStringLiteral("program"));
    QDir().mkpath(environment.programFolder);
    environment.appDataBase = folder.filePath(QStringLiteral("appdata"));
    environment.endpoints = Endpoints::compiledIn();
    TAppForm window(environment, desktop);
    window.FormCreate();
    window.TimerChecker->stop();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        QTest::qWait(500);
    window.Settings1->trigger();
    QTest::keyClicks(window.Edit1, QStringLiteral("r8_0123456789abcdefghij"));
    QTest::qWait(300);
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
