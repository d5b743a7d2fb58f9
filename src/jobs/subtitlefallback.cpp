/*
 * Writes finished subtitles with the given writer, first to the wanted path, then to dataFolder,
 * then to the system temporary folder, stopping at the first place that succeeds. On a fallback,
 * result.error keeps the wanted path's failure. When every place fails, every message is joined
 * with spaces.
 */
#include "jobs/subtitlefallback.h"

#include "jobs/subtitletarget.h"
#include "subtitles/subtitlefile.h"

#include <QDir>
#include <QFileInfo>

SubtitleWriteResult WriteSubtitlesOrFallback(const QString& subtitles, const QString& wantedPath,
                                             const QString& dataFolder,
                                             const SubtitleFileWriter& write)
{
    const SubtitleFileWriter writer = write ? write : [](const QString& path, const QString& text) {
        return WriteSubtitleFile(path, text);
    };
    SubtitleWriteResult result;
    result.error = writer(wantedPath, subtitles);
    if (result.error.isEmpty()) {
        result.writtenPath = wantedPath;
        return result;
    }

    // The same name (and so the same format) in a folder of the program's own.
    const bool vtt =
        QFileInfo(wantedPath).suffix().compare(QLatin1String("vtt"), Qt::CaseInsensitive) == 0;
    QStringList failures{result.error};
    // An empty dataFolder is skipped, so the temporary folder is the only fallback.
    for (const QString& folder : {dataFolder, QDir::tempPath()}) {
        if (folder.isEmpty())
            continue;
        if (!QDir().mkpath(folder)) {
            failures.append(QStringLiteral("Cannot create the folder \"%1\".")
                                .arg(QDir::toNativeSeparators(folder)));
            continue;
        }
        // wantedPath serves as the source, so its base name is kept. With overwrite off, "a.VTT"
        // becomes "a.vtt" in the folder, or "a (1).vtt" when that name exists.
        const QString path = SubtitleTargetPath(wantedPath, folder, vtt, false, {});
        const QString failure = writer(path, subtitles);
        if (failure.isEmpty()) {
            result.writtenPath = path;
            result.fellBack = true;
            return result;
        }
        failures.append(failure);
    }
    result.error = failures.join(QLatin1Char(' '));
    return result;
}
