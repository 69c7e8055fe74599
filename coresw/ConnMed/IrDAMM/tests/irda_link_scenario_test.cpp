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

#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cm_pipe.h"
#include "commpep.h"
#include "irda_harness.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_peer.h"
#include "irda_link_support.h"
#include "irda_pipe_end.h"
#include "irda_scenario_support.h"
#include "irda_tasks.h"
#include "kavo_rpc.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "terminal_adapter.h"
#include "irlap.h"
#include "irzn.h"
#include "tinytp.h"
#include "zn.h"

namespace {

using irpeer::Bytes;
using irda_scenario::on_phone;
using irda_scenario::phone_read;
namespace pe = irpipe_end;
using namespace irlink;

constexpr std::uint32_t kPeerAddress = 0x5EE1C0DE;

// Each step's start on the phone's clock, on stderr.
void step(const char* name) {
    const unsigned ttp = phone_read<std::uint8_t>([] { return tinytp.state; });
    const unsigned mode = phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); });
    const irlap_state lap = phone_read<irlap_state>([] { return irlap_vars; });
    std::fprintf(stderr,
                 "[irda link] %u ms: %s (TinyTP state %u, manager mode %u, media module %u, IrLAP state %u, "
                 "disconnect requested %u, local busy %u)\n",
                 os_hw_time_ms_get(), name, ttp, mode, unsigned(mm_state()), unsigned(lap.state),
                 unsigned(lap.disconnect_requested), unsigned(lap.local_busy));
}

// ---- The scenario ----

void start_infrared() {
    // The start request: resource 0xD7, message 0x03, media byte 0x14. The
    // media module opens the stack and answers once it is initialised.
    const std::uint32_t asked_at = os_hw_time_ms_get();
    on_phone([] {
        EXPECT_EQ(pe::send(pe::msg(0, 0, 0, ZN_MEDIA_CONTROL, 0, pe::kObex, {0x51, IRDA_MC_START, IRDA_MM_MEDIA, 0})),
                  ZN_OK);
    });
    const auto has_reply = [] {
        for (const auto& r : pe::received()) {
            if (with_id(ZN_MEDIA_CONTROL, IRDA_MC_START_REPLY)(r.bytes)) return true;
        }
        return false;
    };
    // Until the manager is idle (the stack initialised) no reply is there:
    // the reply is looked for first, so that one seen with the manager not
    // yet idle came before the initialisation.
    bool early = false;
    ASSERT_TRUE(kt::wait_until(
        [&] {
            const bool replied = has_reply();
            const bool idle = phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); }) == IRDA_MGR_MODE_IDLE;
            if (replied && !idle) early = true;
            return idle;
        },
        60000))
        << "the stack did not open";
    EXPECT_FALSE(early) << "the start reply came before the stack's initialisation";
    const auto reply = pe::take(with_id(ZN_MEDIA_CONTROL, IRDA_MC_START_REPLY), nullptr, 30000);
    ASSERT_TRUE(reply) << "no start reply";
    const Bytes p = pe::payload(reply->bytes);
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[0], 0x51);
    EXPECT_EQ(p[2], IRDA_MM_MEDIA);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(reply->bytes[6], pe::kObex);
    EXPECT_GE(reply->at_ms, asked_at);
    EXPECT_EQ(mm_state(), IRDA_MM_STARTED);
    EXPECT_FALSE(phone_read<bool>([] { return irda_mm_available(); }));
}

std::uint32_t connect_link() {
    std::vector<irpeer::Found> found;
    for (int attempt = 0; attempt < 3 && found.empty(); ++attempt) found = irlink::peer->discover(6);
    EXPECT_EQ(found.size(), 1u);
    if (found.empty()) return 0;
    EXPECT_TRUE(irlink::peer->connect(found[0].address, 0x3E));
    return found[0].address;
}

// The end of IrCOMM's and IrDIAL's services takes the link down from the
// phone's side (it answers polls with RD): the peer ends the link and
// connects anew for the next service.
void relink() {
    EXPECT_TRUE(irlink::peer->disconnect());
    ASSERT_TRUE(kt::wait_until(
        [] { return phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); }) == IRDA_MGR_MODE_IDLE; }, 30000));
    ASSERT_NE(connect_link(), 0u);
}

