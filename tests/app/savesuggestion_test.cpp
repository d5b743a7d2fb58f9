#include "app/savesuggestion.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Folders named in the cases: {rec} holds the recording, {last} was saved to before, {gone}
// no longer exists, {docs} is the documents folder.
struct SuggestionCase {
    const char* name;
    const char* source;
    bool vtt;
    const char* lastSaveFolder;
    const char* expected;
};

class SuggestedSavePathTest : public ::testing::TestWithParam<SuggestionCase> {
protected:
    QString expand(const char* text) const
    {
        // Each placeholder becomes a path under the root, so "{rec}/talk.mp3" turns into
        // <root>/rec/talk.mp3, and "" stays empty, meaning no last save folder.
        QString expanded = QString::fromUtf8(text);
        expanded.replace(QStringLiteral("{rec}"), m_root.filePath(QStringLiteral("rec")));
        expanded.replace(QStringLiteral("{last}"), m_root.filePath(QStringLiteral("last")));
        expanded.replace(QStringLiteral("{gone}"), m_root.filePath(QStringLiteral("gone")));
        expanded.replace(QStringLiteral("{docs}"), m_root.filePath(QStringLiteral("docs")));
        return expanded;
    }

    void SetUp() override
    {
        for (const char* folder : {"rec", "last", "docs"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QString::fromLatin1(folder)));
    }

    QTemporaryDir m_root;
};

TEST_P(SuggestedSavePathTest, NamesTheRecordingInTheRightFolder)
{
    const SuggestionCase& c = GetParam();
    EXPECT_EQ(
        SuggestedSavePath(expand(c.source), c.vtt, expand(c.lastSaveFolder), expand("{docs}")),
        expand(c.expected));
}

// The last argument names each generated test after its case's name field, so a failure reports,
// for example, Cases/SuggestedSavePathTest.WebAddress/... instead of a bare index.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestedSavePathTest,
    ::testing::Values(
        SuggestionCase{"LocalVtt", "{rec}/talk.mp3", true, "", "{rec}/talk.vtt"},
        SuggestionCase{"LocalSrt", "{rec}/talk.mp3", false, "", "{rec}/talk.srt"},
        SuggestionCase{"OnlyTheLastExtensionGoes", "{rec}/talk.final.mp4", true, "",
                       "{rec}/talk.final.vtt"},
        SuggestionCase{"NoExtension", "{rec}/talk", false, "", "{rec}/talk.srt"},
        SuggestionCase{"FileAddress", "file://{rec}/my%20talk.mp3", true, "", "{rec}/my talk.vtt"},
        SuggestionCase{"LastFolderWins", "{rec}/talk.mp3", true, "{last}", "{last}/talk.vtt"},
        SuggestionCase{"VanishedLastFolderFallsBack", "{rec}/talk.mp3", true, "{gone}",
                       "{rec}/talk.vtt"},
        SuggestionCase{"RecordingFolderGone", "{gone}/talk.mp3", true, "", "{docs}/talk.vtt"},
        SuggestionCase{"WebAddress", "https://files.example/media/talk%20one.mp3?x=1#t", false, "",
                       "{docs}/talk one.srt"},
        SuggestionCase{"WebAddressAndLastFolder", "https://files.example/a/talk.mp3", true,
                       "{last}", "{last}/talk.vtt"},
        SuggestionCase{"WebAddressWithoutFileName", "https://files.example/", true, "",
                       "{docs}/subtitles.vtt"},
        SuggestionCase{"WebAddressSlashInName", "https://files.example/a%2Fb.mp3", true, "",
                       "{docs}/b.vtt"},
        SuggestionCase{"Empty", "   ", true, "", "{docs}/subtitles.vtt"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
