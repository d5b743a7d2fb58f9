// The temporary audio files, made by the real ffmpeg from tones the tests make themselves.
#include "media/mediafiles.h"
#include "media/tempaudio.h"
#include "mediatestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The window as a recorder: statuses, cursor changes, commands and boxes; commands run for
// real through the console runner unless a failure is scripted.
class RecordingHost final : public TempAudioHost {
public:
    // Statuses are kept in order, so tests can check the last one and whether it was cleared.
    void showStatus(const QString& text) override { statuses.append(text); }
    // Cursor changes are kept in order; each conversion is expected to give exactly true, then
    // false.
    void setBusyCursor(bool busy) override { cursor.append(busy); }
    void runProgram(const QString& program, const QStringList& arguments,
                    const QString& workingFolder) override
    {
        programs.append(program);
        argumentLists.append(arguments);
        folders.append(workingFolder);
        // The call is recorded before the scripted failure is thrown, so its arguments can still
        // be checked; the tests expect the message back as one error box.
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        // Without a scripted failure, the program really runs, and its output is collected in log.
        RunConsoleProgram(program, arguments, workingFolder, log);
    }
    void showError(const QString& text) override { errors.append(text); }

    QStringList statuses;
    QList<bool> cursor;
    QStringList programs;
    QList<QStringList> argumentLists;
    QStringList folders;
    QStringList errors;
    QString failure;
    RecordingLog log;
};

class TempAudioTest : public ::testing::Test {
protected:
    // The tone is made once for the whole suite. The QTemporaryDir is on the heap so it outlives
    // single tests, and TearDownTestSuite removes it.
    static void SetUpTestSuite()
    {
        s_sources = new QTemporaryDir;
        // The blanks in the file name check that the path reaches ffmpeg as a single argument.
        s_tone = QDir(s_sources->path()).filePath(QStringLiteral("a tone with blanks.wav"));
        ASSERT_TRUE(MakeToneFile(s_tone)) << "ffmpeg could not make the test tone";
    }
    static void TearDownTestSuite()
    {
        delete s_sources;
        s_sources = nullptr;
    }
    void SetUp() override
    {
        // The data folder is passed with a trailing slash, and dataFile joins names onto it by
        // plain concatenation.
        m_dataFolder = m_data.path() + QLatin1Char('/');
        // The program folder must exist, because the tests expect ffmpeg to run with it as the
        // working folder.
        ASSERT_TRUE(QDir().mkpath(m_program.path()));
    }
    QString convert(TempAudioKind kind, const QString& source)
    {
        return ConvertToTempAudio(kind, source, m_dataFolder, m_program.path(), m_host);
    }
    QString dataFile(const QString& name) const { return m_dataFolder + name; }

    static inline QTemporaryDir* s_sources = nullptr;
    static inline QString s_tone;
    QTemporaryDir m_data;
    QTemporaryDir m_program;
    QString m_dataFolder;
    RecordingHost m_host;
};

// Each case gives one output kind: the file name expected in the data folder, the ffmpeg options
// between input and output, the codec and channel count ffprobe should report, and whether the
// status line is cleared afterwards.
struct KindCase {
    const char* name;
    TempAudioKind kind;
    QString target;
    QStringList extra;
    QString codec;
    int channels;
    bool clearsStatus;
};

class TempAudioKindTest : public TempAudioTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(TempAudioKindTest, ProducesAReadableFileWithTheExactArguments)
{
    const KindCase& c = GetParam();
    const QString result = convert(c.kind, s_tone);

    EXPECT_EQ(result, dataFile(c.target));
    EXPECT_EQ(Probe(result, QStringLiteral("stream=codec_name,channels")),
              QStringLiteral("codec_name=%1\nchannels=%2").arg(c.codec).arg(c.channels));
    EXPECT_THAT(m_host.programs, ElementsAre(QStringLiteral("ffmpeg")));
    ASSERT_EQ(m_host.argumentLists.size(), 1);
    // The argument list must be exact: -y to overwrite, the input, the kind's options, then the
    // output last.
    EXPECT_EQ(m_host.argumentLists[0],
              QStringList({QStringLiteral("-y"), QStringLiteral("-i"), s_tone}) + c.extra +
                  QStringList{dataFile(c.target)});
    EXPECT_THAT(m_host.folders, ElementsAre(m_program.path()));
    EXPECT_THAT(m_host.cursor, ElementsAre(true, false));
    EXPECT_TRUE(m_host.errors.isEmpty());
    const QString converting = QStringLiteral("Converting a tone with blanks.wav...");
    // In these cases, only the WAV kind ends by clearing the status line.
    if (c.clearsStatus)
        EXPECT_THAT(m_host.statuses, ElementsAre(converting, QString()));
    else
        EXPECT_THAT(m_host.statuses, ElementsAre(converting));
    // ffmpeg's own report lands in the log between the banner and the closing lines.
    EXPECT_THAT(m_host.log.outputText().toStdString(), HasSubstr("Output #0"));
}

TEST_P(TempAudioKindTest, RejectedSourceGivesNothingAndNoBox)
{
    const KindCase& c = GetParam();
    // The file is text with a .wav name, so ffmpeg runs but rejects it.
    const QString source = QDir(s_sources->path()).filePath(QStringLiteral("not audio.wav"));
    QFile text(source);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is plain text, not sound\n");
    text.close();

    EXPECT_EQ(convert(c.kind, source), QString());
    EXPECT_TRUE(m_host.errors.isEmpty());
    // A rejected source ends with the same status as a success and shows no error box; only the
    // empty result tells it apart.
    EXPECT_EQ(m_host.statuses.last(),
              c.clearsStatus ? QString() : QStringLiteral("Converting not audio.wav..."));
    EXPECT_THAT(m_host.cursor, ElementsAre(true, false));
    EXPECT_FALSE(m_host.log.outputText().isEmpty()) << "ffmpeg's complaint belongs in the log";
}

