// The ledger of what the program has made on the service: one file shared by every running
// copy, claims that keep two copies off the same entry, pending deletes, the job's record
// kept in it, and the move of the old record out of settings.ini.
#include "jobs/ledger.h"
#include "jobs/ledgerjobrecord.h"

#include "jobtesting.h"
#include "platform/inifile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every field is set, with non-ASCII paths, a time with milliseconds, a non-zero deleteTries and a
// field this version does not know, so a round trip can show each one survives.
LedgerEntry fullEntry()
{
    LedgerEntry entry;
    entry.madeBy = LedgerMadeBy::CommandLine;
    entry.fileId = QStringLiteral("file_Ab-1");
    entry.fileUrl = QUrl(QStringLiteral("https://api.replicate.com/v1/files/file_Ab-1"));
    entry.predictionId = QStringLiteral("pred_9z");
    entry.recording = QStringLiteral("/home/u/Talks/Café 1.mp3");
    entry.target = QStringLiteral("/home/u/Talks/Café 1.srt");
    entry.format = QStringLiteral("srt");
    entry.model = QStringLiteral("openai/whisper");
    entry.created = QDateTime(QDate(2026, 12, 10), QTime(8, 30, 15, 250), Qt::UTC);
    entry.state = LedgerState::Created;
    entry.deleteTries = 2;
    entry.unknownFields.insert(QStringLiteral("priority"), 3);
    return entry;
}

// Returns empty bytes when the file cannot be opened, the same as for an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The ASSERTs only leave this helper; the calling test goes on after a failed write.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QJsonObject fileRoot(const QString& path)
{
    // Text that is not JSON, or not an object, yields an empty object, so field lookups simply
    // find nothing.
    return QJsonDocument::fromJson(readAll(path)).object();
}

QSet<QUuid> idsOf(const QList<LedgerEntry>& entries)
{
    QSet<QUuid> ids;
    for (const LedgerEntry& entry : entries)
        ids.insert(entry.localId);
    return ids;
}

class LedgerTest : public ::testing::Test {
protected:
    // add fills in entry.localId, which is returned. EXPECT rather than ASSERT lets a test that
    // needs several entries go on after one failed add.
    QUuid added(Ledger& ledger, LedgerState state, const QString& fileId = {})
    {
        LedgerEntry entry;
        entry.state = state;
        entry.fileId = fileId;
        const LedgerResult result = ledger.add(entry);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        return entry.localId;
    }

    QTemporaryDir folder;
};

// The other running copy of the program: a process of its own, since lock files tell
// copies apart by their process.
class OtherCopy {
public:
    // LEDGER_HELPER is the path of the helper program; the first argument selects what it does:
    // add, claim or takeup.
    explicit OtherCopy(const QStringList& args)
    {
        m_process.start(QStringLiteral(LEDGER_HELPER), args);
        EXPECT_TRUE(m_process.waitForStarted(10000));
    }
    ~OtherCopy()
    {
        // Closing its input is the signal to finish normally, as in quit. It is killed only if it
        // has not ended within 10 s.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // The lines it printed up to and including last.
    QStringList linesUntil(const QString& last)
    {
        QStringList lines;
        // Stops early, without last, if no output arrives for 10 s, so a hung helper fails the
        // test instead of blocking it.
        while (!lines.contains(last)) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(10000))
                break;
            while (m_process.canReadLine())
                lines << QString::fromUtf8(m_process.readLine()).trimmed();
        }
        return lines;
    }
    QString firstLine()
    {
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(10000);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // Ends its run normally: it gives up what it holds.
    void quit()
    {
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(10000));
    }
    // Ends it as a crash would: its lock files stay behind.
    void die()
    {
        m_process.kill();
        EXPECT_TRUE(m_process.waitForFinished(10000));
    }
    bool finishedWell()
    {
        // True only for a normal exit with code 0 within 30 s; errors() then gives whatever the
        // helper printed, for the failure message.
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    QString errors() { return QString::fromUtf8(m_process.readAll()); }

private:
    QProcess m_process;
};

