// A proactive command end to end on the simulated card: the three SIM tasks
// as the phone runs them (sim_card_client.h), and in the client's task a
// stand-in toolkit server registered on resource 0x5A that keeps what the
// SIM server sends it and answers as the toolkit server would, with 0x5A
// in the answer's header. The card announces the command it was given at
// the next STATUS; every wait is bounded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "SimConfig.h"
#include "fw_test_support.h"
#include "gsm_lib.h"
#include "language_pack.h"
#include "kmf_msg.h"
#include "os.h"
#include "sim_apdu_capture.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_simulator_if.h"
#include "srv_atk.h"
#include "zn.h"

namespace srv_atk_card_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;

constexpr std::uint16_t kToolkitObject = 0x49;

fwt::TestObj g_toolkit_mem{};
fwt::TestObj* g_toolkit = nullptr;

void KeepToolkit(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}

void ToolkitRegister() {
    g_toolkit = fwt::make_obj(&g_toolkit_mem, kToolkitObject, ZN_SIM_ATK, nullptr);
    g_toolkit->hook = KeepToolkit;
    CM_ComMgr_SetReady(g_toolkit);
    CM_ComMgr_UpdateSubscriptions();
}

// The toolkit server's answer to the SIM server, resource 0x5A in its
// header.
void ToolkitAnswer(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    EXPECT_EQ(CM_ComMgr_SendToAddress(zn_name_query(SIM_SRV_RESOURCE), g_toolkit, ZN_SIM_ATK, m), 0);
}

// The next message on resource 0x5A with the id; false when none came
// within the bound. Others are skipped.
bool AwaitToolkit(std::uint8_t id, Bytes* out) {
    for (;;) {
        Got g;
        if (!Next(&g)) return false;
        if (g.key == (ZN_SIM_ATK << 8 | id)) {
            *out = g.bytes;
            return true;
        }
    }
}

// DISPLAY TEXT "Hi!" (command 1, qualifier 0x81, to the display, 8-bit).
const Bytes kDisplayText = {0xD0, 0x0F, 0x81, 0x03, 0x01, 0x21, 0x81, 0x82, 0x02,
                            0x81, 0x02, 0x8D, 0x04, 0x04, 'H',  'i',  '!'};

void DisplayTextScript() {
    ToolkitRegister();
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitInd({0, 0xEF, 5, 0x2B, 8, 1}));
    // Queued once the card has started (its reset empties the queue).
    ASSERT_EQ(sim_simulator_if_atk_command(static_cast<std::uint32_t>(kDisplayText.size()), kDisplayText.data()),
              SIM_OK);
    Bytes cons;
    ASSERT_TRUE(AwaitToolkit(SIMATK_DISPLAY_TEXT_CONS, &cons)) << "no 0x41 within a minute";
    EXPECT_EQ(cons, (Bytes{0, 0x41, 0xFA, 0x81, 4, 0, 0, 'H', 0, 'i', 0, '!', 0, 0, 0, 0}));
    ToolkitAnswer({0, SIMATK_DISPLAY_TEXT_CONS_RESP, 0xFA, 0x00, 0x00});
    // The card took the TERMINAL RESPONSE (its command's slot emptied, 90
    // 00): the proactive session's end reaches the toolkit server.
    Bytes end;
    ASSERT_TRUE(AwaitToolkit(SIMATK_CC_STATUS_IND, &end)) << "no 0x56 within a minute";
    EXPECT_EQ(end, (Bytes{0, 0x56, 0xFA}));
    // The command fetched whole, and the TERMINAL RESPONSE as the card took
    // it: command details, device identities (terminal to card), result
    // 0x00; answered 90 00.
    Bytes fetch = {0xA0, 0x12, 0x00, 0x00, 0x11};
    fetch.insert(fetch.end(), kDisplayText.begin(), kDisplayText.end());
    fetch.insert(fetch.end(), {0x90, 0x00});
    EXPECT_TRUE(sim_apdu::capture_holds(fetch));
    EXPECT_TRUE(sim_apdu::capture_holds({0xA0, 0x14, 0x00, 0x00, 0x0C, 0x81, 0x03, 0x01, 0x21, 0x81, 0x02, 0x02,
                                         0x82, 0x81, 0x03, 0x01, 0x00, 0x90, 0x00}));
}

TEST(SrvAtkWithTheCard, DisplayTextReachesTheToolkitServerAndItsAnswerTheCard) {
    simcard::alphabet_load();
    simcard::Phone phone(simcard::test_card());
    phone.capture(true);
    RouteToTask(kClientTask, {kToolkitObject});
    Prepare(phone, DisplayTextScript);
    EXPECT_EQ(phone.run(), 0);
    RouteToTask(0, {});
    gsm_alphabet_table_set(nullptr);
}

}  // namespace

}  // namespace srv_atk_card_test
