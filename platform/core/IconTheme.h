#pragma once

#include <QIcon>
#include <QString>

namespace platform {

// Makes freedesktop icon themes usable without a desktop session: the
// XDG data folders' icons/ become Qt's theme search paths, and when the
// session names no installed theme, or only hicolor (what Qt reports on X11
// without a desktop, a base theme that holds almost no action icons), the
// first installed of Adwaita, breeze and hicolor is chosen. Safe to call
// more than once.
void ensureIconTheme();

// The themed icon `name`, else the first of `fallbacks`, else Qt's standard icon.
QIcon themedIcon(const QString& name, const QStringList& fallbacks = {},
                 int standardPixmap = -1);

// An icon and where it came from: the theme icon's name, or the path of the
// picture the program carries.
struct IconChoice {
    QIcon icon;
    QString source;
};

// The first of `names` the current theme has, each tried in its symbolic
// form before its plain one, else the picture at `bundledPath` (a Qt
// resource). Never one of Qt's standard icons, which may mean something else.
IconChoice themedIconOrBundled(const QStringList& names, const QString& bundledPath);

} // namespace platform
