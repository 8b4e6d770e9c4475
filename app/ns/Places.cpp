/*
 * Points a scout at a folder named on the command line, trying the fixed words first and then an
 * absolute path.
 */
#include "app/ns/Places.h"

#include "shell/ShellScout.h"

namespace zavelns {

bool bindPlace(TShellScout& scout, const QString& place)
{
    static const std::pair<const char*, TZibShellFolder> kPlaces[] = {
        {"desktop", SF_DESKTOP}, {"computer", SF_DRIVES}, {"network", SF_NETWORK},
        {"trash", SF_BITBUCKET}, {"personal", SF_PERSONAL},
    };
    for (const auto& [word, kind] : kPlaces) {
        if (place == QLatin1String(word)) {
            if (!scout.SetSpecialFolder(kind))
                throw EShellScoutError(QStringLiteral("Cannot Find Folder: ") + place);
            return true;
        }
    }
    // A relative path counts as an unknown word: "docs" gives false.
    if (!place.startsWith(u'/'))
        return false;
    scout.SetFolder(place);
    return true;
}

} // namespace zavelns
