/*
 * Maps a key press to a pane command by key and modifiers, and tells which commands count as
 * chords. Neither function keeps state: RunPaneKey takes the command from the first and consults
 * the second when deciding whether the key is consumed.
 */
#include "views/common/PaneKeys.h"

#include <QKeyEvent>

PaneKeys::Command PaneKeys::commandOf(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return modifiers & Qt::AltModifier ? Command::Properties : Command::Open;
    case Qt::Key_Delete: return Command::Delete;
    // Ctrl is tested by its presence alone, so Ctrl+Shift+A also selects all, while a bare A stays
    // with the view.
    case Qt::Key_A: return ctrl ? Command::SelectAll : Command::None;
    case Qt::Key_C: return ctrl ? Command::Copy : Command::None;
    case Qt::Key_V: return ctrl ? Command::Paste : Command::None;
    case Qt::Key_X: return ctrl ? Command::Cut : Command::None;
    case Qt::Key_Z: return ctrl ? Command::Undo : Command::None;
    case Qt::Key_F2: return Command::Rename;
    case Qt::Key_F5: return Command::Refresh;
    case Qt::Key_F10: return modifiers & Qt::ShiftModifier ? Command::Menu : Command::None;
    case Qt::Key_Menu: return Command::Menu;
    case Qt::Key_Backspace: return Command::Up;
    default: return Command::None;
    }
}

bool PaneKeys::isChord(Command command)
{
    switch (command) {
    case Command::Properties:
    case Command::SelectAll:
    case Command::Copy:
    case Command::Cut:
    case Command::Paste:
    case Command::Undo: return true;
    default: return false;
    }
}
