// IrCOMM on a running kernel: the connection's accept and refusal by
// service type, the initial parameters, the peer's control parameters as
// port events of a real terminal adapter, the adapter's line changes and
// breaks as DCE line settings, and the flow pressure of both FIFOs. The
// driver task plays IRDA_TASK: it hands the recorded event characters to
// ircomm_event itself.
#include <gtest/gtest.h>

#include "host/fatal.h"
#include "irda_mgr.h"
#include "ircomm.h"
#include "irlmp.h"
#include "serial_support.h"

namespace ircomm_test {

using namespace serial_test;

constexpr std::uint8_t kCredit = 100;

// Runs the IrCOMM events posted so far (timer expiries included) until none
// is left; returns them in the order run.
std::string pump() {
    std::string run;
    for (int round = 0; round < 50; ++round) {
        const std::vector<SimWord> posted = taken(IRDA_TASK);
        if (posted.empty()) break;
        for (SimWord w : posted) {
            char e = 0;
            if (w >= 41 && w <= 51) e = static_cast<char>(w);
            if (w == OS_TIMER_MSG_BASE + IRDA_IRCOMM_DCE_TX_TIMER) e = '0';
            if (w == OS_TIMER_MSG_BASE + IRDA_IRCOMM_TTP_TX_TIMER) e = '/';
            if (e == 0) continue;
            run.push_back(e);
            ircomm_event(e);
        }
    }
    return run;
}

void connect(const Bytes& user) {
    ircomm_connect(0x1234, 0x11, 4, nullptr, 0, user.empty() ? nullptr : user.data(),
                   static_cast<std::uint16_t>(user.size()));
}

// TinyTP up, the peer connected for 9-wire, the adapter attached and ready:
// the data phase. Leaves the initial parameters on the transmit queue.
TerminalAdapter* data_phase(std::uint8_t credit = kCredit) {
    tinytp_up(TINYTP_SVC_IRCOMM, credit);
    tinytp_capacity cap{200};
    ircomm_connect(0x1234, 0x11, 4, &cap, 0, nullptr, 0);
    pump();
    EXPECT_EQ(ircomm_state(), 1);
    TerminalAdapter* ta = ta_create(&g_peer, 0);
    EXPECT_NE(ta, nullptr);
    ircomm_port_attach(ta);
    ooc_send1(ta, 0xC00E, 0x02010100);  // line parameters: the adapter is ready
    // Without credit the block waits in the uplink FIFO for a send ('/').
    EXPECT_EQ(pump(), credit != 0 ? "+20" : "+20/");
    EXPECT_EQ(ircomm_state(), 2);
    return ta;
}

void teardown(TerminalAdapter* ta) {
    ta_delete(ta);
    pump();
    EXPECT_EQ(ircomm_state(), 0);
    irlap_txq_flush();
    peer_events();
    forget_posts();
}

// ---- Connection ----

void service_types_scenario() {
    const unsigned before = host::assert_report_count();
    const struct {
        const char* name;
        Bytes user;  // connect user data: control length, parameters
        bool accepted;
        unsigned reports;
    } cases[] = {
        {"3-wire refused", {3, 0x00, 0x01, 0x02}, false, 1},
        {"3-wire raw refused", {3, 0x00, 0x01, 0x01}, false, 1},
        {"no service type: 9-wire taken", {0}, true, 0},
        {"9-wire beside 3-wire: 9-wire", {3, 0x00, 0x01, 0x06}, true, 0},
        {"9-wire", {3, 0x00, 0x01, 0x04}, true, 0},
    };
    unsigned reports = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tinytp_up(TINYTP_SVC_IRCOMM, kCredit);
        connect(c.user);
        const std::string run = pump();
        reports += c.reports;
        EXPECT_EQ(host::assert_report_count() - before, reports);
        const std::vector<SimWord> mgr = taken(IRDA_MGR_TASK);
        if (c.accepted) {
            EXPECT_EQ(run, c.user.size() > 1 ? "*2" : "*");
            EXPECT_EQ(ircomm_state(), 1);
            EXPECT_TRUE(ircomm_active());
            EXPECT_EQ(tinytp.state, TINYTP_CONNECTED);
        } else {
            EXPECT_EQ(run, "*2-");
            EXPECT_EQ(mgr, (std::vector<SimWord>{IRDA_MGR_IRCOMM_ENDED}));
            EXPECT_EQ(ircomm_state(), 0);
            EXPECT_FALSE(ircomm_active());
            EXPECT_EQ(tinytp.state, TINYTP_IDLE) << "the connection is refused";
        }
        ircomm_init();
        irlap_txq_flush();
    }
    kt::finish();
}

