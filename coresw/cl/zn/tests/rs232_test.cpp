// The RS232 medium and its serial driver on a booted kernel: the test task
// is RS232_TASK and serves its own queue; a test UART stands in for the
// accessory interface's FIFO, line status and transmit register; the
// terminal adapter and its pipe end point (CommPep) serve the port for a
// pipe opened on object 2, and what they and the medium send to the link is
// seen through the router's trace hook. Transmit interrupts are raised
// by calling the handler, as the hardware simulation raises none.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "ctsi.h"
#include "accif.h"
#include "commpep.h"
#include "hw_accif.h"
#include "hw_kxp.h"
#include "kavo_interrupt.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "link_task_support.h"
#include "pup.h"
#include "rs232_drv.h"
#include "rs232_media.h"
#include "simulation.h"
#include "terminal_adapter.h"

namespace rs232_test {

namespace {

// The accessory interrupt as the accessory server serves it for the data
// cable, without the server: masked and acknowledged, the hook another
// driver installed called, unmasked again.
std::atomic<unsigned long> g_acc_interrupts{0};
void AccessoryInterrupt() {
    hw_kxp_bits_write(hw_kxp_field(22, 0x2000), 1);
    hw_kxp_bits_write(hw_kxp_field(21, 0x2000), 1);
    g_acc_interrupts.fetch_add(1);
    if (void (*hook)() = rs232_accessory_callback_get()) hook();
    hw_kxp_bits_write(hw_kxp_field(22, 0x2000), 0);
}
void acc_interrupt_install() {
    hw_kxp_bits_write(hw_kxp_field(22, 0x2000), 1);
    hw_kxp_handler_register(8, AccessoryInterrupt, hw_kxp_field(21, 0x2000));
    hw_kxp_bits_write(hw_kxp_field(21, 0x2000), 1);
    hw_kxp_bits_write(hw_kxp_field(22, 0x2000), 0);
}
unsigned long acc_interrupt_count() { return g_acc_interrupts.load(); }

using namespace lt;

// ---- The test UART ----

std::mutex g_lock;
std::deque<std::uint8_t> g_rx;
Bytes g_tx;
std::uint8_t g_status = 0x0C;  // transmitter idle and empty, no line error
std::vector<Bytes> g_sent;     // link messages of this medium

unsigned UartRx(std::uint8_t* buffer) {
    std::lock_guard<std::mutex> g(g_lock);
    unsigned n = 0;
    while (n < 15 && !g_rx.empty()) {
        buffer[n++] = g_rx.front();
        g_rx.pop_front();
    }
    return n;
}
std::uint8_t UartStatus() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_status;
}
std::uint16_t UartTxPointers() { return 0; }  // an empty FIFO: 16 slots
void UartTx(const std::uint8_t* bytes, unsigned n) {
    std::lock_guard<std::mutex> g(g_lock);
    g_tx.insert(g_tx.end(), bytes, bytes + n);
}
const rs232_uart_access kTestUart = {UartRx, UartStatus, UartTxPointers, UartTx};

void Line(const Bytes& bytes) {
    std::lock_guard<std::mutex> g(g_lock);
    g_rx.insert(g_rx.end(), bytes.begin(), bytes.end());
}
std::size_t LineLeft() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_rx.size();
}
Bytes TakeTx() {
    std::lock_guard<std::mutex> g(g_lock);
    Bytes b;
    b.swap(g_tx);
    return b;
}
void Status(std::uint8_t s) {
    std::lock_guard<std::mutex> g(g_lock);
    g_status = s;
}

void Trace(std::uint8_t* m) {
    const bool ours = (zn_media(m) & 0x7F) == ZN_MEDIA_RS232 ||
                      (zn_resource(m) == ZN_MEDIA_CONTROL && m[10] == ZN_MEDIA_RS232 && (m[9] & 1) == 0);
    if (!ours) return;
    std::lock_guard<std::mutex> g(g_lock);
    g_sent.emplace_back(m, m + std::min<std::uint32_t>(zn_size(m), kmf_block_size(m)));
}

std::vector<Bytes> TakeSent() {
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<Bytes> s;
    s.swap(g_sent);
    return s;
}

// Messages sent with resource `resource` and message id `id`.
std::vector<Bytes> Sent(const std::vector<Bytes>& all, std::uint8_t resource, std::uint8_t id) {
    std::vector<Bytes> r;
    for (const Bytes& m : all) {
        if (m.size() > 9 && m[3] == resource && m[9] == id) r.push_back(m);
    }
    return r;
}

