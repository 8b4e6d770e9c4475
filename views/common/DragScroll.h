#pragma once

#include <QPoint>

namespace platform {
class ItemControl;
}

// While something is dragged over a pane: at most one scroll step every
// DragScrollInterval ms, when the cursor is within the margins of an edge;
// a tree node under the cursor for DragExpandDelay ms opens.
constexpr int DragScrollInterval = 100;
constexpr int DragScrollMarginX = 25;
constexpr int DragScrollMarginY = 20;
constexpr int DragExpandDelay = 2000;

// One scroll step of the pane's view towards the edge ClientPoint (in the
// control's coordinates) is near: at most one line each way, and only on a
// scroll bar that can move.
void AutoScroll(platform::ItemControl& Control, QPoint ClientPoint);
