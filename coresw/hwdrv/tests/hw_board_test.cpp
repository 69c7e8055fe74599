// The board: start-up steps, reset reason, sleep, system type and clock,
// delay calibration, the flash identification block; and, each in a process
// of its own, the reset and the power-off that end the phone.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "SimPhoneServices.h"
#include "kavo_vexo_trace.h"
#include "board_fixture.h"
#include "ctsi.h"
#include "host/thread.h"
#include "host_bridge_fake.h"
#include "kavo_cpu.h"
#include "kestle.h"
#include "uif.h"

namespace {

using Board = BoardTest;

TEST_F(Board, ResetReasonAfterStart) {
    hw_reset_reason_store_for_test(13);
    struct Case {
        std::uint16_t arr;
        std::uint8_t reason;
    };
    for (const Case c : {Case{0x0004, 13}, Case{0x0008, 13}, Case{0x0002, 25}, Case{0x0000, 0}, Case{0x0001, 0}}) {
        asic_cell_put(CTSIARR, c.arr);
        EXPECT_EQ(hw_reset_reason_get(), c.reason) << std::hex << c.arr;
    }
    EXPECT_EQ(hw_reset_marker_get(), 0);
    hw_reset_status_clear();
    EXPECT_EQ(asic_cell_get(CTSIARR), 0);
}

TEST_F(Board, SleepForbidBits) {
    EXPECT_EQ(hw_sleep_allowed(), 1);
    hw_sleep_forbid_set(4);
    hw_sleep_forbid_set(8);
    EXPECT_EQ(hw_sleep_allowed(), 0);
    hw_sleep_forbid_clear(4);
    EXPECT_EQ(hw_sleep_allowed(), 0);
    EXPECT_EQ(hw_sleep_forbid_bits_get(), 8u);
    hw_sleep_forbid_clear(8);
    EXPECT_EQ(hw_sleep_allowed(), 1);
}

TEST_F(Board, SystemTypeAndClock) {
    struct Case {
        std::uint8_t type;
        std::uint16_t bits;  // CTSISSSR's system bits
        std::uint32_t hz;
    };
    const Case cases[] = {
        {1, 0x40, 13000000}, {2, 0x20, 9720000}, {3, 0x10, 16800000},
        {4, 0x08, 9600000},  {5, 0x40, 19200000}, {6, 0x10, 16200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        asic_cell_put(CTSISSSR, 0);
        EXPECT_EQ(hw_system_type_set(c.type), 1);
        EXPECT_EQ(asic_cell_get(CTSISSSR), c.bits);
        EXPECT_EQ(hw_system_clock_hz_get(), c.hz);
    }
    // The register keeps its high byte and bits 0x87.
    asic_cell_put(CTSISSSR, 0x12F7);
    TraceStart();
    hw_system_type_set(4);
    const std::vector<std::string> trace = Trace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "W:CTSISSSR (=0x128f)"), trace.end());
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    const unsigned long before = Asserts();
    EXPECT_EQ(hw_system_type_set(7), 0);
    EXPECT_EQ(Asserts(), before + 1);
    // A clock setting outside 1 to 6 has no clock.
    asic_cell_put(CTSISSSR, 0);
    kavo_system_type_store(0);
    EXPECT_EQ(hw_system_clock_hz_get(), 0u);
}

TEST_F(Board, StartUpSteps) {
    hw_init(2);
    EXPECT_EQ(Asserts(), 0u);
    hw_init(3);
    EXPECT_EQ(Asserts(), 1u);
    hw_startup_confirm();
    EXPECT_EQ(asic_cell_get(CTSISSSR) & 0x0002, 0x0002);
    EXPECT_EQ(kavo_kxp_register(25) & 0x0400, 0x0400);
    EXPECT_EQ(hw_startup_flags_get(), 1);
    EXPECT_EQ(hw_acc_start_byte_get(), 0);
    EXPECT_FALSE(hw_irq_service_started());
    hw_irq_service_start();
    hw_irq_service_start();
    EXPECT_TRUE(hw_irq_service_started());
}

