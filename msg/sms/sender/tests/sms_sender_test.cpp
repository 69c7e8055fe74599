// The SMS sender in the UI task's place of the SMS server's running phone
// (sms_server_fixture.h): the real SMS server with the parameter sets of the
// simulated card (set 1 with the centre +447700900123) and the network
// simulation in SMS_TASK, which acknowledges every SUBMIT; the real query
// delegate answered through query_driver; the WDP server's place taken by
// the fixture's port receiver, whose datagram the test takes over. That
// place has no panel server: a note's end and the sending panel's
// notification are given to the sender as the panel server gives them
// (0x7227). Submits are decoded with libosmocore.
#include <gtest/gtest.h>

extern "C" {
// The SMS protocol header first: the SMS helpers use its alphabet enumeration.
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/gsm0411_utils.h>
}

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "mbr_browser.h"
#include "mfetch_browser_hook.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "mfetch_deleg.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg_driver.h"
#include "sim_card_client.h"
#include "sim_msg.h"
#include "sms_msg.h"
#include "sms_sender.h"
#include "sms_server_fixture.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"
#include "sms_srv_send.h"
#include "sms_ui_params.h"
#include "text.h"
#include "wdp_messages.h"

namespace sms_sender_test {

namespace {

using sms_fx::Bytes;

constexpr std::uint16_t kAppObject = 0x56;

// ---- The owner: records the results and frees them ----

struct Result {
    std::uint16_t event, outcome, excess, klass;
};
std::mutex g_lock;
std::vector<Result> g_results;

OocWord OwnerEvent(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    if (id < SMSSEND_RESULT_EMAIL || id > SMSSEND_RESULT_PLAIN) return 0;
    auto* r = ooc_as<SmsSendResult>(a1);
    Result got{id, 0, 0, 0};
    if (r) got = {id, r->outcome, r->excess, r->klass};
    if (id == SMSSEND_RESULT_EMAIL) smssend_email_result_free(r);
    else if (id == SMSSEND_RESULT_PICTURE) smssend_picture_result_free(r);
    else smssend_plain_result_free(r);
    std::lock_guard<std::mutex> lock(g_lock);
    g_results.push_back(got);
    return 0;
}
const OocEvent kOwnerEvents[] = {{OOC_DEFAULT, OwnerEvent}, {0, nullptr}};
const OocClass kOwnerClass = {&kOwnerClass, nullptr, kOwnerEvents, 1, sizeof(OocObject), "SmsSendTestOwner"};
OocObject g_owner = {&kOwnerClass};

std::vector<Result> Results() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_results;
}
bool AwaitResults(std::size_t n) {
    return kt::wait_until([n] { return Results().size() >= n; }, sms_fx::kWaitMs);
}

// ---- The phone ----

// Set 1 "Work" with the centre +447700900123, PID 0, DCS 0, TP-VP 167;
// set 2 empty.
simcard::Card ParamCard() {
    simcard::Card c = simcard::test_card();
    Bytes one = {'W', 'o', 'r', 'k'};
    one.resize(12, 0xFF);
    one.push_back(0xE9);
    one.insert(one.end(), 12, 0xFF);
    Bytes centre = {0x07, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32};
    centre.resize(12, 0xFF);
    one.insert(one.end(), centre.begin(), centre.end());
    one.insert(one.end(), {0x00, 0x00, 0xA7});
    Bytes two(40, 0xFF);
    one.insert(one.end(), two.begin(), two.end());
    c.ef(0x6F42)->data = one;
    return c;
}
const Bytes kCentre{0x07, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32};

sms_fx::Setup CardSetup() {
    sms_fx::Setup s;
    s.card = ParamCard();
    s.ui_objects = {kAppObject};
    return s;
}

void Up() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(sms_fx::ServerIdle());
    sms_fx::InCs([] { ASSERT_TRUE(SMS_Server_object()->params_loaded); });
    std::lock_guard<std::mutex> lock(g_lock);
    g_results.clear();
}

std::uint8_t StateNow() {
    std::uint8_t s = SMSSEND_W_ENDED;
    sms_fx::InUi([&] {
        if (smssendApplication* a = smssend_live()) s = a->state;
    });
    return s;
}
bool AwaitState(std::uint8_t state) {
    return kt::wait_until([state] { return StateNow() == state; }, sms_fx::kWaitMs);
}
bool AwaitGone() {
    return kt::wait_until([] {
        bool gone = false;
        sms_fx::InUi([&] { gone = smssend_live() == nullptr; });
        return gone;
    }, sms_fx::kWaitMs);
}

// Creates the sender and sends it `event` with `request`, in the UI task.
void Start(std::uint16_t event, const void* request) {
    sms_fx::InUi([&] {
        void* a = smssendApplication_create(kAppObject, &g_owner);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(smssendApplication_create(0, &g_owner), nullptr) << "one lives at a time";
        ooc_send1(a, event, ooc_ptr(request));
    });
}

SmsSendRequest Plain(const char16_t* number, const char16_t* text, bool notes) {
    SmsSendRequest r{};
    r.show_notes = notes ? 1 : 0;
    r.no_store = 1;
    r.number = reinterpret_cast<const ucs2_char*>(number);
    r.text = reinterpret_cast<const ucs2_char*>(text);
    return r;
}

// The text reference of the sender's current note (a text id, or its own
// formatted text); 0 without a note. The fixture's phone has no language
// pack: the texts are compared by id.
AttrWord NoteRef() {
    AttrWord out = 0;
    sms_fx::InUi([&] {
        smssendApplication* a = smssend_live();
        if (a && a->note_attrs) out = a->note_attrs[2];
    });
    return out;
}
AttrWord Id(std::uint16_t id) { return static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(TEXT_ID(id))); }
// The note shows the sender's formatted text (0x0452 with the excess).
bool NoteIsFormatted() {
    bool own = false;
    sms_fx::InUi([&] {
        smssendApplication* a = smssend_live();
        own = a && a->note_attrs && a->note_text &&
              a->note_attrs[2] == static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(a->note_text));
    });
    return own;
}

void EndNote(OocWord first, OocWord second) {
    sms_fx::InUi([&] {
        if (smssendApplication* a = smssend_live()) ooc_send(a, PANELAPP_NOTIFIED, 0x41, first, second);
    });
}

