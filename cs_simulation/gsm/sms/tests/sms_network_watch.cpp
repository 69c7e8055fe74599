#include "sms_network_watch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "os_hw.h"
#include "os_mem.h"
#include "sms_sim.h"

namespace sms_watch {

namespace {

std::mutex g_lock;
std::condition_variable g_arrived;
std::vector<Request> g_requests;

Bytes Whole(const void* block) {
    if (!block || !os_block_known(block)) return {};
    const auto* b = static_cast<const std::uint8_t*>(block);
    return Bytes(b, b + os_block_requested_size(block));
}

void Seen(std::uint16_t id, const SmsLlRequest* r) {
    Request seen{id, 0, {}, {}, os_hw_time_ms_get()};
    if (r) {
        seen.value = r->value;
        seen.first = Whole(r->first);
        seen.second = Whole(r->second);
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back(std::move(seen));
    }
    g_arrived.notify_all();
}

}  // namespace

void Start() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.clear();
    }
    sms_sim_request_watch_set(Seen);
}

void Stop() { sms_sim_request_watch_set(nullptr); }

std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

std::vector<Request> Of(std::uint16_t id) {
    std::vector<Request> of;
    for (Request& r : Requests())
        if (r.id == id) of.push_back(std::move(r));
    return of;
}

bool Await(std::size_t count, std::uint16_t id, std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(g_lock);
    return g_arrived.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return static_cast<std::size_t>(std::count_if(g_requests.begin(), g_requests.end(), [&](const Request& r) {
                   return id == 0 || r.id == id;
               })) >= count;
    });
}

Bytes Counted(const Bytes& block) {
    if (block.empty()) return {};
    const std::size_t n = std::min<std::size_t>(block[0], block.size() - 1);
    return Bytes(block.begin() + 1, block.begin() + 1 + static_cast<std::ptrdiff_t>(n));
}

}  // namespace sms_watch
