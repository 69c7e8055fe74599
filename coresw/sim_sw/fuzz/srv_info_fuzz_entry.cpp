// The requests on resource 9 of the read by path (0xBA/0x64), the raw APDU
// (0xBE/0x4F) and the information items (0xF0/0x04) as another task or a
// tool may send them, with the upper layer's answers; and the requests the
// non-volatile data server hands the four settings items' handlers. Byte 0
// picks the request (its low 2 bits) and the upper layer's status (the
// rest); the remaining bytes are the request, whose bytes 1 and 2 are set,
// and the upper layer's answer data is made of them too.
//
// Checked: the request is answered exactly once, with its transaction id,
// answer id and service type; the path request the upper layer gets holds
// only the request's bytes (0 beyond them); the command it gets has at most
// the bytes the request holds; the answers have their sizes (the read 10 +
// length, the APDU 264 or 6 bytes, the items at most 255 bytes, each item of
// its size, as many as byte 3 counts); the requester's references come
// back; nothing stays parked; no phone memory block is left behind. The
// handlers: nothing is read or written past the request's length.
#include "srv_info_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "nvd_items.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_server.h"
#include "srv_apdu.h"
#include "srv_fuzz_support.h"
#include "srv_info.h"

namespace {

[[noreturn]] void Fail(int line) {
    std::fprintf(stderr, "srv_info_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define CHECK(cond) ((cond) ? static_cast<void>(0) : Fail(__LINE__))

using S = SimSrvSlot;
using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> g_replies;
SrvFuzzRequester g_requester;
void Keep(const std::uint8_t* m, std::uint16_t n) { g_replies.push_back(Bytes(m, m + n)); }


const SimSrvPorts kPorts = srv_fuzz_ports();

std::vector<sim_upl_path_req> g_paths;
Bytes g_command;
int g_commands = 0;
void PathRead(void* block) {
    g_paths.push_back(*static_cast<sim_upl_path_req*>(block));
    os_block_dealloc(block);
}
void NameRead(void* block) { os_block_dealloc(block); }
void Command(void* block) {
    auto* q = static_cast<sim_upl_apdu_cmd*>(block);
    CHECK(q->command.data && os_block_requested_size(q->command.data) >= q->command.length);
    g_command.assign(q->command.data, q->command.data + q->command.length);
    ++g_commands;
    os_block_dealloc(q->command.data);
    os_block_dealloc(q);
}
const SrvInfoUpl kInfoUpl{PathRead, NameRead};
const SrvApduUpl kApduUpl{Command};

bool NothingParked(S slot) { return srv_fuzz_first_parked(slot) == nullptr; }

void Deliver(SIM_Server* server, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m),
             static_cast<OocWord>(SIM_SRV_RESOURCE << 8 | b[1]));
}

sim_upl_data_record* Record(const Bytes& from, std::size_t at) {
    auto* r = static_cast<sim_upl_data_record*>(os_block_alloc(sizeof(sim_upl_data_record)));
    const std::size_t n = from.size() > at ? from.size() - at : 0;
    r->length = static_cast<std::uint16_t>(n);
    r->data = nullptr;
    if (n) {
        r->data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
        std::memcpy(r->data, from.data() + at, n);
    }
    return r;
}

void Header(const Bytes& a, const Bytes& request, std::uint8_t id) {
    CHECK(a.size() >= 4 && a[0] == request[0] && a[1] == id && a[2] == request[2]);
}

void PathOne(SIM_Server* server, std::uint8_t status, Bytes request) {
    request[1] = 0xBA;
    request[2] = 0x64;
    Deliver(server, request);
    CHECK(g_replies.empty() && g_paths.size() == 1);
    const sim_upl_path_req& q = g_paths[0];
    auto b = [&](std::size_t i) -> std::uint8_t { return i < request.size() ? request[i] : 0; };
    for (unsigned i = 0; i < 8; ++i) CHECK(q.path[i] == b(8 + i));
    CHECK(q.offset_high == b(16) && q.offset_low == b(17) && q.length == (b(4) << 8 | b(5)));
    sim_upl_data_record* r = Record(request, 3);
    const std::uint16_t length = status == 1 && r->data ? r->length : 0;
    ooc_send(server, SIM_EV_CARD_READ, status, ooc_ptr(r), 0);
    CHECK(g_replies.size() == 1);
    const Bytes& a = g_replies[0];
    Header(a, request, 0xBB);
    CHECK(a.size() == 10u + length && a[3] == status && (a[6] << 8 | a[7]) == length);
    if (length) CHECK(std::memcmp(a.data() + 8, request.data() + 3, length) == 0);
}

void ApduOne(SIM_Server* server, std::uint8_t status, Bytes request) {
    request[1] = 0xBE;
    request[2] = 0x4F;
    Deliver(server, request);
    const bool sent = request.size() >= 5 && request[3] == 0 && request[4] == 1;
    if (!sent) {
        CHECK(g_commands == 0 && g_replies.size() == 1);
        Header(g_replies[0], request, 0xBF);
        CHECK(g_replies[0].size() == (request.size() < 5 ? 4u : 6u));
        return;
    }
    CHECK(g_commands == 1 && g_replies.empty());
    const std::size_t held = request.size() >= 8 ? request.size() - 8 : 0;
    CHECK(g_command.size() <= held);
    if (!g_command.empty()) CHECK(std::memcmp(g_command.data(), request.data() + 8, g_command.size()) == 0);
    const std::uint32_t st = 680u + status % 8;
    ooc_send(server, SIM_EV_APDU, st, ooc_ptr(Record(request, 2)), 0);
    CHECK(g_replies.size() == 1);
    const Bytes& a = g_replies[0];
    Header(a, request, 0xBF);
    CHECK(a[3] == srv_apdu_status(st));
    if (st == UPL_APDU_ANSWERED) {
        CHECK(a.size() == SRV_APDU_ANSWER_SIZE && (a[4] << 8 | a[5]) <= SRV_APDU_ANSWER_DATA);
    } else {
        CHECK(a.size() == 6);
    }
}

void ItemsOne(SIM_Server* server, Bytes request) {
    request[1] = 0xF0;
    request[2] = 0x04;
    Deliver(server, request);
    CHECK(g_replies.size() == 1);
    const Bytes& a = g_replies[0];
    if (request.size() < 4) {
        CHECK(a.size() == 4 && a[3] == 0xFA);
        return;
    }
    CHECK(a.size() >= 4 && a.size() <= SIM_INFO_ANSWER_MAX && a[0] == request[0] && a[1] == 0xF0 && a[2] == 5);
    std::size_t at = 4;
    unsigned count = 0;
    while (at < a.size()) {
        CHECK(at + 3 <= a.size() && a[at] == 0x32 && a[at + 1] >= 1 && a[at + 1] <= 13);
        CHECK(at + a[at + 2] <= a.size());
        at += a[at + 2];
        ++count;
    }
    CHECK(count == a[3]);
}

}  // namespace

