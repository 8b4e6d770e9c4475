#include "app/CommandLine.h"

#include "platform/core/ExecutablePath.h"

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--config")) {
            if (i + 1 >= arguments.size()) {
                result.valid = false;
                result.error = QStringLiteral("--config needs a file name");
                return result;
            }
            result.configPath = arguments[++i];
        } else if (arg.startsWith(QLatin1String("--config="))) {
            result.configPath = arg.mid(9);
            if (result.configPath.isEmpty()) {
                result.valid = false;
                result.error = QStringLiteral("--config needs a file name");
                return result;
            }
        }
        // Anything else is left to Qt (-platform, -style …) or ignored.
    }
    return result;
}

QString configFilePath(const CommandLine& commandLine)
{
    if (!commandLine.configPath.isEmpty())
        return commandLine.configPath;
    return platform::executableDirectory() + QStringLiteral("config.ini");
}
