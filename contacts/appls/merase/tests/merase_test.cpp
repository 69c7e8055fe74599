// The erase delegates on a running UI task (the dialogs' harness) with the
// note service and the real confirmation query answered by its keys; the
// phonebook and the security server are the tests' scripted ones.
#include <gtest/gtest.h>

#include <string>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "host/fatal.h"
#include "mea_deleg.h"
#include "note_app.h"
#include "pb_protocol.h"
#include "sec_msg.h"
#include "text.h"
#include "ui_services.h"

namespace merase_cases {

using dialog_test::InUi;
using dialog_test::SettleUntil;
using erase_test::Bytes;

constexpr std::uint16_t kQuestion = 1744, kEmptyText = 1747;
constexpr std::uint8_t kErase = PB_ERASE_REQ, kMemStat = PB_MEMORY_STATUS_REQ, kRecovery = PB_RECOVERY_STATE_SET_REQ;

meaApplication* g_mea = nullptr;
meoApplication* g_meo = nullptr;
MeaStart g_mea_start{};
MeoStart g_meo_start{};
const ucs2_char kName[] = {'A', 'n', 'n', 'a', 0};

struct Reported {
    int seen = 0;
    OocWord a1 = 0, a2 = 0, a3 = 0;
} g_reported;

void WatchResults(std::uint16_t event) {
    g_reported = Reported{};
    static std::uint16_t s_event;
    s_event = event;
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event != s_event) return;
        ++g_reported.seen;
        g_reported.a1 = r.a1;
        g_reported.a2 = r.a2;
        g_reported.a3 = r.a3;
    });
}

bool Gone() { return GenApp_LiveCount() == 0; }

void Phone() {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    dialog_test::UsePhoneExtras(extras);
}

void RunPhone(void (*scenario)()) {
    Phone();
    dialog_test::Run(scenario);
}

void Begin() {
    dialog_test::ClearResults();
    confq_test::Mark();
    InUi([] { erase_test::Up(); });
}
void Finish() { InUi([] { erase_test::Down(); }); }

void StartMea(std::uint8_t memory, std::uint8_t code) {
    g_mea_start = MeaStart{memory, code, TEXT_ID(kQuestion), TEXT_ID(kEmptyText), nullptr, nullptr};
    WatchResults(MEA_RESULT);
    InUi([] {
        g_mea = static_cast<meaApplication*>(meaApplication_create(0, dialog_test::Caller()));
        ASSERT_NE(g_mea, nullptr);
        EXPECT_EQ(meaApplication_create(0, dialog_test::Caller()), nullptr) << "one at a time";
        ooc_send1(g_mea, MEA_START, ooc_ptr(&g_mea_start));
    });
}

// The note shown with the text in its first attribute list's `at`; a key
// ends it (0xE002 the end key: the exit value).
void NoteEnds(const AttrWord* attrs, unsigned at, std::uint16_t text, std::uint16_t key = 0xE003) {
    ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; }))
        << "note " << text << "; delegate state " << (g_mea ? +g_mea->g.state : -1) << ", phonebook requests "
        << erase_test::PbIds().size() << ", notes queued " << NoteApp_queued();
    EXPECT_EQ(attrs[at], ooc_ptr(TEXT_ID(text))) << "note " << text;
    dialog_test::Key(key);
}

void Reports(OocWord result) {
    ASSERT_TRUE(SettleUntil([] { return g_reported.seen > 0 && Gone(); }));
    EXPECT_EQ(g_reported.seen, 1);
    EXPECT_EQ(g_reported.a1, result);
    g_mea = nullptr;
}

// ---- Erase all ----

