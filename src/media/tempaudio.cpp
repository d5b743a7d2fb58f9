/*
 * Converts a local audio or video file into a temporary audio file by running ffmpeg through a
 * TempAudioHost. RecipeFor picks the target name and the extra ffmpeg arguments for each kind.
 * FfmpegArguments builds the argument list. ConvertToTempAudio clears any old target, runs the
 * tool with a busy cursor and returns the target only if a non-empty regular file came out. Status
 * text, the cursor and errors all go through the host, so the steps run the same with a test host.
 */
#include "media/tempaudio.h"

#include "media/mediafiles.h"
#include "platform/mediaplatform.h"

#include <QFile>

#include <exception>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// With no '/', lastIndexOf gives -1, so the whole string is returned.
QString fileNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool regularFileExists(const QString& path)
{
    struct stat info {};
    // stat fails for a missing path. A directory at the target path does not count as output.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

QString errorText(const std::exception& error)
{
    return QString::fromLocal8Bit(error.what());
}

} // namespace

TempAudioRecipe RecipeFor(TempAudioKind kind)
{
    switch (kind) {
    case TempAudioKind::Mp3:
        // Only the WAV recipe clears the status text afterwards. The others leave "Converting ..."
        // showing.
        return {QStringLiteral("temp.mp3"), {}, false};
    case TempAudioKind::Wav:
        return {QStringLiteral("temp.wav"), {QStringLiteral("-ac"), QStringLiteral("1")}, true};
    case TempAudioKind::Ogg:
        return {QStringLiteral("temp.ogg"),
                {QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-q:a"),
                 QStringLiteral("4")},
                false};
    }
    return {};
}

QStringList FfmpegArguments(const QString& source, const QStringList& extraArguments,
                            const QString& target)
{
    return QStringList{QStringLiteral("-y"), QStringLiteral("-i"), source} + extraArguments +
           QStringList{target};
}

QString ConvertToTempAudio(TempAudioKind kind, const QString& source, const QString& dataFolder,
                           const QString& programFolder, TempAudioHost& host)
{
    const TempAudioRecipe recipe = RecipeFor(kind);
    QString result;
    QString target = dataFolder + recipe.targetName;
    // An old file that cannot be removed is steered around. A folder in the way counts too,
    // since ffmpeg could not write there either.
    ::unlink(QFile::encodeName(target).constData());
    target = FirstFreeFileName(target);

    host.showStatus(QStringLiteral("Converting ") + fileNamePart(source) + QStringLiteral("..."));
    // Tracks whether the busy cursor is on, so an exception from runProgram restores it. An
    // exception thrown earlier, from FfmpegProgram or FfmpegArguments, leaves it untouched.
    bool busy = false;
    try {
        const QString workingFolder = programFolder;
        const QString program = FfmpegProgram(programFolder);
        const QStringList arguments = FfmpegArguments(source, recipe.extraArguments, target);
        host.setBusyCursor(true);
        busy = true;
        host.runProgram(program, arguments, workingFolder);
        busy = false;
        host.setBusyCursor(false);
        // An empty or missing output file counts as failure even when ffmpeg returned normally.
        // The result then stays empty.
        if (regularFileExists(target) && FileSizeByName(target) > 0)
            result = target;
    } catch (const std::exception& error) {
        if (busy)
            host.setBusyCursor(false);
        // Any std::exception on the way is shown, and the function still returns normally, with an
        // empty path.
        host.showError(errorText(error));
    }
    if (recipe.clearsStatus)
        host.showStatus(QString());
    return result;
}
