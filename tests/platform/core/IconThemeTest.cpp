// Choosing an icon theme without a desktop session, and icons taken from
// the theme or else from a picture the program carries.
#include "platform/core/IconTheme.h"
#include "tests/support/ScopedIconTheme.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempTree.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

const QByteArray kSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                           R"(<rect width="16" height="16" fill="#000"/></svg>)";

// A freedesktop theme of scalable action icons under `tree`/share/icons.
void installTheme(TempTree& tree, const QString& theme, const QStringList& icons = {})
{
    const QString root = QStringLiteral("share/icons/") + theme;
    // The index has to list scalable/actions, since theme lookup goes by the listed directories.
    // The range 8 to 512 covers the 16 pixel pixmaps requested below.
    tree.file(root + QStringLiteral("/index.theme"),
              "[Icon Theme]\nName=" + theme.toUtf8() +
                  "\nDirectories=scalable/actions\n\n"
                  "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    for (const QString& icon : icons)
        tree.file(root + QStringLiteral("/scalable/actions/") + icon + QStringLiteral(".svg"), kSquare);
}

TEST(IconTheme, ASessionWithoutARealThemeGetsAnInstalledOne)
{
    // An installed session theme other than hicolor is kept. Otherwise Adwaita wins over breeze,
    // even when breeze is listed first, and hicolor stays if there is nothing else.
    struct Case {
        const char* sessionTheme;
        QStringList installed;
        const char* chosen;
    } cases[] = {
        {"", {"breeze"}, "breeze"},
        // What Qt reports on X11 without a desktop: a base theme with almost no action icons.
        {"hicolor", {"hicolor", "Adwaita"}, "Adwaita"},
        {"hicolor", {"hicolor", "breeze"}, "breeze"},
        {"no-such-theme", {"breeze", "Adwaita"}, "Adwaita"},
        {"Custom", {"Custom", "Adwaita"}, "Custom"},
        {"hicolor", {"hicolor"}, "hicolor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sessionTheme);
        // Declared first and so destroyed last, after the variables and the tree.
        ScopedIconTheme keep;
        TempTree tree;
        for (const QString& theme : c.installed)
            installTheme(tree, theme);
        // Both variables point into the tree, so themes installed on the machine cannot influence
        // the choice. They have to be set before ensureIconTheme() runs.
        const ScopedVariable home("XDG_DATA_HOME", tree.path(QStringLiteral("share")));
        const ScopedVariable system("XDG_DATA_DIRS", tree.path(QStringLiteral("share")));
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QString::fromLatin1(c.sessionTheme));

        platform::ensureIconTheme();

        EXPECT_TRUE(QIcon::themeSearchPaths().contains(tree.path(QStringLiteral("share/icons"))));
        EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(c.chosen));
    }
}

TEST(IconTheme, ThemeIconsPreferTheirSymbolicFormElseTheBundledPictureIsUsed)
{
    ScopedIconTheme keep;
    TempTree tree;
    installTheme(tree, QStringLiteral("Probe"),
                 {"edit-cut", "edit-cut-symbolic", "go-up", "view-grid-symbolic"});
    const QString bundled = tree.file(QStringLiteral("own/picture.svg"), kSquare);
    QIcon::setThemeSearchPaths({tree.path(QStringLiteral("share/icons"))});
    QIcon::setThemeName(QStringLiteral("Probe"));

    // `source` is the name of the theme icon that was found, or the path of the bundled picture.
    // For "view-list-icons", "view-grid" the first name is absent, and the second is found
    // although only its symbolic form exists.
    struct Case {
        QStringList names;
        QString source;
    } cases[] = {
        {{"edit-cut"}, "edit-cut-symbolic"},
        {{"go-up"}, "go-up"},
        {{"view-list-icons", "view-grid"}, "view-grid-symbolic"},
        {{"edit-rename"}, bundled},
        // Qt would shorten the name to "edit-cut"; that is another command.
        {{"edit-cut-selection"}, bundled},
        {{}, bundled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(u',').toStdString());
        const platform::IconChoice choice = platform::themedIconOrBundled(c.names, bundled);
        EXPECT_EQ(choice.source, c.source);
        ASSERT_FALSE(choice.icon.isNull());
        // An icon can be non-null and still draw nothing, so a pixmap is rendered as well.
        EXPECT_FALSE(choice.icon.pixmap(16, 16).isNull());
        // Only an icon from the theme carries a theme name; the bundled one is loaded from a file.
        if (choice.source != bundled) {
            EXPECT_EQ(choice.icon.name(), choice.source);
        }
    }
}

} // namespace
