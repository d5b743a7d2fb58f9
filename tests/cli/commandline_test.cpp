// Reading the command line, and where the key comes from.
#include "cli/commandline.h"
#include "cli/commandlineprogram.h"

#include "platform/inifile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Action = CommandLine::Action;

// The defaults equal what a plain --convert gives: vtt, model base, no output folder, no
// overwrite. A case spells out only the fields up to the last one it changes, in member order.
struct ParseCase {
    const char* name;
    QStringList arguments;
    Action action;
    QStringList sources = {};
    bool vtt = true;
    QString model = QStringLiteral("base");
    QString output = {};
    bool overwrite = false;
    QString errorPart = {}; // with BadUsage: a part of the message
};

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

// Checks the action first and prints the parser's error if it differs; BadUsage cases then check
// only the message, OpenWindow cases only the sources, and other actions such as Help and Version
// nothing more.
TEST_P(ParseCommandLineTest, Reads)
{
    const ParseCase& c = GetParam();
    const CommandLine line = ParseCommandLine(c.arguments);
    ASSERT_EQ(line.action, c.action) << line.error.toStdString();
    if (c.action == Action::BadUsage) {
        EXPECT_TRUE(line.error.contains(c.errorPart)) << line.error.toStdString();
        return;
    }
    if (c.action == Action::OpenWindow) {
        EXPECT_EQ(line.sources, c.sources);
        return;
    }
    if (c.action != Action::Convert)
        return;
    EXPECT_EQ(line.sources, c.sources);
    EXPECT_EQ(line.vtt, c.vtt);
    EXPECT_EQ(line.modelName, c.model);
    EXPECT_EQ(line.outputFolder, c.output);
    EXPECT_EQ(line.overwrite, c.overwrite);
}

// Builds a QStringList from UTF-8 C strings, keeping the case tables short.
const auto S = [](std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
};

// Examples: "equals_form" shows --format=SRT accepted in any case and options given before
// --convert, while "model_case" shows model names must match exactly ("Base" is rejected).
// "help_wins" shows --help overrides --convert wherever it stands, and after "--" an argument like
// "--odd name.mp3" is taken as a file. The last argument names each generated test after its
// case's name field, so names must be valid test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    ::testing::Values(ParseCase{"plain", S({"--convert", "a.mp3", "b.mp3"}), Action::Convert,
                                S({"a.mp3", "b.mp3"})},
                      ParseCase{"all_options",
                                S({"--convert", "a.mp3", "--format", "srt", "--model", "small.en",
                                   "--output", "out", "--overwrite"}),
                                Action::Convert, S({"a.mp3"}), false, QStringLiteral("small.en"),
                                QStringLiteral("out"), true},
                      ParseCase{"equals_form",
                                S({"--format=SRT", "--model=tiny", "--convert", "a.mp3"}),
                                Action::Convert, S({"a.mp3"}), false, QStringLiteral("tiny")},
                      ParseCase{"dash_dash", S({"--convert", "--", "--odd name.mp3"}),
                                Action::Convert, S({"--odd name.mp3"})},
                      ParseCase{"newline_in_name", S({"--convert", "two\nlines.mp3"}),
                                Action::Convert, S({"two\nlines.mp3"})},
                      ParseCase{"web_address", S({"--convert", "https://media.example/a.mp3"}),
                                Action::Convert, S({"https://media.example/a.mp3"})},
                      ParseCase{"help_wins", S({"--convert", "a.mp3", "--help"}), Action::Help, {}},
                      ParseCase{"version", S({"--version"}), Action::Version, {}},
                      ParseCase{"format_xml",
                                S({"--convert", "a.mp3", "--format", "xml"}),
                                Action::BadUsage,
                                {},
                                true,
                                {},
                                {},
                                false,
                                QStringLiteral("\"xml\"")},
                      ParseCase{"model_huge",
                                S({"--convert", "a.mp3", "--model", "huge"}),
                                Action::BadUsage,
                                {},
                                true,
                                {},
                                {},
                                false,
                                QStringLiteral("\"huge\"")},
                      ParseCase{"model_case",
                                S({"--convert", "a.mp3", "--model", "Base"}),
                                Action::BadUsage,
                                {},
                                true,
                                {},
                                {},
                                false,
                                QStringLiteral("\"Base\"")},
                      ParseCase{"format_without_value",
                                S({"--convert", "a.mp3", "--format"}),
                                Action::BadUsage,
                                {},
                                true,
                                {},
                                {},
                                false,
                                QStringLiteral("--format")},
                      ParseCase{"format_twice",
                                S({"--convert", "a.mp3", "--format", "srt", "--format=vtt"}),
                                Action::BadUsage,
                                {},
                                true,
                                {},
                                {},
                                false,
                                QStringLiteral("twice")},
                      ParseCase{"unknown_option",
                                S({"--convert", "a.mp3", "--fast"}),
                                Action::BadUsage,
                                {},
                                true,
                                {},
                                {},
                                false,
                                QStringLiteral("--fast")},
                      ParseCase{"no_sources",
                                S({"--convert"}),
                                Action::BadUsage,
                                {},
                                true,
                                {},
                                {},
                                false,
                                QStringLiteral("at least one")},
                      ParseCase{"files_without_convert_open_the_window",
                                S({"a.mp3", "https://media.example/b.mp3"}), Action::OpenWindow,
                                S({"a.mp3", "https://media.example/b.mp3"})},
                      ParseCase{"nothing_opens_the_window", S({}), Action::OpenWindow, {}},
                      ParseCase{"format_without_convert",
                                S({"a.mp3", "--format", "srt"}),
                                Action::BadUsage,
                                {},
                                true,
                                {},
                                {},
                                false,
                                QStringLiteral("go with --convert")},
                      ParseCase{"empty_name",
                                S({"--convert", ""}),
                                Action::BadUsage,
                                {},
                                true,
                                {},
                                {},
                                false,
                                QStringLiteral("empty")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseCommandLineTest, TheSameFileNamedTwiceIsConvertedOnce)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.mp3"));
    // The same file given three ways: as a path, through "/./", and as the path again.
    const CommandLine line = ParseCommandLine(
        {QStringLiteral("--convert"), path, folder.path() + QStringLiteral("/./a.mp3"), path});
    ASSERT_EQ(line.action, Action::Convert);
    // Only the first mention stays a source; the other two land in repeated, so it has size 2.
    EXPECT_EQ(line.sources, QStringList{path});
    EXPECT_EQ(line.repeated.size(), 2);
}

