// The accessory control interface driver on a register file of the test's
// own (the emulated block has no ACI registers): transfers advanced event by
// event, completions as they reach the FIQ message queue, and the recovery
// call for events that fit no state.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ctsi.h"
#include "hw_accif.h"
#include "hw_aci.h"
#include "kavo_ports.h"
#include "pup.h"
#include "simulation.h"

namespace {

std::map<std::uint16_t, std::uint16_t> g_regs;
std::vector<std::pair<std::uint16_t, std::uint16_t>> g_writes;
std::vector<std::pair<std::uint8_t, hw_aci_completion>> g_queued;
int g_recoveries = 0;

std::uint16_t RegRead(std::uint16_t offset) { return g_regs[offset]; }
void RegWrite(std::uint16_t offset, std::uint16_t value) {
    g_writes.emplace_back(offset, value);
    if (offset == HW_ACI_EVENTS) {
        g_regs[offset] = static_cast<std::uint16_t>(g_regs[offset] & ~value);  // 1s acknowledge
    } else {
        g_regs[offset] = value;
    }
}
const hw_aci_registers kRegs = {RegRead, RegWrite};

bool MsgPut(std::uint8_t task, std::uintptr_t m) {
    g_queued.emplace_back(task, *reinterpret_cast<const hw_aci_completion*>(m));
    return true;
}
bool FuncPut(hw_fiq_function, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
    ++g_recoveries;
    return true;
}
const hw_fiq_queue_ops kQueues = {MsgPut, FuncPut};
void Recovery(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {}

class AciDriver : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
    }
    void SetUp() override {
        simulation_access(ASIC_RESET, nullptr, 0);
        g_regs.clear();
        g_writes.clear();
        g_queued.clear();
        g_recoveries = 0;
        hw_aci_registers_use(&kRegs);
        hw_fiq_queue_ops_set(&kQueues);
        t = {};
        t.state = HW_ACI_IDLE;
        t.id = 0x42;
        t.buffer = buffer;
        t.message = &message;
        hw_aci_transfer_use(&t, Recovery);
    }
    void TearDown() override {
        hw_aci_transfer_use(nullptr, nullptr);
        hw_aci_registers_use(nullptr);
        hw_fiq_queue_ops_set(nullptr);
    }
    // One FIQ with these events pending; the byte in the receive register.
    void Fiq(std::uint16_t events, std::uint8_t byte = 0) {
        g_regs[HW_ACI_EVENTS] = events;
        g_regs[HW_ACI_RX_DATA] = byte;
        hw_aci_fiq(HW_ACI_FIQ_SLOT);
    }
    hw_aci_transfer t{};
    std::uint8_t buffer[8] = {};
    hw_aci_completion message{};
};

TEST_F(AciDriver, PresenceByteGivesClassAndResult) {
    struct Case {
        std::uint8_t byte, cls, result;
    };
    for (const Case& c : {Case{11, 0, 4}, Case{12, 1, 1}, Case{33, 3, 1}, Case{50, 6, 1}, Case{51, 0, 4}}) {
        g_queued.clear();
        t.state = HW_ACI_PRESENCE;
        t.presence_class = 0;
        g_regs[HW_ACI_CONTROL] = 0x20;
        Fiq(0x08, c.byte);
        EXPECT_EQ(t.state, HW_ACI_IDLE);
        EXPECT_EQ(t.presence_class, c.cls) << int(c.byte);
        ASSERT_EQ(g_queued.size(), 1u);
        EXPECT_EQ(g_queued[0].first, HW_ACI_TASK);
        EXPECT_EQ(g_queued[0].second.kind, 2);
        EXPECT_EQ(g_queued[0].second.id, 0x42);
        EXPECT_EQ(g_queued[0].second.result, c.result) << int(c.byte);
        EXPECT_EQ(g_regs[HW_ACI_CONTROL] & 0x27, 0) << "bit 5 cleared, command 0";
        EXPECT_EQ(g_regs[HW_ACI_EVENT_MASK], 0xFF);
    }
}

