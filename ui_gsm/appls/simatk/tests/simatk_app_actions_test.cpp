// The action commands of the SIM toolkit application on the running UI
// task: SEND SHORT MESSAGE, SEND SS, SEND USSD and SET UP CALL with
// recorders in the places of the call server (resource 0x01), the SMS
// server (2), the SS module (6) and the settings server (0x7A), the message
// centre number application with its set read answered by the test, with the real USSD dialogue between the
// application and the SS module's place; the dialogs on the text display
// panel answered with the panel's codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <random>

#include "RipApp.h"
#include "ss_msg.h"
#include "call_msg.h"
#include "kernel_harness.h"
#include "gdi.h"
#include "golden.h"
#include "gsm_lib.h"
#include "note_app.h"
#include "panel.h"
#include "panel_server.h"
#include "wgt_editbox.h"
#include "wgt_progress.h"
#include "simatk_app_actions.h"
#include "simatk_app_commands.h"
#include "simatk_act_fuzz_entry.h"
#include "simatk_app_fixture.h"
#include "ussd_apps.h"
#include "query_deleg_driver.h"
#include "scnum_driver.h"
#include "sms_server_msg.h"

namespace {

using namespace dialog_test;
using namespace simatk_test;

constexpr int kCall = 4, kSms = 5, kSs = 6, kSettings = 7;

// The fixture's phone with recorders for the servers the actions reach.
void MakeActions(std::uint8_t setting) {
    Registered();
    InUi([] {
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint8_t r : {0x01, 0x02, 0x06, 0x7A}) routes[ObjectOf(r)] = here;
        rec::UseRoutes();
        rec::Register(kCall, ObjectOf(0x01), 0x01);
        rec::Register(kSms, ObjectOf(0x02), 0x02);
        rec::Register(kSs, ObjectOf(0x06), 0x06);
        rec::Register(kSettings, ObjectOf(0x7A), 0x7A);
    });
    App()->setting = setting;
    App()->setting_read = 1;
    // The display focus, as the panel server reports it whenever one of
    // the application's panels opens.
    rip_app_flags_set({40});
    App()->ds_bits = SIMATK_DS_FOCUS;
    rec::Clear();
}

// The messages the recorder of `slot` (one of the fixture's or ours) got
// with message id `id`.
std::vector<Bytes> GotAt(int slot, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}

void From(int slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, SIMATK_APP_OBJECT, b); });
}

// An answer of the SS server at its message's full length (the bytes after
// `head` are 0), as the server allocates it.
Bytes SsAnswer(Bytes head) {
    const std::size_t length = head[1] == SS_SERVICE_RESP ? SS_SERVICE_RESP_LEN
                               : head[1] == SS_ERROR_RESP ? SS_ERROR_RESP_LEN
                                                          : head.size();
    if (head.size() < length) head.resize(length, 0);
    return head;
}

void Code(OocWord code) {
    InUi([code] { ooc_send(App(), PANELAPP_NOTIFIED, code, 0, 0); });
}

// The command in and the network check answered.
void Command(const Bytes& b) {
    FromCard(b);
    ASSERT_EQ(App()->state, SIMATK_ST_NETWORK_CHECK);
    ToApp(kNetwork, 0x0A, {0, 0x01, 0});
}

std::u16string U16(const ucs2_char* t) {
    std::u16string out;
    while (t && *t) out.push_back(static_cast<char16_t>(*t++));
    return out;
}
std::u16string Buffer() { return U16(App()->text_buffer); }
std::u16string TextOf(std::uint16_t id) { return U16(text_get(TEXT_ID(id), text_current_language)); }

// The end of a command: state 1 with its 1-tick timer run, or, with a text
// left shown, waiting for the card's next command on the panel (state 6).
bool WaitEnded() {
    return SettleUntil([] {
        return App() && ((App()->state == SIMATK_ST_COMMAND_DONE && App()->timer_tag == 0) ||
                         App()->state == SIMATK_ST_WAIT_NEXT_PANEL);
    });
}

// A dialog on the text display panel of `kind` showing `text`: shown
// (code 165) and, when it waits for the user, accepted (code 145).
void Dialog(std::uint16_t kind, const std::u16string& text, bool accept) {
    // The text display panel opened for state 45 reports itself shown
    // (code 165) at once, moving the dialog on.
    // (a dialog following another opens it under state 46).
    ASSERT_TRUE(App()->panel_state == SIMATK_ST_TEXT_DIALOG_A || App()->panel_state == SIMATK_ST_TEXT_DIALOG_B)
        << int(App()->panel_state);
    ASSERT_NE(App()->state, App()->panel_state) << "the panel shown";
    EXPECT_EQ(App()->dialog_kind, kind);
    EXPECT_EQ(Buffer(), text);
    if (accept) {
        ASSERT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
        Code(145);
    }
}

// ---- SEND SHORT MESSAGE ----

// The card's SMS-SUBMIT to 123 with relative validity and "Hi", the
// message centre +447785.
const Bytes kTpdu = {0x11, 0x00, 0x03, 0x81, 0x21, 0xF3, 0x00, 0x00, 0xAA, 0x02, 'H', 'i'};

Bytes SendSms(std::uint8_t tid, std::uint8_t alpha_present, const Bytes& tpdu, const Bytes& address = {0x44, 0x77, 0x58}) {
    Bytes b = {tid, SIMATK_SEND_SMS_CONS, 0xFA, alpha_present, 0, 0x91, 0, static_cast<std::uint8_t>(address.size()),
               static_cast<std::uint8_t>(tpdu.size()), 0};
    b.insert(b.end(), address.begin(), address.end());
    b.insert(b.end(), tpdu.begin(), tpdu.end());
    return b;
}

// The request laid out as the SMS server reads it.
const Bytes kSmsRequest = {
    0, 0x02, 0, 4, 0, 0, 0, 1, 2, 40, 0x11, 0x00, 0x00, 0x00, 0, 4,
    0x82, 8, 1, 4, 0x03, 0x81, 0x21, 0xF3,                   // destination
    0x82, 12, 2, 5, 4, 0x91, 0x44, 0x77, 0x58, 0, 0, 0,      // message centre
    0x80, 8, 2, 2, 'H', 'i', 0, 0,                           // user data
    0x08, 4, 1, 0xAA};                                       // validity

// With the setting on: the confirmation (text 2555, waits), the sending
// text (2556, shown while the message goes), request 0x02 to the SMS
// server; kind 0 answers 0x00 with the note of text 2518, kind 1 with
// cause 21 answers 0x35, 0x15 without a note. With the setting off no
// confirmation.
void SendSmsConfirmedAndAnswered() {
    struct Case {
        std::uint8_t setting, kind, cause;
        Bytes response;
        std::vector<std::uint16_t> notes;
    };
    const Case cases[] = {
        {1, 0, 0, {0x30, SIMATK_SEND_SMS_CONS_RESP, 0xFA, 0x00, 0}, {SIMATK_TXT_SMS_SENT}},
        {1, 1, 21, {0x30, SIMATK_SEND_SMS_CONS_RESP, 0xFA, 0x35, 0x15}, {}},
        {1, 1, 22, {0x30, SIMATK_SEND_SMS_CONS_RESP, 0xFA, 0x21, 0x96}, {}},
        {0, 0, 0, {0x30, SIMATK_SEND_SMS_CONS_RESP, 0xFA, 0x00, 0}, {}},
    };
    MakeActions(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.setting) * 1000 + c.kind * 100 + c.cause);
        App()->setting = c.setting;
        App()->ds_bits = SIMATK_DS_FOCUS;
        service_recorder::reset();
        rec::Clear();
        Command(SendSms(0x30, 0, kTpdu));
        if (c.setting) {
            Dialog(157, TextOf(SIMATK_TXT_SMS_CONFIRM), false);
            ASSERT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
            EXPECT_TRUE(GotAt(kSms, 0x02).empty()) << "nothing sent while the confirmation waits";
            Code(145);
        }
        Dialog(160, TextOf(SIMATK_TXT_SMS_SENDING), false);
        EXPECT_EQ(App()->dialog_mark, 1);
        ASSERT_EQ(GotAt(kSms, 0x02), std::vector<Bytes>{kSmsRequest});
        EXPECT_TRUE(Got(kSim, SIMATK_SEND_SMS_CONS_RESP).empty());
        From(kSms, 0x02, {0, 0x03, 0, 1, 12, 4, c.kind, c.cause});
        EXPECT_EQ(Got(kSim, SIMATK_SEND_SMS_CONS_RESP), std::vector<Bytes>{c.response});
        EXPECT_EQ(rec::NoteTextIds(), c.notes);
        EXPECT_TRUE(NotesShowTheirText()) << "the note on a panel that shows its text";
        ASSERT_TRUE(WaitEnded());
        EXPECT_EQ(App()->send_sms, nullptr);
        EXPECT_EQ(App()->stack.depth, 0);
        FromCard({0, SIMATK_CC_STATUS_IND, 0});  // the session ends, the panel with it
    }
}

