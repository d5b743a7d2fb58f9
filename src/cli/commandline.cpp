/*
 * Reads the program's arguments in two steps: WithoutToolkitOptions drops the options the
 * toolkit's application object consumes, then ParseCommandLine turns what is left into a
 * CommandLine holding one action (help, version, convert, open the window or bad usage) and its
 * settings. WantsCommandLine runs both steps on the raw argv before any application object exists,
 * to choose between the command-line run and the window. WindowFilesToOpen runs them again on the
 * arguments the toolkit leaves, to get the files the window opens. UsageText is the help text for
 * the options ParseCommandLine accepts.
 */
#include "cli/commandline.h"

#include "jobs/subtitletarget.h"
#include "service/modelnames.h"

#include <QFile>
#include <QSet>

QString UsageText()
{
    // arg with two strings replaces by number, not by position in the text: the joined model names
    // fill %1 and kDefaultModelName fills %2, although %2 comes first.
    return QStringLiteral(
               "Usage: parlotext --convert FILE_OR_URL... [--format vtt|srt] [--model NAME]\n"
               "                 [--output DIR] [--overwrite]\n"
               "       parlotext [FILE_OR_URL...]\n"
               "       parlotext --help\n"
               "       parlotext --version\n"
               "\n"
               "Turns the speech in each recording into subtitles through Replicate.\n"
               "Without --convert the window opens, with the file given in its address field\n"
               "(several files go into its queue); the toolkit's own options (-style NAME,\n"
               "-platform NAME, -reverse...) are accepted.\n"
               "\n"
               "  --convert        convert the files and web addresses that follow\n"
               "  --format FORMAT  vtt (the default) or srt\n"
               "  --model NAME     the model size, %2 by default:\n"
               "                   %1\n"
               "  --output DIR     write the subtitles into DIR instead of beside each file\n"
               "  --overwrite      replace existing subtitle files instead of choosing a\n"
               "                   free \" (n)\" name\n"
               "  --help           show this text\n"
               "  --version        show the program's version\n"
               "\n"
               "The API key comes from the environment variable REPLICATE_API_TOKEN, or else\n"
               "from the key saved by the program's window.\n"
               "Written files are printed on standard output, one per line; progress and\n"
               "failures go to standard error. A file whose subtitles cannot be written where\n"
               "asked fails before anything is uploaded; subtitles that can no longer be\n"
               "written there at the end go to the program's data folder instead.\n"
               "When stopped, the running predictions are canceled and the uploads removed\n"
               "first; stopping a second time ends at once.\n"
               "\n"
               "Exit status:\n"
               "  0    all converted\n"
               "  1    some failed, or were written to the data folder instead\n"
               "  2    bad usage or no API key\n"
               "  129  stopped by SIGHUP (the terminal closed)\n"
               "  130  stopped by Ctrl+C (SIGINT)\n"
               "  143  stopped by SIGTERM\n")
        .arg(ModelNames().join(QStringLiteral(", ")), kDefaultModelName);
}

namespace {

// The name is compared whole with the argument once its dashes are removed; takesValue drops the
// following argument as well, as the option's value.
struct ToolkitOption {
    const char* name; // without its leading dash or dashes
    bool takesValue;
};

// The options that the toolkit's application object takes out of the arguments, with one
// dash or two: its own, those of its widgets, and those of the X11 window system.
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowtitle", true},
    {"qwindowicon", true},     {"geometry", true},
    {"title", true},           {"icon", true},
    {"display", true},         {"name", true},
    {"visual", true},          {"session", true},
    {"style", true},           {"stylesheet", true},
    {"reverse", false},        {"testability", false},
    {"widgetcount", false},    {"sync", false},
};

// The options that carry their value after "=".
constexpr const char* kToolkitValueOptions[] = {"style=", "stylesheet=", "qmljsdebugger="};

} // namespace

QStringList WithoutToolkitOptions(const QStringList& arguments)
{
    // Arguments keep their order. For ["-style", "fusion", "a.mp3", "--convert"] the result is
    // ["a.mp3", "--convert"]: "style" takes a value, and "convert" is in neither table.
    QStringList kept;
    kept.reserve(arguments.size());
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // "--" and everything after it are kept as they are, so ParseCommandLine still sees the
        // end of its options and treats what follows as sources.
        if (argument == QLatin1String("--")) {
            kept.append(arguments.mid(i));
            break;
        }
        if (!argument.startsWith(QLatin1Char('-'))) {
            kept.append(argument);
            continue;
        }
        // One dash or two name the same option. A lone "-" gives an empty name, which matches no
        // entry, so it is kept.
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        bool toolkit = false;
        // A prefix match catches the "=" forms, e.g. "--style=fusion" or "-stylesheet=a.qss". The
        // value is part of the argument, so nothing more is skipped.
        for (const char* prefix : kToolkitValueOptions)
            toolkit = toolkit || name.startsWith(QLatin1String(prefix));
        for (const ToolkitOption& option : kToolkitOptions) {
            if (name == QLatin1String(option.name)) {
                toolkit = true;
                if (option.takesValue)
                    ++i; // its value
                break;
            }
        }
        if (!toolkit)
            kept.append(argument);
    }
    return kept;
}

