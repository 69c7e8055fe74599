// The IrDA media module simulation's outside side: texts on the state port
// become indication codes for the IrDA stack (its stand-in records them),
// the test text goes to the stack's data input, and a byte written to a
// port is exactly one byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IrdaStack.h"
#include "SimOS.h"
#include "SimulationStart.h"
#include "kavo_irda_simulation.h"
#include "kavo_mm_simulation.h"

namespace {

constexpr unsigned kLimitMs = 60000;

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
    irda_standin_clear();
    for (const char* text : {"abcZN_MEDIA_IND_DISCONNECTEDxyz", "nothing known", "KAVO_IRDA_DEACTIVATE"}) {
        ASSERT_EQ(HWOutput(PortComIrdaStateIn, static_cast<std::uint32_t>(std::strlen(text)), text), SIM_OK);
    }
    ASSERT_TRUE(irda_standin_wait_codes(2, kLimitMs));
    EXPECT_EQ(irda_standin_codes(), (std::vector<std::uint32_t>{4, 200}));

    kavo_irda_test_text();
    EXPECT_EQ(irda_standin_inputs(), (std::vector<std::pair<std::string, std::uint16_t>>{{"TESTI", 1024}}));

    kavo_port_write_byte(PortComIrdaStateOut, 1);
    std::uint8_t buffer[8] = {};
    std::uint32_t length = sizeof buffer;
    ASSERT_EQ(HWInput(PortComIrdaStateOut, &length, buffer), SIM_OK);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(buffer[0], 1);
}

}  // namespace
