// The program's command line as it ships, with the prediction service of a test: its address
// comes from PARLOTEXT_TEST_SERVICE and is trusted through the test certificate authority.
// The shipped program reads no such setting; this stand-in lets a test run the command line
// as a process and send it signals.
#include "cli/commandlineprogram.h"
#include "fakes/fakehttpserver.h"

#include <QUrl>

int main(int argc, char** argv)
{
    Endpoints endpoints = Endpoints::compiledIn();
    endpoints.replicateApi = QUrl(qEnvironmentVariable("PARLOTEXT_TEST_SERVICE"));
    endpoints.extraCaCertificates = FakeHttpServer::testCaCertificates();
    return RunCommandLine(argc, argv, endpoints);
}
