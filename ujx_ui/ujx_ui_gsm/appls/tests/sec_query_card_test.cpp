// The security code query with the real security server over the real SIM
// server on the emulator's test card (sec_card_fixture.h): the card asks for
// its PIN, counts the wrong ones, blocks the PIN at the last and takes its
// unblocking key with a new PIN; what the query shows is checked against
// what the card holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "note_panels.h"
#include "panel_app.h"
#include "query_code_panel.h"
#include "sec_apps_steps.h"
#include "sec_card_fixture.h"
#include "sec_query.h"
#include "security_server.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"

namespace sec_query_card_test {

namespace {

using namespace sec_card;

std::uint8_t StartupReason() { return 0; }
std::uint8_t MtcState() { return 3; }
std::uint8_t MtcTarget() { return 0; }
const SecurityServerSources kSources = {StartupReason, MtcState, MtcTarget};

SecQuery* App() { return sec_query_get(); }
std::uint8_t State() {
    return InUiValue([] { return App()->state; });
}
std::uint16_t Prompt() {
    return InUiValue([] { return App()->prompt; });
}
bool EntryOpen() {
    return CardUntil([] { return InUiValue([] { return App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; }); });
}
// The new PIN2's entry, which gives way to its confirmation's: open as
// releasable.
bool ReleasableEntryOpen() {
    return CardUntil([] { return InUiValue([] { return App()->panel_state == SM_PANEL_OPEN_RELEASABLE; }); });
}
// Until the query is in `state` (the card's answer has come back).
bool StateBecomes(std::uint8_t state) {
    return CardUntil([state] { return State() == state; });
}

void Typed(const char16_t* text) { sec_apps_steps::Entered(App(), text); }
void Notify(std::uint16_t code) { sec_apps_steps::Notify(App(), code); }
void NoteEnded() { sec_apps_steps::Notify(App(), 0x41); }

using sec_apps_steps::Notes;

void Make() {
    ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr);
    sec_queryApplication_create(SEC_QUERY_OBJECT);
    ASSERT_NE(App(), nullptr);
    ooc_send0(App(), CL_START);
}

// The card asks for its PIN (CHV1 enabled, 1234): the mandatory entry opens
// with prompt 2385 and nothing reached the card; the back keys do not leave
// it. Three digits go nowhere but to the error tone.
// Each wrong PIN costs the card an attempt and shows 1781 and the entry
// again; the third blocks the PIN on the card: 1781, 1698 and the PUK entry
// (2943). No back key leaves the PUK entry; a PUK of 7 or 9 digits stays in
// the query (1781), a wrong one of 8 costs the card an unblocking attempt
// (1781, the PUK entry again). The card's unblocking key, a new PIN and a
// confirmation that differs (1782, back to the new PIN), then the new PIN
// twice: the card takes it (its PIN the new one, the attempts of both codes
// back) and the wait note 1780 ends the query.
void PinOnTheCard() {
    security_server_sources_set(&kSources);
    PhoneUp({SEC_QUERY_OBJECT, ZN_OBJ_SECURITY_SERV}, Make);
    ASSERT_TRUE(EntryOpen()) << "the card's PIN request";
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);
    EXPECT_EQ(Prompt(), SEC_QUERY_TXT_PIN);
    EXPECT_EQ(CodeOnCard(SIM_CHV1).attempts, 3u);
    service_recorder::reset();
    for (std::uint16_t back : {QUERY_CODE_NOTIFY_BACK, QUERY_CODE_NOTIFY_LEAVE}) Notify(back);
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY) << "the mandatory entry stays";
    EXPECT_TRUE(Notes().empty());

    InUi([] { rec::Clear(); });
    Typed(u"123");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);
    EXPECT_TRUE(Notes().empty()) << "three digits are no PIN";
    EXPECT_EQ(InUiValue([] { return rec::Messages(kTone).size(); }), 1u) << "the error tone";
    EXPECT_EQ(CodeOnCard(SIM_CHV1).attempts, 3u);

    for (const char16_t* wrong : {u"1111", u"2222"}) {
        Typed(wrong);
        ASSERT_TRUE(StateBecomes(SEC_QUERY_FAIL_NOTE));
        EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 1781"}));
        NoteEnded();
        ASSERT_TRUE(EntryOpen());
        EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);
        EXPECT_EQ(Prompt(), SEC_QUERY_TXT_PIN);
    }
    EXPECT_EQ(CodeOnCard(SIM_CHV1).attempts, 1u);

    Typed(u"3333");
    ASSERT_TRUE(StateBecomes(SEC_QUERY_FAIL_NOTE_PIN));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 1781"}));
    EXPECT_EQ(CodeOnCard(SIM_CHV1).attempts, 0u);
    NoteEnded();
    EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 1698"}));
    EXPECT_EQ(State(), SEC_QUERY_FAIL_NOTE);
    NoteEnded();
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(State(), SEC_QUERY_UNBLOCK_ENTRY);
    EXPECT_EQ(Prompt(), SEC_QUERY_TXT_PUK);

    // Nothing leaves the PUK entry; a PUK of 7 or 9 digits goes no further
    // than the query (1781, the PUK entry again, no attempt spent on the
    // card).
    for (std::uint16_t back : {QUERY_CODE_NOTIFY_BACK, QUERY_CODE_NOTIFY_LEAVE}) Notify(back);
    EXPECT_EQ(State(), SEC_QUERY_UNBLOCK_ENTRY);
    EXPECT_TRUE(Notes().empty());
    for (const char16_t* puk : {u"1234567", u"123456789"}) {
        Typed(puk);
        ASSERT_TRUE(EntryOpen());
        EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 1781"}));
        EXPECT_EQ(State(), SEC_QUERY_UNBLOCK_ENTRY);
    }
    EXPECT_EQ(CodeOnCard(SIM_UNBLOCK_CHV1).attempts, 10u);

    // A wrong PUK costs the card an unblocking attempt: 1781 and the PUK
    // entry again.
    Typed(u"87654321");
    Typed(u"4321");
    Typed(u"4321");
    ASSERT_TRUE(CardUntil([] { return CodeOnCard(SIM_UNBLOCK_CHV1).attempts == 9; }));
    ASSERT_TRUE(CardUntil([] { return !service_recorder::requests(UI_SERVICE_NOTES).empty(); }));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 1781"}));
    EXPECT_EQ(State(), SEC_QUERY_FAIL_NOTE);
    NoteEnded();
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(State(), SEC_QUERY_UNBLOCK_ENTRY);
    EXPECT_EQ(Prompt(), SEC_QUERY_TXT_PUK);
    EXPECT_EQ(CodeOnCard(SIM_CHV1).value, "1234") << "the card's PIN as it was";

    Typed(u"12345678");
    ASSERT_TRUE(EntryOpen());
    Typed(u"4321");
    ASSERT_TRUE(EntryOpen());
    // A confirmation that differs: 1782, back to the new PIN.
    Typed(u"1111");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 1782"}));
    EXPECT_EQ(State(), SEC_QUERY_NEW_CODE_ENTRY);
    EXPECT_EQ(CodeOnCard(SIM_UNBLOCK_CHV1).attempts, 9u);
    Typed(u"4321");
    ASSERT_TRUE(EntryOpen());
    Typed(u"4321");
    ASSERT_TRUE(StateBecomes(SEC_QUERY_IDLE));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"wait 1780"}));
    EXPECT_TRUE(CardUntil([] { return InUiValue([] { return App()->panel_state == SM_PANEL_NONE; }); }));
    const CardCode pin = CodeOnCard(SIM_CHV1);
    EXPECT_EQ(pin.value, "4321");
    EXPECT_EQ(pin.attempts, 3u);
    EXPECT_EQ(CodeOnCard(SIM_UNBLOCK_CHV1).attempts, 10u) << "the right unblocking key gives its attempts back";
    security_server_sources_set(nullptr);
}

