// The message centre number application in the UI task's place of the SMS
// server's running phone (sms_server_fixture.h): the real SMS server with
// the parameter sets of the simulated card (set 1 with the centre
// +447700900123, set 2 empty), the number query being the stand-in that
// the test answers. That place has no panel server: a note's end is given
// to the application as the panel server gives it (notification 0x41 with
// its two end values).
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "QueryDialog.h"
#include "kernel_harness.h"
#include "os_mem.h"
#include "panel_app.h"
#include "scnum_app.h"
#include "sms_requests.h"
#include "sim_card_client.h"
#include "sim_msg.h"
#include "sms_server_fixture.h"
#include "sms_srv_internal.h"
#include "text.h"

namespace scnum_app_test {

namespace {

using sms_fx::Bytes;

// The object number the application is registered under: the fixture's UI
// place gives out no free numbers.
constexpr std::uint16_t kAppObject = 0x56;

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
    sms_fx::InCs([] { ASSERT_TRUE(SMS_Server_object()->params_loaded); });
    query_deleg_reset();
    ClearAnswers();
}

scnumApplication* Start(std::uint32_t mode, std::uint32_t set) {
    scnumApplication* a = nullptr;
    const ScnumRequest request{mode, set};
    sms_fx::InUi([&] {
        a = static_cast<scnumApplication*>(scnumApplication_create(kAppObject, &g_owner));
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

bool AwaitQuery(int started) {
    return kt::wait_until([&] { return query_deleg_started() == started && query_deleg_open() != nullptr; },
                          sms_fx::kWaitMs);
}
bool AwaitAnswer() {
    return kt::wait_until([] { return !Answers().empty(); }, sms_fx::kWaitMs);
}

std::u16string NoteText(scnumApplication* a) {
    std::u16string out;
    sms_fx::InUi([&] {
        if (!a->note) return;
        const ucs2_char* t = text_get(reinterpret_cast<const ucs2_char*>(a->note->text), 0);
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
    scnumApplication* a = Start(SCNUM_MODE_STORED, 1);
    ASSERT_TRUE(AwaitAnswer());
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].event, SCNUM_NUMBER);
    EXPECT_EQ(Answers()[0].number, u"+447700900123");
    EXPECT_EQ(query_deleg_started(), 0) << "no query is shown";
    (void)a;

    ClearAnswers();
    a = Start(SCNUM_MODE_STORED, 2);
    ASSERT_TRUE(AwaitQuery(1));
    EXPECT_EQ(query_deleg_start_text(), u"");
    EXPECT_TRUE(Answers().empty());
    // Backed out of the query: 0x99B1, and the application is gone.
    sms_fx::InUi([] { EXPECT_TRUE(query_deleg_cancel(1)); });
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].event, SCNUM_BACK);
    sms_fx::InUi([] {
        void* again = scnumApplication_create(kAppObject, &g_owner);
        EXPECT_NE(again, nullptr) << "the instance has ended";
        if (again) ooc_send0(again, SCNUM_DELETE);
    });
}

// "+" and 20 digits: saved (the confirmation note, then the number handed
// over), as set 1 read back shows. 21 digits without "+": the too-long
// note with 20, then the query again; 20 digits are taken. The end key on
// a note: 0x99B2.
void EditedNumberBody() {
    Up();
    const std::u16string plus20 = u"+12345678901234567890";
    scnumApplication* a = Start(SCNUM_MODE_EDIT, 1);
    ASSERT_TRUE(AwaitQuery(1));
    EXPECT_EQ(query_deleg_start_text(), u"+447700900123");
    EXPECT_EQ(query_deleg_open()->max_length, SCNUM_NUMBER_MAX);
    sms_fx::InUi([&] { EXPECT_TRUE(query_deleg_answer(plus20)); });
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
    query_deleg_reset();
    a = Start(SCNUM_MODE_EDIT, 1);
    ASSERT_TRUE(AwaitQuery(1));
    EXPECT_EQ(query_deleg_start_text(), plus20);
    sms_fx::InUi([] { EXPECT_TRUE(query_deleg_answer(u"123456789012345678901")); });
    EXPECT_EQ(StateOf(a), SCNUM_NOTE);
    EXPECT_EQ(NoteText(a), u"Number too long: at most 20 digits");
    EndNote(a, 2, 0);
    ASSERT_TRUE(AwaitQuery(2)) << "the query again";
    EXPECT_EQ(query_deleg_start_text(), u"123456789012345678901");
    sms_fx::InUi([] { EXPECT_TRUE(query_deleg_answer(u"12345678901234567890")); });
    ASSERT_TRUE(kt::wait_until([&] { return StateOf(a) == SCNUM_NOTE; }, sms_fx::kWaitMs));
    EndNote(a, 2, 0);
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].number, u"12345678901234567890");
    EXPECT_EQ(CentreOfSet(1), u"12345678901234567890");

    // A number that is not valid: its note, ended with the end key.
    ClearAnswers();
    query_deleg_reset();
    a = Start(SCNUM_MODE_EDIT, 1);
    ASSERT_TRUE(AwaitQuery(1));
    sms_fx::InUi([] { EXPECT_TRUE(query_deleg_answer(u"12*34")); });
    EXPECT_EQ(StateOf(a), SCNUM_NOTE);
    sms_fx::InUi([&] { EXPECT_EQ(a->note->text, ooc_ptr(TEXT_ID(SCNUM_TXT_NOT_VALID))); });
    EndNote(a, 1, 0);
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].event, SCNUM_CANCEL);
    EXPECT_EQ(CentreOfSet(1), u"12345678901234567890") << "nothing written";
}

// A set that is not there (set 3 of two): the query with an empty number;
// the number accepted shows note 0x090D and is handed over unsaved.
void NoSetBody() {
    Up();
    scnumApplication* a = Start(SCNUM_MODE_EDIT, 3);
    ASSERT_TRUE(AwaitQuery(1));
    EXPECT_EQ(query_deleg_start_text(), u"");
    sms_fx::InUi([] { EXPECT_TRUE(query_deleg_answer(u"+4412345")); });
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
    // The application's number and the blank delegate's lie in the UI task.
    s.before_start = [] { simclient::RouteAlsoToTask(SIM_UI_TASK, {kAppObject, 0x57}); };
    return s;
}

TEST(ScnumApp, ModeZeroHandsOverTheStoredNumber) { EXPECT_EQ(sms_fx::Run(StoredNumberBody, CardSetup()), 0); }
TEST(ScnumApp, EditedNumberIsCheckedWrittenAndReadBack) { EXPECT_EQ(sms_fx::Run(EditedNumberBody, CardSetup()), 0); }
TEST(ScnumApp, WithoutTheSetTheNumberIsHandedOverUnsaved) { EXPECT_EQ(sms_fx::Run(NoSetBody, CardSetup()), 0); }

}  // namespace

}  // namespace scnum_app_test
