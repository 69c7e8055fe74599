// The SIM toolkit on the running phone (simatk_phone_harness.h): the real
// SIM tasks on the simulated card and UI_TASK's place with the toolkit
// server, its call and SS modules, the test UI provider, the stand-ins the
// servers ask and a call client; the network's set-ups are recorded, the
// info server joins for PROVIDE LOCAL INFORMATION. Each scenario is a
// process of its own; every wait is for an event, bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "pb_test_responder.h"
#include "SimConfig.h"
#include "ss_server.h"
#include "call_msg.h"
#include "call_server.h"
#include "call_server_phone_support.h"
#include "cm_commgr.h"
#include "gsm_lib.h"
#include "host/thread.h"
#include "info_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "language_pack.h"
#include "mon_prod.h"
#include "ooc.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_simulator.h"
#include "sim_simulator_if.h"
#include "simatk_call_module.h"
#include "simatk_phone_harness.h"
#include "simatk_server.h"
#include "simatk_ss_module.h"
#include "simatk_test_ui.h"
#include "srv_atk.h"
#include "srv_cc.h"
#include "srv_dial.h"
#include "srv_simatk_msg.h"
#include "tasks.h"
#include "zn.h"

namespace {

using namespace simatk_phone;
namespace ui = simatk_test_ui;

// ---- UI_TASK's place: the call client and the network's set-ups ----

// The call client's subscriptions: the call server's indications and the
// SS server's.
const std::uint16_t kCallIndications[] = {0xFFFF, 0x0102, 0x0103, 0x0104, 0x0105, 0x0107, 0x0109, 0x010A, 0x010B, 0x0154,
                                          0x010C, 0x0111, 0x0112, 0x0113, 0x0123, 0x0153, 0x0159, 0x015E, 0};
const std::uint16_t kSsIndications[] = {0xFFFF, 0x0602, 0x0603, 0x0604, 0x0606, 0};
const std::uint16_t* const kClientSubscriptions[] = {kCallIndications, kSsIndications, nullptr};

// The network's set-up records: the number block as the network got it
// (BCD: its octet count, TON/NPI, the digits), then the simulation's own
// set-up.
std::mutex g_net_lock;
std::vector<Bytes> g_setups;
CallServerNetwork g_real_network;
CallServerNetwork g_network;

void NetSelect(const CsCallSetupRecord* r) {
    Bytes number;
    if (r && r->number) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(r->number);
        const std::size_t n = b[0] < 0x20 ? b[0] + 1u : std::strlen(r->number);
        number.assign(b, b + n);
    }
    {
        std::lock_guard<std::mutex> lock(g_net_lock);
        g_setups.push_back(number);
    }
    if (g_real_network.select) g_real_network.select(r);
}

std::vector<Bytes> Setups() {
    std::lock_guard<std::mutex> lock(g_net_lock);
    return g_setups;
}

void SimServerThere() { EXPECT_NE(sim_srv_server(), nullptr); }

// Once the toolkit server is started: the network's set-ups recorded.
void NetworkRecorded() {
    g_real_network = call_server_network();
    g_network = g_real_network;
    g_network.select = NetSelect;
    call_server_network_set(&g_network);
}

// The info server in this task too (PROVIDE LOCAL INFORMATION).
void DeviceServers() {
    mon_ppc_start();  // the production block of the settings: the IMEI
    void* info = Info_SrvMgr_new(INFO_SERVER_OBJECT);
    ASSERT_NE(info, nullptr);
    ooc_send0(info, CL_START);
    ooc_send0(info, CL_ACTIVATION_COMPLETE);
}

Extras PhoneExtras() {
    Extras x;
    x.ui_first = SimServerThere;
    x.ui_server_started = NetworkRecorded;
    x.client_subscriptions = kClientSubscriptions;
    x.ui_routes = {INFO_SERVER_OBJECT};
    return x;
}

