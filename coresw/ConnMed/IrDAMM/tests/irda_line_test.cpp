// The physical layer in a started phone OS: frames through the HAL and the
// SIR driver onto the simulated infrared line and back from a peer thread,
// IRDA_TASK's events and timer messages, the receive gate and the MIR
// driver at register level. Each case runs in IRDA_TASK itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/fatal.h"
#include "irda_hal.h"
#include "irda_harness.h"
#include "irda_sir.h"
#include "irda_tasks.h"
#include "irda_user_calls.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "ctsi.h"
#include "hw_irq.h"
#include "kavo_interrupt.h"
#include "kavo_irda_line.h"
#include "kavo_ports.h"
#include "kernel_harness.h"
#include "kestle.h"
#include "os_hw.h"
#include "simulation.h"

namespace irda_line_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// What the phone sends, frame by frame (a frame ends with the EOF).
struct Tap {
    std::mutex lock;
    std::condition_variable changed;
    Bytes bytes;
    std::vector<Bytes> frames;
};
Tap tap;

void on_byte(std::uint8_t byte, void*) {
    std::lock_guard<std::mutex> hold(tap.lock);
    tap.bytes.push_back(byte);
    if (byte == SIR_EOF) {
        tap.frames.push_back(tap.bytes);
        tap.bytes.clear();
    }
    tap.changed.notify_all();
}

std::size_t frames_seen() {
    std::lock_guard<std::mutex> hold(tap.lock);
    return tap.frames.size();
}

Bytes frame_at(std::size_t i) {
    std::lock_guard<std::mutex> hold(tap.lock);
    return i < tap.frames.size() ? tap.frames[i] : Bytes{};
}

Bytes encode(const Bytes& data) {
    Bytes out(2 * data.size() + 8);
    out.resize(sir_frame_encode(0, data.data(), out.data(), static_cast<std::uint16_t>(data.size())));
    return out;
}

Bytes decode(const Bytes& raw) {
    Bytes out(IRDA_DECODE_CAPACITY);
    out.resize(sir_frame_decode(raw.data(), IRDA_DECODE_CAPACITY, out.data(), static_cast<std::uint16_t>(raw.size())));
    return out;
}

// Puts bytes on the line from a thread of the peer's own, as a peer beside
// the phone does; returns what the line carried.
std::size_t peer_put(const Bytes& bytes) {
    std::size_t carried = 0;
    std::thread peer([&] { carried = kavo_irda_line_put(bytes.data(), bytes.size()); });
    peer.join();
    return carried;
}

// Waits for the next event other than 0 of IRDA_TASK.
std::uint32_t next_event() {
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t e = irda_event_get();
        if (e != 0) return e;
    }
    return 0;
}

// The port open at 9600 bit/s with the tap attached.
void open_sir() {
    kavo_system_type_store(1);
    kavo_irda_line_reset();
    kavo_irda_line_attach(on_byte, nullptr);
    ASSERT_EQ(irda_hal_power_up(), 1);
    EXPECT_EQ(irda_hal_state_get(), IRDA_HAL_OPEN);
    irda_hal_speed_set(SIR_SPEED_9600);
    ASSERT_EQ(irda_hal_state_get(), IRDA_HAL_SIR);
    EXPECT_EQ(kavo_irda_line_carrying(), 1);
}

irda_frame make_frame(const Bytes& data, std::uint8_t kind = IRLAP_RR_RSP) {
    irda_frame f{};
    f.kind = kind;
    f.bofs = 1;
    f.start = 0;
    f.length = static_cast<std::uint16_t>(data.size());
    std::copy(data.begin(), data.end(), f.data);
    return f;
}

void (*current)() = nullptr;

// IRDA_TASK's entry: the scenario, then the end (a failed assertion in it
// returns early and ends the run too).
void scenario_task() {
    current();
    kt::finish();
    for (;;) os_msg_receive();
}

