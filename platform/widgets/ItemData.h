#pragma once

#include <QString>

namespace platform {

// Base of the record a caller hangs on a list item or tree node. The item
// owns its record and destroys it with itself.
class ItemData {
public:
    virtual ~ItemData() = default;

    // The text of an item that was given none (a null text): a record that
    // holds what the text is made of gives it each time it is needed, so
    // the item keeps no copy of its own. Null by default.
    virtual QString text() const { return {}; }
};

} // namespace platform