// The serial port's pipe (handle 3, opened on object 2): what its end point
// sent so far, without taking it.
constexpr std::uint8_t kPortPipe = 3;
std::vector<Bytes> PortSent(std::uint8_t id) {
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<Bytes> r;
    for (const Bytes& m : g_sent) {
        if (m.size() > 10 && m[3] == ZN_RES_PIPE && m[9] == id && m[10] == kPortPipe) r.push_back(m);
    }
    return r;
}
// Pipe statuses (0x60) of the port with class and kind.
std::vector<Bytes> PortStatus(std::uint8_t cls, std::uint8_t kind) {
    std::vector<Bytes> r;
    for (const Bytes& m : PortSent(0x60)) {
        if (m.size() > 15 && m[11] == cls && m[12] == kind) r.push_back(m);
    }
    return r;
}
void PortSentClear() { TakeSent(); }

// ---- Serving RS232_TASK's queue ----

// Handles queue words until `done` holds.
template <class Pred>
void Pump(Pred done) {
    while (!done()) rs232_task_msg(os_msg_receive());
}

void Handle(const Bytes& bytes) { rs232_task_msg(reinterpret_cast<SimWord>(Block(bytes))); }

void Control(std::uint8_t id, std::initializer_list<std::uint8_t> tail = {}) {
    Bytes r = {ZN_MEDIA_CONTROL_BYTE, 0, 0, ZN_MEDIA_CONTROL, 0, 0, 0, kSelf, 0x5C, id, ZN_MEDIA_RS232};
    r.insert(r.end(), tail);
    zn_length_set(r.data(), static_cast<std::uint16_t>(r.size() - 6));
    Handle(r);
}

// The received bytes of the FIFO go to the work block, 15 per interrupt.
void Receive() {
    while (LineLeft() > 0) rs232_rx_isr(RS232_RX_SLOT);
}

// Transmit interrupts until the queue is idle; each block's completion
// notice comes back through the FIQ message queue.
void TxRun() {
    for (int i = 0; i < 100000 && rs232_tx_busy(); ++i) {
        const rs232_drv_counters c = rs232_drv_counters_get();
        const bool block_done = c.tx_head_length != 0 && c.tx_sent >= c.tx_head_length;
        rs232_tx_isr(RS232_TX_SLOT);
        if (!block_done) continue;
        const SimWord done = rs232_local_word(RS232_LOCAL_TX_DONE);
        for (SimWord w = 0; w != done;) {
            w = os_msg_receive();
            rs232_task_msg(w);
        }
    }
    EXPECT_FALSE(rs232_tx_busy());
}