// An empty memory, or a phonebook that refuses the status: a note, no
// question, result 2 (4 when the note is left with the end key).
void EmptyMemory() {
    struct Case {
        Bytes reply;
        std::uint16_t text;
        std::uint16_t key;
        OocWord result;
    };
    const Case cases[] = {
        {erase_test::MemStatus(300, 0, 0), kEmptyText, 0xE003, MEA_RESULT_NOTHING},
        {erase_test::MemStatus(300, 0, 0), kEmptyText, 0xE002, MEA_RESULT_EXIT},
        {erase_test::CallLogUsed(0), kEmptyText, 0xE003, MEA_RESULT_NOTHING},
        {erase_test::Status(PB_MEMORY_STATUS_RESP, 33), 2231, 0xE003, MEA_RESULT_NOTHING},
        {erase_test::Status(PB_MEMORY_STATUS_RESP, 38), 2491, 0xE003, MEA_RESULT_NOTHING},
        {erase_test::Status(PB_MEMORY_STATUS_RESP, 39), 2491, 0xE003, MEA_RESULT_NOTHING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Begin();
        erase_test::PbAnswer(kMemStat, c.reply);
        StartMea(PB_MEM_PHONE, 1);
        NoteEnds(g_mea->note_attrs, 2, c.text, c.key);
        Reports(c.result);
        EXPECT_EQ(confq_test::Asked(), 0) << "no question";
        EXPECT_EQ(erase_test::PbIds(), (std::vector<std::uint8_t>{kMemStat}));
        Finish();
    }
}

// The question's answer and the code: no, the end key, a refused code.
void NotErased() {
    struct Case {
        unsigned long answer;
        Bytes code_reply;
        OocWord result;
    };
    const Case cases[] = {
        // Key B ("Back") erases nothing; key A ("OK") asks the code.
        {CONFQ_KEY_B, {}, MEA_RESULT_NOTHING},
        {5, {}, MEA_RESULT_EXIT},
        {CONFQ_KEY_A, {0, SEC_CODE_GET_ERROR_RESP, 15}, MEA_RESULT_EXIT},
        {CONFQ_KEY_A, {0, SEC_CODE_GET_ERROR_RESP, 8}, MEA_RESULT_NOTHING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Begin();
        erase_test::PbAnswer(kMemStat, erase_test::MemStatus(300, 4, 1));
        if (!c.code_reply.empty()) erase_test::SecAnswer(SEC_CODE_GET_REQ, c.code_reply);
        StartMea(PB_MEM_PHONE, 1);
        confq_test::Shown shown;
        ASSERT_TRUE(confq_test::AnswerResult(c.answer, &shown));
        EXPECT_EQ(shown.prompt_id, kQuestion);
        Reports(c.result);
        EXPECT_EQ(erase_test::PbIds(), (std::vector<std::uint8_t>{kMemStat})) << "nothing erased";
        Finish();
    }
}

// Erased: the phone memory is marked (recovery state 3) before the erase
// and set back (0) after the note; the SIM and the fixed dialling numbers
// get only the 0, after the note; the code is asked only with the record's
// code byte.
void Erased() {
    struct Case {
        std::uint8_t memory, code;
        std::vector<std::uint8_t> ids;
        std::vector<std::uint8_t> states;
        std::uint16_t wait, done;
        unsigned done_at;
    };
    const Case cases[] = {
        {PB_MEM_PHONE, 1, {kMemStat, kRecovery, kErase, kRecovery}, {3, 0}, 1746, 2377, 6},
        {PB_MEM_PHONE, 0, {kMemStat, kRecovery, kErase, kRecovery}, {3, 0}, 1746, 2377, 6},
        {PB_MEM_SIM, 1, {kMemStat, kErase, kRecovery}, {0}, 1746, 2377, 6},
        {PB_MEM_FDN, 0, {kMemStat, kErase, kRecovery}, {0}, 1896, 1895, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory * 10 + c.code);
        Begin();
        erase_test::PbAnswer(kMemStat, erase_test::MemStatus(250, 7, 3));
        erase_test::SecAnswer(SEC_CODE_GET_REQ, {0, SEC_CODE_GET_DONE_RESP, 0});
        erase_test::PbHold(kErase);
        StartMea(c.memory, c.code);
        ASSERT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
        // The wait panel while the erase is outstanding.
        ASSERT_TRUE(SettleUntil([] { return g_mea->g.state == MEA_ERASING && g_mea->g.panel_state == SM_PANEL_OPEN_RELEASABLE; }));
        InUi([&] {
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(g_mea->wait_text)),
                      std::u16string(reinterpret_cast<const char16_t*>(text_get(TEXT_ID(c.wait), 0))));
            EXPECT_EQ(g_mea->wait_animation, c.memory == PB_MEM_PHONE ? 0x80000063u : 0x80000064u);
        });
        const std::vector<std::uint8_t> before = erase_test::RecoveryStates();
        EXPECT_EQ(before.size(), c.states.size() - 1) << "nothing but the mark before the erase";
        int code_asked = 0;
        for (const auto& r : erase_test::Requests()) code_asked += r.resource == 8;
        EXPECT_EQ(code_asked, c.code);
        InUi([] { erase_test::Release(kErase); });
        ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; }));
        EXPECT_EQ(erase_test::RecoveryStates(), before) << "the state goes back only after the note";
        NoteEnds(g_mea->note_attrs, c.done_at, c.done);
        Reports(MEA_RESULT_ERASED);
        EXPECT_EQ(erase_test::PbIds(), c.ids);
        EXPECT_EQ(erase_test::RecoveryStates(), c.states);
        Finish();
    }
}

