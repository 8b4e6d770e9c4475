/*
 * Serves blocks from two sources under one lock: first the free list of returned blocks, then the
 * untouched end of the newest slab, with a new slab made when both are used up. The free list
 * needs no memory of its own, as its links are written into the returned blocks.
 */
#include "platform/widgets/BlockPool.h"

#include <cassert>
#include <new>

namespace platform {

namespace {

std::size_t roundedUp(std::size_t size, std::size_t alignment)
{
    if (alignment < alignof(void*))
        alignment = alignof(void*); // a free block holds a pointer
    const std::size_t atLeast = size < sizeof(void*) ? sizeof(void*) : size;
    // Rounds up to the next multiple: 20 bytes at alignment 8 give 27 / 8 * 8 = 24.
    return (atLeast + alignment - 1) / alignment * alignment;
}

} // namespace

BlockPool::BlockPool(std::size_t blockSize, std::size_t alignment, std::size_t blocksPerSlab)
    : m_blockSize(roundedUp(blockSize, alignment))
    , m_blocksPerSlab(blocksPerSlab == 0 ? 1 : blocksPerSlab)
{
    assert(alignment <= alignof(std::max_align_t));
}

BlockPool::~BlockPool() = default;

void* BlockPool::allocate()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_free) {
        FreeBlock* const block = m_free;
        m_free = block->next;
        ++m_inUse;
        return block;
    }
    if (m_unusedInLastSlab == 0) {
        // new[] of std::byte is aligned for any object of ordinary
        // alignment, and every block size is a multiple of the blocks'.
        m_slabs.push_back(std::make_unique_for_overwrite<std::byte[]>(m_blockSize * m_blocksPerSlab));
        // Set only after the slab exists, so a failed allocation leaves the counters unchanged.
        m_unusedInLastSlab = m_blocksPerSlab;
    }
    std::byte* const slab = m_slabs.back().get();
    // With 1024 blocks per slab and 1022 unused, the next block is number 2, counted from 0.
    void* const block = slab + (m_blocksPerSlab - m_unusedInLastSlab) * m_blockSize;
    --m_unusedInLastSlab;
    ++m_inUse;
    return block;
}

void BlockPool::release(void* block) noexcept
{
    if (!block)
        return;
    const std::lock_guard<std::mutex> guard(m_lock);
    // Overwrites the start of the block, so the object in it must already be destroyed.
    m_free = new (block) FreeBlock{m_free};
    --m_inUse;
}

std::size_t BlockPool::blocksInUse() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_inUse;
}

std::size_t BlockPool::slabCount() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_slabs.size();
}

} // namespace platform
