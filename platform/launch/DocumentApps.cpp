#include "platform/launch/DocumentApps.h"

namespace platform {

DocumentApps DocumentApps::fromSetting(const QString& value)
{
    DocumentApps apps;
    if (value.trimmed().isEmpty())
        return apps;
    QSet<QString> allowed;
    for (const QString& item : value.split(u';', Qt::SkipEmptyParts)) {
        const QString id = item.trimmed();
        // A desktop file id names a file: "<name>.desktop", no folders.
        if (id.endsWith(QLatin1String(".desktop")) && id.size() > 8 && !id.contains(u'/'))
            allowed.insert(id);
    }
    apps.m_allowed = std::move(allowed);
    return apps;
}

} // namespace platform