TEST_F(LedgerTest, EveryFieldComesBackAsWrittenInAnotherObject)
{
    LedgerEntry entry = fullEntry();
    {
        // The writer is destroyed before the reader exists, so everything read back must come from
        // the file.
        Ledger writer(folder.path());
        ASSERT_TRUE(writer.add(entry).ok);
    }
    ASSERT_FALSE(entry.localId.isNull());
    Ledger reader(folder.path());
    const LedgerListing listing = reader.list();
    ASSERT_TRUE(listing.result.ok);
    ASSERT_EQ(listing.entries.size(), 1);
    const LedgerEntry& read = listing.entries[0];
    EXPECT_EQ(read.localId, entry.localId);
    EXPECT_EQ(read.madeBy, entry.madeBy);
    EXPECT_EQ(read.fileId, entry.fileId);
    EXPECT_EQ(read.fileUrl, entry.fileUrl);
    EXPECT_EQ(read.predictionId, entry.predictionId);
    EXPECT_EQ(read.recording, entry.recording);
    EXPECT_EQ(read.target, entry.target);
    EXPECT_EQ(read.format, entry.format);
    EXPECT_EQ(read.model, entry.model);
    EXPECT_EQ(read.created, entry.created);
    // The time comes back in UTC and equal to the millisecond.
    EXPECT_EQ(read.created.timeSpec(), Qt::UTC);
    EXPECT_EQ(read.state, entry.state);
    EXPECT_EQ(read.deleteTries, entry.deleteTries);
    EXPECT_EQ(read.unknownFields, entry.unknownFields);

    // Every maker and state by its name.
    for (const LedgerMadeBy madeBy :
         {LedgerMadeBy::Window, LedgerMadeBy::Queue, LedgerMadeBy::CommandLine}) {
        for (const LedgerState state :
             {LedgerState::Uploaded, LedgerState::Created, LedgerState::Ended}) {
            LedgerEntry changed = read;
            changed.madeBy = madeBy;
            changed.state = state;
            changed.target.clear(); // the window's pane
            ASSERT_TRUE(reader.update(changed).ok);
            const std::optional<LedgerEntry> back = Ledger(folder.path()).find(read.localId);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->madeBy, madeBy);
            EXPECT_EQ(back->state, state);
            EXPECT_TRUE(back->target.isEmpty());
        }
    }
}

TEST_F(LedgerTest, AddUpdateAndRemoveChangeOnlyTheirEntry)
{
    Ledger ledger(folder.path());
    const QUuid first = added(ledger, LedgerState::Uploaded, QStringLiteral("f1"));
    const QUuid second = added(ledger, LedgerState::Uploaded, QStringLiteral("f2"));
    LedgerEntry changed = *ledger.find(second);
    changed.predictionId = QStringLiteral("p2");
    changed.state = LedgerState::Created;
    ASSERT_TRUE(ledger.update(changed).ok);
    EXPECT_EQ(ledger.find(first)->predictionId, QString());
    EXPECT_EQ(ledger.find(second)->predictionId, QStringLiteral("p2"));

    ASSERT_TRUE(ledger.remove(first).ok);
    EXPECT_EQ(idsOf(ledger.list().entries), QSet<QUuid>{second});
    // Removing an entry that is already gone succeeds and changes nothing.
    EXPECT_TRUE(ledger.remove(first).ok); // gone already: nothing to do

    // An entry that is not there is not made by an update, and one there is not added twice.
    LedgerEntry stranger;
    stranger.localId = QUuid::createUuid();
    // update never creates a missing entry, and add refuses an id already in the file: changed
    // carries second's id.
    EXPECT_FALSE(ledger.update(stranger).ok);
    EXPECT_FALSE(ledger.find(stranger.localId));
    EXPECT_FALSE(ledger.add(changed).ok);
    EXPECT_EQ(ledger.list().entries.size(), 1);
}

TEST_F(LedgerTest, TheFileIsForItsOwnerOnly)
{
    Ledger ledger(folder.path());
    // Even a file that someone made readable to all becomes the owner's only at the next write.
    writeAll(ledger.path(), R"({"version":1,"entries":[]})");
    // The file starts readable by everyone, so the check below shows that the write itself narrows
    // it.
    ASSERT_EQ(::chmod(QFile::encodeName(ledger.path()).constData(), 0644), 0);
    added(ledger, LedgerState::Uploaded, QStringLiteral("f1"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(ledger.path()).constData(), &info), 0);
    // Only the permission bits are compared: read and write for the owner and nothing for anyone
    // else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Written whole, nothing left beside it but the claims.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("ledger.json")});
}