TEST_P(TempAudioKindTest, ErrorOnTheWayIsShownAndGivesNothing)
{
    const KindCase& c = GetParam();
    // The host throws instead of running ffmpeg, as an error partway through a run would.
    m_host.failure = QStringLiteral("The pipe broke");
    EXPECT_EQ(convert(c.kind, s_tone), QString());
    EXPECT_THAT(m_host.errors, ElementsAre(QStringLiteral("The pipe broke")));
    EXPECT_THAT(m_host.cursor, ElementsAre(true, false));
    EXPECT_EQ(m_host.statuses.last(),
              c.clearsStatus ? QString() : QStringLiteral("Converting a tone with blanks.wav..."));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TempAudioKindTest,
    ::testing::Values(KindCase{"Mp3",
                               TempAudioKind::Mp3,
                               QStringLiteral("temp.mp3"),
                               {},
                               QStringLiteral("mp3"),
                               2,
                               false},
                      KindCase{"Wav", TempAudioKind::Wav, QStringLiteral("temp.wav"),
                               QStringList{QStringLiteral("-ac"), QStringLiteral("1")},
                               QStringLiteral("pcm_s16le"), 1, true},
                      KindCase{"Ogg", TempAudioKind::Ogg, QStringLiteral("temp.ogg"),
                               QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                                           QStringLiteral("-q:a"), QStringLiteral("4")},
                               QStringLiteral("vorbis"), 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TempAudioTest, OldTargetIsReplaced)
{
    // A stale temp.wav must be overwritten rather than stepped around to temp (2).wav.
    QFile stale(dataFile(QStringLiteral("temp.wav")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    EXPECT_EQ(convert(TempAudioKind::Wav, s_tone), dataFile(QStringLiteral("temp.wav")));
    EXPECT_GT(FileSizeByName(dataFile(QStringLiteral("temp.wav"))), 1000);
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("temp (2).wav"))));
}

TEST_F(TempAudioTest, StaleTargetThatCannotBeDeletedIsSteeredAround)
{
    // A folder cannot be removed as a file, by anybody, root included: the deletion fails
    // the way a file held by another program would.
    ASSERT_TRUE(QDir().mkpath(dataFile(QStringLiteral("temp.ogg/held"))));
    // Because temp.ogg cannot be deleted, the next free name, temp (2).ogg, is used, and the
    // folder is left where it was.
    const QString result = convert(TempAudioKind::Ogg, s_tone);
    EXPECT_EQ(result, dataFile(QStringLiteral("temp (2).ogg")));
    EXPECT_EQ(Probe(result, QStringLiteral("stream=codec_name")),
              QStringLiteral("codec_name=vorbis"));
    EXPECT_TRUE(QFileInfo(dataFile(QStringLiteral("temp.ogg/held"))).isDir());
}

TEST_F(TempAudioTest, NameWithShellCharactersReachesFfmpegAsItIs)
{
    // The quote, dollar sign, backquote, backslash and percent sign would each change meaning if
    // passed through a shell.
    const QString odd =
        QDir(s_sources->path()).filePath(QStringLiteral("it's \"$HOME\" `id` \\ 100%.wav"));
    ASSERT_TRUE(QFile::copy(s_tone, odd));
    EXPECT_EQ(convert(TempAudioKind::Wav, odd), dataFile(QStringLiteral("temp.wav")));
    EXPECT_TRUE(m_host.errors.isEmpty());
}

TEST_F(TempAudioTest, MissingSourceGivesNothing)
{
    // The status names only the file, without its folder, even when the source does not exist.
    EXPECT_EQ(convert(TempAudioKind::Mp3, QStringLiteral("/no/such/file.mp4")), QString());
    EXPECT_TRUE(m_host.errors.isEmpty());
    EXPECT_THAT(m_host.statuses, ElementsAre(QStringLiteral("Converting file.mp4...")));
}

TEST_F(TempAudioTest, FfmpegBesideTheProgramComesFirstAndRunsInTheProgramFolder)
{
    // A stand-in that notes its folder and arguments and writes the target (its last argument).
    const QString stand = QDir(m_program.path()).filePath(QStringLiteral("ffmpeg"));
    QFile script(stand);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script records its working folder, then each argument followed by a pipe, and writes a
    // small file at its last argument so the conversion finds an output.
    script.write("#!/bin/sh\npwd > called.txt\nfor a; do last=$a; done\n"
                 "printf '%s|' \"$@\" >> called.txt\necho sound > \"$last\"\n");
    script.close();
    // Without the owner's execute bit, the script could not be started.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

    const QString result = convert(TempAudioKind::Ogg, s_tone);

    EXPECT_EQ(result, dataFile(QStringLiteral("temp.ogg")));
    EXPECT_THAT(m_host.programs, ElementsAre(stand));
    QFile called(QDir(m_program.path()).filePath(QStringLiteral("called.txt")));
    ASSERT_TRUE(called.open(QIODevice::ReadOnly));
    // canonicalPath is used because pwd prints the resolved folder, which can differ from the
    // temporary path when links are involved.
    EXPECT_EQ(QString::fromUtf8(called.readAll()),
              QDir(m_program.path()).canonicalPath() + QStringLiteral("\n-y|-i|") + s_tone +
                  QStringLiteral("|-c:a|libvorbis|-q:a|4|") + dataFile(QStringLiteral("temp.ogg")) +
                  QLatin1Char('|'));
}

} // namespace
