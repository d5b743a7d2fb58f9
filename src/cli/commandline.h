#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for.
struct CommandLine {
    // OpenWindow: no option of the command line was given; the window starts, with the
    // sources (if any) to open, as "Open with" passes them.
    enum class Action { Convert, Help, Version, OpenWindow, BadUsage };
    Action action = Action::BadUsage;
    QStringList sources;  // files or web addresses, each once, in the order given
    QStringList repeated; // sources named more than once (converted once)
    bool vtt = true;
    QString modelName;
    QString outputFolder; // empty: beside each source
    bool overwrite = false;
    QString error; // with BadUsage: what was wrong
};

// Reads the program's arguments (without the program name). Options may come before or
// after the sources and take their value as the next argument or after "="; "--" ends
// the options.
CommandLine ParseCommandLine(const QStringList& arguments);

// The usage text, ending in a line break.
QString UsageText();

// The arguments without the toolkit's own options ("-style fusion", "--platform offscreen",
// "-reverse"...), which the window takes and the command line passes over. Those after "--"
// are kept.
QStringList WithoutToolkitOptions(const QStringList& arguments);

// True when the program's arguments ask for the command line (--convert, --help,
// --version, or an option it does not know, which it reports): it runs instead of the
// window, and needs no display. Files alone, and the toolkit's own options, start the window.
bool WantsCommandLine(int argc, char** argv);

// The files (or web addresses) the window opens, from the application's arguments as the
// toolkit leaves them (program name first).
QStringList WindowFilesToOpen(const QStringList& applicationArguments);