TEST_F(AciDriver, OneEventPerFiqInServiceOrder) {
    t.state = HW_ACI_PRESENCE;
    Fiq(0x28, 20);
    EXPECT_EQ(g_regs[HW_ACI_EVENTS], 0x20) << "0x20 waits for the next FIQ";
    EXPECT_EQ(g_queued.size(), 1u);
    const auto last = g_writes.back();
    EXPECT_EQ(last.first, HW_ACI_CONTROL);  // command 0; the source is cleared in CTSIIIDR1
}

TEST_F(AciDriver, ReadTransferByteByByteStopsAtTheExpectedCount) {
    t.state = HW_ACI_READ;
    t.step = 2;
    t.command[0] = 0x30;
    t.expected = 2;
    t.address_base = 5;
    Fiq(0x04);
    EXPECT_EQ(g_regs[HW_ACI_TX_DATA], 0x30);
    EXPECT_EQ(t.step, 1);
    Fiq(0x04);  // the answer timer runs, command 0
    EXPECT_EQ(g_regs[HW_ACI_CONTROL] & 7, 0);
    hw_aci_answer_tick(0);
    EXPECT_EQ(g_regs[HW_ACI_CONTROL], 4) << "class 0: the first tick ends the wait";
    Fiq(0x08);
    EXPECT_EQ(t.state, HW_ACI_READ_FIRST);
    Fiq(0x02, 0xA1);
    EXPECT_EQ(t.state, HW_ACI_READING);
    // More bytes than expected: only two are stored.
    Fiq(0x02, 0xA2);
    Fiq(0x02, 0xA3);
    Fiq(0x02, 0xA4);
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(buffer[2], 0);
    Fiq(0x20);
    ASSERT_EQ(g_queued.size(), 1u);
    EXPECT_EQ(g_queued[0].second.kind, 3);
    EXPECT_EQ(g_queued[0].second.result, 1);
    EXPECT_EQ(g_queued[0].second.buffer, buffer);
    EXPECT_EQ(g_queued[0].second.count, 2);
    EXPECT_EQ(buffer[0], 0xA1);
    EXPECT_EQ(buffer[1], 0xA2);
}

TEST_F(AciDriver, ReadContinuesAtTheNextAddress) {
    t.state = HW_ACI_READING;
    t.expected = 3;
    t.count = 1;
    t.address_base = 5;
    Fiq(0x20);
    EXPECT_EQ(t.state, HW_ACI_READ);
    EXPECT_EQ(t.step, 2);
    EXPECT_EQ(t.command[0], (5 + 1) << 2);
    EXPECT_EQ(g_regs[HW_ACI_EVENT_MASK], 0);
    EXPECT_EQ(g_regs[HW_ACI_CONTROL] & 7, 2);
    EXPECT_TRUE(g_queued.empty());
}

TEST_F(AciDriver, WriteSendsBothCommandBytes) {
    t.state = HW_ACI_WRITE;
    t.step = 3;
    t.command[0] = 0x11;
    t.command[1] = 0x22;
    Fiq(0x04);
    Fiq(0x04);
    Fiq(0x04);
    std::vector<std::uint16_t> sent;
    for (const auto& [offset, value] : g_writes) {
        if (offset == HW_ACI_TX_DATA) sent.push_back(value);
    }
    EXPECT_EQ(sent, (std::vector<std::uint16_t>{0x11, 0x22}));
    ASSERT_EQ(g_queued.size(), 1u);
    EXPECT_EQ(g_queued[0].second.kind, 4);
    EXPECT_EQ(g_queued[0].second.result, 1);
}