// The TPDU check at its limits (an alpha of fewer than 2 characters shows
// nothing): SMS-SUBMIT needs more than 6 bytes, SMS-COMMAND more than 7,
// other kinds are refused; a refused confirmation answers 0x20.
void SendSmsTpduLimits() {
    struct Case {
        const char* name;
        Bytes tpdu;
        bool sent;
    };
    const Case cases[] = {
        {"submit of 6 bytes", {0x01, 0, 0, 0x81, 0, 0}, false},
        {"submit of 7 bytes", {0x01, 0, 0, 0x81, 0, 0, 0}, true},
        {"command of 7 bytes", {0x02, 0, 0, 0, 0, 0, 0x81}, false},
        {"command of 8 bytes", {0x02, 0, 0, 0, 0, 0, 0x81, 0}, true},
        {"deliver", {0x00, 0, 0, 0x81, 0, 0, 0, 0}, false},
    };
    MakeActions(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec::Clear();
        Command(SendSms(0x31, 1, c.tpdu));
        if (c.sent) {
            ASSERT_EQ(GotAt(kSms, 0x02).size(), 1u);
            From(kSms, 0x02, {0, 0x03, 0, 0});
            EXPECT_EQ(Got(kSim, SIMATK_SEND_SMS_CONS_RESP),
                      (std::vector<Bytes>{{0x31, SIMATK_SEND_SMS_CONS_RESP, 0xFA, 0x00, 0}}));
        } else {
            EXPECT_TRUE(GotAt(kSms, 0x02).empty());
            EXPECT_EQ(Got(kSim, SIMATK_SEND_SMS_CONS_RESP),
                      (std::vector<Bytes>{{0x31, SIMATK_SEND_SMS_CONS_RESP, 0xFA, SIMATK_GR_NOT_UNDERSTOOD, 0}}));
        }
        ASSERT_TRUE(WaitEnded());
    }
    // The confirmation refused (backward move, code 163).
    App()->setting = 1;
    rec::Clear();
    Command(SendSms(0x32, 1, kTpdu));
    ASSERT_EQ(App()->dialog_kind, 157);
    Code(165);
    Code(163);
    EXPECT_TRUE(GotAt(kSms, 0x02).empty());
    EXPECT_EQ(Got(kSim, SIMATK_SEND_SMS_CONS_RESP),
              (std::vector<Bytes>{{0x32, SIMATK_SEND_SMS_CONS_RESP, 0xFA, SIMATK_GR_UNABLE, 0}}));
    ASSERT_TRUE(WaitEnded());
}

// Without an address the message centre number is asked for: its text is
// packed as the service-centre address; a cancel answers 0x20.
void SendSmsAsksForTheMessageCentre() {
    MakeActions(0);
    Command(SendSms(0x33, 1, kTpdu, {}));
    // The stored number of set 1, handed over without asking (mode 0).
    InUi([] {
        const scnumApplication* scnum = scnum_driver::Open();
        ASSERT_NE(scnum, nullptr) << "the centre number application was started";
        EXPECT_EQ(scnum->request.mode, SCNUM_MODE_STORED);
        EXPECT_EQ(scnum->request.set, 1u);
        EXPECT_TRUE(scnum_driver::SetRead(u"+4477"));
    });
    EXPECT_EQ(GotAt(kSms, SMS_PARAMS_READ_REQ).size(), 1u) << "set 1 asked of the SMS server";
    const std::vector<Bytes> sent = GotAt(kSms, 0x02);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_GE(sent[0].size(), 32u);
    EXPECT_EQ(Bytes(sent[0].begin() + 24, sent[0].begin() + 32), (Bytes{0x82, 8, 2, 4, 3, 0x91, 0x44, 0x77}));
    From(kSms, 0x02, {0, 0x03, 0, 0});
    ASSERT_TRUE(WaitEnded());

    rec::Clear();
    Command(SendSms(0x34, 1, kTpdu, {}));
    // No number stored: the number query, left with the end key (0x99B2).
    InUi([] {
        EXPECT_TRUE(scnum_driver::SetRead(u""));
        EXPECT_TRUE(query_driver::Cancel(QUERY_LEFT));
    });
    EXPECT_TRUE(GotAt(kSms, 0x02).empty());
    EXPECT_EQ(Got(kSim, SIMATK_SEND_SMS_CONS_RESP),
              (std::vector<Bytes>{{0x34, SIMATK_SEND_SMS_CONS_RESP, 0xFA, SIMATK_GR_UNABLE, 0}}));
    ASSERT_TRUE(WaitEnded());
}

