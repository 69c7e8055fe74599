// The SIM link layer and its character driver as tasks on a kernel of the
// test's own, each scenario in a process of its own: SIM_L2_TASK runs the
// link layer; a task in SIM_UPL_TASK's place plays the upper layer (it
// sends the activations and commands and reads the answers); a task in
// SIM_SERVER_TASK's place keeps the simple events; a card task in the
// simulator task's place answers every transmit record of the driver with
// the next bytes of its script, through the driver's receive, as the
// simulated card's link does. The timers are the phone's own rows. Every
// wait is for a message, bounded by the scenario's time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "cm_taskloop.h"
#include "kernel_harness.h"
#include "mon_trace_capture.h"
#include "os.h"
#include "os_mem.h"
#include "sim_drv.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_number.h"

namespace sim_l2_phone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Chunks = std::vector<Bytes>;

constexpr os_task_id kCardTask = 31;
constexpr SimWord kGo = 1;
constexpr SimWord kReachable = 2;

// ---- The card ----

std::mutex g_lock;
std::deque<Chunks> g_script;   // one entry per transmit record; none left: silent
std::deque<Chunks> g_pending;  // taken by the card task
std::vector<Bytes> g_transmits;  // {kind, bytes} of every record

const Bytes kReset = {3, 1};

Bytes Data(const Bytes& bytes) {
    Bytes b{1};
    b.insert(b.end(), bytes.begin(), bytes.end());
    return b;
}

void Script(std::initializer_list<Chunks> steps) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (const Chunks& c : steps) g_script.push_back(c);
}

std::vector<Bytes> Transmits() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> t = g_transmits;
    g_transmits.clear();
    return t;
}

void Transmit(const std::uint8_t* record, std::uint32_t length) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_transmits.emplace_back(record + 2, record + length);
    Chunks answer;
    if (!g_script.empty()) {
        answer = g_script.front();
        g_script.pop_front();
    }
    if (answer.empty()) return;  // silent
    g_pending.push_back(answer);
    EXPECT_TRUE(os_msg_send_no_wait(kCardTask, kGo));
}

void CardTask() {
    for (;;) {
        os_msg_receive();
        Chunks answer;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (g_pending.empty()) continue;
            answer = g_pending.front();
            g_pending.pop_front();
        }
        for (const Bytes& chunk : answer) {
            Bytes block(3 + chunk.size());
            const auto n = static_cast<std::uint16_t>(chunk.size());
            std::memcpy(block.data(), &n, 2);
            block[2] = 1;
            std::copy(chunk.begin(), chunk.end(), block.begin() + 3);
            sim_drv_receive(block.data(), static_cast<std::uint32_t>(block.size()));
        }
    }
}

// ---- SIM_SERVER_TASK's place: the simple events ----

std::vector<std::uint32_t> g_events;  // the argument of every 0x527B

std::vector<std::uint32_t> Events() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_events;
}

void ServerTask() {
    for (;;) {
        auto* e = reinterpret_cast<CM_SimpleEvent*>(os_msg_receive());
        if (!os_block_known(e)) continue;
        const std::uint16_t word = e->word;
        const auto arg = static_cast<std::uint32_t>(e->args[0]);
        os_block_dealloc(e);
        if (word != sim_event_word(0x127B, 1)) continue;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_events.push_back(arg);
        }
        if (arg == SIM_CARD_REACHABLE) os_fastmsg_send_no_wait(SIM_UPL_TASK, kReachable);
    }
}

// ---- The upper layer's side ----

bool g_startup_pending = true;
std::vector<bool> g_session_resets;

void Hooks() {
    sim_l2_upper_hooks h;
    h.startup_pending = [] { return g_startup_pending; };
    h.card_phase = []() -> std::uint8_t { return 2; };
    h.service_data_read = [] { return true; };
    h.session_reset = [](bool was_active) { g_session_resets.push_back(was_active); };
    sim_l2_upper_hooks_set(h);
}

void Control(std::uint8_t kind) {
    auto* r = static_cast<std::uint8_t*>(os_block_alloc(SIM_L2_RECORD_SIZE));
    std::memset(r, 0, SIM_L2_RECORD_SIZE);
    r[4] = kind;
    os_msg_send_wait(SIM_L2_TASK, reinterpret_cast<SimWord>(r));
}