// An application asks for the PIN2 (the security server asks the card for
// its state; the query opens the entry, 2386). The card's PIN2 has one
// attempt left: a wrong one blocks it on the card (1781, 2387, the PUK2
// entry, 2391); a PUK2 of 7 digits stays in the query; the card's PUK2,
// the new PIN2 (2286) and its confirmation (2959) unblock it on the card,
// and the application's request is answered done.
bool Requested(std::uint8_t id) {
    return InUiValue([id] {
        for (const rec::Message& m : rec::Messages(kMtc))
            if (m.payload.size() >= 2 && m.payload[1] == id) return true;
        return false;
    });
}
void Pin2OnTheCard() {
    security_server_sources_set(&kSources);
    PhoneUp({SEC_QUERY_OBJECT, ZN_OBJ_SECURITY_SERV}, Make);
    ASSERT_TRUE(CardReported());
    InUi([] {
        rec::Clear();
        rec::SendFrom(rec::Object(kMtc), ZN_SECURITY, ZN_OBJ_SECURITY_SERV, {1, SEC_CODE_GET_REQ, SEC_CODE_PIN2, 0});
    });
    ASSERT_TRUE(EntryOpen()) << "the PIN2 entry";
    EXPECT_EQ(Prompt(), SEC_QUERY_TXT_PIN2);
    service_recorder::reset();

    Typed(u"1111");
    ASSERT_TRUE(StateBecomes(SEC_QUERY_FAIL_NOTE_PIN2));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 1781"}));
    EXPECT_EQ(CodeOnCard(SIM_CHV2).attempts, 0u);
    NoteEnded();
    EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 2387"}));
    NoteEnded();
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(State(), SEC_QUERY_PUK2_ENTRY);
    EXPECT_EQ(Prompt(), SEC_QUERY_TXT_PUK2);

    Typed(u"1234567");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(State(), SEC_QUERY_PUK2_ENTRY);
    Typed(u"87654321");
    ASSERT_TRUE(ReleasableEntryOpen());
    EXPECT_EQ(State(), SEC_QUERY_NEW_PIN2_ENTRY);
    EXPECT_EQ(Prompt(), SEC_QUERY_TXT_NEW_PIN2);
    Typed(u"2468");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(State(), SEC_QUERY_NEW_PIN2_CONFIRM);
    EXPECT_EQ(Prompt(), SEC_QUERY_TXT_CONFIRM_PIN2);
    EXPECT_EQ(CodeOnCard(SIM_UNBLOCK_CHV2).attempts, 10u) << "nothing reached the card yet";
    Typed(u"2468");
    ASSERT_TRUE(CardUntil([] { return Requested(SEC_CODE_GET_DONE_RESP); })) << "the application's request answered";
    EXPECT_TRUE(StateBecomes(SEC_QUERY_IDLE));
    const CardCode pin2 = CodeOnCard(SIM_CHV2);
    EXPECT_EQ(pin2.value, "2468");
    EXPECT_EQ(pin2.attempts, 3u);
    EXPECT_EQ(CodeOnCard(SIM_UNBLOCK_CHV2).attempts, 10u);
    security_server_sources_set(nullptr);
}

}  // namespace

TEST(SecQueryWithTheCard, ThePin2BlockedOnTheCardAndUnblockedWithThePuk2) {
    simcard::Card card = TestCard(false);
    card.chv2_attempts = 1;
    sec_card::Run(card, Pin2OnTheCard);
}
TEST(SecQueryWithTheCard, ThePinCountedBlockedAndUnblockedByTheCard) {
    sec_card::Run(TestCard(true), PinOnTheCard);
}

}  // namespace sec_query_card_test
