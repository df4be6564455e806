#pragma once

#include "platform/com/ComPtr.h"
#include "platform/office/om/OfficeInterfaces.h"
#include "sounds/SoundStore.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tellora::addin {

// What the user reads when the cell cannot take a note.
QString cellTakesNoNoteWarning();

// The store behind every spreadsheet sound: a finished recording becomes the note of a cell (see
// ExcelCommentWrapper). Spreadsheet sounds keep no metadata beyond that note.
//
// The note goes into the cell the take started in, remembered when it started, not into whatever
// cell is active when it ends. When that cell cannot take it (it has a note by then, or there is
// no cell at all), the recording is moved into the voice-message folder and the error says so.
class ExcelStore : public SoundStore {
public:
    // Where the office program's application object is found; the running module's by default.
    using ApplicationSource = std::function<IOfficeApplication*()>;
    explicit ExcelStore(ApplicationSource application = {});

    // Writes the sound's file as a new note (see above). Throws with the reason, and the place
    // the recording was kept, when no note could be written.
    void save(const ISoundTrackPtr& sound) override;
    void saveHeader(const ISoundTrackPtr&, bool) override { }

    // The cell a take for sound starts in.
    void rememberStartCell(const ISoundTrackPtr& sound, IExcelRange* cell);

    // The files of the takes this store put into notes that their cells still hold (each file as
    // its take was stored); forgotten once told, since the workbook was saved with them.
    QStringList takeSavedTakes();

    // The spreadsheet's object model; null when the host is no spreadsheet program.
    platform::com::ComPtr<IExcelApplication> excel() const;
    // The active cell when the program shows a worksheet (not a chart); null otherwise. Throws
    // when the object model fails.
    platform::com::ComPtr<IExcelRange> usableCell() const;

private:
    ApplicationSource fApplication;
    std::map<std::weak_ptr<ISoundTrack>, platform::com::ComPtr<IExcelRange>, std::owner_less<>> fStartCells;
    struct StoredNote {
        QString file;
        platform::com::ComPtr<IExcelRange> cell;
        QString encoded; // the sound as the note carries it
    };
    std::vector<StoredNote> fStoredNotes;
};

} // namespace tellora::addin