TEST_F(AciDriver, FaultEventsEndTransfersWithTheirResults) {
    struct Case {
        std::uint16_t state, event;
        std::uint8_t kind, result;
    };
    const Case cases[] = {
        {HW_ACI_READ_FIRST, 0x08, 3, 7}, {HW_ACI_WRITE, 0x08, 4, 7},      {HW_ACI_WRITE_READ_ANSWER, 0x08, 5, 7},
        {HW_ACI_PRESENCE, 0x04, 2, 8},   {HW_ACI_READING, 0x04, 3, 8},    {HW_ACI_WRITE_READ, 0x02, 5, 9},
        {HW_ACI_PRESENCE, 0x02, 2, 9},   {HW_ACI_WRITE, 0x20, 4, 5},      {HW_ACI_READ, 0x20, 3, 5},
        {HW_ACI_READ_FIRST, 0x20, 3, 5}, {HW_ACI_READING, 0x40, 3, 4},    {HW_ACI_WRITE, 0x10, 4, 3},
        {HW_ACI_PRESENCE, 0x80, 2, 2},
    };
    for (const Case& c : cases) {
        g_queued.clear();
        g_regs[HW_ACI_CONTROL] = 0x05;
        t.state = c.state;
        Fiq(c.event);
        EXPECT_EQ(t.state, HW_ACI_IDLE) << c.state << " " << c.event;
        ASSERT_EQ(g_queued.size(), 1u) << c.state << " " << c.event;
        EXPECT_EQ(g_queued[0].second.kind, c.kind) << c.state << " " << c.event;
        EXPECT_EQ(g_queued[0].second.result, c.result) << c.state << " " << c.event;
        // Result 2 leaves the command alone.
        EXPECT_EQ(g_regs[HW_ACI_CONTROL] & 7, c.result == 2 ? 5 : 0) << c.state << " " << c.event;
    }
    // Idle: events change nothing; a state of no transfer queues the recovery.
    for (std::uint16_t e : {0x08, 0x04, 0x02, 0x20, 0x40}) {
        t.state = HW_ACI_IDLE;
        Fiq(e);
    }
    EXPECT_EQ(g_queued.size(), 1u);
    EXPECT_EQ(g_recoveries, 0);
    t.state = 999;
    Fiq(0x02);
    EXPECT_EQ(g_recoveries, 1);
    // A completion without the library's block only recovers.
    t.state = HW_ACI_WRITE;
    t.message = nullptr;
    Fiq(0x40);
    EXPECT_EQ(g_recoveries, 2);
}

TEST_F(AciDriver, AnswerTimerWaitsForTheClass) {
    t.presence_class = 3;
    g_regs[HW_ACI_CONTROL] = 0;
    hw_aci_answer_tick(1);
    hw_aci_answer_tick(2);
    EXPECT_EQ(g_regs[HW_ACI_CONTROL], 0);
    hw_aci_answer_tick(3);
    EXPECT_EQ(g_regs[HW_ACI_CONTROL], 4);
}

TEST_F(AciDriver, SetUpOperations) {
    hw_aci_init();
    EXPECT_EQ(g_regs[HW_ACI_EVENT_MASK], 0xFF);
    EXPECT_TRUE(asic_cell_get(pup::PUPCR) & 0x0002);
    struct Case {
        void (*op)();
        std::uint16_t before, after;
    };
    const Case cases[] = {
        {[] { hw_aci_power_set(ON); }, 0x83, 0x00},
        {[] { hw_aci_power_set(OFF); }, 0x03, 0x80},
        {[] { hw_aci_tx_level_set(HW_ACI_TXLEVEL_HIGH); }, 0x02, 0x40},
        {[] { hw_aci_rx_filter_set(HW_ACIRX_VOTE); }, 0x01, 0x08},
        {[] { hw_aci_bit4_set(true); }, 0x00, 0x10},
        {[] { hw_aci_bit5_set(false); }, 0x24, 0x00},
        {[] { hw_aci_command(3); }, 0xC1, 0xC3},
        {[] { hw_aci_command(5); }, 0xC1, 0xC1},
    };
    for (const Case& c : cases) {
        g_regs[HW_ACI_CONTROL] = c.before;
        c.op();
        EXPECT_EQ(g_regs[HW_ACI_CONTROL], c.after) << c.before;
    }
    g_regs[HW_ACI_EVENT_MASK] = 0xF0;
    hw_aci_unmask(0x30);
    EXPECT_EQ(g_regs[HW_ACI_EVENT_MASK], 0xC0);
    hw_aci_mask(0x01);
    EXPECT_EQ(g_regs[HW_ACI_EVENT_MASK], 0xC1);
    // The emulated block: reads give 0 and writes go nowhere.
    hw_aci_registers_use(nullptr);
    hw_aci_tx_byte(0x55);
    EXPECT_EQ(hw_aci_events_get(), 0);
    EXPECT_EQ(hw_aci_rx_byte(), 0);
}

}  // namespace
