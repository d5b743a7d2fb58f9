#pragma once

#include "jobs/jobrecord.h"
#include "jobs/ledger.h"

#include <memory>

// A conversion job's record kept as an entry of the ledger, so that a job of the window, the
// queue or the command line outlives the program with no change to the job. The entry's
// details (recording, target, format, model, maker) come at construction; the job's saves
// fill in the upload, the prediction and the state.
//
// A job runs many conversions over one record. When a save names another upload or
// prediction than the entry holds, the entry is left in the ledger (ended, its upload still
// to delete when it has one) and the new conversion gets an entry of its own, so that an
// upload whose delete was not confirmed is never forgotten.
class LedgerJobRecord final : public JobRecordStore {
public:
    // details.localId names an entry of the ledger to take up, or is null for a new entry.
    LedgerJobRecord(std::shared_ptr<Ledger> ledger, LedgerEntry details);
    ~LedgerJobRecord() override;
    LedgerJobRecord(const LedgerJobRecord&) = delete;
    LedgerJobRecord& operator=(const LedgerJobRecord&) = delete;

    std::optional<JobRecordData> load() const override;
    bool claim() override;
    bool claimed() const override;
    bool save(const JobRecordData& record) override;
    void clear() override;

    // The entry this record writes now.
    QUuid localId() const { return m_details.localId; }
    // The upload's delete failed: the entry stays, ended, for a later try.
    void noteFailedDelete();

private:
    std::shared_ptr<Ledger> m_ledger;
    LedgerEntry m_details;
    // Claimed while the entry is not written yet: no other copy can know of it, and the
    // save that writes it takes the ledger's claim.
    bool m_claimedUnwritten = false;
};

enum class OldJobRecordMove {
    Nothing, // no record in settings.ini
    Moved,
    Failed, // the ledger or settings.ini could not be written, or an older copy holds it
};

// Moves the record that earlier versions kept in section [Job] of settings.ini into the
// ledger as the window's entry, and empties the section, so that an update loses nothing.
// Running it again (even after a crash between the two writes) adds no second entry.
OldJobRecordMove MoveOldJobRecordIntoLedger(const QString& iniPath, Ledger& ledger);
