/*
 * Sends one request as a client, waits for the server to become idle and counts the checks that
 * failed. Look reads the server's state inside the server's own task, and Settle repeats it for a
 * bounded time. Answers empties the client's queue, so it has to run after Settle. A reservation
 * the request took is undone by a second message before the last check.
 */
#include "pb_server_fuzz_entry.h"

#include <cstdio>
#include <vector>

#include "isbc.h"
#include "pb_lmem.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_server_fixture.h"

namespace {

constexpr std::size_t kMaxPayload = 600;

bool Held(std::uint8_t access) { return access >= 1 && access <= PB_ACCESS_EXCLUSIVE; }

// In the server's task: whether the server still waits for something, a
// memory is held or one is reserved.
struct State {
    bool waiting = false;
    bool held = false;
    bool reserved = false;
};

State Look() {
    State s;
    pbt::in_server([&s] {
        s.waiting = static_cast<ISBC*>(pb_wiring_server())->pending != nullptr;
        for (const PbMemTableEntry* e = PbMemoryTablesConfig.logical; e->memory; ++e) {
            s.held = s.held || Held(e->memory->access);
            s.reserved = s.reserved || e->memory->reserver != 0;
        }
    });
    return s;
}

// Waits until the server is idle (bounded); its last state.
State Settle() {
    State s = Look();
    // At most 400 rounds of 2 ticks, 800 ticks in all. A reservation alone does not prolong the
    // wait, because a reserve request leaves one on purpose.
    for (int i = 0; i < 400 && (s.waiting || s.held); ++i) {
        pbt::wait_ticks(2);
        s = Look();
    }
    return s;
}

int Report(bool ok, const char* what) {
    if (ok) return 0;
    std::fprintf(stderr, "pb_server_fuzz: %s\n", what);
    return 1;
}

int Answers(std::uint8_t tid) {
    int failed = 0;
    unsigned n = 0;
    for (const pbt::Got& g : pbt::drain(pbt::kClientA)) {
        ++n;
        failed += Report(g.key >> 8 == PB_RESOURCE, "a message to the client not on resource 3");
        // The size is tested first, so bytes[0] is not read from an empty message.
        failed += Report(g.bytes.size() >= 2 && g.bytes[0] == tid, "an answer without the request's transaction id");
    }
    failed += Report(n <= 1, "more than one answer");
    return failed;
}

}  // namespace

int pb_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (size > kMaxPayload) size = kMaxPayload;
    constexpr std::uint8_t kTid = 0x5A;
    pbt::Bytes payload = {kTid, data[0]};
    payload.insert(payload.end(), data + 1, data + size);
    pbt::send(pbt::kClientA, payload);
    int failed = 0;
    State s = Settle();
    failed += Report(!s.waiting, "the server still waits after the request");
    failed += Report(!s.held, "a memory is held after the answer");
    failed += Answers(kTid);
    if (s.reserved && data[0] == PB_MEMORY_RESERVE_REQ) {
        payload[1] = PB_MEMORY_RELEASE_REQ;
        pbt::send(pbt::kClientA, payload);
        s = Settle();
        failed += Answers(kTid);
    }
    failed += Report(!s.reserved, "a memory is left reserved");
    return failed;
}
