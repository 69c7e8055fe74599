// The message centre number application in the UI task's place of the SMS
// server's running phone (sms_server_fixture.h): the real SMS server with
// the parameter sets of the simulated card (set 1 with the centre
// +447700900123, set 2 empty), the number query being the real query
// delegate that the test answers as its panel does (query_deleg_driver.h).
// That place has no panel server: a note's end is given to the
// application as the panel server gives it (notification 0x41 with its two
// end values).
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "kernel_harness.h"
#include "SimConfig.h"
#include "language_pack.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg_driver.h"
#include "scnum_app.h"
#include "sms_requests.h"
#include "sim_msg.h"
#include "sms_server_fixture.h"
#include "sms_srv_internal.h"
#include "text.h"

namespace scnum_app_test {

namespace {

using sms_fx::Bytes;

// ---- The owner: records the answers, takes over the number ----

struct Answer {
    std::uint16_t event;
    std::u16string number;
};
std::mutex g_lock;
std::vector<Answer> g_answers;

OocWord OwnerEvent(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    Answer answer{id, {}};
    if (id == SCNUM_NUMBER) {
        auto* number = ooc_as<ucs2_char>(a1);
        for (const ucs2_char* p = number; p && *p; ++p) answer.number += static_cast<char16_t>(*p);
        if (number) os_block_dealloc(number);  // the owner's now
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.push_back(answer);
    return 0;
}
const OocEvent kOwnerEvents[] = {{OOC_DEFAULT, OwnerEvent}, {0, nullptr}};
const OocClass kOwnerClass = {&kOwnerClass, nullptr, kOwnerEvents, 1, sizeof(OocObject), "ScnumTestOwner"};
OocObject g_owner = {&kOwnerClass};

std::vector<Answer> Answers() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_answers;
}
void ClearAnswers() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.clear();
}

// ---- The phone ----

// Set 1 "Work" with the centre +447700900123 (the SIM record: a 12-byte
// alpha identifier, indicators, destination, centre, TP-PID, TP-DCS,
// TP-VP), set 2 empty.
simcard::Card ParamCard() {
    simcard::Card c = simcard::test_card();
    Bytes one = {'W', 'o', 'r', 'k'};
    one.resize(12, 0xFF);
    one.push_back(0xE9);
    one.insert(one.end(), 12, 0xFF);
    Bytes centre = {0x07, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32};
    centre.resize(12, 0xFF);
    one.insert(one.end(), centre.begin(), centre.end());
    one.insert(one.end(), {0x00, 0xFF, 0xA7});
    Bytes two(40, 0xFF);
    one.insert(one.end(), two.begin(), two.end());
    c.ef(0x6F42)->data = one;
    return c;
}

void Up() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(sms_fx::ServerIdle());
    // The sets as the card holds them: none counted and none cached, so
    // that the requests ask the card.
    sms_fx::InCs([] {
        SMS_Server* s = SMS_Server_object();
        ASSERT_TRUE(s->params_loaded);
        s->param_set_count = 0;
        sms_srv_params_cache_free(s);
    });
    // The texts of the notes: the language pack of the run directory, as
    // the phone's start loads it (the phone's "rundir" is the run's folder
    // by now, which holds none).
    sms_fx::InUi([] {
        const std::string rundir = SimConfigGet()->GetString("rundir");
        const char* home = std::getenv("R740_HOME");
        SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
        EXPECT_NE(ppm_load_language_pack(nullptr), nullptr);
        SimConfigSetProperty("rundir", rundir.c_str());
    });
    ClearAnswers();
}

scnumApplication* Start(std::uint32_t mode, std::uint32_t set) {
    scnumApplication* a = nullptr;
    const ScnumRequest request{mode, set};
    sms_fx::InUi([&] {
        a = static_cast<scnumApplication*>(scnumApplication_create(0, &g_owner));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(scnumApplication_create(0, &g_owner), nullptr) << "one lives at a time";
        ooc_send1(a, SCNUM_START, ooc_ptr(&request));
    });
    return a;
}

// The application's state, read in the UI task; SCNUM_ENDED once it is
// gone (what it answered says so).
std::uint8_t StateOf(scnumApplication* a) {
    std::uint8_t s = SCNUM_ENDED;
    sms_fx::InUi([&] {
        if (Answers().empty()) s = a->state;
    });
    return s;
}

