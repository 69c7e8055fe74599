// IrDIAL on a running kernel: the modem's initial command, the result codes
// that follow the call from command to data mode, the carrier's loss and
// the flow thresholds both ways, with a real terminal adapter whose peer
// records its events and TinyTP observed through its state and PDUs. The
// driver task plays IRDA_TASK: it runs the posted work itself.
#include <gtest/gtest.h>

#include "irda_mgr.h"
#include "irdial.h"
#include "serial_support.h"

namespace irdial_test {

using namespace serial_test;

constexpr std::uint8_t kCredit = 100;

// Runs the IrDIAL work posted so far (timer expiries included) until none
// is left; returns the number of steps run.
unsigned pump() {
    unsigned steps = 0;
    for (int round = 0; round < 50; ++round) {
        const std::vector<SimWord> posted = taken(IRDA_TASK);
        if (posted.empty()) break;
        for (SimWord w : posted) {
            if (w == IRDA_WORK_IRDIAL_UP || w == OS_TIMER_MSG_BASE + IRDA_IRDIAL_TTP_TX_TIMER) {
                irdial_uplink_send();
                ++steps;
            } else if (w == IRDA_WORK_IRDIAL_DOWN || w == OS_TIMER_MSG_BASE + IRDA_IRDIAL_DCE_TX_TIMER) {
                irdial_downlink_deliver();
                ++steps;
            }
        }
    }
    return steps;
}

// Connected and attached: the adapter got the initial command. Mode 1.
TerminalAdapter* connected() {
    tinytp_up(TINYTP_SVC_IRDIAL, kCredit);
    tinytp_capacity cap{200};
    // Three bytes of user data: the manager keeps 12, which must not be read
    // past these (the sanitizer run sees it).
    const std::uint8_t user[] = {1, 2, 3};
    irdial_connect(0x1234, 0x11, 9, &cap, 0, user, sizeof user);
    EXPECT_EQ(irdial_mode(), 1);
    EXPECT_TRUE(irdial_active());
    EXPECT_EQ(tinytp.flow_stopped, 1) << "nothing from the peer before the modem answered";
    EXPECT_EQ(taken(IRDA_MGR_TASK), (std::vector<SimWord>{IRDA_MGR_IRMODEM_IN}));
    TerminalAdapter* ta = ta_create(&g_peer, 1);
    EXPECT_NE(ta, nullptr);
    irdial_port_attach(ta);
    EXPECT_EQ(peer_events(), (std::vector<PeerEvent>{ev(0xC012), ev(0xC011, 2, 2, 6)}));
    return ta;
}

// The adapter answered OK: command mode.
TerminalAdapter* command_mode() {
    TerminalAdapter* ta = connected();
    ooc_send1(ta, 0xC00E, 0x02010100);
    peer_events();
    peer_data(ta, text("AT&f&k3\r\r\nOK\r\n"));
    EXPECT_EQ(irdial_mode(), 2);
    forget_posts();
    return ta;
}

// ---- Result codes ----

TEST(IrDialResults, FoundInOrderAnywhere) {
    const struct {
        const char* data;
        std::uint8_t code;
        std::uint16_t at;
    } cases[] = {
        {"\r\nOK\r\n", 0, 0},
        {"ATD1\r\r\nCONNECT 9600\r\n", 1, 5},
        {"\r\nNO CARRIER\r\n", 2, 0},
        {"x\r\nCARRIER\r\n", 6, 1},
        {"\r\nNO DIALTONE", 3, 0},
        {"AT+X\r\r\nERROR\r\n", 4, 5},
        {"\r\nBUSY", 5, 0},
        {"\r\nBUSY\r\nOK", 0, 6},     // OK is searched first
        {"\nOK\r\n", 7, 0},           // the carriage return is part of the text
        {"\r\nO", 7, 0},              // one byte short
        {"OK", 7, 0},
        {"", 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        std::uint16_t at = 99;
        const Bytes b = text(c.data);
        EXPECT_EQ(irdial_result_find(b.data(), static_cast<std::uint16_t>(b.size()), &at), c.code);
        EXPECT_EQ(at, c.at);
    }
}

// ---- Connection ----

void initial_command_scenario() {
    TerminalAdapter* ta = connected();
    // The adapter's line parameters: DTR on, then the command once.
    ooc_send1(ta, 0xC00E, 0x02010100);
    const char init[] = "\r\nAT&f&k3\r\n";
    EXPECT_EQ(peer_events(), (std::vector<PeerEvent>{ev(0xC00A), data_ev(Bytes(init, init + 12))}));
    ooc_send1(ta, 0xC00E, 0x02010100);
    ta->to_port_mode = 2;
    ooc_send0(ta, 0xC013);  // resume: line 0 on
    EXPECT_EQ(peer_events(), std::vector<PeerEvent>{}) << "sent once per connection";

    // The echo and OK are not passed on; TinyTP delivers again.
    peer_data(ta, text("AT&f&k3\r\r\nOK\r\n"));
    EXPECT_EQ(irdial_mode(), 2);
    EXPECT_EQ(tinytp.flow_stopped, 0);
    pump();
    EXPECT_EQ(sent_sdus(), std::vector<Bytes>{});
    EXPECT_EQ(irdial_fifo_entries(0), 0u);
    ta_delete(ta);
    irdial_reset();
    kt::finish();
}

// Line 0 on sends the command when the parameters did not.
void line0_scenario() {
    TerminalAdapter* ta = connected();
    ooc_send0(ta, 0xC013);  // resume: hardware flow towards the port, line 0 on
    const char init[] = "\r\nAT&f&k3\r\n";
    EXPECT_EQ(peer_events(), (std::vector<PeerEvent>{ev(0xC00A), data_ev(Bytes(init, init + 12))}));
    ta_delete(ta);
    irdial_reset();
    kt::finish();
}

void command_mode_scenario() {
    TerminalAdapter* ta = command_mode();
    const struct {
        const char* name;
        const char* output;
        std::vector<Bytes> sdus;  // what reaches the peer
        std::uint8_t mode;
    } cases[] = {
        {"no result code: dropped", "ATD123\r", {}, 2},
        {"CARRIER alone: dropped", "ATD1\r\r\nCARRIER 9600\r\n", {}, 2},
        {"NO CARRIER passed from its text, not read as CARRIER", "ATD1\r\r\nNO CARRIER\r\n",
         {text("\r\nNO CARRIER\r\n")}, 2},
        {"ERROR passed", "AT+X\r\r\nERROR\r\n", {text("\r\nERROR\r\n")}, 2},
        {"BUSY passed", "\r\nBUSY\r\n", {text("\r\nBUSY\r\n")}, 2},
        {"OK passed", "ATE0\r\r\nOK\r\n", {text("\r\nOK\r\n")}, 2},
        {"CONNECT passed from its 0x0D: data mode", "ATD1\r\r\nCONNECT 9600\r\n", {text("\r\nCONNECT 9600\r\n")}, 3},
        {"data mode passes everything", "abc", {text("abc")}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer_data(ta, text(c.output));
        pump();
        EXPECT_EQ(sent_sdus(), c.sdus);
        EXPECT_EQ(irdial_mode(), c.mode);
    }
    ta_delete(ta);
    irdial_reset();
    kt::finish();
}

// Line 3 off hangs up in data mode only.
void carrier_scenario() {
    TerminalAdapter* ta = command_mode();
    ooc_send0(ta, 0xC015);  // line 3 off
    EXPECT_EQ(irdial_mode(), 2) << "command mode: no hang-up";
    EXPECT_EQ(tinytp.state, TINYTP_CONNECTED);
    peer_data(ta, text("\r\nCONNECT\r\n"));
    ASSERT_EQ(irdial_mode(), 3);
    ooc_send0(ta, 0xC016);  // line 3 on: nothing
    EXPECT_EQ(irdial_mode(), 3);
    ooc_send0(ta, 0xC015);
    EXPECT_EQ(irdial_mode(), 0) << "data mode: hung up";
    EXPECT_FALSE(irdial_active());
    EXPECT_EQ(tinytp.state, TINYTP_IDLE);
    EXPECT_EQ(sent_sdus(), (std::vector<Bytes>{text("\r\nCONNECT\r\n")})) << "one send tried before";
    ta_delete(ta);
    kt::finish();
}

// ---- Flow ----

// Adapter output: more than 3 waiting stop the adapter (once), more than 30
// drop its output; 2 or fewer left after a send let it pass again.
void uplink_flow_scenario() {
    TerminalAdapter* ta = command_mode();
    peer_data(ta, text("\r\nCONNECT\r\n"));
    forget_posts();
    peer_events();
    for (std::uint8_t i = 2; i <= 33; ++i) {
        peer_data(ta, {i});
        const std::vector<PeerEvent> events = peer_events();
        if (i == 5) {
            EXPECT_EQ(events, (std::vector<PeerEvent>{ev(0xC00E)})) << "4 were waiting";
        } else {
            EXPECT_EQ(events, std::vector<PeerEvent>{}) << static_cast<int>(i);
        }
        if (i == 31) EXPECT_EQ(irdial_fifo_entries(0), 31u) << "30 were waiting: taken";
    }
    EXPECT_EQ(irdial_fifo_entries(0), 31u) << "31 waiting: the 32nd and 33rd dropped";
    forget_posts();
    for (unsigned sent = 1; sent <= 31; ++sent) {
        irdial_uplink_send();
        EXPECT_EQ(sent_sdus().size(), 1u);
        const std::vector<PeerEvent> events = peer_events();
        if (sent == 29) {
            EXPECT_EQ(events, (std::vector<PeerEvent>{ev(0xC00D)})) << "2 left";
        } else {
            EXPECT_EQ(events, std::vector<PeerEvent>{}) << sent << " sent";
        }
    }
    // Without credit the entry waits for the retry timer.
    tinytp.send_credit = 0;
    peer_data(ta, text("z"));
    forget_posts();
    irdial_uplink_send();
    EXPECT_EQ(irdial_fifo_entries(0), 1u);
    EXPECT_EQ(os_timer_records[IRDA_IRDIAL_TTP_TX_TIMER].state, OS_TIMER_RUNNING);
    EXPECT_GT(os_timer_read(IRDA_IRDIAL_TTP_TX_TIMER), 90u);
    tinytp.send_credit = 1;
    irdial_uplink_send();
    EXPECT_EQ(sent_sdus(), (std::vector<Bytes>{text("z")}));
    ta_delete(ta);
    irdial_reset();
    kt::finish();
}

// Peer data: more than 3 waiting stop TinyTP (once); delivery resumes it.
void downlink_flow_scenario() {
    TerminalAdapter* ta = command_mode();
    ooc_send0(ta, 0xC014);  // the adapter suspended: it cannot receive
    peer_events();
    const std::uint16_t stops = tinytp.stats.flow_stops;
    for (std::uint8_t i = 1; i <= 5; ++i) {
        irdial_rx(&i, 1);
        if (i == 3) EXPECT_EQ(tinytp.flow_stopped, 0) << "3 waiting";
        if (i == 4) EXPECT_EQ(tinytp.flow_stopped, 1) << "4 waiting";
    }
    EXPECT_EQ(tinytp.stats.flow_stops, stops + 1) << "stopped once";
    forget_posts();
    irdial_downlink_deliver();
    EXPECT_EQ(os_timer_records[IRDA_IRDIAL_DCE_TX_TIMER].state, OS_TIMER_RUNNING) << "retried later";
    EXPECT_EQ(peer_events(), std::vector<PeerEvent>{});
    ooc_send0(ta, 0xC013);  // resumed
    pump();
    EXPECT_EQ(tinytp.flow_stopped, 0);
    EXPECT_EQ(peer_events(), (std::vector<PeerEvent>{data_ev({1}), data_ev({2}), data_ev({3}), data_ev({4}),
                                                    data_ev({5})}));
    ta_delete(ta);
    irdial_reset();
    kt::finish();
}

// The peer's disconnect and the port's end free what the FIFOs held.
void ends_scenario() {
    const std::uint32_t blocks = kt::live_blocks();
    TerminalAdapter* ta = command_mode();
    ooc_send0(ta, 0xC014);
    for (std::uint8_t i = 1; i <= 3; ++i) irdial_rx(&i, 1);
    tinytp.send_credit = 0;
    peer_data(ta, text("\r\nOK\r\n"));
    EXPECT_EQ(irdial_fifo_entries(0), 1u);
    irdial_disconnect_indication();
    EXPECT_EQ(taken(IRDA_MGR_TASK), (std::vector<SimWord>{IRDA_MGR_IRDIAL_ENDED}));
    EXPECT_FALSE(irdial_active());
    ta_delete(ta);
    EXPECT_EQ(taken(IRDA_MGR_TASK), (std::vector<SimWord>{IRDA_MGR_IRDIAL_ENDED})) << "the port's end";
    irlap_txq_flush();
    peer_events();
    forget_posts();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrDial, InitialCommand) { run(initial_command_scenario); }
TEST(IrDial, InitialCommandOnLine0) { run(line0_scenario); }
TEST(IrDial, CommandModeResults) { run(command_mode_scenario); }
TEST(IrDial, CarrierLoss) { run(carrier_scenario); }
TEST(IrDial, UplinkFlow) { run(uplink_flow_scenario); }
TEST(IrDial, DownlinkFlow) { run(downlink_flow_scenario); }
TEST(IrDial, EndsFreeTheFifos) { run(ends_scenario); }

}  // namespace irdial_test
