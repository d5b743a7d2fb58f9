/*
 * Each method records its arguments in the matching public list and, where a dialog or question
 * needs an answer, takes the next scripted answer from the front of its queue. When a queue is
 * empty, a neutral result is returned instead: false, an empty string or list, or the escape
 * button. Messages and choices call their optional callbacks after recording, so a test can act
 * while the "modal box" is open.
 */
#include "support/recordingdesktop.h"

void RecordingDesktop::showMessage(const QString& title, const QString& text, MessageIcon icon)
{
    // Appended before the callback, so onMessage receives a reference into messages and sees every
    // earlier message too.
    messages.append({title, text, icon});
    if (onMessage)
        onMessage(messages.constLast());
}

bool RecordingDesktop::askQuestion(const QString& title, const QString& text,
                                   const QString& yesText, const QString& noText)
{
    questions.append({title, text, yesText, noText});
    if (questionAnswers.empty())
        return false;
    const bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

bool RecordingDesktop::openUrl(const QUrl& url)
{
    openedUrls.append(url);
    return openUrlResult;
}

QString RecordingDesktop::chooseSaveFile(const QStringList& filters, const QString& defaultSuffix)
{
    // The plain dialog shares the suggesting one's lists, recording an empty suggested path.
    return chooseSaveFileSuggesting(filters, defaultSuffix, QString());
}

QString RecordingDesktop::chooseSaveFileSuggesting(const QStringList& filters,
                                                   const QString& defaultSuffix,
                                                   const QString& suggestedPath)
{
    saveDialogSuggestions.append(suggestedPath);
    saveDialogFilters.append(filters);
    saveDialogSuffixes.append(defaultSuffix);
    if (saveDialogAnswers.empty())
        return {};
    const QString answer = saveDialogAnswers.front();
    saveDialogAnswers.pop_front();
    return answer;
}

int RecordingDesktop::askChoice(const QString& title, const QString& text,
                                const QStringList& buttons, int defaultButton, int escapeButton)
{
    choices.append({title, text, buttons, defaultButton, escapeButton});
    // The callback runs before the queue is checked, so it can push the answer for this very
    // choice.
    if (onChoice)
        onChoice(choices.constLast());
    if (choiceAnswers.empty())
        return escapeButton;
    const QString answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    // A caption not among the buttons gives -1; with buttons {"Save", "Discard"}, answering
    // "Discard" gives 1.
    return int(buttons.indexOf(answer));
}

QString RecordingDesktop::chooseOpenFile(const QStringList& filters)
{
    openDialogFilters.append(filters);
    if (openDialogAnswers.empty())
        return {};
    const QString answer = openDialogAnswers.front();
    openDialogAnswers.pop_front();
    return answer;
}

QStringList RecordingDesktop::chooseOpenFiles(const QStringList& filters)
{
    openFilesDialogFilters.append(filters);
    if (openFilesDialogAnswers.empty())
        return {};
    const QStringList answer = openFilesDialogAnswers.front();
    openFilesDialogAnswers.pop_front();
    return answer;
}

bool RecordingDesktop::startDetached(const QString& program, const QStringList& arguments,
                                     const QString& workingFolder)
{
    // Nothing is started; the call is only recorded, and the result is whatever
    // startDetachedResult holds.
    startedPrograms.append({program, arguments, workingFolder});
    return startDetachedResult;
}