void run(void (*scenario)()) {
    current = scenario;
    kt::Tables t;
    irda_test::timers(t);
    irda_test::tasks(t, scenario_task, nullptr);
    kt::resume_order({IRDA_TASK});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// Waits in IRDA_TASK (letting the interrupts run) until `done`.
template <class Pred>
bool phone_wait(Pred done) {
    return kt::wait_until([&] {
        os_schedule();
        return done();
    });
}

// ---- Scenarios ----

void frame_out_and_delay_after_tx() {
    EXPECT_EQ(os_msg_receive(), IRDA_MSG_START);
    open_sir();
    irda_hal_tx_notify_set(1);
    irda_frame f = make_frame({0x03, 0x71, 0x7D, 0xC0});
    EXPECT_EQ(irda_hal_tx(&f), 0);
    ASSERT_TRUE(phone_wait([] { return frames_seen() == 1; }));
    const Bytes sent = frame_at(0);
    EXPECT_EQ(sent, encode({0x03, 0x71, 0x7D, 0xC0}));
    EXPECT_EQ(decode(sent), (Bytes{0x03, 0x71, 0x7D, 0xC0}));

    // The completion (214 through the FIQ queue) starts the 3-tick delay;
    // its expiry is the one event 98.
    EXPECT_EQ(os_msg_receive(), IRDA_TIMER_MSG_BASE + IRDA_DELAY_AFTER_TX_TIMER);
    std::uint32_t started = 0;
    {
        // The clock stands from the start to the read: a tick between them
        // on a loaded machine would leave 2.
        kt::ClockHold hold;
        EXPECT_EQ(irda_timer_to_event(IRDA_TIMER_MSG_BASE + IRDA_DELAY_AFTER_TX_TIMER), 0u);
        started = os_hw_time_ms_get();
        EXPECT_EQ(os_timer_read(IRDA_DELAY_AFTER_TX_TIMER), 3);
    }
    EXPECT_EQ(irda_event_get(), IRDA_EV_TX_DELAY_DONE);
    EXPECT_GE(os_hw_time_ms_get() - started, 10u);  // 2 to 3 ticks of 5 ms, by the tick's phase
    EXPECT_EQ(sir_tx_busy_get(), 0);

    // Frames the HAL refuses, each with its assertion: no BOF, longer than
    // an IrLAP frame (514 bytes is the limit), or no driver chosen.
    struct Refused {
        const char* name;
        std::uint8_t bofs;
        std::uint16_t length;
        bool open;
        unsigned reports;
    } refused[] = {
        {"no BOF", 0, 2, true, 1},
        {"515 bytes", 1, 515, true, 1},
        {"514 bytes", 1, 514, true, 0},
        {"closed", 1, 2, false, 1},
    };
    irda_hal_tx_notify_set(0);
    for (const Refused& r : refused) {
        if (!r.open) irda_hal_close();
        irda_frame big = make_frame(Bytes(r.length > IRLAP_FRAME_MAX ? IRLAP_FRAME_MAX : r.length, 0x55));
        big.bofs = r.bofs;
        big.length = r.length;
        const std::size_t frames = frames_seen();
        const unsigned long before = host::assert_report_count();
        irda_hal_tx(&big);
        EXPECT_EQ(host::assert_report_count() - before, r.reports) << r.name;
        if (r.reports == 0) {
            ASSERT_TRUE(phone_wait([&] { return frames_seen() == frames + 1; })) << r.name;
            EXPECT_EQ(decode(frame_at(frames)), Bytes(514, 0x55));
        }
    }

    // A send while the last one is still marked busy is not started, and
    // clears the mark (a stuck send is not refused for ever).
    open_sir();
    const Bytes framed = encode({0x03, 0x11});
    const std::size_t frames = frames_seen();
    EXPECT_EQ(sir_tx_start(framed.data(), static_cast<std::uint16_t>(framed.size())), 0);
    EXPECT_EQ(sir_tx_busy_get(), 1);
    EXPECT_EQ(sir_tx_start(framed.data(), static_cast<std::uint16_t>(framed.size())), 1);
    EXPECT_EQ(sir_tx_busy_get(), 0);
    EXPECT_EQ(frames_seen(), frames + 1);  // the first one only
    irda_hal_close();
    EXPECT_EQ(kavo_irda_line_carrying(), 0);
    kavo_irda_line_detach();
}

void frame_in_to_event_99() {
    EXPECT_EQ(os_msg_receive(), IRDA_MSG_START);
    open_sir();
    irlap_vars.min_turnaround = 0;
    // A frame from the peer: 103 through the delayed call, event 99, then
    // the decode and the classifier.
    const Bytes xid = {0xFF, 0x3F, 0x01, 0x11, 0x22, 0x33, 0x44, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01};
    const Bytes raw = encode(xid);
    EXPECT_EQ(peer_put(raw), raw.size());
    EXPECT_EQ(next_event(), IRDA_EV_RX_FRAME);
    const std::uint8_t* buffer = nullptr;
    EXPECT_EQ(irda_hal_rx_pending(&buffer), raw.size());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Bytes(buffer, buffer + raw.size()), raw);
    irlap_rx.received = 0;
    irda_hal_rx_process();
    EXPECT_EQ(irlap_rx.received, 1);
    EXPECT_EQ(irda_hal_rx_pending(nullptr), 0);
    // The classifier's code is posted to IRDA_TASK.
    EXPECT_EQ(irda_event_get(), IRLAP_C_XID_CMD);

    // An odd frame: the DMA counts whole 16-bit units, the EOF falls out of
    // the count and the driver puts it back.
    Bytes odd_data = {0x03, 0x93, 0x01};
    Bytes odd = encode(odd_data);
    if (odd.size() % 2 == 0) {
        odd_data.push_back(0x02);
        odd = encode(odd_data);
    }
    ASSERT_EQ(odd.size() % 2, 1u);
    irda_hal_rx_enable(1);
    EXPECT_EQ(peer_put(odd), odd.size());
    EXPECT_EQ(next_event(), IRDA_EV_RX_FRAME);
    EXPECT_EQ(irda_hal_rx_pending(&buffer), odd.size());
    EXPECT_EQ(decode(Bytes(buffer, buffer + odd.size())), odd_data);
    irda_hal_rx_process();

    // A full block without the frame-end character completes by the DMA
    // count and reaches the HAL with 0xC1 appended.
    irda_hal_rx_enable(1);
    EXPECT_EQ(peer_put(Bytes(1024, 0x11)), 1024u);
    EXPECT_EQ(next_event(), IRDA_EV_RX_FRAME);
    EXPECT_EQ(irda_hal_rx_pending(&buffer), 1025);
    EXPECT_EQ(buffer[1023], 0x11);
    EXPECT_EQ(buffer[1024], SIR_EOF);
    irda_hal_rx_process();  // no frame in it: dropped, reception allowed again
    EXPECT_EQ(irda_hal_rx_pending(nullptr), 0);

    // Two frames in one go: the second comes while the first waits for
    // IRDA_TASK and is not taken in, nor does it overwrite the first.
    irda_hal_rx_enable(1);
    const Bytes first = encode({0x03, 0x93, 0xA1, 0xA2});
    Bytes both = first;
    const Bytes second = encode({0x03, 0x93, 0xB1, 0xB2});
    both.insert(both.end(), second.begin(), second.end());
    const unsigned completions = sir_rx_count_get();
    EXPECT_EQ(peer_put(both), both.size());
    EXPECT_EQ(next_event(), IRDA_EV_RX_FRAME);
    ASSERT_TRUE(phone_wait([&] { return sir_rx_count_get() >= completions + 2; }));
    EXPECT_EQ(irda_hal_rx_pending(&buffer), first.size());
    EXPECT_EQ(Bytes(buffer, buffer + first.size()), first);
    irda_hal_rx_process();

    // Transceiver off: nothing is carried.
    irda_hal_close();
    EXPECT_EQ(peer_put(raw), 0u);
    // Opened again: no transfer into the freed buffers runs until a speed
    // starts the port, the same speed as before included.
    ASSERT_EQ(irda_hal_power_up(), 1);
    EXPECT_EQ(kavo_irda_line_carrying(), 1);
    EXPECT_EQ(peer_put(raw), 0u);
    irda_hal_speed_set(SIR_SPEED_9600);
    EXPECT_EQ(irda_hal_state_get(), IRDA_HAL_SIR);
    EXPECT_EQ(peer_put(raw), raw.size());
    EXPECT_EQ(next_event(), IRDA_EV_RX_FRAME);
    EXPECT_EQ(irda_hal_rx_pending(nullptr), raw.size());
    irda_hal_close();
    EXPECT_EQ(irda_hal_rx_pending(nullptr), 0);
    kavo_irda_line_detach();
}

