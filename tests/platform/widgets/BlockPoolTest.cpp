#include "platform/widgets/BlockPool.h"
#include "platform/widgets/ListItem.h"
#include "platform/widgets/PooledAllocation.h"
#include "platform/widgets/TreeNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

using platform::BlockPool;

namespace {

bool alignedTo(const void* block, std::size_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

} // namespace

// Blocks take exactly their size, rounded to their alignment: that is the
// memory a big folder saves over the general heap.
TEST(BlockPool, BlocksAreTheirSizeRoundedToTheirAlignment)
{
    struct Case {
        std::size_t size;
        std::size_t alignment;
        std::size_t block;
    };
    const Case cases[] = {
        {40, 8, 40}, {24, 8, 24}, {48, 8, 48}, {41, 8, 48}, {1, 1, 8}, {12, 4, 16}, {24, 16, 32},
    };
    for (const Case& c : cases) {
        BlockPool pool(c.size, c.alignment, 4);
        EXPECT_EQ(pool.blockSize(), c.block) << c.size << " aligned to " << c.alignment;
        std::vector<void*> blocks;
        for (int i = 0; i < 9; ++i) { // past two slabs
            blocks.push_back(pool.allocate());
            EXPECT_TRUE(alignedTo(blocks.back(), c.alignment < 8 ? 8 : c.alignment));
        }
        for (void* block : blocks)
            pool.release(block);
    }
}

// Blocks in use never overlap, also across slabs, and every byte of each
// can be written without touching another.
TEST(BlockPool, BlocksInUseNeverOverlap)
{
    BlockPool pool(40, 8, 16);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 100; ++i) {
        auto* block = static_cast<unsigned char*>(pool.allocate());
        std::memset(block, i, 40);
        blocks.push_back(block);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (int b = 0; b < 40; ++b)
            ASSERT_EQ(blocks[i][b], static_cast<unsigned char>(i)) << "block " << i << " byte " << b;
    }
    std::set<unsigned char*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    EXPECT_EQ(pool.slabCount(), 7U);
    EXPECT_EQ(pool.blocksInUse(), 100U);
    for (unsigned char* block : blocks)
        pool.release(block);
    EXPECT_EQ(pool.blocksInUse(), 0U);
}

// What comes back is handed out again before a new slab is taken: a folder
// refreshed over and over does not grow the pool.
TEST(BlockPool, ReleasedBlocksAreHandedOutAgainBeforeANewSlab)
{
    BlockPool pool(24, 8, 8);
    for (int round = 0; round < 50; ++round) {
        std::vector<void*> blocks;
        for (int i = 0; i < 20; ++i)
            blocks.push_back(pool.allocate());
        for (void* block : blocks)
            pool.release(block);
    }
    EXPECT_EQ(pool.slabCount(), 3U);
    pool.release(nullptr); // ignored, as delete of nullptr is
    EXPECT_EQ(pool.blocksInUse(), 0U);
}

namespace {

struct Pooled : platform::PooledAllocation<Pooled> {
    virtual ~Pooled() = default;
    std::int64_t a = 1;
    std::int64_t b = 2;
};

struct BiggerPooled : Pooled {
    std::int64_t c[8] = {};
};

} // namespace

// A pooled class stays its size (the base is empty), and a bigger class
// derived from it goes through the general heap in both directions, also
// when deleted through its base.
TEST(PooledAllocation, KeepsTheSizeAndLeavesBiggerDerivedClassesToTheHeap)
{
    static_assert(sizeof(Pooled) == 24, "an empty base adds nothing");
    static_assert(sizeof(platform::ListItem) <= 40 && sizeof(platform::TreeNode) <= 40,
                  "an item or a node of a big folder is at most 40 bytes");
    std::vector<std::unique_ptr<Pooled>> objects;
    for (int i = 0; i < 3000; ++i) {
        if (i % 3 == 0)
            objects.push_back(std::make_unique<BiggerPooled>());
        else
            objects.push_back(std::make_unique<Pooled>());
        objects.back()->a = i;
    }
    for (int i = 0; i < 3000; ++i)
        EXPECT_EQ(objects[static_cast<std::size_t>(i)]->a, i);
    objects.clear(); // the sanitizer sees any block returned to the wrong place
}