int RunPhone(const simcard::Card& card, void (*pc)(), void (*after)(const simcard::Phone&) = nullptr) {
    return simatk_phone::RunPhone(PhoneExtras(), card, pc, after);
}

// ---- a. DISPLAY TEXT ----

// DISPLAY TEXT "Hi!", GSM default alphabet 8-bit, to the display.
const Bytes kDisplayText = {0xD0, 0x0F, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81,
                            0x02, 0x8D, 0x04, 0x04, 0x48, 0x69, 0x21};

// The card's slot of the fetched command, waiting for its response.
bool FetchedAndWaiting() {
    return kt::wait_until(
        [] {
            const SimCard& c = sim_card();
            return c.fetched_slot != 0 && c.queue_count == 1;
        },
        kWaitMs);
}

void DisplayTextPc() {
    // The provider holds its answer until the test gives it.
    ui::script(0x41, [](const Bytes&) { return Bytes{}; });
    PhoneUp();
    const std::size_t from = ui::kept().size();
    Queue(kDisplayText);
    // The consultation: the qualifier, the text "Hi!" in UCS-2 with its
    // terminator, its count with it.
    auto got = UntilProvider(from, Key(0x41));
    const ui::Got* cons = FindKey(got, Key(0x41));
    ASSERT_NE(cons, nullptr);
    const Bytes c = cons->bytes;
    ASSERT_GE(c.size(), 14u);
    EXPECT_EQ(c[1], 0x41);
    EXPECT_EQ(c[2], SIMATK_NO_SERVICE_TYPE);
    EXPECT_EQ(c[3], 0x80);  // the qualifier
    EXPECT_EQ(Bytes(c.begin() + 4, c.begin() + 14), (Bytes{4, 0, 0, 'H', 0, 'i', 0, '!', 0, 0}));
    // Fetched, the card's slot waits for the response; the session goes on.
    EXPECT_TRUE(FetchedAndWaiting());
    EXPECT_EQ(FindKey(got, Key(SIMATK_CC_STATUS_IND)), nullptr);
    // The provider's 0x4B (result 0) becomes the TERMINAL RESPONSE the card
    // answers 90 00; the slot is emptied, then the session's end reaches
    // the provider.
    const std::uint8_t tid = c[0];
    csp::InUi([tid] { ui::send(ui::response(tid, 0x4B, 0)); });
    EXPECT_TRUE(CardAnswered({0xA0, 0x14, 0x00, 0x00, 0x0C, 0x81, 0x03, 0x01, 0x21, 0x80, 0x02, 0x02, 0x82, 0x81,
                              0x03, 0x01, 0x00, 0x90, 0x00}));
    EXPECT_TRUE(QueueEmpty());
    got = UntilProvider(from, Key(SIMATK_CC_STATUS_IND));
    const std::size_t at = IndexOf(got, Key(0x41));
    const std::size_t end = IndexOf(got, Key(SIMATK_CC_STATUS_IND));
    ASSERT_LT(end, got.size());
    EXPECT_LT(at, end);
    EXPECT_LE(got[at].tick, got[end].tick);
    EXPECT_EQ(got[end].bytes, (Bytes{0, SIMATK_CC_STATUS_IND, SIMATK_NO_SERVICE_TYPE}));
    BlocksBack();
}

TEST(SimToolkitOnThePhone, DisplayTextReachesTheProviderAndItsAnswerTheCard) {
    EXPECT_EQ(RunPhone(simcard::test_card(), DisplayTextPc), 0);
}

// ---- b. Call control by the SIM ----

std::size_t Envelopes() {
    const auto apdus = Apdus();
    return static_cast<std::size_t>(
        std::count_if(apdus.begin(), apdus.end(), [](const Bytes& a) { return a.size() > 1 && a[1] == 0xC2; }));
}

Bytes LastEnvelope() {
    const auto apdus = Apdus();
    for (auto it = apdus.rbegin(); it != apdus.rend(); ++it)
        if (it->size() > 1 && (*it)[1] == 0xC2) return *it;
    return {};
}