// Hands the sender a message of `key` as if its server had sent it; the
// message is the sender's then.
void Deliver(smssendApplication* a, std::uint8_t* m, std::uint16_t key) {
    ooc_send(a, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
}

bool AwaitQuery() {
    return kt::wait_until([] {
        bool open = false;
        sms_fx::InUi([&] { open = query_driver::Open() != nullptr; });
        return open;
    }, sms_fx::kWaitMs);
}
std::u16string QueryText() {
    std::u16string t;
    sms_fx::InUi([&] { t = query_driver::Text(); });
    return t;
}
void QueryAccept(const std::u16string& text) {
    sms_fx::InUi([&] { EXPECT_TRUE(query_driver::Accept(text)); });
}
void QueryCancel(OocWord reason) {
    sms_fx::InUi([&] { EXPECT_TRUE(query_driver::Cancel(reason)); });
}

// The TPDU of a SUBMIT primitive.
Bytes TpduOf(const sms_fx::Primitive& p) {
    if (p.second.empty()) return {};
    const std::size_t n = std::min<std::size_t>(p.second[0], p.second.size() - 1);
    return Bytes(p.second.begin() + 1, p.second.begin() + 1 + static_cast<std::ptrdiff_t>(n));
}

// ---- Scenarios ----

// A plain message to a 25-character number: the SUBMIT goes to its last
// 21 ("+" and 20 digits) through set 1's centre, text "Hello" in the GSM
// alphabet (libosmocore decodes both); the result, outcome 1. Then a send
// whose wait a foreign send result (another transaction) does not end.
void PlainBody() {
    Up();
    const SmsSendRequest r = Plain(u"0049+12345678901234567890", u"Hello", false);
    Start(SMSSEND_START_PLAIN, &r);
    ASSERT_TRUE(AwaitResults(1));
    EXPECT_EQ(Results()[0].event, SMSSEND_RESULT_PLAIN);
    EXPECT_EQ(Results()[0].outcome, SMSSEND_SENT);
    const auto submits = sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ);
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].first, kCentre);
    const Bytes t = TpduOf(submits[0]);
    ASSERT_GT(t.size(), 14u);
    EXPECT_EQ(t[0] & 0x03, 0x01) << "a SUBMIT";
    std::uint8_t oa[12] = {};
    const int n = gsm340_gen_oa(oa, sizeof oa, 1, 1, "12345678901234567890");
    ASSERT_GT(n, 0);
    EXPECT_EQ(Bytes(t.begin() + 2, t.begin() + 2 + n), Bytes(oa, oa + n)) << "the last 21 characters";
    // PID, DCS 0, TP-VP (relative, set 1's 167), UDL, UD.
    const std::size_t at = 2 + static_cast<std::size_t>(n);
    EXPECT_EQ(t[at], 0x00);
    EXPECT_EQ(t[at + 1], 0x00);
    EXPECT_EQ(t[at + 2], 0xA7);
    char decoded[200] = {};
    gsm_7bit_decode_n(decoded, sizeof decoded, t.data() + at + 4, t[at + 3]);
    EXPECT_STREQ(decoded, "Hello");
    ASSERT_TRUE(AwaitGone());

    // Only the answer to its own request ends the wait.
    const SmsSendRequest r2 = Plain(u"0123456", u"Hi", false);
    Start(SMSSEND_START_PLAIN, &r2);
    ASSERT_TRUE(AwaitState(SMSSEND_W_SENDING_SMS));
    sms_fx::InUi([] {
        smssendApplication* a = smssend_live();
        ASSERT_NE(a, nullptr);
        if (a->state != SMSSEND_W_SENDING_SMS) return;  // its own answer came first
        const std::uint8_t other = static_cast<std::uint8_t>(a->tid + 1);
        std::uint8_t* m = sms_srv_send_cause_resp_build(other ? other : 1, 38);
        Deliver(a, m, 0x0203);
        EXPECT_EQ(a->state, SMSSEND_W_SENDING_SMS) << "another sender's result";
    });
    ASSERT_TRUE(AwaitResults(2));
    EXPECT_EQ(Results()[1].outcome, SMSSEND_SENT);
    ASSERT_EQ(Results().size(), 2u);
}

// A recipient the sender asks (retry form: at most 21 characters) and a
// result with cause 1 for it: the query opens again; leaving it: outcome 4.
void AskedRecipientBody() {
    Up();
    const SmsSendRequest r = Plain(nullptr, u"Hello", false);
    Start(SMSSEND_START_PLAIN, &r);
    ASSERT_TRUE(AwaitQuery());
    sms_fx::InUi([] {
        ASSERT_NE(query_driver::Params(), nullptr);
        EXPECT_EQ(query_driver::Params()->max_length, 21);
        EXPECT_EQ(query_driver::Params()->prompt, TEXT_ID(SMSSEND_TXT_TYPED_PROMPT));
    });
    QueryAccept(u"0123456");
    sms_fx::InUi([] {
        smssendApplication* a = smssend_live();
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->state, SMSSEND_W_SENDING_SMS);
        std::uint8_t* m = sms_srv_send_cause_resp_build(a->tid, 1);
        Deliver(a, m, 0x0203);
        EXPECT_EQ(a->state, SMSSEND_W_RECIPIENT_RETRY_QUERY) << "asked again";
    });
    EXPECT_TRUE(Results().empty());
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(QueryText(), u"0123456");
    QueryCancel(QUERY_LEFT);
    ASSERT_TRUE(AwaitResults(1));
    EXPECT_EQ(Results()[0].outcome, SMSSEND_ENDED);
}

// 460 GSM characters: note 0x0452 with 1, outcome 2, excess 1, class 7;
// 459 are sent (in three parts).
void LengthBody() {
    Up();
    const std::u16string over(460, u'a'), limit(459, u'a');
    const SmsSendRequest r = Plain(u"0123456", over.c_str(), true);
    Start(SMSSEND_START_PLAIN, &r);
    ASSERT_TRUE(AwaitState(SMSSEND_W_NOTE));
    EXPECT_TRUE(NoteIsFormatted()) << "0x0452 formatted with the excess";
    EXPECT_TRUE(Results().empty()) << "answered after the note";
    EndNote(2, 0);
    ASSERT_TRUE(AwaitResults(1));
    EXPECT_EQ(Results()[0].outcome, SMSSEND_FAILED);
    EXPECT_EQ(Results()[0].excess, 1);
    EXPECT_EQ(Results()[0].klass, SMSSEND_CLASS_TOO_LONG);
    EXPECT_TRUE(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).empty());
    ASSERT_TRUE(AwaitGone());

    const SmsSendRequest r2 = Plain(u"0123456", limit.c_str(), false);
    Start(SMSSEND_START_PLAIN, &r2);
    ASSERT_TRUE(AwaitResults(2));
    EXPECT_EQ(Results()[1].outcome, SMSSEND_SENT);
    EXPECT_EQ(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).size(), 3u);
}

