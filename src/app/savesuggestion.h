#pragma once

#include <QString>

// The file the save dialog offers for subtitles made from source (the recording's path or
// web address as the address field held it): the recording's name with the extension of
// the chosen format (talk.mp3 gives talk.vtt or talk.srt; a web address gives the name at
// the end of its path), in the folder last saved to when it still exists, else the
// recording's own folder for a local recording, else the documents folder. "subtitles"
// when the source names no file.
QString SuggestedSavePath(const QString& source, bool vtt, const QString& lastSaveFolder,
                          const QString& documentsFolder);