bool WantsCommandLine(int argc, char** argv)
{
    QStringList arguments;
    // argv[0] is the program path and is skipped; decodeName turns the bytes into text using the
    // local file-name encoding.
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    // Help, version, convert and bad usage all go to the command line, so a usage error is printed
    // there instead of opening the window.
    return ParseCommandLine(WithoutToolkitOptions(arguments)).action !=
           CommandLine::Action::OpenWindow;
}

QStringList WindowFilesToOpen(const QStringList& applicationArguments)
{
    // mid(1) drops the program path. Any action other than OpenWindow, a usage error included,
    // opens no files.
    const CommandLine line = ParseCommandLine(WithoutToolkitOptions(applicationArguments.mid(1)));
    return line.action == CommandLine::Action::OpenWindow ? line.sources : QStringList();
}

namespace {

CommandLine badUsage(const QString& error)
{
    CommandLine line;
    line.action = CommandLine::Action::BadUsage;
    line.error = error;
    return line;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    line.modelName = kDefaultModelName;
    bool convert = false;
    bool help = false;
    bool version = false;
    bool formatGiven = false;
    bool modelGiven = false;
    bool outputGiven = false;
    bool optionsEnded = false;
    QStringList sources;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // After "--", and for any argument without a leading dash (or a lone "-"), the argument is
        // a source.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            sources.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = argument;
        QString value;
        bool hasValue = false;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Only the "--name=value" form is split. "-h=x" stays whole and falls through to "unknown
        // option".
        if (argument.startsWith(QLatin1String("--")) && equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
            hasValue = true;
        }
        // Takes the next argument as the value even when it starts with a dash: "--output
        // --convert" sets the folder to "--convert" and consumes that argument.
        const auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= arguments.size())
                return false;
            value = arguments.at(++i);
            return true;
        };
        // A flag given as "--convert=yes" is refused. Repeating a flag is allowed, while each
        // value option is refused the second time it appears.
        const auto flag = [&](bool& seen) {
            if (hasValue)
                return false;
            seen = true;
            return true;
        };

        if (name == QLatin1String("--convert")) {
            if (!flag(convert))
                return badUsage(QStringLiteral("--convert takes no value"));
        } else if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            if (!flag(help))
                return badUsage(QStringLiteral("--help takes no value"));
        } else if (name == QLatin1String("--version")) {
            if (!flag(version))
                return badUsage(QStringLiteral("--version takes no value"));
        } else if (name == QLatin1String("--overwrite")) {
            if (!flag(line.overwrite))
                return badUsage(QStringLiteral("--overwrite takes no value"));
        } else if (name == QLatin1String("--format")) {
            if (formatGiven)
                return badUsage(QStringLiteral("--format is given twice"));
            if (!takeValue())
                return badUsage(QStringLiteral("--format needs a value: vtt or srt"));
            formatGiven = true;
            // The format is matched without regard to case ("VTT" is accepted), but an error
            // message quotes the value as the user typed it.
            const QString format = value.toLower();
            if (format == QLatin1String("vtt"))
                line.vtt = true;
            else if (format == QLatin1String("srt"))
                line.vtt = false;
            else
                return badUsage(QStringLiteral("unknown format \"%1\"; use vtt or srt").arg(value));
        } else if (name == QLatin1String("--model")) {
            if (modelGiven)
                return badUsage(QStringLiteral("--model is given twice"));
            if (!takeValue())
                return badUsage(QStringLiteral("--model needs a value"));
            modelGiven = true;
            if (!IsModelName(value))
                return badUsage(QStringLiteral("unknown model \"%1\"; use one of: %2")
                                    .arg(value, ModelNames().join(QStringLiteral(", "))));
            line.modelName = value;
        } else if (name == QLatin1String("--output")) {
            if (outputGiven)
                return badUsage(QStringLiteral("--output is given twice"));
            if (!takeValue() || value.isEmpty())
                return badUsage(QStringLiteral("--output needs a folder"));
            outputGiven = true;
            line.outputFolder = value;
        } else {
            return badUsage(QStringLiteral("unknown option \"%1\"").arg(argument));
        }
    }

    // Help wins over version, and both win over everything else: "--convert --help" with no
    // sources gives Help, not a usage error.
    if (help) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (version) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    // The conversion options only count with --convert; without it, any of them is a usage error.
    if (!convert) {
        if (formatGiven || modelGiven || outputGiven || line.overwrite)
            return badUsage(
                QStringLiteral("--format, --model, --output and --overwrite go with --convert"));
        // Files alone are for the window, as the desktop's "Open with" passes them.
        sources.removeAll(QString());
        line.action = CommandLine::Action::OpenWindow;
        line.sources = sources;
        return line;
    }
    if (sources.isEmpty())
        return badUsage(QStringLiteral("--convert needs at least one file or web address"));

    // Sources are compared by SourceIdentity. The first one with a given identity is converted;
    // later ones go to repeated and do not cause an error, so "a.mp3 a.mp3" converts a single
    // file.
    QSet<QString> seen;
    seen.reserve(sources.size());
    for (const QString& source : std::as_const(sources)) {
        if (source.isEmpty())
            return badUsage(QStringLiteral("an empty file name was given"));
        const QString identity = SourceIdentity(source);
        if (seen.contains(identity)) {
            line.repeated.append(source);
            continue;
        }
        seen.insert(identity);
        line.sources.append(source);
    }
    line.action = CommandLine::Action::Convert;
    return line;
}
