#include "views/common/DragHoverTimer.h"
#include "views/common/DragScroll.h"
#include "tests/support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <vector>

// A drag held still is handed back to the pane, with what it last said,
// until it leaves; the pane's own handling of a replay is no new move.
TEST(DragHoverTimer, ReplaysTheLastPositionUntilStopped)
{
    struct Replay {
        unsigned keyState;
        QPoint point;
        unsigned allowed;
    };
    std::vector<Replay> replays;
    DragHoverTimer* self = nullptr;
    DragHoverTimer timer(nullptr, [&](unsigned keyState, QPoint point, unsigned allowed) {
        replays.push_back({keyState, point, allowed});
        self->moved(0, QPoint(-1, -1), 0); // the pane's DragOver notes the replay: ignored
    });
    self = &timer;
    timer.moved(1, QPoint(5, 6), 7);
    timer.moved(2, QPoint(10, 20), 3);
    ASSERT_TRUE(waitUntil([&] { return replays.size() >= 2; }));
    for (const Replay& replay : replays) {
        EXPECT_EQ(replay.keyState, 2u);
        EXPECT_EQ(replay.point, QPoint(10, 20));
        EXPECT_EQ(replay.allowed, 3u);
    }
    timer.stop();
    const size_t seen = replays.size();
    // Three replay intervals of a timer started after the stop: a replay
    // still due would have come before its third tick.
    ASSERT_TRUE(waitForTimerMarker(DragScrollInterval, 3));
    EXPECT_EQ(replays.size(), seen);
    EXPECT_FALSE(timer.isActive());
}