// Line data as the terminal adapter hands it over: in a block with header room.
std::uint8_t* Data(const std::string& text) {
    std::uint8_t* block = kmf_block_alloc(static_cast<std::uint32_t>(RS232_HEADER_ROOM + text.size()), true);
    std::memcpy(block + RS232_HEADER_ROOM, text.data(), text.size());
    return block + RS232_HEADER_ROOM;
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

void Idle() {
    for (;;) kmf_block_free(reinterpret_cast<std::uint8_t*>(os_msg_receive()));
}

void Setup() {
    zn_set_trace_hook(Trace);
    zn_init();
    rs232_uart_access_use(&kTestUart);
    asic_cell_put(CTSISSSR, 0x08);  // clock mode 4
}

constexpr os_task_id kTaTask = 11;
constexpr os_timer_id kTaTimer0 = 36;

void Boot(void (*scenario)()) {
    kt::Tables t;
    PhoneTables(t, Idle, 60);
    t.task(OS_TASK_ID_RS232, "RS232_TASK", scenario, 55, 40, 8);
    for (os_timer_id id : {RS232_MM_TIMER, RS232_RX_TIMER, RS232_ACI_BUSY_TIMER}) {
        t.timer(id, "RS232_TIMER", OS_TASK_ID_RS232);
    }
    // The terminal adapter's task with its guard timers.
    t.task(kTaTask, "TERMINAL_ADAPTER_TASK", TERMINAL_ADAPTER_TASK_entry, 75, 40, 20);
    for (os_timer_id id = kTaTimer0; id < kTaTimer0 + 2 * TA_SLOTS; ++id) t.timer(id, "TA_TIMER", kTaTask);
    kt::resume_order({kZnTask, kMonitorTask, OS_TASK_ID_RS232, kTaTask});
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// A pipe message to the medium's pipe end (object 3): tid, id, handle, then bytes from 11.
Bytes Pipe(std::uint8_t id, std::initializer_list<std::uint8_t> tail = {}) {
    Bytes m = Msg(ZN_MEDIA_RS232, 0, 0x0C, ZN_RES_PIPE, 3, kSelf, {0x21, id, 7});
    m.insert(m.end(), tail);
    zn_length_set(m.data(), static_cast<std::uint16_t>(m.size() - 6));
    return m;
}

// ---- Media control and line signals ----

void MediaControlScenario() {
    Setup();
    const std::uint32_t live = fwt::live_blocks();
    struct Step {
        std::uint8_t id;
        std::uint8_t answer_id;
        std::size_t status_at;
        std::uint8_t status;
        bool active_after;
    };
    const Step steps[] = {
        {9, 10, 12, 1, false},  // query while inactive
        {7, 8, 11, 1, false},   // reset while inactive
        {5, 6, 11, 1, false},   // deactivate while inactive
        {3, 4, 11, 0, true},    // activate
        {3, 4, 11, 4, true},    // already active
        {7, 8, 11, 0, true},    // reset
        {9, 10, 12, 0, true},   // query
        {5, 6, 11, 0, false},   // deactivate
    };
    for (const Step& s : steps) {
        TakeSent();
        Control(s.id, {1, 5});
        const auto answers = Sent(TakeSent(), ZN_MEDIA_CONTROL, s.answer_id);
        ASSERT_EQ(answers.size(), 1u) << int(s.id);
        EXPECT_EQ(answers[0][8], 0x5C);
        EXPECT_EQ(answers[0][10], ZN_MEDIA_RS232);
        EXPECT_EQ(answers[0][s.status_at], s.status) << int(s.id);
        EXPECT_EQ(rs232_media_state_get().active, s.active_after) << int(s.id);
    }

    // Activation: the PC becomes a dynamic device with its name; the UART
    // runs at 115200 bit/s with the line output on.
    Control(3);
    const std::uint8_t host = rs232_media_state_get().host_device;
    EXPECT_GE(host, 0x80);
    const auto names = Sent(TakeSent(), ZN_RES_NAME, 5);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(Bytes(names[0].begin() + 12, names[0].begin() + 18), (Bytes{0x00, 0x02, 0x01, 0xD9, host, 2}));
    EXPECT_EQ(zn_name_query(RS232_NAME_HOST) >> 10, host >> 2);
    EXPECT_EQ(uart_speed_get(0), 115200u);
    EXPECT_TRUE(asic_cell_get(pup::PUPGENIOPSR1) & 0x200);
    const rs232_media_state st = rs232_media_state_get();
    EXPECT_EQ((std::vector<int>{st.data_bits, st.stop_bits, st.parity, st.speed_code, st.rx_mode}),
              (std::vector<int>{2, 1, 1, 13, 2}));

    // Line signals: the first change is reported at once; one while the
    // report is outstanding follows 2 ticks later with every bit reported.
    rs232_signal_set(0x100, true);
    auto reports = Sent(TakeSent(), 0x1C, 0x33);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Bytes(reports[0].begin() + 11, reports[0].begin() + 18), (Bytes{1, 2, 8, 0x00, 0x01, 0x00, 0x01}));
    rs232_signal_set(0x20, true);
    rs232_signal_set(0x100, false);
    EXPECT_TRUE(Sent(TakeSent(), 0x1C, 0x33).empty());
    std::vector<Bytes> later;
    Pump([&] {
        for (const Bytes& m : Sent(TakeSent(), 0x1C, 0x33)) later.push_back(m);
        return !later.empty();
    });
    EXPECT_EQ(Bytes(later[0].begin() + 14, later[0].begin() + 18), (Bytes{0x20, 0x01, 0x20, 0x00}));
    // The answer clears the outstanding flag and asks once for the signals.
    Handle(Msg(ZN_MEDIA_RS232, host, 0, 0x1C, 4, 0, {1, 0x34, 0}));
    EXPECT_FALSE(rs232_media_state_get().report_outstanding);
    EXPECT_EQ(Sent(TakeSent(), 0x1C, 0x30).size(), 1u);
    Handle(Msg(ZN_MEDIA_RS232, host, 0, 0x1C, 4, 0, {1, 0x34, 0}));
    EXPECT_TRUE(Sent(TakeSent(), 0x1C, 0x30).empty());
    // A line-state message for another device or object is ignored.
    Handle(Msg(ZN_MEDIA_RS232, host, 0, 0x1C, 5, 0, {1, 0x34, 3}));
    Handle(Msg(ZN_MEDIA_RS232, 0x7C, 0, 0x1C, 4, 0, {1, 0x34, 3}));

    Control(5);
    EXPECT_EQ(Sent(TakeSent(), ZN_RES_NAME, 7).size(), 1u);
    EXPECT_EQ(zn_name_query(RS232_NAME_HOST), 0u);
    // Pending timer words of the active time pass harmlessly.
    while (os_msg_count_read() > 0) rs232_task_msg(os_msg_receive());
    EXPECT_EQ(fwt::live_blocks(), live);
    zn_set_trace_hook(nullptr);
    kt::finish();
}

TEST(Rs232Medium, MediaControlAndLineSignals) { Boot(MediaControlScenario); }

// ---- Receiving ----

// A pipe message for the port's end point (object 2, handle 3).
Bytes PortPipe(std::uint8_t id, std::initializer_list<std::uint8_t> tail = {}) {
    Bytes m = Msg(ZN_MEDIA_RS232, 0, 0x0C, ZN_RES_PIPE, 2, kSelf, {0x11, id, kPortPipe});
    m.insert(m.end(), tail);
    zn_length_set(m.data(), static_cast<std::uint16_t>(m.size() - 6));
    return m;
}

// The PC opens the port's pipe (enabled from the start): CommPep and its
// adapter are made, the medium installs its callbacks and the end point
// answers the connect.
TerminalAdapter* OpenPort() {
    // The PC's device as its first message through the checked entry
    // makes it known: the end point's answers go back over this medium.
    zn_device_learn(0x0C, ZN_MEDIA_RS232);
    PortSentClear();
    Handle(PortPipe(0x40, {1}));
    EXPECT_TRUE(rs232_media_state_get().port);
    const auto connect = PortSent(0x41);
    EXPECT_EQ(connect.size(), 1u);
    if (!connect.empty()) {
        EXPECT_EQ(connect[0][11], 0);
        EXPECT_EQ(connect[0][8], 0x11);
        // Back to the PC: its device and object as receiver, object 2 as sender.
        EXPECT_EQ(connect[0][1], 0x0C);
        EXPECT_EQ(connect[0][6], kSelf);
        EXPECT_EQ(connect[0][7], 2);
    }
    TerminalAdapter* port = ta_table_entry(2 * kPortPipe);
    EXPECT_NE(port, nullptr);
    EXPECT_TRUE(port && port->callbacks_set);
    return port;
}

// The port's data as the PC receives them: the 0x20 messages of its pipe.
std::string Received() {
    std::string all;
    for (const Bytes& m : PortSent(0x20)) all += Text(Bytes(m.begin() + 11, m.end()));
    return all;
}

void ReceiveScenario() {
    Setup();
    const std::uint32_t live = fwt::live_blocks();
    Control(3);
    OpenPort();

    // 1300 bytes: the work block is drained early after 900, so nothing is lost.
    Bytes big(1300);
    for (unsigned i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>('0' + i % 10);
    Line(Bytes(big.begin(), big.begin() + 915));
    Receive();
    Pump([] { return PortSent(0x20).size() >= 1; });
    Line(Bytes(big.begin() + 915, big.end()));
    Receive();
    rs232_rx_process();
    EXPECT_EQ(Received(), Text(big));
    EXPECT_EQ(rs232_drv_counters_get().line_errors, 0u);

    // Without the task draining it, the block keeps 1200; the rest are
    // dropped and counted as line errors.
    PortSentClear();
    Line(big);
    Receive();
    EXPECT_EQ(rs232_drv_counters_get().rx_count, RS232_RX_DATA_SIZE);
    EXPECT_EQ(rs232_drv_counters_get().line_errors, 100u);
    rs232_rx_process();
    EXPECT_EQ(Received(), Text(Bytes(big.begin(), big.begin() + 1200)));

    // A line error leaves the bytes in the FIFO.
    Status(0x0F);
    Line({'z'});
    rs232_rx_isr(RS232_RX_SLOT);
    EXPECT_EQ(rs232_drv_counters_get().line_errors, 101u);
    EXPECT_EQ(LineLeft(), 1u);
    Status(0x0C);
    Receive();
    rs232_rx_process();

    // AT detection, armed before the second block: the pair selects the format.
    struct At {
        Bytes first, second;
        bool changes;
        std::uint8_t data_bits, parity, terminator;
    };
    const At cases[] = {
        {{'x', 'A'}, {'T', '\r'}, true, 2, 1, 13},                // split over two blocks
        {{'x'}, {'a', 0xF4, '\r'}, true, 1, 2, 13},               // odd parity bits
        {{'x'}, {'A', 0xD4}, true, 1, 3, 0x8D},                   // even
        {{'x'}, {0xC1, 0xD4}, true, 1, 4, 0x8D},                  // mark
        {{'x'}, {'a', 't', 'x', 0xC1, 'T'}, true, 1, 2, 13},      // the last pair wins
        {{'x'}, {'A', 't', 'T', 'a'}, false, 0, 0, 0},            // no pair of one case
    };
    for (const At& c : cases) {
        rs232_line_format_set(2, 1, 1);
        PortSentClear();
        asic_cell_put(accif_uart::kAtTerminator, 0);
        Line(c.first);
        Receive();
        rs232_rx_process();
        rs232_autobaud_isr(RS232_AT_SLOT);
        EXPECT_TRUE(rs232_drv_counters_get().at_armed);
        Line(c.second);
        Receive();
        rs232_rx_process();
        EXPECT_FALSE(rs232_drv_counters_get().at_armed);
        // The line parameters reach the PC as status 1, 1 with the bytes
        // character length, stop bits, rate, parity.
        const auto formats = PortStatus(1, 1);
        const rs232_media_state st = rs232_media_state_get();
        if (!c.changes) {
            EXPECT_TRUE(formats.empty());
            EXPECT_EQ(st.data_bits, 2);
            continue;
        }
        ASSERT_EQ(formats.size(), 1u) << int(c.second[0]);
        ASSERT_EQ(formats[0].size(), 19u);
        EXPECT_EQ(Bytes(formats[0].begin() + 15, formats[0].end()), (Bytes{c.data_bits, 1, 13, c.parity}));
        EXPECT_EQ(st.data_bits, c.data_bits);
        EXPECT_EQ(st.parity, c.parity);
        EXPECT_EQ(asic_cell_get(accif_uart::kAtTerminator), c.terminator);
        EXPECT_EQ(uart_speed_get(0), 115200u);
        // Seven data bits in receive mode 2: the top bits are stripped.
        const auto data = PortSent(0x20);
        ASSERT_FALSE(data.empty());
        for (auto b = data.back().begin() + 11; b != data.back().end(); ++b) EXPECT_LT(*b, 0x80) << int(c.second[0]);
    }
    rs232_line_format_set(2, 1, 1);

    // The PC closes the pipe: the end point answers, the adapter goes and
    // tells the medium; without a port the data go nowhere, the blocks are freed.
    PortSentClear();
    Handle(PortPipe(0x42));
    ASSERT_EQ(PortSent(0x43).size(), 1u);
    EXPECT_EQ(PortSent(0x43)[0][11], 0);
    EXPECT_FALSE(rs232_media_state_get().port);
    EXPECT_EQ(ta_table_entry(2 * kPortPipe), nullptr);
    EXPECT_EQ(commpep_route_entry(0), nullptr);
    Control(5);
    Control(3);
    Line({'q'});
    Receive();
    Control(5);
    while (os_msg_count_read() > 0) rs232_task_msg(os_msg_receive());
    EXPECT_EQ(fwt::live_blocks(), live);
    zn_set_trace_hook(nullptr);
    kt::finish();
}

TEST(Rs232Medium, ReceivedBytesAndLineFormat) { Boot(ReceiveScenario); }

// A pipe the terminal adapter cannot serve (its handle past the adapter
// table): the connect is answered with failure code 1 and the medium gets
// no port; a later connect opens one.
void RefusedPortScenario() {
    Setup();
    const std::uint32_t live = fwt::live_blocks();
    Control(3);
    zn_device_learn(0x0C, ZN_MEDIA_RS232);
    TakeSent();
    Handle(Msg(ZN_MEDIA_RS232, 0, 0x0C, ZN_RES_PIPE, 2, kSelf, {0x11, 0x40, 12, 1}));
    const auto refused = Sent(TakeSent(), ZN_RES_PIPE, 0x41);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0][10], 12);
    EXPECT_EQ(refused[0][11], 1);
    EXPECT_FALSE(rs232_media_state_get().port);
    EXPECT_EQ(commpep_route_entry(0), nullptr);
    OpenPort();
    Handle(PortPipe(0x42));
    Control(5);
    while (os_msg_count_read() > 0) rs232_task_msg(os_msg_receive());
    EXPECT_EQ(fwt::live_blocks(), live);
    zn_set_trace_hook(nullptr);
    kt::finish();
}