TEST_F(LedgerTest, WhatANewerVersionWroteIsKept)
{
    Ledger ledger(folder.path());
    const QUuid known = QUuid::createUuid();
    const QUuid newer = QUuid::createUuid();
    // A file from a newer version: a higher version number, an unknown top-level field, an unknown
    // field in an entry, a maker and a state this version lacks, and an entry that is not an
    // object.
    const QByteArray text =
        QStringLiteral(R"({
      "version": 7,
      "devices": {"laptop": true},
      "entries": [
        {"localId": "%1", "madeBy": "queue", "fileId": "f1", "state": "uploaded",
         "created": "2026-12-10T08:00:00.000Z", "priority": 5},
        {"localId": "%2", "madeBy": "webPage", "predictionId": "p2", "state": "paused",
         "created": "2026-12-10T08:00:00.000Z"},
        "a note of a newer version"
      ]})")
            .arg(known.toString(QUuid::WithoutBraces), newer.toString(QUuid::WithoutBraces))
            .toUtf8();
    writeAll(ledger.path(), text);

    const LedgerListing listing = ledger.list();
    // The string element is not an entry, so two are listed; the newer entry is listed with
    // Unknown maker and state.
    ASSERT_EQ(listing.entries.size(), 2);
    const std::optional<LedgerEntry> theNewer = ledger.find(newer);
    ASSERT_TRUE(theNewer);
    EXPECT_EQ(theNewer->state, LedgerState::Unknown);
    EXPECT_EQ(theNewer->madeBy, LedgerMadeBy::Unknown);
    // Left to the version that understands it.
    EXPECT_EQ(idsOf(ledger.unclaimedEntries()), QSet<QUuid>{known});

    // Changes of this version, to the known entry, to the newer one and a new entry.
    LedgerEntry changed = *ledger.find(known);
    changed.predictionId = QStringLiteral("p1");
    changed.state = LedgerState::Created;
    ASSERT_TRUE(ledger.update(changed).ok);
    LedgerEntry newerChanged = *theNewer;
    newerChanged.deleteTries = 1;
    ASSERT_TRUE(ledger.update(newerChanged).ok);
    added(ledger, LedgerState::Uploaded, QStringLiteral("f3"));

    const QJsonObject root = fileRoot(ledger.path());
    // Rewriting keeps the version number and the top-level field it does not know.
    EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 7);
    EXPECT_EQ(root.value(QStringLiteral("devices")).toObject().value(QStringLiteral("laptop")),
              QJsonValue(true));
    const QJsonArray entries = root.value(QStringLiteral("entries")).toArray();
    // The three original elements stay in place in their order and the new entry comes fourth.
    ASSERT_EQ(entries.size(), 4);
    // The known entry keeps its unknown priority field alongside this version's change.
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("priority")).toInt(), 5);
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("predictionId")).toString(),
              QStringLiteral("p1"));
    // The newer entry's words are written back as they were, even though this version read them as
    // Unknown; only deleteTries changed.
    EXPECT_EQ(entries[1].toObject().value(QStringLiteral("state")).toString(),
              QStringLiteral("paused"));
    EXPECT_EQ(entries[1].toObject().value(QStringLiteral("madeBy")).toString(),
              QStringLiteral("webPage"));
    EXPECT_EQ(entries[1].toObject().value(QStringLiteral("deleteTries")).toInt(), 1);
    EXPECT_EQ(entries[2].toString(), QStringLiteral("a note of a newer version"));
}

TEST_F(LedgerTest, ValuesThatAreNotWhatTheyClaimAreReadAsAbsent)
{
    Ledger ledger(folder.path());
    const QUuid id = QUuid::createUuid();
    // Each value is of the right JSON type but not acceptable: a path as fileId, a query in
    // predictionId, a local file address, an unknown format and a negative count. The second
    // entry's localId is not a UUID.
    writeAll(ledger.path(), QStringLiteral(R"({"version":1,"entries":[
        {"localId":"%1","fileId":"../../account","predictionId":"p1?x=1",
         "fileUrl":"file:///etc/passwd","format":"exe","state":"created","deleteTries":-4},
        {"localId":"not a uuid","fileId":"f9","state":"ended"}]})")
                                .arg(id.toString(QUuid::WithoutBraces))
                                .toUtf8());
    const LedgerListing listing = ledger.list();
    ASSERT_TRUE(listing.result.ok);
    // The entry without a local id cannot be named, so it is not listed; it stays in the file.
    ASSERT_EQ(listing.entries.size(), 1);
    const LedgerEntry& entry = listing.entries[0];
    EXPECT_EQ(entry.localId, id);
    EXPECT_EQ(entry.fileId, QString());
    EXPECT_EQ(entry.predictionId, QString());
    EXPECT_TRUE(entry.fileUrl.isEmpty());
    EXPECT_EQ(entry.format, QString());
    EXPECT_EQ(entry.deleteTries, 0);
    // Neither entry is offered for deleting: the first lost its fileId and the second cannot be
    // named.
    EXPECT_TRUE(ledger.entriesToDelete().isEmpty());
    // The null id names no entry, so it cannot be claimed.
    EXPECT_FALSE(ledger.claim(QUuid()));
}

// One kind of broken file: a name for the test's label and the exact bytes written.
struct BrokenFile {
    const char* name;
    QByteArray text;
};

class BrokenLedgerTest : public LedgerTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenLedgerTest, IsMovedAsideWithAWarningAndANewOneStarted)
{
    Ledger ledger(folder.path());
    writeAll(ledger.path(), GetParam().text);

