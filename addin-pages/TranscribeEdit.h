#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QPlainTextEdit>

namespace tellora {

class ZavSkin;

// The text of a transcription with its time stamps ({3.5sec}, see transcript_stamps): recognised
// phrases arrive one by one, each followed on a new line by the stamp of its end. A double click
// plays the current sound from the stamp before the caret.
class TELLORA_ADDIN_PAGES_EXPORT TranscribeEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TranscribeEdit(QWidget* AOwner = nullptr);

    // A run begins: the text is only the stamp of the sound's start.
    void transcriptionStarts();
    // The phrase goes onto the last line, then a new line holds the stamp of endTime (milliseconds).
    void addPhrase(const QString& phrase, int endTime);
    // The run ended: the stamp after the last phrase, on the last line, goes.
    void endOfTranscription();
    // Adds the line "{milliSeconds} aText"; such a millisecond stamp plays from nowhere.
    void addTranscriptionResult(int milliSeconds, const QString& aText);
    // The sound manager plays the current sound from the stamp before the caret (from its start
    // when there is none).
    void requestPlayback();
    // The white field's text colour on white.
    void skinChanged(const ZavSkin& skin);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

} // namespace tellora