// The port started again (the speed switch once a UA is out) while a frame
// has ended and its interrupt is not taken yet: the restarted receiver's
// buffer, which holds what an earlier frame left in it, is not handed over
// with that frame's length. The frame goes with the stopped transfer; the
// next one arrives whole.
void frame_pending_over_a_port_restart() {
    EXPECT_EQ(os_msg_receive(), IRDA_MSG_START);
    open_sir();
    irlap_vars.min_turnaround = 0;
    // An earlier link's polls in every buffer of the ring (the classifier
    // drops them: no link here).
    const Bytes old_poll = encode({0x43, 0xD1});
    for (unsigned i = 0; i < IRDA_PHY_RX_BUFFERS; ++i) {
        irda_hal_rx_enable(1);
        ASSERT_EQ(peer_put(old_poll), old_poll.size());
        ASSERT_EQ(next_event(), IRDA_EV_RX_FRAME);
        irda_hal_rx_process();
    }
    irda_hal_rx_enable(1);
    const unsigned completions = sir_rx_count_get();
    // The frame ends while IRDA_TASK has the interrupts held, and the port
    // starts again at 115200 bit/s before they run.
    hw_int_disable();
    EXPECT_EQ(peer_put(encode({0x43, 0x11})), old_poll.size());
    EXPECT_EQ(hw_irq_pending(kavo_irda_uart::kRxSource), 1);
    irda_hal_speed_set(SIR_SPEED_115200);
    hw_int_enable();
    ASSERT_TRUE(phone_wait([] { return hw_irq_pending(kavo_irda_uart::kRxSource) == 0; }));
    EXPECT_EQ(irda_hal_rx_pending(nullptr), 0);
    EXPECT_EQ(sir_rx_count_get(), completions);

    const Bytes next = encode({0x43, 0x10, 0x80, 0x11, 0x01, 0x00});
    EXPECT_EQ(peer_put(next), next.size());
    EXPECT_EQ(next_event(), IRDA_EV_RX_FRAME);
    const std::uint8_t* buffer = nullptr;
    ASSERT_EQ(irda_hal_rx_pending(&buffer), next.size());
    EXPECT_EQ(Bytes(buffer, buffer + next.size()), next);
    EXPECT_EQ(sir_rx_count_get(), completions + 1);
    irda_hal_rx_process();
    irda_hal_close();
    kavo_irda_line_detach();
}