void obex_type_pipe() {
    SCOPED_TRACE("OBEX-type service on LSAP 2");
    const auto c = irlink::peer->ttp_connect_to(2, 0x12, 4);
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
    // The end point lives at the device the link layer registered for the
    // peer (held in the slot's own device until the pipe connects), as the
    // OBEX-type object.
    EXPECT_NE(s.own_device, IRDA_KEY_NONE);
    EXPECT_EQ(ep.device, s.own_device);
    EXPECT_EQ(ep.object, IRDA_OBJ_OBEX);

    const std::uint8_t h = pipe_create(pe::kObex, 0x21, ep, 5);
    ASSERT_NE(h, 255);
    ASSERT_TRUE(pipe_enable(pe::kObex, 0x31, h));
    ASSERT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_CONNECTED; }));
    EXPECT_EQ(slot().pipe_handle, h);

    // Peer -> pipe: the TinyTP SDU arrives as pipe data at the test object.
    const Bytes up = text("put-object");
    ASSERT_TRUE(irlink::peer->ttp_send_sdu(up));
    const Bytes got = pipe_data_until(up);
    EXPECT_EQ(got, up);
    // Pipe -> peer.
    const Bytes down = text("object-answer");
    pipe_data(pe::kObex, h, down);
    ASSERT_TRUE(irlink::peer->ttp_receive(down.size()));
    EXPECT_EQ(irlink::peer->ttp.received, down);

    pipe_remove(pe::kObex, 0x22, h);
    EXPECT_TRUE(irlink::peer->ttp_disconnect());
    EXPECT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_FREE; }));
}

void simulation_test_slot() {
    SCOPED_TRACE("the simulation's test call");
    // The call comes from the host side's simulation, outside the phone OS,
    // and returns once the hook has run inside the phone. The driver task
    // runs one piece of work at a time, so the slot is looked at only then.
    std::thread host([] { irda_kavo_rpc(210); });
    host.join();
    ASSERT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_EP_CREATED; }));
    const irda_mm_slot s = slot();
    EXPECT_EQ(s.object_type, IRDA_OBJ_OBEX);
    EXPECT_EQ(s.frame_size, 1024);
    const EndPoint ep = end_point(0xD9050000);
    ASSERT_TRUE(ep.found);
    const std::uint8_t h = pipe_create(pe::kObex, 0x23, ep, 5);
    ASSERT_NE(h, 255);
    ASSERT_TRUE(pipe_enable(pe::kObex, 0x33, h));
    // The stored text goes to the pipe once it is connected and enabled.
    EXPECT_EQ(pipe_data_until(text("TESTI")), text("TESTI"));
    pipe_remove(pe::kObex, 0x24, h);
    EXPECT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_FREE; }));
}

