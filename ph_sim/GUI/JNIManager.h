// The JNI worker: one thread that takes queued host callbacks one by one,
// attaches to the listener's Java VM, runs the callback and detaches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "JniCommon.h"

struct JniQueueItem {
    const JniFunc* func;
    SimHostRecord* data;
};

constexpr std::size_t kJniQueueCapacity = 100;

// Starts the worker (when the library loads); false when the thread could
// not be created.
bool JNIManager_Start();
// Closes the queue, deletes the items still in it and lets the worker end.
void JNIManager_Terminate();
// Queues the item, waiting while the queue is full: 0 queued (the record is
// the worker's), -1 when the worker is not running (the record stays the
// caller's).
int JNIManager_Push(const JniFunc* func, SimHostRecord* data);
// Waits until every queued item has been handled, up to `ms`; false on
// time-out, and at once on the worker itself.
bool JNIManager_WaitIdle(std::uint32_t ms);
// The items waiting in the queue (the one the worker is on not counted).
std::size_t JNIManager_Queued();
