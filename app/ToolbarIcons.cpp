/*
 * Picks a picture for a toolbar command in two steps: a switch gives the theme names to try and
 * the bundled file to fall back on, then toolbarIcon() completes the file's resource path and
 * passes both to the platform's icon lookup.
 */
#include "app/ToolbarIcons.h"

#include <QStringList>

namespace {

struct CommandPicture {
    // Theme names, the most common first. None may mean another thing: no
    // `user-trash` for Delete (that is the Trash place), no `document-edit`
    // for Rename.
    QStringList themeNames;
    // A bare file name; toolbarIcon() puts the resource folder in front.
    const char* bundledFile;
};

CommandPicture pictureOf(ToolbarCommand command)
{
    // No default label, so a compiler that checks enum switches can report a command added without
    // a picture.
    switch (command) {
    case ToolbarCommand::LargeIcons:
        return {{QStringLiteral("view-list-icons"), QStringLiteral("view-grid")}, "view-large-icons.svg"};
    case ToolbarCommand::SmallIcons:
        return {{QStringLiteral("view-list-compact")}, "view-small-icons.svg"};
    case ToolbarCommand::IconList:
        return {{QStringLiteral("view-list-text"), QStringLiteral("view-list")}, "view-list.svg"};
    case ToolbarCommand::Details:
        return {{QStringLiteral("view-list-details")}, "view-details.svg"};
    case ToolbarCommand::Thumbnails:
        return {{QStringLiteral("view-preview"), QStringLiteral("image-x-generic")}, "view-thumbnails.svg"};
    case ToolbarCommand::Parent:
        return {{QStringLiteral("go-parent-folder"), QStringLiteral("go-up")}, "go-parent-folder.svg"};
    case ToolbarCommand::Cut:
        return {{QStringLiteral("edit-cut")}, "edit-cut.svg"};
    case ToolbarCommand::Copy:
        return {{QStringLiteral("edit-copy")}, "edit-copy.svg"};
    case ToolbarCommand::Paste:
        return {{QStringLiteral("edit-paste")}, "edit-paste.svg"};
    case ToolbarCommand::Delete:
        return {{QStringLiteral("edit-delete")}, "edit-delete.svg"};
    case ToolbarCommand::NewFolder:
        return {{QStringLiteral("folder-new")}, "folder-new.svg"};
    case ToolbarCommand::Rename:
        return {{QStringLiteral("edit-rename")}, "edit-rename.svg"};
    }
    // Only a value outside the enumerators gets here.
    return {};
}

} // namespace

platform::IconChoice toolbarIcon(ToolbarCommand command)
{
    // For Parent the names are go-parent-folder, then go-up, and the fallback is
    // :/zavel/toolbar/go-parent-folder.svg.
    const CommandPicture picture = pictureOf(command);
    return platform::themedIconOrBundled(picture.themeNames,
                                         QStringLiteral(":/zavel/toolbar/") + QString::fromLatin1(picture.bundledFile));
}
