#include "app/appform.h"
#include "app/programblock.h"
#include "cli/commandline.h"
#include "cli/commandlineprogram.h"
#include "platform/largebuffers.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    GiveLargeBuffersTheirOwnMappings();
    // The command line runs before any window object exists, so it needs no display.
    if (WantsCommandLine(argc, argv))
        return RunCommandLine(argc, argv);
    // The files given ("Open with"), read from what the toolkit leaves of the arguments once
    // it has taken its own options.
    return RunParlotext(argc, argv, [](TAppForm& form) {
        form.openFiles(WindowFilesToOpen(QCoreApplication::arguments()));
    });
}