TEST(Rs232Medium, PortRefusedWhenTheAdapterCannotServeThePipe) { Boot(RefusedPortScenario); }

// ---- Sending ----

void SendScenario() {
    Setup();
    const std::uint32_t live = fwt::live_blocks();
    Control(3);
    TerminalAdapter* port = OpenPort();
    ASSERT_NE(port, nullptr);
    const ta_port_callbacks* cb = &port->callbacks;
    const SimWord user = port->user;

    // The identification: 65 characters on the line, then event 0xC024.
    cb->callback8(user);
    Pump([] { return rs232_tx_busy(); });
    TxRun();
    // The product name "Velto R740" has three characters from its first
    // digit: the template's XXXX stay.
    EXPECT_EQ(Text(TakeTx()), "(1.00OXQXXXX\\XXXXXXXX\\MODEM\\MDMGEN\\Velto Mobile Phones XXXX Data)");
    // The adapter tells the PC: status 1, 8.
    EXPECT_EQ(PortStatus(1, 8).size(), 1u);

    // Pipe data from the PC go through the adapter to the line.
    Handle(PortPipe(0x20, {'p', 'c'}));
    Pump([] { return rs232_tx_busy(); });
    TxRun();
    EXPECT_EQ(Text(TakeTx()), "pc");

    // A single character while a block is in progress goes out before the rest.
    cb->data_to_port(user, Data(std::string(40, 'b')), 40);
    Pump([] { return rs232_tx_busy(); });
    EXPECT_EQ(TakeTx(), Bytes(16, 'b'));
    cb->flow_char(user, 'C');
    TxRun();
    EXPECT_EQ(Text(TakeTx()), "C" + std::string(24, 'b'));

    // Line parameters while a block is being sent take effect after it.
    cb->data_to_port(user, Data(std::string(20, 'p')), 20);
    Pump([] { return rs232_tx_busy(); });
    cb->line_params(user, 2, 1, 7, 1);
    EXPECT_EQ(uart_speed_get(0), 115200u);
    TxRun();
    EXPECT_EQ(uart_speed_get(0), 9600u);
    EXPECT_EQ(rs232_media_state_get().speed_code, 7);
    cb->line_params(user, 2, 1, 13, 1);
    EXPECT_EQ(uart_speed_get(0), 115200u);
    TakeTx();

    // Seven data bits, even parity: the top bit carries the parity.
    cb->line_params(user, 1, 1, 13, 3);
    cb->data_to_port(user, Data("AC"), 2);
    Pump([] { return rs232_tx_busy(); });
    TxRun();
    EXPECT_EQ(TakeTx(), (Bytes{'A' | 0x00, 'C' | 0x80}));
    cb->line_params(user, 2, 1, 13, 1);

    // 4800 bytes queued throttle the port; sent, they release it: the PC
    // sees stop (status 0, 0, 1), then go (0, 0, 2).
    PortSentClear();
    for (int i = 0; i < 4; ++i) cb->data_to_port(user, Data(std::string(1200, 't')), 1200);
    EXPECT_TRUE(rs232_media_state_get().throttled);
    Pump([] { return rs232_tx_busy(); });
    TxRun();
    EXPECT_EQ(TakeTx().size(), 4800u);
    const auto throttle = PortStatus(0, 0);
    ASSERT_EQ(throttle.size(), 2u);
    EXPECT_EQ(throttle[0][15], 1);
    EXPECT_EQ(throttle[1][15], 2);
    EXPECT_EQ(rs232_media_state_get().queued, 0u);

    // Suspended, the fill stalls until the adapter resumes.
    cb->flow_stopped(user);
    cb->data_to_port(user, Data("xyz"), 3);
    Pump([] { return rs232_tx_busy(); });
    EXPECT_TRUE(TakeTx().empty());
    cb->flow_resumed(user);
    Pump([] { return rs232_drv_counters_get().tx_sent == 3; });
    TxRun();
    EXPECT_EQ(Text(TakeTx()), "xyz");

    Handle(PortPipe(0x42));
    EXPECT_FALSE(rs232_media_state_get().port);
    Control(5);
    while (os_msg_count_read() > 0) rs232_task_msg(os_msg_receive());
    EXPECT_EQ(fwt::live_blocks(), live);
    zn_set_trace_hook(nullptr);
    kt::finish();
}

