#pragma once

#include <QIcon>
#include <QString>

namespace platform {

// Makes freedesktop icon themes usable without a desktop session: the
// XDG data folders' icons/ become Qt's theme search paths, and when the
// session names no installed theme, the first installed of Adwaita, breeze
// and hicolor is chosen. Safe to call more than once.
void ensureIconTheme();

// The themed icon `name`, else the first of `fallbacks`, else Qt's standard icon.
QIcon themedIcon(const QString& name, const QStringList& fallbacks = {},
                 int standardPixmap = -1);

} // namespace platform
