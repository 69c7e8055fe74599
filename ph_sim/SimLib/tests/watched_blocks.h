// The phone's services with their block making watched: every block made
// for a host post (the UI event blocks and the buffers with their data) is
// remembered, so that a test sees it freed.
#pragma once

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "SimPhoneServices.h"
#include "os_mem.h"
#include "rzx_buffer.h"

namespace watched_blocks {

struct State {
    std::mutex lock;
    std::vector<void*> blocks;
    SimPhoneServices phone{};
    SimPhoneServices watched{};
};
inline State& Get() {
    static State state;
    return state;
}
inline void Remember(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> guard(Get().lock);
    Get().blocks.push_back(block);
}
inline void* BlockAlloc(std::size_t length) {
    void* block = Get().phone.uiEventBlockAlloc(length);
    Remember(block);
    return block;
}
inline RZ_Buffer* BufferNew(std::uint32_t capacity) {
    RZ_Buffer* buffer = Get().phone.bufferNew(capacity);
    Remember(buffer);
    if (buffer) Remember(buffer->data);
    return buffer;
}

// Registers the phone's services with the two block makers watched.
inline void Start() {
    State& s = Get();
    s.phone = SimPhone();
    s.watched = s.phone;
    s.watched.uiEventBlockAlloc = BlockAlloc;
    s.watched.bufferNew = BufferNew;
    SimPhoneServicesRegister(&s.watched);
}
// The phone's own services again.
inline void Stop() { SimPhoneServicesRegister(&Get().phone); }

// The blocks made since the last take, forgotten.
inline std::vector<void*> Take() {
    std::lock_guard<std::mutex> guard(Get().lock);
    return std::exchange(Get().blocks, {});
}
// Whether none of the blocks is a live phone block any more.
inline bool AllFreed(const std::vector<void*>& blocks) {
    return std::none_of(blocks.begin(), blocks.end(), [](void* b) { return os_block_known(b); });
}

}  // namespace watched_blocks
