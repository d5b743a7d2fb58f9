#include "jobs/ledger.h"

#include "jobs/jobrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr int kVersion = 1;
// A change holds the file's lock for milliseconds; a copy waits this long for another's.
constexpr int kWriteLockWaitMs = 5000;
constexpr int kWriteLockStaleMs = 10000;

const QString kFileName = QStringLiteral("ledger.json");
const QString kClaimsFolder = QStringLiteral("ledger-claims");

const QString kKeyVersion = QStringLiteral("version");
const QString kKeyEntries = QStringLiteral("entries");
const QString kKeyLocalId = QStringLiteral("localId");
const QString kKeyMadeBy = QStringLiteral("madeBy");
const QString kKeyFileId = QStringLiteral("fileId");
const QString kKeyFileUrl = QStringLiteral("fileUrl");
const QString kKeyPredictionId = QStringLiteral("predictionId");
const QString kKeyRecording = QStringLiteral("recording");
const QString kKeyTarget = QStringLiteral("target");
const QString kKeyFormat = QStringLiteral("format");
const QString kKeyModel = QStringLiteral("model");
const QString kKeyCreated = QStringLiteral("created");
const QString kKeyState = QStringLiteral("state");
const QString kKeyDeleteTries = QStringLiteral("deleteTries");

const QStringList& knownKeys()
{
    static const QStringList keys{kKeyLocalId,      kKeyMadeBy,    kKeyFileId, kKeyFileUrl,
                                  kKeyPredictionId, kKeyRecording, kKeyTarget, kKeyFormat,
                                  kKeyModel,        kKeyCreated,   kKeyState,  kKeyDeleteTries};
    return keys;
}

LedgerResult failure(const QString& error)
{
    LedgerResult result;
    result.ok = false;
    result.error = error;
    return result;
}

// The whole file: its top-level object (with fields of newer versions) and its entries as
// stored, so that a rewrite keeps whatever this version does not understand.
struct Document {
    QJsonObject root;
    QJsonArray entries;
};

int indexOf(const QJsonArray& entries, const QUuid& localId)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject object = entries.at(i).toObject();
        if (QUuid::fromString(object.value(kKeyLocalId).toString()) == localId)
            return int(i);
    }
    return -1;
}

// A broken file is never overwritten: it is moved aside, where the user can still read it.
LedgerResult moveAside(const QString& path, const QString& why)
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = path + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".broken-") + stamp + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, aside))
        return failure(QStringLiteral("The ledger \"%1\" is broken (%2) and cannot be moved aside.")
                           .arg(QDir::toNativeSeparators(path), why));
    LedgerResult result;
    result.warning = QStringLiteral("The ledger \"%1\" was broken (%2); it was moved to \"%3\" "
                                    "and a new one started.")
                         .arg(QDir::toNativeSeparators(path), why, QDir::toNativeSeparators(aside));
    result.brokenCopy = aside;
    return result;
}

// Reads the file; call with the file's lock held. A missing file is an empty ledger; an
// unreadable one fails, since writing over it would lose what it holds.
LedgerResult readDocument(const QString& path, Document& document)
{
    document = Document{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path))
            return {};
        return failure(QStringLiteral("The ledger \"%1\" cannot be read (%2).")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(QStringLiteral("The ledger \"%1\" cannot be read (%2).")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    file.close();

    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return moveAside(
            path, QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset));
    if (!json.isObject())
        return moveAside(path, QStringLiteral("not a JSON object"));
    document.root = json.object();
    const QJsonValue entries = document.root.value(kKeyEntries);
    if (!entries.isUndefined() && !entries.isArray()) {
        document = Document{};
        return moveAside(path, QStringLiteral("its entries are not a list"));
    }
    document.entries = entries.toArray();
    return {};
}

