// Requests of the information numbers service on status tables of any
// content, with the upper layer's record reads. Byte 0: the record count N;
// byte 1: the read's outcome (bit 0 the read refused, bit 1 the read ending
// failed, bit 2 a second request while the first waits); bytes 2 and 3: the
// name and number lengths the upper layer reports; bytes 4 to 4 + N - 1:
// the status table (0 beyond the input); the rest: the request (its bytes 1
// and 2 set to 0x37 and 0x0C) and, behind its eighth byte, the characters
// the upper layer writes.
//
// Checked: each request is answered exactly once with its transaction id,
// 0x38 and 0x0C; "found" only for an index of the table, with the table's
// markings, at most 30 name and 15 number characters and the size their
// counts give; "none" 9 bytes; a record read only inside the file; the
// requester's references come back; no phone memory block is left behind.
#include "info_num_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "info_num_service.h"
#include "kmf_msg.h"
#include "sim_cause.h"
#include "sim_server.h"
#include "srv_fuzz_support.h"

namespace {

[[noreturn]] void Fail(int line) {
    std::fprintf(stderr, "info_num_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define CHECK(cond) ((cond) ? static_cast<void>(0) : Fail(__LINE__))

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> g_replies;
SrvFuzzRequester g_requester;
void Keep(const std::uint8_t* m, std::uint16_t n) { g_replies.push_back(Bytes(m, m + n)); }
const SimSrvPorts kPorts = srv_fuzz_ports();

Bytes g_table;
Bytes g_text;
std::uint8_t g_outcome = 0, g_name_told = 0, g_number_told = 0;
std::vector<std::uint16_t> g_reads;

std::uint8_t Count() { return static_cast<std::uint8_t>(g_table.size()); }
const std::uint8_t* Table() { return g_table.empty() ? nullptr : g_table.data(); }
int Read(std::uint16_t record, std::uint8_t* name_length, std::uint8_t* name, std::uint8_t* number_length,
         char* number) {
    g_reads.push_back(record);
    CHECK(record >= 1 && record <= g_table.size());
    if (g_outcome & 1) return 0;
    // The buffers as far as their sizes go, the lengths as the input says.
    for (unsigned i = 0; i < *name_length; ++i) name[i] = i < g_text.size() ? g_text[i] : 'x';
    for (unsigned i = 0; i < *number_length; ++i)
        number[i] = static_cast<char>(i + 30 < g_text.size() ? g_text[i + 30] : '1');
    *name_length = g_name_told;
    *number_length = g_number_told;
    return 1;
}
const SimSrvInfoNumCard kCard{Count, Table, Read};

void Deliver(SIM_Server* server, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m),
             static_cast<OocWord>(SIM_SRV_RESOURCE << 8 | b[1]));
}

void CheckReply(const Bytes& a, std::uint8_t tid) {
    CHECK(a.size() >= 9 && a[0] == tid && a[1] == 0x38 && a[2] == 0x0C);
    if (a[3] == INFO_NUM_NONE) {
        CHECK(a.size() == 9);
        for (unsigned i = 4; i < 9; ++i) CHECK(a[i] == 0);
        return;
    }
    CHECK(a[3] == INFO_NUM_FOUND && a[4] < g_table.size());
    CHECK(a[5] == ((g_table[a[4]] & 0x10) ? 1 : 0) && a[6] == ((g_table[a[4]] & 0x20) ? 1 : 0));
    CHECK(a[7] <= 30 && a[8] <= 15 && a.size() == 9u + 2u * a[7] + 2u * a[8]);
}

}  // namespace

int info_num_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    srv_fuzz_services_clear();
    sim_srv_ports_set(&kPorts);
    sim_srv_upl_send_set(srv_fuzz_upl_send);
    info_num_service_install();
    sim_srv_info_num_card_set(&kCard);
    g_replies.clear();
    g_reads.clear();
    const std::size_t n = data[0];
    g_outcome = data[1];
    g_name_told = data[2];
    g_number_told = data[3];
    g_table.assign(n, 0);
    for (std::size_t i = 0; i < n && 4 + i < size; ++i) g_table[i] = data[4 + i];
    const std::size_t at = 4 + n < size ? 4 + n : size;
    Bytes request(data + at, data + size);
    if (request.size() < 3) request.resize(3, 0);
    request[1] = INFO_NUM_REQUEST;
    request[2] = INFO_NUM_SERVICE_TYPE;
    g_text.assign(request.size() > 8 ? request.begin() + 8 : request.end(), request.end());

    sim_srv_create(SIM_SRV_OBJECT);
    SIM_Server* server = sim_srv_server();
    g_requester = srv_fuzz_requester(Keep);
    ooc_send1(server, SIM_EVT_INIT, UI_SIM_INIT_OK);
    Deliver(server, {0, 0xC0, 0, 4});
    g_replies.clear();
    CHECK(server->state == SIM_SRV_STATE_READY);
    const std::uint32_t live = srv_fuzz_live_blocks();

    Deliver(server, request);
    const bool waiting = g_replies.empty();
    CHECK(g_replies.size() <= 1 && g_reads.size() <= 1);
    if (waiting) CHECK(g_reads.size() == 1);
    if (waiting && (g_outcome & 4)) {
        Bytes second = request;
        second[0] = static_cast<std::uint8_t>(request[0] + 1);
        Deliver(server, second);
        CHECK(g_replies.size() == 1 && g_reads.size() == 1);
        CheckReply(g_replies[0], second[0]);
        CHECK(g_replies[0][3] == INFO_NUM_NONE);
        g_replies.clear();
    }
    if (waiting) {
        ooc_send(server, 0x0729, (g_outcome & 2) ? UI_SIM_INF_NBR_READ_NOT_OK : UI_SIM_INF_NBR_READ_OK, 0, 0);
    }
    CHECK(g_replies.size() == 1);
    CheckReply(g_replies[0], request[0]);
    // A read end that nobody waits for.
    ooc_send(server, 0x0729, UI_SIM_INF_NBR_READ_OK, 0, 0);
    CHECK(g_replies.size() == 1);
    CHECK(g_requester.references == 0);
    CHECK(srv_fuzz_live_blocks() == live);

    sim_srv_create(SIM_SRV_OBJECT);
    ooc_send0(server, OOC_FINALIZE);
    sim_srv_info_num_card_set(nullptr);
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    srv_fuzz_services_clear();
    return 0;
}
