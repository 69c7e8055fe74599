// A bounded first-in-first-out queue: producers wait while it is full, the
// consumer waits while it is empty. Closing it wakes everyone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "host/fatal.h"
#include "host/sync.h"

template <typename Item>
class BlockingQueue {
public:
    explicit BlockingQueue(std::size_t maxSize) : maxSize_(maxSize) { HOST_ASSERT(maxSize_ != 0); }

    // Appends the item, waiting while the queue is full; -1 once closed.
    int Push(const Item& item) {
        std::unique_lock<std::mutex> lock(lock_);
        notFull_.wait(lock, [&] { return closed_ || items_.size() < maxSize_; });
        if (closed_) return -1;
        items_.push_back(item);
        ++unfinished_;
        notEmpty_.notify_one();
        return 0;
    }

    // Takes the front item, waiting while the queue is empty; -1 once
    // closed. The taker calls Done() when it has finished with the item.
    int Pop(Item* out) {
        std::unique_lock<std::mutex> lock(lock_);
        notEmpty_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (closed_) return -1;
        *out = items_.front();
        items_.pop_front();
        notFull_.notify_one();
        return 0;
    }

    void Done() {
        std::lock_guard<std::mutex> lock(lock_);
        if (unfinished_ > 0) --unfinished_;
        if (unfinished_ == 0) idle_.notify_all();
    }

    // Waits until every pushed item is done, up to `ms`; false on time-out.
    bool WaitIdle(std::uint32_t ms) {
        std::unique_lock<std::mutex> lock(lock_);
        auto idle = [&] { return unfinished_ == 0; };
        if (ms == host::kWaitForever) {
            idle_.wait(lock, idle);
            return true;
        }
        return idle_.wait_for(lock, std::chrono::milliseconds(ms), idle);
    }

    // Closes the queue and hands back the items still in it.
    std::deque<Item> Close() {
        std::lock_guard<std::mutex> lock(lock_);
        closed_ = true;
        std::deque<Item> rest;
        rest.swap(items_);
        unfinished_ = 0;
        notEmpty_.notify_all();
        notFull_.notify_all();
        idle_.notify_all();
        return rest;
    }

    std::size_t Size() const {
        std::lock_guard<std::mutex> lock(lock_);
        return items_.size();
    }

private:
    const std::size_t maxSize_;
    mutable std::mutex lock_;
    std::condition_variable notEmpty_;
    std::condition_variable notFull_;
    std::condition_variable idle_;
    std::deque<Item> items_;
    std::size_t unfinished_ = 0;  // queued or being worked on
    bool closed_ = false;
};
