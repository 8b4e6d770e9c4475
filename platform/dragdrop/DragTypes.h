#pragma once

#include <Qt>

// Key states and drop effects as drag and drop passes them. The effects
// have the values of Qt's drop actions and of the copy, move and link
// attributes (SFGAO_CANCOPY, SFGAO_CANMOVE, SFGAO_CANLINK).
namespace platform {

constexpr unsigned MK_LBUTTON = 0x01;
constexpr unsigned MK_RBUTTON = 0x02;
constexpr unsigned MK_SHIFT = 0x04;
constexpr unsigned MK_CONTROL = 0x08;
constexpr unsigned MK_MBUTTON = 0x10;
constexpr unsigned MK_ALT = 0x20;

constexpr unsigned DROPEFFECT_NONE = 0;
constexpr unsigned DROPEFFECT_COPY = Qt::CopyAction;
constexpr unsigned DROPEFFECT_MOVE = Qt::MoveAction;
constexpr unsigned DROPEFFECT_LINK = Qt::LinkAction;
static_assert(DROPEFFECT_COPY == 1 && DROPEFFECT_MOVE == 2 && DROPEFFECT_LINK == 4);

// The key state of mouse buttons and modifier keys.
inline unsigned keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

} // namespace platform