// The request's layout for packed user data and SMS-COMMAND, and the
// refusals of TPDUs whose fields run past their end.
TEST(SimatkActions, SmsRequestLayouts) {
    const Bytes centre = {3, 0x91, 0x44, 0x77};
    // Packed: "Hi" in 7-bit octets, coding scheme bits 3 and 2 cleared.
    const Bytes packed_tpdu = {0x01, 0x07, 0x01, 0x81, 0xF1, 0x00, 0x04, 0x02, 'H', 'i'};
    std::uint8_t* m = simatk_act_sms_request(packed_tpdu.data(), packed_tpdu.size(), centre.data(), centre.size(), true);
    ASSERT_NE(m, nullptr);
    const std::uint32_t n = kmf_payload_available(m);
    const Bytes got(m, m + n);
    CM_KMFMes_Free(m);
    EXPECT_EQ(got, (Bytes{0, 0x02, 0, 4, 0, 0, 0, 1, 2, 32, 0x01, 0x07, 0x00, 0x00, 0, 3,
                          0x82, 8, 1, 3, 0x01, 0x81, 0xF1, 0,
                          0x82, 8, 2, 4, 3, 0x91, 0x44, 0x77,
                          0x80, 8, 2, 2, 0xC8, 0x34, 0, 0}));
    // SMS-COMMAND: the first five bytes, the destination from byte 5, the
    // command data.
    const Bytes command = {0x02, 0x05, 0x00, 0x01, 0x09, 0x01, 0x81, 0xF1, 0x01, 0x55};
    m = simatk_act_sms_request(command.data(), command.size(), centre.data(), centre.size(), false);
    ASSERT_NE(m, nullptr);
    const Bytes got2(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    EXPECT_EQ(got2, (Bytes{0, 0x02, 0, 4, 0, 0, 0, 1, 3, 32, 0x02, 0x05, 0x00, 0x01, 0x09, 3,
                           0x82, 8, 1, 3, 0x01, 0x81, 0xF1, 0,
                           0x82, 8, 2, 4, 3, 0x91, 0x44, 0x77,
                           0x80, 8, 1, 1, 0x55, 0, 0, 0}));
    EXPECT_EQ(simatk_act_sms_request(command.data(), command.size(), centre.data(), centre.size(), true), nullptr)
        << "a command with packing";
    // A destination of 20 digits in a TPDU of 7 bytes: it runs past the end.
    const Bytes long_da = {0x01, 0, 20, 0x81, 0, 0, 0};
    EXPECT_EQ(simatk_act_sms_request(long_da.data(), long_da.size(), centre.data(), centre.size(), false), nullptr);
    // A validity period that runs past the end.
    const Bytes vp = {0x19, 0, 0, 0x81, 0, 0, 0, 0};
    EXPECT_EQ(simatk_act_sms_request(vp.data(), vp.size(), centre.data(), centre.size(), false), nullptr);
}

TEST(SimatkActions, SmsAnswerResults) {
    struct Case {
        Bytes answer;
        std::uint8_t result, info;
    };
    const Case cases[] = {
        {{0, 0x03, 0, 0}, 0x00, 0},
        {{0, 0x03, 0, 1, 12, 4, 1, 21}, 0x35, 21},
        {{0, 0x03, 0, 1, 12, 4, 1, 127}, 0x35, 127},
        {{0, 0x03, 0, 1, 12, 4, 1, 2}, 0x21, 0x82},
        {{0, 0x03, 0, 1, 12, 4, 2, 11}, 0x21, 0},
        {{0, 0x03, 0, 1, 12, 4, 2, 12}, 0x20, 0},
        {{0, 0x03, 0, 2, 9, 2, 12, 4, 1, 21}, 0x35, 21},  // after another sub-block
        {{0, 0x03, 0, 1, 12, 4, 1}, 0x00, 0},             // cut: as none
    };
    for (const Case& c : cases) {
        std::uint8_t pair[2];
        simatk_act_sms_result(c.answer.data(), c.answer.size(), pair);
        EXPECT_EQ(pair[0], c.result);
        EXPECT_EQ(pair[1], c.info);
    }
}

// ---- SEND SS ----

Bytes SendSs(std::uint8_t tid, const std::string& ss, std::uint8_t ton = 0x81) {
    Bytes b = {tid, SIMATK_SEND_SS_REQ, 0xFA, ton, 0, static_cast<std::uint8_t>(ss.size() + 1), 1, 0};
    b.insert(b.end(), ss.begin(), ss.end());
    b.push_back(0);
    return b;
}

// SEND SS goes to the SS module with id 0x0F (no second call control);
// the SS server's answers reach the card; a string that is no SS string
// answers 0x32.
void SendSsToTheModule() {
    struct Case {
        Bytes answer;
        Bytes response;
    };
    const Case cases[] = {
        {{0, 0x02, 0x07, 0}, {0x40, SIMATK_SEND_SS_RESP, 0xFA, 0x00, 1, 0x07}},
        {{0, 0x03, 2, 0x0A, 0x11, 0x22}, {0x40, SIMATK_SEND_SS_RESP, 0xFA, 0x00, 3, 0x0A, 0x11, 0x22}},
        {{0, 0x04, 0, 1, 0x0D, 0, 0}, {0x40, SIMATK_SEND_SS_RESP, 0xFA, 0x34, 1, 0x0D}},
        {{0, 0x04, 0, 9, 0x48, 0, 0}, {0x40, SIMATK_SEND_SS_RESP, 0xFA, 0x20, 1, 8}},
        {{0, 0x04, 0, 3, 0x48, 0, 0}, {0x40, SIMATK_SEND_SS_RESP, 0xFA, 0x21, 1, 0}},
    };
    MakeActions(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer[1]) * 100 + c.answer[3]);
        rec::Clear();
        Command(SendSs(0x40, "*#21#"));
        const std::vector<rec::Message> sent = rec::Messages(kSs);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].payload[1], 0x0F) << "the toolkit's SS request, no second call control";
        EXPECT_EQ(App()->state, 37);
        From(kSs, 0x06, SsAnswer(c.answer));
        EXPECT_EQ(Got(kSim, SIMATK_SEND_SS_RESP), std::vector<Bytes>{c.response});
        ASSERT_TRUE(WaitEnded());
        EXPECT_EQ(App()->send_ss, nullptr);
    }
    // A registration of a forwarded-to number takes the card's TON/NPI.
    rec::Clear();
    Command(SendSs(0x42, "**21*123#", 0x91));
    const std::vector<rec::Message> registration = rec::Messages(kSs);
    ASSERT_EQ(registration.size(), 1u);
    std::uint8_t tid = 0;
    SsRequest parsed{};
    ASSERT_TRUE(ss_msg_service_req_unpack(registration[0].payload.data(), static_cast<std::uint32_t>(registration[0].payload.size()),
                              &tid, &parsed));
    EXPECT_EQ(parsed.operation, SS_REQ_OP_REGISTER);
    EXPECT_EQ(parsed.info_kind, SS_INFO_FORWARDING);
    EXPECT_EQ(parsed.info[0], 0x91);
    From(kSs, 0x06, SsAnswer({0, 0x02, 0x00, 0}));
    ASSERT_TRUE(WaitEnded());

    rec::Clear();
    Command(SendSs(0x41, "123"));
    EXPECT_TRUE(rec::Messages(kSs).empty());
    EXPECT_EQ(Got(kSim, SIMATK_SEND_SS_RESP),
              (std::vector<Bytes>{{0x41, SIMATK_SEND_SS_RESP, 0xFA, SIMATK_GR_NOT_UNDERSTOOD, 0}}));
    ASSERT_TRUE(WaitEnded());
}

// ---- SEND USSD ----

Bytes SendUssd(std::uint8_t tid, std::uint8_t dcs, const std::string& s) {
    Bytes b = {tid, SIMATK_SEND_USSD_REQ, 0xFA, 1, 0, dcs, static_cast<std::uint8_t>(s.size()), 0};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// What the SS module's place hears from the USSD dialogue: its USSD
// requests {transaction, message id, the string block}.
struct UssdSent {
    std::uint8_t transaction = 0;
    std::uint8_t id = 0;
    UssdStringBlock block{};
};
std::vector<UssdSent> UssdRequests() {
    std::vector<UssdSent> out;
    for (const rec::Message& m : rec::Messages(kSs)) {
        if (m.payload.size() < 2 || (m.payload[1] != SS_USSD_REQ && m.payload[1] != SS_SAT_USSD_REQ)) continue;
        UssdSent u;
        u.id = m.payload[1];
        EXPECT_TRUE(ss_msg_ussd_req_unpack(m.payload.data(), static_cast<std::uint32_t>(m.payload.size()),
                                           &u.transaction, &u.block));
        out.push_back(u);
    }
    return out;
}

// An indication of the SS module's place to its subscribers, as the SS
// server sends its answers.
void Indicate(const Bytes& b) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        CM_ComMgr_SendIndWithResource(rec::Object(kSs), 0x06, m);
    });
}
Bytes UssdAnswer(std::uint8_t tid, std::uint8_t kind, const char* text) {
    UssdStringBlock* block = gsm_ussd_string_pack(2, text, 0x0F);
    UssdData data{};
    data.dcs = 0x0F;
    data.kind = kind;
    data.length = block->length;
    std::memcpy(data.data, block->data, block->length);
    os_block_dealloc(block);
    Bytes b(SS_USSD_IND_LEN);
    ss_msg_ussd_ind_pack(tid, b.data(), &data);
    return b;
}
Bytes UssdError(std::uint8_t tid, std::uint8_t kind, std::uint8_t value) {
    const SsError e{1, kind, value, 0};
    Bytes b(SS_ERROR_RESP_LEN);
    ss_msg_error_resp_pack(tid, b.data(), &e);
    b[4] = value;  // as the server writes a busy error's value
    return b;
}
bool DialogueGone() {
    return SettleUntil([] { return ussd_deleg_current() == nullptr; });
}

