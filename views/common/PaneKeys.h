#pragma once

#include <functional>

class QKeyEvent;

// The keys of both panes: which command a key stands for, and what the
// pane does for the ones that differ between the list and the tree.
// TZibShellPane::RunPaneKey runs the rest the same way in both: Delete,
// Ctrl+C, Ctrl+X and F2 after looking whether they can apply (and saying
// why not), Alt+Enter for properties, Ctrl+Z taking the last operation
// back, F5 reading everything again here and in the other views.
class PaneKeys {
public:
    enum class Command { None, Open, Properties, Delete, SelectAll, Copy, Cut, Paste, Undo, Rename, Refresh, Menu, Up };

    // The command of a key press (Qt's keys; Enter and keypad Enter open,
    // with Alt show properties; Ctrl+A/C/V/X/Z; Shift+F10 and the Menu key
    // the context menu; Backspace up).
    static Command commandOf(const QKeyEvent& event);
    // Pressed with Ctrl or Alt: a pane that runs it clears the key, so the
    // view does not take it as a character too.
    static bool isChord(Command command);

    // The pane's own commands; unset: the key is not the pane's.
    std::function<void()> open;
    std::function<void()> selectAll;
    std::function<void()> paste;
    // True when a menu was shown.
    std::function<bool()> menu;
    std::function<void()> up;
    // The pane takes every key it runs (the list), or only chords and a
    // menu it showed (the tree, whose control goes on to act on the others).
    bool consumesPlainKeys = true;
};