// The adapter's readiness sends the 26-byte parameter block; without credit
// it waits in the uplink FIFO and goes with the retry.
void initial_parameters_scenario() {
    const Bytes block = {26,   0x01, 0x01, 0x01, 0x10, 0x04, 0x00, 0x00, 0x4B, 0x00, 0x11, 0x01, 0x03, 0x12,
                         0x01, 0x3F, 0x13, 0x02, 0x11, 0x13, 0x14, 0x02, 0x13, 0x11, 0x21, 0x01, 0x30};
    TerminalAdapter* ta = data_phase();
    EXPECT_EQ(sent_sdus(), (std::vector<Bytes>{block}));
    EXPECT_EQ(peer_events(), (std::vector<PeerEvent>{ev(0xC012), ev(0xC00A)}))
        << "port init, then DTR on from the initial pending level";
    teardown(ta);

    // No send credit: the block is queued whole and sent once credit came.
    ta = data_phase(0);
    EXPECT_EQ(sent_sdus(), std::vector<Bytes>{});
    EXPECT_EQ(ircomm_fifo_entries(0), 1u);
    tinytp.send_credit = 1;
    ircomm_event('/');
    EXPECT_EQ(sent_sdus(), (std::vector<Bytes>{block}));
    EXPECT_EQ(ircomm_fifo_entries(0), 0u);
    teardown(ta);
    kt::finish();
}

// A disconnect before the adapter is ready leaves IrCOMM idle: the
// adapter's readiness afterwards sends nothing into the ended connection.
void disconnect_while_connected_scenario() {
    tinytp_up(TINYTP_SVC_IRCOMM, kCredit);
    connect({});
    pump();
    ASSERT_EQ(ircomm_state(), 1);
    ircomm_disconnect_indication();
    EXPECT_EQ(pump(), ".");
    EXPECT_EQ(taken(IRDA_MGR_TASK), (std::vector<SimWord>{IRDA_MGR_IRCOMM_IN, IRDA_MGR_IRCOMM_ENDED}));
    EXPECT_FALSE(ircomm_active());
    ircomm_port_ready(1);
    EXPECT_EQ(pump(), "");
    EXPECT_EQ(sent_sdus(), std::vector<Bytes>{});
    kt::finish();
}

// ---- From the peer ----