// SEND USSD starts the USSD dialogue with the decoded text: SS_SAT_USSD_REQ
// with the card's coding scheme, silent (0x8A) with the setting off; the
// network's reply, not shown in a silent dialogue, goes back to the card
// (big-endian, its coding scheme for the card); a scheme of 0x48 answers
// 0x30 and one that is not acceptable 0x32, without a dialogue.
void SendUssdThroughTheDialog() {
    MakeActions(0);
    InUi([] { gsm_alphabet_table_load(); });
    Command(SendUssd(0x50, 0x44, "*100#"));
    std::vector<UssdSent> sent = UssdRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, SS_SAT_USSD_REQ);
    EXPECT_EQ(sent[0].transaction, USSD_TID_SILENT) << "the setting is off: silent";
    UssdStringBlock* expected = gsm_ussd_string_pack(2, "*100#", 0x44);
    EXPECT_EQ(Bytes(sent[0].block.data, sent[0].block.data + sent[0].block.length),
              Bytes(expected->data, expected->data + expected->length));
    EXPECT_EQ(sent[0].block.dcs, 0x44);
    EXPECT_EQ(sent[0].block.operation, 2);
    os_block_dealloc(expected);
    EXPECT_TRUE(Got(kSim, SIMATK_SEND_USSD_RESP).empty()) << "not before the network's answer";
    Indicate(UssdAnswer(USSD_TID_SILENT, 2, "OK 5"));
    EXPECT_EQ(Got(kSim, SIMATK_SEND_USSD_RESP),
              (std::vector<Bytes>{{0x50, SIMATK_SEND_USSD_RESP, 0xFA, 0x00, 0, 4, 0x00, 0, 0, 'O', 0, 'K', 0, ' ', 0,
                                   '5'}}));
    ASSERT_TRUE(WaitEnded());
    ASSERT_TRUE(DialogueGone());

    struct Case {
        std::uint8_t dcs;
        std::uint8_t result;
    };
    for (const Case& c : {Case{0x48, SIMATK_GR_BEYOND}, Case{0x4C, SIMATK_GR_NOT_UNDERSTOOD},
                          Case{0x80, SIMATK_GR_NOT_UNDERSTOOD}}) {
        SCOPED_TRACE(int(c.dcs));
        rec::Clear();
        Command(SendUssd(0x51, c.dcs, "*100#"));
        EXPECT_EQ(ussd_deleg_current(), nullptr);
        EXPECT_TRUE(UssdRequests().empty());
        EXPECT_EQ(Got(kSim, SIMATK_SEND_USSD_RESP),
                  (std::vector<Bytes>{{0x51, SIMATK_SEND_USSD_RESP, 0xFA, c.result, 1, 0, 0, 0, 0}}));
        ASSERT_TRUE(WaitEnded());
    }
    // The dialogue's error record: kind 9 with value 9 → 0x20, 3. Another
    // client's answer (transaction 0x05) does not end it.
    rec::Clear();
    Command(SendUssd(0x52, 0x44, "*100#"));
    ASSERT_EQ(UssdRequests().size(), 1u);
    Indicate(UssdError(0x05, 9, 9));
    EXPECT_TRUE(Got(kSim, SIMATK_SEND_USSD_RESP).empty());
    Indicate(UssdError(USSD_TID_SILENT, 9, 9));
    EXPECT_EQ(Got(kSim, SIMATK_SEND_USSD_RESP),
              (std::vector<Bytes>{{0x52, SIMATK_SEND_USSD_RESP, 0xFA, 0x20, 1, 0, 0, 0, 3}}));
    ASSERT_TRUE(WaitEnded());
    ASSERT_TRUE(DialogueGone());
}

// With the setting on SEND SS and SEND USSD ask first (text 2557, waits)
// and show the card's alpha for 1000 ms before they act; the USSD dialog
// then knows the user was asked. A refused confirmation answers 0x20.
void SsAndUssdConfirmed() {
    MakeActions(1);
    Bytes ss = {0x43, SIMATK_SEND_SS_REQ, 0xFA, 0x81, 3, 6, 1, 0, 0, 'S', 0, 'S', 0, 0};
    for (char c : std::string("*#21#")) ss.push_back(static_cast<std::uint8_t>(c));
    ss.push_back(0);
    Command(ss);
    Dialog(157, TextOf(SIMATK_TXT_SS_CONFIRM), true);
    Dialog(160, u"SS", false);
    ASSERT_TRUE(WaitState(SIMATK_ST_DIALOG_ACTIVE));
    EXPECT_TRUE(rec::Messages(kSs).empty()) << "not before the alpha's time";
    Code(169);
    ASSERT_EQ(rec::Messages(kSs).size(), 1u);
    From(kSs, 0x06, SsAnswer({0, 0x02, 0x00, 0}));
    EXPECT_EQ(Got(kSim, SIMATK_SEND_SS_RESP), (std::vector<Bytes>{{0x43, SIMATK_SEND_SS_RESP, 0xFA, 0x00, 1, 0}}));
    ASSERT_TRUE(WaitEnded());

    ASSERT_TRUE(DialogueGone());
    rec::Clear();
    Bytes ussd = {0x53, SIMATK_SEND_USSD_REQ, 0xFA, 1, 3, 0x44, 5, 0, 0, 'U', 0, 'S', 0, 0};
    for (char c : std::string("*100#")) ussd.push_back(static_cast<std::uint8_t>(c));
    Command(ussd);
    Dialog(157, TextOf(SIMATK_TXT_SS_CONFIRM), true);
    Dialog(160, u"US", false);
    ASSERT_TRUE(WaitState(SIMATK_ST_DIALOG_ACTIVE));
    EXPECT_EQ(ussd_deleg_current(), nullptr);
    Code(169);
    const std::vector<UssdSent> sent = UssdRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].transaction, USSD_TID_REQUEST) << "the user was asked: not silent";
    // The network releases the dialogue: 0x9344, answered 0x14.
    Indicate(UssdError(USSD_TID_REQUEST, 14, 0));
    EXPECT_EQ(Got(kSim, SIMATK_SEND_USSD_RESP), (std::vector<Bytes>{{0x53, SIMATK_SEND_USSD_RESP, 0xFA, 0x14, 0, 0, 0, 0}}));
    ASSERT_TRUE(WaitEnded());
    ASSERT_TRUE(DialogueGone());

    rec::Clear();
    Command(ss);
    ASSERT_EQ(App()->dialog_kind, 157);
    Code(165);
    Code(146);  // the user ends the session
    EXPECT_TRUE(rec::Messages(kSs).empty());
    EXPECT_EQ(Got(kSim, SIMATK_SEND_SS_RESP), (std::vector<Bytes>{{0x43, SIMATK_SEND_SS_RESP, 0xFA, 0x20, 1, 0}}));
    ASSERT_TRUE(WaitEnded());
}

// The alpha shown for 1000 ms ends by the text display panel's own
// time-out (its timer reports code 169): SEND SS goes to the module only
// then, and its answer reaches the card.
void SsAlphaEndsByThePanelsTimeOut() {
    MakeActions(0);
    Bytes ss = {0x44, SIMATK_SEND_SS_REQ, 0xFA, 0x81, 3, 6, 1, 0, 0, 'S', 0, 'S', 0, 0};
    for (char c : std::string("*#21#")) ss.push_back(static_cast<std::uint8_t>(c));
    ss.push_back(0);
    Command(ss);
    Dialog(160, u"SS", false);
    ASSERT_TRUE(WaitState(SIMATK_ST_DIALOG_ACTIVE));
    EXPECT_TRUE(rec::Messages(kSs).empty()) << "not before the alpha's time";
    ASSERT_TRUE(SettleUntil([] { return !rec::Messages(kSs).empty(); })) << "the alpha's time ran out";
    EXPECT_EQ(rec::Messages(kSs).size(), 1u);
    From(kSs, 0x06, SsAnswer({0, 0x02, 0x00, 0}));
    EXPECT_EQ(Got(kSim, SIMATK_SEND_SS_RESP), (std::vector<Bytes>{{0x44, SIMATK_SEND_SS_RESP, 0xFA, 0x00, 1, 0}}));
    ASSERT_TRUE(WaitEnded());
}

// An indication of the recorder of `slot` to its subscribers, as the SS
// server and the call server send their answers.
void IndicateFrom(int slot, const Bytes& b) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        CM_ComMgr_SendInd(rec::Object(slot), m);
    });
}

