// The files the program was started with, as the desktop's "Open with" passes them.
#include "app/appform.h"

#include "jobs/conversionqueue.h"
#include "jobs/subtitletarget.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

void TAppForm::openFiles(const QStringList& files)
{
    QStringList opened;
    opened.reserve(files.size());
    for (const QString& file : files) {
        if (file.isEmpty())
            continue;
        if (IsWebAddress(file)) {
            opened.append(file);
            continue;
        }
        // A relative name means the folder the program was started in, which the window does
        // not keep; a file:// address names a local file.
        const QString path = file.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                                 ? QUrl(file).toLocalFile()
                                 : file;
        opened.append(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    }
    // As a drop: one file on an empty queue goes into the address field, more into the queue.
    if (opened.size() == 1 && m_queue->count() == 0)
        Edit3->setText(opened.first());
    else if (!opened.isEmpty())
        addFilesToQueue(opened);
}