bool Holds(const Bytes& b, const Bytes& part) {
    return std::search(b.begin(), b.end(), part.begin(), part.end()) != b.end();
}

// The test card with call control by the SIM (service 28).
simcard::Card CallControlCard() {
    simcard::Card c = simcard::test_card();
    c.ef(0x6F38)->data[6] = 0xC0;  // services 25 to 28: 28
    return c;
}

// The call module has heard from the toolkit server that call control is
// in service.
bool CallControlOn() {
    return kt::wait_until(
        [] {
            bool on = false;
            csp::InUi([&on] { on = simatk_call_module_get()->call_control == 1; });
            return on;
        },
        kWaitMs);
}

void StoreReply(const Bytes& reply) {
    csp::InUi([reply] {
        EXPECT_EQ(sim_simulator_if_call_control_reply(static_cast<std::uint32_t>(reply.size()), reply.data()), SIM_OK);
    });
}

// The remote party answers the call `initiated` announced, then the
// network releases it. (Released unanswered, the call has failed: the GSM
// call server keeps its number in the repeat-call list, a block, and starts
// the list's timer, whose record takes the framework's first block of timer
// records. They stay, as they should, and the case's blocks would not all
// come back.)
void AnsweredThenReleased(const csp::Got& initiated) {
    ASSERT_GE(initiated.bytes.size(), 3u);
    std::size_t from = csp::Kept().size();
    csp::Press(11);
    const auto got = csp::Until(from, 0x0103);
    const csp::Got* connected = csp::Find(got, 0x0103);
    ASSERT_NE(connected, nullptr);
    ASSERT_GE(connected->bytes.size(), 3u);
    EXPECT_EQ(connected->bytes[2], initiated.bytes[2]);  // the call id
    from = csp::Kept().size();
    csp::Press(15);
    csp::Until(from, 0x010C);
}

void CallControlPc() {
    PhoneUp();
    ASSERT_TRUE(CallControlOn());
    // "Allowed with modifications": the card's number 1234.
    StoreReply({0x02, 0x05, 0x86, 0x03, 0x81, 0x21, 0x43});
    std::size_t from = csp::Kept().size();
    csp::Send(Client(), csp::Create(1, "0123", 5));
    auto got = csp::Until(from, 0x0153, 1);
    const csp::Got* initiated = csp::Find(got, 0x0153, 1);
    ASSERT_NE(initiated, nullptr);
    // The indication keeps the number the client dialled; the network gets
    // the card's.
    EXPECT_EQ(csp::NumberOf(initiated->bytes, 4), "0123");
    EXPECT_EQ(csp::Find(got, 0x0104, 1), nullptr);
    // The card was asked: a CALL CONTROL envelope from the phone to the card
    // with the address 0123, answered with the reply's 9F.
    const Bytes envelope = LastEnvelope();
    EXPECT_TRUE(Holds(envelope, {0xD4})) << ::testing::PrintToString(envelope);
    EXPECT_TRUE(Holds(envelope, {0x02, 0x82, 0x81, 0x06, 0x03, 0x81, 0x10, 0x32}));
    EXPECT_TRUE(Holds(envelope, {0x9F, 0x07}));
    std::vector<Bytes> setups = Setups();
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0], (Bytes{3, 0x81, 0x21, 0x43}));
    EXPECT_EQ(Envelopes(), 1u);
    AnsweredThenReleased(*initiated);

    // "Not allowed": the request is refused 0xA0, the network gets nothing.
    StoreReply({0x01, 0x00});
    from = csp::Kept().size();
    csp::Send(Client(), csp::Create(2, "0123", 5));
    got = csp::Until(from, 0x0104, 2);
    const csp::Got* refused = csp::Find(got, 0x0104, 2);
    ASSERT_NE(refused, nullptr);
    ASSERT_GE(refused->bytes.size(), 5u);
    EXPECT_EQ(refused->bytes[1], CALL_TERMINATED_RESP);
    EXPECT_EQ(refused->bytes[4], SIMATK_CALL_CAUSE_NOT_ALLOWED);
    EXPECT_EQ(csp::Find(got, 0x0153), nullptr);
    EXPECT_EQ(Envelopes(), 2u);
    EXPECT_EQ(Setups().size(), 1u);

    // An emergency number passes with no card exchange.
    from = csp::Kept().size();
    csp::Send(Client(), csp::Create(3, "112", 5));
    got = csp::Until(from, 0x0153, 3);
    const csp::Got* emergency = csp::Find(got, 0x0153, 3);
    ASSERT_NE(emergency, nullptr);
    EXPECT_EQ(csp::NumberOf(emergency->bytes, 4), "112");
    EXPECT_EQ(Envelopes(), 2u);
    EXPECT_EQ(Setups().size(), 2u);
    AnsweredThenReleased(*emergency);
    BlocksBack();
}

