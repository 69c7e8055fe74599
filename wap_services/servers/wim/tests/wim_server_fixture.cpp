/*
 * Sets up the block pools and the heap once for the test program, then gives each test a new
 * server with a local and a remote requester. A message goes from Send through SendBytes into a
 * message block, which the server receives together with the requester's pointer; an answer
 * arrives in SendWithResource, which copies it into the requester's got and frees the block.
 * Duplicates lead back to their party, so answers and counts gather there. TearDown must stop,
 * close and finalize the server in that order before it compares the live blocks with the count
 * from SetUp.
 */
#include "wim_server_fixture.h"

#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "wim_pemba.h"
#include "wim_request_internal.h"
#include "wim_server.h"

namespace wst {
namespace {


class PhoneMemory : public ::testing::Environment {
public:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
};
const auto* const g_memory = ::testing::AddGlobalTestEnvironment(new PhoneMemory);

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

Party* Orig(void* o) {
    auto* p = static_cast<Party*>(o);
    return p->original ? p->original : p;
}

OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Party* party = Orig(o);
    // Links to the party even when o is itself a duplicate, so a chain is never longer than one
    // step and Orig needs no loop.
    auto* copy = new Party{party->cls, party, false, 0, {}};
    ++party->liveDuplicates;
    return ooc_ptr(copy);
}
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* p = static_cast<Party*>(o);
    // A party is a member or local of the test and not a heap object, so releasing it directly
    // does nothing.
    if (p->original) {
        --p->original->liveDuplicates;
        delete p;
    }
    return 0;
}
OocWord IsLocal(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return Orig(o)->local ? 1 : 0; }
OocWord SendWithResource(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a3);
    EXPECT_EQ(a2, 0x71u);
    if (!m) return 0;
    Orig(o)->got.emplace_back(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kPartyEvents[] = {{CL_DUPLICATE, Duplicate},
                                 {CL_RELEASE, Release},
                                 {CL_IS_LOCAL, IsLocal},
                                 {CL_SEND_WITH_RESOURCE, SendWithResource},
                                 {0, nullptr}};
const OocClass kPartyClass = {&kPartyClass, &Object_Class, kPartyEvents, 4, sizeof(Party), "TestRequester"};

}  // namespace

void Fixture::SetUp() {
    core_reset();
    local = Party{&kPartyClass, nullptr, true, 0, {}};
    remote = Party{&kPartyClass, nullptr, false, 0, {}};
    // Counted before the server is constructed, so blocks the server still holds after TearDown
    // show up as a difference.
    blocksAtStart = LiveBlocks();
    server = wim_server_construct(0x3E);
    ASSERT_NE(server, nullptr);
    ooc_send0(server, CL_START);
    // Drops the calls made by the start, so a test sees just those it causes.
    core().calls.clear();
}

void Fixture::TearDown() {
    ooc_send0(server, CL_DEACTIVATE);
    ooc_send0(server, WIM_EV_DELEG_CLOSED);
    ooc_send0(server, OOC_FINALIZE);
    EXPECT_EQ(local.liveDuplicates, 0);
    EXPECT_EQ(remote.liveDuplicates, 0);
    wim_server_object_set(nullptr);
    EXPECT_EQ(LiveBlocks(), blocksAtStart) << "phone memory blocks left";
}

void Fixture::Send(Party& from, std::uint8_t id, std::initializer_list<std::uint8_t> rest, std::size_t size,
                   std::uint8_t transaction) {
    Bytes payload{transaction, id};
    payload.insert(payload.end(), rest.begin(), rest.end());
    // Only ever grows the payload: {2} with size 16 gives 3 bytes and then 13 zeros.
    if (payload.size() < size) payload.resize(size, 0);
    SendBytes(from, static_cast<std::uint16_t>(0x7100 | id), payload);
}

void Fixture::SendBytes(Party& from, std::uint16_t key, const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    ASSERT_NE(m, nullptr);
    if (!payload.empty()) std::memcpy(m, payload.data(), payload.size());
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&from), ooc_ptr(m), key);
}

}  // namespace wst