int srv_info_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    srv_fuzz_services_clear();
    sim_srv_ports_set(&kPorts);
    sim_srv_upl_send_set(srv_fuzz_upl_send);
    srv_info_install();
    srv_apdu_install();
    srv_info_upl_set(&kInfoUpl);
    srv_apdu_upl_set(&kApduUpl);
    sim_cache_reset();
    g_replies.clear();
    g_paths.clear();
    g_command.clear();
    g_commands = 0;
    sim_srv_create(SIM_SRV_OBJECT);
    SIM_Server* server = sim_srv_server();
    g_requester = srv_fuzz_requester(Keep);
    ooc_send1(server, SIM_EVT_INIT, UI_SIM_INIT_OK);
    Deliver(server, {0, 0xC0, 0, 4});
    g_replies.clear();
    CHECK(server->state == SIM_SRV_STATE_READY);
    const std::uint32_t live = srv_fuzz_live_blocks();

    Bytes request(data + 1, data + size);
    if (request.size() < 3) request.resize(3, 0);
    const std::uint8_t status = static_cast<std::uint8_t>(data[0] >> 2);
    switch (data[0] & 3) {
    case 0: PathOne(server, status, request); break;
    case 1: ApduOne(server, status, request); break;
    default: ItemsOne(server, request); break;
    }
    CHECK(g_requester.references == 0);
    CHECK(NothingParked(S::SimRead) && NothingParked(S::APDU));
    CHECK(srv_fuzz_live_blocks() == live);

    sim_srv_create(SIM_SRV_OBJECT);
    ooc_send0(server, OOC_FINALIZE);
    srv_fuzz_services_clear();
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    srv_info_upl_set(nullptr);
    srv_apdu_upl_set(nullptr);
    sim_cache_reset();
    g_replies.clear();
    return 0;
}

// ---- The settings items ----

namespace {
void NoAnnounce(std::uint8_t) {}
void NoDisplay() {}
std::uint8_t NoDelete(std::uint32_t) { return 0; }
}  // namespace

// Byte 0: the item (bits 0 and 1) and the operation (bits 2 to 4); byte 1
// the record; bytes 2 and 3 the offset (0xFFFF: the whole record), 4 and 5
// the length; the rest the data, as long as the length when it is not more.
int nvd_items_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const NvdItemCalls calls{NoAnnounce, NoDisplay, NoDelete};
    nvd_items_calls_set(&calls);
    unsigned count = 0;
    const pmm_defrec_set* const* sets = nvd_items_sets(&count);
    const pmm_defrec_set* set = sets[data[0] & 3];
    const std::uint8_t op = static_cast<std::uint8_t>((data[0] >> 2) & 7);
    const std::uint16_t offset = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    std::uint16_t length = static_cast<std::uint16_t>(data[4] << 8 | data[5]);
    if (length > 2048) length = static_cast<std::uint16_t>(length % 2048);
    // The request's buffer exactly as long as its length, filled from the
    // input; a guard byte after it.
    std::vector<std::uint8_t> buffer(length + 1u, 0);
    for (std::size_t i = 0; i < length && 6 + i < size; ++i) buffer[i] = data[6 + i];
    buffer[length] = 0xA5;
    pmm_defrec_request r{static_cast<std::uint32_t>(set->group) << 16 | data[1], 0, length,
                         offset == 0xFFFF ? -1 : offset, buffer.data()};
    set->access(op, &r);
    CHECK(buffer[length] == 0xA5);
    nvd_items_calls_set(nullptr);
    return 0;
}
