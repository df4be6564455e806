#include "sounds/tests/TakeSurvivalFixture.h"

#include "sounds/tests/TakeRecordFixtures.h"

#include <unistd.h>

// The empty names earlier builds reserved for their takes, marked with the boot and the process id
// that held them, as a start meets them. One that a take's record names is proven dead by the
// record's lock, which the start holds once the take's program ended, whatever program bears the
// mark's process id by now; one that no record names has only its mark's word, and stays while a
// process of that id runs.

namespace {

using namespace take_survival;

struct Reservation {
    const char* what;
    // Named by the record of a take killed after a second, or lying alone.
    bool namedByARecord;
    // The process id its mark names runs (another program has it by now).
    bool idInUse;
    // The reservation still there after the start.
    bool stays;
};

const Reservation kReservations[] = {
    { "named by a record, its process gone", true, false, false },
    { "named by a record, its process id given to a running program", true, true, false },
    { "named by no record, its process gone", false, false, false },
    { "named by no record, its process id given to a running program", false, true, true },
};

TEST_F(TakeSurvival, AReservationARecordNamesGoesOnTheWordOfTheRecordsLock)
{
    for (const Reservation& r : kReservations) {
        SCOPED_TRACE(r.what);
        QDir(TakeJournal::takesFolder()).removeRecursively();
        const QString voice = useFreshVoiceFolder("reservations");
        // A process that runs while the start looks: the test itself.
        const long long holder = r.idInUse ? static_cast<long long>(::getpid()) : take_fixtures::kGoneProcess;
        take_fixtures::RecordSpec record;
        take_fixtures::reserve(record.note, dir / "message.wma", holder);
        std::vector<std::string> wanted;
        if (r.namedByARecord) {
            record.note.program = QStringLiteral("base-exe");
            record.note.capture = QStringLiteral("message.wav");
            record.files["message.wav"] = take_fixtures::killedCapture(1.0);
            take_fixtures::makeRecord(
                TakeJournal::takesFolder().toStdString(), record, "20261218-070000-4242-reserved");
            wanted.push_back("message (recovered).wav");
        }
        if (r.stays)
            wanted.push_back("message.wma");
        std::sort(wanted.begin(), wanted.end());

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_EQ(namesIn(voice), wanted);
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        if (r.namedByARecord) {
            ASSERT_EQ(result.recovered.size(), 1);
            EXPECT_NEAR(take_fixtures::secondsOf(dir / "message (recovered).wav"), 1.0, 0.001);
        }
    }
}

} // namespace