void Command(const Bytes& apdu) {
    auto* r = static_cast<std::uint8_t*>(os_block_alloc(SIM_L2_RECORD_SIZE));
    std::memset(r, 0, SIM_L2_RECORD_SIZE);
    const auto length = static_cast<std::uint16_t>(apdu.size());
    std::memcpy(r + 2, &length, 2);
    r[4] = SIM_L2_COMMAND;
    std::memcpy(r + 5, apdu.data(), apdu.size());
    os_msg_send_wait(SIM_L2_TASK, reinterpret_cast<SimWord>(r));
}

struct Answer {
    std::uint16_t code;
    Bytes block;
};

// The next message of the fast queue: an answer block, or the constant
// card-lost message.
Answer Next() {
    os_fastmsg_select();
    const SimWord w = os_msg_receive();
    auto* b = reinterpret_cast<std::uint8_t*>(w);
    Answer a{};
    if (w == kReachable) return {0xFFFF, {}};
    if (os_block_known(b)) {
        a.block.assign(b, b + os_block_requested_size(b));
        if (a.block.size() >= 2) std::memcpy(&a.code, b, 2);
        os_block_dealloc(b);
    } else {
        std::memcpy(&a.code, b, 2);
    }
    return a;
}

std::uint16_t Code() { return Next().code; }

// The normal queue: message 4620 and its length, or none.
std::vector<std::uint8_t> Notices() {
    std::vector<std::uint8_t> lengths;
    while (os_msg_count_read() > 0) {
        auto* b = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        EXPECT_TRUE(os_block_known(b));
        if (!os_block_known(b)) continue;
        std::uint16_t id;
        std::memcpy(&id, b, 2);
        EXPECT_EQ(id, SIM_MSG_PROACTIVE_FETCH);
        lengths.push_back(b[2]);
        os_block_dealloc(b);
    }
    return lengths;
}

const Bytes kAtr = {0x3B, 0x00};

// The kernel: the three SIM tasks' places with the phone's own timer rows
// of the upper and link layers, and the card task.
int RunPhone(void (*scenario)()) {
    kt::Tables t;
    t.task(SIM_UPL_TASK, "SIM_UPL_TASK", scenario, 90, 30, 5);
    t.task(SIM_L2_TASK, "SIM_L2_TASK", sim_l2_task, 91, 30, 5);
    t.task(SIM_SERVER_TASK, "SIM_SERVER_TASK", ServerTask, 92, 30, 5);
    t.task(kCardTask, "SIM_CARD", CardTask, 95, 30, 5);
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        const os_timer_table_entry& row = os_builtin_tables.timers[i];
        if (row.owner != SIM_UPL_TASK && row.owner != SIM_L2_TASK) continue;
        t.timers[i] = row;
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
    kt::resume_order({SIM_SERVER_TASK, kCardTask, SIM_L2_TASK, SIM_UPL_TASK});
    sim_drv_reset_for_test();
    sim_drv_transmit_use(Transmit);
    sim_drv_event_sink_use(nullptr);
    sim_l2_answer_sink_use(nullptr);
    Hooks();
    const int rc = kt::run_phone(t, 120000);
    sim_drv_transmit_use(nullptr);
    sim_l2_upper_hooks_set({});
    return rc;
}

Bytes Apdu(std::uint8_t ins, std::uint8_t p3, const Bytes& data = {}) {
    Bytes a = {0xA0, ins, 0, 0, p3};
    a.insert(a.end(), data.begin(), data.end());
    return a;
}

// ---- Commands: T=0, status words, clock stop, proactive notice ----

