// The infrared link services end to end, in one boot of the phone OS with
// the link layer, the stack's tasks, the IrDA media module, the terminal
// adapter and the test peer on the simulated line. A test object starts
// infrared through the media module; the peer discovers and connects to the
// phone and then, one TinyTP connection after the other: the OBEX-type
// service (LSAP 2), whose pipe the test object connects and carries data
// on both ways; the simulation's test slot with "TESTI"; IrCOMM (LSAP 4)
// with the terminal adapter's command-mode echo and the "+++" escape;
// IrDIAL (LSAP 9) with its modem initialisation; and the link messages of
// a PC (LSAP 5) to a local object and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "cm_pipe.h"
#include "commpep.h"
#include "irda_harness.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_peer.h"
#include "irda_pipe_end.h"
#include "irda_scenario_support.h"
#include "irda_tasks.h"
#include "kavo_rpc.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "terminal_adapter.h"
#include "zn.h"

namespace {

using irpeer::Bytes;
using irda_scenario::on_phone;
using irda_scenario::phone_read;
namespace pe = irpipe_end;

constexpr std::uint32_t kPeerAddress = 0x5EE1C0DE;
constexpr os_task_id kTerminalTask = 11;
constexpr os_task_id kZnTask = 12;

irpeer::Station* g_peer = nullptr;

Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

bool contains(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// One poll of the link while the scenario waits for the phone.
void poll() { g_peer->poll(); }

// Waits (bounded) for `done`, the peer polling between looks.
bool wait_polling(const std::function<bool()>& done, std::uint32_t limit_ms = 60000) {
    return kt::wait_until(
        [&] {
            if (done()) return true;
            poll();
            return done();
        },
        limit_ms);
}

// A message to a test object whose payload has the message id `id` (and,
// when given, the resource).
std::function<bool(const Bytes&)> with_id(std::uint8_t resource, std::uint8_t id) {
    return [resource, id](const Bytes& m) { return pe::resource(m) == resource && pe::id(m) == id; };
}

irda_mm_slot slot() {
    return phone_read<irda_mm_slot>([] { return irda_mm.slot; });
}

// The address the name service has for an end-point name, as device byte
// and object.
struct EndPoint {
    std::uint8_t device = 0;
    std::uint16_t object = 0;
    bool found = false;
};
EndPoint end_point(std::uint32_t name) {
    return phone_read<EndPoint>([name] {
        const zn_address a = zn_name_query(name);
        EndPoint e;
        e.found = a != 0;
        e.device = static_cast<std::uint8_t>((a >> 10) * 4);
        e.object = static_cast<std::uint16_t>(a & 0x3FF);
        return e;
    });
}

// The test object `own` asks the pipe controller for a pipe between itself
// and the end point; the pipe handle, or 255 when the pipe was not made.
std::uint8_t pipe_create(std::uint8_t own, std::uint8_t tid, const EndPoint& ep, std::uint8_t ep_kind) {
    std::uint8_t cc = 0xFF;
    on_phone([&] {
        const cm_pipe_pep far{ep.device, ep.object, ep_kind};
        const cm_pipe_pep me{0, own, 0x3A};
        cc = cm_pipe_req_00(own, tid, 1, &me, &far);
    });
    EXPECT_EQ(cc, ZN_OK);
    const auto answer = pe::take(
        [tid](const Bytes& m) { return pe::resource(m) == ZN_RES_PIPE && pe::id(m) == 0x01 && m[8] == tid; }, poll);
    if (!answer) {
        ADD_FAILURE() << "no answer to the pipe's creation";
        return 255;
    }
    EXPECT_EQ(answer->bytes[11], 0) << "the pipe was not created";
    return answer->bytes[11] == 0 ? answer->bytes[10] : 255;
}

void pipe_remove(std::uint8_t own, std::uint8_t tid, std::uint8_t handle) {
    on_phone([&] { (void)cm_pipe_req_02(own, tid, handle); });
    (void)pe::take(
        [tid](const Bytes& m) { return pe::resource(m) == ZN_RES_PIPE && pe::id(m) == 0x03 && m[8] == tid; }, poll);
}

// Pipe data from the test object: message 0x20 on the pipe.
void pipe_data(std::uint8_t own, std::uint8_t handle, const Bytes& data) {
    on_phone([&] {
        std::uint8_t* m = cm_pipe_msg_alloc(KMF_HEADER_SIZE + 3 + static_cast<std::uint32_t>(data.size()), own);
        ASSERT_NE(m, nullptr);
        std::memcpy(m + KMF_HEADER_SIZE + 3, data.data(), data.size());
        EXPECT_EQ(cm_pipe_pep_msg_20(own, 0, handle, m + KMF_HEADER_SIZE), ZN_OK);
    });
}

// A control request (0x48) of the test object to the CommPep of the pipe:
// byte 12 the control type, from byte 13 the values.
void pipe_control(const EndPoint& ep, std::uint8_t handle, std::uint8_t type, const Bytes& values) {
    Bytes p = {0x61, 0x48, handle, 0, type};
    p.insert(p.end(), values.begin(), values.end());
    on_phone([&] { EXPECT_EQ(pe::send(pe::msg(0, ep.device, 0, ZN_RES_PIPE, ep.object & 0xFF, pe::kTerminal, p)), ZN_OK); });
}

// The pipe data (0x20) that reached a test object, concatenated, until
// `want` is in them.
Bytes pipe_data_until(const Bytes& want) {
    Bytes all;
    kt::wait_until(
        [&] {
            while (auto m = pe::take(with_id(ZN_RES_PIPE, 0x20), nullptr, 1)) {
                const Bytes& b = m->bytes;
                if (b.size() > 11) all.insert(all.end(), b.begin() + 11, b.end());
            }
            if (contains(all, want)) return true;
            poll();
            return false;
        },
        60000);
    return all;
}

// ---- The scenario ----

void start_infrared() {
    // The start request: resource 0xD7, message 0x03, media byte 0x14.
    on_phone([] {
        pe::routes_install();
        EXPECT_EQ(pe::send(pe::msg(0, 0, 0, ZN_MEDIA_CONTROL, 0, pe::kObex, {0x51, IRDA_MC_START, IRDA_MM_MEDIA, 0})),
                  ZN_OK);
    });
    EXPECT_TRUE(kt::wait_until([] { return phone_read<std::uint8_t>([] { return irda_mm.state; }) == IRDA_MM_START_PENDING; }, 30000));
    // No reply while the stack is not up.
    EXPECT_TRUE(pe::received().empty());
    const std::uint32_t opened_at = os_hw_time_ms_get();
    ASSERT_TRUE(irda_scenario::open_stack());
    const auto reply = pe::take(with_id(ZN_MEDIA_CONTROL, IRDA_MC_START_REPLY), nullptr, 30000);
    ASSERT_TRUE(reply) << "no start reply";
    const Bytes p = pe::payload(reply->bytes);
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[0], 0x51);
    EXPECT_EQ(p[2], IRDA_MM_MEDIA);
    EXPECT_EQ(p[3], 0);
    EXPECT_GE(reply->at_ms, opened_at) << "the reply came before the stack's initialisation";
    EXPECT_EQ(phone_read<std::uint8_t>([] { return irda_mm.state; }), IRDA_MM_STARTED);
}

std::uint32_t connect_link() {
    std::vector<irpeer::Found> found;
    for (int attempt = 0; attempt < 3 && found.empty(); ++attempt) found = g_peer->discover(6);
    EXPECT_EQ(found.size(), 1u);
    if (found.empty()) return 0;
    EXPECT_TRUE(g_peer->connect(found[0].address, 0x3E));
    return found[0].address;
}

void obex_type_pipe() {
    SCOPED_TRACE("OBEX-type service on LSAP 2");
    const auto c = g_peer->ttp_connect_to(2, 0x12, 4);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->opcode, irpeer::LM_CONNECT_CONFIRM);
    // The slot: the device registered with the link layer, the end point
    // requested and created.
    ASSERT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_EP_CREATED; }));
    const irda_mm_slot s = slot();
    EXPECT_EQ(s.object_type, IRDA_OBJ_OBEX);
    EXPECT_EQ(s.reg_id, 0x2345);
    EXPECT_EQ(Bytes(s.ep_id, s.ep_id + 4), (Bytes{0xD9, 0x05, 0x00, 0x00}));
    EXPECT_EQ(phone_read<std::uint8_t>([] { return irda_mm.state; }), IRDA_MM_ACTIVE);
    const EndPoint ep = end_point(0xD9050000);
    ASSERT_TRUE(ep.found) << "the end point is not in the name service";

    const std::uint8_t h = pipe_create(pe::kObex, 0x21, ep, 5);
    ASSERT_NE(h, 255);
    ASSERT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_CONNECTED; }));
    EXPECT_EQ(slot().pipe_handle, h);

    // Peer -> pipe: the TinyTP SDU arrives as pipe data at the test object.
    const Bytes up = text("put-object");
    ASSERT_TRUE(g_peer->ttp_send_sdu(up));
    const Bytes got = pipe_data_until(up);
    EXPECT_EQ(got, up);
    // Pipe -> peer.
    const Bytes down = text("object-answer");
    pipe_data(pe::kObex, h, down);
    ASSERT_TRUE(g_peer->ttp_receive(down.size()));
    EXPECT_EQ(g_peer->ttp.received, down);

    pipe_remove(pe::kObex, 0x22, h);
    EXPECT_TRUE(g_peer->ttp_disconnect());
    EXPECT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_FREE; }));
}

