#pragma once

#include "jobs/conversionevents.h"

#include <QObject>
#include <QString>

class ConversionJob;
class Desktop;

// The parts of the main window where a conversion's words go: the two status panels, the
// result pane and the fields a failure points the user to.
class ConversionView {
public:
    virtual ~ConversionView() = default;
    virtual void FocusReplicateAPIKey() = 0;
    virtual void FocusReplicateAudio() = 0;
    // The first status-bar panel.
    virtual void setStatePanel(const QString& text) = 0;
    // The second status-bar panel.
    virtual void setClockPanel(const QString& text) = 0;
    virtual void setPaneText(const QString& text) = 0;
    // Subtitles in the standard form of that format, for the pane.
    virtual void setPaneSubtitles(const QString& text, SubtitleFormat format)
    {
        Q_UNUSED(format);
        setPaneText(text);
    }
};

// Turns a conversion job's events into the main window's words: the panel texts, the pane,
// the message boxes and the beeps.
class ConversionPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConversionPresenter)

public:
    // webDomain: the service's web host, named where the user has to act on the service.
    ConversionPresenter(ConversionJob& job, ConversionView& view, Desktop& desktop,
                        QString webDomain, QObject* parent = nullptr);

    void showRefusal(const ConversionRefusal& refusal);
    void showProgress(const ConversionProgress& progress);
    void showClock(qint32 seconds);
    void showAnswerNotUnderstood(const QString& answer);
    void showEnd(const ConversionEnd& end);

private:
    void fail(const QString& title, const QString& message, bool error);
    void showLaidOut(const QString& answer);

    ConversionView& m_view;
    Desktop& m_desktop;
    QString m_webDomain;
};

// The first panel's text while a conversion runs.
QString ConversionProgressText(const ConversionProgress& progress);