    LedgerEntry entry;
    entry.fileId = QStringLiteral("f1");
    // Adding to a broken file still succeeds: the broken file is copied aside, a warning is
    // returned and a fresh file is started.
    const LedgerResult result = ledger.add(entry);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(result.warning.isEmpty());
    ASSERT_FALSE(result.brokenCopy.isEmpty());
    EXPECT_TRUE(
        QFileInfo(result.brokenCopy).fileName().startsWith(QStringLiteral("ledger.json.broken-")));
    // The copy holds the broken bytes unchanged.
    EXPECT_EQ(readAll(result.brokenCopy), GetParam().text); // nothing of it lost
    EXPECT_EQ(idsOf(ledger.list().entries), QSet<QUuid>{entry.localId});

    // Broken again: a second copy beside the first, never over it.
    writeAll(ledger.path(), GetParam().text);
    const LedgerListing listing = ledger.list();
    EXPECT_TRUE(listing.result.ok);
    EXPECT_FALSE(listing.result.warning.isEmpty());
    EXPECT_TRUE(listing.entries.isEmpty());
    // The second copy gets a name of its own beside the first instead of overwriting it.
    EXPECT_NE(listing.result.brokenCopy, result.brokenCopy);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("ledger.json.broken-*")}).size(), 2);
    // The next read of the new, sound file returns no warning.
    EXPECT_TRUE(ledger.list().result.warning.isEmpty()); // warned once
}

// Cut-off JSON, a list instead of an object, entries that are not a list, an empty file and bytes
// that are not text.
INSTANTIATE_TEST_SUITE_P(
    Ledger, BrokenLedgerTest,
    ::testing::Values(BrokenFile{"Truncated", R"({"version":1,"entries":[{"localId":)"},
                      BrokenFile{"NotAnObject", R"([{"localId":"x"}])"},
                      BrokenFile{"EntriesNotAList", R"({"version":1,"entries":{"a":1}})"},
                      BrokenFile{"Empty", ""}, BrokenFile{"Binary", QByteArray("\x00\xff{", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LedgerTest, TwoCopiesAddingAtTheSameTimeLoseNothing)
{
    Ledger here(folder.path());
    // Two helper processes each add 40 entries while this process adds 20, all to one file, so 100
    // entries must be in it when all have finished.
    OtherCopy first(
        {QStringLiteral("add"), folder.path(), QStringLiteral("40"), QStringLiteral("first")});
    OtherCopy second(
        {QStringLiteral("add"), folder.path(), QStringLiteral("40"), QStringLiteral("second")});
    QSet<QUuid> mine;
    for (int i = 0; i < 20; ++i) {
        LedgerEntry entry;
        entry.recording = QStringLiteral("here-%1").arg(i);
        ASSERT_TRUE(here.add(entry).ok);
        mine.insert(entry.localId);
    }
    ASSERT_TRUE(first.finishedWell()) << first.errors().toStdString();
    ASSERT_TRUE(second.finishedWell()) << second.errors().toStdString();

    const LedgerListing listing = here.list();
    ASSERT_TRUE(listing.result.warning.isEmpty());
    QSet<QString> recordings;
    for (const LedgerEntry& entry : listing.entries)
        recordings.insert(entry.recording);
    EXPECT_EQ(listing.entries.size(), 100);
    // 100 distinct recordings means no entry replaced another.
    EXPECT_EQ(recordings.size(), 100);
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(recordings.contains(QStringLiteral("first-%1").arg(i)));
        EXPECT_TRUE(recordings.contains(QStringLiteral("second-%1").arg(i)));
    }
    EXPECT_TRUE(idsOf(listing.entries).contains(mine));
}

TEST_F(LedgerTest, AnEntryIsHeldByOneObjectAtATimeWithinOneProcess)
{
    // The window and the queue of one copy each hold their own entries.
    Ledger window(folder.path());
    Ledger queue(folder.path());
    const QUuid id = added(window, LedgerState::Created);
    // The object that adds an entry holds it from the start.
    EXPECT_TRUE(window.claimed(id)); // who adds an entry holds it
    EXPECT_FALSE(queue.claim(id));
    EXPECT_FALSE(queue.claimed(id));
    EXPECT_TRUE(queue.unclaimedEntries().isEmpty());
    // Claiming an entry one already holds succeeds again.
    EXPECT_TRUE(window.claim(id)); // holding it already

    // After release, the other object of the same process sees the entry as free and can take it,
    // and the first is then refused.
    window.release(id);
    EXPECT_EQ(idsOf(queue.unclaimedEntries()), QSet<QUuid>{id});
    EXPECT_TRUE(queue.claim(id));
    EXPECT_FALSE(window.claim(id));
}

TEST_F(LedgerTest, AnEntryHeldByAnotherCopyIsNotOfferedUntilItLetsGo)
{
    Ledger ledger(folder.path());
    const QUuid held = added(ledger, LedgerState::Created);
    const QUuid free = added(ledger, LedgerState::Created);
    ledger.release(held);
    ledger.release(free);

    // The helper claims the entry in its own process and prints claimed or refused.
    OtherCopy other({QStringLiteral("claim"), folder.path(), held.toString()});
    ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));
    EXPECT_EQ(idsOf(ledger.unclaimedEntries()), QSet<QUuid>{free});
    EXPECT_FALSE(ledger.claim(held));
    // A second copy asking for the same entry is refused as well.
    OtherCopy third({QStringLiteral("claim"), folder.path(), held.toString()});
    EXPECT_EQ(third.firstLine(), QStringLiteral("refused"));

    // Ending the helper normally lets go of its claim, so both entries are free again here.
    other.quit();
    EXPECT_EQ(idsOf(ledger.unclaimedEntries()), (QSet<QUuid>{held, free}));
    EXPECT_TRUE(ledger.claim(held));
}