TEST(SimToolkitOnThePhone, CallControlModifiesRefusesAndLetsEmergencyCallsThrough) {
    EXPECT_EQ(RunPhone(CallControlCard(), CallControlPc), 0);
}

// SET UP CALL to 1234 (no alpha), only if no other call is busy.
const Bytes kSetUpCall = {0xD0, 0x0E, 0x81, 0x03, 0x01, 0x10, 0x00, 0x82, 0x02,
                          0x81, 0x83, 0x86, 0x03, 0x81, 0x21, 0x43};

void SetUpCallPc() {
    PhoneUp();
    const std::size_t from = ui::kept().size();
    Queue(kSetUpCall);
    const auto got = UntilProvider(from, Key(SIMATK_SETUP_CALL_REQ));
    const ui::Got* request = FindKey(got, Key(SIMATK_SETUP_CALL_REQ));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->bytes.at(2), SIMATK_NO_SERVICE_TYPE);
    // The provider's 0x52 (result 0) reached the card as the TERMINAL
    // RESPONSE of SET UP CALL; the card was never asked for call control.
    EXPECT_TRUE(CardAnswered({0xA0, 0x14, 0x00, 0x00, 0x0C, 0x81, 0x03, 0x01, 0x10, 0x00, 0x02, 0x02, 0x82, 0x81,
                              0x03, 0x01, 0x00, 0x90, 0x00}));
    EXPECT_TRUE(QueueEmpty());
    EXPECT_EQ(Envelopes(), 0u);
    bool call_control = true;
    csp::InUi([&call_control] { call_control = simatk_call_module_get()->call_control != 0; });
    EXPECT_FALSE(call_control);
    BlocksBack();
}

TEST(SimToolkitOnThePhone, WithoutCallControlSetUpCallReachesTheProviderAndItsAnswerTheCard) {
    EXPECT_EQ(RunPhone(simcard::test_card(), SetUpCallPc), 0);
}

// ---- c. The dialogues, the menu and a command the phone cannot run ----

// GET INPUT "Name", digits only, packed, 7 characters.
const Bytes kGetInput = {0xD0, 0x14, 0x81, 0x03, 0x01, 0x23, 0x08, 0x82, 0x02, 0x81, 0x82,
                         0x8D, 0x05, 0x04, 'N', 'a', 'm', 'e', 0x91, 0x02, 0x07, 0x07};
// SELECT ITEM of two items, "A" (1) and "B" (2).
const Bytes kSelectItem = {0xD0, 0x11, 0x81, 0x03, 0x01, 0x24, 0x00, 0x82, 0x02, 0x81,
                           0x82, 0x8F, 0x02, 0x01, 'A', 0x8F, 0x02, 0x02, 'B'};
// SET UP MENU "Menu" with the items "A" (1) and "B" (2).
const Bytes kSetUpMenu = {0xD0, 0x17, 0x81, 0x03, 0x01, 0x25, 0x00, 0x82, 0x02, 0x81, 0x82, 0x85, 0x04,
                          'M',  'e',  'n',  'u',  0x8F, 0x02, 0x01, 'A',  0x8F, 0x02, 0x02, 'B'};