// Whether a query is editing; the text in its buffer (run in the UI task).
bool QueryOpen() {
    bool open = false;
    sms_fx::InUi([&] { open = query_driver::Open() != nullptr; });
    return open;
}
std::u16string QueryText() {
    std::u16string text;
    sms_fx::InUi([&] { text = query_driver::Text(); });
    return text;
}
bool AwaitQuery() { return kt::wait_until(QueryOpen, sms_fx::kWaitMs); }
void Accept(const std::u16string& text) {
    sms_fx::InUi([&] { EXPECT_TRUE(query_driver::Accept(text)); });
}
bool AwaitAnswer() {
    return kt::wait_until([] { return !Answers().empty(); }, sms_fx::kWaitMs);
}

std::u16string NoteText(scnumApplication* a) {
    std::u16string out;
    sms_fx::InUi([&] {
        if (!a->note) return;
        const ucs2_char* t = text_get(reinterpret_cast<const ucs2_char*>(a->note->text), text_current_language);
        for (; t && *t; ++t) out += static_cast<char16_t>(*t);
    });
    return out;
}

void EndNote(scnumApplication* a, OocWord first, OocWord second) {
    sms_fx::InUi([&] { ooc_send(a, PANELAPP_NOTIFIED, 0x41, first, second); });
}

// The centre of set `set` as the SMS server reads it back.
std::u16string CentreOfSet(std::uint8_t set) {
    const Bytes got = sms_fx::Ask({9, SMS_PARAMS_READ_REQ, set, 0}, SMS_PARAMS_READ_RESP);
    if (got.size() < 4 || got[2] != 0) return u"(not read)";
    std::u16string out;
    sms_fx::InUi([&] {
        SmsParams* p = sms_params_parse(got.data() + 4, static_cast<std::uint32_t>(got.size() - 4));
        if (!p) return;
        for (const ucs2_char* c = p->sc_address; *c; ++c) out += static_cast<char16_t>(*c);
        os_block_dealloc(p);
    });
    return out;
}

// ---- Scenarios ----

// Mode 0 with a stored number: no query; the stored number right after the
// set is read. Mode 0 without one: the query opens as in mode 1.
void StoredNumberBody() {
    Up();
    Start(SCNUM_MODE_STORED, 1);
    ASSERT_TRUE(AwaitAnswer());
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].event, SCNUM_NUMBER);
    EXPECT_EQ(Answers()[0].number, u"+447700900123");
    EXPECT_FALSE(QueryOpen()) << "no query is shown";

    ClearAnswers();
    Start(SCNUM_MODE_STORED, 2);
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(QueryText(), u"");
    EXPECT_TRUE(Answers().empty());
    // Backed out of the query: 0x99B1, and the application is gone.
    sms_fx::InUi([] { EXPECT_TRUE(query_driver::Cancel(QUERY_BACK)); });
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].event, SCNUM_BACK);
    sms_fx::InUi([] {
        void* again = scnumApplication_create(0, &g_owner);
        EXPECT_NE(again, nullptr) << "the instance has ended";
        if (again) ooc_send0(again, SCNUM_DELETE);
    });
}

