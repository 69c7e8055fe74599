// Call divert of the supplementary services application on a running UI
// task: recorders in the places of the menu server, the SIM server, the
// settings store, the SS server (resource 6, whose requests are read back
// field for field); the tests' phonebook (resource 3) and the query
// dialog's stand-in, the voice mailbox number delegate and the delay list
// the real ones. Menu selections come as the menu server sends them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pb_test_responder.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "gsm_dial_string.h"
#include "kavo_cs_ss.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "query_deleg_driver.h"
#include "ss_appl.h"
#include "ss_appl_fixture.h"
#include "ss_msg.h"
#include "ss_server.h"
#include "sms_vmbx_number.h"
#include "sms_vmbx_number_internal.h"
#include "text.h"
#include "ui_types.h"

namespace ss_appl_divert_test {

namespace {

using namespace ss_appl_fixture;

// The frame's recorders and the SS server's place, the tests' phonebook,
// the application started.
void Make() {
    InUi([] {
        Recorders();
        RouteHere(SS_SERVER_OBJECT);
        RouteHere(PHONEBOOK_SERVER_OBJECT);
        if (!CM_ComMgr_Record(rec::Object(kSs))) ASSERT_NE(rec::Register(kSs, SS_SERVER_OBJECT, SS_APPL_RES_SS), 0);
        ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
        pb_test_responder_names({});
        pb_test_responder_read_answer(false, 0, u"");
        pmm_record_delete(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD);
        pb_test_responder_mailboxes({});
        pb_test_responder_write_answer(0);
        Start();
    });
}

void Finish() {
    InUi([] {
        ss_appl_destroy();
        // Resource 6 free again for the frame's tests with the real server.
        if (CM_ComMgr_Record(rec::Object(kSs))) CM_ComMgr_Unregister(rec::Object(kSs));
        pb_test_responder_delete();
    });
}

struct Settings {
    std::uint8_t line = 0, line2 = 0;
};
void StartUp(const Settings& s = {}) {
    auto Answer = [](std::uint8_t item, const Bytes& value) {
        Bytes b{0, 0x03, item, 0};
        b.insert(b.end(), value.begin(), value.end());
        ToApp(kStore, SS_APPL_RES_STORE, b);
    };
    Answer(SS_STORE_ITEM_LINE, {s.line});
    Answer(SS_STORE_ITEM_LINE2, {s.line2});
    Answer(SS_STORE_ITEM_OWN_NUMBER, {0});
    Answer(SS_STORE_ITEM_CUG, {0, 0});
    ASSERT_EQ(App()->ready, 2);
    InUi([] { rec::Clear(); });
}

// The permanent record with the recent numbers of a line and the delay.
using Slots = std::vector<std::u16string>;
void RecordWrite(const Slots& line1, std::uint8_t delay, const Slots& line2 = {}) {
    std::vector<std::uint8_t> r(SS_SETTINGS_SIZE, 0);
    auto Put = [&r](std::uint32_t base, const Slots& s) {
        for (std::size_t k = 0; k < s.size() && k < 3; ++k)
            std::memcpy(r.data() + base + 42 * k, s[k].data(), s[k].size() * 2);
    };
    Put(SS_SET_RECENT_LINE1, line1);
    Put(SS_SET_RECENT_LINE2, line2);
    r[SS_SET_DELAY] = delay;
    InUi([&] { ASSERT_EQ(pmm_record_write(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, r.data(), SS_SETTINGS_SIZE), PMM_OK); });
}
std::vector<std::uint8_t> Record() {
    std::vector<std::uint8_t> r(SS_SETTINGS_SIZE, 0);
    InUi([&] { pmm_record_read(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, 0, SS_SETTINGS_SIZE, r.data()); });
    return r;
}
Slots Recent(std::uint32_t base = SS_SET_RECENT_LINE1) {
    const std::vector<std::uint8_t> r = Record();
    Slots out;
    for (unsigned k = 0; k < 3; ++k) {
        std::u16string s;
        for (unsigned i = 0; i < 21; ++i) {
            char16_t c = 0;
            std::memcpy(&c, r.data() + base + 42 * k + 2 * i, 2);
            if (!c) break;
            s += c;
        }
        out.push_back(s);
    }
    return out;
}

// The last SS_SERVICE_REQ to resource 6, unpacked.
bool LastRequest(SsRequest* out) {
    const std::vector<Bytes> all = Got(kSs, SS_SERVICE_REQ);
    if (all.empty()) return false;
    std::uint8_t t = 0xFF;
    *out = SsRequest{};
    return ss_msg_service_req_unpack(all.back().data(), static_cast<std::uint32_t>(all.back().size()), &t, out) &&
           t == 0;
}
Bytes Bcd(const char* number) {
    std::uint8_t b[GSM_SS_NUMBER_BYTES] = {};
    const std::uint8_t n = gsm_number_to_bcd(number, b);
    return Bytes(b, b + n);
}
Bytes RequestNumber(const SsRequest& r) { return Bytes(r.info, r.info + r.info[20]); }

// The SIM's mailbox answer: read, the number at byte 10.
Bytes SimMailboxAnswer(const std::u16string& number) {
    Bytes b{0, SS_SIM_MAILBOX_ANSWER, 0, 1, 0, 0, 0, 0, 0, 0};
    for (char16_t c : number) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    b.insert(b.end(), {0, 0, 0, 0});
    return b;
}

// ---- Cancel and check status ----

// Each cancel or status item sends its request with the voice basic service
// of the line (or its own), sets its return item and leaves no return
// point behind.
void CancelAndStatusRequests() {
    struct Case {
        std::uint16_t item;
        std::uint8_t operation;
        std::uint16_t code;
        std::uint8_t bs;
        std::uint16_t back;
        std::uint8_t line, line2;
    };
    const Case cases[] = {
        {182, SS_REQ_OP_ERASE, 2, 0, 182, 0, 0},        {182, SS_REQ_OP_ERASE, 2, 89, 182, 1, 1},
        {184, SS_REQ_OP_ERASE, 21, 11, 175, 0, 0},      {185, SS_REQ_OP_INTERROGATE, 21, 89, 175, 1, 1},
        {188, SS_REQ_OP_INTERROGATE, 67, 11, 176, 0, 0}, {190, SS_REQ_OP_ERASE, 61, 11, 177, 0, 0},
        {194, SS_REQ_OP_INTERROGATE, 62, 11, 178, 1, 0}, {196, SS_REQ_OP_ERASE, 4, 11, 179, 0, 0},
        {199, SS_REQ_OP_INTERROGATE, 21, 13, 180, 1, 1}, {201, SS_REQ_OP_ERASE, 21, 20, 181, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " line " << int(c.line) << int(c.line2));
        Make();
        StartUp({c.line, c.line2});
        Select(c.item);
        SsRequest r;
        ASSERT_TRUE(LastRequest(&r));
        EXPECT_EQ(r.operation, c.operation);
        EXPECT_EQ(r.ss_code, c.code);
        EXPECT_EQ(r.basic_service, c.bs);
        EXPECT_EQ(App()->return_item, c.back);
        EXPECT_EQ(App()->state, SS_REQUEST_SENT);
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// ---- The delay ----

// Divert on no reply to recent number 1: the delay list opens with the
// stored delay's row selected (a delay outside 5 to 30 the first row);
// choosing the last row writes 30 and registers with no-reply time 30.
void DelayListPreselectsTheStoredDelay() {
    struct Case {
        std::uint8_t stored;
        std::uint8_t selected;
    };
    const Case cases[] = {{15, 2}, {5, 0}, {30, 5}, {25, 4}, {4, 0}, {35, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored delay " << int(c.stored));
        Make();
        RecordWrite({u"0201"}, c.stored);
        StartUp();
        Select(270);
        ASSERT_EQ(App()->state, SS_OPTIONS);
        ASSERT_NE(App()->options_params, nullptr);
        OptListDelegStart p;
        std::memcpy(&p, App()->options_params, sizeof p);
        EXPECT_EQ(p.selected, c.selected);
        EXPECT_EQ(p.count, 6);
        EXPECT_EQ(p.title, TEXT_ID(534));
        EXPECT_EQ(p.items[2], TEXT_ID(2812));
        EXPECT_EQ(p.items[5], TEXT_ID(2815));
        EXPECT_TRUE(Got(kSs, SS_SERVICE_REQ).empty()) << "nothing sent before the delay";
        // The list taken away as its user would leave it; then its answer.
        void* list = App()->options_deleg;
        InUi([&] { ooc_send0(list, OPT_DELEG_WITHDRAW); });
        if (c.stored != 15) {
            InUi([] { ooc_send0(App(), SS_APPL_OPT_BACK); });
            EXPECT_EQ(App()->state, SS_IDLE);
            EXPECT_EQ(App()->stack.depth, 0);
            EXPECT_TRUE(Got(kSs, SS_SERVICE_REQ).empty());
            Finish();
            continue;
        }
        InUi([] { ooc_send1(App(), SS_APPL_OPT_CHOSEN, 5); });
        EXPECT_EQ(Record()[SS_SET_DELAY], 30);
        SsRequest r;
        ASSERT_TRUE(LastRequest(&r));
        EXPECT_EQ(r.operation, SS_REQ_OP_REGISTER);
        EXPECT_EQ(r.ss_code, 61);
        EXPECT_EQ(r.basic_service, 11);
        EXPECT_EQ(r.info_kind, 1);
        EXPECT_EQ(RequestNumber(r), Bcd("0201"));
        EXPECT_EQ(r.info[43], 30) << "the no-reply time";
        EXPECT_EQ(App()->return_item, 177);
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// ---- The divert number ----

// A recent number cut at its first 'p' or 'w': the registration carries
// what comes before.
void NumberCutAtPauseAndWait() {
    struct Case {
        const char16_t* stored;
        const char* sent;
    };
    const Case cases[] = {
        {u"01234p567", "01234"}, {u"01234w9", "01234"}, {u"+4412", "+4412"}, {u"0p1w2", "0"},
        {u"12345678901234567890", "12345678901234567890"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << std::string(c.sent));
        Make();
        RecordWrite({c.stored}, 15);
        StartUp();
        Select(260);  // all voice calls, recent number 1: no delay list
        SsRequest r;
        ASSERT_TRUE(LastRequest(&r));
        EXPECT_EQ(r.ss_code, 21);
        EXPECT_EQ(RequestNumber(r), Bcd(c.sent));
        EXPECT_EQ(r.info[43], 0);
        EXPECT_EQ(App()->return_item, 175);
        Finish();
    }
}

// A recent number chosen from the menu goes first: number 2 swaps with
// number 1, number 3 moves to the front; number 1 leaves the order. The
// numbers of line 2 when line 2 is selected and supported.
void ChosenRecentNumberGoesFirst() {
    struct Case {
        std::uint16_t item;
        std::uint8_t line, line2;
        const char* sent;
        Slots line1_after, line2_after;
    };
    const Slots one{u"111", u"222", u"333"}, two{u"444", u"555", u"666"};
    const Case cases[] = {
        {260, 0, 0, "111", one, two},
        {261, 0, 0, "222", {u"222", u"111", u"333"}, two},
        {262, 0, 0, "333", {u"333", u"111", u"222"}, two},
        {262, 1, 1, "666", one, {u"666", u"444", u"555"}},
        {261, 1, 0, "222", {u"222", u"111", u"333"}, two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " line " << int(c.line) << int(c.line2));
        Make();
        RecordWrite(one, 30, two);
        StartUp({c.line, c.line2});
        Select(c.item);
        SsRequest r;
        ASSERT_TRUE(LastRequest(&r));
        EXPECT_EQ(RequestNumber(r), Bcd(c.sent));
        EXPECT_EQ(r.basic_service, c.line && c.line2 ? 89 : 11);
        EXPECT_EQ(Recent(), c.line1_after);
        EXPECT_EQ(Recent(SS_SET_RECENT_LINE2), c.line2_after);
        Finish();
    }
}

// The voice mailbox: line 2 selected on a phone without line 2 reads SIM
// record 1 and sends basic service 11; with line 2 supported record 1 and
// 89; line 1 record 0 and 11.
void MailboxRecordAndBasicServiceByLine() {
    struct Case {
        std::uint8_t line, line2;
        std::uint8_t record, bs;
    };
    const Case cases[] = {{1, 0, 1, 11}, {1, 1, 1, 89}, {0, 0, 0, 11}, {0, 1, 0, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << int(c.line) << " supported " << int(c.line2));
        Make();
        StartUp({c.line, c.line2});
        Select(259);  // all voice calls to the voice mailbox
        ASSERT_EQ(App()->state, SS_MAILBOX_CPHS);
        ASSERT_EQ(Got(kSim, SS_SIM_CPHS_REQ).back(), (Bytes{0, SS_SIM_CPHS_REQ, 0x3F}));
        FromSim({0, SS_SIM_CPHS_ANSWER, 0, 1});
        ASSERT_EQ(App()->state, SS_MAILBOX_SIM);
        EXPECT_EQ(Got(kSim, SS_SIM_MAILBOX_READ).back(), (Bytes{0, SS_SIM_MAILBOX_READ, 0x0B, 0, 0, c.record}));
        FromSim(SimMailboxAnswer(u"+35840123"));
        SsRequest r;
        ASSERT_TRUE(LastRequest(&r));
        EXPECT_EQ(r.basic_service, c.bs);
        EXPECT_EQ(RequestNumber(r), Bcd("+35840123"));
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// A typed voice number goes through the mailbox check and then among the
// recent numbers of the line: two numbers are the same when their last six
// digits agree (a shorter one when all its digits do and the other has no
// more); the same one's slot goes to the front with the typed text, else
// the typed number goes first and the third falls off; the mailbox number
// itself is not stored.
void TypedNumberAmongTheRecentNumbers() {
    struct Case {
        const char* what;
        Slots before;
        std::u16string typed;
        Slots after;
    };
    const std::u16string mailbox = u"+35840999";
    const Case cases[] = {
        {"empty record", {}, u"+1234567890", {u"+1234567890", u"", u""}},
        {"same last six as number 2",
         {u"111111", u"0401234567", u"333333"},
         u"+358401234567",
         {u"+358401234567", u"111111", u"333333"}},
        {"same as number 1", {u"0401234567", u"222222"}, u"0041234567", {u"0041234567", u"222222", u""}},
        {"all three others", {u"111111", u"222222", u"333333"}, u"444444", {u"444444", u"111111", u"222222"}},
        {"five digits against six", {u"12345", u"222222", u"333333"}, u"012345", {u"012345", u"12345", u"222222"}},
        {"five digits against five", {u"12345", u"222222", u"333333"}, u"+12345", {u"+12345", u"222222", u"333333"}},
        {"the mailbox number", {u"111111"}, mailbox, {u"111111", u"", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        RecordWrite(c.before, 30, {u"777777"});
        StartUp();
        Select(263);  // all voice calls, another number
        ASSERT_EQ(App()->state, SS_QUERY);
        const QueryParams* q = query_driver::ShownParams();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->prompt, TEXT_ID(2318));
        EXPECT_EQ(q->max_length, 20);
        EXPECT_EQ(q->editor_kind, 11);
        bool answered = false;
        InUi([&] { answered = query_driver::Accept(c.typed); });
        ASSERT_TRUE(answered);
        ASSERT_EQ(App()->state, SS_MAILBOX_CPHS);
        FromSim({0, SS_SIM_CPHS_ANSWER, 0, 1});
        FromSim(SimMailboxAnswer(mailbox));
        EXPECT_EQ(Recent(), c.after);
        EXPECT_EQ(Recent(SS_SET_RECENT_LINE2), (Slots{u"777777", u"", u""})) << "the other line left alone";
        SsRequest r;
        ASSERT_TRUE(LastRequest(&r));
        std::string typed8(c.typed.begin(), c.typed.end());
        EXPECT_EQ(RequestNumber(r), Bcd(typed8.c_str()));
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// A typed number that is too long or not a number is refused with its
// warning and the query shown again; a lone '+' passes.
void TypedNumberRefused() {
    struct Case {
        std::u16string typed;
        std::uint16_t warning;
    };
    const Case cases[] = {
        {u"123456789012345678901", 2156}, {u"12345678901234567890", 0}, {u"12a4", 2157}, {u"12+3", 2157}, {u"+", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "warning " << c.warning << " length " << c.typed.size());
        Make();
        StartUp();
        Select(293);  // all data calls, another number: no mailbox check
        ASSERT_EQ(App()->state, SS_QUERY);
        bool ok = false;
        InUi([&] {
            // The block's maximum widened so that the answer reaches the
            // application whole, as a longer editor would give it.
            reinterpret_cast<QueryParams*>(App()->query_params)->max_length = 40;
            ok = query_driver::Accept(c.typed);
        });
        ASSERT_TRUE(ok);
        const std::vector<std::uint16_t> notes = rec::NoteTextIds();
        if (c.warning) {
            ASSERT_FALSE(notes.empty());
            EXPECT_EQ(notes.back(), c.warning);
            EXPECT_EQ(App()->state, SS_QUERY) << "the query again";
            EXPECT_TRUE(query_driver::Shown()) << "a new query";
            EXPECT_TRUE(Got(kSs, SS_SERVICE_REQ).empty());
            InUi([] { query_driver::Cancel(1); });
            EXPECT_EQ(App()->state, SS_IDLE);
        } else {
            SsRequest r;
            ASSERT_TRUE(LastRequest(&r));
            EXPECT_EQ(r.basic_service, 20);
            EXPECT_EQ(App()->return_item, 181);
        }
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// ---- The mailbox ----

// The voice mailbox number delegate the application started: its object
// and wait; the answers of the settings store and the SIM server to it; a
// recorder in the call server's place that takes its number check.
constexpr int kCallSlot = 6;
constexpr std::uint16_t kCallObject = 0x46;
smsvmbx_numberApplication* MailboxApp() {
    smsvmbx_numberApplication* a = nullptr;
    InUi([&] { a = smsvmbx_number_live(); });
    return a;
}
std::uint8_t MailboxWait() {
    std::uint8_t w = 0xFF;
    InUi([&] {
        if (smsvmbx_number_live()) w = smsvmbx_number_live()->wait;
    });
    return w;
}
bool MailboxWaitsIn(std::uint8_t w) {
    return SettleUntil([&] { return MailboxWait() == w; }, 40);
}
void ToMailbox(Slot slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] {
        ASSERT_NE(smsvmbx_number_live(), nullptr);
        rec::SendFrom(rec::Object(slot), resource, smsvmbx_number_live()->app.base.object, b);
    });
}
void CallCheckHook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (slot == kCallSlot && n >= 2 && p[1] == 0x61) rec::Reply(self, sender, p, {0, 0x62, 0, 0});
}
// The delegate reads the current line (answered `line`) and the SIM's
// information (no mailbox numbers) and then the phonebook's number.
void MailboxReadsLine(std::uint8_t line) {
    ASSERT_TRUE(MailboxWaitsIn(SMSVMBX_NUMBER_W_LINE));
    EXPECT_EQ(Last(kStore, 0x02), (Bytes{0, 0x02, 0}));
    ToMailbox(kStore, SS_APPL_RES_STORE, {0, 0x03, 0, 0, line});
    ASSERT_TRUE(MailboxWaitsIn(SMSVMBX_NUMBER_W_SIM_INFO));
    Bytes info(16, 0);
    info[1] = 0x30;
    info[2] = 0x3F;
    info[3] = 1;
    ToMailbox(kSim, SS_APPL_RES_SIM, info);
}

// Where the mailbox number comes from and what happens without one: the
// SIM's number when the card has CPHS information and the record is read;
// the phonebook's otherwise (a voice mailbox also when the SIM's record is
// not read or empty); no fax or data number on the SIM gives its notice and
// the group's first item; none anywhere the voice mailbox notice and the
// voice mailbox number delegate, which edits the current line's number:
// left with the back key the flow ends with the group's first item, left
// otherwise it ends, a number saved starts the search again.
void MailboxFallbacks() {
    enum Answer : std::uint16_t { kNone = 0, kBack = 1, kLeave = 2, kSaved = 3, kNoDelegate = 0xFFFF };
    struct Case {
        const char* what;
        std::uint16_t item;
        int cphs;                  // byte 3 of the CPHS answer
        int sim;                   // -1 no SIM read expected, 0 not read, 1 read but empty
        std::uint16_t note;        // the notice, 0 none
        std::uint16_t shown;       // the item the menu server is asked to show, 0 none
        Answer answer;             // what the user does in the delegate's query
        std::uint8_t state;
        std::uint8_t depth;
    };
    const Case cases[] = {
        {"fax, not on the SIM", 284, 1, 0, 2304, 284, kNone, SS_IDLE, 0},
        {"data, not on the SIM", 289, 1, 0, 2303, 289, kNone, SS_IDLE, 0},
        {"fax, no CPHS: the phonebook has none", 284, 0, -1, 2314, 0, kLeave, SS_IDLE, 0},
        {"voice, not read: the phonebook has none", 259, 1, 0, 2314, 0, kLeave, SS_IDLE, 0},
        {"voice, empty: ended with 9922", 264, 1, 1, 2314, 264, kBack, SS_IDLE, 0},
        {"voice, a number stored: asked again", 269, 1, 1, 2314, 0, kSaved, SS_MAILBOX_CPHS, 2},
        {"voice, no delegate", 279, 0, -1, 2314, 0, kNoDelegate, SS_IDLE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        StartUp({1, 0});
        void* blocking = nullptr;
        InUi([&] {
            if (!CM_ComMgr_Record(rec::Object(kCallSlot))) {
                RouteHere(kCallObject);
                ASSERT_NE(rec::Register(kCallSlot, kCallObject, 0x01), 0);
            }
            rec::SetHooks(CallCheckHook, nullptr);
            // A delegate that lives already: the application gets none.
            if (c.answer == kNoDelegate) blocking = smsvmbx_numberApplication_create(0, nullptr);
        });
        Select(c.item);
        ASSERT_EQ(App()->state, SS_MAILBOX_CPHS);
        FromSim({0, SS_SIM_CPHS_ANSWER, 0, static_cast<std::uint8_t>(c.cphs)});
        if (c.sim >= 0) {
            ASSERT_EQ(App()->state, SS_MAILBOX_SIM);
            if (c.sim == 0) FromSim({0, SS_SIM_MAILBOX_ANSWER, 0, 0});
            else FromSim(SimMailboxAnswer(u""));
        } else {
            EXPECT_TRUE(Got(kSim, SS_SIM_MAILBOX_READ).empty());
        }
        ASSERT_TRUE(SettleUntil([&] { return App()->state != SS_MAILBOX_PHONEBOOK; }));
        const std::vector<std::uint16_t> notes = rec::NoteTextIds();
        if (c.note) {
            ASSERT_FALSE(notes.empty());
            EXPECT_EQ(notes.back(), c.note);
        }
        if (c.note == 2314) {
            // The phonebook asked for the mailbox number of line 2 (selected).
            const std::vector<PbTestRequestSeen> pb = pb_test_responder_requests();
            ASSERT_FALSE(pb.empty());
            EXPECT_EQ(pb.front().id, 0x07);
            ASSERT_GE(pb.front().header.size(), 14u);
            EXPECT_EQ(pb.front().header[2], 1);
            EXPECT_EQ(pb.front().header[3], 1);
            EXPECT_EQ(pb.front().header[6], 2);
            EXPECT_EQ(pb.front().header[7], 9);
            std::uint16_t line = 0;
            std::memcpy(&line, pb.front().header.data() + 12, 2);
            EXPECT_EQ(line, 2);
        }
        if (c.answer == kNoDelegate) {
            EXPECT_EQ(App()->mailbox_app, nullptr);
            InUi([&] { ooc_send0(blocking, SMSVMBX_DELETE); });
        } else if (c.answer != kNone) {
            // The delegate edits line 2's number (the current line is 1,
            // the second line): none stored, an empty query.
            ASSERT_EQ(App()->state, SS_MAILBOX_APP);
            EXPECT_EQ(App()->mailbox_app, MailboxApp());
            MailboxReadsLine(1);
            ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }, 40));
            EXPECT_EQ(query_driver::ShownText(), u"");
            const std::vector<PbTestRequestSeen> pb = pb_test_responder_requests();
            ASSERT_GE(pb.size(), 2u);
            ASSERT_GE(pb.back().header.size(), 14u);
            std::uint16_t location = 0;
            std::memcpy(&location, pb.back().header.data() + 12, 2);
            EXPECT_EQ(location, 2);
            bool ok = false;
            if (c.answer == kSaved) {
                InUi([&] { ok = query_driver::Accept(u"+35840999"); });
                ASSERT_TRUE(ok);
                ASSERT_TRUE(MailboxWaitsIn(SMSVMBX_NUMBER_W_NOTE));
                EXPECT_EQ(rec::NoteTextIds().back(), 0x09BD);
                InUi([] { ooc_send(smsvmbx_number_live(), PANELAPP_NOTIFIED, 0x41, 2, 2); });
                bool stored = false;
                for (const PbTestMailboxEntry& e : pb_test_responder_mailboxes_get())
                    stored = stored || (e.memory == 2 && e.location == 2 && e.number == u"+35840999");
                EXPECT_TRUE(stored);
            } else {
                InUi([&] { ok = query_driver::Cancel(c.answer == kBack ? 1 : 2); });
                ASSERT_TRUE(ok);
            }
            ASSERT_TRUE(SettleUntil([] { return MailboxApp() == nullptr; }, 40));
        }
        std::vector<std::uint16_t> shown;
        for (const rec::Message& m : rec::Messages(kMenu))
            if (m.payload.size() >= 4 && m.payload[1] == 0x04) shown.push_back(static_cast<std::uint16_t>(m.payload[2] << 8 | m.payload[3]));
        if (c.shown) {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back(), c.shown);
        }
        EXPECT_TRUE(Got(kSs, SS_SERVICE_REQ).empty());
        EXPECT_EQ(App()->state, c.state);
        EXPECT_EQ(App()->stack.depth, c.depth);
        InUi([] { rec::SetHooks(nullptr, nullptr); });
        Finish();
    }
}

// Fax divert activation: with the fax and data mailbox flag the menu shows
// the fax options; without it the number is asked at once and registered
// for basic service 13.
void FaxActivationByTheMailboxFlag() {
    for (const bool flag : {true, false}) {
        SCOPED_TRACE(flag ? "flag set" : "flag clear");
        Make();
        StartUp();
        InUi([&] { App()->fax_data_mailbox = flag ? 1 : 0; });
        Select(197);
        if (flag) {
            EXPECT_EQ(App()->state, SS_IDLE);
            EXPECT_FALSE(query_driver::Shown());
            EXPECT_EQ(App()->stack.depth, 0);
            Finish();
            continue;
        }
        ASSERT_EQ(App()->state, SS_QUERY);
        bool answered = false;
        InUi([&] { answered = query_driver::Accept(u"0201"); });
        ASSERT_TRUE(answered);
        SsRequest r;
        ASSERT_TRUE(LastRequest(&r));
        EXPECT_EQ(r.operation, SS_REQ_OP_REGISTER);
        EXPECT_EQ(r.ss_code, 21);
        EXPECT_EQ(r.basic_service, 13);
        EXPECT_EQ(RequestNumber(r), Bcd("0201"));
        EXPECT_EQ(App()->return_item, 180);
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// ---- The recent numbers in the menu ----

std::map<std::uint16_t, std::u16string> Labels() {
    std::map<std::uint16_t, std::u16string> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_ITEM_VALUE)) {
        MENU_ITEM_VALUE_REQ m;
        if (b.size() < sizeof m) continue;
        std::memcpy(&m, b.data(), sizeof m);
        const auto* t = reinterpret_cast<const ucs2_char*>(m.value);
        std::u16string s;
        for (; t && *t; ++t) s += static_cast<char16_t>(*t);
        out[static_cast<std::uint16_t>(m.item[0] << 8 | m.item[1])] = s;
    }
    return out;
}
std::map<std::uint16_t, std::uint8_t> Visibility() {
    std::map<std::uint16_t, std::uint8_t> out;
    for (const Bytes& b : Got(kMenu, 0x05))
        if (b.size() >= 5) out[static_cast<std::uint16_t>(b[2] << 8 | b[3])] = b[4];
    return out;
}

// The focus on an activate item hides the empty recent numbers of its
// group; the focus on the first recent number names them from the
// phonebook (the number where it has no name), and the labels outlive the
// name buffers, which go when the menu is left.
void RecentNumbersNamedInTheMenu() {
    Make();
    RecordWrite({u"0401234567", u"0201"}, 30, {u"777777"});
    StartUp();
    InUi([] { pb_test_responder_names({{u"0401234567", u"Anna"}}); });
    FromMenu({0, MENU_OWNER_REQUEST, 0, 189, 0, 1});  // on no reply: group 68
    std::map<std::uint16_t, std::uint8_t> v = Visibility();
    EXPECT_EQ(v.at(270), 0);
    EXPECT_EQ(v.at(271), 0);
    EXPECT_EQ(v.at(272), 1);
    EXPECT_EQ(Labels().at(272), u"");
    EXPECT_EQ(App()->option_group, 68);
    InUi([] { rec::Clear(); });
    FromMenu({0, MENU_OWNER_REQUEST, 0x01, 0x0E, 0, 1});  // 270
    ASSERT_TRUE(SettleUntil([] { return App()->state == SS_IDLE && Labels().size() == 3; }));
    std::map<std::uint16_t, std::u16string> l = Labels();
    EXPECT_EQ(l.at(270), u"Anna");
    EXPECT_EQ(l.at(271), u"0201");
    EXPECT_EQ(l.at(272), u"");
    EXPECT_EQ(pb_test_responder_requests().size(), 2u) << "one name request per recent number";
    FromMenu({0, MENU_OWNER_CLOSED, 0x01, 0x0E, 0, 6});
    EXPECT_EQ(App()->names[0], nullptr);
    EXPECT_EQ(Labels().at(270), u"Anna") << "the label after the name buffers went";
    // Item 2187: group 66 refreshed.
    InUi([] { rec::Clear(); });
    Select(SS_ITEM_DIVERT_ENTRY);
    v = Visibility();
    EXPECT_EQ(v.at(260), 0);
    EXPECT_EQ(v.at(262), 1);
    EXPECT_EQ(App()->stack.depth, 0);
    Finish();
}

// ---- Through the real SS server ----

// Divert on no reply to a recent number with 20 seconds chosen, sent to the
// real SS server: the network simulation then forwards telephony on no
// reply after 20 seconds.
void NoReplyRegistrationReachesTheNetwork() {
    Make();
    static SS_Server server;
    InUi([] {
        CM_ComMgr_Unregister(rec::Object(kSs));
        ss_sim_reset();
        ASSERT_TRUE(SS_Server_create(&server, nullptr, SS_SERVER_OBJECT, nullptr));
    });
    RecordWrite({u"0201"}, 30);
    StartUp();
    Select(270);
    ASSERT_EQ(App()->state, SS_OPTIONS);
    void* list = App()->options_deleg;
    InUi([&] { ooc_send0(list, OPT_DELEG_WITHDRAW); });
    InUi([] { ooc_send1(App(), SS_APPL_OPT_CHOSEN, 3); });
    EXPECT_EQ(Record()[SS_SET_DELAY], 20);
    ASSERT_TRUE(SettleUntil([] { return (ss_sim_forwarding_active(61) & 1) != 0; })) << "forwarding on no reply";
    const SsNetworkState& net = ss_sim_state();
    EXPECT_EQ(net.no_reply_time[0], 20) << "telephony's no-reply time";
    EXPECT_GT(net.forwarding[2].number_length[0], 0);
    EXPECT_EQ(ss_sim_forwarding_active(21), 0) << "nothing else registered";
    InUi([] {
        CM_ComMgr_Unregister(&server);
        ss_sim_reset();
    });
    Finish();
}

}  // namespace

TEST(SsApplDivert, CancelAndStatusRequests) { dialog_test::Run(CancelAndStatusRequests); }
TEST(SsApplDivert, DelayListPreselectsTheStoredDelay) { dialog_test::Run(DelayListPreselectsTheStoredDelay); }
TEST(SsApplDivert, NumberCutAtPauseAndWait) { dialog_test::Run(NumberCutAtPauseAndWait); }
TEST(SsApplDivert, MailboxRecordAndBasicServiceByLine) { dialog_test::Run(MailboxRecordAndBasicServiceByLine); }
TEST(SsApplDivert, TypedNumberAmongTheRecentNumbers) { dialog_test::Run(TypedNumberAmongTheRecentNumbers); }
TEST(SsApplDivert, TypedNumberRefused) { dialog_test::Run(TypedNumberRefused); }
TEST(SsApplDivert, MailboxFallbacks) { dialog_test::Run(MailboxFallbacks); }
TEST(SsApplDivert, FaxActivationByTheMailboxFlag) { dialog_test::Run(FaxActivationByTheMailboxFlag); }
TEST(SsApplDivert, RecentNumbersNamedInTheMenu) { dialog_test::Run(RecentNumbersNamedInTheMenu); }
TEST(SsApplDivert, ChosenRecentNumberGoesFirst) { dialog_test::Run(ChosenRecentNumberGoesFirst); }
TEST(SsApplDivert, NoReplyRegistrationReachesTheNetwork) { dialog_test::Run(NoReplyRegistrationReachesTheNetwork); }

}  // namespace ss_appl_divert_test