// LAUNCH BROWSER with an empty URL.
const Bytes kLaunchBrowser = {0xD0, 0x0B, 0x81, 0x03, 0x01, 0x15, 0x00, 0x82, 0x02, 0x81, 0x82, 0x31, 0x00};

// Queues `command` and waits for the provider's message `id` (none: no
// wait) and then for the card's answer to `response`.
void Run(const Bytes& command, int id, const Bytes& response) {
    const std::size_t from = ui::kept().size();
    Queue(command);
    if (id >= 0) {
        const auto got = UntilProvider(from, Key(static_cast<std::uint8_t>(id)));
        EXPECT_NE(FindKey(got, Key(static_cast<std::uint8_t>(id))), nullptr);
    }
    EXPECT_TRUE(CardAnswered(TerminalResponse(response))) << ::testing::PrintToString(response);
    EXPECT_TRUE(QueueEmpty());
}

void DialoguesPc() {
    PhoneUp();
    // GET INPUT: the provider's "1234567" reaches the card packed: 7 bytes,
    // the eighth septet a CR.
    Run(kGetInput, 0x43,
        {0x81, 0x03, 0x01, 0x23, 0x08, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00, 0x0D, 0x08, 0x00, 0x31, 0xD9, 0x8C,
         0x56, 0xB3, 0xDD, 0x1A});
    // SELECT ITEM: the provider chooses item 2.
    Run(kSelectItem, 0x45,
        {0x81, 0x03, 0x01, 0x24, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00, 0x10, 0x01, 0x02});
    // SET UP MENU, taken by the provider.
    Run(kSetUpMenu, 0x49, {0x81, 0x03, 0x01, 0x25, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00});
    // The user selects item 2 of the menu: the provider's selection to the
    // SIM server (resource 9) becomes MENU SELECTION to the card.
    const std::size_t envelopes = Envelopes();
    csp::InUi([] { ui::send_to(SIM_SRV_RESOURCE, {0x21, SIMATK_MENU_SELECTION_REQ, SIMATK_NO_SERVICE_TYPE, 0x02, 0x00}); });
    ASSERT_TRUE(kt::wait_until([envelopes] { return Envelopes() > envelopes; }, kWaitMs));
    const Bytes selection = LastEnvelope();
    EXPECT_EQ(selection, (Bytes{0xA0, 0xC2, 0x00, 0x00, 0x09, 0xD3, 0x07, 0x02, 0x02, 0x01, 0x81, 0x10, 0x01,
                                0x02, 0x90, 0x00}));
    // LAUNCH BROWSER: beyond the phone's capabilities, answered without the
    // provider.
    const std::size_t before = ui::kept().size();
    Run(kLaunchBrowser, -1, {0x81, 0x03, 0x01, 0x15, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x30});
    const auto after = ui::kept();
    for (std::size_t i = before; i < after.size(); ++i)
        EXPECT_TRUE(after[i].key == Key(SIMATK_CC_STATUS_IND)) << std::hex << after[i].key;
    // Each command after the first was queued once the last session had
    // ended: the card announced it at the STATUS that follows the last
    // request (the TERMINAL RESPONSE) by 300 ticks, so the provider saw it
    // no earlier than that after the session's end (a few ticks' slack for
    // the end's way through the SIM server).
    for (const std::uint8_t id : {std::uint8_t{0x45}, std::uint8_t{0x49}}) {
        const std::size_t at = IndexOf(after, Key(id));
        ASSERT_LT(at, after.size());
        ASSERT_GT(at, 0u);
        const ui::Got& end = after[at - 1];
        EXPECT_EQ(end.key, Key(SIMATK_CC_STATUS_IND));
        EXPECT_GE(after[at].tick, end.tick + 290) << std::hex << int(id);
    }
    BlocksBack();
}