TEST(SimatkActions, UssdSchemesAcceptable) {
    struct Case {
        std::uint8_t dcs;
        bool ok;
    };
    const Case cases[] = {{0x11, true},  {0x12, false}, {0x1F, false}, {0x20, true},  {0x21, false},
                          {0x3F, false}, {0x40, true},  {0x44, true},  {0x48, true},  {0x4C, false},
                          {0x7C, false}, {0x7B, true},  {0x7F, false}, {0x80, false}, {0xDF, false},
                          {0xE0, true},  {0xF7, true},  {0xF8, false}, {0xFF, false}};
    for (const Case& c : cases) EXPECT_EQ(simatk_act_ussd_dcs_acceptable(c.dcs), c.ok) << int(c.dcs);
}

// ---- SET UP CALL ----

// SET UP CALL of `digits` (the card's digit bytes) with the alpha "Call".
Bytes SetupCall(std::uint8_t tid, std::uint8_t command, const Bytes& digits, std::uint8_t unit = 0,
                std::uint8_t interval = 0) {
    Bytes b = {tid, SIMATK_SETUP_CALL_REQ, 0xFA, command, 0x81, unit, interval, 0, 5,
               static_cast<std::uint8_t>(digits.size() + 1), 0, 0};
    for (char c : std::string("Call")) b.insert(b.end(), {0, static_cast<std::uint8_t>(c)});
    b.insert(b.end(), {0, 0});
    b.insert(b.end(), digits.begin(), digits.end());
    b.push_back(0);
    return b;
}

const Bytes kNoCalls = {0, CALL_STATUS_RESP, 0, 0xFF};

Bytes OneCall(std::uint8_t state) {
    Bytes b = {0, CALL_STATUS_RESP, 1, 0xFF};
    CallSbStatus sb{};
    sb.id = CALL_SB_STATUS, sb.length = CALL_SB_STATUS_LEN, sb.call_id = 1, sb.state = state;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&sb);
    b.insert(b.end(), p, p + sizeof sb);
    return b;
}

struct Created {
    std::u16string number;
    std::uint8_t mode = 0, presentation = 0, ton = 0, network_byte = 0;
};

// The call through the confirmation and the alpha to the second status
// request (state 35).
void CallUntilChecked(const Bytes& command) {
    Command(command);
    EXPECT_EQ(GotAt(kCall, CALL_STATUS_REQ).size(), 1u);
    From(kCall, 0x01, kNoCalls);
    Dialog(159, TextOf(SIMATK_TXT_CALL_CONFIRM), true);
    Dialog(160, u"Call", false);
    // Shown for 1000 ms: the panel's time-out ends it.
    EXPECT_TRUE(WaitState(SIMATK_ST_DIALOG_ACTIVE));
    Code(169);
    EXPECT_EQ(App()->state, 35);
    EXPECT_EQ(GotAt(kCall, CALL_STATUS_REQ).size(), 2u);
}

// The call through the confirmation and the alpha to CALL_CREATE_NO_CC_REQ.
Created CallUntilCreated(const Bytes& command) {
    Created out;
    CallUntilChecked(command);
    From(kCall, 0x01, kNoCalls);
    EXPECT_EQ(App()->state, 36) << "a second's pause";
    EXPECT_TRUE(WaitState(32));
    EXPECT_EQ(GotAt(kSettings, 0x02), (std::vector<Bytes>{{0, 0x02, 0x09}}));
    From(kSettings, 0x7A, {0, 0x03, 9, 0, 0});
    const std::vector<Bytes> created = GotAt(kCall, CALL_CREATE_NO_CC_REQ);
    EXPECT_EQ(created.size(), 1u);
    if (created.empty()) return out;
    CallMsgCreate msg{};
    CallSbCreateInfo info{};
    EXPECT_TRUE(call_msg_unpack_create(created[0].data(), created[0].size(), &msg, &info, nullptr));
    out.number = U16(msg.number);
    out.mode = msg.call_mode;
    out.presentation = info.presentation;
    out.ton = info.reserved;
    out.network_byte = info.network_byte;
    call_msg_create_texts_free(&msg);
    EXPECT_EQ(App()->state, 30);
    return out;
}

// "*31#123": confirmation, alpha, the call to 123 in mode 12 with the
// presentation of "*31#" (4), "#31#" gives 3; the connection answers 0x00.
// "12", pause, "34" calls 12 and sends "p34" once connected.
void SetUpCallCreatesAndConnects() {
    struct Case {
        Bytes digits;
        std::u16string number;
        std::uint8_t presentation;
        const char* dtmf;
    };
    const Case cases[] = {
        {{'*', '3', '1', '#', '1', '2', '3'}, u"123", CALL_PRESENTATION_SHOWN_CALL, nullptr},
        {{'#', '3', '1', '#', '1', '2', '3'}, u"123", CALL_PRESENTATION_WITHHELD_CALL, nullptr},
        {{'1', '2', 0x0C, '3', '4'}, u"12", 0, "p34"},
    };
    MakeActions(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number.begin(), c.number.end()));
        rec::Clear();
        const Created made = CallUntilCreated(SetupCall(0x60, 0, c.digits));
        EXPECT_EQ(made.number, c.number);
        EXPECT_EQ(made.mode, 12);
        EXPECT_EQ(made.presentation, c.presentation);
        EXPECT_EQ(made.ton, 0x81);
        EXPECT_EQ(made.network_byte, 1);
        EXPECT_TRUE(GotAt(kCall, CALL_DTMF_SEND_REQ).empty());
        EXPECT_TRUE(Got(kSim, SIMATK_SETUP_CALL_RESP).empty());
        From(kCall, 0x01, {0, CALL_CONNECTED_IND, 1, 0, 0, 0});
        const std::vector<Bytes> dtmf = GotAt(kCall, CALL_DTMF_SEND_REQ);
        if (c.dtmf) {
            ASSERT_EQ(dtmf.size(), 1u);
            CallMsgRecord r{};
            ASSERT_GT(call_msg_unpack_fixed(CALL_DTMF_SEND_REQ, dtmf[0].data(), dtmf[0].size(), &r, 0), 0u);
            EXPECT_STREQ(r.dtmf_send.digits, c.dtmf);
            call_msg_texts_free(&r);
        } else {
            EXPECT_TRUE(dtmf.empty());
        }
        EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP), (std::vector<Bytes>{{0x60, SIMATK_SETUP_CALL_RESP, 0xFA, 0x00, 0}}));
        EXPECT_EQ(Got(kMenu, 0x06).size(), 1u) << "the menu given back";
        ASSERT_TRUE(WaitEnded());
        EXPECT_EQ(App()->setup_call, nullptr);
        EXPECT_EQ(App()->call_timer, 0u);
        FromCard({0, SIMATK_CC_STATUS_IND, 0});
    }
}

// A capability block goes to the call server as the toolkit call's set-up
// data (0x82) before the call: tag 0xC0 with both configurations, tag
// 0x80 with the first alone.
void SetUpCallSendsTheCapabilities() {
    struct Case {
        Bytes block;
        Bytes setup;
    };
    const Case cases[] = {
        {{0xC0, 2, 0xA1, 0xA2, 1, 1, 0xB1}, {0, CALL_SAT_SETUP_DATA, 2, 1, 1, 0xA1, 0xA2, 0xB1}},
        {{0x80, 1, 0xA1}, {0, CALL_SAT_SETUP_DATA, 1, 0, 0, 0xA1}},
    };
    MakeActions(1);
    for (const Case& c : cases) {
        rec::Clear();
        Bytes command = SetupCall(0x67, 0, {'9'});
        command[11] = static_cast<std::uint8_t>(c.block.size());
        command.insert(command.end(), c.block.begin(), c.block.end());
        CallUntilCreated(command);
        std::vector<Bytes> order;
        for (const rec::Message& m : rec::Messages(kCall))
            if (m.payload[1] == CALL_SAT_SETUP_DATA || m.payload[1] == CALL_CREATE_NO_CC_REQ) order.push_back(m.payload);
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(order[0], c.setup);
        EXPECT_EQ(order[1][1], CALL_CREATE_NO_CC_REQ);
        From(kCall, 0x01, {0, CALL_RELEASE_RESP, 1, 0x10, 0, 0});
        ASSERT_TRUE(WaitEnded());
    }
}

