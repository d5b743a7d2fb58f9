/*
 * Carries out the Desktop interface with Qt widgets: message boxes, questions, file dialogs, the
 * system beep, opening URLs and detached programs. Every dialog is parented to whatever window is
 * active. Message texts are shown as plain text. The save path goes through ConfirmedSaveFile, so
 * the "replace?" question is asked about the name with its suffix already added.
 * QtFileDialogFilter translates the "Name|*.ext;*.ext" filter lists into Qt's filter syntax for
 * all the file dialogs.
 */
#include "platform/qtdesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

namespace {

QWidget* dialogParent()
{
    // May be null when no window of this program is active. The dialog then opens without a
    // parent.
    return QApplication::activeWindow();
}

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// Example: {"Audio|*.mp3;*.wav", "All|*.*"} becomes "Audio (*.mp3 *.wav);;All (*.*)".
QString QtFileDialogFilter(const QStringList& filters)
{
    QStringList entries;
    for (const QString& filter : filters) {
        const QString name = filter.section(QLatin1Char('|'), 0, 0);
        // "*.mp3;*.wav" lists patterns the Windows way; Qt separates them by blanks.
        QString pattern = filter.section(QLatin1Char('|'), 1, 1);
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(name, pattern);
    }
    return entries.join(QStringLiteral(";;"));
}

void QtDesktop::showMessage(const QString& title, const QString& text, MessageIcon icon)
{
    // Texts may break lines with a lone carriage return, which a Qt label does not show as
    // a break.
    QString shown = text;
    // "\r\n" is replaced first, so it becomes one break rather than two.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(toQtIcon(icon), title, shown, QMessageBox::Ok, dialogParent());
    // Messages carry file names and the services' texts: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

namespace {

enum class DefaultAnswer { Yes, No };

// A modal question with its own buttons; Enter gives the default answer, Escape "no".
bool askWithDefault(const QString& title, const QString& text, const QString& yesText,
                    const QString& noText, DefaultAnswer defaultAnswer)
{
    // Without standard buttons, only the two added buttons exist. Closing the box acts as the
    // escape button, "no", so the function returns true only when yes was clicked.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, dialogParent());
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(yesText, QMessageBox::YesRole);
    QPushButton* no = box.addButton(noText, QMessageBox::NoRole);
    box.setDefaultButton(defaultAnswer == DefaultAnswer::Yes ? yes : no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace

bool QtDesktop::askQuestion(const QString& title, const QString& text, const QString& yesText,
                            const QString& noText)
{
    // Enter confirms: the question is asked only after the user has chosen to go on.
    return askWithDefault(title, text, yesText, noText, DefaultAnswer::Yes);
}

void QtDesktop::beep()
{
    QApplication::beep();
}

bool QtDesktop::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

QString ConfirmedSaveFile(const std::function<QString()>& showDialog,
                          const std::function<bool(const QString&)>& allowReplace,
                          const QString& defaultSuffix)
{
    // Loops back to the dialog when the user declines to replace the file. It ends only on cancel
    // or on an accepted path.
    for (;;) {
        QString path = showDialog();
        if (path.isEmpty())
            return {};
        const QFileInfo chosen(path);
        // The suffix is added only when the file name has no dot, so "song" becomes "song.mp3" and
        // "song.old" stays as it is. A chosen directory is never extended.
        if (!defaultSuffix.isEmpty() && !chosen.isDir() &&
            !chosen.fileName().contains(QLatin1Char('.')))
            path += QLatin1Char('.') + defaultSuffix;
        // Existence is checked on the final name, after the suffix is added. This is why the
        // dialog's own overwrite prompt is turned off.
        if (!QFileInfo::exists(path) || allowReplace(path))
            return path;
    }
}

QString QtDesktop::chooseSaveFile(const QStringList& filters, const QString& defaultSuffix)
{
    return chooseSaveFileSuggesting(filters, defaultSuffix, QString());
}

QString QtDesktop::chooseSaveFileSuggesting(const QStringList& filters,
                                            const QString& defaultSuffix,
                                            const QString& suggestedPath)
{
    QFileDialog dialog(dialogParent());
    if (!suggestedPath.isEmpty()) {
        const QFileInfo suggested(suggestedPath);
        dialog.setDirectory(suggested.absolutePath());
        dialog.selectFile(suggested.fileName());
    }
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QtFileDialogFilter(filters));
    dialog.setDefaultSuffix(defaultSuffix);
    // The question comes after the dialog, on the name the file will really have.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const auto showDialog = [&dialog]() -> QString {
        // Cancelling, or accepting with no selection, returns an empty string, which ends
        // ConfirmedSaveFile.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    };
    // Replacing a file loses what it held: Enter keeps it.
    const auto allowReplace = [](const QString& path) {
        return askWithDefault(QStringLiteral("Confirm Save As"),
                              QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                  .arg(QFileInfo(path).fileName()),
                              QStringLiteral("Yes"), QStringLiteral("No"), DefaultAnswer::No);
    };
    return ConfirmedSaveFile(showDialog, allowReplace, defaultSuffix);
}

int QtDesktop::askChoice(const QString& title, const QString& text, const QStringList& buttons,
                         int defaultButton, int escapeButton)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, dialogParent());
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> added;
    for (const QString& caption : buttons)
        added.append(box.addButton(caption, QMessageBox::ActionRole));
    // Indexes outside the button list are ignored, so the box keeps Qt's default choice for that
    // key.
    if (defaultButton >= 0 && defaultButton < added.size())
        box.setDefaultButton(added.at(defaultButton));
    if (escapeButton >= 0 && escapeButton < added.size())
        box.setEscapeButton(added.at(escapeButton));
    box.exec();
    const int chosen = int(added.indexOf(box.clickedButton()));
    // clickedButton is not among the added buttons when the box closes without a button being
    // chosen. The answer is then escapeButton.
    return chosen >= 0 ? chosen : escapeButton;
}

QString QtDesktop::chooseOpenFile(const QStringList& filters)
{
    return QFileDialog::getOpenFileName(dialogParent(), QString(), QString(),
                                        QtFileDialogFilter(filters));
}

QStringList QtDesktop::chooseOpenFiles(const QStringList& filters)
{
    return QFileDialog::getOpenFileNames(dialogParent(), QString(), QString(),
                                         QtFileDialogFilter(filters));
}

bool QtDesktop::startDetached(const QString& program, const QStringList& arguments,
                              const QString& workingFolder)
{
    // The working folder is passed as given. What happens with an empty one is left to QProcess.
    return QProcess::startDetached(program, arguments, workingFolder);
}