TEST(Rs232Medium, LineDataOutThrottleAndParameters) { Boot(SendScenario); }

// Through the accessory interface's own registers: each byte written to the
// UART's transmit register brings its transmit interrupt, whose handler
// fills the FIFO again and, after the block's last byte, tells the task the
// block went. The identification and a longer block complete with nothing
// but the task waiting for its messages.
void SimulatedUartScenario() {
    Setup();
    rs232_uart_access_use(nullptr);
    const std::uint32_t live = fwt::live_blocks();
    Control(3);
    TerminalAdapter* port = OpenPort();
    ASSERT_NE(port, nullptr);
    const ta_port_callbacks* cb = &port->callbacks;
    const SimWord user = port->user;
    const unsigned long fiqs = kavo_interrupt_raise_count(FIQInterruptHandle);
    cb->callback8(user);
    Pump([] { return rs232_tx_busy(); });
    Pump([] { return !rs232_tx_busy(); });
    EXPECT_EQ(PortStatus(1, 8).size(), 1u);
    EXPECT_EQ(asic_cell_get(accif::ACCIFRBTXR), ')' << 8);
    cb->data_to_port(user, Data(std::string(99, 'd') + "e"), 100);
    Pump([] { return rs232_tx_busy(); });
    Pump([] { return !rs232_tx_busy(); });
    EXPECT_EQ(asic_cell_get(accif::ACCIFRBTXR), 'e' << 8);
    EXPECT_EQ(rs232_media_state_get().queued, 0u);
    // One interrupt per byte: 65 of the identification, 100 of the block.
    EXPECT_GE(kavo_interrupt_raise_count(FIQInterruptHandle) - fiqs, 165u);
    Handle(PortPipe(0x42));
    Control(5);
    while (os_msg_count_read() > 0) rs232_task_msg(os_msg_receive());
    EXPECT_EQ(fwt::live_blocks(), live);
    rs232_uart_access_use(&kTestUart);
    zn_set_trace_hook(nullptr);
    kt::finish();
}