void frame_during_turnaround_ignored() {
    EXPECT_EQ(os_msg_receive(), IRDA_MSG_START);
    open_sir();
    irlap_vars.min_turnaround = 4;
    const Bytes raw = encode({0xFF, 0x93, 0x01, 0x02});
    {
        // The clock stands while the frame is taken, so the turnaround
        // still runs when the second frame comes.
        kt::ClockHold hold;
        EXPECT_EQ(peer_put(raw), raw.size());
        EXPECT_EQ(next_event(), IRDA_EV_RX_FRAME);
        EXPECT_EQ(irda_hal_tx_allowed(), 0);
        EXPECT_EQ(os_timer_read(IRDA_MIN_TURN_TIMER), 4);
        irda_hal_rx_process();
        irda_hal_rx_enable(1);
        const unsigned completions = sir_rx_count_get();
        EXPECT_EQ(peer_put(raw), raw.size());
        ASSERT_TRUE(phone_wait([&] { return sir_rx_count_get() > completions; }));
        EXPECT_EQ(irda_hal_rx_pending(nullptr), 0);  // not taken in
    }
    // The turnaround's end opens the gate; the next frame is taken.
    EXPECT_EQ(os_msg_receive(), IRDA_TIMER_MSG_BASE + IRDA_MIN_TURN_TIMER);
    EXPECT_EQ(irda_timer_to_event(IRDA_TIMER_MSG_BASE + IRDA_MIN_TURN_TIMER), 0u);
    EXPECT_EQ(irda_hal_tx_allowed(), 1);
    irlap_vars.min_turnaround = 0;
    EXPECT_EQ(peer_put(raw), raw.size());
    EXPECT_EQ(next_event(), IRDA_EV_RX_FRAME);
    EXPECT_EQ(irda_hal_rx_pending(nullptr), raw.size());
    irda_hal_rx_process();
    irda_hal_close();
    kavo_irda_line_detach();
}

