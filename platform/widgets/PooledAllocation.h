#pragma once

#include "platform/widgets/BlockPool.h"

#include <cstddef>
#include <new>

namespace platform {

// Makes the objects of class T come from one BlockPool of T's size: a
// record of which a big folder makes one per object inherits it as
// `public PooledAllocation<T>` (an empty base, so T does not grow). A
// class derived from T that is bigger comes from the general heap as
// usual; deleting through a base with a virtual destructor finds this
// class's operator delete with the object's real size.
//
// Under AddressSanitizer every object comes from the general heap, so
// that the sanitizer still sees each one's bounds and lifetime.
template <class T>
class PooledAllocation {
public:
    static void* operator new(std::size_t size)
    {
        if (!kPooled || size != sizeof(T))
            return ::operator new(size);
        return pool().allocate();
    }
    static void operator delete(void* block, std::size_t size) noexcept
    {
        if (!kPooled || size != sizeof(T))
            ::operator delete(block, size);
        else
            pool().release(block);
    }

    // The pool T's objects come from; it lives until the process ends, so
    // an object that outlives every other static (one the program ends
    // with) still has its pool to go back to.
    static BlockPool& pool()
    {
        static BlockPool* const instance = new BlockPool(sizeof(T), alignof(T));
        return *instance;
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool kPooled = false;
#else
    static constexpr bool kPooled = true;
#endif
#else
    static constexpr bool kPooled = true;
#endif
};

} // namespace platform
