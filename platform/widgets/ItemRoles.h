#pragma once

#include <Qt>

namespace platform {

// Model roles shared by the list and tree models and the item delegate.
// Asking for any role marked "filled" runs the item's first-shown fill.
enum ItemRole {
    ImageIndexRole = Qt::UserRole + 1,  // int, filled
    SelectedImageIndexRole,             // int, filled (tree nodes)
    OverlayIndexRole,                   // int, -1 none, filled
    StateIndexRole,                     // int, 0 none, filled
    GhostedRole,                        // bool ("cut"), filled
    DropHighlightRole,                  // bool
};

// What the delegate shows beside an item: where the parts of an item lie.
enum class ItemPart {
    Nowhere,
    Button,     // the expand button of a tree node
    Indent,     // left of a tree node's button
    StateIcon,  // the state image (checkbox)
    Icon,
    Label,
};

} // namespace platform

namespace platform {

// Which rectangle of an item a control reports (in the control's coordinates).
enum class ItemRect {
    Bounds,       // the whole cell or row
    StateIcon,
    Icon,
    Label,
    SelectBounds, // icon and label together
};

} // namespace platform