void ircomm() {
    SCOPED_TRACE("IrCOMM on LSAP 4");
    // 9-wire cooked service in the connect's control parameters.
    const auto c = irlink::peer->ttp_connect_with(4, 0x13, 4, {0x03, 0x00, 0x01, 0x04});
    ASSERT_TRUE(c);
    ASSERT_EQ(c->opcode, irpeer::LM_CONNECT_CONFIRM);
    ASSERT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_EP_CREATED; }));
    const irda_mm_slot s = slot();
    EXPECT_EQ(s.object_type, IRDA_OBJ_IRCOMM);
    EXPECT_EQ(s.reg_id, 0x3456);
    EXPECT_EQ(Bytes(s.ep_id, s.ep_id + 4), (Bytes{0xD9, 0x01, 0x01, 0x00}));
    const EndPoint ep = end_point(0xD9010100);
    ASSERT_TRUE(ep.found);
    const std::uint8_t h = pipe_create(pe::kTerminal, 0x25, ep, 1);
    ASSERT_NE(h, 255);
    ASSERT_TRUE(pipe_enable(pe::kTerminal, 0x35, h));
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
    ASSERT_TRUE(irlink::peer->ttp_send_sdu({0x00, 'A', 'T', '\r'}));
    ASSERT_TRUE(irlink::peer->ttp_receive(4));
    EXPECT_TRUE(wait_polling([] {
        irlink::peer->ttp_absorb();
        return contains(irlink::peer->ttp.received, {0x00, 'A', 'T', '\r'});
    })) << "no echo";

    // Data mode; data goes to the pipe's far end, not echoed.
    pipe_control(ep, h, 6, {0});
    ASSERT_TRUE(pe::take(with_id(ZN_RES_PIPE, 0x49), poll));
    EXPECT_EQ(adapter().data_mode, 2);
    ASSERT_TRUE(irlink::peer->ttp_send_sdu({0x00, 'd', 'a', 't', 'a'}));
    EXPECT_TRUE(contains(pipe_data_until(text("data")), text("data")));

    // "+++" right after data (no leading silence): no escape.
    ASSERT_TRUE(irlink::peer->ttp_send_sdu({0x00, '+', '+', '+'}));
    (void)pipe_data_until(text("+++"));
    guard_elapses(a);
    // A go-ahead barrier: one more control request answered after the expiry.
    pipe_control(ep, h, 9, {});
    const auto nine = pe::take(with_id(ZN_RES_PIPE, 0x49), poll);
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->bytes[13], 3) << "a control request of an unknown type is answered with result 3";
    const auto early = pe::take(
        [](const Bytes& m) { return pe::resource(m) == ZN_RES_PIPE && pe::id(m) == 0x60 && m[11] == 1 && m[12] == 7; },
        nullptr, 1);
    EXPECT_FALSE(early) << "escape recognised without the leading silence";

    // Silence, "+++", silence: the escape reaches the far end (status 1, 7).
    ASSERT_TRUE(irlink::peer->ttp_send_sdu({0x00, 'x'}));
    (void)pipe_data_until(text("x"));
    guard_elapses(a);
    ASSERT_TRUE(irlink::peer->ttp_send_sdu({0x00, '+', '+', '+'}));
    (void)pipe_data_until(text("+++"));
    guard_elapses(a);
    const auto escape = pe::take(
        [](const Bytes& m) { return pe::resource(m) == ZN_RES_PIPE && pe::id(m) == 0x60 && m[11] == 1 && m[12] == 7; },
        poll);
    ASSERT_TRUE(escape) << "no escape indication";
    // The far end returns the adapter to command mode: echo again.
    pipe_control(ep, h, 6, {1});
    ASSERT_TRUE(pe::take(with_id(ZN_RES_PIPE, 0x49), poll));
    irlink::peer->ttp.received.clear();
    ASSERT_TRUE(irlink::peer->ttp_send_sdu({0x00, 'A', 'T', 'I', '\r'}));
    EXPECT_TRUE(wait_polling([] {
        irlink::peer->ttp_absorb();
        return contains(irlink::peer->ttp.received, {0x00, 'A', 'T', 'I', '\r'});
    })) << "no echo after the escape";

    pipe_remove(pe::kTerminal, 0x26, h);
    EXPECT_TRUE(irlink::peer->ttp_disconnect());
    EXPECT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_FREE; }));
}

