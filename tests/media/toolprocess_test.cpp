// Media tools run with argument lists, with real processes.
#include "media/toolprocess.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kShell = QStringLiteral("/bin/sh");

TEST(ToolProcessTest, KeepsBothChannelsApartAndTheExitCode)
{
    ToolProcess tool;
    std::optional<ToolRunResult> result;
    // With sh -c, the word after the script fills $0, so "a b;$HOME" becomes $1 and is printed as
    // it is, without splitting or expansion.
    tool.start(kShell,
               {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\"; echo oops >&2; exit 3"),
                QStringLiteral("sh"), QStringLiteral("a b;$HOME")},
               [&](const ToolRunResult& r) { result = r; });
    // The callback must wait for the event loop, even when the tool finishes quickly.
    EXPECT_FALSE(result) << "never from inside start()";
    // qWaitFor keeps the event loop turning for up to 10 seconds until the result arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_TRUE(result->started);
    EXPECT_EQ(result->exitCode, 3);
    EXPECT_FALSE(result->succeeded());
    EXPECT_EQ(result->standardOutput, "a b;$HOME");
    EXPECT_EQ(result->standardError, "oops\n");
    EXPECT_EQ(LastToolErrorLine(result->standardError), QStringLiteral("oops"));
}

TEST(ToolProcessTest, ProgramThatCannotStartIsReportedFromTheEventLoop)
{
    ToolProcess tool;
    std::optional<ToolRunResult> result;
    tool.start(QStringLiteral("/no/such/tool"), {}, [&](const ToolRunResult& r) { result = r; });
    EXPECT_FALSE(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_FALSE(result->started);
    // The error text starts with the program path as it was given.
    EXPECT_TRUE(result->error.startsWith(QStringLiteral("/no/such/tool could not be started")));
    EXPECT_FALSE(tool.running());
}

TEST(ToolProcessTest, StartingAgainEndsTheRunningToolUnreported)
{
    ToolProcess tool;
    QStringList reports;
    // exec makes the shell become sleep, so ending the process ends the sleep too.
    tool.start(kShell, {QStringLiteral("-c"), QStringLiteral("exec sleep 30")},
               [&](const ToolRunResult&) { reports << QStringLiteral("first"); });
    tool.start(kShell, {QStringLiteral("-c"), QStringLiteral("echo second")},
               [&](const ToolRunResult& r) { reports << QString::fromUtf8(r.standardOutput); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, 10000));
    // A short extra wait gives any report from the first run time to arrive, so that its absence
    // means something.
    QTest::qWait(50);
    EXPECT_EQ(reports, QStringList{QStringLiteral("second\n")});
}

TEST(RunToolTest, WaitsForTheToolOrEndsItAtTheLimit)
{
    const ToolRunResult quick =
        RunTool(kShell, {QStringLiteral("-c"), QStringLiteral("cat; echo done")});
    EXPECT_TRUE(quick.succeeded());
    // The cat command returns at once only because standard input is closed and empty.
    EXPECT_EQ(quick.standardOutput, "done\n") << "standard input is empty";

    const ToolRunResult slow =
        RunTool(kShell, {QStringLiteral("-c"), QStringLiteral("exec sleep 30")}, 100);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.succeeded());
}

TEST(LocalMediaUrlTest, AbsolutePathBehindTheFileProtocol)
{
    // A path containing concat: still comes out behind file:, so its colon is not read as a
    // protocol.
    EXPECT_EQ(LocalMediaUrl(QStringLiteral("/m/concat:a.wav")),
              QStringLiteral("file:/m/concat:a.wav"));
    // A relative name starting with a dash is made absolute against the current folder, so it
    // cannot pass for an option.
    EXPECT_EQ(LocalMediaUrl(QStringLiteral("-x.mp3")),
              QStringLiteral("file:") + QDir::current().filePath(QStringLiteral("-x.mp3")));
}

} // namespace