void held_rr_replaced_by_queued_frame() {
    EXPECT_EQ(os_msg_receive(), IRDA_MSG_START);
    open_sir();
    irlap_txq_init();
    irda_hal_tx_gate_set(0);
    irda_frame* rr = irlap_frame_alloc();
    ASSERT_NE(rr, nullptr);
    *rr = make_frame({0x03, 0x11}, IRLAP_RR_RSP);
    irlap_frame_transmit(rr);  // held at the closed gate
    irda_frame* info = irlap_frame_alloc();
    ASSERT_NE(info, nullptr);
    *info = make_frame({0x03, 0x10, 0xAA, 0xBB}, IRLAP_LM_SECONDARY);
    ASSERT_EQ(irlap_txq_put(info), 1);
    irlap_vars.remote_busy = 0;
    irlap_vars.fast_poll = 0;
    EXPECT_EQ(irda_timer_to_event(IRDA_TIMER_MSG_BASE + IRDA_MIN_TURN_TIMER), 0u);
    EXPECT_EQ(irlap_vars.fast_poll, IRLAP_FAST_POLL);
    ASSERT_TRUE(phone_wait([] { return frames_seen() == 1; }));
    const Bytes sent = decode(frame_at(0));
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2], 0xAA);  // the queued information frame, not the RR
    EXPECT_EQ(irlap_txq_count(), 0);
    irlap_frame_free(info);
    irda_hal_close();
    kavo_irda_line_detach();
}