// An e-mail whose address the sender asks: an address without "@" gives
// note 0x044E and the query again; a valid one goes on to the gateway
// number query; Back there returns to the address query; leaving: 4.
void EmailBody() {
    Up();
    SmsEmailSendRequest r{};
    r.show_notes = 1;
    r.ask_recipient = 1;
    r.no_store = 1;
    r.address = reinterpret_cast<const ucs2_char*>(u"nobody");
    r.subject = reinterpret_cast<const ucs2_char*>(u"Hi");
    r.body = reinterpret_cast<const ucs2_char*>(u"Body");
    Start(SMSSEND_START_EMAIL, &r);
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(StateNow(), SMSSEND_W_ADDRESS_QUERY);
    EXPECT_EQ(QueryText(), u"nobody");
    QueryAccept(u"nobody");
    ASSERT_TRUE(AwaitState(SMSSEND_W_NOTE));
    EXPECT_EQ(NoteRef(), Id(SMSSEND_TXT_BAD_ADDRESS));
    EndNote(2, 0);
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(StateNow(), SMSSEND_W_ADDRESS_QUERY) << "asked again";
    QueryAccept(u"me@example.com");
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(StateNow(), SMSSEND_W_GATEWAY_QUERY);
    QueryCancel(QUERY_BACK);
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(StateNow(), SMSSEND_W_ADDRESS_QUERY);
    EXPECT_EQ(QueryText(), u"me@example.com");
    EXPECT_TRUE(Results().empty());
    QueryCancel(QUERY_LEFT);
    ASSERT_TRUE(AwaitResults(1));
    EXPECT_EQ(Results()[0].event, SMSSEND_RESULT_EMAIL);
    EXPECT_EQ(Results()[0].outcome, SMSSEND_ENDED);
}

SmsMessage* Picture(std::uint16_t bytes, const char16_t* text) {
    SmsMessage* m = sms_msg_new();
    m->dcs = 0;
    const char16_t to[] = u"0123456";
    std::memcpy(m->address, to, sizeof to);
    const std::size_t n = std::char_traits<char16_t>::length(text);
    m->text = static_cast<ucs2_char*>(sms_buf_alloc((n + 1) * 2));
    std::memcpy(m->text, text, (n + 1) * 2);
    m->picture_width = 72;
    m->picture_height = 28;
    m->picture_length = bytes;
    m->picture = static_cast<std::uint8_t*>(sms_buf_alloc(bytes));
    for (std::uint16_t i = 0; i < bytes; ++i) m->picture[i] = static_cast<std::uint8_t>(i);
    return m;
}

// A picture message (72 x 28) goes as datagram 0x07 on port 5514 with the
// data block "0", a text item and the bitmap item of 252 + 4; the WDP
// server's 0x0A: outcome 1. A picture over the 420-byte block: no
// datagram, note 0x0A71, outcome 2, class 0.
void PictureBody() {
    Up();
    SmsPictureSendRequest r{};
    SmsMessage* m = nullptr;
    sms_fx::InUi([&] { m = Picture(252, u"Hi"); });
    r.message = m;
    r.no_store = 1;
    Start(SMSSEND_START_PICTURE, &r);
    ASSERT_TRUE(kt::wait_until([] { return !sms_fx::PortKept().empty(); }, sms_fx::kWaitMs));
    const auto got = sms_fx::PortKept();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, WDP_RESOURCE << 8 | WDP_UNITDATA_REQ);
    Bytes block;
    sms_fx::InUi([&] {
        WDP_SendRecord rec{};
        ASSERT_NE(wdp_unitdata_req_unpack(got[0].bytes.data(), got[0].bytes.size(), &rec), nullptr);
        EXPECT_EQ(Bytes(rec.six, rec.six + 6), (Bytes{0x01, 0x00, 0x00, 0x15, 0x8A, 0x00}));
        EXPECT_EQ(Bytes(rec.field12, rec.field12 + 8), kCentre);
        EXPECT_EQ(rec.addressLen, 6);  // 7 digits
        ASSERT_NE(rec.data, nullptr);
        block.assign(rec.data, rec.data + rec.dataLength);
        os_block_dealloc(rec.data);  // the WDP server's once it takes the request
        sms_msg_free(m);
    });
    ASSERT_EQ(block.size(), 1u + 3 + 2 + 3 + 256);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 6), (Bytes{'0', 0x00, 0x00, 0x02, 'H', 'i'}));
    EXPECT_EQ(Bytes(block.begin() + 6, block.begin() + 13), (Bytes{0x02, 0x01, 0x00, 0x00, 72, 28, 1}));
    EXPECT_TRUE(Results().empty());
    sms_fx::InUi([] {
        smssendApplication* a = smssend_live();
        ASSERT_NE(a, nullptr);
        std::uint8_t* ind = CM_KMFMes_Alloc(8);
        std::memset(ind, 0, 8);
        ind[1] = WDP_UNITDATA_SENT_IND;
        Deliver(a, ind, 0x260A);
    });
    ASSERT_TRUE(AwaitResults(1));
    EXPECT_EQ(Results()[0].event, SMSSEND_RESULT_PICTURE);
    EXPECT_EQ(Results()[0].outcome, SMSSEND_SENT);
    ASSERT_TRUE(AwaitGone());

    // 413 bytes of picture: 1 + 3 + 4 + 413 = 421 bytes of block.
    sms_fx::InUi([&] { m = Picture(413, u""); });
    r.message = m;
    r.show_notes = 1;
    Start(SMSSEND_START_PICTURE, &r);
    ASSERT_TRUE(AwaitState(SMSSEND_W_NOTE));
    sms_fx::InUi([&] { sms_msg_free(m); });
    EXPECT_EQ(NoteRef(), Id(SMSSEND_TXT_NOT_SENT));
    EndNote(2, 0);
    ASSERT_TRUE(AwaitResults(2));
    EXPECT_EQ(Results()[1].outcome, SMSSEND_FAILED);
    EXPECT_EQ(Results()[1].klass, SMSSEND_CLASS_NONE);
    EXPECT_EQ(sms_fx::PortKept().size(), 1u) << "no datagram";
}