// "+" and 20 digits: saved (the confirmation note, then the number handed
// over), as set 1 read back shows. 21 digits without "+": the too-long
// note with 20, then the query again; 20 digits are taken. The end key on
// a note: 0x99B2; the end key in the query: 0x99B2 at once.
void EditedNumberBody() {
    Up();
    const std::u16string plus20 = u"+12345678901234567890";
    scnumApplication* a = Start(SCNUM_MODE_EDIT, 1);
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(QueryText(), u"+447700900123");
    sms_fx::InUi([] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->max_length, SCNUM_NUMBER_MAX);
        EXPECT_EQ(q->prompt, TEXT_ID(SCNUM_TXT_PROMPT));
        EXPECT_EQ(q->number_flag, 1);
        EXPECT_EQ(q->editor_kind, QUERY_EDITOR_NUMBER);
    });
    Accept(plus20);
    ASSERT_TRUE(kt::wait_until([&] { return StateOf(a) == SCNUM_NOTE; }, sms_fx::kWaitMs));
    EXPECT_EQ(NoteText(a), u"Message centre number saved");
    EXPECT_TRUE(Answers().empty()) << "handed over after the note";
    EndNote(a, 2, 0);
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].event, SCNUM_NUMBER);
    EXPECT_EQ(Answers()[0].number, plus20);
    EXPECT_EQ(CentreOfSet(1), plus20);

    // 21 digits without "+", then 20.
    ClearAnswers();
    a = Start(SCNUM_MODE_EDIT, 1);
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(QueryText(), plus20);
    Accept(u"123456789012345678901");
    EXPECT_EQ(StateOf(a), SCNUM_NOTE);
    EXPECT_EQ(NoteText(a), u"Number too long: at most 20 digits");
    EXPECT_FALSE(QueryOpen());
    EndNote(a, 2, 0);
    ASSERT_TRUE(QueryOpen()) << "the query again";
    EXPECT_EQ(QueryText(), u"123456789012345678901");
    Accept(u"12345678901234567890");
    ASSERT_TRUE(kt::wait_until([&] { return StateOf(a) == SCNUM_NOTE; }, sms_fx::kWaitMs));
    EndNote(a, 2, 0);
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].number, u"12345678901234567890");
    EXPECT_EQ(CentreOfSet(1), u"12345678901234567890");

    // A number that is not valid: its note, ended with the end key.
    ClearAnswers();
    a = Start(SCNUM_MODE_EDIT, 1);
    ASSERT_TRUE(AwaitQuery());
    Accept(u"12*34");
    EXPECT_EQ(StateOf(a), SCNUM_NOTE);
    sms_fx::InUi([&] { EXPECT_EQ(a->note->text, ooc_ptr(TEXT_ID(SCNUM_TXT_NOT_VALID))); });
    EndNote(a, 1, 0);
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].event, SCNUM_CANCEL);
    EXPECT_EQ(CentreOfSet(1), u"12345678901234567890") << "nothing written";

    // The end key in the query, nothing outstanding: 0x99B2 and the end.
    ClearAnswers();
    Start(SCNUM_MODE_EDIT, 1);
    ASSERT_TRUE(AwaitQuery());
    sms_fx::InUi([] { EXPECT_TRUE(query_driver::Cancel(QUERY_LEFT)); });
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].event, SCNUM_CANCEL);
    sms_fx::InUi([] {
        void* again = scnumApplication_create(0, &g_owner);
        EXPECT_NE(again, nullptr) << "the instance has ended at once";
        if (again) ooc_send0(again, SCNUM_DELETE);
    });
}

// A set that is not there (set 3 of two): the query with an empty number;
// the number accepted shows note 0x090D and is handed over unsaved.
void NoSetBody() {
    Up();
    scnumApplication* a = Start(SCNUM_MODE_EDIT, 3);
    ASSERT_TRUE(AwaitQuery());
    EXPECT_EQ(QueryText(), u"");
    Accept(u"+4412345");
    EXPECT_EQ(StateOf(a), SCNUM_NOTE);
    sms_fx::InUi([&] { EXPECT_EQ(a->note->text, ooc_ptr(TEXT_ID(SCNUM_TXT_NO_SET))); });
    EndNote(a, 2, 2);
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].event, SCNUM_NUMBER);
    EXPECT_EQ(Answers()[0].number, u"+4412345");
}

sms_fx::Setup CardSetup() {
    sms_fx::Setup s;
    s.card = ParamCard();
    return s;
}

TEST(ScnumApp, ModeZeroHandsOverTheStoredNumber) { EXPECT_EQ(sms_fx::Run(StoredNumberBody, CardSetup()), 0); }
TEST(ScnumApp, EditedNumberIsCheckedWrittenAndReadBack) { EXPECT_EQ(sms_fx::Run(EditedNumberBody, CardSetup()), 0); }
TEST(ScnumApp, WithoutTheSetTheNumberIsHandedOverUnsaved) { EXPECT_EQ(sms_fx::Run(NoSetBody, CardSetup()), 0); }

}  // namespace

}  // namespace scnum_app_test
