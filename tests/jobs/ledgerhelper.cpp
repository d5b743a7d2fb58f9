// A second running copy of the program as far as the ledger is concerned, driven by the
// ledger tests: it adds entries, claims one, or takes up every free entry, then holds its
// claims until its standard input closes.
#include "jobs/ledger.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void holdUntilInputCloses()
{
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3)
        return 2;
    const QString& mode = args[1];
    Ledger ledger(args[2]);
    if (mode == QLatin1String("add") && args.size() == 5) {
        const int count = args[3].toInt();
        for (int i = 0; i < count; ++i) {
            LedgerEntry entry;
            entry.madeBy = LedgerMadeBy::Queue;
            entry.recording = args[4] + QStringLiteral("-%1").arg(i);
            const LedgerResult result = ledger.add(entry);
            if (!result.ok) {
                say(result.error);
                return 1;
            }
        }
        return 0;
    }
    if (mode == QLatin1String("claim") && args.size() == 4) {
        say(ledger.claim(QUuid::fromString(args[3])) ? QStringLiteral("claimed")
                                                     : QStringLiteral("refused"));
        holdUntilInputCloses();
        return 0;
    }
    if (mode == QLatin1String("takeup")) {
        for (const LedgerEntry& entry : ledger.unclaimedEntries()) {
            if (ledger.claim(entry.localId))
                say(entry.localId.toString(QUuid::WithoutBraces));
        }
        say(QStringLiteral("done"));
        holdUntilInputCloses();
        return 0;
    }
    return 2;
}