std::atomic<std::uint32_t> g_count{0};
std::uint32_t CountingDown() { return g_count.fetch_sub(1); }

TEST_F(Board, DelayCalibration) {
    // Half the period passes after 15 rounds: 15 x 64 / 15.
    g_count.store(200);
    ctsi_clocks_set(nullptr, CountingDown);
    asic_cell_put(CTSIMTPLR, 31);
    hw_delay_calibrate();
    EXPECT_EQ(hw_delay_calibration_get(), 64u);
    // A period below 2 needs no round: nothing passed, the value stays 32.
    asic_cell_put(CTSIMTPLR, 1);
    hw_delay_calibrate();
    EXPECT_EQ(hw_delay_calibration_get(), 32u);
    ctsi_clocks_set(nullptr, nullptr);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    EXPECT_EQ(asic_cell_get(CTSIMCUFMMCVR), 0);
}

std::vector<std::string> g_texts;
void OnPuts(const char* text, std::uint8_t) { g_texts.emplace_back(text); }

TEST_F(Board, SleepEntryAndResetStatusTrace) {
    hw_vexo_trace_init();
    hw_vexo_puts_hook_set(OnPuts);
    for (const std::uint8_t deep : {1, 0}) {
        SCOPED_TRACE(int(deep));
        g_texts.clear();
        TraceStart();
        cpu_mode_set(0x1F);
        hw_sleep_enter(deep);
        std::vector<std::string> expected = {
            "W:CTSIMCUIMMR (=0x2)", "W:CTSIMCUIMMR (=0x4)", "W:CTSIMCUFMMR (=0x2)", "W:CTSIMCUFMMR (=0x4)",
        };
        if (deep) expected.push_back("W:CTSIMCUCCSR1 (=0x20)");
        expected.push_back("W:CTSIMCUCCCR1 (=0x10)");
        EXPECT_EQ(Trace(), expected);
        EXPECT_EQ(g_texts, std::vector<std::string>{deep ? "Deep sleep" : "Light sleep"});
        EXPECT_EQ(cpu_mode_get(), 0u);
        trace_buttons_release();
        trace_capture_stop();
    }
    g_texts.clear();
    hw_reset_status_trace();
    EXPECT_EQ(g_texts, std::vector<std::string>{"Reset, ctsi.CTSIARR, kxp.KXPStatusR"});
    hw_vexo_puts_hook_set(nullptr);
}

// ---- Flash identification block ----