TEST(Rs232Medium, TransmitCompletesThroughTheSimulatedUart) { Boot(SimulatedUartScenario); }

// The data cable's accessory interrupt: while the medium is active its hook
// asks the line signals and tells the terminal adapter port; once the
// medium is deactivated the interrupt finds no hook.
void AccessoryInterruptScenario() {
    Setup();
    acc_interrupt_install();
    Control(3);
    OpenPort();
    const unsigned long served = acc_interrupt_count();
    kavo_accessory_toggle();
    // The hook's flow stop reaches the PC as status 0, 0, 1.
    Pump([] { return !PortStatus(0, 0).empty(); });
    EXPECT_EQ(acc_interrupt_count(), served + 1);
    ASSERT_EQ(PortStatus(0, 0).size(), 1u);
    EXPECT_EQ(PortStatus(0, 0)[0][15], 1);
    Control(5);
    while (os_msg_count_read() > 0) rs232_task_msg(os_msg_receive());
    kavo_accessory_toggle();
    ASSERT_TRUE(kt::wait_until([served] {
        os_schedule();
        return acc_interrupt_count() == served + 2;
    }));
    while (os_msg_count_read() > 0) rs232_task_msg(os_msg_receive());
    EXPECT_EQ(PortStatus(0, 0).size(), 1u);
    zn_set_trace_hook(nullptr);
    kt::finish();
}