// The user leaves the sending animation: outcome 4 at once; the send's
// result still shows its note; no second result. While that sender lives
// a second one cannot be created.
void LeaveBody() {
    Up();
    const SmsSendRequest r = Plain(u"0123456", u"Hello", true);
    Start(SMSSEND_START_PLAIN, &r);
    ASSERT_TRUE(AwaitState(SMSSEND_W_SENDING_SMS_PANEL));
    sms_fx::InUi([] {
        smssendApplication* a = smssend_live();
        ASSERT_NE(a, nullptr);
        if (a->state != SMSSEND_W_SENDING_SMS_PANEL) {
            ADD_FAILURE() << "not sending: state " << int(a->state);
            return;
        }
        ooc_send(a, PANELAPP_NOTIFIED, SMSSEND_NTF_LEAVE, 0, 0);
        EXPECT_EQ(a->state, SMSSEND_W_BACKGROUND_SMS);
    });
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].outcome, SMSSEND_ENDED);
    ASSERT_TRUE(AwaitState(SMSSEND_W_NOTE)) << "the send's result";
    EXPECT_EQ(NoteRef(), Id(SMSSEND_TXT_SENT));
    EndNote(2, 0);
    ASSERT_TRUE(AwaitState(SMSSEND_W_ENDED));
    EXPECT_EQ(Results().size(), 1u) << "no second result";
    sms_fx::InUi([] { EXPECT_EQ(smssendApplication_create(0, &g_owner), nullptr) << "busy"; });
}

// The owner ends (its 0x8460) while the message goes: the sender sends it
// and ends, and its result reaches no one.
// A sender its owner deletes before the start ends at once: the next one
// can be made.
void NeverStartedBody() {
    Up();
    sms_fx::InUi([] {
        void* a = smssendApplication_create(kAppObject, &g_owner);
        ASSERT_NE(a, nullptr);
        ooc_send0(a, SMSSEND_DELETE);
    });
    ASSERT_TRUE(AwaitGone());
    sms_fx::InUi([] {
        void* again = smssendApplication_create(0, &g_owner);
        EXPECT_NE(again, nullptr) << "not busy";
        if (again) ooc_send0(again, SMSSEND_DELETE);
    });
    ASSERT_TRUE(AwaitGone());
    EXPECT_TRUE(Results().empty());
}

void OwnerGoneBody() {
    Up();
    const SmsSendRequest r = Plain(u"0123456", u"Hello", false);
    Start(SMSSEND_START_PLAIN, &r);
    sms_fx::InUi([] {
        smssendApplication* a = smssend_live();
        ASSERT_NE(a, nullptr);
        ooc_send0(a, SMSSEND_DELETE);
        EXPECT_EQ(smssend_live(), a) << "not ended by its owner";
    });
    ASSERT_TRUE(AwaitGone());
    EXPECT_EQ(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).size(), 1u);
    EXPECT_TRUE(Results().empty()) << "no result to the owner that ended";
}

// The sending animation opened by the panel server, then the result's note:
// at its end the sender closes the animation and ends once it is closed.
void PanelBody() {
    Up();
    const SmsSendRequest r = Plain(u"0123456", u"Hello", true);
    Start(SMSSEND_START_PLAIN, &r);
    ASSERT_TRUE(AwaitState(SMSSEND_W_SENDING_SMS_PANEL));
    sms_fx::InUi([] {
        if (smssendApplication* a = smssend_live()) ooc_send0(a, PANELAPP_OPENED);
    });
    ASSERT_TRUE(AwaitState(SMSSEND_W_NOTE));
    EXPECT_EQ(NoteRef(), Id(SMSSEND_TXT_SENT));
    EndNote(2, 0);
    ASSERT_TRUE(AwaitState(SMSSEND_W_ENDED));
    sms_fx::InUi([] {
        smssendApplication* a = smssend_live();
        ASSERT_NE(a, nullptr) << "the animation is still to be closed";
        ooc_send0(a, PANELAPP_CLOSED);
    });
    ASSERT_TRUE(AwaitGone());
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].outcome, SMSSEND_SENT);
}

// ---- The recipient's options list, the phonebook fetch, the confirmation ----


// The items of the open recipient list as text ids, and its title.
std::vector<AttrWord> ListItems(AttrWord* title = nullptr) {
    std::vector<AttrWord> items;
    sms_fx::InUi([&] {
        smssendApplication* a = smssend_live();
        if (!a || !a->list_params) return;
        if (title) *title = static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(a->list_params->title));
        for (unsigned i = 0; i < a->list_params->count && i < OPT_DELEG_ITEMS_MAX_COUNT; ++i)
            items.push_back(static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(a->list_params->items[i])));
    });
    return items;
}

// The list closes: withdrawn (this place has no panel server to carry
// its close out) and its end reported to the sender as the list reports it.
void Withdraw(smssendApplication* a, void* list) {
    ooc_send1(list, OPT_DELEG_WITHDRAW, 0);
    ooc_send0(a, OPT_DELEG_GONE);
}

// The open list ends as the list reports it: its answer (`event` with the
// chosen index), then, once the list is withdrawn, its close report.
void ListEnds(std::uint16_t event, OocWord index = 0) {
    sms_fx::InUi([&] {
        smssendApplication* a = smssend_live();
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->state, SMSSEND_W_LIST_OPEN);
        void* list = a->list;
        ASSERT_NE(list, nullptr);
        if (event == OPT_DELEG_CHOSEN) ooc_send(a, event, index, OPT_DELEG_SOFTKEY_A, 0);
        else if (event == OPT_DELEG_KEY) ooc_send(a, event, OPT_DELEG_END_KEY, 0, 0);
        else ooc_send0(a, event);
        EXPECT_EQ(a->state, SMSSEND_W_LIST_CLOSING) << "waits for the list's close";
        Withdraw(a, list);
    });
}

AttrWord QueryPrompt() {
    AttrWord p = 0;
    sms_fx::InUi([&] {
        if (const QueryParams* q = query_driver::Params()) p = static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(q->prompt));
    });
    return p;
}

// A plain request without a number for a set the user chose: the typed
// recipient query (prompt 0x0A45); "0123456" typed opens the list.
void ToTheList(bool notes = false) {
    SmsSendRequest r = Plain(nullptr, u"Hello", notes);
    r.set_chosen = 1;
    Start(SMSSEND_START_PLAIN, &r);
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(StateNow(), SMSSEND_W_RECIPIENT_QUERY);
    EXPECT_EQ(QueryPrompt(), Id(SMSSEND_TXT_TYPED_PROMPT));
    sms_fx::InUi([] { EXPECT_EQ(query_driver::Params()->max_length, 20); });
    QueryAccept(u"0123456");
    ASSERT_TRUE(AwaitState(SMSSEND_W_LIST_OPEN));
}

