/*
 * Runs the program's command-line mode without a window. RunCommandLine decodes the raw arguments,
 * drops the toolkit's options and parses the rest. It answers help, version and usage errors at
 * once. For a conversion it checks the output folder, chooses the data folder from the
 * executable's identity and finds the API key, in that order. Only then does it hand the parsed
 * line and a ConvertSetup to RunConvertCommand. The overload that takes Endpoints replaces the
 * service's hosts; the plain one passes the compiled-in ones.
 */
#include "cli/commandlineprogram.h"

#include "app/startup.h"
#include "cli/commandline.h"
#include "cli/convertcommand.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/versionresource.h"
#include "subtitles/textbytes.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

QString FindApiKey(const QString& environmentValue, const QString& settingsIniPath)
{
    // The environment wins over a saved key. A value of only white space counts as none, so the
    // saved key is read instead.
    const QString fromEnvironment = Utf8Trim(environmentValue);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // readString answers an optional; an absent value gives an empty string, which the caller
    // reports with MissingKeyText.
    const auto saved =
        IniFile(settingsIniPath).readString(QStringLiteral("Settings"), QStringLiteral("Key"));
    return saved ? Utf8Trim(*saved) : QString();
}

QString MissingKeyText(const QString& settingsIniPath)
{
    // %1 is the token page of the compiled-in endpoints, even when RunCommandLine was given
    // others. %2 is the same settings path that FindApiKey read.
    return QStringLiteral(
               "parlotext: no API key for replicate.com.\n"
               "Get one at %1 and give it in one of two ways:\n"
               "  export REPLICATE_API_TOKEN=r8_...   (for this shell and the scripts it runs)\n"
               "  or enter it once in Parlotext's window (Conversion > Settings), which keeps "
               "it in\n  %2\n")
        .arg(Endpoints::compiledIn().replicateTokenPage().toString(), settingsIniPath);
}

namespace {

AppIdentity identityOrDefault()
{
    // The identity names the data folder. When the version data cannot be read (an exception),
    // fixed company and product names are used, so a folder can still be chosen.
    try {
        return ReadAppIdentity(QCoreApplication::applicationFilePath());
    } catch (const std::exception&) {
        AppIdentity identity;
        identity.AppCompany = QStringLiteral("QUILLON");
        identity.AppProduct = QStringLiteral("Parlotext");
        return identity;
    }
}

QString versionText()
{
    const QString file = QCoreApplication::applicationFilePath();
    try {
        // Both reads may throw. The product name comes from the string data and the four numbers
        // from the fixed version, giving a line such as the name followed by 1.2.3.4.
        const TEXEVersionData data = ReadEXEVersionData(file);
        const FixedFileVersion fixed = ReadEXEFixedVersion(file);
        return QStringLiteral("%1 %2.%3.%4.%5\n")
            .arg(data.ProductName)
            .arg(fixed.major)
            .arg(fixed.minor)
            .arg(fixed.build)
            .arg(fixed.revision);
    } catch (const std::exception& error) {
        // The version request still exits with status 0 when the data cannot be read; the reason
        // appears in the line itself.
        return QStringLiteral("Parlotext (version unknown: %1)\n")
            .arg(QString::fromUtf8(error.what()));
    }
}

} // namespace

int RunCommandLine(int argc, char** argv)
{
    return RunCommandLine(argc, argv, Endpoints::compiledIn());
}

int RunCommandLine(int argc, char** argv, const Endpoints& endpoints)
{
    // A core application, not a window application, so no display is needed. It must exist before
    // applicationFilePath and the event loop are used further down.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Parlotext"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // File names are taken as the system encodes them, not as the locale decodes text.
    QStringList arguments;
    arguments.reserve(argc);
    // Starting at 1 skips the program name, which ParseCommandLine expects to be absent.
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    // The toolkit's own options are the window's; the command line passes over them.
    const CommandLine line = ParseCommandLine(WithoutToolkitOptions(arguments));

    switch (line.action) {
    case CommandLine::Action::Help:
        out << UsageText() << Qt::flush;
        return ExitAllConverted;
    case CommandLine::Action::Version:
        out << versionText() << Qt::flush;
        return ExitAllConverted;
    // Reached when sources alone, or nothing, remain after the toolkit's options are removed. It
    // exits with the usage status 2.
    case CommandLine::Action::OpenWindow:
        // Only the window opens files; here there is nothing to do.
        err << "parlotext: nothing to do\n\n" << UsageText() << Qt::flush;
        return ExitBadUsage;
    case CommandLine::Action::BadUsage:
        // The error is escaped, so a control character in an argument cannot split the report over
        // several lines.
        err << "parlotext: " << PrintableText(line.error) << "\n\n" << UsageText() << Qt::flush;
        return ExitBadUsage;
    case CommandLine::Action::Convert:
        break;
    }

    // Every mistake of the command line is reported before the key is looked for.
    if (!line.outputFolder.isEmpty()) {
        // Checked before the key lookup, so a bad folder is reported as bad usage even when there
        // is no key. RunConvertCommand repeats the same check.
        const QString problem = OutputFolderProblem(line.outputFolder);
        if (!problem.isEmpty()) {
            err << "parlotext: " << problem << "\n\n" << UsageText() << Qt::flush;
            return ExitBadUsage;
        }
    }

    const AppIdentity identity = identityOrDefault();
    const QString dataFolder = ChooseDataFolder(ProgramFolder(), RoamingAppDataFolder(),
                                                identity.AppCompany, identity.AppProduct);
    // A plain concatenation, so the data folder is taken to end in a separator.
    const QString settingsIni = dataFolder + QStringLiteral("settings.ini");
    ConvertSetup setup;
    setup.endpoints = endpoints;
    setup.dataFolder = dataFolder;
    setup.apiKey = FindApiKey(qEnvironmentVariable("REPLICATE_API_TOKEN"), settingsIni);
    // A missing key exits with status 2, and nothing is uploaded.
    if (setup.apiKey.isEmpty()) {
        err << MissingKeyText(settingsIni) << Qt::flush;
        return ExitBadUsage;
    }
    return RunConvertCommand(line, setup, out, err);
}