TEST(Rs232Medium, TheDataCablesAccessoryInterruptCallsTheMediumsHook) { Boot(AccessoryInterruptScenario); }

// ---- The pipe end ----

void PipeScenario() {
    Setup();
    const std::uint32_t live = fwt::live_blocks();
    Control(3);
    TakeSent();

    // Answers of a closed pipe, then the open.
    struct Answer {
        std::uint8_t id, answer, status;
    };
    for (const Answer& a : {Answer{0x42, 0x43, 10}, Answer{0x44, 0x45, 0}, Answer{0x46, 0x47, 4},
                            Answer{0x4C, 0x4D, 4}, Answer{0x40, 0x41, 0}, Answer{0x40, 0x41, 5}}) {
        Handle(Pipe(a.id, {0, 0}));
        const auto r = Sent(TakeSent(), ZN_RES_PIPE, a.answer);
        ASSERT_EQ(r.size(), 1u) << int(a.id);
        EXPECT_EQ(r[0][10], 7);
        EXPECT_EQ(r[0][11], a.status) << int(a.id);
    }
    EXPECT_TRUE(rs232_media_state_get().link_mode);
    EXPECT_FALSE(rs232_media_state_get().pipe_data);

    // Data while not allowed is freed and nothing reaches the line.
    Handle(Pipe(0x20, {'n', 'o'}));
    EXPECT_FALSE(rs232_tx_busy());
    Handle(Pipe(0x46));
    EXPECT_TRUE(rs232_media_state_get().pipe_data);
    Handle(Pipe(0x20, {'o', 'k'}));
    Pump([] { return rs232_tx_busy(); });
    TxRun();
    EXPECT_EQ(Text(TakeTx()), "ok");

    // Received line data become pipe data messages.
    TakeSent();
    Line({'r', '1'});
    Receive();
    rs232_rx_process();
    auto data = Sent(TakeSent(), ZN_RES_PIPE, 0x20);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(Bytes(data[0].begin() + 4, data[0].end()), (Bytes{7, 0, 0, 3, 0x21, 0x20, 7, 'r', '1'}));

    // Flow stopped: ten messages wait, the eleventh is dropped; resumed,
    // the ten follow in order.
    Handle(Pipe(0x60, {5, 0, 0, 0, 1}));
    EXPECT_TRUE(rs232_media_state_get().flow_stopped);
    for (std::uint8_t i = 0; i < 11; ++i) {
        Line({static_cast<std::uint8_t>('a' + i)});
        Receive();
        rs232_rx_process();
    }
    EXPECT_EQ(rs232_media_state_get().pipe_pending, RS232_PIPE_PENDING);
    EXPECT_TRUE(Sent(TakeSent(), ZN_RES_PIPE, 0x20).empty());
    Handle(Pipe(0x60, {5, 0, 0, 0, 0}));
    data = Sent(TakeSent(), ZN_RES_PIPE, 0x20);
    ASSERT_EQ(data.size(), 10u);
    for (std::uint8_t i = 0; i < 10; ++i) EXPECT_EQ(data[i][11], 'a' + i);
    EXPECT_EQ(rs232_media_state_get().pipe_pending, 0u);

    // The flow query is answered with the 217-byte flow answer.
    Handle(Pipe(0x60, {5, 1, 0, 0, 0}));
    const auto flow = Sent(TakeSent(), ZN_RES_PIPE, 0x60);
    ASSERT_EQ(flow.size(), 1u);
    EXPECT_EQ(zn_length(flow[0].data()), 211);
    EXPECT_EQ(Bytes(flow[0].begin() + 10, flow[0].begin() + 17), (Bytes{7, 5, 1, 0, 0, 255, 255}));

    // A short message for the pipe end is dropped.
    Bytes short_msg = Pipe(0x60);
    Handle(short_msg);

    // Close, then deactivation with the pipe open; data kept for the closed
    // pipe go with it.
    Handle(Pipe(0x60, {5, 0, 0, 0, 1}));
    Line({'k'});
    Receive();
    rs232_rx_process();
    EXPECT_EQ(rs232_media_state_get().pipe_pending, 1u);
    Handle(Pipe(0x42));
    EXPECT_EQ(Sent(TakeSent(), ZN_RES_PIPE, 0x43)[0][11], 0);
    EXPECT_FALSE(rs232_media_state_get().link_mode);
    EXPECT_EQ(rs232_media_state_get().pipe_pending, 0u);
    Handle(Pipe(0x40, {1}));
    Control(5);
    EXPECT_EQ(rs232_media_state_get().pipe_state, 0);
    while (os_msg_count_read() > 0) rs232_task_msg(os_msg_receive());
    EXPECT_EQ(fwt::live_blocks(), live);
    zn_set_trace_hook(nullptr);
    kt::finish();
}