void simulation_test_slot() {
    SCOPED_TRACE("the simulation's test call");
    kavo_rpc_init();
    irda_kavo_rpc(210);
    ASSERT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_EP_CREATED; }));
    const irda_mm_slot s = slot();
    EXPECT_EQ(s.object_type, IRDA_OBJ_OBEX);
    EXPECT_EQ(s.frame_size, 1024);
    const EndPoint ep = end_point(0xD9050000);
    ASSERT_TRUE(ep.found);
    const std::uint8_t h = pipe_create(pe::kObex, 0x23, ep, 5);
    ASSERT_NE(h, 255);
    // The stored text goes to the pipe once it is connected and enabled.
    EXPECT_EQ(pipe_data_until(text("TESTI")), text("TESTI"));
    pipe_remove(pe::kObex, 0x24, h);
    EXPECT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_FREE; }));
}

// The terminal adapter behind the first CommPep, and its guard timer.
struct Adapter {
    std::uint8_t timer = 0, entry = 0;
    std::uint8_t data_mode = 0;
    bool found = false;
};
Adapter adapter() {
    return phone_read<Adapter>([] {
        Adapter a;
        for (unsigned i = 0; i < COMMPEP_ROUTES; ++i) {
            const CommPep* p = commpep_route_entry(i);
            if (p == nullptr || p->adapter == nullptr) continue;
            a.found = true;
            a.entry = static_cast<std::uint8_t>(2 * p->adapter->slot + p->adapter->entry);
            a.timer = static_cast<std::uint8_t>(TA_TIMER_0 + a.entry);
            a.data_mode = p->adapter->data_mode;
            break;
        }
        return a;
    });
}