TEST_F(Board, FlashIdentificationBlock) {
    std::uint8_t block[HW_PMM_ID_BLOCK_SIZE];
    std::fill(std::begin(block), std::end(block), 0x55);
    // Register 27 reads the ASIC's register 36 (0x0021 after the reset).
    kavo_kxp_register_set(36, 0);
    EXPECT_EQ(hw_pmm_id_block_read(block), 2);
    EXPECT_EQ(block[0], 0x55);
    kavo_kxp_register_set(30, 1);
    EXPECT_EQ(hw_pmm_id_block_read(block), 1);
    for (std::uint8_t b : block) EXPECT_EQ(b, 0xFF);

    // No write operation: refused.
    EXPECT_EQ(hw_pmm_id_block_write(block), 2);
    EXPECT_EQ(Asserts(), 1u);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);

    // With one, the block is written between write enable and disable, with
    // the memory interface's bit 0x0100 cleared meanwhile.
    static bool bit_clear_while_writing = false;
    hw_pmm_device[FLASH0].hw_pmm_write = [](hw_flash_device* device, std::uint16_t* address,
                                            const std::uint16_t* words, std::uint32_t count) -> std::uint8_t {
        bit_clear_while_writing = (asic_cell_get(kestle::MIfMemSizeR) & 0x0100) == 0;
        EXPECT_EQ(address, device->id_block);
        for (std::uint32_t i = 0; i < count; ++i) address[i] = words[i];
        return 0;
    };
    asic_cell_put(kestle::MIfMemSizeR, 0x0100);
    TraceStart();
    std::uint8_t written[HW_PMM_ID_BLOCK_SIZE];
    for (std::uint32_t i = 0; i < HW_PMM_ID_BLOCK_SIZE; ++i) written[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(hw_pmm_id_block_write(written), 0);
    EXPECT_TRUE(bit_clear_while_writing);
    EXPECT_NE(asic_cell_get(kestle::MIfMemSizeR) & 0x0100, 0);
    std::vector<std::string> enables;
    for (const std::string& line : Trace())
        if (line.find("EBCFWER") != std::string::npos) enables.push_back(line);
    EXPECT_EQ(enables, (std::vector<std::string>{"W:EBCFWER (=0x100)", "W:EBCFWER (=0x1)"}));
    EXPECT_EQ(hw_pmm_id_block_read(block), 0);
    EXPECT_TRUE(std::equal(std::begin(block), std::end(block), std::begin(written)));

    hw_pmm_device[FLASH0].hw_pmm_write = [](hw_flash_device*, std::uint16_t*, const std::uint16_t*,
                                            std::uint32_t) -> std::uint8_t { return 1; };
    EXPECT_EQ(hw_pmm_id_block_write(written), 2);

    EXPECT_EQ(hw_flash_id_word_read(), 0xFFFF);
    EXPECT_EQ(hw_flash_device_get(0), &hw_pmm_device[0]);
    const unsigned long before = Asserts();
    EXPECT_EQ(hw_flash_device_get(1), nullptr);
    EXPECT_EQ(Asserts(), before + 1);
    EXPECT_EQ(hw_flash_device_of(written), 0);
}

// ---- The phone's end, each in a process of its own ----

// The kernel state letter of a thread of this process ('S' while it
// sleeps), or 0.
char ThreadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