void events_and_timer_messages() {
    EXPECT_EQ(os_msg_receive(), IRDA_MSG_START);
    irda_users::clear();
    struct Case {
        std::uint32_t message;
        std::uint32_t event;
    } cases[] = {
        {1, 1},       {31, 31},     {32, 32},     {38, 38},     {177, 177}, {39, 0},   {40, 0},
        {41, 0},      {52, 0},      {103, 99},    {99, 0},      {98, 0},    {107, 0},  {356, 0},
        {IRDA_TIMER_MSG_BASE + IRDA_SLOT_TIMER, 208}, {IRDA_TIMER_MSG_BASE + IRDA_SWITCH_TIMER, 213},
        {IRDA_TIMER_MSG_BASE + IRDA_MM_STATE_TIMER, 0}, {IRDA_TIMER_MSG_BASE + IRDA_GENERAL_TIMER, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(os_msg_send_no_wait(IRDA_TASK, c.message));
        EXPECT_EQ(irda_event_get(), c.event) << c.message;
    }
    // Work values run the upper layers' work inside irda_event_get.
    const std::uint32_t work[] = {41, 51, 54, 55, 89, 96, 106};
    for (std::uint32_t w : work) {
        ASSERT_TRUE(os_msg_send_no_wait(IRDA_TASK, w));
        EXPECT_EQ(irda_event_get(), 0u) << w;
    }
    // Of these users' entries IrCOMM's event and the link messages' sending
    // trace; IrDIAL's two directions and the pipe's transmit do not.
    const auto calls = irda_users::calls();
    auto has = [&](const std::string& prefix) {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(has("ircomm_event"), irda_users::traced(irda_users::User::serial));
    EXPECT_EQ(has("irzn_send_segments"), irda_users::traced(irda_users::User::pipe));
    // Timers that IRDA_TASK owns and this layer never starts still reach
    // the machine as event 0 when they run out.
    os_timer_start(IRDA_GENERAL_TIMER, 1);
    os_timer_start(IRDA_MM_STATE_TIMER, 1);
    EXPECT_EQ(irda_event_get(), 0u);
    EXPECT_EQ(irda_event_get(), 0u);
    // The field-test report runs and restarts its 100-tick timer. The
    // phone's clock stands meanwhile: on a loaded machine a tick came
    // between the restart and the read.
    irda_users::clear();
    {
        kt::ClockHold hold;
        EXPECT_EQ(irda_timer_to_event(IRDA_TIMER_MSG_BASE + IRDA_FTD_TIMER), 0u);
        EXPECT_EQ(os_timer_read(IRDA_FTD_TIMER), 100);
        os_timer_stop(IRDA_FTD_TIMER);
    }
    EXPECT_EQ(irda_users::calls(), irda_users::expect({"ftd_report"}));
}

// The power report built last, and the count so far.
Bytes power_report(unsigned* count) {
    Bytes m(12);
    *count = irda_phy_power_report_last(m.data());
    return m;
}

void mir_at_register_level() {
    EXPECT_EQ(os_msg_receive(), IRDA_MSG_START);
    kavo_system_type_store(1);
    const std::uint32_t blocks = kt::live_blocks();
    ASSERT_EQ(irda_hal_power_up(), 1);
    const unsigned starts = irda_mir_start_count();
    {
        // The clock stands until the driver's 80-tick timer is read.
        kt::ClockHold hold;
        irda_hal_speed_set(IRDA_HAL_SPEED_MIR);
        irda_hal_speed_set(IRDA_HAL_SPEED_MIR);
        EXPECT_EQ(irda_mir_start_count(), starts + 1);
        EXPECT_EQ(irda_hal_state_get(), IRDA_HAL_MIR);
        EXPECT_EQ(irda_phy_power_mode_get(), 4);
        const std::uint16_t row[5] = {0xA6, 0x66, 0x44, 2, 2};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kMirClock[i]), row[i]) << i;
        EXPECT_EQ(os_timer_read(IRDA_HAL_TIMER), 80);
    }

    // 256 is stored and nothing else: the driver stays, a restart does nothing.
    irda_hal_speed_set(IRDA_HAL_SPEED_FIR);
    EXPECT_EQ(irda_hal_state_get(), IRDA_HAL_MIR);
    EXPECT_EQ(irda_hal_speed_get(), IRDA_HAL_SPEED_FIR);
    EXPECT_EQ(irda_mir_start_count(), starts + 1);
    simulation_reg_write16(kavo_irda_uart::kMirClock[0], 0);
    irda_hal_rx_restart();
    EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kMirClock[0]), 0);
    irda_hal_speed_set(IRDA_HAL_SPEED_MIR);  // back to MIR: already in MIR mode
    EXPECT_EQ(irda_mir_start_count(), starts + 1);
    irda_hal_rx_restart();
    EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kMirClock[0]), 0xA6);

    // An odd frame: three 16-bit units with the odd bit give 5 bytes.
    irlap_vars.min_turnaround = 0;
    irda_hal_rx_enable(1);
    irda_hal_tx_gate_set(1);
    struct Case {
        std::uint16_t units;
        bool odd;
        std::uint16_t length;
    } cases[] = {{3, true, 5}, {3, false, 6}, {1, true, 1}};
    for (const Case& c : cases) {
        asic_cell_put(kestle::MIfCh1CountR, c.units);
        asic_cell_put(kavo_irda_uart::kMirStatus, c.odd ? kavo_irda_uart::kMirOdd : 0);
        irda_mir_rx_done();
        EXPECT_EQ(irda_hal_rx_pending(nullptr), c.length) << c.units << " " << c.odd;
        // 103 is posted through the delayed call.
        EXPECT_EQ(next_event(), IRDA_EV_RX_FRAME);
        irda_hal_rx_process();  // garbage: dropped, reception allowed again
        irda_hal_rx_enable(1);
    }

    // A transmission: FCS appended (complemented, low byte first), one
    // refused while busy.
    irda_frame f = make_frame({0x01, 0x02, 0x03});
    EXPECT_EQ(irda_hal_tx(&f), 1);
    EXPECT_EQ(irda_mir_tx_busy_get(), 1);
    EXPECT_EQ(irda_hal_tx(&f), 0);
    const std::uint8_t* out = irda_phy_mem_buffer_get(1) + IRDA_PHY_DATA_OFFSET;
    Bytes checked(5);
    EXPECT_EQ(irda_mir_fcs_check(out, 522, checked.data(), 5), 3);
    EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kMirData), 0x0102);
    irda_mir_tx_done();
    EXPECT_EQ(irda_mir_tx_busy_get(), 0);
    os_timer_stop(IRDA_HAL_TIMER);

    // Back to SIR: a different speed starts the SIR port.
    irda_hal_speed_set(SIR_SPEED_115200);
    EXPECT_EQ(irda_hal_state_get(), IRDA_HAL_SIR);
    EXPECT_EQ(irda_phy_power_mode_get(), 3);
    EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kDivisor), 0x200E);
    EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kFrameEnd), SIR_EOF);
    // A restart writes the current speed's divisor again.
    simulation_reg_write16(kavo_irda_uart::kDivisor, 0);
    irda_hal_rx_restart();
    EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kDivisor), 0x200E);
    // The reset returns to 9600 bit/s with no turnaround.
    irlap_vars.min_turnaround = 7;
    irda_hal_speed_reset();
    EXPECT_EQ(irda_hal_speed_get(), SIR_SPEED_9600);
    EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kDivisor), 0x40A9);
    EXPECT_EQ(irlap_vars.min_turnaround, 0);
    irda_hal_close();
    EXPECT_EQ(irda_hal_state_get(), IRDA_HAL_CLOSED);
    EXPECT_EQ(irda_phy_power_mode_get(), 0);
    // The physical-layer memory and the power reports are all released.
    EXPECT_EQ(kt::live_blocks(), blocks);
}