// The guard time runs out: the running guard timer is read (guard time 1 s
// = 200 ticks at most), stopped, and its expiry handed to the adapter's task.
void guard_elapses(const Adapter& a) {
    const std::uint16_t left = phone_read<std::uint16_t>([&] { return os_timer_read(a.timer); });
    EXPECT_GT(left, 0u) << "the guard timer does not run";
    EXPECT_LE(left, 200u);
    on_phone([&] {
        (void)os_timer_stop(a.timer);
        EXPECT_TRUE(os_msg_send_no_wait(kTerminalTask, OS_TIMER_MSG_BASE + a.timer));
    });
}


void ircomm() {
    SCOPED_TRACE("IrCOMM on LSAP 4");
    // 9-wire cooked service in the connect's control parameters.
    const auto c = g_peer->ttp_connect_with(4, 0x13, 4, {0x03, 0x00, 0x01, 0x04});
    ASSERT_TRUE(c);
    ASSERT_EQ(c->opcode, irpeer::LM_CONNECT_CONFIRM);
    ASSERT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_EP_CREATED; }));
    EXPECT_EQ(slot().object_type, IRDA_OBJ_IRCOMM);
    EXPECT_EQ(Bytes(slot().ep_id, slot().ep_id + 4), (Bytes{0xD9, 0x01, 0x01, 0x00}));
    const EndPoint ep = end_point(0xD9010100);
    ASSERT_TRUE(ep.found);
    const std::uint8_t h = pipe_create(pe::kTerminal, 0x25, ep, 1);
    ASSERT_NE(h, 255);
    ASSERT_TRUE(wait_polling([] { return adapter().found; })) << "no CommPep with a terminal adapter";
    const Adapter a = adapter();

    // Command mode: CommPep's control request type 6 with byte 13 = 1.
    pipe_control(ep, h, 6, {1});
    const auto ctl = pe::take(with_id(ZN_RES_PIPE, 0x49), poll);
    ASSERT_TRUE(ctl);
    EXPECT_EQ(ctl->bytes[11], 6);
    EXPECT_EQ(ctl->bytes[13], 0);
    EXPECT_EQ(adapter().data_mode, 1);

    // "AT\r" in an IrCOMM data PDU (control length 0): the echo comes back
    // to the peer in the same form.
    ASSERT_TRUE(g_peer->ttp_send_sdu({0x00, 'A', 'T', '\r'}));
    ASSERT_TRUE(g_peer->ttp_receive(4));
    EXPECT_TRUE(wait_polling([] {
        g_peer->ttp_absorb();
        return contains(g_peer->ttp.received, {0x00, 'A', 'T', '\r'});
    })) << "no echo";

    // Data mode; data goes to the pipe's far end, not echoed.
    pipe_control(ep, h, 6, {0});
    ASSERT_TRUE(pe::take(with_id(ZN_RES_PIPE, 0x49), poll));
    EXPECT_EQ(adapter().data_mode, 2);
    ASSERT_TRUE(g_peer->ttp_send_sdu({0x00, 'd', 'a', 't', 'a'}));
    EXPECT_TRUE(contains(pipe_data_until(text("data")), text("data")));

    // "+++" right after data (no leading silence): no escape.
    ASSERT_TRUE(g_peer->ttp_send_sdu({0x00, '+', '+', '+'}));
    (void)pipe_data_until(text("+++"));
    guard_elapses(a);
    // A go-ahead barrier: one more control request answered after the expiry.
    pipe_control(ep, h, 9, {});
    const auto nine = pe::take(with_id(ZN_RES_PIPE, 0x49), poll);
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->bytes[13], 3) << "type 9 is not handled";
    const auto early = pe::take(
        [](const Bytes& m) { return pe::resource(m) == ZN_RES_PIPE && pe::id(m) == 0x60 && m[11] == 1 && m[12] == 7; },
        nullptr, 1);
    EXPECT_FALSE(early) << "escape recognised without the leading silence";

    // Silence, "+++", silence: the escape reaches the far end (status 1, 7).
    ASSERT_TRUE(g_peer->ttp_send_sdu({0x00, 'x'}));
    (void)pipe_data_until(text("x"));
    guard_elapses(a);
    ASSERT_TRUE(g_peer->ttp_send_sdu({0x00, '+', '+', '+'}));
    (void)pipe_data_until(text("+++"));
    guard_elapses(a);
    const auto escape = pe::take(
        [](const Bytes& m) { return pe::resource(m) == ZN_RES_PIPE && pe::id(m) == 0x60 && m[11] == 1 && m[12] == 7; },
        poll);
    ASSERT_TRUE(escape) << "no escape indication";
    // The far end returns the adapter to command mode: echo again.
    pipe_control(ep, h, 6, {1});
    ASSERT_TRUE(pe::take(with_id(ZN_RES_PIPE, 0x49), poll));
    g_peer->ttp.received.clear();
    ASSERT_TRUE(g_peer->ttp_send_sdu({0x00, 'A', 'T', 'I', '\r'}));
    EXPECT_TRUE(wait_polling([] {
        g_peer->ttp_absorb();
        return contains(g_peer->ttp.received, {0x00, 'A', 'T', 'I', '\r'});
    })) << "no echo after the escape";

    pipe_remove(pe::kTerminal, 0x26, h);
    EXPECT_TRUE(g_peer->ttp_disconnect());
    EXPECT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_FREE; }));
}

