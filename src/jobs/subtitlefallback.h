#pragma once

#include <QString>

#include <functional>

// Where finished subtitles ended up.
struct SubtitleWriteResult {
    QString writtenPath;   // the file that holds them; empty when no place could take them
    bool fellBack = false; // written somewhere other than the wanted path
    QString error;         // why the wanted path failed (each failure when nothing was written)
};

// Writes a subtitle file: empty on success, else the message to show.
using SubtitleFileWriter = std::function<QString(const QString& path, const QString& subtitles)>;

// Writes subtitles the service was paid for, so that they are never thrown away: to
// wantedPath; when that fails (the folder went read-only, the disk is full), under the same
// name in dataFolder (made when missing, an existing file kept and a free " (n)" name taken);
// when that fails too, in the system's temporary folder. write is WriteSubtitleFile when empty.
SubtitleWriteResult WriteSubtitlesOrFallback(const QString& subtitles, const QString& wantedPath,
                                             const QString& dataFolder,
                                             const SubtitleFileWriter& write = {});