// Ends a run waiting in a query with its Exit.
void LeaveQuery(std::size_t results) {
    ASSERT_TRUE(AwaitQuery());
    QueryCancel(QUERY_LEFT);
    ASSERT_TRUE(AwaitResults(results));
    EXPECT_EQ(Results().back().outcome, SMSSEND_ENDED);
    ASSERT_TRUE(AwaitGone());
}

struct ListCase {
    const char* name;
    std::uint16_t event;  // the list's answer
    OocWord index;
    // What follows: a SUBMIT and outcome 1; the query (its prompt, text);
    // or the outcome 4.
    enum { kSends, kQuery, kExit } next;
    std::uint16_t prompt;
    const char16_t* text;
};
const ListCase kListCases[] = {
    {"send", OPT_DELEG_CHOSEN, 0, ListCase::kSends, 0, nullptr},
    {"the other form: the plain query, emptied", OPT_DELEG_CHOSEN, 2, ListCase::kQuery, SMSSEND_TXT_NUMBER_PROMPT, u""},
    {"back: the same query with the number", OPT_DELEG_BACK, 0, ListCase::kQuery, SMSSEND_TXT_TYPED_PROMPT, u"0123456"},
    {"the end key", OPT_DELEG_KEY, 0, ListCase::kExit, 0, nullptr},
};

// The list after a typed number: title 0x0846, items send 0x0A47, fetch
// 0x0A4A and the plain form 0x0A48; each answer and what follows it.
void ListBody() {
    Up();
    std::size_t results = 0;
    for (const ListCase& c : kListCases) {
        SCOPED_TRACE(c.name);
        const std::size_t submits = sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).size();
        ToTheList();
        AttrWord title = 0;
        EXPECT_EQ(ListItems(&title), (std::vector<AttrWord>{Id(SMSSEND_TXT_LIST_SEND), Id(SMSSEND_TXT_LIST_FETCH),
                                                            Id(SMSSEND_TXT_LIST_PLAIN)}));
        EXPECT_EQ(title, Id(SMSSEND_TXT_LIST_TITLE));
        ListEnds(c.event, c.index);
        switch (c.next) {
        case ListCase::kSends:
            ASSERT_TRUE(AwaitResults(++results));
            EXPECT_EQ(Results().back().outcome, SMSSEND_SENT);
            ASSERT_EQ(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).size(), submits + 1);
            ASSERT_TRUE(AwaitGone());
            break;
        case ListCase::kQuery:
            ASSERT_TRUE(AwaitQuery());
            EXPECT_EQ(StateNow(), SMSSEND_W_RECIPIENT_QUERY);
            EXPECT_EQ(QueryPrompt(), Id(c.prompt));
            EXPECT_EQ(QueryText(), c.text);
            EXPECT_EQ(Results().size(), results);
            LeaveQuery(++results);
            break;
        case ListCase::kExit:
            ASSERT_TRUE(AwaitResults(++results));
            EXPECT_EQ(Results().back().outcome, SMSSEND_ENDED);
            EXPECT_EQ(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).size(), submits) << "nothing sent";
            ASSERT_TRUE(AwaitGone());
            break;
        }
    }
}

// Without a number the list has no send item: fetch 0x0A4A and the other
// form; in the plain form that item is the typed form's 0x0A49, and item 1
// switches back to the typed query.
void ListWithoutNumberBody() {
    Up();
    ToTheList();
    ListEnds(OPT_DELEG_CHOSEN, 2);
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(QueryPrompt(), Id(SMSSEND_TXT_NUMBER_PROMPT));
    QueryAccept(u"");
    ASSERT_TRUE(AwaitState(SMSSEND_W_LIST_OPEN));
    EXPECT_EQ(ListItems(), (std::vector<AttrWord>{Id(SMSSEND_TXT_LIST_FETCH), Id(SMSSEND_TXT_LIST_TYPED)}));
    ListEnds(OPT_DELEG_CHOSEN, 1);
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(StateNow(), SMSSEND_W_RECIPIENT_QUERY);
    EXPECT_EQ(QueryPrompt(), Id(SMSSEND_TXT_TYPED_PROMPT));
    EXPECT_TRUE(Results().empty());
    LeaveQuery(1);
}

// ---- The phonebook browser at the number fetch's hook ----
//
// This place has no panel server for the browser's list: a browser of the
// test's own takes the browser's place at the number fetch's creation hook
// (where the UI task puts the phonebook's browser), keeps the list start it
// is given and answers as the browser does, with its result record: the
// chosen entry as the phonebook keeps it (the phone memory's entry container
// with the contact's name and number fields), or the kind of the user's
// key. One exists at a time; a cancel answers kind 4 at once.
struct TestBrowser {
    OocObject base;
    void* owner;
};
TestBrowser g_browser{};
MbrListStart g_browser_start{};
std::atomic<int> g_browser_starts{0}, g_browser_cancels{0};
std::atomic<bool> g_browser_running{false};

// The result to the owner (UI task); the browser is gone with it.
void BrowserResult(std::int32_t kind, const std::u16string& number) {
    void* owner = g_browser.owner;
    if (!owner) return;
    g_browser.owner = nullptr;
    g_browser_running = false;
    auto* r = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
    *r = MbrResult{};
    r->kind = kind;
    if (!number.empty()) {
        constexpr std::int16_t kLocation = 7;
        r->entry_memory = PB_MEM_PHONE;
        r->entry_location = kLocation;
        kmf_sb_node* seq = kmf_sb_seq_new();
        std::uint8_t* h = kmf_sb_bytes(seq);
        h[5] = PB_MEM_PHONE;
        std::memcpy(h + 6, &kLocation, 2);
        const std::u16string name = u"Ann";
        pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(name.c_str()), seq, 0x80);
        pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(number.c_str()), 1, seq, 0x80);
        r->entry = seq;
        r->position = static_cast<MbrPosition*>(os_block_alloc(sizeof(MbrPosition)));
        *r->position = MbrPosition{0, PB_MEM_PHONE, kLocation, 0, 0, -1, 0};
    }
    if (g_browser_start.position) os_block_dealloc(g_browser_start.position);
    ooc_send(owner, MBR_RESULT, ooc_ptr(r), 0, 0);
}
OocWord BrowserStart(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (const auto* s = ooc_as<const MbrListStart>(a1)) g_browser_start = *s;
    ++g_browser_starts;
    return 0;
}
OocWord BrowserCancel(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_browser_cancels;
    BrowserResult(4, u"");
    return 0;
}
const OocEvent kBrowserEvents[] = {{MBR_START_LIST, BrowserStart}, {MBR_CANCEL, BrowserCancel}, {0, nullptr}};
const OocClass kBrowserClass = {&kBrowserClass, &Object_Class, kBrowserEvents, 2, sizeof(TestBrowser),
                                "SenderTestBrowser"};
