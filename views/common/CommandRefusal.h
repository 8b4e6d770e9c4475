#pragma once

#include <QString>

class TShellScout;

// Why a file command of a pane cannot apply to what is selected, in the
// words the visitor reads: a command that cannot run says so in a message
// box instead of doing nothing, and the window's buttons and menu items
// that cannot apply are disabled by the same reasons. Each text is one
// sentence that ends in its own period; empty means the command can run.
namespace panes {

// The commands a refusal is known for: "cut", "copy", "paste", "delete",
// "rename"; any other verb is never refused here.
bool IsFileCommand(const QString& Verb);

// The message box's title for Verb ("Удаление", "Вставка", …).
QString CommandTitle(const QString& Verb);

// "Нечего удалять: ничего не выбрано."
QString NothingSelected(const QString& Verb);

// "Нечего вставлять: в буфере обмена нет файлов или папок.", empty when
// the clipboard holds something a paste could take.
QString NothingToPaste();

// What a selection is called in a refusal: «name» for one object,
// "выбранные объекты (N)" for more.
QString SelectionName(const QString& FirstName, int Count);

// "Нельзя удалить «a.txt»: папка защищена от изменений." — What is the
// result of SelectionName, Reason a clause without its period.
QString CannotApply(const QString& Verb, const QString& What, const QString& Reason);

// Reasons for CannotApply.
QString ReadOnlyFolderReason();  // the account may not write the folder
QString TopFolderReason();       // the tree's top-level node, the root
QString ViewOnlyPaneReason();    // the pane is read-only

// Whether the engine's current object allows Verb ("cut", "delete",
// "rename") by its attributes (SFGAO_CANMOVE, SFGAO_CANDELETE,
// SFGAO_CANRENAME); the refusal for What when it does not. An object of a
// folder with a path lacks them when that folder is read-only for the
// account; a place of Computer or an object of the Trash never has them.
QString ObjectRefusal(TShellScout& Engine, const QString& Verb, const QString& What);

// The attributes a place for new objects is judged by: ask the engine
// for these of the folder, then pass them on.
unsigned TargetAttributesMask();
// Whether a paste can go into the folder Name of those attributes: one the
// account may write; the refusal when not.
QString PasteTargetRefusal(unsigned Attributes, const QString& Name);
// The same for a new folder made in it.
QString NewFolderRefusal(unsigned Attributes, const QString& Name);

} // namespace panes
