// The network's supplementary services and USSD on a running kernel, in a
// process of its own: a task in the SS server's place calls the requests
// and the SS server stand-in takes the answers; a host thread plays the PC
// side and sets function keys 33 to 35 through their ports, whose
// operations run in the runtime's remote-call task. Every wait is for an
// event, bounded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SimConfig.h"
#include "ss_sim_answers.h"
#include "gsm_lib.h"
#include "kavo_cs_ss.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kernel_harness.h"
#include "os_mem.h"
#include "simulation_ext_if.h"

namespace ss_keys_phone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kSsServer = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr std::uint32_t kWaitMs = 30000;

std::uint8_t* Block(const void* bytes, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (p && n) std::memcpy(p, bytes, n);
    return p;
}

void UssdFromPhone(const char* text) {
    std::uint8_t length = 0;
    std::uint8_t* packed = ussd_sim_pack_text(text, &length);
    ussd_sim_request(0, packed, length, 0x0F);
}

std::string Unpacked(const Bytes& data) {
    std::uint8_t codes[300] = {};
    std::uint16_t n = static_cast<std::uint16_t>(data.size() * 8 / 7);
    gsm_unpack_7bit(codes, data.data(), n);
    if (data.size() % 7 == 0 && n && codes[n - 1] == '\r') --n;
    gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, codes, n);
    return std::string(reinterpret_cast<const char*>(codes), n);
}

// The stand-in's log without the information texts.
std::vector<SsNetAnswer> Answers() {
    std::vector<SsNetAnswer> out;
    for (const SsNetAnswer& e : ss_sim_answers())
        if (e.call != SsNetCall::Info) out.push_back(e);
    return out;
}
bool WaitForAnswers(std::size_t n) {
    return kt::wait_until([n] { return Answers().size() >= n; }, kWaitMs);
}

// ---- The PC side ----

void Press(SimHandle key) {
    EXPECT_TRUE(kavo_input_port_set(key, 1));
    EXPECT_TRUE(kavo_input_port_set(key, 0));
}

std::uint16_t UssdNotifyRequest(KavoNOS_RPCMsg*) {
    UssdFromPhone("*701#");
    return 1;
}

void PcSide(std::size_t before) {
    // Key 33: the notification {21, status 7}; key 34: the USSD notification.
    Press(FunctionKeyHandles[33]);
    ASSERT_TRUE(WaitForAnswers(before + 1));
    Press(FunctionKeyHandles[34]);
    ASSERT_TRUE(WaitForAnswers(before + 2));
    std::vector<SsNetAnswer> a = Answers();
    EXPECT_EQ(a[before].call, SsNetCall::Notify);
    EXPECT_EQ(a[before].notify.ss_code, SS_CODE_CFU);
    EXPECT_EQ(a[before].notify.ss_status, SS_STATUS_REGISTERED_ACTIVE);
    EXPECT_EQ(a[before + 1].call, SsNetCall::Ussd);
    EXPECT_EQ(a[before + 1].ussd.type, USSD_TYPE_NOTIFY);
    EXPECT_EQ(Unpacked(a[before + 1].data), "USSD notification received");
    // Key 35 switches USSD off: the next string gets error 34 (the gateway
    // serves the posted calls in order, so the request comes after the
    // key's operation).
    Press(FunctionKeyHandles[35]);
    KavoNOS_RPC_post(UssdNotifyRequest, 0, 0, 0);
    ASSERT_TRUE(WaitForAnswers(before + 3));
    a = Answers();
    EXPECT_EQ(a[before + 2].call, SsNetCall::Error);
    EXPECT_EQ(a[before + 2].operation, SS_ERROR_USSD);
    // And on again.
    Press(FunctionKeyHandles[35]);
    KavoNOS_RPC_post(UssdNotifyRequest, 0, 0, 0);
    ASSERT_TRUE(WaitForAnswers(before + 4));
    a = Answers();
    EXPECT_EQ(a[before + 3].call, SsNetCall::Ussd);
    EXPECT_EQ(Unpacked(a[before + 3].data), "USSD NOTIFY");
    kt::finish();
}

// ---- The SS server's place ----

void SsServerTask() {
    simulation_ext_if_init();
    kavo_rpc_init();
    kavo_functionkey_buttons_init();
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    gsm_alphabet_table_load();
    EXPECT_NE(gsm_alphabet_table(), nullptr);

    // Unconditional forwarding registered and activated for telephony.
    const Bytes number = {0x91, 0x44, 0x55, 0x66, 0x77, 0x88, 0xF9, 0xFF, 0xFF};
    ss_sim_register(SS_CODE_CFU, Block(number.data(), number.size()), 7, nullptr, 0, 0, 11);
    ss_sim_operation(SS_OP_ACTIVATE, SS_CODE_CFU, nullptr, 11);
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFU), 0x01);
    // The menu dialogue.
    const struct {
        const char* input;
        const char* answer;
        std::uint8_t type;
    } dialogue[] = {{"*702#", "Menu: 1-Item 2-Item 3-Item", USSD_TYPE_REQUEST},
                    {"2", "Item2: B-back E-exit", USSD_TYPE_REQUEST},
                    {"x", "Choose one of B,E !", USSD_TYPE_REQUEST},
                    {"E", "Bye!", USSD_TYPE_FINAL}};
    for (const auto& d : dialogue) UssdFromPhone(d.input);
    const std::vector<SsNetAnswer> a = Answers();
    EXPECT_EQ(ss_sim_answers().size(), 2 * a.size());  // an information text before each
    EXPECT_EQ(a.size(), 6u);
    if (a.size() == 6u) {
        EXPECT_EQ(a[0].operation, SS_RESULT_REGISTER);
        EXPECT_EQ(a[1].operation, SS_RESULT_ACTIVATE);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(a[2 + i].call, SsNetCall::Ussd);
            EXPECT_EQ(a[2 + i].ussd.type, dialogue[i].type);
            EXPECT_EQ(Unpacked(a[2 + i].data), dialogue[i].answer);
        }
    }
    std::thread(PcSide, a.size()).detach();
    for (;;) os_msg_receive();
}

TEST(SsOnThePhone, RequestsFromATaskAndKeys33To35) {
    kt::Tables t;
    t.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 20);
    t.task(kSsServer, "SS_SERVER", SsServerTask, 30);
    kt::resume_order({KAVORPC_TASK, kSsServer});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace ss_keys_phone_test
