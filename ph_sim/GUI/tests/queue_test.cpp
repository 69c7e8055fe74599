// The worker's bounded queue.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "BlockingQueue.h"

namespace {

using namespace std::chrono_literals;

TEST(BlockingQueueTest, FullQueueBlocksTheNextPushUntilAPop) {
    BlockingQueue<int> queue(100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(queue.Push(i), 0);
    auto blocked = std::async(std::launch::async, [&] { return queue.Push(100); });
    EXPECT_EQ(blocked.wait_for(200ms), std::future_status::timeout);
    int item = -1;
    ASSERT_EQ(queue.Pop(&item), 0);
    EXPECT_EQ(item, 0);
    ASSERT_EQ(blocked.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(blocked.get(), 0);
    EXPECT_EQ(queue.Size(), 100u);
}

TEST(BlockingQueueTest, PopWaitsForThePushAndOrderIsKept) {
    BlockingQueue<int> queue(4);
    auto popped = std::async(std::launch::async, [&] {
        std::vector<int> out;
        for (int i = 0; i < 20; ++i) {
            int item = -1;
            if (queue.Pop(&item) != 0) break;
            out.push_back(item);
            queue.Done();
        }
        return out;
    });
    EXPECT_EQ(popped.wait_for(100ms), std::future_status::timeout);
    // Two producers: each one's items stay in its own order.
    std::thread a([&] {
        for (int i = 0; i < 10; ++i) queue.Push(i);
    });
    std::thread b([&] {
        for (int i = 100; i < 110; ++i) queue.Push(i);
    });
    a.join();
    b.join();
    const std::vector<int> out = popped.get();
    ASSERT_EQ(out.size(), 20u);
    int lastA = -1, lastB = 99;
    for (int v : out) {
        int& last = v < 100 ? lastA : lastB;
        EXPECT_GT(v, last);
        last = v;
    }
    EXPECT_TRUE(queue.WaitIdle(60000));
}

TEST(BlockingQueueTest, CloseWakesEveryoneAndHandsBackTheRest) {
    BlockingQueue<int> full(1);
    ASSERT_EQ(full.Push(1), 0);
    auto pusher = std::async(std::launch::async, [&] { return full.Push(2); });
    BlockingQueue<int> empty(1);
    auto popper = std::async(std::launch::async, [&] {
        int item = 0;
        return empty.Pop(&item);
    });
    EXPECT_EQ(full.Close().size(), 1u);
    empty.Close();
    EXPECT_EQ(pusher.get(), -1);
    EXPECT_EQ(popper.get(), -1);
    EXPECT_EQ(full.Push(3), -1);
    EXPECT_TRUE(full.WaitIdle(0));
}

TEST(BlockingQueueTest, IdleOnlyWhenTheTakenItemIsDone) {
    BlockingQueue<int> queue(2);
    queue.Push(1);
    int item = 0;
    queue.Pop(&item);
    EXPECT_FALSE(queue.WaitIdle(50));
    queue.Done();
    EXPECT_TRUE(queue.WaitIdle(0));
}

}  // namespace