void irdial() {
    SCOPED_TRACE("IrDIAL on LSAP 9");
    const auto c = irlink::peer->ttp_connect_to(9, 0x14, 4);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->opcode, irpeer::LM_CONNECT_CONFIRM);
    ASSERT_TRUE(wait_polling([] { return slot().state == IRDA_SLOT_EP_CREATED; }));
    EXPECT_EQ(slot().object_type, IRDA_OBJ_IRDIAL);
    const EndPoint ep = end_point(0xD9010100);
    ASSERT_TRUE(ep.found);
    const std::uint8_t h = pipe_create(pe::kTerminal, 0x27, ep, 1);
    ASSERT_NE(h, 255);
    ASSERT_TRUE(pipe_enable(pe::kTerminal, 0x37, h));
    // Once the adapter is there, the modem initialisation reaches the far end.
    const Bytes init = pipe_data_until(text("\r\nAT&f&k3\r\n"));
    EXPECT_TRUE(contains(init, text("\r\nAT&f&k3\r\n")));
    // The modem's OK is not passed to the peer; a dial's CONNECT is.
    pipe_data(pe::kTerminal, h, text("AT&f&k3\r\r\nOK\r\n"));
    ASSERT_TRUE(irlink::peer->ttp_send_sdu(text("ATD123\r")));
    EXPECT_TRUE(contains(pipe_data_until(text("ATD123\r")), text("ATD123\r")));
    pipe_data(pe::kTerminal, h, text("ATD123\r\r\nCONNECT 9600\r\n"));
    ASSERT_TRUE(irlink::peer->ttp_receive(16));
    EXPECT_EQ(irlink::peer->ttp.received, text("\r\nCONNECT 9600\r\n"));

    pipe_remove(pe::kTerminal, 0x28, h);
    EXPECT_TRUE(irlink::peer->ttp_disconnect());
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
    const auto c = irlink::peer->ttp_connect_to(5, 0x15, 4);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->opcode, irpeer::LM_CONNECT_CONFIRM);
    constexpr std::uint8_t kPc = 0x74, kPcObject = 0x21, kRes = 0x3C;
    // One that claims this phone's own device is dropped; the next arrives.
    const Bytes forged = pe::msg(ZN_MEDIA_IRDA, 0, ZN_DEV_OWN, kRes, pe::kLinkUser, kPcObject, {0x30, 0x01, 0xEE});
    const Bytes good = pe::msg(ZN_MEDIA_IRDA, 0, kPc, kRes, pe::kLinkUser, kPcObject, {0x31, 0x01, 0xAA, 0xBB});
    ASSERT_TRUE(irlink::peer->ttp_send_sdu(stream_message(forged)));
    ASSERT_TRUE(irlink::peer->ttp_send_sdu(stream_message(good)));
    const auto in = pe::take([](const Bytes& m) { return pe::robj(m) == pe::kLinkUser; }, poll);
    ASSERT_TRUE(in);
    EXPECT_EQ(Bytes(in->bytes.begin() + 1, in->bytes.end()), Bytes(good.begin() + 1, good.end()));
    EXPECT_FALSE(pe::take([](const Bytes& m) { return pe::robj(m) == pe::kLinkUser; }, nullptr, 1))
        << "the message with the own device as sender was delivered";
    // The PC's device is learnt from its message.
    EXPECT_EQ(phone_read<std::uint8_t>([] { return irzn_peer_device(); }), kPc);
    // The reply to the PC goes back over IrDA.
    const Bytes reply = pe::msg(0, kPc, 0, kRes, kPcObject, pe::kLinkUser, {0x31, 0x02, 0xCC});
    on_phone([&] { EXPECT_EQ(pe::send(reply), ZN_OK); });
    ASSERT_TRUE(irlink::peer->ttp_receive(reply.size()));
    const Bytes& back = irlink::peer->ttp.received;
    ASSERT_EQ(back.size(), reply.size());
    // Towards a peer the link layer gives the receiver as the peer's own
    // device (0) and the sender as the peer device 0x74.
    EXPECT_EQ(back[0], ZN_MEDIA_IRDA);
    EXPECT_EQ(back[1], ZN_DEV_OWN);
    EXPECT_EQ(back[2], ZN_DEV_PEER);
    EXPECT_EQ(back[3], kRes);
    EXPECT_EQ(back[4], 0x00);  // length 5, high byte first
    EXPECT_EQ(back[5], 0x05);
    EXPECT_EQ(Bytes(back.begin() + 6, back.end()), Bytes(reply.begin() + 6, reply.end()));
    EXPECT_TRUE(irlink::peer->ttp_disconnect());
}

void scenario() {
    irpeer::Station peer(kPeerAddress, "LinkPeer", {0x84, 0x20});
    irlink::peer_use(peer);
    struct Reset {
        ~Reset() { irlink::peer_drop(); }
    } reset;
    irlink::link_start();
    start_infrared();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_NE(connect_link(), 0u);
    step("obex_type_pipe");
    obex_type_pipe();
    step("simulation_test_slot");
    simulation_test_slot();
    step("ircomm");
    ircomm();
    step("irdial");
    relink();
    irdial();
    step("link_messages");
    relink();
    link_messages();
}

TEST(IrdaLinkScenario, MediaModulePipesSerialServicesAndLinkMessagesOverThePeer) {
    kt::Tables t;
    irlink::tables(t, scenario);
    EXPECT_EQ(kt::run_phone(t, 280000), 0);
}

}  // namespace