void Exchanges() {
    Script({{kAtr}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{kReset}));
    {
        const sim_l2_view v = sim_l2_view_get();
        EXPECT_EQ(v.voltage, SIM_L2_VOLT_1V8);
        EXPECT_EQ(v.pps_state, SIM_L2_PPS_NONE);
        EXPECT_EQ(v.waiting_value, 621);
        EXPECT_EQ(sim_drv_waiting_time(), 16 * 621);
        EXPECT_EQ(sim_flags.card_active, 1);
    }

    // READ BINARY with P3 0: 256 bytes, in two blocks.
    Bytes data256(256);
    for (unsigned i = 0; i < 256; ++i) data256[i] = static_cast<std::uint8_t>(i);
    Bytes first = {0xB0};
    first.insert(first.end(), data256.begin(), data256.begin() + 100);
    Bytes second(data256.begin() + 100, data256.end());
    second.push_back(0x90);
    second.push_back(0x00);
    Script({{first, second}});
    Command(Apdu(SIM_INS_READ_BINARY, 0));
    {
        const Answer a = Next();
        ASSERT_EQ(a.code, SIM_ANS_READ_BINARY);
        sim_l2_answer_data d;
        std::memcpy(&d, a.block.data(), sizeof d);
        EXPECT_EQ(Bytes(d.bytes, d.bytes + 256), data256);
    }
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{Data(Apdu(SIM_INS_READ_BINARY, 0))}));

    // SELECT with data: the header waits for the procedure byte, then the
    // data go; 9F XX after a DF keeps the STATUS length.
    sim_flags.command_class = SIM_CMD_CLASS_SELECT_DF;
    Script({{{0xA4}}, {{0x9F, 0x16}}});
    Command(Apdu(SIM_INS_SELECT, 2, {0x7F, 0x20}));
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{Data(Apdu(SIM_INS_SELECT, 2)), Data({0x7F, 0x20})}));
    EXPECT_EQ(sim_flags.status_length, 0x16);
    sim_flags.command_class = SIM_CMD_CLASS_NONE;

    // The complement of INS: one byte per procedure byte; INS + 1: the rest.
    Script({{{0x29}}, {{0x29}}, {{0xD7}}, {{0x90, 0x00}}});
    Command(Apdu(SIM_INS_UPDATE_BINARY, 4, {1, 2, 3, 4}));
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{Data(Apdu(SIM_INS_UPDATE_BINARY, 4)), Data({1}), Data({2}),
                                               Data({3, 4})}));

    // A procedure byte that is neither INS, INS + 1 nor a complement: 30,
    // the data are not sent.
    Script({{{0x55}}});
    Command(Apdu(SIM_INS_SELECT, 2, {0x6F, 0x07}));
    EXPECT_EQ(Code(), SIM_ANS_ERROR);
    EXPECT_EQ(Transmits().size(), 1u);

    // NULL bytes before the answer; a status word in place of the data.
    Script({{{0x60, 0x60, 0xB0, 0x12}, {0x34, 0x90, 0x00}}, {{0x94, 0x04}}, {{0x98}, {0x40}}, {{0x6F, 0x00}}});
    Command(Apdu(SIM_INS_READ_BINARY, 2));
    EXPECT_EQ(Code(), SIM_ANS_READ_BINARY);
    for (std::uint16_t code : {SIM_ANS_NOT_FOUND, SIM_ANS_CHV_BLOCKED, SIM_ANS_TECHNICAL}) {
        Command(Apdu(SIM_INS_READ_BINARY, 9));
        EXPECT_EQ(Code(), code);
    }
    Transmits();

    // STATUS with the service data read: the clock stops at the low level
    // (d14 = 0x11) after the answer, and the task lets the phone sleep
    // while it waits; the next command restarts the clock first.
    Bytes status = {0xF2, 0, 0, 0x10, 0x00, 0x7F, 0x20, 0x02, 0, 0, 0, 0, 0, 10, 0x11, 0, 0, 0, 0, 0x83, 0x8A,
                    0x83, 0x8A, 0x90, 0x00};
    Script({{status}});
    Command(Apdu(SIM_INS_STATUS, 22));
    EXPECT_EQ(Code(), SIM_ANS_STATUS);
    const sim_l2_view before = sim_l2_view_get();
    {
        const sim_l2_view& v = before;
        EXPECT_EQ(v.clock_stop_mode, 1);
        EXPECT_EQ(v.card_class, 2);
        sim_card_status s;
        sim_l2_card_status_get(&s);
        EXPECT_EQ(s.valid, 0x0F);
        EXPECT_EQ(s.attempts[0], 3);
    }
    Script({{{0xB0, 0x01, 0x90, 0x00}}});
    Command(Apdu(SIM_INS_READ_BINARY, 1));
    EXPECT_EQ(Code(), SIM_ANS_READ_BINARY);
    {
        const sim_l2_view v = sim_l2_view_get();
        EXPECT_EQ(v.clock_stops, before.clock_stops + 1);
        EXPECT_EQ(v.clock_starts, before.clock_starts + 1);
        // Released for the wait for the command and for the restart's pause.
        EXPECT_EQ(v.sleep_releases, before.sleep_releases + 2);
        EXPECT_FALSE(v.clock_stopped);
        EXPECT_TRUE(v.sleep_hold);
    }

    // 91 XX after FETCH with the notice armed: 4620 with XX, once.
    sim_l2_proactive_arm();
    Script({{{0x12, 0xD0, 0x02, 0x81, 0x03, 0x91, 0x0A}}, {{0xB0, 0x01, 0x91, 0x0A}}});
    Command(Apdu(SIM_INS_FETCH, 4));
    EXPECT_EQ(Code(), SIM_ANS_FETCH);
    EXPECT_EQ(Notices(), (std::vector<std::uint8_t>{0x0A}));
    Command(Apdu(SIM_INS_READ_BINARY, 1));
    EXPECT_EQ(Code(), SIM_ANS_READ_BINARY);
    EXPECT_TRUE(Notices().empty());
    Transmits();

    // A 1.8 V card at 1.8 V: the check confirms the voltage.
    Bytes status18 = status;
    status18[14] = 0x31;
    Script({{status18}});
    Command(Apdu(SIM_INS_STATUS, 22));
    EXPECT_EQ(Code(), SIM_ANS_STATUS);
    Control(SIM_L2_VOLTAGE_CHECK);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(sim_l2_view_get().voltage, SIM_L2_VOLT_1V8_CONFIRMED);
    {
        sim_card_status s;
        sim_l2_card_status_get(&s);
        EXPECT_EQ(s.voltage, 1);
    }
    Transmits();
    // A 3 V card at 1.8 V: the voltage check switches and activates again.
    Script({{status}});
    Command(Apdu(SIM_INS_STATUS, 22));
    EXPECT_EQ(Code(), SIM_ANS_STATUS);
    Transmits();
    Script({{kAtr}});
    Control(SIM_L2_VOLTAGE_CHECK);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{kReset}));
    EXPECT_EQ(sim_l2_view_get().voltage, SIM_L2_VOLT_3V);
    // At 3 V already: the switch is refused, the check agrees.
    Control(SIM_L2_SWITCH_3V);
    EXPECT_EQ(Code(), SIM_ANS_ERROR);
    Control(SIM_L2_VOLTAGE_CHECK);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_TRUE(Transmits().empty());

    // A short waiting time (TC2 = 0: W = 1, 16 ticks) for the silent card.
    Script({{{0x3B, 0x80, 0x40, 0x00}}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(sim_drv_waiting_time(), 16);
    // Silent during the start-up: 30; on the raw APDU path: 42.
    Command(Apdu(SIM_INS_READ_BINARY, 2));
    EXPECT_EQ(Code(), SIM_ANS_ERROR);
    sim_flags.direct_apdu = 1;
    Command(Apdu(SIM_INS_READ_BINARY, 2));
    EXPECT_EQ(Code(), SIM_ANS_DIRECT_TIMEOUT);
    sim_flags.direct_apdu = 0;
    // After the start-up: the error restart. The upper layer gets message 31,
    // the server 183; after 3 s the card is reachable again (182).
    g_startup_pending = false;
    EXPECT_TRUE(Events().empty());
    Command(Apdu(SIM_INS_READ_BINARY, 2));
    EXPECT_EQ(Code(), SIM_MSG_CARD_LOST);
    EXPECT_EQ(sim_flags.card_active, 0);
    EXPECT_EQ(sim_flags.card_reachable, 0);
    EXPECT_EQ(g_session_resets, (std::vector<bool>{true}));
    EXPECT_EQ(Code(), 0xFFFF);  // the server's 182
    // The session's end (183) and the card-removed notice (0xB7, the same
    // value), then the retry's 182.
    EXPECT_EQ(Events(), (std::vector<std::uint32_t>{SIM_CARD_SESSION_DOWN, SIM_CARD_REMOVED, SIM_CARD_REACHABLE}));
    EXPECT_EQ(sim_flags.card_active, 1);
    EXPECT_EQ(sim_flags.card_reachable, 1);
    // Card lost (13) in the command loop: the same restart.
    Control(SIM_L2_CARD_LOST);
    EXPECT_EQ(Code(), SIM_MSG_CARD_LOST);
    EXPECT_EQ(Code(), 0xFFFF);
    kt::finish();
}

TEST(SimLinkOnThePhone, ExchangesStatusWordsClockStopAndRestart) { EXPECT_EQ(RunPhone(Exchanges), 0); }

// ---- The upper layer's file information through the link layer ----

// The number records' card operations select a record file and read its
// size and record length from the GET RESPONSE, as the link layer decodes
// it: SELECT (9F 0F), then GET RESPONSE of 15 bytes.
void RecordFileInfo() {
    Script({{kAtr}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    Transmits();
    const UplCardOps ops = upl_card_ops_default();
    // EF ADN: 0x0118 bytes (10 records of 28), linear fixed.
    const Bytes response = {0x00, 0x00, 0x01, 0x18, 0x6F, 0x3A, 0x04, 0x00, 0x11, 0xF0, 0x44,
                            0x01, 0x02, 0x01, 0x1C};
    Bytes get = {SIM_INS_GET_RESPONSE};
    get.insert(get.end(), response.begin(), response.end());
    get.push_back(0x90);
    get.push_back(0x00);
    Script({{{SIM_INS_SELECT}}, {{0x9F, 0x0F}}, {get}});
    EXPECT_EQ(ops.select(ops.context, UPL_EF_ADN), SIM_ANS_OK);
    std::uint16_t size = 0;
    std::uint8_t record_length = 0;
    EXPECT_EQ(ops.ef_info(ops.context, &size, &record_length), UPL_ANS_EF_RESPONSE);
    EXPECT_EQ(size, 0x0118);
    EXPECT_EQ(record_length, 0x1C);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{Data(Apdu(SIM_INS_SELECT, 2)), Data({0x6F, 0x3A}),
                                               Data(Apdu(SIM_INS_GET_RESPONSE, 15))}));
    // A record length of 0xFF and a size with both bytes set.
    Bytes big = get;
    big[3] = 0xFF;
    big[4] = 0xFE;
    big[15] = 0xFF;
    Script({{{SIM_INS_SELECT}}, {{0x9F, 0x0F}}, {big}});
    sim_flags.current_ef = 0;
    EXPECT_EQ(ops.select(ops.context, UPL_EF_EXT1), SIM_ANS_OK);
    EXPECT_EQ(ops.ef_info(ops.context, &size, &record_length), UPL_ANS_EF_RESPONSE);
    EXPECT_EQ(size, 0xFFFE);
    EXPECT_EQ(record_length, 0xFF);
    kt::finish();
}

TEST(SimLinkOnThePhone, RecordFileInformationForTheNumberRecords) { EXPECT_EQ(RunPhone(RecordFileInfo), 0); }

// ---- Activation: voltage fallback and PPS ----

const Bytes kAtr95 = {0x3B, 0x10, 0x95};
const Bytes kPps95 = {0xFF, 0x10, 0x95, 0x7A};
const Bytes kPps94 = {0xFF, 0x10, 0x94, 0x7B};
const Bytes kPpsDefault = {0xFF, 0x00, 0xFF};

void Activations() {
    // No answer at 1.8 V: 3 V at once; the fourth silent activation in all
    // is the no-card report.
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_NO_CARD);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{kReset, kReset, kReset, kReset}));
    {
        const sim_l2_view v = sim_l2_view_get();
        EXPECT_EQ(v.voltage, SIM_L2_VOLT_3V);
        EXPECT_EQ(v.no_answer, 4);
        EXPECT_EQ(v.clock_stop_mode, 1);
        sim_card_status s;
        sim_l2_card_status_get(&s);
        EXPECT_EQ(s.voltage, 3);
    }

    // TA1 0x95 at speed level 3: FF 10 95 7A; echoed, 32 clocks per etu.
    Script({{kAtr95}, {kPps95}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{kReset, Data(kPps95)}));
    {
        sim_card_status s;
        sim_l2_card_status_get(&s);
        EXPECT_EQ(s.speed, 3);
        EXPECT_EQ(s.unanswered, 0);
        EXPECT_EQ(sim_l2_view_get().voltage, SIM_L2_VOLT_3V);  // never back to 1.8 V
    }

    // One bad answer to reset (TB1 0x21), then a good one.
    Script({{{0x3B, 0x20, 0x21}}, {kAtr}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{kReset, kReset}));
    EXPECT_EQ(sim_l2_view_get().bad_atr, 1);

    // A silent card at the PPS: two tries, then the default request; its
    // time-out at the third completes the activation at the default speed.
    Script({{kAtr95}, {}, {kAtr95}, {}, {kAtr95}, {}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{kReset, Data(kPps95), kReset, Data(kPps95), kReset,
                                               Data(kPpsDefault)}));
    {
        sim_card_status s;
        sim_l2_card_status_get(&s);
        EXPECT_EQ(s.speed, 1);
    }

    // Refused: the next activation proposes FF 10 94 7B, refused again FF 00
    // FF.
    Script({{kAtr95}, {{0xFF, 0x10, 0x95, 0x00}}, {kAtr95}, {{0xFF, 0x10, 0x94, 0x00}}, {kAtr95}, {kPpsDefault}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{kReset, Data(kPps95), kReset, Data(kPps94), kReset,
                                               Data(kPpsDefault)}));
    EXPECT_EQ(sim_l2_view_get().speed_level, 1);

    // Deactivated: a command before the next activation is an error
    // restart, and the wait goes on with the speed level kept: the refused
    // proposals are not made again.
    Control(SIM_L2_DEACTIVATE);
    Command(Apdu(SIM_INS_STATUS, 22));
    EXPECT_EQ(Code(), SIM_MSG_CARD_LOST);
    EXPECT_EQ(Code(), 0xFFFF);
    Script({{kAtr95}, {kPpsDefault}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    EXPECT_EQ(Transmits(), (std::vector<Bytes>{kReset, Data(kPpsDefault)}));
    kt::finish();
}

TEST(SimLinkOnThePhone, VoltageFallbackAndPpsNegotiation) { EXPECT_EQ(RunPhone(Activations), 0); }

// Four bad answers to reset at 1.8 V: 3 V with fresh counts; four more at
// 3 V: the error restart.
void BadAnswers() {
    const Bytes bad = {0x3B, 0x40, 0x02};  // TC1 0x02
    Script({{bad}, {bad}, {bad}, {bad}, {bad}, {bad}, {bad}, {bad}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_MSG_CARD_LOST);
    EXPECT_EQ(Transmits(), std::vector<Bytes>(8, kReset));
    EXPECT_EQ(sim_l2_view_get().voltage, SIM_L2_VOLT_3V);
    EXPECT_EQ(Code(), 0xFFFF);
    EXPECT_EQ(Events(), (std::vector<std::uint32_t>{SIM_CARD_SESSION_DOWN, SIM_CARD_REMOVED, SIM_CARD_REACHABLE}));
    Script({{kAtr}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    kt::finish();
}

TEST(SimLinkOnThePhone, FourBadAnswersToResetAtEachVoltage) { EXPECT_EQ(RunPhone(BadAnswers), 0); }

// ---- Secrets ----

// With every trace and data trace of the link layer on, no record holds the
// codes of a card holder verification or a ciphering key: not the data
// sent with VERIFY and UNBLOCK, not the RUN GSM ALGORITHM response, not EF
// Kc written or read. The headers are traced.
const Bytes kPin = {'1', '2', '3', '4'};
const Bytes kPuk = {'8', '7', '6', '5', '4', '3', '2', '1'};
const Bytes kKc = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};

bool Holds(const Bytes& data, const Bytes& secret) {
    return std::search(data.begin(), data.end(), secret.begin(), secret.end()) != data.end();
}

void Secrets() {
    mon_capture_begin();
    for (std::uint16_t component : {0x20, 0x21, 0x22, 0x23}) mon_capture_component(component, true, true);
    Script({{kAtr}});
    Control(SIM_L2_ACTIVATE);
    EXPECT_EQ(Code(), SIM_ANS_OK);
    Bytes verify = kPin;
    verify.resize(8, 0xFF);
    Script({{{0x20}}, {{0x90, 0x00}}});
    Command(Apdu(SIM_INS_VERIFY_CHV, 8, verify));
    EXPECT_EQ(Code(), SIM_ANS_OK);
    Bytes unblock = kPuk;
    unblock.insert(unblock.end(), verify.begin(), verify.end());
    // The complement: a byte at a time.
    Script({{{0xD3}}, {{0xD3}}, {{0x2C}}, {{0x90, 0x00}}});
    Command(Apdu(SIM_INS_UNBLOCK_CHV, 16, unblock));
    EXPECT_EQ(Code(), SIM_ANS_OK);
    Script({{{0x88}}, {{0x9F, 0x0C}}});
    Command(Apdu(SIM_INS_RUN_GSM_ALGORITHM, 16, Bytes(16, 0x5A)));
    EXPECT_EQ(Code(), SIM_ANS_OK);
    Bytes response = {0xC0, 0x11, 0x22, 0x33, 0x44};
    response.insert(response.end(), kKc.begin(), kKc.end());
    response.push_back(0x90);
    response.push_back(0x00);
    sim_flags.command_class = SIM_CMD_CLASS_GSM_ALGORITHM;
    Script({{response}});
    Command(Apdu(SIM_INS_GET_RESPONSE, 12));
    EXPECT_EQ(Code(), SIM_ANS_GSM_ALGORITHM);
    sim_flags.command_class = SIM_CMD_CLASS_NONE;
    sim_flags.current_ef = SIM_EF_KC;
    Bytes ef = kKc;
    ef.push_back(0x01);
    Script({{{0xD6}}, {{0x90, 0x00}}});
    Command(Apdu(SIM_INS_UPDATE_BINARY, 9, ef));
    EXPECT_EQ(Code(), SIM_ANS_OK);
    Bytes read = {0xB0};
    read.insert(read.end(), ef.begin(), ef.end());
    read.push_back(0x90);
    read.push_back(0x00);
    Script({{read}});
    Command(Apdu(SIM_INS_READ_BINARY, 9));
    EXPECT_EQ(Code(), SIM_ANS_READ_BINARY);
    sim_flags.current_ef = 0;
    // Data of no secret are traced whole.
    Script({{{0xB0, 0xC1, 0xC2, 0x90, 0x00}}});
    Command(Apdu(SIM_INS_READ_BINARY, 2));
    EXPECT_EQ(Code(), SIM_ANS_READ_BINARY);
    const std::vector<MonCaptured> traces = mon_capture_take();
    mon_capture_end();
    bool header_seen = false, data_seen = false;
    for (const MonCaptured& t : traces) {
        SCOPED_TRACE(testing::Message() << std::hex << t.id);
        EXPECT_FALSE(Holds(t.data, kPin));
        EXPECT_FALSE(Holds(t.data, kPuk));
        EXPECT_FALSE(Holds(t.data, {0xC3, 0xC4}));
        if (t.id == SIM_L2_TRACE_DATA_OUT && t.data == Apdu(SIM_INS_VERIFY_CHV, 8)) header_seen = true;
        if (t.id == SIM_L2_TRACE_DATA_IN && t.data == Bytes{0xB0, 0xC1, 0xC2, 0x90, 0x00}) data_seen = true;
    }
    EXPECT_TRUE(header_seen);
    EXPECT_TRUE(data_seen);
    kt::finish();
}

TEST(SimLinkOnThePhone, NoCodeOrKeyInTheTraces) { EXPECT_EQ(RunPhone(Secrets), 0); }

}  // namespace

}  // namespace sim_l2_phone_test