// A failed erase: its note by the status, result 2; the recovery state
// still goes back to 0.
void EraseFails() {
    struct Case {
        std::uint8_t memory, status;
        std::uint16_t text;
    };
    const Case cases[] = {
        {PB_MEM_PHONE, 37, 928}, {PB_MEM_SIM, 37, 2532}, {PB_MEM_SIM, 34, 2532}, {PB_MEM_PHONE, 36, 2491},
        {PB_MEM_PHONE, 38, 2491}, {PB_MEM_PHONE, 33, 2231}, {PB_MEM_PHONE, 40, 2231},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Begin();
        erase_test::PbAnswer(kMemStat, erase_test::MemStatus(250, 7, 3));
        erase_test::PbAnswer(kErase, erase_test::Status(PB_ERASE_RESP, c.status));
        StartMea(c.memory, 0);
        ASSERT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
        NoteEnds(g_mea->note_attrs, 2, c.text);
        Reports(MEA_RESULT_NOTHING);
        EXPECT_EQ(erase_test::RecoveryStates().back(), 0);
        Finish();
    }
}

// Leaving the wait: the end key before the reply reports 4 at once and
// nothing later, the phone memory's recovery state set back to 0 once the
// reply has come; back shows its note, under which the reply is not
// evaluated, and the note's end reports 4 with the state set back.
void LeavingTheWait() {
    for (std::uint8_t memory : {PB_MEM_PHONE, PB_MEM_SIM}) {
        SCOPED_TRACE(memory);
        Begin();
        erase_test::PbAnswer(kMemStat, erase_test::MemStatus(250, 7, 3));
        erase_test::PbHold(kErase);
        StartMea(memory, 0);
        ASSERT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
        ASSERT_TRUE(SettleUntil([] { return g_mea->g.panel_state == SM_PANEL_OPEN_RELEASABLE; }));
        dialog_test::Key(0xE002);
        ASSERT_TRUE(SettleUntil([] { return g_reported.seen > 0; }));
        EXPECT_EQ(g_reported.a1, MEA_RESULT_EXIT);
        EXPECT_FALSE(Gone()) << "waits for the reply";
        const auto marks = erase_test::RecoveryStates();
        InUi([] { erase_test::Release(kErase); });
        ASSERT_TRUE(SettleUntil(Gone));
        EXPECT_EQ(g_reported.seen, 1) << "nothing after the reply";
        std::vector<std::uint8_t> after = marks;
        after.push_back(0);
        EXPECT_EQ(erase_test::RecoveryStates(), after) << "the phone memory is not left marked";
        EXPECT_EQ(NoteApp_queued(), 0u) << "no note";
        g_mea = nullptr;
        Finish();
    }
    // Back, then the reply under the back note.
    Begin();
    erase_test::PbAnswer(kMemStat, erase_test::MemStatus(250, 7, 3));
    erase_test::PbHold(kErase);
    StartMea(PB_MEM_PHONE, 0);
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
    ASSERT_TRUE(SettleUntil([] { return g_mea->g.panel_state == SM_PANEL_OPEN_RELEASABLE; }));
    dialog_test::Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; }));
    EXPECT_EQ(g_mea->note_attrs[2], ooc_ptr(TEXT_ID(932)));
    InUi([] { erase_test::Release(kErase); });
    dialog_test::Settle();
    EXPECT_EQ(g_reported.seen, 0) << "the reply under the note is not evaluated";
    dialog_test::Key(0xE003);
    Reports(MEA_RESULT_EXIT);
    EXPECT_EQ(erase_test::RecoveryStates(), (std::vector<std::uint8_t>{3, 0}));
    Finish();
}