TEST(Rs232Medium, PipeEnd) { Boot(PipeScenario); }

// ---- Identification text ----

TEST(Rs232Identification, ProductDigitsOrTheTemplate) {
    const struct {
        const char* name;
        const char* m;
    } cases[] = {{"Velto R7400 phone", "7400"}, {"X1234", "1234"}, {"R740", "XXXX"}, {"phone", "XXXX"}, {"", "XXXX"},
                 {"9a b", "9a b"}};
    for (const auto& c : cases) {
        rs232_pnp_id_prepare_from(c.name, static_cast<std::uint16_t>(std::strlen(c.name) + 1));
        const std::string m = c.m;
        EXPECT_EQ(std::string(rs232_pnp_text(), RS232_PNP_TEXT_LENGTH - 6),
                  "OXQ" + m + "\\" + m + m + "\\MODEM\\MDMGEN\\Velto Mobile Phones " + m + " Data")
            << c.name;
    }
    // A name that ends before its length; the product's own name.
    rs232_pnp_id_prepare_from("AB1234\0" "5678", 11);
    EXPECT_EQ(std::string(rs232_pnp_text(), 7), "OXQ1234");
    rs232_pnp_id_prepare();
    EXPECT_EQ(std::string(rs232_pnp_text(), 7), "OXQXXXX");
}

}  // namespace

}  // namespace rs232_test
