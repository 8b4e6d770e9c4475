/*
 * Prepares Qt's icon theme lookup and then answers requests for single icons. ensureIconTheme()
 * extends the search paths and picks a theme; the two lookup functions query whatever theme is
 * current, so it has to run before them for its choice to count. They differ in the order they try
 * names and in their last resort: a standard style icon or a picture given by path.
 */
#include "platform/core/IconTheme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace platform {
namespace {

// The user's own folder comes first, and this order carries over to the theme search paths.
QStringList xdgDataDirs()
{
    QStringList dirs;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
    dirs << home;
    const QString system = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    dirs << system.split(u':', Qt::SkipEmptyParts);
    return dirs;
}

bool themeInstalled(const QStringList& searchPaths, const QString& theme)
{
    if (theme.isEmpty())
        return false;
    for (const QString& path : searchPaths) {
        // A folder alone is not enough: a theme counts as installed only with its index.theme,
        // since a folder may hold just a few icons added by applications.
        if (QFileInfo::exists(path + u'/' + theme + QStringLiteral("/index.theme")))
            return true;
    }
    return false;
}

} // namespace

void ensureIconTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir : xdgDataDirs()) {
        const QString icons = dir + QStringLiteral("/icons");
        // Skipping paths already listed keeps repeated calls from growing the list.
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);

    const QString sessionTheme = QIcon::themeName();
    // hicolor is refused here even when installed, so that a fuller theme can replace it; it stays
    // the last candidate below. If none is installed, the theme name is left as it was.
    if (sessionTheme != QStringLiteral("hicolor") && themeInstalled(paths, sessionTheme))
        return;
    for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze"), QStringLiteral("hicolor")}) {
        if (themeInstalled(paths, theme)) {
            QIcon::setThemeName(theme);
            return;
        }
    }
}

// Plain names all go before symbolic ones: for "a" with fallback "b" the order is a, b,
// a-symbolic, b-symbolic.
QIcon themedIcon(const QString& name, const QStringList& fallbacks, int standardPixmap)
{
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    for (const QString& other : fallbacks) {
        if (QIcon::hasThemeIcon(other))
            return QIcon::fromTheme(other);
    }
    // Newer themes keep some action icons only in their symbolic form.
    for (const QString& other : QStringList{name} + fallbacks) {
        const QString symbolic = other + QStringLiteral("-symbolic");
        if (QIcon::hasThemeIcon(symbolic))
            return QIcon::fromTheme(symbolic);
    }
    // A negative number, the default, means no standard icon; the style is asked for only once an
    // application object exists.
    if (standardPixmap >= 0 && qApp)
        return QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(standardPixmap));
    return {};
}

IconChoice themedIconOrBundled(const QStringList& names, const QString& bundledPath)
{
    // Symbolic first: they are drawn for 16 px, while Adwaita keeps its
    // coloured action icons only from 24 px up, blurred when scaled down.
    for (const QString& name : names) {
        // Both forms of one name are tried before the next name, so for "a" and "b" the order is
        // a-symbolic, a, b-symbolic, b.
        for (const QString& candidate : {name + QStringLiteral("-symbolic"), name}) {
            if (QIcon::hasThemeIcon(candidate))
                return {QIcon::fromTheme(candidate), candidate};
        }
    }
    return {QIcon(bundledPath), bundledPath};
}

} // namespace platform
