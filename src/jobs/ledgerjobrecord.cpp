#include "jobs/ledgerjobrecord.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether record is another conversion's than the one entry holds.
bool namesAnotherConversion(const LedgerEntry& entry, const JobRecordData& record)
{
    if (!entry.fileId.isEmpty() && record.fileId != entry.fileId)
        return true;
    return !entry.predictionId.isEmpty() && !record.predictionId.isEmpty() &&
           record.predictionId != entry.predictionId;
}

} // namespace

LedgerJobRecord::LedgerJobRecord(std::shared_ptr<Ledger> ledger, LedgerEntry details)
    : m_ledger(std::move(ledger))
    , m_details(std::move(details))
{
    if (m_details.localId.isNull())
        m_details.localId = QUuid::createUuid();
}

LedgerJobRecord::~LedgerJobRecord()
{
    // What is left in the ledger is for a later start, or a later pass of this copy.
    m_ledger->release(m_details.localId);
}

std::optional<JobRecordData> LedgerJobRecord::load() const
{
    const std::optional<LedgerEntry> entry = m_ledger->find(m_details.localId);
    if (!entry || entry->state == LedgerState::Unknown)
        return std::nullopt;
    JobRecordData record;
    // An ended entry has only its upload left to delete: the job deletes it, polls nothing.
    if (entry->state == LedgerState::Created)
        record.predictionId = entry->predictionId;
    record.fileId = entry->fileId;
    record.started = entry->created;
    if (record.isEmpty())
        return std::nullopt;
    return record;
}

bool LedgerJobRecord::claim()
{
    if (claimed())
        return true;
    if (m_ledger->claim(m_details.localId))
        return true;
    if (m_ledger->find(m_details.localId))
        return false; // another holder has it
    m_claimedUnwritten = true;
    return true;
}

bool LedgerJobRecord::claimed() const
{
    return m_claimedUnwritten || m_ledger->claimed(m_details.localId);
}

bool LedgerJobRecord::save(const JobRecordData& record)
{
    if (!claim())
        return false;
    std::optional<LedgerEntry> kept = m_ledger->find(m_details.localId);
    if (kept && namesAnotherConversion(*kept, record)) {
        // The job has gone on to another conversion without the upload's delete confirmed:
        // the entry stays for a later try, free for whichever pass takes it up.
        if (kept->fileId.isEmpty()) {
            m_ledger->remove(kept->localId);
        } else {
            kept->state = LedgerState::Ended;
            ++kept->deleteTries;
            m_ledger->update(*kept);
            m_ledger->release(kept->localId);
        }
        kept.reset();
        m_details.localId = QUuid::createUuid();
        m_claimedUnwritten = true;
    }
    if (record.isEmpty()) {
        // Nothing on the service: nothing to keep.
        if (!kept)
            return true;
        const bool removed = m_ledger->remove(kept->localId).ok;
        m_claimedUnwritten = removed; // still this job's record, with nothing in it
        return removed;
    }

    LedgerEntry entry = m_details;
    entry.fileId = record.fileId;
    entry.predictionId = record.predictionId;
    entry.created =
        record.started.isValid() ? record.started.toUTC() : QDateTime::currentDateTimeUtc();
    if (!record.predictionId.isEmpty())
        entry.state = LedgerState::Created;
    else if (kept)
        entry.state = LedgerState::Ended; // the same upload again: its prediction is over
    else
        entry.state = LedgerState::Uploaded;
    if (kept) {
        // The entry's first time stays, as do fields of newer versions.
        entry.created = kept->created.isValid() ? kept->created : entry.created;
        entry.deleteTries = kept->deleteTries;
        entry.unknownFields = kept->unknownFields;
        if (entry.madeBy == LedgerMadeBy::Unknown)
            entry.madeBy = kept->madeBy;
        return m_ledger->update(entry).ok;
    }
    const bool added = m_ledger->add(entry).ok;
    m_claimedUnwritten = !added;
    return added;
}

void LedgerJobRecord::clear()
{
    if (!claimed())
        return;
    // When the ledger cannot be written, the entry is given up all the same: the next start
    // finds it and asks the service, which ends it.
    m_ledger->remove(m_details.localId);
    m_ledger->release(m_details.localId);
    m_claimedUnwritten = false;
    m_details.localId = QUuid::createUuid();
}

void LedgerJobRecord::noteFailedDelete()
{
    m_ledger->noteFailedDelete(m_details.localId);
}

OldJobRecordMove MoveOldJobRecordIntoLedger(const QString& iniPath, Ledger& ledger)
{
    // Earlier versions held the record through job.lock beside settings.ini: one of them
    // still running keeps it.
    SettingsJobRecord old(iniPath, QFileInfo(iniPath).dir().filePath(QStringLiteral("job.lock")));
    const std::optional<JobRecordData> record = old.load();
    if (!record)
        return OldJobRecordMove::Nothing;
    if (!old.claim())
        return OldJobRecordMove::Failed;

    // The same record always becomes the same entry, so a move interrupted after the
    // ledger's write and before the settings' is not made twice.
    static const QUuid kOldRecordNamespace(
        QStringLiteral("{6f1f5a52-3c1e-4c55-9b8e-5f0d7f0c2a41}"));
    const QString identity = record->predictionId + QLatin1Char('|') + record->fileId +
                             QLatin1Char('|') + record->started.toUTC().toString(Qt::ISODate);
    LedgerEntry entry;
    entry.localId = QUuid::createUuidV5(kOldRecordNamespace, identity);
    if (!ledger.find(entry.localId)) {
        entry.madeBy = LedgerMadeBy::Window; // only the window kept a record
        entry.fileId = record->fileId;
        entry.predictionId = record->predictionId;
        entry.created =
            record->started.isValid() ? record->started.toUTC() : QDateTime::currentDateTimeUtc();
        entry.state = record->predictionId.isEmpty() ? LedgerState::Uploaded : LedgerState::Created;
        if (!ledger.add(entry).ok)
            return OldJobRecordMove::Failed;
        // Moved, not taken up: the window takes it up like any other entry.
        ledger.release(entry.localId);
    }
    old.clear();
    if (old.load())
        return OldJobRecordMove::Failed; // settings.ini could not be written; moved again next time
    return OldJobRecordMove::Moved;
}
