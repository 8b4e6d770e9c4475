// The toolbar's pictures: each command shows the theme's icon under one of
// its own names or the picture the program carries for it, never one of
// Qt's standard icons, which stand for other things.
#include "app/MainForm.h"
#include "app/ToolbarIcons.h"
#include "platform/core/Application.h"
#include "platform/core/IconTheme.h"
#include "platform/core/MessageBox.h"
#include "shell/ShellGlobals.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/ScopedIconTheme.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QStyle>
#include <QToolButton>

#include <set>

#include <gtest/gtest.h>

namespace {

// Ties each toolbar command to its button, its accepted theme names and its bundled SVG in one
// table, and runs the checks over that table. The plain tests ask toolbarIcon() directly and look
// at the source it reports; the window tests build a TMainForm and compare what its buttons draw
// with the same function's answer. Icons are compared as small images in one pixel format, because
// QIcon has no comparison by content. The tests without a theme empty Qt's search paths before
// they ask for an icon or build a window.
struct Command {
    ToolbarCommand command;
    // Object name used by findChild, so it must match the window's spelling exactly, however odd.
    const char* button;
    QStringList themeNames; // freedesktop names that mean this command
    // Resource path, and also the source toolbarIcon() is expected to report when no theme icon is
    // used.
    const char* bundled;
};

// A new command needs a row here, since a command missing from this table is not checked by the
// tests.
const Command kCommands[] = {
    {ToolbarCommand::LargeIcons, "LargeIconsButton", {"view-list-icons", "view-grid"}, ":/zavel/toolbar/view-large-icons.svg"},
    {ToolbarCommand::SmallIcons, "SmallIconsButton", {"view-list-compact"}, ":/zavel/toolbar/view-small-icons.svg"},
    {ToolbarCommand::IconList, "IconListButton", {"view-list-text", "view-list"}, ":/zavel/toolbar/view-list.svg"},
    {ToolbarCommand::Details, "DetailsButton", {"view-list-details"}, ":/zavel/toolbar/view-details.svg"},
    {ToolbarCommand::Thumbnails, "TumbnailsButton", {"view-preview", "image-x-generic"},
     ":/zavel/toolbar/view-thumbnails.svg"},
    {ToolbarCommand::Parent, "ParentButton", {"go-parent-folder", "go-up"}, ":/zavel/toolbar/go-parent-folder.svg"},
    {ToolbarCommand::Cut, "CutButton", {"edit-cut"}, ":/zavel/toolbar/edit-cut.svg"},
    {ToolbarCommand::Copy, "CopyButton", {"edit-copy"}, ":/zavel/toolbar/edit-copy.svg"},
    {ToolbarCommand::Paste, "PasteButton", {"edit-paste"}, ":/zavel/toolbar/edit-paste.svg"},
    {ToolbarCommand::Delete, "DeleteButton", {"edit-delete"}, ":/zavel/toolbar/edit-delete.svg"},
    {ToolbarCommand::NewFolder, "NewFolderButton", {"folder-new"}, ":/zavel/toolbar/folder-new.svg"},
    {ToolbarCommand::Rename, "RenameButton", {"edit-rename"}, ":/zavel/toolbar/edit-rename.svg"},
};

// Images of different formats do not compare equal, hence the conversion. In the premultiplied
// format fully transparent pixels are all zero, so leftover colour in them cannot make two
// pictures differ.
QImage picture(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Something is drawn, not an empty or nearly empty square.
bool painted(const QImage& image)
{
    // Counts each pixel that is not fully transparent, half-transparent ones included. A null
    // image has no pixels, gives 0 and fails.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return opaque >= 10;
}

// For Cut this accepts the bundled path, edit-cut and edit-cut-symbolic; a command with two theme
// names has five accepted sources.
QStringList acceptedSources(const Command& c)
{
    QStringList sources{QString::fromLatin1(c.bundled)};
    for (const QString& name : c.themeNames)
        sources << name << name + QStringLiteral("-symbolic");
    return sources;
}

TEST(ToolbarIcons, EveryCommandShowsAThemeIconOfItsOwnOrItsBundledPicture)
{
    platform::ensureIconTheme();
    std::set<QString> sources;
    std::vector<QImage> images;
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.button);
        const platform::IconChoice choice = toolbarIcon(c.command);
        EXPECT_TRUE(acceptedSources(c).contains(choice.source))
            << choice.source.toStdString() << " in theme " << QIcon::themeName().toStdString();
        const QImage image = picture(choice.icon);
        EXPECT_TRUE(painted(image));
        sources.insert(choice.source);
        // Each picture is compared with the earlier ones before it is added, so every pair is
        // checked once: 66 comparisons for twelve commands.
        for (const QImage& other : images)
            EXPECT_FALSE(image == other) << "two commands share one picture";
        images.push_back(image);
    }
    // The set drops duplicates, so the sizes agree only if no two commands report the same source.
    EXPECT_EQ(sources.size(), std::size(kCommands));
}

