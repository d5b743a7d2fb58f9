/*
 * Tests a PaneFiller that puts text into a plain text edit inside a shown main window, with a
 * WindowInputHold whose switcher the filler is given. Each test calls setText and then looks at
 * the filled signal, whether the hold is held, the pane's text and its undo history. Small texts
 * go in during the call. Larger ones go in by pieces over later event loop turns while input is
 * held, and a later setText replaces a fill that is under way. Other tests check two things:
 * standardForm reports the given format only while the pane still holds exactly that text, and
 * paneText matches the pane after scripted and random edits.
 */
#include "subtitles/subtitlefile.h"
#include "subtitles/widgets/panefiller.h"
#include "app/windowinputhold.h"

#include "subtitlesamples.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>
#include <vector>

namespace {

QString linesOfText(qsizetype length)
{
    QString text;
    for (int line = 0; text.size() < length; ++line)
        text += QStringLiteral("00:%1.000 --> 00:%1.500\n Grüße, 東京 %1\n").arg(line);
    return text;
}

class PaneFillerTest : public ::testing::Test {
protected:
    // The pane, hold and filler are all children of window, so the window member deletes them when
    // the fixture ends. The filler needs the pane and the hold's switcher, so it is built last.
    void SetUp() override
    {
        pane = new QPlainTextEdit(&window);
        window.setCentralWidget(pane);
        hold = new WindowInputHold(&window);
        filler = new PaneFiller(pane, hold->switcher(), &window);
        window.show();
    }

