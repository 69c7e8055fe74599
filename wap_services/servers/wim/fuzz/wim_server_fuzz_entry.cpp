/*
 * Cuts the input into messages and sends them to a WIM server object, counting what comes back.
 * The first byte sets the statuses of the test access layer; after it, each message takes a head
 * byte, a length byte and its payload. The local and the remote requester share one small class,
 * whose handlers count duplicates and answers on the original. After the stop, duplicates, queued
 * requests and allocated blocks must be back where they began.
 */
#include "wim_server_fuzz_entry.h"

#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "wim_fake_access.h"
#include "wim_request_internal.h"
#include "wim_server.h"

namespace {

struct Requester {
    const OocClass* cls;
    Requester* original;
    bool local;
    int duplicates;
    int answers;
};

Requester* Orig(void* o) {
    auto* r = static_cast<Requester*>(o);
    return r->original ? r->original : r;
}
// A duplicate of a duplicate also points to the first requester, so that one counter covers them
// all and returns to zero once each is released.
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Requester* r = Orig(o);
    ++r->duplicates;
    return ooc_ptr(new Requester{r->cls, r, false, 0, 0});
}
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* r = static_cast<Requester*>(o);
    if (r->original) {
        --r->original->duplicates;
        delete r;
    }
    return 0;
}
OocWord IsLocal(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return Orig(o)->local; }
OocWord Answer(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    ++Orig(o)->answers;
    // The receiver frees the answer message; left alone, it would show up in the final block
    // count.
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a3));
    return 0;
}
const OocEvent kEvents[] = {{CL_DUPLICATE, Duplicate},
                            {CL_RELEASE, Release},
                            {CL_IS_LOCAL, IsLocal},
                            {CL_SEND_WITH_RESOURCE, Answer},
                            {0, nullptr}};
const OocClass kRequesterClass = {&kRequesterClass, &Object_Class, kEvents, 4, sizeof(Requester), "FuzzRequester"};

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// The requests without pointers, served for any requester; the others
// only as a remote requester's, whose pointers are never taken.
const std::uint8_t kPlain[] = {0x33, 0x35, 0x37, 0x39, 0x43, 0x45, 0x47, 0xF0, 0xF2};
const std::uint8_t kWithPointers[] = {0x31, 0x3B, 0x3D, 0x3F, 0x41, 0x01, 0x2C, 0x1A, 0x1E};
const std::uint8_t kStatuses[] = {0, 1, 7, 16};

}  // namespace

int wim_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint32_t blocksAtStart = LiveBlocks();
    wst::core_reset();
    wst::Core& core = wst::core();
    const std::uint8_t setup = data[0];
    // Two bits of the setup byte choose each status: 0x1B gives 16 here, then 7, 1 and 0 for the
    // three below.
    core.status = kStatuses[setup & 3];
    core.clientKeyExchStatus = kStatuses[setup >> 2 & 3];
    core.keysStatus = kStatuses[setup >> 4 & 3];
    core.finishedStatus = kStatuses[setup >> 6 & 3];
    if (setup & 0x10) core.rows = {{0x00, 0x05, 3}, {0x00, 0x2F, 2}};
    Requester local{&kRequesterClass, nullptr, true, 0, 0};
    Requester remote{&kRequesterClass, nullptr, false, 0, 0};

    void* server = wim_server_construct(0x3E);
    ooc_send0(server, CL_START);
    int bad = 0;
    std::size_t at = 1;
    while (at + 2 <= size && !bad) {
        const std::uint8_t head = data[at];
        std::size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        const bool plain = !(head & 0x40);
        // Bit 0x40 picks the table and the low six bits the entry, modulo its size: head 0x8A
        // gives entry 10 % 9 = 1 of kPlain, id 0x35, sent as local. With 0x40 set, bit 0x80 is
        // ignored and the sender is remote.
        const std::uint8_t id =
            plain ? kPlain[(head & 0x3F) % sizeof kPlain] : kWithPointers[(head & 0x3F) % sizeof kWithPointers];
        Requester& from = plain && (head & 0x80) ? local : remote;
        // The payload: transaction id, message id, then the input's bytes
        // (shorter than two bytes as it comes).
        const std::size_t n = length;
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
        if (!m) break;
        std::memcpy(m, data + at, n);
        // The id overwrites the input's second byte so that it matches the low byte of the message
        // key sent below.
        if (n >= 2) m[1] = id;
        at += length;
        const int before = local.answers + remote.answers;
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&from), ooc_ptr(m), static_cast<std::uint16_t>(0x7100 | id));
        if (local.answers + remote.answers - before > 1) bad = 1;
    }
    ooc_send0(server, CL_DEACTIVATE);
    ooc_send0(server, WIM_EV_DELEG_CLOSED);
    ooc_send0(server, OOC_FINALIZE);
    wim_server_object_set(nullptr);
    if (local.duplicates || remote.duplicates || wim_request_queue_count() != 0) bad = 1;
    if (LiveBlocks() != blocksAtStart) bad = 1;
    return bad;
}
