#include "addin-pages/TranscribeEdit.h"

#include "addin-pages/TranscriptStamps.h"
#include "common/SystemUtils.h"
#include "shell/ReportFailures.h"
#include "shell/ZavSkin.h"
#include "sounds/SoundMgr.h"

#include <QTextBlock>
#include <QTextCursor>

namespace tellora {

TranscribeEdit::TranscribeEdit(QWidget* AOwner)
    : QPlainTextEdit(AOwner)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A transcript has no use for tab characters: Tab goes on to the page's buttons.
    setTabChangesFocus(true);
}

void TranscribeEdit::transcriptionStarts()
{
    setPlainText(QStringLiteral("{0sec}"));
}

void TranscribeEdit::addPhrase(const QString& phrase, int endTime)
{
    // Appended where the text ends, so that the view and the user's scrolling stay as they are.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(phrase + QLatin1Char('\n') + transcript_stamps::stampAfter(endTime));
}

void TranscribeEdit::endOfTranscription()
{
    if (document()->isEmpty())
        return;
    QTextCursor last(document()->lastBlock());
    if (last.block().previous().isValid())
        last.movePosition(QTextCursor::PreviousCharacter); // the line break before the last line
    last.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    last.removeSelectedText();
}

void TranscribeEdit::addTranscriptionResult(int milliSeconds, const QString& aText)
{
    appendPlainText(QStringLiteral("{%1} ").arg(milliSeconds) + aText);
}

void TranscribeEdit::requestPlayback()
{
    int t = transcript_stamps::timeAtPosition(toPlainText(), textCursor().selectionStart());
    if (t < 0)
        t = 0;
    SoundMgr& mgr = SoundMgr::getInstance();
    mgr.setPosition(t / 1000.0);
    mgr.play();
}

void TranscribeEdit::skinChanged(const ZavSkin& skin)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, colorToQColor(skin.WhiteForeground()));
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
}

void TranscribeEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The word under the mouse is selected first; its start is the caret the stamp is looked for from.
    QPlainTextEdit::mouseDoubleClickEvent(e);
    reportFailures([this] { requestPlayback(); });
}

} // namespace tellora
