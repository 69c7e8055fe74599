// The messages that reach the SIM server's ATKinf, as other tasks may send
// them: the toolkit server's responses on resource 0x5A, the menu selection
// and 0x55 on resource 9, and the answers of the network, info, time and
// phonebook servers. Byte 0 picks the message (its id, or the answer's
// key); byte 1 bit 0 has a GET INKEY, bit 1 a GET INPUT parked before it,
// bits 2 to 4 pick the qualifier of both; the rest is the payload, whose
// byte 1 is set to the message id. The server runs with the real services
// in the ready state; the upper layer's messages are taken by a fake.
//
// Checked: every internal message's lengths stay within the buffers it
// carries; the requester's references come back (one release more on
// resource 0x5A, whose senders the server takes no reference of); no memory block is left
// behind once the server lets go of what it still holds.
#include "srv_atk_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "srv_atk.h"
#include "srv_fuzz_support.h"
#include "upl_atk_decode.h"
#include "upl_atk_response.h"

namespace {

[[noreturn]] void Fail(int line) {
    std::fprintf(stderr, "srv_atk_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define CHECK(cond) ((cond) ? static_cast<void>(0) : Fail(__LINE__))

using S = SimSrvSlot;

SrvFuzzRequester g_requester;


const SimSrvPorts kPorts = srv_fuzz_ports();

std::uint32_t Room(const void* p) { return p ? os_block_requested_size(p) : 0; }

// The upper layer: checks the lengths against the buffers, then frees.
void UplTake(void* block) {
    const std::uint16_t id = static_cast<sim_upl_msg*>(block)->id;
    switch (id) {
    case SIM_UPL_TR_5D: {
        auto* m = static_cast<sim_upl_tr_pointer_req*>(block);
        CHECK(m->bytes[1] <= Room(m->pointer));
        break;
    }
    case SIM_UPL_TR_61:
    case SIM_UPL_TR_62: {
        auto* m = static_cast<sim_upl_tr_pointer_req*>(block);
        CHECK(m->pointer != nullptr);
        CHECK(m->bytes[3] <= Room(m->pointer));
        break;
    }
    case SIM_UPL_TR_67:
    case SIM_UPL_TR_6C: {
        auto* m = static_cast<sim_upl_tr_two_pointer_req*>(block);
        CHECK(m->bytes[1] <= Room(m->first));
        CHECK((id == SIM_UPL_TR_67 ? m->more[1] : m->more[0]) <= Room(m->second));
        break;
    }
    default: break;
    }
    upl_atk_request_buffers_free(block);
    os_block_dealloc(block);
}
const SrvAtkUpl kUpl = {UplTake, srv_fuzz_upl_send};

struct Pick {
    std::uint8_t resource;
    std::uint8_t id;
};
// The messages ATKinf serves: the toolkit server's responses, the two
// requests on resource 9, the other servers' answers.
const Pick kPicks[] = {
    {0x5A, 0x4B}, {0x5A, 0x4C}, {0x5A, 0x4D}, {0x5A, 0x4E}, {0x5A, 0x4F}, {0x5A, 0x50}, {0x5A, 0x51},
    {0x5A, 0x52}, {0x5A, 0x53}, {0x5A, 0x54}, {0x5A, 0x66}, {0x09, 0x57}, {0x09, 0x55}, {0x0A, 0x01},
    {0x1B, 0x01}, {0x0A, 0x1B}, {0x19, 0x20}, {0x0A, 0x33}, {0x03, 0x3C},
};
constexpr unsigned kPickCount = sizeof kPicks / sizeof kPicks[0];

void Park(SIM_Server* server, std::uint16_t event, std::uint8_t qualifier) {
    void* record = nullptr;
    if (event == UPL_ATK_EV_GET_INKEY) {
        auto* r = static_cast<ProactiveGetInkey*>(os_block_alloc(sizeof(ProactiveGetInkey)));
        std::memset(r, 0, sizeof *r);
        r->qualifier = qualifier;
        record = r;
    } else {
        auto* r = static_cast<ProactiveGetInput*>(os_block_alloc(sizeof(ProactiveGetInput)));
        std::memset(r, 0, sizeof *r);
        r->qualifier = qualifier;
        record = r;
    }
    ooc_send(server, event, ooc_ptr(record), 0, 0);
}

}  // namespace

int srv_atk_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    srv_fuzz_services_clear();
    sim_srv_ports_set(&kPorts);
    sim_srv_upl_send_set(srv_fuzz_upl_send);
    srv_atk_install();
    srv_atk_upl_set(&kUpl);
    const std::uint32_t live = srv_fuzz_live_blocks();
    sim_srv_create(SIM_SRV_OBJECT);
    SIM_Server* server = sim_srv_server();
    ooc_send1(server, SIM_EVT_INIT, UI_SIM_INIT_OK);
    CHECK(server->state == SIM_SRV_STATE_READY);
    const std::uint8_t qualifier = static_cast<std::uint8_t>(((data[1] >> 2) & 7) << 1);
    if (data[1] & 1) Park(server, UPL_ATK_EV_GET_INKEY, qualifier);
    if (data[1] & 2) Park(server, UPL_ATK_EV_GET_INPUT, qualifier);

    const Pick pick = kPicks[data[0] % kPickCount];
    const std::uint8_t* payload = data + 2;
    const std::size_t n = size - 2;
    const std::size_t length = n > 2 ? n : 2;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length));
    std::memset(m, 0, length);
    if (n) std::memcpy(m, payload, n);
    m[1] = pick.id;
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(length));
    g_requester = srv_fuzz_requester(nullptr);
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m),
             static_cast<OocWord>(pick.resource << 8 | pick.id));
    // The server takes no reference of a sender on resource 0x5A (the
    // framework's automatic proxy of another task, whose release does
    // nothing), and every handler, the default service's refusal among
    // them, lets the sender go once: one release more there. Elsewhere the
    // server's duplicate is let go.
    CHECK(g_requester.references == (pick.resource == 0x5A ? -1 : 0));

    // Built again, the server lets go of what it still holds.
    sim_srv_create(SIM_SRV_OBJECT);
    ooc_send0(server, OOC_FINALIZE);
    CHECK(srv_fuzz_live_blocks() == live);
    srv_fuzz_services_clear();
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    srv_atk_upl_set(nullptr);
    return 0;
}