void* BrowserCreate(OocWord, void* owner) {
    if (g_browser.owner) return nullptr;
    g_browser = TestBrowser{{&kBrowserClass}, owner};
    g_browser_running = true;
    return &g_browser;
}
// The test's browser at the hook, none running (UI task).
void BrowserReset() {
    sms_fx::InUi([] {
        g_browser = TestBrowser{};
        g_browser_start = MbrListStart{};
        mfetch_browser_hook_set(BrowserCreate);
    });
    g_browser_starts = 0;
    g_browser_cancels = 0;
    g_browser_running = false;
}
bool BrowserRunning() { return g_browser_running && g_browser_starts > 0; }

struct BrowserAnswer {
    std::int32_t kind;
    std::u16string number;
};
BrowserAnswer Contact(const std::u16string& number) { return {0, number}; }

struct FetchCase {
    const char* name;
    bool plain;          // from the plain form (fetch kind 16), else the typed one (17)
    BrowserAnswer browser;
    enum { kQuery, kList, kExit } next;
};

// The fetch from the list's item 1: its block (text 0x0AD8 for the
// browser's list and the chooser, the numbers of the fetch kind) and the
// fetch's answers: a number becomes the recipient in the same form of the
// query; the browser's back returns to the list; its cancel ends with 4.
void FetchBody() {
    Up();
    const FetchCase cases[] = {
        {"a number, typed form", false, Contact(u"+4912345"), FetchCase::kQuery},
        {"a number, plain form", true, Contact(u"0999"), FetchCase::kQuery},
        {"back", false, {1, u""}, FetchCase::kList},
        {"cancelled", false, {4, u""}, FetchCase::kExit},
    };
    std::size_t results = 0;
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserReset();
        ToTheList();
        if (c.plain) {
            ListEnds(OPT_DELEG_CHOSEN, 2);
            ASSERT_TRUE(AwaitQuery());
            QueryAccept(u"0123456");
            ASSERT_TRUE(AwaitState(SMSSEND_W_LIST_OPEN));
        }
        // The browser is answered when the fetch starts it.
        sms_fx::InUi([&] {
            smssendApplication* a = smssend_live();
            ASSERT_NE(a, nullptr);
            void* list = a->list;
            ooc_send(a, OPT_DELEG_CHOSEN, 1, OPT_DELEG_SOFTKEY_A, 0);
            Withdraw(a, list);
        });
        ASSERT_TRUE(AwaitState(SMSSEND_W_PHONEBOOK_FETCH));
        sms_fx::InUi([&] {
            smssendApplication* a = smssend_live();
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->fetch_kind, c.plain ? 16 : 17);
            ASSERT_NE(a->fetch_params, nullptr);
            EXPECT_EQ(a->fetch_params->browse_values[1], TEXT_ID(SMSSEND_TXT_FETCH));
            EXPECT_EQ(a->fetch_params->chooser_title, TEXT_ID(SMSSEND_TXT_FETCH));
            EXPECT_EQ(a->fetch_params->number_mode, c.plain ? 0u : 1u) << "any entry, or a phone number";
        });
        ASSERT_TRUE(kt::wait_until(BrowserRunning, sms_fx::kWaitMs));
        sms_fx::InUi([&] {
            EXPECT_EQ(g_browser_start.memory, 254) << "the memory in use";
            EXPECT_EQ(g_browser_start.return_entry, 1) << "the entry read whole";
            EXPECT_EQ(g_browser_start.label_1, ooc_ptr(TEXT_ID(SMSSEND_TXT_FETCH)));
            BrowserResult(c.browser.kind, c.browser.number);
        });
        switch (c.next) {
        case FetchCase::kQuery:
            ASSERT_TRUE(AwaitQuery());
            EXPECT_EQ(StateNow(), SMSSEND_W_RECIPIENT_QUERY);
            EXPECT_EQ(QueryPrompt(), Id(c.plain ? SMSSEND_TXT_NUMBER_PROMPT : SMSSEND_TXT_TYPED_PROMPT));
            EXPECT_EQ(QueryText(), c.browser.number);
            LeaveQuery(++results);
            break;
        case FetchCase::kList:
            ASSERT_TRUE(AwaitState(SMSSEND_W_LIST_OPEN));
            EXPECT_EQ(ListItems().size(), 3u);
            EXPECT_EQ(Results().size(), results);
            ListEnds(OPT_DELEG_KEY);
            ASSERT_TRUE(AwaitResults(++results));
            EXPECT_EQ(Results().back().outcome, SMSSEND_ENDED);
            ASSERT_TRUE(AwaitGone());
            break;
        case FetchCase::kExit:
            ASSERT_TRUE(AwaitResults(++results));
            EXPECT_EQ(Results().back().outcome, SMSSEND_ENDED);
            ASSERT_TRUE(AwaitGone());
            break;
        }
    }
    EXPECT_TRUE(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).empty());
}

// A fetch that is busy (another caller's runs): the sender waits on its
// retry timer and starts the fetch once the other one has ended. This
// place's UI task gets its framework timers here; the test gives their
// expiry.
void FetchBusyBody() {
    Up();
    BrowserReset();
    sms_fx::InUi([] {
        static const CM_TimerPair kUiTimers[] = {{113, CM_TIMER_KIND_SHORT}};
        CM_Timer_TaskInit(kUiTimers, 1);
    });
    void* other = nullptr;
    sms_fx::InUi([&] { other = mfetchApplication_create(0, &g_owner); });
    ASSERT_NE(other, nullptr);
    ToTheList();
    sms_fx::InUi([&] {
        smssendApplication* a = smssend_live();
        ASSERT_NE(a, nullptr);
        void* list = a->list;
        ooc_send(a, OPT_DELEG_CHOSEN, 1, OPT_DELEG_SOFTKEY_A, 0);
        Withdraw(a, list);
    });
    EXPECT_EQ(StateNow(), SMSSEND_W_RETRY_DELAY) << "the fetch is busy";
    EXPECT_TRUE(Results().empty()) << "waits to retry";
    // The timer's expiry as the framework gives it (handle, user byte 1):
    // still busy, it waits again; once the other fetch has ended, it starts.
    const auto fire = [] {
        sms_fx::InUi([] {
            smssendApplication* a = smssend_live();
            ASSERT_NE(a, nullptr);
            CM_Timer_Stop(a->timer);
            ooc_send(a, CM_TIMER_EXPIRY, a->timer, 1, 0);
        });
    };
    fire();
    EXPECT_EQ(StateNow(), SMSSEND_W_RETRY_DELAY) << "still busy";
    sms_fx::InUi([&] { ooc_send0(other, 0x8460); });
    fire();
    ASSERT_TRUE(AwaitState(SMSSEND_W_PHONEBOOK_FETCH));
    ASSERT_TRUE(kt::wait_until(BrowserRunning, sms_fx::kWaitMs));
    sms_fx::InUi([&] { BrowserResult(0, u"0777"); });
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(QueryText(), u"0777");
    LeaveQuery(1);
}