LedgerResult writeDocument(const QString& path, Document document)
{
    document.root.insert(kKeyVersion,
                         std::max(document.root.value(kKeyVersion).toInt(0), kVersion));
    document.root.insert(kKeyEntries, document.entries);
    const QByteArray bytes = QJsonDocument(document.root).toJson(QJsonDocument::Indented);

    QSaveFile file(path);
    const auto failed = [&] {
        return failure(QStringLiteral("The ledger \"%1\" cannot be written (%2).")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // It names the user's uploads and predictions: for the owner's eyes only, from the
    // moment it exists under its name.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed();
    if (file.write(bytes) != bytes.size())
        return failed();
    if (!file.commit())
        return failed();
    return {};
}

// The stored object of entry: what was stored before (fields of newer versions included),
// with the fields this version knows set anew.
QJsonObject mergedObject(const QJsonObject& stored, const LedgerEntry& entry)
{
    QJsonObject object = stored;
    const QJsonObject fresh = LedgerEntryToJson(entry);
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace

QString LedgerMadeByName(LedgerMadeBy madeBy)
{
    switch (madeBy) {
    case LedgerMadeBy::Window:
        return QStringLiteral("window");
    case LedgerMadeBy::Queue:
        return QStringLiteral("queue");
    case LedgerMadeBy::CommandLine:
        return QStringLiteral("commandLine");
    case LedgerMadeBy::Unknown:
        break;
    }
    return {};
}

LedgerMadeBy LedgerMadeByFromName(const QString& name)
{
    for (const LedgerMadeBy madeBy :
         {LedgerMadeBy::Window, LedgerMadeBy::Queue, LedgerMadeBy::CommandLine}) {
        if (name == LedgerMadeByName(madeBy))
            return madeBy;
    }
    return LedgerMadeBy::Unknown;
}

QString LedgerStateName(LedgerState state)
{
    switch (state) {
    case LedgerState::Uploaded:
        return QStringLiteral("uploaded");
    case LedgerState::Created:
        return QStringLiteral("created");
    case LedgerState::Ended:
        return QStringLiteral("ended");
    case LedgerState::Unknown:
        break;
    }
    return {};
}

LedgerState LedgerStateFromName(const QString& name)
{
    for (const LedgerState state :
         {LedgerState::Uploaded, LedgerState::Created, LedgerState::Ended}) {
        if (name == LedgerStateName(state))
            return state;
    }
    return LedgerState::Unknown;
}

QJsonObject LedgerEntryToJson(const LedgerEntry& entry)
{
    QJsonObject object = entry.unknownFields;
    object.insert(kKeyLocalId, entry.localId.toString(QUuid::WithoutBraces));
    // A value this version does not know is left as it was stored.
    if (entry.madeBy != LedgerMadeBy::Unknown)
        object.insert(kKeyMadeBy, LedgerMadeByName(entry.madeBy));
    object.insert(kKeyFileId, entry.fileId);
    object.insert(kKeyFileUrl, entry.fileUrl.toString(QUrl::FullyEncoded));
    object.insert(kKeyPredictionId, entry.predictionId);
    object.insert(kKeyRecording, entry.recording);
    object.insert(kKeyTarget, entry.target);
    object.insert(kKeyFormat, entry.format);
    object.insert(kKeyModel, entry.model);
    object.insert(kKeyCreated, entry.created.toUTC().toString(Qt::ISODateWithMs));
    if (entry.state != LedgerState::Unknown)
        object.insert(kKeyState, LedgerStateName(entry.state));
    object.insert(kKeyDeleteTries, entry.deleteTries);
    return object;
}

std::optional<LedgerEntry> LedgerEntryFromJson(const QJsonObject& object)
{
    LedgerEntry entry;
    entry.localId = QUuid::fromString(object.value(kKeyLocalId).toString());
    if (entry.localId.isNull())
        return std::nullopt;
    entry.madeBy = LedgerMadeByFromName(object.value(kKeyMadeBy).toString());
    // The identifiers go into request paths: anything but a service identifier (an edited
    // or damaged file) is read as absent.
    const QString fileId = object.value(kKeyFileId).toString().trimmed();
    if (IsServiceIdentifier(fileId))
        entry.fileId = fileId;
    const QString predictionId = object.value(kKeyPredictionId).toString().trimmed();
    if (IsServiceIdentifier(predictionId))
        entry.predictionId = predictionId;
    // The address is sent to the model as its input: only a web address is taken.
    const QUrl fileUrl(object.value(kKeyFileUrl).toString(), QUrl::StrictMode);
    if (fileUrl.isValid() &&
        (fileUrl.scheme() == QLatin1String("https") || fileUrl.scheme() == QLatin1String("http")))
        entry.fileUrl = fileUrl;
    entry.recording = object.value(kKeyRecording).toString();
    entry.target = object.value(kKeyTarget).toString();
    const QString format = object.value(kKeyFormat).toString();
    if (format == QLatin1String("vtt") || format == QLatin1String("srt"))
        entry.format = format;
    entry.model = object.value(kKeyModel).toString();
    entry.created = QDateTime::fromString(object.value(kKeyCreated).toString(), Qt::ISODateWithMs);
    if (entry.created.isValid())
        entry.created = entry.created.toUTC();
    entry.state = LedgerStateFromName(object.value(kKeyState).toString());
    entry.deleteTries = std::max(0, object.value(kKeyDeleteTries).toInt(0));
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!knownKeys().contains(it.key()))
            entry.unknownFields.insert(it.key(), it.value());
    }
    return entry;
}

Ledger::Ledger(QString folder)
    : m_folder(std::move(folder))
{
    QDir().mkpath(m_folder);
}

Ledger::~Ledger() = default;

QString Ledger::path() const
{
    return QDir(m_folder).filePath(kFileName);
}

QString Ledger::claimsFolder() const
{
    return QDir(m_folder).filePath(kClaimsFolder);
}

namespace {

// Runs change on the file's contents under the lock that every copy takes, and writes the
// result unless change failed or cleared write. A warning of a broken file moved aside is
// passed on.
template <typename Change> LedgerResult changeDocument(const QString& path, Change change)
{
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(kWriteLockStaleMs);
    if (!lock.tryLock(kWriteLockWaitMs))
        return failure(QStringLiteral("The ledger \"%1\" is locked by another program.")
                           .arg(QDir::toNativeSeparators(path)));
    Document document;
    const LedgerResult read = readDocument(path, document);
    if (!read.ok)
        return read;
    bool write = true;
    LedgerResult result = change(document, write);
    if (result.ok && write)
        result = writeDocument(path, std::move(document));
    result.warning = read.warning;
    result.brokenCopy = read.brokenCopy;
    return result;
}

} // namespace

LedgerResult Ledger::add(LedgerEntry& entry)
{
    if (entry.localId.isNull())
        entry.localId = QUuid::createUuid();
    if (!entry.created.isValid())
        entry.created = QDateTime::currentDateTimeUtc();
    const LedgerEntry added = entry;
    // Held before it is written, so that no starting copy takes up an entry being made.
    const bool heldBefore = claimed(added.localId);
    if (!heldBefore && !lockClaim(added.localId))
        return failure(QStringLiteral("The entry %1 is held by another holder.")
                           .arg(added.localId.toString(QUuid::WithoutBraces)));
    const LedgerResult result = changeDocument(path(), [&added](Document& document, bool&) {
        if (indexOf(document.entries, added.localId) >= 0)
            return failure(QStringLiteral("The ledger holds the entry %1 already.")
                               .arg(added.localId.toString(QUuid::WithoutBraces)));
        document.entries.append(LedgerEntryToJson(added));
        return LedgerResult{};
    });
    if (!result.ok && !heldBefore)
        release(added.localId);
    return result;
}

LedgerResult Ledger::update(const LedgerEntry& entry)
{
    return changeDocument(path(), [&entry](Document& document, bool&) {
        const int index = indexOf(document.entries, entry.localId);
        if (index < 0)
            return failure(QStringLiteral("The ledger holds no entry %1.")
                               .arg(entry.localId.toString(QUuid::WithoutBraces)));
        document.entries.replace(index, mergedObject(document.entries.at(index).toObject(), entry));
        return LedgerResult{};
    });
}

LedgerResult Ledger::remove(const QUuid& localId)
{
    const LedgerResult result = changeDocument(path(), [&localId](Document& document, bool& write) {
        const int index = indexOf(document.entries, localId);
        if (index < 0) {
            write = false; // nothing to remove
            return LedgerResult{};
        }
        document.entries.removeAt(index);
        return LedgerResult{};
    });
    // Gone from the ledger (or not there), so no one is to take it up: the claim goes too.
    if (result.ok)
        release(localId);
    return result;
}

LedgerListing Ledger::list() const
{
    LedgerListing listing;
    // The read takes the lock as well, so that a broken file is moved aside only once.
    listing.result = changeDocument(path(), [&listing](Document& document, bool& write) {
        for (const QJsonValue& value : std::as_const(document.entries)) {
            if (const std::optional<LedgerEntry> entry = LedgerEntryFromJson(value.toObject()))
                listing.entries.append(*entry);
        }
        write = false;
        return LedgerResult{};
    });
    return listing;
}

std::optional<LedgerEntry> Ledger::find(const QUuid& localId) const
{
    const LedgerListing listing = list();
    for (const LedgerEntry& entry : listing.entries) {
        if (entry.localId == localId)
            return entry;
    }
    return std::nullopt;
}

QString Ledger::claimPath(const QUuid& localId) const
{
    return QDir(claimsFolder())
        .filePath(localId.toString(QUuid::WithoutBraces) + QStringLiteral(".lock"));
}

bool Ledger::claim(const QUuid& localId)
{
    if (localId.isNull())
        return false;
    if (claimed(localId))
        return true;
    if (!lockClaim(localId))
        return false;
    // Another copy may have finished the entry and removed it since it was listed.
    if (!find(localId)) {
        release(localId);
        return false;
    }
    return true;
}

bool Ledger::lockClaim(const QUuid& localId)
{
    QDir().mkpath(claimsFolder());
    auto lock = std::make_unique<QLockFile>(claimPath(localId));
    // A claim lasts as long as the conversion, minutes or hours: it never grows stale while
    // its holder lives; one left by a copy that has ended is known by its process id.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_claims.emplace(localId, std::move(lock));
    return true;
}

void Ledger::release(const QUuid& localId)
{
    m_claims.erase(localId); // the lock's destructor removes its file
}

bool Ledger::claimed(const QUuid& localId) const
{
    return m_claims.find(localId) != m_claims.end();
}

bool Ledger::heldByAnother(const QUuid& localId) const
{
    if (claimed(localId))
        return false;
    QDir().mkpath(claimsFolder());
    // A brief lock tells whether anyone holds the claim; it also clears one left by a copy
    // that died.
    QLockFile probe(claimPath(localId));
    probe.setStaleLockTime(0);
    if (!probe.tryLock(0))
        return true;
    probe.unlock();
    return false;
}

QList<LedgerEntry> Ledger::unclaimedEntries() const
{
    QList<LedgerEntry> free;
    const LedgerListing listing = list();
    for (const LedgerEntry& entry : listing.entries) {
        // An entry of a newer version of the program is left to that version.
        if (entry.state == LedgerState::Unknown)
            continue;
        if (!claimed(entry.localId) && !heldByAnother(entry.localId))
            free.append(entry);
    }
    return free;
}

QList<LedgerEntry> Ledger::entriesToDelete() const
{
    QList<LedgerEntry> toDelete;
    const LedgerListing listing = list();
    for (const LedgerEntry& entry : listing.entries) {
        if (entry.state == LedgerState::Ended && !entry.fileId.isEmpty() &&
            !heldByAnother(entry.localId))
            toDelete.append(entry);
    }
    return toDelete;
}

LedgerResult Ledger::noteFailedDelete(const QUuid& localId)
{
    return changeDocument(path(), [&localId](Document& document, bool&) {
        const int index = indexOf(document.entries, localId);
        if (index < 0)
            return failure(QStringLiteral("The ledger holds no entry %1.")
                               .arg(localId.toString(QUuid::WithoutBraces)));
        QJsonObject object = document.entries.at(index).toObject();
        object.insert(kKeyState, LedgerStateName(LedgerState::Ended));
        object.insert(kKeyDeleteTries, std::max(0, object.value(kKeyDeleteTries).toInt(0)) + 1);
        document.entries.replace(index, object);
        return LedgerResult{};
    });
}