template <class Pred>
bool WaitFor(Pred done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The warnings the host got.
std::vector<std::string> Warnings(FakeHostBridge& bridge) {
    std::vector<std::string> texts;
    std::lock_guard<std::mutex> lock(bridge.lock);
    for (const auto& q : bridge.queued) {
        if (q.callback != SimHostCallback::DeviceWarning) continue;
        if (const auto* r = dynamic_cast<const SimTextRecord*>(q.record.get())) texts.push_back(r->text);
    }
    return texts;
}

std::atomic<int> g_reason{-1};
std::atomic<int> g_mode{-1};
std::atomic<pid_t> g_tid{0};
std::atomic<int> g_key_reads{0};
std::atomic<int> g_checkpoints{0};

// The phone's stores written back, as the runtime asks them: counted.
void CountCheckpoints() {
    static SimPhoneServices services{};
    services.storageCheckpoint = [] {
        g_checkpoints.fetch_add(1);
        return true;
    };
    SimPhoneServicesRegister(&services);
}

// Ends the child: 0 when every check held, else 1 with the failures on
// standard error.
[[noreturn]] void ChildEnd(const std::ostringstream& failures) {
    std::fputs(failures.str().c_str(), stderr);
    std::fflush(stderr);
    host::exit_now(failures.str().empty() ? 0 : 1);
}

using BoardEnd = BoardTest;

TEST_F(BoardEnd, ResetWritesItsCommandTellsTheHostAndParks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        std::uint8_t reason;
        std::uint16_t command;
    };
    for (const Case c : {Case{12, 8}, Case{13, 4}}) {
        EXPECT_EXIT(
            {
                std::ostringstream failures;
                FakeHostBridge bridge;
                CountCheckpoints();
                hw_reset_observer_set([](std::uint8_t reason) {
                    g_tid.store(static_cast<pid_t>(::syscall(SYS_gettid)));
                    g_reason.store(reason);
                });
                std::thread([reason = c.reason] { hw_reset_generate(reason); }).detach();
                if (!WaitFor([] { return g_reason.load() >= 0; })) failures << "the observer never ran\n";
                if (g_reason.load() != c.reason) failures << "observer saw " << g_reason.load() << "\n";
                if (!WaitFor([] { return ThreadState(g_tid.load()) == 'S'; }))
                    failures << "the thread is in state " << ThreadState(g_tid.load()) << ", not S\n";
                if (asic_cell_get(CTSIARR) != c.command) failures << "CTSIARR " << asic_cell_get(CTSIARR) << "\n";
                const std::string text = "The phone reset itself (reason " + std::to_string(c.reason) + ").";
                if (Warnings(bridge) != std::vector<std::string>{text}) failures << "not one warning \"" << text << "\"\n";
                if (hw_reset_reason_get() != c.reason) failures << "the reason is not kept\n";
                if (g_checkpoints.load() != 1) failures << "the stores written back " << g_checkpoints.load() << " times\n";
                ChildEnd(failures);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(BoardEnd, PowerOffWithTheKeyDownWaitsForItsReleaseThenResets) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::ostringstream failures;
            FakeHostBridge bridge;
            kavo_input_port_set(KavoPowerKeyHandle, 1);
            kavo_kxp_register_set(8, 0xFF);
            kavo_cbus_observer_set([](std::uint8_t address, std::uint16_t, bool read) {
                if (read && address == 31) g_key_reads.fetch_add(1);
            });
            hw_power_off_observer_set([](std::uint8_t mode) { g_mode.store(mode); });
            hw_reset_observer_set([](std::uint8_t reason) { g_reason.store(reason); });
            std::thread([] { hw_power_off(1); }).detach();
            if (!WaitFor([] { return g_mode.load() >= 0; })) failures << "the power-off observer never ran\n";
            if (g_mode.load() != 1) failures << "mode " << g_mode.load() << "\n";
            // The key is polled while it is down; nothing resets.
            if (!WaitFor([] { return g_key_reads.load() >= 3; })) failures << "the key is not polled\n";
            if (g_reason.load() != -1) failures << "reset while the key is down\n";
            if (kavo_kxp_register(18) & 0x3F) failures << "register 18 field 0x3F not 0 while waiting\n";
            if (asic_cell_get(CTSISWDCR) != 255) failures << "CTSISWDCR " << asic_cell_get(CTSISWDCR) << "\n";
            if (kavo_kxp_register(8) & 0x08) failures << "register 8 bit 0x0008 still set\n";
            kavo_input_port_set(KavoPowerKeyHandle, 0);
            if (!WaitFor([] { return g_reason.load() >= 0; })) failures << "no reset after the release\n";
            if (g_reason.load() != 4) failures << "reset reason " << g_reason.load() << "\n";
            if ((kavo_kxp_register(18) & 0x3F) != 32) failures << "register 18 field 0x3F not 32\n";
            if (asic_cell_get(CTSIARR) != 4) failures << "CTSIARR " << asic_cell_get(CTSIARR) << "\n";
            if (Warnings(bridge) != std::vector<std::string>{"The phone reset itself (reason 4)."})
                failures << "not one reset warning\n";
            ChildEnd(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BoardEnd, PowerOffStaysOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::ostringstream failures;
            FakeHostBridge bridge;
            CountCheckpoints();
            hw_power_off_observer_set([](std::uint8_t mode) {
                g_tid.store(static_cast<pid_t>(::syscall(SYS_gettid)));
                g_mode.store(mode);
            });
            hw_reset_observer_set([](std::uint8_t reason) { g_reason.store(reason); });
            std::thread([] { hw_power_off(0); }).detach();
            if (!WaitFor([] { return g_mode.load() >= 0; })) failures << "the observer never ran\n";
            if (!WaitFor([] { return ThreadState(g_tid.load()) == 'S'; })) failures << "the thread does not sleep\n";
            if (!WaitFor([&] { return !Warnings(bridge).empty(); })) failures << "no warning\n";
            if (Warnings(bridge) != std::vector<std::string>{"The phone switched itself off."})
                failures << "not one power-off warning\n";
            if (g_reason.load() != -1) failures << "a reset\n";
            if (g_checkpoints.load() != 1) failures << "the stores written back " << g_checkpoints.load() << " times\n";
            ChildEnd(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