    QMainWindow window;
    QPlainTextEdit* pane = nullptr;
    WindowInputHold* hold = nullptr;
    PaneFiller* filler = nullptr;
};

// The pane starts with text plus an undoable edit, so the test can show that setText drops that
// history. Filled is counted without waiting, so a small text must signal inside setText.
TEST_F(PaneFillerTest, ASmallTextGoesInAtOnce)
{
    pane->setPlainText(QStringLiteral("old"));
    pane->insertPlainText(QStringLiteral(" edit"));
    QSignalSpy filled(filler, &PaneFiller::filled);
    filler->setText(QStringLiteral("a\nb"));
    EXPECT_EQ(filled.count(), 1);
    EXPECT_EQ(pane->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_FALSE(pane->document()->isUndoAvailable());
    EXPECT_FALSE(hold->isHeld());
}

TEST_F(PaneFillerTest, ALargeTextGoesInByPiecesWhileInputIsHeld)
{
    // Three pieces plus 100 units is more than three pieces, so setText cannot finish in its own
    // call.
    const QString text = linesOfText(PaneFiller::kPieceLength * 3 + 100);
    QSignalSpy filled(filler, &PaneFiller::filled);
    filler->setText(text);
    EXPECT_TRUE(filler->isFilling());
    EXPECT_TRUE(hold->isHeld());
    EXPECT_LT(pane->toPlainText().size(), text.size());
    // The remaining pieces only go in while the event loop runs, which wait does for up to ten
    // seconds.
    ASSERT_TRUE(filled.wait(10000));
    EXPECT_FALSE(filler->isFilling());
    EXPECT_FALSE(hold->isHeld());
    EXPECT_EQ(pane->toPlainText(), text);
    // The text ends in a newline, so the pane holds one more block than there are newlines: the
    // last block is empty.
    EXPECT_EQ(pane->document()->blockCount(), text.count(QLatin1Char('\n')) + 1);
    EXPECT_FALSE(pane->document()->isUndoAvailable());
    EXPECT_EQ(pane->textCursor().position(), 0);
    // The pane is an ordinary editable pane again.
    pane->insertPlainText(QStringLiteral("x"));
    // Undo being available after one typed letter shows the fill turned undo back on once it
    // ended.
    EXPECT_TRUE(pane->document()->isUndoAvailable());
}

TEST_F(PaneFillerTest, ANewTextReplacesAFillUnderWay)
{
    filler->setText(linesOfText(PaneFiller::kPieceLength * 4));
    ASSERT_TRUE(filler->isFilling());
    const QString second = linesOfText(PaneFiller::kPieceLength * 2);
    // The spy is made after the first setText, so it sees only the end of the second fill.
    QSignalSpy filled(filler, &PaneFiller::filled);
    filler->setText(second);
    ASSERT_TRUE(filled.wait(10000));
    // The short wait gives any leftover piece of the first fill time to arrive; if one did, the
    // text compared below would differ.
    QTest::qWait(20);
    EXPECT_EQ(pane->toPlainText(), second);
    EXPECT_FALSE(hold->isHeld());

    filler->setText(linesOfText(PaneFiller::kPieceLength * 4));
    // A short text given during a large fill goes in at once. The wait below checks that no piece
    // of the large text arrives after it.
    filler->setText(QStringLiteral("short"));
    QTest::qWait(20);
    EXPECT_EQ(pane->toPlainText(), QStringLiteral("short"));
    EXPECT_FALSE(hold->isHeld());
}

// Fills the pane with text, known to be the standard form of format, and waits for the end.
void fillAndWait(PaneFiller& filler, const QString& text, std::optional<SubtitleFormat> format)
{
    // The spy must exist before setText, because a small text signals inside the call. If filled
    // already fired, waiting would time out.
    QSignalSpy filled(&filler, &PaneFiller::filled);
    filler.setText(text, format);
    if (filled.isEmpty()) {
        ASSERT_TRUE(filled.wait(10000));
    }
}

// What the fill tells saving lets it write the pane as it stands. For every text the pane
// is filled with, saving with what the fill knows writes exactly what saving without it
// writes; where the pane's lines would not give the text back, the fill knows nothing.
TEST_F(PaneFillerTest, WhatTheFillKnowsNeverChangesWhatIsSaved)
{
    const QString standardVtt = NormalizeSubtitles(kModelWebVtt, SubtitleFormat::WebVtt);
    // U+2029 within a cue, which the pane takes as paragraph breaks.
    const QString withBreakInCue =
        QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\nA\u2029\u2029B\n");
    const struct {
        const char* name;
        QString text;
        SubtitleFormat format;
        bool known;
    } cases[] = {
        {"standard WebVTT", standardVtt, SubtitleFormat::WebVtt, true},
        {"standard SubRip", NormalizeSubtitles(kModelSubRip, SubtitleFormat::SubRip),
         SubtitleFormat::SubRip, true},
        {"standard features", NormalizeSubtitles(kLooseFeatures, SubtitleFormat::WebVtt),
         SubtitleFormat::WebVtt, true},
        {"arrows in cue text",
         NormalizeSubtitles(QStringLiteral("1\n00:01.000 --> 00:02.000\n A --> B --&gt; C\n"),
                            SubtitleFormat::SubRip),
         SubtitleFormat::SubRip, true},
        {"filled by pieces", NormalizeSubtitles(ModelTalk(4000), SubtitleFormat::WebVtt),
         SubtitleFormat::WebVtt, true},
        // The pane takes these characters as line breaks: its lines are not the text.
        {"paragraph separators", withBreakInCue, SubtitleFormat::WebVtt, false},
        {"frame mark", standardVtt + QChar(0xFDD0), SubtitleFormat::WebVtt, false},
        {"frame end mark", standardVtt + QChar(0xFDD1), SubtitleFormat::WebVtt, false},
        {"carriage return", QString(standardVtt).replace(u'\n', QStringLiteral("\r\n")),
         SubtitleFormat::WebVtt, false},
    };
    for (const auto& c : cases) {
        fillAndWait(*filler, c.text, c.format);
        ASSERT_FALSE(filler->isFilling()) << c.name;
        // Known says whether the filler may report the format: only when the pane's lines give the
        // text back unchanged.
        EXPECT_EQ(filler->standardForm().has_value(), c.known) << c.name;
        const QString pane = PaneText(this->pane);
        if (c.known) {
            EXPECT_EQ(pane, c.text) << c.name;
        }
        // Each file name is saved with and without the fill's format, and the bytes must match,
        // .txt included.
        for (const char* file : {"talk.vtt", "talk.srt", "talk.txt"}) {
            EXPECT_EQ(
                SubtitleFileContentFor(QLatin1String(file), pane, filler->standardForm()).bytes,
                SubtitleFileContentFor(QLatin1String(file), pane).bytes)
                << c.name << " saved as " << file;
        }
    }
}

TEST_F(PaneFillerTest, AnyChangeToThePaneEndsWhatTheFillKnows)
{
    const QString standard = NormalizeSubtitles(kModelWebVtt, SubtitleFormat::WebVtt);
    fillAndWait(*filler, standard, SubtitleFormat::WebVtt);
    EXPECT_EQ(filler->standardForm(), SubtitleFormat::WebVtt);
    // An edit, even one undone at once.
    pane->insertPlainText(QStringLiteral("x"));
    EXPECT_EQ(filler->standardForm(), std::nullopt);
    // Undo restores the exact filled text, yet the format stays unknown: any change, even one
    // undone, ends it.
    pane->undo();
    EXPECT_EQ(PaneText(pane), standard);
    EXPECT_EQ(filler->standardForm(), std::nullopt);

    fillAndWait(*filler, standard, SubtitleFormat::WebVtt);
    pane->setPlainText(QStringLiteral("WEBVTT\n"));
    EXPECT_EQ(filler->standardForm(), std::nullopt);

    // A text given without a format, and a fill under way.
    fillAndWait(*filler, standard, SubtitleFormat::WebVtt);
    // The same text refilled without a format leaves the format unknown.
    fillAndWait(*filler, standard, std::nullopt);
    EXPECT_EQ(filler->standardForm(), std::nullopt);
    const QString large = NormalizeSubtitles(ModelTalk(4000), SubtitleFormat::WebVtt);
    filler->setText(large, SubtitleFormat::WebVtt);
    ASSERT_TRUE(filler->isFilling());
    EXPECT_EQ(filler->standardForm(), std::nullopt);
    // completeNow finishes the fill during the call, and only then is the format reported.
    filler->completeNow();
    EXPECT_EQ(filler->standardForm(), SubtitleFormat::WebVtt);
}

// Saving reads the pane through the filler, which keeps the text it filled and reads back
// only what changed since. For each script of edits, the filler's text is the pane's: checked
// after every step (each check takes in the changes so far), and once after all the steps.
TEST_F(PaneFillerTest, ThePaneTextFollowsEveryEdit)
{
    using Step = std::function<void(QPlainTextEdit&)>;
    // Moving the pane's own cursor makes insertPlainText go through the edit, onto its undo stack.
    // Position must lie within the document.
    const auto typeAt = [](int position, const QString& text) {
        return Step([=](QPlainTextEdit& pane) {
            QTextCursor cursor(pane.document());
            cursor.setPosition(position);
            pane.setTextCursor(cursor);
            pane.insertPlainText(text);
        });
    };
    // Works on a separate cursor over the document, so the removal does not go through the pane's
    // cursor but is still undoable.
    const auto remove = [](int from, int to) {
        return Step([=](QPlainTextEdit& pane) {
            QTextCursor cursor(pane.document());
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        });
    };
    const Step undo = [](QPlainTextEdit& pane) {
        pane.undo();
    };
    const Step redo = [](QPlainTextEdit& pane) {
        pane.redo();
    };
    const Step replaceAll = [](QPlainTextEdit& pane) {
        pane.selectAll();
        pane.insertPlainText(QStringLiteral("fresh\ntext"));
    };
    // setPlainText replaces the whole document from outside, which also clears its undo history.
    const Step setAnew = [](QPlainTextEdit& pane) {
        pane.setPlainText(QStringLiteral("a\nb"));
    };

    const QString small = NormalizeSubtitles(kModelWebVtt, SubtitleFormat::WebVtt) +
                          QStringLiteral("\nno-break\u00A0space, line\u2028separator\n");
    // In the end-edits case, typing "tail\n" first adds five units, so removing up to smallEnd + 2
    // stays in range and spans the old end and the new tail.
    const int smallEnd = int(small.size());
    const QString large = NormalizeSubtitles(ModelTalk(2000), SubtitleFormat::WebVtt);
    const struct {
        const char* name;
        // A reference to small or large, which outlive the array.
        const QString& text;
        std::vector<Step> steps;
    } cases[] = {
        {"a letter typed and undone", small, {typeAt(0, QStringLiteral("x")), undo}},
        {"lines typed into lines typed",
         large,
         {typeAt(5000, QStringLiteral("new\nlines\n")), typeAt(5003, QStringLiteral("er"))}},
        {"lines removed, undone, redone", large, {remove(1000, 90000), undo, redo}},
        {"edits far apart, the later first",
         large,
         {typeAt(150000, QStringLiteral("late")), typeAt(10, QStringLiteral("early")),
          remove(20, 40), remove(149000, 151000)}},
        {"edits at the very end",
         small,
         {typeAt(smallEnd, QStringLiteral("tail\n")), remove(smallEnd - 3, smallEnd + 2)}},
        {"separators typed",
         small,
         {typeAt(3, QStringLiteral("\u00A0\u2028\u2029\r\n\U0001F600"))}},
        {"everything replaced", large, {replaceAll, typeAt(2, QStringLiteral("y")), undo, undo}},
        {"set anew from outside", small, {setAnew, typeAt(1, QStringLiteral("z"))}},
    };
    // The second pass reads paneText only after the last step, so every step's changes pile up
    // unread before a single read.
    for (const bool checkEveryStep : {true, false}) {
        for (const auto& c : cases) {
            // Refilling before each case resets the kept text and the pane's history.
            fillAndWait(*filler, c.text, SubtitleFormat::WebVtt);
            ASSERT_EQ(filler->paneText(), c.text) << c.name;
            for (std::size_t step = 0; step < c.steps.size(); ++step) {
                c.steps[step](*pane);
                if (checkEveryStep) {
                    ASSERT_EQ(filler->paneText(), PaneText(pane)) << c.name << ", step " << step;
                }
            }
            EXPECT_EQ(filler->paneText(), PaneText(pane)) << c.name;
        }
    }
}

// A pane given another document, even one as long as the text the filler keeps, is read
// from that document.
TEST_F(PaneFillerTest, APaneGivenAnotherDocumentIsReadFromIt)
{
    const QString text = NormalizeSubtitles(kModelWebVtt, SubtitleFormat::WebVtt);
    fillAndWait(*filler, text, SubtitleFormat::WebVtt);
    ASSERT_EQ(filler->paneText(), text);
    // The document is parented to the pane, which deletes it. It has the same length as the kept
    // text, so only its content shows that it is a different document.
    auto* document = new QTextDocument(pane);
    // QPlainTextEdit needs a QPlainTextDocumentLayout on any document it is given.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setPlainText(QString(text.size(), QLatin1Char('q')));
    pane->setDocument(document);
    EXPECT_EQ(filler->paneText(), QString(text.size(), QLatin1Char('q')));
}

// Many random edits, typed, removed, undone and redone anywhere, looked at now and then.
TEST_F(PaneFillerTest, ThePaneTextFollowsRandomEdits)
{
    const QString text = NormalizeSubtitles(ModelTalk(300), SubtitleFormat::WebVtt);
    fillAndWait(*filler, text, SubtitleFormat::WebVtt);
    const QString pieces[] = {QStringLiteral("x"),          QStringLiteral("\n"),
                              QStringLiteral("two\nlines"), QStringLiteral("\u00A0\u2028"),
                              QStringLiteral("\U0001F600"), QStringLiteral("\n\n")};
    // A fixed seed makes the 400 edits the same on every run.
    std::mt19937 random(20261211);
    // Returns a uniform value from 0 to bound - 1, so bound must be positive.
    const auto below = [&random](int bound) {
        return int(std::uniform_int_distribution<int>(0, bound - 1)(random));
    };
    for (int edit = 0; edit < 400; ++edit) {
        // characterCount counts the final paragraph separator, so this is the text length, and
        // cursor positions run from 0 to length.
        const int length = pane->document()->characterCount() - 1;
        QTextCursor cursor(pane->document());
        switch (below(4)) {
        case 0:
            cursor.setPosition(below(length + 1));
            cursor.insertText(pieces[below(int(std::size(pieces)))]);
            break;
        case 1: {
            const int from = below(length + 1);
            cursor.setPosition(from);
            // The selection end is clipped to length, so a removal of up to 299 units near the end
            // stops at the end.
            cursor.setPosition(std::min(length, from + below(300)), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        }
        // Undo or redo may find nothing to do; the check still runs afterwards.
        case 2:
            pane->undo();
            break;
        default:
            pane->redo();
            break;
        }
        // On average one edit in five is checked, so several edits often accumulate between reads.
        if (below(5) == 0) {
            ASSERT_EQ(filler->paneText(), PaneText(pane)) << "after edit " << edit;
        }
    }
    // A final read, whatever the last random check was.
    EXPECT_EQ(filler->paneText(), PaneText(pane));
}

} // namespace
