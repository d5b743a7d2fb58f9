#include "app/savesuggestion.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

bool isWebAddress(const QString& source)
{
    const QUrl url(source, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1 &&
           !url.isLocalFile();
}

// The local file a source names: a path, or a file:// address; empty otherwise.
QString localFile(const QString& source)
{
    if (source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(source).toLocalFile();
    if (isWebAddress(source))
        return {};
    return QDir::fromNativeSeparators(source);
}

// The name without its last extension; a name that is all extension (".mp3") is kept.
QString stem(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace

QString SuggestedSavePath(const QString& source, bool vtt, const QString& lastSaveFolder,
                          const QString& documentsFolder)
{
    const QString trimmed = source.trimmed();
    const QString local = trimmed.isEmpty() ? QString() : localFile(trimmed);
    QString name;
    if (!local.isEmpty())
        name = stem(QFileInfo(local).fileName());
    else if (!trimmed.isEmpty())
        name = stem(QUrl(trimmed).fileName(QUrl::FullyDecoded));
    // A name that a file system could not take is not offered.
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    name.remove(QChar(0));
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("subtitles");
    name += vtt ? QStringLiteral(".vtt") : QStringLiteral(".srt");

    QString folder;
    if (!lastSaveFolder.isEmpty() && QFileInfo(lastSaveFolder).isDir())
        folder = lastSaveFolder;
    else if (!local.isEmpty() && QFileInfo(local).isAbsolute() &&
             QFileInfo(QFileInfo(local).absolutePath()).isDir())
        folder = QFileInfo(local).absolutePath();
    else
        folder = documentsFolder;
    return QDir(folder).filePath(name);
}
