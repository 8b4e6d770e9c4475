#pragma once

namespace platform {

// Base of the record a caller hangs on a list item or tree node. The item
// owns its record and destroys it with itself.
class ItemData {
public:
    virtual ~ItemData() = default;
};

} // namespace platform