// Command byte 0 during another call answers 0x20, 0x02; a call that is
// being released (state 7) is no other call.
void SetUpCallDuringAnotherCall() {
    MakeActions(1);
    Command(SetupCall(0x61, 0, {'1'}));
    From(kCall, 0x01, OneCall(2));
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP), (std::vector<Bytes>{{0x61, SIMATK_SETUP_CALL_RESP, 0xFA, 0x20, 2}}));
    ASSERT_TRUE(WaitEnded());
    rec::Clear();
    Command(SetupCall(0x62, 0, {'1'}));
    From(kCall, 0x01, OneCall(7));
    EXPECT_EQ(App()->dialog_kind, 159) << "on to the confirmation";
    EXPECT_TRUE(Got(kSim, SIMATK_SETUP_CALL_RESP).empty());
    Code(165);
    Code(146);  // the user ends the session
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP), (std::vector<Bytes>{{0x62, SIMATK_SETUP_CALL_RESP, 0xFA, 0x10, 0}}));
    ASSERT_TRUE(WaitEnded());
}

// Command byte 2 puts the other call on hold first (a refused hold
// answers 0x21); command byte 4 releases every other call and then calls
// without the second's pause.
void SetUpCallHoldsOrReleasesTheOthers() {
    MakeActions(1);
    CallUntilChecked(SetupCall(0x65, 2, {'8'}));
    rec::Clear();
    From(kCall, 0x01, OneCall(2));
    EXPECT_EQ(GotAt(kCall, CALL_HOLD_REQ), (std::vector<Bytes>{{0, CALL_HOLD_REQ, 1, 0}}));
    EXPECT_EQ(App()->state, 33);
    From(kCall, 0x01, {0, CALL_HOLD_RESP, CALL_OP_RESULT_DONE, 0});
    EXPECT_EQ(App()->state, 35);
    EXPECT_EQ(GotAt(kCall, CALL_STATUS_REQ).size(), 1u);
    From(kCall, 0x01, OneCall(2));
    From(kCall, 0x01, {0, CALL_HOLD_RESP, CALL_OP_RESULT_FAILED, 0});
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP), (std::vector<Bytes>{{0x65, SIMATK_SETUP_CALL_RESP, 0xFA, 0x21, 0}}));
    ASSERT_TRUE(WaitEnded());

    rec::Clear();
    CallUntilChecked(SetupCall(0x66, 4, {'8'}));
    rec::Clear();
    From(kCall, 0x01, OneCall(6));
    EXPECT_EQ(GotAt(kCall, CALL_RELEASE_REQ), (std::vector<Bytes>{{0, CALL_RELEASE_REQ, CALL_ID_ALL, 0x85}}));
    EXPECT_EQ(App()->state, 34);
    From(kCall, 0x01, {0, CALL_RELEASE_RESP, 1, 0x10, 0, 0});
    EXPECT_EQ(App()->proceed_at_once, 1);
    From(kCall, 0x01, kNoCalls);
    EXPECT_EQ(App()->state, 32) << "no pause after the release";
    From(kSettings, 0x7A, {0, 0x03, 9, 0, 2});
    const std::vector<Bytes> created = GotAt(kCall, CALL_CREATE_NO_CC_REQ);
    ASSERT_EQ(created.size(), 1u);
    CallMsgCreate msg{};
    CallSbCreateInfo info{};
    ASSERT_TRUE(call_msg_unpack_create(created[0].data(), created[0].size(), &msg, &info, nullptr));
    EXPECT_EQ(info.presentation, 2) << "the caller identity setting";
    call_msg_create_texts_free(&msg);
    From(kCall, 0x01, {0, CALL_RELEASE_RESP, 1, 0x10, 0, 0});
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP), (std::vector<Bytes>{{0x66, SIMATK_SETUP_CALL_RESP, 0xFA, 0x23, 0}}));
    ASSERT_TRUE(WaitEnded());
}

// A network release with cause 1 within the duration of a command byte
// that allows redial (1: 30 s) redials after 5500 ms (100 steps of 11
// ticks); the redial's release without a diagnostic sub-block answers
// 0x21 with 0 once the duration has run out, with one its byte with bit 7.
void SetUpCallRedials() {
    MakeActions(1);
    const Created made = CallUntilCreated(SetupCall(0x63, 1, {'5', '5'}, 1, 30));
    EXPECT_EQ(made.number, u"55");
    ASSERT_NE(App()->call_timer, 0u);
    const std::uint32_t duration_ticks = 30000 / 5;
    EXPECT_LE(CM_Timer_Remaining(App()->call_timer), duration_ticks);
    rec::Clear();
    std::uint32_t step = 0;
    {
        // The phone's clock held from the release on: the wait's first step
        // is read before any of its 11 ticks can run out, however slow the
        // machine.
        kt::ClockHold hold;
        From(kCall, 0x01, {0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 1, 0, 0});
        ASSERT_EQ(App()->state, 29);
        EXPECT_EQ(App()->redial_count, 1);
        EXPECT_EQ(App()->redial_wait, 5500u);
        EXPECT_EQ(App()->timer_tag, 29);
        step = CM_Timer_Remaining(App()->timer);
    }
    EXPECT_EQ(step, 11u) << "a hundredth of 5500 ms in 5 ms ticks";
    EXPECT_TRUE(Got(kSim, SIMATK_SETUP_CALL_RESP).empty());
    // The duration timer's expiry in the middle changes nothing.
    InUi([] { ooc_send(App(), CM_TIMER_EXPIRY, App()->call_timer, SIMATK_CALL_TIMER_USER, 0); });
    EXPECT_EQ(App()->state, 29);
    ASSERT_TRUE(SettleUntil([] { return App()->state == 35; }));
    EXPECT_EQ(App()->redial_steps, 100);
    EXPECT_EQ(GotAt(kCall, CALL_STATUS_REQ).size(), 1u) << "the call anew after the wait";
    From(kCall, 0x01, kNoCalls);
    ASSERT_TRUE(WaitState(32));
    From(kSettings, 0x7A, {0, 0x03, 9, 0, 0});
    EXPECT_EQ(GotAt(kCall, CALL_CREATE_NO_CC_REQ).size(), 1u);
    // The duration spent: the release answers with its diagnostic byte.
    InUi([] {
        CM_Timer_Stop(App()->call_timer);
        App()->call_duration_left = 0;
    });
    From(kCall, 0x01, {0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 1, 0, 1, CALL_SB_DIAGNOSTIC, 4, 0x11, 0});
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP), (std::vector<Bytes>{{0x63, SIMATK_SETUP_CALL_RESP, 0xFA, 0x21, 0x91}}));
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(App()->call_timer, 0u) << "the duration timer deleted";
}

// A network release of a command byte that does not redial: 0x21 with
// additional information 0 without the diagnostic sub-block; a refusal of
// the phone (cause type 0x64) 0x20.
void SetUpCallReleased() {
    struct Case {
        Bytes terminated;
        Bytes response;
    };
    const Case cases[] = {
        {{0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 1, 0, 0}, {0x64, SIMATK_SETUP_CALL_RESP, 0xFA, 0x21, 0}},
        {{0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_PHONE, 0x6F, 0, 0}, {0x64, SIMATK_SETUP_CALL_RESP, 0xFA, 0x20, 0}},
    };
    MakeActions(1);
    for (const Case& c : cases) {
        rec::Clear();
        CallUntilCreated(SetupCall(0x64, 0, {'7'}));
        From(kCall, 0x01, c.terminated);
        EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP), std::vector<Bytes>{c.response});
        ASSERT_TRUE(WaitEnded());
        FromCard({0, SIMATK_CC_STATUS_IND, 0});
    }
}