TEST(ToolbarIcons, WithoutAnyThemeEveryCommandHasItsBundledPicture)
{
    // Created before the search paths are emptied, so that it has the earlier state to go back to.
    const ScopedIconTheme keep;
    QIcon::setThemeSearchPaths({});
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.button);
        // Checked first, so that a picture missing from the resources is not mistaken for a wrong
        // choice by toolbarIcon().
        ASSERT_TRUE(QFile::exists(QString::fromLatin1(c.bundled)));
        const platform::IconChoice choice = toolbarIcon(c.command);
        EXPECT_EQ(choice.source, QString::fromLatin1(c.bundled));
        // Drawn at 16 px, so the SVG plugins are there.
        EXPECT_TRUE(painted(picture(choice.icon)));
    }
}

class ToolbarWindow : public ::testing::Test {
protected:
    void SetUp() override { platform::Application::instance()->clearTerminationRequest(); }
    void TearDown() override { platform::Application::instance()->setHintHandler({}); }

    // Each button shows its command's picture and none of Qt's standard icons.
    void expectOwnPictures(const TMainForm& form)
    {
        std::vector<QImage> standard;
        for (int pixmap = 0; pixmap < static_cast<int>(QStyle::NStandardPixmap); ++pixmap)
            standard.push_back(picture(QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(pixmap))));
        for (const Command& c : kCommands) {
            SCOPED_TRACE(c.button);
            const auto* button = form.findChild<QToolButton*>(QString::fromLatin1(c.button));
            // Must precede the use of the pointer; a failure leaves this helper only, not the test
            // that called it.
            ASSERT_NE(button, nullptr);
            ASSERT_FALSE(button->icon().isNull());
            const QImage shown = picture(button->icon());
            EXPECT_TRUE(painted(shown));
            // The expected icon is asked for now, not when the window was built, so the theme must
            // not change between the two.
            EXPECT_TRUE(shown == picture(toolbarIcon(c.command).icon)) << "not the command's own picture";
            for (std::size_t pixmap = 0; pixmap < standard.size(); ++pixmap)
                EXPECT_FALSE(shown == standard[pixmap]) << "Qt's standard pixmap " << pixmap;
        }
    }

    NamespaceTree world;
    ShellEngine engine{world.places()};
    platform::ScopedMessagePresenter presenter{[](const platform::MessageBox::Request&) {
        return platform::MessageBox::Button::Ok;
    }};
};

TEST_F(ToolbarWindow, ButtonsShowTheirCommandsPictures)
{
    const TMainForm form{world.tree.path(QStringLiteral("config.ini"))};
    expectOwnPictures(form);
}

TEST_F(ToolbarWindow, WithoutAnyThemeButtonsShowTheBundledPictures)
{
    // No icon folders anywhere: the window finds no theme at all.
    const ScopedIconTheme keep;
    // Declared before the two variables and the form, so the folder still exists while the
    // environment names it.
    TempTree empty;
    const ScopedVariable home("XDG_DATA_HOME", empty.path());
    const ScopedVariable system("XDG_DATA_DIRS", empty.path());
    // Qt may already hold a list of search paths, so changing the environment alone might not be
    // enough.
    QIcon::setThemeSearchPaths({});

    const TMainForm form{world.tree.path(QStringLiteral("config.ini"))};
    // Proves that building the window has not brought a theme back. The helper below compares
    // buttons only with toolbarIcon(), so it would pass with theme icons as well.
    for (const Command& c : kCommands)
        EXPECT_EQ(toolbarIcon(c.command).source, QString::fromLatin1(c.bundled)) << c.button;
    expectOwnPictures(form);
}

} // namespace