// What tshark's etsi_cat dissector reads in the TERMINAL RESPONSEs the card
// took: the command types and results, GET INPUT's text in the packed
// coding with its CR fill (tshark writes it escaped), the devices. (The
// envelope's bytes are checked above.)
void DialoguesDecode(const simcard::Phone& phone) {
    ExpectTerminalResponsesDecoded(
        phone,
        {"gsm_sim.apdu.ins", "etsi_cat.comp_tlv.cmd_type", "etsi_cat.comp_tlv.result", "etsi_cat.comp_tlv.text_encoding",
         "etsi_cat.comp_tlv.text", "etsi_cat.comp_tlv.src_dev", "etsi_cat.comp_tlv.dst_dev", "_ws.malformed"},
        {
            {"0x14", "0x23", "0x00", "0x00", "1234567\\r", "0x82", "0x81", ""},
            {"0x14", "0x24", "0x00", "", "", "0x82", "0x81", ""},
            {"0x14", "0x25", "0x00", "", "", "0x82", "0x81", ""},
            {"0x14", "0x15", "0x30", "", "", "0x82", "0x81", ""},
        });
}

TEST(SimToolkitOnThePhone, GetInputSelectItemMenuSelectionAndLaunchBrowser) {
    EXPECT_EQ(RunPhone(simcard::test_card(), DialoguesPc, DialoguesDecode), 0);
}

// ---- d. Fixed dialling with call control ----

// Fixed dialling on: the second code, then the activation; the
// indication follows.
void FdnOn() {
    using namespace simclient;
    EXPECT_EQ(Ask(Pin2(1, "5678")), (Bytes{1, 0x02, 0x02, 0x01}));
    EXPECT_EQ(Ask({2, 0x0B, SIM_DN_FDN, 0, 1}), (Bytes{2, 0x0C, SIM_DN_FDN, 0x1E}));
    EXPECT_TRUE(AwaitIndHead({0, 0xEF, SIM_DN_FDN, 0x1E, 8, 1}));
}

// The SMS server's check of two numbers, the first in FDN: the answer
// 0x59 with the listed number, passed.
void SmsFdnCheck() {
    Bytes passed = {3, SIM_FDN_CHECK_RESP, 0xFA, SIM_FDN_CHECK_PASSED, 1, 0, 0, 0};
    const Bytes sb = simclient::FdnNumberSb(u"0123", SIM_FDN_NUMBER_PASSED);
    passed.insert(passed.end(), sb.begin(), sb.end());
    EXPECT_EQ(simclient::Ask(simclient::FdnCheck(3, {u"0123", u"0456"})), passed);
}

// SS_USSD_REQ of "*100#" (GSM default alphabet, packed; scheme 0x0F), a
// new dialogue.
Bytes UssdRequest(std::uint8_t tid) {
    Bytes b(SS_USSD_REQ_LEN, 0);
    const Bytes packed = {0xAA, 0x18, 0x0C, 0x36, 0x02};
    b[0] = tid, b[1] = SS_USSD_REQ, b[2] = 0x0F, b[3] = 2, b[4] = static_cast<std::uint8_t>(packed.size());
    std::copy(packed.begin(), packed.end(), b.begin() + 5);
    return b;
}

