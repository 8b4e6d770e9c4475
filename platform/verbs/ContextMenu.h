#pragma once

#include "platform/namespace/IdList.h"
#include "platform/namespace/ShellFolder.h"
#include "platform/verbs/VerbEnvironment.h"
#include "platform/verbs/VerbOutcome.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

class QAction;
class QMenu;

namespace platform {

// Flags of queryContextMenu.
constexpr unsigned CMF_NORMAL = 0x0000;
constexpr unsigned CMF_DEFAULTONLY = 0x0001;
constexpr unsigned CMF_EXPLORE = 0x0004;
constexpr unsigned CMF_CANRENAME = 0x0010;
// What getCommandString answers.
constexpr unsigned GCS_VERBA = 0x0000;
constexpr unsigned GCS_HELPTEXTA = 0x0001;

// The commands a folder offers for a set of its items as a menu: which
// verbs apply (ObjectVerbs), their Russian captions and help texts, their
// place in a menu, and running them. A verb run by name needs none of
// this: ObjectVerbs runs it. The verbs do their work through the file operations and
// announce every change through the environment's change sink.
class ContextMenu {
public:
    struct Command {
        QString verb;
        QString caption;
        QString helpText;
    };

    // The menu for `items` (relative lists of `folder`'s objects, at
    // least one). Fails for no items and for items the folder cannot
    // describe.
    static HRESULT create(std::shared_ptr<ShellFolder> folder, std::span<const IdList* const> items,
                          VerbEnvironment environment, std::unique_ptr<ContextMenu>& out);
    ~ContextMenu();

    // Inserts the commands into `menu` before its action at `position`
    // (its end when past the end), numbered from `firstId` (an action's
    // command identifier is commandId(action)); never above `lastId`. The
    // default command becomes the menu's default action. With
    // CMF_DEFAULTONLY only the default command; "rename" only with
    // CMF_CANRENAME. A success whose code is the number of identifiers used.
    HRESULT queryContextMenu(QMenu& menu, int position, unsigned firstId, unsigned lastId, unsigned flags);

    // Runs a command by its verb (letter case ignored) or by its offset in
    // commands(). S_OK when it did what it was asked; a failure when it
    // could not, was declined or cancelled.
    HRESULT invokeCommand(const QString& verb);
    HRESULT invokeCommand(unsigned offset);
    // The verb (GCS_VERBA) or the help text (GCS_HELPTEXTA) of a command.
    HRESULT getCommandString(unsigned offset, unsigned type, QString& out) const;

    const std::vector<Command>& commands() const { return m_commands; }
    // The offset of the default command, or -1.
    int defaultCommand() const { return m_default; }
    const QList<VerbObject>& objects() const { return m_objects; }
    // What the last command run through this menu did.
    const VerbOutcome& lastOutcome() const { return m_lastOutcome; }

    // The command identifier an action of a menu carries (0 for none).
    static unsigned commandId(const QAction* action);
    static void setCommandId(QAction* action, unsigned id);

private:
    ContextMenu(std::shared_ptr<ShellFolder> folder, QList<VerbObject> objects, VerbEnvironment environment);
    void offerCommands();
    HRESULT run(const QString& verb);

    std::shared_ptr<ShellFolder> m_folder;
    QList<VerbObject> m_objects;
    VerbEnvironment m_environment;
    std::vector<Command> m_commands;
    int m_default = -1;
    VerbOutcome m_lastOutcome;
};

} // namespace platform
