#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>

class QLockFile;

// Which front end made an entry of the ledger.
enum class LedgerMadeBy { Window, Queue, CommandLine, Unknown };

// How far an entry's work on the service has come.
enum class LedgerState {
    Uploaded, // the recording is on the service; no prediction yet
    Created,  // the prediction is created and running
    Ended,    // the prediction has ended; the upload is still to delete
    Unknown,  // written by a newer version of the program
};

// One thing the program has made on the service and not finished with.
struct LedgerEntry {
    QUuid localId;
    LedgerMadeBy madeBy = LedgerMadeBy::Window;
    QString fileId;       // the upload on the service; empty when there is none
    QUrl fileUrl;         // the upload's urls.get, the model's input
    QString predictionId; // empty until the prediction is created
    QString recording;    // the recording on this machine (a path or a web address)
    QString target;       // where the subtitles go; empty for the window's pane
    QString format;       // "vtt" or "srt"
    QString model;
    QDateTime created; // UTC
    LedgerState state = LedgerState::Uploaded;
    int deleteTries = 0; // failed tries to delete the upload
    // Fields this version does not know, kept as read so that a rewrite never drops them.
    QJsonObject unknownFields;
};

// What a read or a change of the ledger came to.
struct LedgerResult {
    bool ok = true;
    // Why the change did not happen, for the user.
    QString error;
    // Set when the file was broken and has been moved aside (to brokenCopy) for a fresh one.
    QString warning;
    QString brokenCopy;
};

struct LedgerListing {
    QList<LedgerEntry> entries;
    LedgerResult result;
};

// Everything the program has made on the service and not finished with, in one file
// (ledger.json) that every running copy of the program shares. Each change reads the file,
// changes it and replaces it atomically, readable by its owner only, under a lock file that
// every copy takes, so that two copies never lose each other's entries. A copy takes up an
// entry by claiming it: a lock file per entry in ledger-claims/ beside the ledger, held until
// released or the copy ends (a copy that died leaves it free).
class Ledger final {
public:
    // The ledger in folder, which is made when it does not exist.
    explicit Ledger(QString folder);
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    QString path() const;
    QString claimsFolder() const;

    // Adds entry (a null local id is replaced by a new one, given back through entry) and
    // claims it for this object: who makes an entry holds it.
    LedgerResult add(LedgerEntry& entry);
    // Replaces the entry with entry's local id; fails when there is none.
    LedgerResult update(const LedgerEntry& entry);
    // Removes the entry (nothing to do when there is none) and gives up its claim.
    LedgerResult remove(const QUuid& localId);
    LedgerListing list() const;
    std::optional<LedgerEntry> find(const QUuid& localId) const;

    // Takes up the entry for this object; false when another holder has it or the entry is
    // no longer in the ledger. True again for an entry this object holds already.
    bool claim(const QUuid& localId);
    void release(const QUuid& localId);
    // Whether this object holds the entry.
    bool claimed(const QUuid& localId) const;

    // The entries that no running holder has: what a starting copy may take up.
    QList<LedgerEntry> unclaimedEntries() const;
    // Ended entries whose upload is still to delete, held by no one else: for a later try.
    QList<LedgerEntry> entriesToDelete() const;
    // The upload's delete failed: the entry stays, ended, with one more failed try.
    LedgerResult noteFailedDelete(const QUuid& localId);

private:
    QString claimPath(const QUuid& localId) const;
    bool lockClaim(const QUuid& localId);
    bool heldByAnother(const QUuid& localId) const;

    QString m_folder;
    std::map<QUuid, std::unique_ptr<QLockFile>> m_claims;
};

// The names written to the file, and read back (Unknown for anything else).
QString LedgerMadeByName(LedgerMadeBy madeBy);
LedgerMadeBy LedgerMadeByFromName(const QString& name);
QString LedgerStateName(LedgerState state);
LedgerState LedgerStateFromName(const QString& name);

// An entry as stored, and back; identifiers that are not service identifiers are read as
// absent. Null when the object has no valid local id.
QJsonObject LedgerEntryToJson(const LedgerEntry& entry);
std::optional<LedgerEntry> LedgerEntryFromJson(const QJsonObject& object);