// The power report: link header with resource 0x17 and length 6, then 0,
// 0x19, 4 and the level of the mode; an unknown mode is stored as 4.
void power_reports() {
    EXPECT_EQ(os_msg_receive(), IRDA_MSG_START);
    struct Case {
        std::uint8_t mode;
        std::uint8_t stored;
        std::uint8_t level;
    } cases[] = {{0, 0, 0}, {3, 3, 75}, {4, 4, 100}, {5, 5, 100}, {1, 4, 100}, {2, 4, 100}, {6, 4, 100}};
    const std::uint32_t blocks = kt::live_blocks();
    for (const Case& c : cases) {
        unsigned before = 0, after = 0;
        power_report(&before);
        irda_phy_power_report(c.mode);
        const Bytes m = power_report(&after);
        EXPECT_EQ(after, before + 1);
        EXPECT_EQ(m, (Bytes{0, 0, 0, 0x17, 6, 0, 0, 0, 0, 0x19, 4, c.level})) << int(c.mode);
        EXPECT_EQ(irda_phy_power_mode_get(), c.stored) << int(c.mode);
    }
    // Not taken by the link layer (none runs here): freed again.
    EXPECT_EQ(kt::live_blocks(), blocks);
}

void loopback_self_test() {
    EXPECT_EQ(os_msg_receive(), IRDA_MSG_START);
    kavo_system_type_store(1);
    kavo_irda_line_reset();
    kavo_irda_line_attach(on_byte, nullptr);
    // Not run while the port is in use, nor while the UART shows bits 1
    // and 2 (its state after reset).
    ASSERT_EQ(irda_hal_power_up(), 1);
    asic_cell_put(kavo_irda_uart::kStatus, 0);
    EXPECT_EQ(sir_loopback_test(2, 10), 0);
    EXPECT_EQ(irda_hal_state_get(), IRDA_HAL_OPEN);
    irda_hal_close();
    asic_cell_put(kavo_irda_uart::kStatus, 0x0006);
    EXPECT_EQ(sir_loopback_test(2, 10), 0);
    EXPECT_EQ(frames_seen() + tap.bytes.size(), 0u);
    // Run: the test words go out on the line one per period; nothing comes
    // back on this line, so the test fails and leaves the port closed.
    asic_cell_put(kavo_irda_uart::kStatus, 0);
    EXPECT_EQ(sir_loopback_test(3, 10), 0);
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        EXPECT_EQ(tap.bytes, (Bytes{0x69, 0x69, 0x69}));
        tap.bytes.clear();
    }
    EXPECT_EQ(irda_hal_state_get(), IRDA_HAL_CLOSED);
    EXPECT_EQ(kavo_irda_line_carrying(), 0);
    // The sense timer's expiries of the waits stay out of IRDA_TASK's queue:
    // the next event is the one posted now, and none comes once the phone's
    // time has passed the end of the last wait (a timer that reads 0 can
    // still be waiting for its expiry to be taken off the list).
    ASSERT_TRUE(os_msg_send_no_wait(IRDA_TASK, IRDA_EV_RESET));
    EXPECT_EQ(irda_event_get(), IRDA_EV_RESET);
    os_timer_start(IRDA_DELAY_AFTER_TX_TIMER, 4);
    EXPECT_EQ(os_msg_receive(), IRDA_TIMER_MSG_BASE + IRDA_DELAY_AFTER_TX_TIMER);
    EXPECT_EQ(os_timer_read(IRDA_SENSE_TIMER), 0);
    kavo_irda_line_detach();
}