void irdial() {
    SCOPED_TRACE("IrDIAL on LSAP 9");
    const auto c = g_peer->ttp_connect_to(9, 0x14, 4);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->opcode, irpeer::LM_CONNECT_CONFIRM);
    ASSERT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_EP_CREATED; }));
    EXPECT_EQ(slot().object_type, IRDA_OBJ_IRDIAL);
    const EndPoint ep = end_point(0xD9010100);
    ASSERT_TRUE(ep.found);
    const std::uint8_t h = pipe_create(pe::kTerminal, 0x27, ep, 1);
    ASSERT_NE(h, 255);
    // Once the adapter is there, the modem initialisation reaches the far end.
    const Bytes init = pipe_data_until(text("\r\nAT&f&k3\r\n"));
    EXPECT_TRUE(contains(init, text("\r\nAT&f&k3\r\n")));
    // The modem's OK is not passed to the peer; a dial's CONNECT is.
    pipe_data(pe::kTerminal, h, text("AT&f&k3\r\r\nOK\r\n"));
    ASSERT_TRUE(g_peer->ttp_send_sdu(text("ATD123\r")));
    EXPECT_TRUE(contains(pipe_data_until(text("ATD123\r")), text("ATD123\r")));
    pipe_data(pe::kTerminal, h, text("ATD123\r\r\nCONNECT 9600\r\n"));
    ASSERT_TRUE(g_peer->ttp_receive(15));
    EXPECT_EQ(g_peer->ttp.received, text("\r\nCONNECT 9600\r\n"));

    pipe_remove(pe::kTerminal, 0x28, h);
    EXPECT_TRUE(g_peer->ttp_disconnect());
    EXPECT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_FREE; }));
}