// Checks that 10000 distinct names stay sources and that the one repeat, part17, is the only entry
// in repeated.
TEST(ParseCommandLineTest, TenThousandFiles)
{
    QStringList arguments{QStringLiteral("--convert")};
    for (int i = 0; i < 10000; ++i)
        arguments.append(QStringLiteral("/recordings/part%1.mp3").arg(i));
    arguments.append(QStringLiteral("/recordings/part17.mp3"));
    const CommandLine line = ParseCommandLine(arguments);
    ASSERT_EQ(line.action, Action::Convert);
    EXPECT_EQ(line.sources.size(), 10000);
    EXPECT_EQ(line.repeated, QStringList{QStringLiteral("/recordings/part17.mp3")});
}

// Which start the arguments choose, and what each start makes of them: the toolkit's own
// options never reach the command line's parser, and files alone open the window.
struct StartCase {
    const char* name;
    // The program's name is added by the test itself.
    QStringList arguments; // without the program's name
    bool commandLine;
    QStringList windowFiles = {};    // with the window: the files it opens
    QStringList commandSources = {}; // with --convert: the files converted
    // Checked only when commandLine is true.
    Action commandAction = Action::BadUsage;
};

class ChooseStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ChooseStartTest, Chooses)
{
    const StartCase& c = GetParam();
    // Builds a C-style argv as main receives it: the program name first, each argument encoded
    // with QFile::encodeName, then a null pointer. The QByteArrays in encoded must outlive argv,
    // which points into their data.
    std::vector<QByteArray> encoded{QByteArrayLiteral("parlotext")};
    for (const QString& argument : c.arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // argc counts the program name, so it is the size of encoded and leaves out the null pointer.
    EXPECT_EQ(WantsCommandLine(static_cast<int>(encoded.size()), argv.data()), c.commandLine);
    if (c.commandLine) {
        // The toolkit's options are removed before the command line's parser sees the arguments.
        const CommandLine line = ParseCommandLine(WithoutToolkitOptions(c.arguments));
        EXPECT_EQ(line.action, c.commandAction) << line.error.toStdString();
        EXPECT_EQ(line.sources, c.commandSources);
    } else {
        // This function gets the program name as its first element, as the window's start would
        // pass it.
        EXPECT_EQ(WindowFilesToOpen(QStringList{QStringLiteral("parlotext")} + c.arguments),
                  c.windowFiles);
    }
}

// Examples: in "toolkit_options_with_values", -style fusion, -platform offscreen, --platformtheme
// gtk3 and -qwindowgeometry 640x480 each drop out with their value, leaving a.mp3 and b.mp3 for
// the window. "--platform=offscreen" is not treated as the toolkit's option, so it chooses the
// command line, where it is bad usage.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseStartTest,
    ::testing::Values(
        StartCase{"nothing", S({}), false},
        StartCase{"open_with_one_file", S({"/home/u/talk.mp3"}), false, S({"/home/u/talk.mp3"})},
        StartCase{"several_files", S({"a.mp3", "b.mp3"}), false, S({"a.mp3", "b.mp3"})},
        StartCase{"toolkit_options_with_values",
                  S({"-style", "fusion", "a.mp3", "-platform", "offscreen", "--platformtheme",
                     "gtk3", "-qwindowgeometry", "640x480", "b.mp3"}),
                  false, S({"a.mp3", "b.mp3"})},
        StartCase{"toolkit_flags_and_equals",
                  S({"-reverse", "-stylesheet=look.qss", "--style=fusion", "a.mp3"}), false,
                  S({"a.mp3"})},
        StartCase{"dash_dash_keeps_a_file_named_like_an_option", S({"--", "-style"}), false,
                  S({"-style"})},
        StartCase{"convert_among_toolkit_options",
                  S({"-style", "fusion", "--convert", "a.mp3", "-reverse"}),
                  true,
                  {},
                  S({"a.mp3"}),
                  Action::Convert},
        StartCase{"help_after_platform",
                  S({"-platform", "offscreen", "--help"}),
                  true,
                  {},
                  {},
                  Action::Help},
        StartCase{"version", S({"--version"}), true, {}, {}, Action::Version},
        StartCase{"unknown_long_option", S({"--colour", "a.mp3"}), true, {}, {}, Action::BadUsage},
        StartCase{"unknown_short_option", S({"-x"}), true, {}, {}, Action::BadUsage},
        StartCase{"platform_with_equals_is_not_the_toolkits",
                  S({"--platform=offscreen"}),
                  true,
                  {},
                  {},
                  Action::BadUsage},
        StartCase{"format_without_convert",
                  S({"--format", "srt", "a.mp3"}),
                  true,
                  {},
                  {},
                  Action::BadUsage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsageTextTest, NamesEveryExitStatus)
{
    const QString usage = UsageText();
    // Each exit status must appear as two spaces, the number and a space, the form of a column in
    // the usage text.
    for (const char* status : {"  0 ", "  1 ", "  2 ", "  129 ", "  130 ", "  143 "})
        EXPECT_TRUE(usage.contains(QLatin1String(status))) << status;
    EXPECT_TRUE(usage.contains(QStringLiteral("SIGTERM")));
    EXPECT_TRUE(usage.contains(QStringLiteral("SIGHUP")));
    EXPECT_TRUE(usage.contains(QStringLiteral("Ctrl+C")));
}

// An empty environment value or one of spaces falls through to the key saved under Settings, which
// is returned without its surrounding spaces; any other environment value wins over the saved one.
TEST(FindApiKeyTest, EnvironmentFirstThenSettings)
{
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("settings.ini"));
    // With neither an environment value nor a settings file, the result is an empty string.
    EXPECT_EQ(FindApiKey({}, ini), QString());
    IniFile(ini).writeString(QStringLiteral("Settings"), QStringLiteral("Key"),
                             QStringLiteral(" r8_saved "));
    EXPECT_EQ(FindApiKey({}, ini), QStringLiteral("r8_saved"));
    EXPECT_EQ(FindApiKey(QStringLiteral("   "), ini), QStringLiteral("r8_saved"));
    EXPECT_EQ(FindApiKey(QStringLiteral("r8_env"), ini), QStringLiteral("r8_env"));
}

} // namespace