void FixedDiallingPc() {
    PhoneUp();
    csp::InUi([] { pb_test_responder_fdn_list({u"0123"}); });
    ASSERT_TRUE(CallControlOn());
    ASSERT_TRUE(kt::wait_until(
        [] {
            std::uint8_t fdn = 0;
            csp::InUi([&fdn] { fdn = simatk_server()->fdn_status; });
            return fdn == 1;
        },
        kWaitMs));
    // "*100#" is not a fixed dialling number: refused (the SS module's
    // indication names its slot, 0, not the client's transaction), the card
    // not asked, the SS server not reached.
    const std::size_t from = csp::Kept().size();
    csp::InUi([] { CM_ComMgr_SendToResource(SS_RESOURCE, Client(), csp::Msg(UssdRequest(7))); });
    const auto got = csp::Until(from, 0x0604);
    const csp::Got* refused = csp::Find(got, 0x0604);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->bytes, (Bytes{0, SS_ERROR_RESP, 1, SIMATK_SS_REFUSED, SIMATK_SS_TAKEN_OVER, 0, 0, 0}));
    // The SS server would have accepted it (SS_ACCEPTED_RESP) and started a
    // network step.
    const auto kept = csp::Kept();
    for (std::size_t i = from; i < kept.size(); ++i) EXPECT_NE(kept[i].key, 0x0600 | SS_ACCEPTED_RESP);
    std::uint8_t busy = 1;
    csp::InUi([&busy] { busy = ss_net_busy_get(); });
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(Envelopes(), 0u);
    bool fdn_asked = false;
    csp::InUi([&fdn_asked] {
        for (const PbTestRequestSeen& r : pb_test_responder_requests())
            fdn_asked = fdn_asked || r.header.at(7) == PB_MEM_FDN;
    });
    EXPECT_TRUE(fdn_asked);
    // The SMS server's check, from the SIM server's client.
    PcTurnDone();
    ASSERT_TRUE(SimTurnDone());
    BlocksBack();
}

TEST(SimToolkitOnThePhone, FixedDiallingRefusesAnUnlistedUssdStringAndPassesTheListedSmsNumber) {
    Extras x = PhoneExtras();
    x.sim_first = FdnOn;
    x.sim_then = SmsFdnCheck;
    EXPECT_EQ(simatk_phone::RunPhone(x, CallControlCard(), FixedDiallingPc), 0);
}

// ---- c. PROVIDE LOCAL INFORMATION 1 from the info server ----

const Bytes kLocalImei = {0xD0, 0x09, 0x81, 0x03, 0x01, 0x26, 0x01, 0x82, 0x02, 0x81, 0x82};

void LocalImeiPc() {
    PhoneUp();
    // The info server's IMEI (its first 14 digits, packed behind the
    // identity type A) in the TERMINAL RESPONSE.
    Run(kLocalImei, -1,
        {0x81, 0x03, 0x01, 0x26, 0x01, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00, 0x14, 0x08, 0x4A, 0x09, 0x51, 0x24,
         0x30, 0x32, 0x57, 0x01});
    BlocksBack();
}

TEST(SimToolkitOnThePhone, ProvideLocalInformationGivesTheInfoServersImei) {
    Extras x = PhoneExtras();
    x.ui_modules_started = DeviceServers;
    SimConfigGet()->SetString("ProductImei", "490154203237518", 0);
    EXPECT_EQ(simatk_phone::RunPhone(x, simcard::test_card(), LocalImeiPc), 0);
    SimConfigGet()->SetString("ProductImei", "", 0);
}

// ---- d. A phone that does not come up ----

// A scenario whose phone is not up ends at once, failed (1): in PhoneUp,
// or as UI_TASK's place stops in its start. One that ran on past PhoneUp
// would end with kRanOn, one whose phone stood still timed out (2).
constexpr int kRanOn = 7;

void RanOnPc() {
    PhoneUp();
    std::fflush(stdout);
    host::exit_now(kRanOn);
}

void UiStartFails() { FAIL() << "(expected) UI_TASK's place stops in its first step"; }

TEST(SimToolkitOnThePhone, APhoneThatDoesNotComeUpEndsTheScenarioAtOnce) {
    struct Row {
        const char* what;
        bool (*up)();
        void (*ui_first)();
    };
    const Row rows[] = {
        {"the program's tasks not up", [] { return false; }, SimServerThere},
        {"UI_TASK's place failed", nullptr, UiStartFails},
    };
    for (const Row& r : rows) {
        Extras x = PhoneExtras();
        x.up = r.up;
        x.ui_first = r.ui_first;
        EXPECT_EQ(simatk_phone::RunPhone(x, simcard::test_card(), RanOnPc), 1) << r.what;
    }
}

}  // namespace