// A link message on the IrDA stream: its length field big-endian.
Bytes stream_message(const Bytes& m) {
    Bytes s = m;
    s[4] = m[5];
    s[5] = m[4];
    return s;
}

void link_messages() {
    SCOPED_TRACE("link messages on LSAP 5");
    const auto c = g_peer->ttp_connect_to(5, 0x15, 4);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->opcode, irpeer::LM_CONNECT_CONFIRM);
    constexpr std::uint8_t kPc = 0x74, kPcObject = 0x21, kRes = 0x3C;
    // One that claims this phone's own device is dropped; the next arrives.
    const Bytes forged = pe::msg(ZN_MEDIA_IRDA, 0, ZN_DEV_OWN, kRes, pe::kLinkUser, kPcObject, {0x30, 0x01, 0xEE});
    const Bytes good = pe::msg(ZN_MEDIA_IRDA, 0, kPc, kRes, pe::kLinkUser, kPcObject, {0x31, 0x01, 0xAA, 0xBB});
    ASSERT_TRUE(g_peer->ttp_send_sdu(stream_message(forged)));
    ASSERT_TRUE(g_peer->ttp_send_sdu(stream_message(good)));
    const auto in = pe::take([](const Bytes& m) { return pe::robj(m) == pe::kLinkUser; }, poll);
    ASSERT_TRUE(in);
    EXPECT_EQ(Bytes(in->bytes.begin() + 1, in->bytes.end()), Bytes(good.begin() + 1, good.end()));
    EXPECT_FALSE(pe::take([](const Bytes& m) { return pe::robj(m) == pe::kLinkUser; }, nullptr, 1))
        << "the message with the own device as sender was delivered";
    // The reply to the PC goes back over IrDA.
    const Bytes reply = pe::msg(0, kPc, 0, kRes, kPcObject, pe::kLinkUser, {0x31, 0x02, 0xCC});
    on_phone([&] { EXPECT_EQ(pe::send(reply), ZN_OK); });
    ASSERT_TRUE(g_peer->ttp_receive(reply.size()));
    const Bytes& back = g_peer->ttp.received;
    ASSERT_EQ(back.size(), reply.size());
    EXPECT_EQ(back[1], kPc);
    EXPECT_EQ(back[3], kRes);
    EXPECT_EQ(back[4], 0x00);  // length 5, high byte first
    EXPECT_EQ(back[5], 0x05);
    EXPECT_EQ(Bytes(back.begin() + 6, back.end()), Bytes(reply.begin() + 6, reply.end()));
    EXPECT_TRUE(g_peer->ttp_disconnect());
}

void scenario() {
    irpeer::Station peer(kPeerAddress, "LinkPeer", {0x84, 0x20});
    g_peer = &peer;
    peer.phone_clock = os_hw_time_ms_get;
    peer.attach();
    irda_scenario::before_work_set([&] { peer.release(); });
    struct Reset {
        ~Reset() {
            irda_scenario::before_work_set(nullptr);
            g_peer = nullptr;
        }
    } reset;
    on_phone([] {
        irda_mm_register();
        zn_init();
    });
    start_infrared();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_NE(connect_link(), 0u);
    obex_type_pipe();
    simulation_test_slot();
    ircomm();
    irdial();
    link_messages();
}

// The phone's own rows of a task and of timers.
void phone_rows(kt::Tables& t, os_task_id task, os_timer_id first, os_timer_id last) {
    const os_kernel_tables& phone = os_builtin_tables;
    const unsigned i = task - OS_FIRST_STATIC_TASK;
    t.tasks[i] = phone.tasks[i];
    t.task_names[i] = phone.task_names[i];
    for (os_timer_id id = first; id <= last && first != 0; ++id) {
        const unsigned k = id - OS_FIRST_STATIC_TIMER;
        t.timers[k] = phone.timers[k];
        t.timer_names[k] = phone.timer_names[k];
    }
}

TEST(IrdaLinkScenario, MediaModulePipesSerialServicesAndLinkMessagesOverThePeer) {
    kt::Tables t;
    irda_scenario::tables(t, scenario);
    phone_rows(t, IRDA_ZN_TASK, 0, 0);
    phone_rows(t, kTerminalTask, TA_TIMER_0, TA_TIMER_0 + 19);
    phone_rows(t, kZnTask, 56, 65);
    phone_rows(t, KAVORPC_TASK, 0, 0);
    t.task(pe::kTask, "IRDA_PIPE_END", pe::task, 60);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, IRDA_ZN_TASK, kTerminalTask, kZnTask, KAVORPC_TASK, pe::kTask,
                      irda_scenario::kDriver});
    EXPECT_EQ(kt::run_phone(t, 240000), 0);
}

}  // namespace
