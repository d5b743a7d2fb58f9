#pragma once

#include <QString>
#include <QStringList>

// The temporary audio files that ffmpeg makes from a local audio or video file.
enum class TempAudioKind { Mp3, Wav, Ogg };

struct TempAudioRecipe {
    QString targetName;         // the file name in the data folder
    QStringList extraArguments; // ffmpeg's arguments between the source and the target
    bool clearsStatus;          // whether the status text is cleared at the end
};

TempAudioRecipe RecipeFor(TempAudioKind kind);

// ffmpeg's arguments: -y -i source extra target, each one argument of its own. They go to
// ffmpeg without a shell, so every name reaches it as it is.
QStringList FfmpegArguments(const QString& source, const QStringList& extraArguments,
                            const QString& target);

// What a conversion needs from the window around it.
class TempAudioHost {
public:
    virtual ~TempAudioHost() = default;
    // Shows text in the status bar and lets the window paint it.
    virtual void showStatus(const QString& text) = 0;
    virtual void setBusyCursor(bool busy) = 0;
    // Runs program with arguments in workingFolder and returns when it has ended.
    virtual void runProgram(const QString& program, const QStringList& arguments,
                            const QString& workingFolder) = 0;
    // The "ERROR" box with the error icon.
    virtual void showError(const QString& text) = 0;
};

// Turns source into the temporary file of kind in dataFolder (which ends with a
// delimiter) with ffmpeg, run in programFolder. Returns the produced file's path, or an
// empty string when ffmpeg left nothing usable; errors on the way are shown and also give
// an empty string.
QString ConvertToTempAudio(TempAudioKind kind, const QString& source, const QString& dataFolder,
                           const QString& programFolder, TempAudioHost& host);
