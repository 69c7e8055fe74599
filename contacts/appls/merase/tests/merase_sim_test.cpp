// The erase delegates on the SIM memory of the real phonebook server, whose
// SIM lists come from the real SIM server's dialling-number services on the
// simulated test card (the SIM tasks as on the phone, sec_card_fixture.h):
// three ADN records on the card, the phonebook server made in the UI task
// once the SIM server is there; the security server scripted (the code
// accepted). Erasing one SIM entry empties its record on the card; erasing
// all of the SIM asks the security code and empties every record; the
// recovery state of the phone memory is not marked for the SIM and goes
// back (0) only after the result note; with both memories in use, the
// SIM's last entry erased tells whether the phone memory is empty too.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "adn_card.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mea_deleg.h"
#include "note_app.h"
#include "pb_lmem.h"
#include "pb_memif.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "sec_card_fixture.h"
#include "sec_msg.h"
#include "text.h"
#include "ui_services.h"
#include "zn.h"

namespace merase_sim {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

// ---- The card ----

simcard::Card AdnCard() { return adn_card::Card({{"Ann", "0401"}, {"Bob", "0402"}, {"Cat", "0403"}}); }

using adn_card::Erased;

// ---- The phonebook requests of the UI task, in order ----

struct Asked {
    std::uint8_t id, byte2;
};
std::mutex g_lock;
std::vector<Asked> g_asked;
// The comm manager's send trace: every request to resource 3.
void PbSent(std::uint8_t code, const std::uint8_t* h, const std::uint8_t* payload) {
    if ((code != 0x15 && code != 0x19) || !h || !payload || zn_resource(h) != PB_RESOURCE) return;
    if (kmf_payload_available(payload) < 3) return;
    const std::uint8_t id = payload[PB_HDR_MESSAGE_ID];
    if (id != PB_ERASE_REQ && id != PB_RECOVERY_STATE_SET_REQ && id != PB_MEMORY_STATUS_REQ) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_asked.push_back({id, payload[2]});
}
std::vector<Asked> AskedNow() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_asked;
}
std::vector<std::uint8_t> RecoveryStates() {
    std::vector<std::uint8_t> out;
    for (const Asked& a : AskedNow())
        if (a.id == PB_RECOVERY_STATE_SET_REQ) out.push_back(a.byte2);
    return out;
}
unsigned ErasesAsked() {
    unsigned n = 0;
    for (const Asked& a : AskedNow()) n += a.id == PB_ERASE_REQ;
    return n;
}

// ---- The phone ----

void Make() {
    pb_test_phone::ServerInUiTask();
    erase_test::UpWith(false);
    const CM_ComMgrInstance* cm = CM_ComMgr_Instance();
    ASSERT_NE(cm, nullptr);
    cm->dyn->trace = PbSent;
    cm->dyn->trace_mask |= 0x15 | 0x19;
}

using adn_card::SimUsed;

struct Reported {
    int seen = 0;
    OocWord a1 = 0, a2 = 0, a3 = 0;
};
Reported g_reported;
void Watch() {
    g_reported = Reported{};
    ClearResults();
    OnResult([](const Result& r) {
        if (r.event != MEA_RESULT && r.event != MEO_RESULT) return;
        ++g_reported.seen;
        g_reported.a1 = r.a1, g_reported.a2 = r.a2, g_reported.a3 = r.a3;
    });
}

