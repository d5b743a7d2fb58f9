// Where a program run from its build folder and one installed under a prefix find their
// shipped files and keep their settings.
#include "app/startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test builds folders under a fresh temporary root, and path() joins relative names onto that
// root.
class InstalledLayoutTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return m_root.filePath(relative); }
    void makeFolder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    // Opening for writing creates an empty file, which is closed when file goes out of scope.
    void makeFile(const QString& relative)
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_root;
};

// Each case lists the folders and files to create under the root, the program folder, the entry
// searched for, and the folder expected to hold that entry.
struct ShippedCase {
    const char* name;
    std::vector<const char*> folders;
    std::vector<const char*> files;
    const char* programFolder;
    const char* entry;
    const char* expected;
};

class ShippedFilesFolderTest : public InstalledLayoutTest,
                               public ::testing::WithParamInterface<ShippedCase> {};

TEST_P(ShippedFilesFolderTest, FindsTheFolderThatHoldsTheEntry)
{
    const ShippedCase& c = GetParam();
    for (const char* folder : c.folders)
        makeFolder(QString::fromUtf8(folder));
    for (const char* file : c.files)
        makeFile(QString::fromUtf8(file));
    // Both sides are cleaned so that trailing slashes and dot segments do not affect the
    // comparison.
    EXPECT_EQ(QDir::cleanPath(ShippedFilesFolder(path(QString::fromUtf8(c.programFolder)),
                                                 QString::fromUtf8(c.entry))),
              QDir::cleanPath(path(QString::fromUtf8(c.expected))));
}

// Together the cases fix the search order. The program folder wins if it holds the entry.
// Otherwise the program's own folder under the sibling share folder is used. If neither has the
// entry, the program folder is kept. A share folder under another name never counts.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ShippedFilesFolderTest,
    ::testing::Values(ShippedCase{"BuildFolderWithLanguagesBesideTheProgram",
                                  {"build/Languages", "share/parlotext/Languages"},
                                  {},
                                  "build",
                                  "Languages",
                                  "build"},
                      ShippedCase{"InstalledProgramFindsShareParlotext",
                                  {"usr/bin", "usr/share/parlotext/Languages"},
                                  {},
                                  "usr/bin",
                                  "Languages",
                                  "usr/share/parlotext"},
                      ShippedCase{"InstalledLicence",
                                  {"usr/bin", "usr/share/parlotext"},
                                  {"usr/share/parlotext/license.txt"},
                                  "usr/bin",
                                  "license.txt",
                                  "usr/share/parlotext"},
                      ShippedCase{"LicenceBesideTheProgramWins",
                                  {"usr/bin", "usr/share/parlotext"},
                                  {"usr/bin/license.txt", "usr/share/parlotext/license.txt"},
                                  "usr/bin",
                                  "license.txt",
                                  "usr/bin"},
                      ShippedCase{"NeitherHasItKeepsTheProgramFolder",
                                  {"usr/bin", "usr/share/parlotext"},
                                  {},
                                  "usr/bin",
                                  "Languages",
                                  "usr/bin"},
                      ShippedCase{"AnotherProgramsShareFolderIsNotOurs",
                                  {"usr/bin", "usr/share/other/Languages"},
                                  {},
                                  "usr/bin",
                                  "Languages",
                                  "usr/bin"}),
    [](const ::testing::TestParamInfo<ShippedCase>& info) { return info.param.name; });

TEST_F(InstalledLayoutTest, InstalledProgramKeepsSettingsPerUserEvenWhereItMayWrite)
{
    // The temporary prefix is writable, as /usr/bin is for root.
    makeFolder(QStringLiteral("usr/bin"));
    makeFolder(QStringLiteral("usr/share/parlotext"));
    makeFolder(QStringLiteral("home/.config"));
    // A bin folder with the program's own share folder beside it counts as installed.
    ASSERT_TRUE(IsInstalledProgramFolder(path(QStringLiteral("usr/bin"))));

    // The arguments are the program folder, the per-user config root, and two names that become
    // nested folders under that root.
    const QString folder =
        ChooseDataFolder(path(QStringLiteral("usr/bin")), path(QStringLiteral("home/.config")),
                         QStringLiteral("QUILLON"), QStringLiteral("Parlotext"));

    // The result ends with a slash and must already exist when it is returned.
    EXPECT_EQ(folder, path(QStringLiteral("home/.config/QUILLON/Parlotext/")));
    EXPECT_TRUE(QDir(folder).exists());
    // No chk.tmp may remain in the program folder, and that folder is not used for settings even
    // though the test can write there.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("usr/bin/chk.tmp"))));
}

TEST_F(InstalledLayoutTest, ProgramRunFromItsOwnFolderKeepsSettingsBesideIt)
{
    // A bin folder without share/parlotext beside it is not an installation.
    makeFolder(QStringLiteral("portable/bin"));
    makeFolder(QStringLiteral("home/.config"));
    ASSERT_FALSE(IsInstalledProgramFolder(path(QStringLiteral("portable/bin"))));

    const QString folder =
        ChooseDataFolder(path(QStringLiteral("portable/bin")), path(QStringLiteral("home/.config")),
                         QStringLiteral("QUILLON"), QStringLiteral("Parlotext"));

    // A portable program keeps its settings in its own folder, returned as an absolute path with a
    // trailing slash, and creates nothing under the config root.
    EXPECT_EQ(folder, QDir(path(QStringLiteral("portable/bin"))).absolutePath() + QLatin1Char('/'));
    EXPECT_FALSE(QDir(path(QStringLiteral("home/.config/QUILLON"))).exists());
}

} // namespace
