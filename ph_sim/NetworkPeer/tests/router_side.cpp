/*
 * Plays the far end of the two ports: send() writes messages out, and what comes back is collected
 * in one process-wide inbox. The interrupt handler fills the inbox on the writer's thread while
 * tests read it on theirs, so g_lock guards it and g_arrived wakes a waiting reader. ports() sets
 * up both ports and the handler. send() calls it, but the inbox functions do not, so a test that
 * only listens has to call ports() first.
 */
#include "router_side.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "SimOS.h"

namespace router_side {
namespace {

// The router's vector of "PORT_CR_IN".
constexpr std::uint32_t kToMobileVector = 33;

std::mutex g_lock;
std::condition_variable g_arrived;
std::vector<Bytes> g_inbox;  // under g_lock

// Runs on the writer's thread for every write of "PORT_CR_IN": takes every
// message waiting there.
void ToMobileInterrupt(SimWord port) {
    const auto handle = static_cast<SimHandle>(port);
    for (;;) {
        std::uint32_t length = 0;
        std::uint8_t first = 0;
        // Looping until HWCheck finds nothing more also takes a message that got no interrupt of
        // its own.
        if (HWCheck(handle, &length, &first) != SIM_OK) break;
        Bytes message(length);
        std::uint32_t room = length;
        if (HWInput(handle, &room, message.data()) != SIM_OK) break;
        message.resize(room);
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_inbox.push_back(std::move(message));
        }
        // The lock is already released here, so a woken inbox_wait() can take it at once.
        g_arrived.notify_all();
    }
}

}  // namespace

const Ports& ports() {
    static const Ports made = [] {
        Ports p;
        HWCreate(KAVO_NW_PORT_TO_NETWORK, KAVO_NW_PORT_GROUP, KAVO_HW_DIRECTION_OUTPUT, 8, KAVO_HW_LENGTH_UNKNOWN, 20, 0,
                 nullptr, &p.toNetwork);
        HWCreate(KAVO_NW_PORT_TO_MOBILE, KAVO_NW_PORT_GROUP, KAVO_HW_DIRECTION_INPUT, 8, KAVO_HW_LENGTH_UNKNOWN, 20, 0,
                 nullptr, &p.toMobile);
        IntVectorCreate(kToMobileVector);
        IntVectorAttach(kToMobileVector, ToMobileInterrupt);
        IntVectorEnable(kToMobileVector);
        // Linked last: by now the vector has its handler and is enabled, so the first write to the
        // port finds it ready.
        HWSetInterruptVector(p.toMobile, kToMobileVector, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0, KAVO_INT_TYPE_EDGE);
        return p;
    }();
    return made;
}

void send(const Bytes& message) {
    HWOutput(ports().toNetwork, static_cast<std::uint32_t>(message.size()), message.data());
}

Bytes request(const char* module, std::uint16_t id, std::uint16_t connectionId, const Bytes& payload) {
    return KavoNWMessageBuild(KAVO_NW_TO_NETWORK, module, id, 0, connectionId, payload.data(), payload.size());
}

Bytes registration(std::uint32_t key, const std::string& number) {
    Bytes payload(KAVO_NW_REGISTER_PAYLOAD_BYTES, 0);
    std::memcpy(payload.data(), &key, sizeof key);
    // A longer number is cut; a shorter one is followed by the zeros the payload was filled with.
    std::memcpy(payload.data() + KAVO_NW_NUMBER_OFFSET, number.data(),
                std::min(number.size(), KAVO_NW_NUMBER_CHARS));
    return request(KAVO_NW_MODULE_NETWORK, KAVO_NW_REGISTER, 0, payload);
}

std::vector<Bytes> inbox() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_inbox;
}

std::size_t inbox_size() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_inbox.size();
}

void inbox_clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_inbox.clear();
}

bool inbox_wait(std::size_t count, std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(g_lock);
    // Counts everything since the last inbox_clear(), not just new arrivals: with 2 messages held,
    // a count of 2 returns true at once. False means the time ran out first.
    return g_arrived.wait_for(lock, std::chrono::milliseconds(ms), [&] { return g_inbox.size() >= count; });
}

KavoNWHeader header_of(const Bytes& message) {
    KavoNWHeader h{};
    KavoNWHeaderRead(message.data(), message.size(), &h);
    return h;
}

Bytes payload_of(const Bytes& message) {
    if (message.size() < KAVO_NW_EMPTY_LENGTH) return {};
    return Bytes(message.begin() + KAVO_NW_HEADER_BYTES, message.end() - KAVO_NW_SPARE_BYTES);
}

}  // namespace router_side
