// Finished subtitles are written where asked, else in the data folder, else in the system's
// temporary folder; never thrown away.
#include "jobs/subtitlefallback.h"

#include "subtitles/subtitlefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSubtitles = QStringLiteral("WEBVTT\n\n00:00.000 --> 00:02.000\nWords\n");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class SubtitleFallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // A file where a folder is expected: no one, root included, can write under it.
        QFile blocker(path(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    // What WriteSubtitleFile makes of the subtitles under that name.
    QByteArray expectedBytes(const QString& name) const
    {
        const QString reference = path(QStringLiteral("reference-") + name);
        EXPECT_TRUE(WriteSubtitleFile(reference, kSubtitles).isEmpty());
        return readAll(reference);
    }

    QTemporaryDir folder;
};

TEST_F(SubtitleFallbackTest, WrittenWhereAskedWhenItCan)
{
    const QString wanted = path(QStringLiteral("talk.vtt"));
    const SubtitleWriteResult result =
        WriteSubtitlesOrFallback(kSubtitles, wanted, path(QStringLiteral("data")));
    EXPECT_EQ(result.writtenPath, wanted);
    EXPECT_FALSE(result.fellBack);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(readAll(wanted), expectedBytes(QStringLiteral("talk.vtt")));
    EXPECT_FALSE(QDir(path(QStringLiteral("data"))).exists());
}

TEST_F(SubtitleFallbackTest, AFolderThatCannotTakeThemGivesWayToTheDataFolder)
{
    // The data folder does not exist yet, and already holds a file of that name once made.
    const QString data = path(QStringLiteral("data/nested"));
    const QString wanted = path(QStringLiteral("blocker/talk.srt"));
    SubtitleWriteResult first = WriteSubtitlesOrFallback(kSubtitles, wanted, data);
    EXPECT_EQ(first.writtenPath, QDir(data).filePath(QStringLiteral("talk.srt")));
    EXPECT_TRUE(first.fellBack);
    EXPECT_TRUE(first.error.contains(QDir::toNativeSeparators(wanted)))
        << first.error.toStdString();
    EXPECT_EQ(readAll(first.writtenPath), expectedBytes(QStringLiteral("talk.srt")));

    const SubtitleWriteResult second = WriteSubtitlesOrFallback(kSubtitles, wanted, data);
    EXPECT_EQ(second.writtenPath, QDir(data).filePath(QStringLiteral("talk (2).srt")));
    EXPECT_TRUE(second.fellBack);
    // The first is kept as it was.
    EXPECT_EQ(readAll(first.writtenPath), expectedBytes(QStringLiteral("talk.srt")));
}

TEST_F(SubtitleFallbackTest, EachPlaceIsTriedInTurnAndEveryFailureNamed)
{
    QStringList tried;
    const auto failing = [&](const QString& target, const QString& subtitles) {
        EXPECT_EQ(subtitles, kSubtitles);
        tried.append(target);
        return QStringLiteral("Cannot create file \"%1\". Disk full").arg(target);
    };
    const QString wanted = path(QStringLiteral("talk.vtt"));
    const QString data = path(QStringLiteral("data"));
    const SubtitleWriteResult result = WriteSubtitlesOrFallback(kSubtitles, wanted, data, failing);
    EXPECT_TRUE(result.writtenPath.isEmpty());
    EXPECT_FALSE(result.fellBack);
    ASSERT_EQ(tried.size(), 3);
    EXPECT_EQ(tried[0], wanted);
    EXPECT_EQ(tried[1], QDir(data).filePath(QStringLiteral("talk.vtt")));
    EXPECT_EQ(QFileInfo(tried[2]).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    for (const QString& target : tried)
        EXPECT_TRUE(result.error.contains(target)) << result.error.toStdString();

    // The temporary folder takes them when the data folder cannot be made.
    tried.clear();
    const auto onlyTemporary = [&](const QString& target, const QString&) {
        tried.append(target);
        return tried.size() == 1 ? QStringLiteral("Cannot create file. Read-only file system")
                                 : QString();
    };
    const SubtitleWriteResult temporary = WriteSubtitlesOrFallback(
        kSubtitles, wanted, path(QStringLiteral("blocker/data")), onlyTemporary);
    EXPECT_TRUE(temporary.fellBack);
    EXPECT_EQ(QFileInfo(temporary.writtenPath).absolutePath(),
              QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(tried.size(), 2);
}

} // namespace