struct ConfirmCase {
    const char* name;
    std::size_t body;    // body characters: with "me@example.com " 160 or 161
    bool asked;
    OocWord answer;
    enum { kGateway, kFailed, kExit } next;
};
const ConfirmCase kConfirmCases[] = {
    {"one message: not asked", 145, false, 0, ConfirmCase::kGateway},
    {"longer: yes", 146, true, CONFQ_QUESTION_YES, ConfirmCase::kGateway},
    {"longer: no", 146, true, CONFQ_QUESTION_BACK, ConfirmCase::kFailed},
    {"longer: the end key", 146, true, CONFQ_END_KEY, ConfirmCase::kExit},
};

// This phone has no panel server: the confirmation query's panel is
// answered as the server would answer it (opened, the key's notification,
// closed once the query has asked to close it). Whether a query waited.
bool AnswerConfirmation(OocWord answer) {
    const std::uint16_t code = answer == CONFQ_KEY_A   ? CONFQ_NTF_KEY_A
                               : answer == CONFQ_KEY_B ? CONFQ_NTF_KEY_B
                                                       : CONFQ_NTF_END;
    void* q = nullptr;
    sms_fx::InUi([&] {
        q = confq_deleg_top();
        if (!q) return;
        ooc_send0(q, PANELAPP_OPENED);
        ooc_send(q, PANELAPP_NOTIFIED, code, 0, 0);
    });
    if (!q) return false;
    // Answered and dismissed by its owner, it ends once its panel closed.
    sms_fx::InUi([&] {
        if (confq_deleg_live() > 0) ooc_send0(q, PANELAPP_CLOSED);
    });
    return true;
}

// An e-mail whose address is asked: the text built with it longer than
// one message asks 0x0469 (formatted with 3); yes goes on to the gateway
// number query, no ends with outcome 2 (class 0), the end key with 4.
void ConfirmBody() {
    Up();
    std::size_t results = 0;
    int asked = 0;
    const unsigned confq_base = confq_deleg_starts();
    for (const ConfirmCase& c : kConfirmCases) {
        SCOPED_TRACE(c.name);
        const std::u16string body(c.body, u'b');
        SmsEmailSendRequest r{};
        r.ask_recipient = 1;
        r.no_store = 1;
        r.body = reinterpret_cast<const ucs2_char*>(body.c_str());
        Start(SMSSEND_START_EMAIL, &r);
        ASSERT_TRUE(AwaitQuery());
        EXPECT_EQ(StateNow(), SMSSEND_W_ADDRESS_QUERY);
        QueryAccept(u"me@example.com");
        if (c.asked) {
            ASSERT_TRUE(AwaitState(SMSSEND_W_CONFIRM));
            ++asked;
            sms_fx::InUi([&] {
                EXPECT_NE(confq_deleg_top(), nullptr) << "the query waits";
                smssendApplication* a = smssend_live();
                ASSERT_NE(a, nullptr);
                std::size_t n = 0;
                while (a->text[n]) ++n;
                EXPECT_EQ(n, 161u);
                ASSERT_NE(a->confirm_params, nullptr);
                const ucs2_char* want = text_format(TEXT_ID(SMSSEND_TXT_CONFIRM_PARTS), 3);
                EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(a->confirm_params->question)),
                          std::u16string(reinterpret_cast<const char16_t*>(want)));
            });
            EXPECT_TRUE(AnswerConfirmation(c.answer));
        }
        EXPECT_EQ(static_cast<int>(confq_deleg_starts() - confq_base), asked);
        switch (c.next) {
        case ConfirmCase::kGateway:
            ASSERT_TRUE(AwaitQuery());
            EXPECT_EQ(StateNow(), SMSSEND_W_GATEWAY_QUERY);
            EXPECT_EQ(QueryPrompt(), Id(SMSSEND_TXT_EMAIL_PROMPT));
            if (!c.asked) {
                sms_fx::InUi([] {
                    smssendApplication* a = smssend_live();
                    std::size_t n = 0;
                    while (a && a->text[n]) ++n;
                    EXPECT_EQ(n, 160u);
                });
            }
            LeaveQuery(++results);
            break;
        case ConfirmCase::kFailed:
            ASSERT_TRUE(AwaitResults(++results));
            EXPECT_EQ(Results().back().outcome, SMSSEND_FAILED);
            EXPECT_EQ(Results().back().klass, SMSSEND_CLASS_NONE);
            ASSERT_TRUE(AwaitGone());
            break;
        case ConfirmCase::kExit:
            ASSERT_TRUE(AwaitResults(++results));
            EXPECT_EQ(Results().back().outcome, SMSSEND_ENDED);
            ASSERT_TRUE(AwaitGone());
            break;
        }
        EXPECT_EQ(Results().back().event, SMSSEND_RESULT_EMAIL);
    }
    EXPECT_TRUE(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).empty());
}