// A short alpha (present, fewer than 2 characters) shows nothing of the
// card's: SEND SMS and SEND SS send once the waiting panel (states 20 and
// 21) is shown, SET UP CALL waits for the call on it (state 30).
void ShortAlphaWaitsOnTheWaitingPanel() {
    MakeActions(0);
    Command(SendSms(0x35, 1, kTpdu));
    EXPECT_EQ(App()->panel_state, 20);
    EXPECT_EQ(App()->panel_status, SM_PANEL_OPEN_REPLACEABLE);
    EXPECT_EQ(App()->dialog_mark, 1);
    EXPECT_EQ(App()->state, 53);
    ASSERT_EQ(GotAt(kSms, 0x02).size(), 1u) << "sent once the panel is shown";
    EXPECT_TRUE(golden::MatchesGolden("simatk_waiting_panel", gdi_lcd_disp));
    From(kSms, 0x02, {0, 0x03, 0, 0});
    ASSERT_TRUE(WaitEnded());
    FromCard({0, SIMATK_CC_STATUS_IND, 0});

    rec::Clear();
    Command(SendSs(0x44, "*#21#"));
    EXPECT_EQ(App()->panel_state, 21);
    EXPECT_EQ(App()->dialog_mark, 1);
    EXPECT_EQ(App()->state, 37);
    ASSERT_EQ(rec::Messages(kSs).size(), 1u);
    From(kSs, 0x06, SsAnswer({0, 0x02, 0x00, 0}));
    ASSERT_TRUE(WaitEnded());
    FromCard({0, SIMATK_CC_STATUS_IND, 0});

    App()->setting = 1;
    rec::Clear();
    CallUntilCreated(SetupCall(0x69, 0, {'4'}));
    EXPECT_EQ(App()->panel_state, 30) << "the waiting panel while the call is set up";
    EXPECT_EQ(App()->panel_status, SM_PANEL_OPEN_REPLACEABLE);
    From(kCall, 0x01, {0, CALL_CONNECTED_IND, 1, 0, 0, 0});
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP), (std::vector<Bytes>{{0x69, SIMATK_SETUP_CALL_RESP, 0xFA, 0x00, 0}}));
    ASSERT_TRUE(WaitEnded());
}

// The progress of the redial wait's bar (0 to 100), -1 without the panel.
int RedialBar() {
    int value = -1;
    InUi([&] {
        auto* panel = static_cast<Panel*>(PanelServer_look_up(App()->base.handle));
        void* bar = panel ? panel_child_by_id(panel, 10) : nullptr;
        if (bar) value = static_cast<int>(CoreWidget_GetAttribute(bar, ATTR_PROGRESS_VALUE));
    });
    return value;
}

// The redial wait on the redial panel (state 29): each step's expiry moves
// its bar on (panel command 172); back there answers 0x23, the end key
// 0x10.
void SetUpCallRedialPanel() {
    struct Case {
        OocWord code;
        std::uint8_t result;
    };
    MakeActions(1);
    std::uint8_t tid = 0x6A;
    for (const Case& c : {Case{163, 0x23}, Case{146, 0x10}}) {
        SCOPED_TRACE(int(c.code));
        rec::Clear();
        CallUntilCreated(SetupCall(tid, 1, {'5'}, 1, 30));
        From(kCall, 0x01, {0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 1, 0, 0});
        ASSERT_EQ(App()->state, 29);
        ASSERT_TRUE(SettleUntil(
            [] { return App()->panel_state == 29 && App()->panel_status == SM_PANEL_OPEN_REPLACEABLE; }));
        // Three steps of the wait, the step timer held between them.
        InUi([] {
            CM_Timer_Stop(App()->timer);
            for (int i = 0; i < 3; ++i) {
                ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, SIMATK_TIMER_USER, 0);
                CM_Timer_Stop(App()->timer);
            }
        });
        EXPECT_EQ(App()->redial_steps, 3);
        EXPECT_EQ(App()->state, 29);
        ASSERT_TRUE(SettleUntil([] { return RedialBar() == 3; })) << RedialBar();
        if (c.code == 163) EXPECT_TRUE(golden::MatchesGolden("simatk_redial", gdi_lcd_disp));
        EXPECT_TRUE(Got(kSim, SIMATK_SETUP_CALL_RESP).empty());
        Code(c.code);
        EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP),
                  (std::vector<Bytes>{{tid, SIMATK_SETUP_CALL_RESP, 0xFA, c.result, 0}}));
        ASSERT_TRUE(WaitEnded());
        EXPECT_EQ(App()->call_timer, 0u);
        FromCard({0, SIMATK_CC_STATUS_IND, 0});
        ++tid;
    }
}

// The text in the number editor's edit box.
std::u16string NumberShown() {
    std::u16string out;
    InUi([&] {
        auto* panel = static_cast<Panel*>(PanelServer_look_up(App()->base.handle));
        auto* box = panel ? static_cast<EditBoxWidget*>(panel_child_by_id(panel, 5)) : nullptr;
        if (box) out = U16(box->text);
    });
    return out;
}

std::string Ascii(const std::u16string& t) { return std::string(t.begin(), t.end()); }

// The call through the confirmation and the alpha to the number editor.
void CallUntilEditor(const Bytes& command) {
    Command(command);
    From(kCall, 0x01, kNoCalls);
    Dialog(159, TextOf(SIMATK_TXT_CALL_CONFIRM), true);
    Dialog(160, u"Call", false);
    EXPECT_TRUE(WaitState(SIMATK_ST_DIALOG_ACTIVE));
    Code(169);
    EXPECT_EQ(App()->state, 27);
    EXPECT_EQ(App()->panel_state, 27);
}

// A wild digit (0x0D) shows the number with '*' in its place on the
// number editor (state 27); handed over with a '*' left, the note of text
// 2462 shows and, at its end, the editor again; the digit typed in the
// star's place goes on to the call of "123". Back answers 0x22, the end
// key 0x10.
void SetUpCallNumberEditor() {
    MakeActions(1);
    service_recorder::reset();
    CallUntilEditor(SetupCall(0x70, 0, {'1', 0x0D, '3'}));
    ASSERT_TRUE(SettleUntil([] { return NumberShown() == u"1*3"; })) << Ascii(NumberShown());
    EXPECT_EQ(App()->panel_status, SM_PANEL_OPEN_RELEASABLE);
    EXPECT_TRUE(GotAt(kCall, CALL_CREATE_NO_CC_REQ).empty());
    EXPECT_TRUE(golden::MatchesGolden("simatk_call_number_editor", gdi_lcd_disp));
    Key(0xE003);  // handed over as it is
    EXPECT_EQ(App()->state, 27) << "a '*' left";
    EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{SIMATK_TXT_INVALID_NUMBER}));
    EXPECT_EQ(U16(App()->edited_number), u"1*3");
    EXPECT_TRUE(GotAt(kCall, CALL_STATUS_REQ).size() == 1u) << "nothing more asked of the call server";
    Code(NOTE_FINISHED);
    ASSERT_TRUE(SettleUntil([] { return App()->panel_state == 27 && NumberShown() == u"1*3"; }))
        << "the editor again with the number as handed over";
    // The cursor back over the '3', the star deleted, 2 typed.
    Key(0xE007);
    Key(0xE006);
    Key('2');
    ASSERT_TRUE(SettleUntil([] { return NumberShown() == u"123"; })) << Ascii(NumberShown());
    Key(0xE003);
    EXPECT_EQ(App()->state, 35) << "on to the call";
    EXPECT_EQ(rec::NoteTextIds().size(), 1u);
    From(kCall, 0x01, kNoCalls);
    EXPECT_TRUE(WaitState(32));
    From(kSettings, 0x7A, {0, 0x03, 9, 0, 0});
    const std::vector<Bytes> created = GotAt(kCall, CALL_CREATE_NO_CC_REQ);
    ASSERT_EQ(created.size(), 1u);
    CallMsgCreate msg{};
    CallSbCreateInfo info{};
    ASSERT_TRUE(call_msg_unpack_create(created[0].data(), created[0].size(), &msg, &info, nullptr));
    EXPECT_EQ(U16(msg.number), u"123");
    call_msg_create_texts_free(&msg);
    From(kCall, 0x01, {0, CALL_CONNECTED_IND, 1, 0, 0, 0});
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP), (std::vector<Bytes>{{0x70, SIMATK_SETUP_CALL_RESP, 0xFA, 0x00, 0}}));
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(App()->edited_number, nullptr);
    FromCard({0, SIMATK_CC_STATUS_IND, 0});

    struct Case {
        OocWord code;
        std::uint8_t result;
    };
    for (const Case& c : {Case{163, 0x22}, Case{146, 0x10}}) {
        SCOPED_TRACE(int(c.code));
        rec::Clear();
        CallUntilEditor(SetupCall(0x71, 0, {0x0D}));
        Code(c.code);
        EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP),
                  (std::vector<Bytes>{{0x71, SIMATK_SETUP_CALL_RESP, 0xFA, c.result, 0}}));
        EXPECT_TRUE(GotAt(kCall, CALL_CREATE_NO_CC_REQ).empty());
        ASSERT_TRUE(WaitEnded());
        FromCard({0, SIMATK_CC_STATUS_IND, 0});
    }
}

