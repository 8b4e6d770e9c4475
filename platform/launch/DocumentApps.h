#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace platform {

// The applications documents may be opened with, as the administrator
// chose them (DocumentApps= in [Security]): any application, or only
// those whose desktop file ids are listed. Programs and launchers are not
// concerned; they start as they are.
class DocumentApps {
public:
    // Any application: the desktop's default for each type.
    DocumentApps() = default;

    // Desktop file ids separated by ';' ("org.gnome.Evince.desktop;mousepad.desktop");
    // blanks around an id are ignored. A value that is empty or blank means
    // any application. A value that names no valid id (";", "evince")
    // allows none: a mistyped list never opens documents with something
    // the administrator did not name.
    static DocumentApps fromSetting(const QString& value);

    bool restricted() const { return m_allowed.has_value(); }
    bool allows(const QString& desktopFileId) const { return !m_allowed || m_allowed->contains(desktopFileId); }

private:
    std::optional<QSet<QString>> m_allowed;
};

} // namespace platform