void receive_scenario() {
    TerminalAdapter* ta = data_phase();
    sent_sdus();
    ooc_send2(ta, 0xC00C, 2, 0);  // port mode 2: a break reaches the peer
    peer_events();
    const struct {
        const char* name;
        Bytes pdu;
        std::vector<PeerEvent> events;
    } cases[] = {
        {"control length 0: user data only", {0x00, 'A', 'T', '\r'}, {data_ev(text("AT\r"))}},
        {"DTR changed and on, then data", {0x03, 0x20, 0x01, 0x05, 'x'}, {ev(0xC00A), data_ev(text("x"))}},
        {"DTR changed and off", {0x03, 0x20, 0x01, 0x01}, {ev(0xC00B)}},
        {"DTR on without its change bit: nothing", {0x03, 0x20, 0x01, 0x04}, {}},
        {"RTS changed only: nothing for the adapter", {0x03, 0x20, 0x01, 0x0A}, {}},
        {"flow PV 0x03", {0x03, 0x12, 0x01, 0x03}, {ev(0xC011, 1, 1, 5)}},
        {"flow PV 0x0C", {0x03, 0x12, 0x01, 0x0C}, {ev(0xC011, 2, 2, 5)}},
        {"flow PV 0x0F", {0x03, 0x12, 0x01, 0x0F}, {ev(0xC011, 3, 3, 5)}},
        {"flow PV 0x00", {0x03, 0x12, 0x01, 0x00}, {ev(0xC011, 4, 4, 5)}},
        {"data format 8N1", {0x03, 0x11, 0x01, 0x03}, {ev(0xC009, 0x02010100)}},
        {"data format 7E2", {0x03, 0x11, 0x01, 0x1E}, {ev(0xC009, 0x01020300)}},
        {"data rate: the format again", {0x06, 0x10, 0x04, 0x00, 0x00, 0x25, 0x80}, {ev(0xC009, 0x01020300)}},
        {"break", {0x03, 0x16, 0x01, 0x01}, {ev(0xC008)}},
        {"unknown PI skipped", {0x06, 0x7E, 0x01, 0x00, 0x20, 0x01, 0x05}, {ev(0xC00A)}},
        {"PL past the block ends the walk", {0x05, 0x20, 0x01, 0x05, 0x12, 0x05, 'y'},
         {ev(0xC00A), data_ev(text("y"))}},
        {"PL one inside the block", {0x04, 0x12, 0x02, 0x0F, 0x00, 'z'}, {ev(0xC011, 3, 3, 5), data_ev(text("z"))}},
        {"a last single byte ends the walk", {0x04, 0x20, 0x01, 0x01, 0x12, 'w'}, {ev(0xC00B), data_ev(text("w"))}},
        {"control length past the PDU: no user data", {0x09, 0x20, 0x01, 0x05}, {ev(0xC00A)}},
        {"control length one past the PDU", {0x04, 0x20, 0x01, 0x01}, {ev(0xC00B)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ircomm_rx(c.pdu.data(), static_cast<std::uint16_t>(c.pdu.size()));
        pump();
        EXPECT_EQ(peer_events(), c.events);
    }
    teardown(ta);
    kt::finish();
}

// Downlink pressure: TinyTP stopped at 10 waiting entries, the oldest
// dropped at 40; delivery resumes TinyTP once at most 2 wait.
void downlink_flow_scenario() {
    TerminalAdapter* ta = data_phase();
    ircomm_port_ready(0);  // the port closed: nothing is delivered
    forget_posts();
    for (std::uint8_t i = 1; i <= 41; ++i) {
        const Bytes pdu = {0x00, i};
        ircomm_rx(pdu.data(), 2);
        if (i == 9) EXPECT_EQ(tinytp.flow_stopped, 0) << "9 waiting";
        if (i == 10) EXPECT_EQ(tinytp.flow_stopped, 1) << "10 waiting";
        if (i == 39) EXPECT_EQ(ircomm_fifo_entries(1), 39u);
    }
    EXPECT_EQ(ircomm_fifo_entries(1), 39u) << "the 40th and the 41st each dropped the oldest";
    forget_posts();
    peer_events();
    ircomm_port_ready(1);
    for (int i = 0; i < 37; ++i) ircomm_event('0');
    EXPECT_EQ(tinytp.flow_stopped, 1) << "3 were waiting at the last delivery";
    ircomm_event('0');
    EXPECT_EQ(tinytp.flow_stopped, 0) << "2 were waiting: TinyTP resumed";
    ircomm_event('0');
    std::vector<PeerEvent> events = peer_events();
    ASSERT_EQ(events.size(), 39u);
    EXPECT_EQ(events.front(), data_ev({3})) << "1 and 2 were dropped";
    EXPECT_EQ(events.back(), data_ev({41}));
    teardown(ta);
    kt::finish();
}

// ---- From the adapter ----

// Uplink pressure: the 25th waiting entry stops the adapter, fewer than 6
// after a send let it pass again.
void uplink_flow_scenario() {
    TerminalAdapter* ta = data_phase();
    sent_sdus();
    peer_events();
    for (std::uint8_t i = 1; i <= 25; ++i) {
        peer_data(ta, {i});
        if (i == 24) EXPECT_EQ(peer_events(), std::vector<PeerEvent>{}) << "24 waiting";
    }
    EXPECT_EQ(peer_events(), (std::vector<PeerEvent>{ev(0xC00E)})) << "the 25th stops the adapter";
    EXPECT_EQ(ircomm_fifo_entries(0), 25u);
    forget_posts();
    for (int sent = 1; sent <= 25; ++sent) {
        ircomm_event('/');
        EXPECT_EQ(sent_sdus(), (std::vector<Bytes>{{0x00, static_cast<std::uint8_t>(sent)}}));
        const std::vector<PeerEvent> events = peer_events();
        if (sent == 20) {
            EXPECT_EQ(events, (std::vector<PeerEvent>{ev(0xC00D)})) << "5 left: go";
        } else {
            EXPECT_EQ(events, std::vector<PeerEvent>{}) << sent << " sent";
        }
    }
    // The adapter's flow settings go as a control block of their own.
    forget_posts();
    ooc_send(ta, 0xC01A, 3, 1, 5);
    EXPECT_EQ(pump(), "/");
    EXPECT_EQ(sent_sdus(), (std::vector<Bytes>{{0x03, 0x12, 0x01, 0x0B}}));
    teardown(ta);
    kt::finish();
}

void lines_and_breaks_scenario() {
    TerminalAdapter* ta = data_phase();
    sent_sdus();
    ooc_send2(ta, 0xC00C, 2, 1);  // port mode 2: breaks pass with level 1
    const struct {
        const char* name;
        void (*act)(TerminalAdapter*);
        std::vector<Bytes> sdus;
    } cases[] = {
        {"a break alone: no delta bits, then the break",
         [](TerminalAdapter* t) { ooc_send0(t, 0xC00A); }, {{6, 0x21, 0x01, 0x00, 0x16, 0x01, 0x01}}},
        {"a second break with the same level is sent again",
         [](TerminalAdapter* t) { ooc_send0(t, 0xC00A); }, {{6, 0x21, 0x01, 0x00, 0x16, 0x01, 0x01}}},
        {"break level 0",
         [](TerminalAdapter* t) {
             ooc_send2(t, 0xC00C, 2, 0);
             ooc_send0(t, 0xC00A);
         },
         {{6, 0x21, 0x01, 0x00, 0x16, 0x01, 0x00}}},
        {"line 3 on: delta and level", [](TerminalAdapter* t) { ooc_send0(t, 0xC016); }, {{3, 0x21, 0x01, 0x88}}},
        {"line 3 on again: nothing", [](TerminalAdapter* t) { ooc_send0(t, 0xC016); }, {}},
        {"line 1 on and off before the send: cancelled",
         [](TerminalAdapter* t) {
             ooc_send0(t, 0xC010);
             ooc_send0(t, 0xC00F);
         },
         {}},
        {"line 2 on, then the peer polls",
         [](TerminalAdapter* t) {
             ooc_send0(t, 0xC01B);
             const Bytes poll = {0x02, 0x22, 0x00};
             ircomm_rx(poll.data(), 3);
         },
         {{3, 0x21, 0x01, 0xC4}}},
        {"a poll alone: the levels without delta",
         [](TerminalAdapter*) {
             const Bytes poll = {0x02, 0x22, 0x00};
             ircomm_rx(poll.data(), 3);
         },
         {{3, 0x21, 0x01, 0xC0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(ta);
        pump();
        EXPECT_EQ(sent_sdus(), c.sdus);
    }
    peer_events();
    teardown(ta);
    kt::finish();
}

// The adapter's flow characters; an unknown one is reported.
void flow_chars_scenario() {
    TerminalAdapter* ta = data_phase();
    ta->to_port_mode = 1;  // software flow towards the port
    ooc_send0(ta, 0xC014);  // suspend: XOFF to the port
    pump();
    peer_events();
    ircomm_rx(Bytes{0x00, 'b'}.data(), 2);
    pump();
    EXPECT_EQ(peer_events(), std::vector<PeerEvent>{}) << "held after XOFF";
    ooc_send0(ta, 0xC013);  // resume: XON
    pump();
    EXPECT_EQ(peer_events(), (std::vector<PeerEvent>{data_ev(text("b"))}));
    const unsigned before = host::assert_report_count();
    ta->xon = 0x55;
    ooc_send0(ta, 0xC013);
    EXPECT_EQ(host::assert_report_count(), before + 1);
    teardown(ta);
    kt::finish();
}

// What ends the connection frees every block the FIFOs held.
void ends_scenario() {
    const std::uint32_t blocks = kt::live_blocks();
    TerminalAdapter* ta = data_phase(0);
    for (std::uint8_t i = 0; i < 5; ++i) peer_data(ta, {i, i});
    ircomm_port_ready(0);
    for (std::uint8_t i = 0; i < 5; ++i) ircomm_rx(Bytes{0x00, i}.data(), 2);
    EXPECT_EQ(ircomm_fifo_entries(0), 6u);
    EXPECT_EQ(ircomm_fifo_entries(1), 5u);
    ta_delete(ta);  // the port goes: '-' ends the connection
    EXPECT_EQ(pump().back(), '-');
    EXPECT_EQ(taken(IRDA_MGR_TASK).back(), IRDA_MGR_IRCOMM_ENDED);
    EXPECT_EQ(tinytp.state, TINYTP_IDLE);
    EXPECT_EQ(ircomm_state(), 0);
    irlap_txq_flush();
    if (irda_frame* f = irlap_waiting_frame_take()) irlap_frame_free(f);
    // IrLMP holds the disconnect with the first uplink entry as its user
    // data until the link takes it: a copy of its own.
    ASSERT_NE(irlmp_pending.data, nullptr);
    os_block_dealloc(irlmp_pending.data);
    irlmp_pending.data = nullptr;
    irlmp_pending.length = 0;
    peer_events();
    forget_posts();
    ircomm_init();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrComm, ServiceTypes) { run(service_types_scenario); }
TEST(IrComm, InitialParameters) { run(initial_parameters_scenario); }
TEST(IrComm, DisconnectBeforeTheAdapterIsReady) { run(disconnect_while_connected_scenario); }
TEST(IrComm, ControlParametersAsPortEvents) { run(receive_scenario); }
TEST(IrComm, DownlinkFlow) { run(downlink_flow_scenario); }
TEST(IrComm, UplinkFlow) { run(uplink_flow_scenario); }
TEST(IrComm, DceLinesAndBreaks) { run(lines_and_breaks_scenario); }
TEST(IrComm, FlowCharacters) { run(flow_chars_scenario); }
TEST(IrComm, EndsFreeTheFifos) { run(ends_scenario); }

}  // namespace ircomm_test