TEST_F(LedgerTest, TheClaimOfACopyThatDiedIsFree)
{
    Ledger ledger(folder.path());
    const QUuid id = added(ledger, LedgerState::Created);
    ledger.release(id);
    // The helper holds the entry until it is killed.
    OtherCopy other({QStringLiteral("claim"), folder.path(), id.toString()});
    ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));
    EXPECT_FALSE(ledger.claim(id));
    other.die();
    // Its lock file is still there, naming a process that is gone.
    ASSERT_EQ(QDir(ledger.claimsFolder()).entryList(QDir::Files).size(), 1);
    // The entry is offered and can be claimed although the lock file is still there.
    EXPECT_EQ(idsOf(ledger.unclaimedEntries()), QSet<QUuid>{id});
    EXPECT_TRUE(ledger.claim(id));
}

TEST_F(LedgerTest, TwoCopiesStartingTogetherNeverTakeUpTheSameEntry)
{
    Ledger ledger(folder.path());
    QSet<QUuid> all;
    // 30 entries, all released, so both helpers start with all of them free.
    for (int i = 0; i < 30; ++i) {
        all.insert(added(ledger, LedgerState::Created));
    }
    for (const QUuid& id : std::as_const(all))
        ledger.release(id);

    OtherCopy first({QStringLiteral("takeup"), folder.path()});
    OtherCopy second({QStringLiteral("takeup"), folder.path()});
    // Each helper prints the ids it took up, then done.
    QStringList firstTook = first.linesUntil(QStringLiteral("done"));
    QStringList secondTook = second.linesUntil(QStringLiteral("done"));
    ASSERT_TRUE(firstTook.removeOne(QStringLiteral("done")));
    ASSERT_TRUE(secondTook.removeOne(QStringLiteral("done")));

    const QSet<QString> firstSet(firstTook.begin(), firstTook.end());
    const QSet<QString> secondSet(secondTook.begin(), secondTook.end());
    // No id is printed twice by one helper, and no id is taken by both.
    EXPECT_EQ(firstSet.size(), firstTook.size());
    EXPECT_FALSE(firstSet.intersects(secondSet));
    QSet<QUuid> taken;
    for (const QString& id : firstTook + secondTook)
        taken.insert(QUuid::fromString(id));
    // Every id taken is one of the 30.
    EXPECT_TRUE(all.contains(taken));
    // Whatever the two hold is offered to no third copy.
    EXPECT_EQ(idsOf(ledger.unclaimedEntries()), all - taken);
}

