#pragma once

#include <QIcon>
#include <QStringList>

// Keeps Qt's icon theme state (search paths and theme name) for the life of
// the object, so a test may point the theme lookup anywhere or nowhere.
class ScopedIconTheme {
public:
    ScopedIconTheme() : m_searchPaths(QIcon::themeSearchPaths()), m_themeName(QIcon::themeName()) {}
    ~ScopedIconTheme()
    {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setThemeName(m_themeName);
    }
    ScopedIconTheme(const ScopedIconTheme&) = delete;
    ScopedIconTheme& operator=(const ScopedIconTheme&) = delete;

private:
    QStringList m_searchPaths;
    QString m_themeName;
};