TEST(SmsSender, PlainSendToTheLastTwentyOneCharacters) { EXPECT_EQ(sms_fx::Run(PlainBody, CardSetup()), 0); }
TEST(SmsSender, AskedRecipientIsAskedAgainAfterCauseOne) {
    EXPECT_EQ(sms_fx::Run(AskedRecipientBody, CardSetup()), 0);
}
TEST(SmsSender, TextOverTheThreePartLimitIsRefused) { EXPECT_EQ(sms_fx::Run(LengthBody, CardSetup()), 0); }
TEST(SmsSender, EmailAddressWithoutAtIsAskedAgain) { EXPECT_EQ(sms_fx::Run(EmailBody, CardSetup()), 0); }
TEST(SmsSender, PictureGoesAsDatagramAndOversizeIsRefused) { EXPECT_EQ(sms_fx::Run(PictureBody, CardSetup()), 0); }
TEST(SmsSender, LeavingTheAnimationAnswersOnce) { EXPECT_EQ(sms_fx::Run(LeaveBody, CardSetup()), 0); }
TEST(SmsSender, TheAnimationIsClosedBeforeTheEnd) { EXPECT_EQ(sms_fx::Run(PanelBody, CardSetup()), 0); }
TEST(SmsSender, ANeverStartedSenderEndsOnItsOwnersDelete) { EXPECT_EQ(sms_fx::Run(NeverStartedBody, CardSetup()), 0); }
TEST(SmsSender, AnOwnerThatEndsGetsNoResult) { EXPECT_EQ(sms_fx::Run(OwnerGoneBody, CardSetup()), 0); }
TEST(SmsSender, TheRecipientListsAnswers) { EXPECT_EQ(sms_fx::Run(ListBody, CardSetup()), 0); }
TEST(SmsSender, TheRecipientListWithoutANumber) { EXPECT_EQ(sms_fx::Run(ListWithoutNumberBody, CardSetup()), 0); }
TEST(SmsSender, ThePhonebookFetchsAnswers) { EXPECT_EQ(sms_fx::Run(FetchBody, CardSetup()), 0); }
TEST(SmsSender, ABusyPhonebookFetchIsRetried) { EXPECT_EQ(sms_fx::Run(FetchBusyBody, CardSetup()), 0); }
TEST(SmsSender, ALongEmailTextIsConfirmed) { EXPECT_EQ(sms_fx::Run(ConfirmBody, CardSetup()), 0); }

// ---- Without a phone ----

// The failure classes of the SMS server's send results, as its own
// builders make them.
template <class T>
T* Primitive(std::uint16_t id) {
    auto* p = static_cast<T*>(os_block_alloc(sizeof(T)));
    std::memset(p, 0, sizeof(T));
    p->head = {1, SMS_SIM_LOWER_LAYER, id};
    return p;
}
Bytes Take(std::uint8_t* m) {
    if (!m) return {};
    Bytes b(m, m + sms_srv_msg_size(m));
    sms_srv_msg_free(m);
    return b;
}
Bytes Refused(std::uint8_t cause, std::uint8_t fcs, bool report) {
    auto* p = Primitive<SmsLlSubmitFail>(SMS_LL_SUBMIT_FAIL);
    p->cause = cause;
    const Bytes error{0x01, fcs, 0x00, 0, 0, 0, 0, 0, 0, 0};
    if (report) {
        p->length = static_cast<std::uint8_t>(error.size());
        p->report = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(error.size())));
        std::memcpy(p->report, error.data(), error.size());
    }
    Bytes out = Take(sms_srv_send_fail_resp_build(reinterpret_cast<std::uint8_t*>(p), 7, 1));
    if (p->report) os_block_dealloc(p->report);
    os_block_dealloc(p);
    return out;
}

TEST(SmsSenderClass, FromTheSendResult) {
    struct Case {
        const char* name;
        Bytes result;
        std::uint16_t klass;
    };
    const Case cases[] = {
        {"TP cause 0xC3", Refused(0x2A, 0xC3, true), SMSSEND_CLASS_RECIPIENT},
        {"TP cause 0xC1", Refused(0x2A, 0xC1, true), SMSSEND_CLASS_REFUSED},
        {"TP cause 0xC0", Refused(0x2A, 0xC0, true), SMSSEND_CLASS_NETWORK},
        {"TP cause 0x8F", Refused(0x2A, 0x8F, true), SMSSEND_CLASS_SERVICE},
        {"TP cause 0xD0", Refused(0x2A, 0xD0, true), SMSSEND_CLASS_GENERAL},
        {"network cause 42 without a report", Refused(0x2A, 0, false), SMSSEND_CLASS_NETWORK},
        {"cause 38", Take(sms_srv_send_cause_resp_build(7, 38)), SMSSEND_CLASS_NETWORK},
        {"cause 1", Take(sms_srv_send_cause_resp_build(7, 1)), SMSSEND_CLASS_RECIPIENT},
        {"cause 7", Take(sms_srv_send_cause_resp_build(7, 7)), SMSSEND_CLASS_BARRED},
        {"cause 12", Take(sms_srv_send_cause_resp_build(7, 12)), SMSSEND_CLASS_CENTRE},
        {"cause 69", Take(sms_srv_send_cause_resp_build(7, 69)), SMSSEND_CLASS_REFUSED},
        {"cause 99", Take(sms_srv_send_cause_resp_build(7, 99)), SMSSEND_CLASS_GENERAL},
        {"sent", Take(sms_srv_send_cause_resp_build(7, 0)), SMSSEND_CLASS_NONE},
        {"cut short", Bytes{7, 3, 0, 1, 0x0C, 8}, SMSSEND_CLASS_GENERAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(smssend_failure_class(c.result.data(), static_cast<std::uint32_t>(c.result.size())), c.klass);
    }
}

// The picture data block: the text item by the coding (the euro sign as
// "e" in the 8-bit set), the bitmap item, and the 420-byte limit at its
// edge.
TEST(SmsSenderPicture, DataBlock) {
    SmsMessage* m = sms_msg_new();
    const char16_t text[] = u"5\u20AC";
    m->text = static_cast<ucs2_char*>(sms_buf_alloc(sizeof text));
    std::memcpy(m->text, text, sizeof text);
    std::uint8_t out[SMSSEND_PICTURE_BLOCK + 1] = {};
    m->dcs = 0;
    ASSERT_EQ(smssend_picture_block_build(m, out), 6);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{'0', 0x00, 0x00, 0x02, '5', 'e'}));
    m->dcs = 8;
    ASSERT_EQ(smssend_picture_block_build(m, out), 8);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{'0', 0x01, 0x00, 0x04, 0x00, '5', 0x20, 0xAC}));
    m->dcs = 0x04;
    EXPECT_EQ(smssend_picture_block_build(m, out), 1) << "no text item for 8-bit data";
    sms_buf_free(m->text);
    m->text = nullptr;
    m->dcs = 0;
    for (const std::uint16_t bytes : {std::uint16_t{412}, std::uint16_t{413}}) {
        SCOPED_TRACE(bytes);
        m->picture_length = bytes;
        sms_buf_free(m->picture);
        m->picture = static_cast<std::uint8_t*>(sms_buf_alloc(bytes));
        std::memset(out, 0xEE, sizeof out);
        const std::uint16_t n = smssend_picture_block_build(m, out);
        EXPECT_EQ(n, bytes == 412 ? SMSSEND_PICTURE_BLOCK : 0);
        EXPECT_EQ(out[SMSSEND_PICTURE_BLOCK], 0xEE) << "nothing past the block";
        if (bytes == 413) EXPECT_EQ(out[1], 0xEE) << "refused before any copy";
    }
    sms_msg_free(m);
}

}  // namespace

}  // namespace sms_sender_test
