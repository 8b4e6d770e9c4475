#pragma once

#include "app/ns/NsCommand.h"
#include "tests/shell/EngineFixture.h"

#include <QTextStream>

// A zavel-ns command line run in the test's process on a temporary world;
// each run starts with empty output.
class NsCommandTest : public EngineTest {
protected:
    int run(const QStringList& arguments)
    {
        out.clear();
        err.clear();
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        zavelns::CommandStreams io{outStream, errStream};
        const int status = zavelns::runCommandLine(arguments, io);
        outStream.flush();
        errStream.flush();
        return status;
    }

    QString out;
    QString err;
};
