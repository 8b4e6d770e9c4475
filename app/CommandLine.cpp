#include "app/CommandLine.h"

#include "app/ConfigCheck.h"

#include "platform/core/ExecutablePath.h"

#include <QFileInfo>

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
        } else if (arg == QLatin1String("--fullscreen")) {
            result.fullScreen = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            result.help = true;
        } else if (arg == QLatin1String("--version")) {
            result.version = true;
        } else if (arg == QLatin1String("--check-config")) {
            result.checkConfig = true;
        } else if (arg == QLatin1String("--kiosk")) {
            // The session entry's switch: what visitors get, so it covers
            // the screen and insists on a root folder.
            result.kiosk = true;
            result.fullScreen = true;
        }
        // Anything else is left to Qt (-platform, -style …) or ignored.
    }
    return result;
}

QString commandLineUsage()
{
    return QStringLiteral(
        "usage: zavel-explorer [--config FILE] [--fullscreen | --kiosk]\n"
        "       zavel-explorer --check-config [--config FILE]\n"
        "       zavel-explorer --help | --version\n"
        "\n"
        "  --config FILE    read this configuration file instead of the one looked up\n"
        "                   (config.ini beside the program, else /etc/zavel-explorer/config.ini)\n"
        "  --fullscreen     the window covers the screen\n"
        "  --kiosk          the club's kiosk session: full screen, and no start without a root folder\n"
        "                   unless [Security] AllowUnrestricted=1\n"
        "  --check-config   no window: print which file is read and why, the settings in effect and\n"
        "                   every problem; exit status 0 when the kiosk session would start, 1 otherwise\n"
        "  --help           this text\n"
        "  --version        the program's version\n");
}

ConfigLocations defaultConfigLocations()
{
    return {platform::executableDirectory() + QStringLiteral("config.ini"),
            QStringLiteral(ZAVEL_INSTALLED_CONFIG_FILE)};
}

QString configFilePath(const CommandLine& commandLine, const ConfigLocations& locations)
{
    if (!commandLine.configPath.isEmpty())
        return commandLine.configPath;
    if (QFileInfo(locations.besideExecutable).isFile())
        return locations.besideExecutable;
    // The installed file is the administrator's even when the visitor's
    // account cannot read it (or is a folder by mistake): start-up then
    // refuses it by name instead of writing an unrestricted file of its
    // own beside the executable.
    if (configFileIsThere(locations.installed))
        return locations.installed;
    return locations.besideExecutable;
}
