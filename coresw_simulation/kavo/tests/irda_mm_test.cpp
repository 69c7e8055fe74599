// The IrDA media module simulation's outside side: texts on the state port
// become indication codes for the phone's registered dispatcher (here one
// that records them), and a byte written to a port is exactly one byte.
// What the phone's dispatcher does with the codes is the media module's
// test (irda_mm_tests).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "SimOS.h"
#include "SimulationStart.h"
#include "kavo_mm_simulation.h"

namespace {

constexpr unsigned kLimitMs = 60000;

std::mutex g_irdaCodesLock;
std::condition_variable g_irdaCodesArrived;
std::vector<std::uint32_t> g_irdaCodes;

void record_code(std::uint32_t code) {
    // Notified under the lock: a waiter that returns has seen the notify end.
    std::lock_guard<std::mutex> g(g_irdaCodesLock);
    g_irdaCodes.push_back(code);
    g_irdaCodesArrived.notify_all();
}

TEST(IrdaIndications, TextToCode) {
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"ZN_MEDIA_IND_CONNECTING", 0},
        {"ZN_MEDIA_IND_CONNECTED", 1},
        {"..ZN_MEDIA_IND_CONNECTION_QUALITY..", 2},
        {"ZN_MEDIA_IND_DISCONNECTING", 3},
        {"abcZN_MEDIA_IND_DISCONNECTEDxyz", 4},
        {"ZN_MEDIA_IND_MEDIA_SPECIFIC", 5},
        {"ZN_MEDIA_IND_INACTIVE", 6},
        {"KAVO_IRDA_DEACTIVATE", 200},
        {"KAVO_IRDA_DEACTIVATE ZN_MEDIA_IND_INACTIVE", 6},  // the list's order, not the text's
        {"ZN_MEDIA_IND_CONNECT", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kavo_irda_indication_code(c.text, static_cast<std::uint32_t>(std::strlen(c.text))), c.code)
            << c.text;
    }
    // Only the bytes read count: a text cut before its end does not match.
    const char cut[] = "ZN_MEDIA_IND_INACTIVE";
    EXPECT_EQ(kavo_irda_indication_code(cut, 10), -1);
}

TEST(IrdaIndications, PortTextReachesTheStackThroughTheTask) {
    SimStartupRun();  // the simulation task's thread starts with its creation
    kavo_media_module_init();
    kavo_mm_irda_rpc_set(record_code);
    for (const char* text : {"abcZN_MEDIA_IND_DISCONNECTEDxyz", "nothing known", "KAVO_IRDA_DEACTIVATE"}) {
        ASSERT_EQ(HWOutput(PortComIrdaStateIn, static_cast<std::uint32_t>(std::strlen(text)), text), SIM_OK);
    }
    {
        std::unique_lock<std::mutex> g(g_irdaCodesLock);
        ASSERT_TRUE(g_irdaCodesArrived.wait_for(g, std::chrono::milliseconds(kLimitMs), [] { return g_irdaCodes.size() >= 2; }));
        EXPECT_EQ(g_irdaCodes, (std::vector<std::uint32_t>{4, 200}));
    }
    kavo_mm_irda_rpc_set(nullptr);

    kavo_port_write_byte(PortComIrdaStateOut, 1);
    std::uint8_t buffer[8] = {};
    std::uint32_t length = sizeof buffer;
    ASSERT_EQ(HWInput(PortComIrdaStateOut, &length, buffer), SIM_OK);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(buffer[0], 1);
}

}  // namespace