void Scenario() {
    // The SIM list loaded from the card through the SIM server.
    adn_card::PhoneUp(Make, 3);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_FALSE(Erased(adn_card::OnCard(2)));

    // Erase one: Bob, location 2 of the SIM memory.
    static const ucs2_char kBob[] = {'B', 'o', 'b', 0};
    static MeoStart one{0, PB_MEM_SIM, 2, 7, 0, kBob};
    Watch();
    InUi([] { ooc_send1(meoApplication_create(0, Caller()), MEO_START, ooc_ptr(&one)); });
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_ARG_QUESTION_YES));
    ASSERT_TRUE(sec_card::CardUntil([] { return NoteApp_state() == 2; })) << "the erased note";
    Key(0xE003);
    ASSERT_TRUE(sec_card::CardUntil([] { return g_reported.seen > 0 && GenApp_LiveCount() == 0; }));
    EXPECT_EQ(g_reported.a2, MEO_RESULT_ERASED);
    EXPECT_EQ(g_reported.a3, MEO_EMPTIED_NO);
    EXPECT_EQ(SimUsed(), 2);
    EXPECT_TRUE(Erased(adn_card::OnCard(2))) << "Bob's record emptied on the card";
    EXPECT_FALSE(Erased(adn_card::OnCard(1)));
    EXPECT_FALSE(Erased(adn_card::OnCard(3)));
    EXPECT_TRUE(RecoveryStates().empty()) << "erase one marks nothing";

    // Erase all of the SIM: the code asked and accepted; no mark of the
    // phone memory before the erase, state 0 only after the result note.
    static MeaStart all{PB_MEM_SIM, 1, TEXT_ID(1744), TEXT_ID(1747), nullptr, nullptr};
    erase_test::SecAnswer(SEC_CODE_GET_REQ, {0, SEC_CODE_GET_DONE_RESP, 0});
    Watch();
    const unsigned erases_before = ErasesAsked();
    InUi([] { ooc_send1(meaApplication_create(0, Caller()), MEA_START, ooc_ptr(&all)); });
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
    ASSERT_TRUE(sec_card::CardUntil([] { return NoteApp_state() == 2; })) << "the erased note";
    EXPECT_EQ(ErasesAsked(), erases_before + 1);
    EXPECT_TRUE(RecoveryStates().empty()) << "nothing marked for the SIM, nothing back before the note";
    unsigned code_asked = 0;
    for (const auto& r : erase_test::Requests())
        code_asked += r.resource == 8 && r.payload.size() >= 3 && r.payload[1] == SEC_CODE_GET_REQ && r.payload[2] == 1;
    EXPECT_EQ(code_asked, 1u) << "the security code asked";
    EXPECT_EQ(g_reported.seen, 0) << "the result after the note";
    Key(0xE003);
    ASSERT_TRUE(sec_card::CardUntil([] { return g_reported.seen > 0 && GenApp_LiveCount() == 0; }));
    EXPECT_EQ(g_reported.a1, MEA_RESULT_ERASED);
    EXPECT_EQ(RecoveryStates(), (std::vector<std::uint8_t>{0}));
    // The state went to the phonebook after the erase.
    const auto asked = AskedNow();
    std::size_t erase_at = asked.size(), recovery_at = asked.size();
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (asked[i].id == PB_ERASE_REQ) erase_at = i;
        if (asked[i].id == PB_RECOVERY_STATE_SET_REQ) recovery_at = i;
    }
    EXPECT_LT(erase_at, recovery_at);
    EXPECT_EQ(SimUsed(), 0);
    for (unsigned n = 1; n <= 3; ++n) EXPECT_TRUE(Erased(adn_card::OnCard(n))) << "record " << n;

    // Erase all of the now empty SIM: the empty note, result 2, no code asked.
    Watch();
    const auto requests_before = erase_test::Requests().size();
    InUi([] { ooc_send1(meaApplication_create(0, Caller()), MEA_START, ooc_ptr(&all)); });
    ASSERT_TRUE(sec_card::CardUntil([] { return NoteApp_state() == 2; })) << "the empty note";
    Key(0xE003);
    ASSERT_TRUE(sec_card::CardUntil([] { return g_reported.seen > 0 && GenApp_LiveCount() == 0; }));
    EXPECT_EQ(g_reported.a1, MEA_RESULT_NOTHING);
    EXPECT_EQ(erase_test::Requests().size(), requests_before) << "no code asked";

    // Both memories in use (21): erasing the SIM's last entry asks the
    // phone memory too. Empty as well: `emptied` 1 and the empty text 2377;
    // with a phone entry: `emptied` 0 and the erased note 1745 naming the
    // entry.
    InUi([] {
        kmf_msg_node* n = kmf_msg_node_new(PB_PROPERTY_SET_REQ);
        kmf_sb_node* sb = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
        kmf_sb_bytes(sb)[4] = PB_MEM_PHONE_AND_SIM;
        kmf_sb_append(n, sb);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(PB_RESOURCE, pb_test_phone::Writer(), m);
    });
    ASSERT_TRUE(sec_card::CardUntil([] { return sec_card::InUiValue([] { return pb_default_memory_get(); }) == 21; }));
    static const ucs2_char kDan[] = {'D', 'a', 'n', 0};
    static MeoStart last{0, PB_MEM_SIM, 1, 7, 0, kDan};
    static meoApplication* s_meo = nullptr;
    const struct {
        bool phone_entry;
        OocWord emptied;
        std::uint16_t text;
    } cases[] = {{false, MEO_EMPTIED_YES, 2377}, {true, MEO_EMPTIED_NO, 1745}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.phone_entry) pb_test_phone::Write({{u"Eve", u"0405"}});
        pb_test_phone::Write({{u"Dan", u"0404"}}, PB_MEM_SIM);
        ASSERT_TRUE(sec_card::CardUntil([] { return SimUsed() == 1; }));
        EXPECT_FALSE(Erased(adn_card::OnCard(1))) << "Dan on the card";
        Watch();
        InUi([] {
            s_meo = static_cast<meoApplication*>(meoApplication_create(0, Caller()));
            ooc_send1(s_meo, MEO_START, ooc_ptr(&last));
        });
        ASSERT_TRUE(confq_test::AnswerResult(CONFQ_ARG_QUESTION_YES));
        ASSERT_TRUE(sec_card::CardUntil([] { return NoteApp_state() == 2; })) << "the final note";
        InUi([&] {
            EXPECT_EQ(s_meo->note_attrs[2], ooc_ptr(TEXT_ID(c.text)));
            if (c.text == 1745)
                EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(s_meo->note_attrs2[2])), u"Dan");
        });
        Key(0xE003);
        ASSERT_TRUE(sec_card::CardUntil([] { return g_reported.seen > 0 && GenApp_LiveCount() == 0; }));
        EXPECT_EQ(g_reported.a2, MEO_RESULT_ERASED);
        EXPECT_EQ(g_reported.a3, c.emptied);
        EXPECT_EQ(SimUsed(), 0);
        EXPECT_TRUE(Erased(adn_card::OnCard(1)));
    }
    InUi([] { erase_test::Down(); });
}

}  // namespace merase_sim

TEST(MeraseSimCard, EraseOneThenAllOfTheSimOnTheCard) {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    dialog_test::UsePhoneExtras(extras);
    sec_card::Run(merase_sim::AdnCard(), merase_sim::Scenario);
}