// A surface before the transceiver: every first test word comes back as
// the UART's receive interrupt (source 20), the second never does. Such a
// surface answers within the word's own bit times, long before the driver's
// wait of a period ends. Here the answer is taken once the FIQ thread has
// had a turn of the host and IRDA_TASK has reached a scheduling point, and
// the phone's clock runs on meanwhile: on a loaded machine an answer came
// after its period had run out, too late for the count, or after the second
// phase had started its own. So the phone's clock stands from the echo until
// the handler has taken the answer (the source's status bit clear again; the
// task that waits goes on only once the handler has ended), and a watcher
// thread beside the surface lets it go on then.
std::mutex echo_lock;
std::vector<std::thread> echo_watchers;

bool loop_source_set() {
    const hw_irq_source* s = hw_irq_source_get(kavo_irda_uart::kLoopSource);
    return (asic_cell_get(s->group == 0 ? CTSIIIDR1 : CTSIIIDR2) & s->mask) != 0;
}

void echo_first_word(std::uint8_t byte, void*) {
    if (byte != 0x69) return;
    auto hold = std::make_unique<kt::ClockHold>();
    const hw_irq_source* s = hw_irq_source_get(kavo_irda_uart::kLoopSource);
    asic_cell_set_bits(s->group == 0 ? CTSIIIDR1 : CTSIIIDR2, static_cast<std::uint16_t>(s->mask));
    {
        std::lock_guard<std::mutex> held(echo_lock);
        echo_watchers.emplace_back([hold = std::move(hold)]() mutable {
            kt::wait_until([] { return !loop_source_set(); });
            hold.reset();
        });
    }
    kavo_interrupt_raise(FIQInterruptHandle, 1);
}

void loopback_passes_with_an_echo() {
    EXPECT_EQ(os_msg_receive(), IRDA_MSG_START);
    kavo_system_type_store(1);
    kavo_irda_line_reset();
    kavo_irda_line_attach(echo_first_word, nullptr);
    asic_cell_put(kavo_irda_uart::kStatus, 0);
    EXPECT_EQ(sir_loopback_test(4, 10), 1);
    {
        std::lock_guard<std::mutex> held(echo_lock);
        EXPECT_EQ(echo_watchers.size(), 4u);
        for (std::thread& w : echo_watchers) w.join();
        echo_watchers.clear();
    }
    EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kControl2), 2);
    EXPECT_EQ(irda_hal_state_get(), IRDA_HAL_CLOSED);
    EXPECT_EQ(kavo_irda_line_carrying(), 0);
    kavo_irda_line_detach();
}

}  // namespace

TEST(IrdaLine, LoopbackSelfTest) { run(loopback_self_test); }
TEST(IrdaLine, LoopbackPassesWithAnEcho) { run(loopback_passes_with_an_echo); }
TEST(IrdaLine, FrameOutThenEvent98AfterTheDelay) { run(frame_out_and_delay_after_tx); }
TEST(IrdaLine, FramesInReachIrdaTaskAsEvent99) { run(frame_in_to_event_99); }
TEST(IrdaLine, FrameDuringTurnaroundIgnored) { run(frame_during_turnaround_ignored); }
TEST(IrdaLine, FramePendingOverAPortRestartIsNotTakenFromTheNewBuffer) { run(frame_pending_over_a_port_restart); }
TEST(IrdaLine, HeldRrReplacedByQueuedFrame) { run(held_rr_replaced_by_queued_frame); }
TEST(IrdaTaskEvents, MessagesAndTimersToEvents) { run(events_and_timer_messages); }
TEST(IrdaMirDriver, RegisterLevel) { run(mir_at_register_level); }
TEST(IrdaPhyPower, ReportsPerMode) { run(power_reports); }

}  // namespace irda_line_test
