#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// Blocks of one size, handed out from slabs of many and taken back onto a
// free list. A folder of 100,000 objects makes 100,000 records of each
// kind of item; from the general heap each would carry its allocator's
// header and be rounded up to the next 16 bytes (a 40-byte item takes 48,
// a 24-byte record 32). From a pool each takes exactly its size. Slabs are
// kept until the pool goes: blocks that come back are handed out again.
class BlockPool {
public:
    // Blocks of `blockSize` bytes (at least a pointer's) aligned to
    // `alignment` (at most that of any ordinary object), the size rounded
    // up to the alignment so that blocks side by side stay aligned.
    BlockPool(std::size_t blockSize, std::size_t alignment, std::size_t blocksPerSlab = 1024);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool();

    std::size_t blockSize() const { return m_blockSize; }
    // A block of blockSize() bytes; throws
    // std::bad_alloc as operator new does.
    void* allocate();
    // Takes back a block of this pool's.
    void release(void* block) noexcept;

    // Blocks handed out and not taken back; slabs held.
    std::size_t blocksInUse() const;
    std::size_t slabCount() const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    const std::size_t m_blockSize;
    const std::size_t m_blocksPerSlab;
    // Items are made and deleted on the window's thread; the lock costs
    // little there and keeps a stray use from another thread sound.
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<std::byte[]>> m_slabs;
    FreeBlock* m_free = nullptr;
    std::size_t m_unusedInLastSlab = 0; // blocks at the end of the last slab never handed out
    std::size_t m_inUse = 0;
};

} // namespace platform