// The SS server's answer and the call server's CALL_CONNECTED_IND reach
// the application as indications to the subscribers of their resources.
void AnswersAsIndications() {
    MakeActions(1);
    App()->setting = 0;
    Command(SendSs(0x45, "*#21#"));
    ASSERT_EQ(rec::Messages(kSs).size(), 1u);
    IndicateFrom(kSs, SsAnswer({0, 0x02, 0x07, 0}));
    EXPECT_EQ(Got(kSim, SIMATK_SEND_SS_RESP), (std::vector<Bytes>{{0x45, SIMATK_SEND_SS_RESP, 0xFA, 0x00, 1, 0x07}}));
    ASSERT_TRUE(WaitEnded());

    App()->setting = 1;
    rec::Clear();
    CallUntilCreated(SetupCall(0x68, 0, {'1'}));
    IndicateFrom(kCall, {0, CALL_CONNECTED_IND, 1, 0, 0, 0});
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_CALL_RESP), (std::vector<Bytes>{{0x68, SIMATK_SETUP_CALL_RESP, 0xFA, 0x00, 0}}));
    ASSERT_TRUE(WaitEnded());
}

}  // namespace

// The fuzz entry of the action readers: well-formed inputs cut short at
// every length and with every byte changed, then pseudo-random inputs.
TEST(SimatkActions, FuzzEntryRunsClean) {
    Bytes status = {2, 0, CALL_STATUS_RESP, 1, 0xFF};
    status.resize(5 + CALL_SB_STATUS_LEN, 0);
    status[5] = CALL_SB_STATUS, status[6] = CALL_SB_STATUS_LEN, status[7] = 1, status[9] = 2;
    const std::vector<Bytes> inputs = {
        {0, 0, 0x11, 0x00, 0x03, 0x81, 0x21, 0xF3, 0x00, 0x00, 0xAA, 0x02, 'H', 'i'},
        {0, 1, 0x01, 0x07, 0x01, 0x81, 0xF1, 0x00, 0x04, 0x02, 'H', 'i'},
        {0, 0, 0x02, 0x05, 0x00, 0x01, 0x09, 0x01, 0x81, 0xF1, 0x01, 0x55},
        {1, 0, 0x03, 0, 2, 9, 2, 12, 4, 1, 21},
        status,
        {3, 0, CALL_TERMINATED_RESP, 1, 0x65, 1, 1, 0xEE, 1, CALL_SB_DIAGNOSTIC, 4, 0x11, 0},
    };
    for (const Bytes& in : inputs) {
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(simatk_act_fuzz_one(in.data(), n), 0);
        for (std::size_t i = 1; i < in.size(); ++i)
            for (int v : {0, 1, 0x7F, 0xFF}) {
                Bytes changed = in;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(simatk_act_fuzz_one(changed.data(), changed.size()), 0);
            }
    }
    std::mt19937 random(124);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(i % 10 == 0 ? random() % 300 : random() % 40);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 8 : random());
        ASSERT_EQ(simatk_act_fuzz_one(input.data(), input.size()), 0);
    }
}

// The readers of the call server's answers.
TEST(SimatkActions, CallAnswerReaders) {
    std::uint8_t type, cause, diagnostic;
    const Bytes with = {0, CALL_TERMINATED_RESP, 1, 0x65, 17, 1, 0xEE, 1, CALL_SB_DIAGNOSTIC, 4, 0x11, 0};
    simatk_act_call_terminated(with.data(), with.size(), &type, &cause, &diagnostic);
    EXPECT_EQ(type, 0x65);
    EXPECT_EQ(cause, 17);
    EXPECT_EQ(diagnostic, 0x11) << "after the fixed part's diagnostic bytes";
    const Bytes cut(with.begin(), with.end() - 2);
    simatk_act_call_terminated(cut.data(), cut.size(), &type, &cause, &diagnostic);
    EXPECT_EQ(diagnostic, 0) << "a sub-block cut short is none";
    bool any = true;
    Bytes status = OneCall(2);
    EXPECT_EQ(simatk_act_call_busy(status.data(), status.size(), &any), 1);
    EXPECT_TRUE(any);
    status.pop_back();
    EXPECT_EQ(simatk_act_call_busy(status.data(), status.size(), &any), 0) << "a status record cut short";
    EXPECT_FALSE(any);
}

// A scenario, the display status flags back to their start after it.
void RunActions(void (*scenario)()) {
    dialog_test::Run(scenario);
    rip_app_reset();
}

TEST(SimatkActions, SendSmsConfirmedAndAnswered) { RunActions(SendSmsConfirmedAndAnswered); }
TEST(SimatkActions, SendSmsTpduLimits) { RunActions(SendSmsTpduLimits); }
TEST(SimatkActions, SendSmsAsksForTheMessageCentre) { RunActions(SendSmsAsksForTheMessageCentre); }
TEST(SimatkActions, SendSsToTheModule) { RunActions(SendSsToTheModule); }
TEST(SimatkActions, SendUssdThroughTheDialog) { RunActions(SendUssdThroughTheDialog); }
TEST(SimatkActions, SsAndUssdConfirmed) { RunActions(SsAndUssdConfirmed); }
TEST(SimatkActions, SsAlphaEndsByThePanelsTimeOut) { RunActions(SsAlphaEndsByThePanelsTimeOut); }
TEST(SimatkActions, AnswersAsIndications) { RunActions(AnswersAsIndications); }
TEST(SimatkActions, SetUpCallCreatesAndConnects) { RunActions(SetUpCallCreatesAndConnects); }
TEST(SimatkActions, SetUpCallSendsTheCapabilities) { RunActions(SetUpCallSendsTheCapabilities); }
TEST(SimatkActions, SetUpCallDuringAnotherCall) { RunActions(SetUpCallDuringAnotherCall); }
TEST(SimatkActions, SetUpCallHoldsOrReleasesTheOthers) { RunActions(SetUpCallHoldsOrReleasesTheOthers); }
TEST(SimatkActions, SetUpCallRedials) { RunActions(SetUpCallRedials); }
TEST(SimatkActions, SetUpCallReleased) { RunActions(SetUpCallReleased); }
TEST(SimatkActions, ShortAlphaWaitsOnTheWaitingPanel) { RunActions(ShortAlphaWaitsOnTheWaitingPanel); }
TEST(SimatkActions, SetUpCallRedialPanel) { RunActions(SetUpCallRedialPanel); }
TEST(SimatkActions, SetUpCallNumberEditor) { RunActions(SetUpCallNumberEditor); }