// Only memories 5, 6 and 7 can be erased whole.
void EraseAllRequestInUi();
void EraseAllRequest() {
    InUi([] { EraseAllRequestInUi(); });
}
void EraseAllRequestInUi() {
    for (unsigned m = 0; m < 256; ++m) {
        const unsigned long asserts = host::assert_report_count();
        std::uint8_t* req = MEA_CreateEraseAllReq(static_cast<std::uint8_t>(m));
        const bool valid = m == 5 || m == 6 || m == 7;
        EXPECT_EQ(req != nullptr, valid) << m;
        EXPECT_EQ(host::assert_report_count() - asserts, valid ? 0u : 1u) << m;
        if (!req) continue;
        kmf_msg_node* n = nullptr;
        ASSERT_TRUE(kmf_msg_parse(req, &n));
        kmf_sb_node* loc = kmf_sb_find(n, PB_SB_RECORD_REF, nullptr);
        ASSERT_NE(loc, nullptr);
        EXPECT_EQ(pb_get16(kmf_sb_bytes(loc) + PB_REF_LOCATION), PB_LOCATION_ANY);
        EXPECT_EQ(kmf_sb_bytes(loc)[PB_REF_MEMORY], m);
        kmf_msg_node_free(n);
        CM_KMFMes_Free(req);
    }
}

// ---- Erase one ----

void StartMeo(std::uint8_t kind, std::uint8_t memory, std::uint8_t field_type = 7) {
    g_meo_start = MeoStart{kind, memory, 12, field_type, 2, kName};
    WatchResults(MEO_RESULT);
    InUi([] {
        g_meo = static_cast<meoApplication*>(meoApplication_create(0, dialog_test::Caller()));
        ASSERT_NE(g_meo, nullptr);
        ooc_send1(g_meo, MEO_START, ooc_ptr(&g_meo_start));
    });
}

void MeoReports(OocWord result, OocWord emptied) {
    ASSERT_TRUE(SettleUntil([] { return g_reported.seen > 0 && Gone(); }));
    EXPECT_EQ(g_reported.seen, 1);
    EXPECT_EQ(g_reported.a2, result);
    EXPECT_EQ(g_reported.a3, emptied);
    g_meo = nullptr;
}

// The last entry of the phone memory with both memories in use: an empty
// SIM memory too gives `emptied` 1 and its empty text; a SIM memory with
// entries `emptied` 0 and the erased note with the name; the memory in
// use alone checks no other memory.
void EraseOneEmpties() {
    struct Case {
        std::uint8_t setting;
        Bytes other;
        OocWord emptied;
        std::uint16_t text;
        std::vector<std::uint8_t> ids;
    };
    const Case cases[] = {
        {21, erase_test::MemStatus(250, 0, 0), 1, 2377, {kErase, kMemStat, PB_PROPERTY_GET_REQ, kMemStat}},
        {21, erase_test::MemStatus(250, 3, 1), 0, 1745, {kErase, kMemStat, PB_PROPERTY_GET_REQ, kMemStat}},
        {5, {}, 1, 2377, {kErase, kMemStat, PB_PROPERTY_GET_REQ}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting * 10 + c.emptied);
        Begin();
        erase_test::PbAnswer(kMemStat, erase_test::MemStatus(300, 0, 0));
        erase_test::PbAnswer(PB_PROPERTY_GET_REQ, erase_test::Setting(c.setting));
        if (!c.other.empty()) erase_test::PbAnswer(kMemStat, c.other);
        StartMeo(0, PB_MEM_PHONE);
        confq_test::Shown shown;
        ASSERT_TRUE(confq_test::AnswerResult(CONFQ_ARG_QUESTION_YES, &shown));
        EXPECT_EQ(shown.prompt_id, 1876u);
        EXPECT_EQ(shown.item1, u"Anna");
        ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; }));
        EXPECT_EQ(g_meo->note_attrs[2], ooc_ptr(TEXT_ID(c.text)));
        if (c.emptied == 0) {
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ooc_as<const ucs2_char>(g_meo->note_attrs2[2]))),
                      u"Anna");
        }
        dialog_test::Key(0xE003);
        MeoReports(MEO_RESULT_ERASED, c.emptied);
        EXPECT_EQ(erase_test::PbIds(), c.ids);
        Finish();
    }
}