TEST_F(LedgerTest, AnEntryFinishedByAnotherCopyCannotBeTakenUpAfterwards)
{
    Ledger starting(folder.path());
    Ledger other(folder.path());
    // Added by other and released, so starting sees it as free before other takes it back.
    const QUuid id = added(other, LedgerState::Created);
    other.release(id);
    ASSERT_EQ(starting.unclaimedEntries().size(), 1);
    // The other copy takes it up first, finishes it and lets go.
    ASSERT_TRUE(other.claim(id));
    ASSERT_TRUE(other.remove(id).ok);
    EXPECT_FALSE(other.claimed(id));
    // The entry is gone, so claiming it fails even though starting saw it offered, and no lock
    // file is left behind.
    EXPECT_FALSE(starting.claim(id));
    EXPECT_TRUE(QDir(starting.claimsFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(LedgerTest, AFailedDeleteKeepsTheUploadForALaterTry)
{
    Ledger ledger(folder.path());
    Ledger otherObject(folder.path());
    // Five entries: in progress, an upload only, one that will fail its delete here, one ended
    // under another object, and one ended without an upload.
    const QUuid running = added(ledger, LedgerState::Created, QStringLiteral("f1"));
    const QUuid uploaded = added(ledger, LedgerState::Uploaded, QStringLiteral("f2"));
    const QUuid endedHere = added(ledger, LedgerState::Created, QStringLiteral("f3"));
    const QUuid endedElsewhere = added(otherObject, LedgerState::Ended, QStringLiteral("f4"));
    const QUuid endedWithoutUpload = added(ledger, LedgerState::Ended);

    // Each failed delete moves the entry to Ended, adds one to deleteTries and keeps the fileId,
    // so a later try still knows what to delete.
    ASSERT_TRUE(ledger.noteFailedDelete(endedHere).ok);
    std::optional<LedgerEntry> entry = ledger.find(endedHere);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->state, LedgerState::Ended);
    EXPECT_EQ(entry->deleteTries, 1);
    ASSERT_TRUE(ledger.noteFailedDelete(endedHere).ok);
    EXPECT_EQ(ledger.find(endedHere)->deleteTries, 2);
    EXPECT_EQ(ledger.find(endedHere)->fileId, QStringLiteral("f3"));

    // Held by the other object, it is that one's to try.
    EXPECT_EQ(idsOf(ledger.entriesToDelete()), QSet<QUuid>{endedHere});
    // Once released it is offered too. The entries in progress, only uploaded, or without an
    // upload are never offered for deleting.
    otherObject.release(endedElsewhere);
    EXPECT_EQ(idsOf(ledger.entriesToDelete()), (QSet<QUuid>{endedHere, endedElsewhere}));
    // An id not in the file cannot record a failed delete.
    EXPECT_FALSE(ledger.noteFailedDelete(QUuid::createUuid()).ok);
    Q_UNUSED(running);
    Q_UNUSED(uploaded);
    Q_UNUSED(endedWithoutUpload);
}

// The job's record kept in the ledger, through the interface the job knows.
class LedgerRecordTest : public LedgerTest {
protected:
    // Built after the base's folder member, so the folder path is valid here.
    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>(folder.path());
    // The details the adapter writes into its entry beside what the job saves.
    LedgerEntry details()
    {
        LedgerEntry entry;
        entry.madeBy = LedgerMadeBy::Queue;
        entry.recording = QStringLiteral("/talks/one.mp3");
        entry.target = QStringLiteral("/talks/one.vtt");
        entry.format = QStringLiteral("vtt");
        entry.model = QStringLiteral("openai/whisper");
        return entry;
    }
    const QDateTime started = QDateTime(QDate(2026, 12, 10), QTime(9, 15), Qt::UTC);
};

TEST_F(LedgerRecordTest, AConversionIsKeptFromUploadToDelete)
{
    // The adapter is used through JobRecordStore, the interface ConversionJob is given.
    auto adapter = std::make_shared<LedgerJobRecord>(ledger, details());
    JobRecordStore& store = *adapter;
    EXPECT_FALSE(store.load());

    // A save with only a fileId creates the entry as Uploaded, copies the details into it and
    // makes the adapter its holder.
    ASSERT_TRUE(store.save({QString(), QStringLiteral("f1"), started}));
    std::optional<LedgerEntry> entry = ledger->find(adapter->localId());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->state, LedgerState::Uploaded);
    EXPECT_EQ(entry->madeBy, LedgerMadeBy::Queue);
    EXPECT_EQ(entry->recording, QStringLiteral("/talks/one.mp3"));
    EXPECT_EQ(entry->target, QStringLiteral("/talks/one.vtt"));
    EXPECT_EQ(entry->format, QStringLiteral("vtt"));
    EXPECT_EQ(entry->model, QStringLiteral("openai/whisper"));
    EXPECT_EQ(entry->created, started);
    EXPECT_TRUE(store.claimed());

    // A save that adds a prediction moves the same entry to Created.
    ASSERT_TRUE(store.save({QStringLiteral("p1"), QStringLiteral("f1"), started}));
    EXPECT_EQ(ledger->find(adapter->localId())->state, LedgerState::Created);
    const std::optional<JobRecordData> loaded = store.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->predictionId, QStringLiteral("p1"));
    EXPECT_EQ(loaded->fileId, QStringLiteral("f1"));
    EXPECT_EQ(loaded->started, started);
    // Another copy sees it held.
    Ledger otherCopy(folder.path());
    EXPECT_TRUE(otherCopy.unclaimedEntries().isEmpty());

    // The prediction has ended; the upload's delete is under way.
    ASSERT_TRUE(store.save({QString(), QStringLiteral("f1"), started.addSecs(60)}));
    entry = ledger->find(adapter->localId());
    EXPECT_EQ(entry->state, LedgerState::Ended);
    EXPECT_EQ(entry->created, started);
    EXPECT_EQ(store.load()->predictionId, QString()); // what is left is to delete, not poll

    // Clearing removes the entry and its claim together, leaving no lock file.
    store.clear();
    EXPECT_TRUE(ledger->list().entries.isEmpty());
    EXPECT_FALSE(store.claimed());
    EXPECT_TRUE(QDir(ledger->claimsFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(LedgerRecordTest, AnEntryHeldElsewhereIsNeitherResumedNorOverwritten)
{
    LedgerJobRecord first(ledger, details());
    ASSERT_TRUE(first.save({QStringLiteral("p1"), QStringLiteral("f1"), started}));

    // A second copy of the program offered the same entry.
    LedgerEntry same = *ledger->find(first.localId());
    // A second adapter over its own Ledger, given the same entry, so it shares the first's
    // localId.
    LedgerJobRecord second(std::make_shared<Ledger>(folder.path()), same);
    // Reading the entry needs no claim.
    ASSERT_TRUE(second.load());
    EXPECT_FALSE(second.claim());
    EXPECT_FALSE(second.save({QStringLiteral("p2"), QStringLiteral("f2"), started}));
    // clear from a non-holder leaves the entry as the holder wrote it.
    second.clear();
    EXPECT_EQ(ledger->find(first.localId())->predictionId, QStringLiteral("p1"));
}

TEST_F(LedgerRecordTest, AnUploadWhoseDeleteWasNotConfirmedOutlivesTheNextConversion)
{
    LedgerJobRecord record(ledger, details());
    ASSERT_TRUE(record.save({QStringLiteral("p1"), QStringLiteral("f1"), started}));
    ASSERT_TRUE(record.save({QString(), QStringLiteral("f1"), started}));
    const QUuid firstEntry = record.localId();
    // The delete of f1 failed; the job goes on to its next conversion.
    ASSERT_TRUE(record.save({QString(), QStringLiteral("f2"), started.addSecs(300)}));
    EXPECT_NE(record.localId(), firstEntry);

    const std::optional<LedgerEntry> left = ledger->find(firstEntry);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->state, LedgerState::Ended);
    EXPECT_EQ(left->fileId, QStringLiteral("f1"));
    EXPECT_EQ(left->deleteTries, 1);
    EXPECT_EQ(idsOf(Ledger(folder.path()).entriesToDelete()), QSet<QUuid>{firstEntry});
    EXPECT_EQ(ledger->find(record.localId())->fileId, QStringLiteral("f2"));
    EXPECT_EQ(ledger->find(record.localId())->state, LedgerState::Uploaded);

    // The adapter's failed delete applies to its current entry, the new Uploaded one, moving it to
    // Ended.
    record.noteFailedDelete();
    EXPECT_EQ(ledger->find(record.localId())->state, LedgerState::Ended);
    EXPECT_EQ(ledger->find(record.localId())->deleteTries, 1);
}

// The conversion job itself, handed the ledger's record with no change to it.
class LedgerJobTest : public JobTest {
protected:
    // The ledger lives in the same data folder the job is given.
    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>(dataFolder.path());
    QString makeAudio()
    {
        // ffmpeg makes a one-second 440 Hz mono tone, so the job has a real local recording to
        // upload.
        const QString path = files.filePath(QStringLiteral("talk.mp3"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=1", "-ac", "1", "-y", path});
        EXPECT_TRUE(ffmpeg.waitForFinished(30000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return path;
    }
    QTemporaryDir files;
};

TEST_F(LedgerJobTest, TheJobKeepsItsConversionInTheLedgerAndAStartTakesItUp)
{
    // The test needs ffmpeg for the recording and skips without it.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    LedgerEntry details;
    details.madeBy = LedgerMadeBy::Window;
    details.recording = makeAudio();
    details.format = QStringLiteral("vtt");
    record = std::make_shared<LedgerJobRecord>(ledger, details);
    service.scriptCreate({FakePredictionService::starting("p1")});
    service.scriptPolls("p1", {FakePredictionService::processing("p1")});
    start();
    // A local path makes the job upload the recording before creating the prediction.
    window.url = details.recording;
    ASSERT_TRUE(job().ConvertUsingReplicate());
    // Waits until the job is polling, or has ended early, so the entry reached Created if it went
    // well.
    ASSERT_TRUE(WaitFor([&] { return window.pollTimer || !outcomes.isEmpty(); }));
    ASSERT_EQ(service.files().size(), 1u);
    const QString fileId = QString::fromStdString(service.files()[0].id);

    LedgerListing listing = ledger->list();
    ASSERT_EQ(listing.entries.size(), 1);
    EXPECT_EQ(listing.entries[0].predictionId, QStringLiteral("p1"));
    EXPECT_EQ(listing.entries[0].fileId, fileId);
    EXPECT_EQ(listing.entries[0].state, LedgerState::Created);
    EXPECT_EQ(listing.entries[0].recording, details.recording);

    // The program closes; at the next start the window takes up what the ledger holds.
    m_job.reset();
    record.reset();
    ledger = std::make_shared<Ledger>(dataFolder.path());
    const QList<LedgerEntry> free = ledger->unclaimedEntries();
    ASSERT_EQ(free.size(), 1);
    record = std::make_shared<LedgerJobRecord>(ledger, free[0]);
    service.scriptPolls("p1",
                        {FakePredictionService::succeeded("p1", FakePredictionService::webVtt())});
    service.clearRequests();
    ASSERT_TRUE(job().ResumeRecorded());
    // The resumed job holds the entry again, so a fresh Ledger sees nothing free.
    EXPECT_TRUE(Ledger(dataFolder.path()).unclaimedEntries().isEmpty());
    ASSERT_TRUE(tickUntilEnded(10));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Succeeded);
    // The request log was cleared before the resume, so no create was sent for the resumed job.
    EXPECT_EQ(creates(), 0);
    // The upload is deleted and, once the service confirms, the entry is gone.
    ASSERT_TRUE(WaitFor([&] { return ledger->list().entries.isEmpty(); }));
    EXPECT_EQ(countRequests("DELETE", "/v1/files/" + fileId.toStdString()), 1);
    EXPECT_EQ(service.storedFileCount(), 0u);
}

TEST(OldJobRecord, IsMovedIntoTheLedgerOnce)
{
    QTemporaryDir folder;
    const QString iniPath = folder.filePath(QStringLiteral("settings.ini"));
    IniFile ini(iniPath);
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("Key"), QStringLiteral("r8_kept"));
    // The record an older version kept in settings.ini: a start time, an upload and a prediction.
    const auto writeOldRecord = [&] {
        ini.writeString(QStringLiteral("Job"), QStringLiteral("Started"),
                        QStringLiteral("2026-12-09T08:00:00Z"));
        ini.writeString(QStringLiteral("Job"), QStringLiteral("FileId"), QStringLiteral("f1"));
        ini.writeString(QStringLiteral("Job"), QStringLiteral("PredictionId"),
                        QStringLiteral("p1"));
    };
    writeOldRecord();
    Ledger ledger(folder.path());

    // An older copy still running holds it: it stays where it is.
    {
        // The older version's store on the same lock file holds the claim, so the move fails and
        // the ledger stays empty.
        SettingsJobRecord older(iniPath, folder.filePath(QStringLiteral("job.lock")));
        ASSERT_TRUE(older.claim());
        EXPECT_EQ(MoveOldJobRecordIntoLedger(iniPath, ledger), OldJobRecordMove::Failed);
        EXPECT_TRUE(ledger.list().entries.isEmpty());
    }

    // With the lock given up the move succeeds. The entry is free, counted as the window's and
    // Created, takes its created time from Started, and the [Job] keys leave settings.ini while
    // other sections stay.
    ASSERT_EQ(MoveOldJobRecordIntoLedger(iniPath, ledger), OldJobRecordMove::Moved);
    const QList<LedgerEntry> free = ledger.unclaimedEntries();
    ASSERT_EQ(free.size(), 1);
    EXPECT_EQ(free[0].madeBy, LedgerMadeBy::Window);
    EXPECT_EQ(free[0].predictionId, QStringLiteral("p1"));
    EXPECT_EQ(free[0].fileId, QStringLiteral("f1"));
    EXPECT_EQ(free[0].state, LedgerState::Created);
    EXPECT_EQ(free[0].created, QDateTime(QDate(2026, 12, 9), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(ini.readString(QStringLiteral("Job"), QStringLiteral("PredictionId")), QString());
    EXPECT_EQ(ini.readString(QStringLiteral("Settings"), QStringLiteral("Key")),
              QStringLiteral("r8_kept"));

    // Nothing is left in settings.ini, so a second move has nothing to do.
    EXPECT_EQ(MoveOldJobRecordIntoLedger(iniPath, ledger), OldJobRecordMove::Nothing);
    // As if the earlier move had stopped before settings.ini was written.
    writeOldRecord();
    // The record is moved again but still gives a single entry.
    EXPECT_EQ(MoveOldJobRecordIntoLedger(iniPath, ledger), OldJobRecordMove::Moved);
    EXPECT_EQ(ledger.list().entries.size(), 1);
}

TEST(OldJobRecord, AnUploadWithoutItsPredictionIsMovedAsAnUpload)
{
    QTemporaryDir folder;
    const QString iniPath = folder.filePath(QStringLiteral("settings.ini"));
    // Only a FileId, with no prediction and no start time.
    IniFile(iniPath).writeString(QStringLiteral("Job"), QStringLiteral("FileId"),
                                 QStringLiteral("f7"));
    Ledger ledger(folder.path());
    ASSERT_EQ(MoveOldJobRecordIntoLedger(iniPath, ledger), OldJobRecordMove::Moved);
    const QList<LedgerEntry> entries = ledger.list().entries;
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].state, LedgerState::Uploaded);
    EXPECT_EQ(entries[0].fileId, QStringLiteral("f7"));
    // Taken up through the job's record, what is left is the delete.
    LedgerJobRecord record(std::make_shared<Ledger>(folder.path()), entries[0]);
    const std::optional<JobRecordData> loaded = record.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->fileId, QStringLiteral("f7"));
    EXPECT_EQ(loaded->predictionId, QString());
}

} // namespace
