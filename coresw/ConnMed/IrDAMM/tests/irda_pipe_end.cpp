// The far-end test object of the IrDA pipes and its phone task.
#include "irda_pipe_end.h"

#include <array>
#include <cstring>
#include <mutex>

#include "cm_pipe.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "SimTrace.h"
#include "os_hw.h"
#include "zn.h"

namespace irpipe_end {

namespace {

// Guards g_received, which the phone task fills while the test reads, searches or clears it.
std::mutex g_lock;
std::vector<Received> g_received;
// One entry per object number, holding the task that gets its messages. Static, so the pointer
// handed over in routes_install() stays valid.
std::array<std::uint8_t, 1024> g_routes;

}  // namespace

void task() {
    for (;;) {
        const SimWord w = os_msg_receive();
        // Only link messages are expected here: small values are event
        // words (a start or timer message), which carry nothing.
        if (w < 0x10000) {
            SimTraceWritef("irda_pipe_end: event word %u ignored", static_cast<unsigned>(w));
            continue;
        }
        auto* m = reinterpret_cast<std::uint8_t*>(w);
        const std::uint32_t size = zn_size(m);
        {
            std::lock_guard<std::mutex> g(g_lock);
            // Copied before any answer is made, because the answer reuses the block and the record
            // must show the request as it arrived.
            g_received.push_back({Bytes(m, m + size), os_hw_time_ms_get()});
        }
        // The pipe controller's requests to an end point: answered as an
        // end point that accepts; the answer reuses the block.
        if (zn_resource(m) == ZN_RES_PIPE && size >= KMF_HEADER_SIZE + 4) {
            std::uint8_t* p = m + KMF_HEADER_SIZE;
            // 0xFF means that no answer was tried. Each answer has the number of its request plus
            // one: 0x40 is answered by 0x41.
            std::uint8_t cc = 0xFF;
            switch (p[1]) {
                case 0x40: cc = cm_pipe_resp_41(p, 0); break;
                case 0x42: cc = cm_pipe_resp_43(p, 0); break;
                case 0x44: cc = cm_pipe_resp_45(p, 0); break;
                case 0x46: cc = cm_pipe_resp_47(p, 0); break;
                case 0x4C: cc = cm_pipe_resp_4d(p, 0); break;
                default: break;
            }
            if (cc != 0xFF) continue;  // the answer took the block (freed on failure)
        }
        // Reached only by blocks that no answer took, so no block is freed twice.
        kmf_block_free(m);
    }
}

void routes_install() {
    g_routes.fill(ZN_TASK_NONE);
    g_routes[kObex] = kTask;
    g_routes[kTerminal] = kTask;
    g_routes[kLinkUser] = kTask;
    zn_object_table_use(g_routes.data(), static_cast<std::uint16_t>(g_routes.size()));
}

std::vector<Received> received() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_received;
}

void clear() {
    std::lock_guard<std::mutex> g(g_lock);
    g_received.clear();
}

// Returns an empty optional when the time runs out. match runs with the lock held, so it must not
// call received(), clear() or take(); idle runs after the lock is released and may.
std::optional<Received> take(const std::function<bool(const Bytes&)>& match, const std::function<void()>& idle,
                             std::uint32_t limit_ms) {
    std::optional<Received> found;
    kt::wait_until(
        [&] {
            {
                std::lock_guard<std::mutex> g(g_lock);
                for (auto it = g_received.begin(); it != g_received.end(); ++it) {
                    if (match(it->bytes)) {
                        found = std::move(*it);
                        // The erase invalidates the iterator, so the search ends at once.
                        g_received.erase(it);
                        return true;
                    }
                }
            }
            if (idle) idle();
            return false;
        },
        limit_ms);
    return found;
}

Bytes msg(std::uint8_t media, std::uint8_t rdev, std::uint8_t sdev, std::uint8_t resource, std::uint8_t robj,
          std::uint8_t sobj, const Bytes& payload) {
    // The length counts the two object bytes and the payload, not the six bytes before them: a
    // payload of 4 gives length 6 in a message of 12 bytes. Above 65533 bytes of payload the field
    // would wrap.
    const auto length = static_cast<std::uint16_t>(payload.size() + 2);
    Bytes m = {media, rdev, sdev, resource, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
               robj, sobj};
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

std::uint8_t send(const Bytes& bytes) {
    std::uint8_t* m = kmf_block_alloc(static_cast<std::uint32_t>(bytes.size()), true);
    if (m == nullptr) return ZN_FAIL_NO_MEMORY;
    std::memcpy(m, bytes.data(), bytes.size());
    const std::uint8_t cc = zn_send(m);
    // Once accepted, the block is no longer the sender's; only a refused one is freed here.
    if (cc != ZN_OK) kmf_block_free(m);
    return cc;
}

}  // namespace irpipe_end