// One field: the field erase, no memory check; the answers; a bad start.
void EraseOneOutcomes() {
    Begin();
    StartMeo(1, PB_MEM_PHONE, 11);
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_ARG_QUESTION_YES));
    ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; }));
    EXPECT_EQ(g_meo->note_attrs[2], ooc_ptr(TEXT_ID(1745)));
    dialog_test::Key(0xE003);
    MeoReports(MEO_RESULT_ERASED, MEO_EMPTIED_UNKNOWN);
    ASSERT_EQ(erase_test::PbIds(), (std::vector<std::uint8_t>{PB_FIELD_ERASE_REQ}));
    const Bytes fe = erase_test::Requests()[0].payload;
    EXPECT_EQ(fe[PB_HDR_MEMORY], PB_MEM_PHONE);
    EXPECT_EQ(pb_get16(fe.data() + PB_HDR_LOCATION), 12);
    EXPECT_EQ(fe[PB_HDR_FIELD_TYPE], 11);
    EXPECT_EQ(fe[PB_HDR_FIELD_ID], 2);
    Finish();

    struct Case {
        unsigned long answer;
        OocWord result;
    };
    // The query's no is its key B ("Back"); its yes, key A ("OK"), erases.
    for (const Case c : {Case{CONFQ_ARG_QUESTION_NO, MEO_RESULT_NO}, Case{5, MEO_RESULT_EXIT}}) {
        Begin();
        StartMeo(0, PB_MEM_SIM);
        ASSERT_TRUE(confq_test::AnswerResult(c.answer));
        MeoReports(c.result, MEO_EMPTIED_UNKNOWN);
        EXPECT_TRUE(erase_test::PbIds().empty());
        Finish();
    }
    // The erase refused: note C 928, result 4 (2 when left with the end key).
    for (std::uint16_t key : {0xE003, 0xE002}) {
        Begin();
        erase_test::PbAnswer(kErase, erase_test::Status(PB_ERASE_RESP, 51));
        StartMeo(0, PB_MEM_PHONE);
        ASSERT_TRUE(confq_test::AnswerResult(CONFQ_ARG_QUESTION_YES));
        ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; }));
        EXPECT_EQ(g_meo->note_attrs[2], ooc_ptr(TEXT_ID(928)));
        dialog_test::Key(key);
        MeoReports(key == 0xE002 ? MEO_RESULT_EXIT : MEO_RESULT_FAILED, MEO_EMPTIED_UNKNOWN);
        Finish();
    }
    // Kind 4 and above are refused at once.
    Begin();
    StartMeo(4, PB_MEM_PHONE);
    MeoReports(MEO_RESULT_NONE, MEO_EMPTIED_UNKNOWN);
    EXPECT_EQ(confq_test::Asked(), 0);
    Finish();
}

}  // namespace merase_cases

TEST(Merase, EraseAllOfAnEmptyMemory) { merase_cases::RunPhone(merase_cases::EmptyMemory); }
TEST(Merase, EraseAllDeclinedOrCodeRefused) { merase_cases::RunPhone(merase_cases::NotErased); }
TEST(Merase, EraseAllMarksAndUnmarksThePhoneMemory) { merase_cases::RunPhone(merase_cases::Erased); }
TEST(Merase, EraseAllFailures) { merase_cases::RunPhone(merase_cases::EraseFails); }
TEST(Merase, LeavingTheWaitSetsTheRecoveryStateBack) { merase_cases::RunPhone(merase_cases::LeavingTheWait); }
TEST(Merase, EraseAllRequestOnlyForThreeMemories) { merase_cases::RunPhone(merase_cases::EraseAllRequest); }
TEST(Merase, EraseOneReportsWhetherTheMemoriesAreEmpty) { merase_cases::RunPhone(merase_cases::EraseOneEmpties); }
TEST(Merase, EraseOneFieldAnswersAndFailures) { merase_cases::RunPhone(merase_cases::EraseOneOutcomes); }
