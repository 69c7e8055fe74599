// The code change and the security code entry with the real security
// server over the real SIM server on the emulator's test card
// (sec_card_fixture.h): the card answers the PIN request's state, counts
// the wrong PIN2s, blocks the PIN2 and takes its unblocking key, and changes
// and unblocks its codes from the idle screen's key sequences; what the
// applications show is checked against what the card holds afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor_app.h"
#include "note_panels.h"
#include "panel_app.h"
#include "query_code_panel.h"
#include "sec_card_fixture.h"
#include "sec_apps_steps.h"
#include "sec_change.h"
#include "sec_key.h"
#include "security_server.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"

namespace sec_apps_card_test {

namespace {

using namespace sec_card;
using sec_apps_steps::Change;
using sec_apps_steps::Key;
using sec_apps_steps::Notify;
using sec_apps_steps::Typed;

std::uint8_t StartupReason() { return 0; }
std::uint8_t MtcState() { return 3; }
std::uint8_t MtcTarget() { return 0; }
const SecurityServerSources kSources = {StartupReason, MtcState, MtcTarget};

std::uint8_t ChangeState() {
    return InUiValue([] { return Change()->state; });
}
std::uint8_t KeyState() {
    return InUiValue([] { return Key()->state; });
}

void MakeServer() { ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr); }

// The phone: the SIM server reads the card and reports it to the security
// server; then the idle editor and both applications, started.
void Phone() {
    security_server_sources_set(&kSources);
    PhoneUp({SEC_CHANGE_OBJECT, SEC_KEY_OBJECT, ZN_OBJ_SECURITY_SERV}, MakeServer);
    ASSERT_TRUE(CardReported()) << "the card's data reported to the security server";
    sec_apps_steps::StartApps();
    ASSERT_TRUE(CardUntil([] { return ChangeState() == SEC_CHANGE_IDLE; }));
    rec::Clear();
    service_recorder::reset();
}

void End() { sec_apps_steps::EndApps(); }

void Select(std::uint16_t item) { sec_apps_steps::Select(kMenu, item); }
void Entered(const char16_t* text) { sec_apps_steps::Entered(Change(), text); }

// The texts of the notes that reached the notes service since the last
// look.
std::vector<const ucs2_char*> NoteTexts() {
    std::vector<const ucs2_char*> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        const auto* p = ooc_as<const AttrWord>(m.a2);
        out.push_back(p ? reinterpret_cast<const ucs2_char*>(static_cast<std::uintptr_t>(p[2])) : nullptr);
    }
    service_recorder::reset();
    return out;
}
const ucs2_char* Id(std::uint16_t text) { return TEXT_ID(text); }
std::vector<const ucs2_char*> Texts(std::initializer_list<std::uint16_t> ids) {
    std::vector<const ucs2_char*> out;
    for (std::uint16_t id : ids) out.push_back(Id(id));
    return out;
}
// Until a note has reached the notes service (the card's answer has come
// back); the notes.
std::vector<const ucs2_char*> NotesOnceShown() {
    EXPECT_TRUE(CardUntil([] { return !service_recorder::requests(UI_SERVICE_NOTES).empty(); }));
    return NoteTexts();
}

// The card with its PIN request off: the PIN item shows 2395, nothing is
// asked. Its PIN2 with 2 attempts: a wrong old PIN2 costs the card one
// (1781, the old PIN2 asked again); the next blocks the PIN2 on the card
// (2387, the PUK2 entry); the card's PUK2 with the new PIN2 twice: 1780, the
// card's PIN2 the new one with 3 attempts again.
void PinCodesOnTheCard() {
    Phone();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Select(SEC_CHANGE_ITEM_PIN);
    EXPECT_EQ(NotesOnceShown(), Texts({SEC_CHANGE_TXT_REQUEST_OFF}));
    EXPECT_EQ(ChangeState(), SEC_CHANGE_WARNING_NOTE);
    Notify(Change(), SEC_CHANGE_NOTE_ENDED);
    ASSERT_EQ(ChangeState(), SEC_CHANGE_IDLE);

    Select(SEC_CHANGE_ITEM_PIN2);
    ASSERT_TRUE(CardUntil([] { return ChangeState() == SEC_CHANGE_OLD_CODE_ENTRY; }));
    EXPECT_TRUE(NoteTexts().empty());
    Entered(u"1111");
    Entered(u"2468");
    Entered(u"2468");
    EXPECT_EQ(NotesOnceShown(), Texts({SEC_CHANGE_TXT_WRONG}));
    EXPECT_EQ(CodeOnCard(SIM_CHV2).attempts, 1u);
    Notify(Change(), SEC_CHANGE_NOTE_ENDED);
    ASSERT_TRUE(CardUntil([] { return ChangeState() == SEC_CHANGE_OLD_CODE_ENTRY; }));

    Entered(u"2222");
    Entered(u"2468");
    Entered(u"2468");
    EXPECT_EQ(NotesOnceShown(), Texts({SEC_CHANGE_TXT_PIN2_BLOCKED}));
    EXPECT_EQ(CodeOnCard(SIM_CHV2).attempts, 0u);
    ASSERT_TRUE(CardUntil([] { return ChangeState() == SEC_CHANGE_PUK2_ENTRY; }));
    Entered(u"87654321");
    Entered(u"4321");
    Entered(u"4321");
    EXPECT_EQ(NotesOnceShown(), Texts({SEC_CHANGE_TXT_ACCEPTED}));
    EXPECT_TRUE(CardUntil([] { return ChangeState() == SEC_CHANGE_IDLE; }));
    const CardCode pin2 = CodeOnCard(SIM_CHV2);
    EXPECT_EQ(pin2.value, "4321");
    EXPECT_EQ(pin2.attempts, 3u);
    EXPECT_EQ(CodeOnCard(SIM_UNBLOCK_CHV2).attempts, 10u);
    EXPECT_EQ(CodeOnCard(SIM_CHV1).value, "1234") << "the PIN untouched";
    End();
}

struct KeyCase {
    const char16_t* typed;
    std::uint16_t note;
    unsigned code;
    const char* value;  // the code on the card afterwards
    unsigned attempts;
};
void KeySequences(std::initializer_list<KeyCase> cases) {
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        Typed(c.typed);
        EXPECT_EQ(NotesOnceShown(), Texts({c.note}));
        Notify(Key(), SEC_KEY_NOTE_ENDED);
        EXPECT_TRUE(CardUntil([] { return KeyState() == SEC_KEY_IDLE; }));
        const CardCode code = CodeOnCard(c.code);
        EXPECT_EQ(code.value, c.value);
        EXPECT_EQ(code.attempts, c.attempts);
    }
}

// The key sequences on a card with its PIN request off: the PIN change is
// refused (2395), the card's PIN untouched; the PIN2 changed with the
// card's PIN2 (2389); a wrong PUK2 at the card's last unblocking attempt
// blocks it on the card (2390).
void KeySequencesRequestOff() {
    Phone();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    KeySequences({
        {u"**04*1234*4321*4321#", SEC_KEY_TXT_REQUEST_OFF, SIM_CHV1, "1234", 3},
        {u"**042*5678*8765*8765#", SEC_KEY_TXT_PIN2_CHANGED, SIM_CHV2, "8765", 3},
        {u"**052*12345678*4321*4321#", SEC_KEY_TXT_PUK2_BLOCKED, SIM_UNBLOCK_CHV2, "87654321", 0},
    });
    EXPECT_EQ(CodeOnCard(SIM_CHV2).value, "8765") << "the PIN2 as it was";
    End();
}

// With the PIN request on and the PIN given: the PIN changed (2393, the
// card's PIN the new one); the old PIN again is wrong on the card (1781,
// an attempt spent); the new one changes it back (the attempts 3 again). A
// wrong PUK costs the card an unblocking attempt (1781); the card's PUK
// with a new PIN gives the card that PIN (1780).
void KeySequencesRequestOn() {
    Phone();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    PinVerified("1234");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    rec::Clear();
    KeySequences({
        {u"**04*1234*4321*4321#", SEC_KEY_TXT_PIN_CHANGED, SIM_CHV1, "4321", 3},
        {u"**04*1234*5555*5555#", SEC_KEY_TXT_WRONG, SIM_CHV1, "4321", 2},
        {u"**04*4321*1234*1234#", SEC_KEY_TXT_PIN_CHANGED, SIM_CHV1, "1234", 3},
        {u"**05*87654321*2580*2580#", SEC_KEY_TXT_WRONG, SIM_UNBLOCK_CHV1, "12345678", 9},
        {u"**05*12345678*2580*2580#", SEC_KEY_TXT_UNBLOCKED, SIM_CHV1, "2580", 3},
    });
    End();
}

}  // namespace

TEST(SecAppsWithTheCard, PinRequestOffAndThePin2BlockedAndUnblockedOnTheCard) {
    simcard::Card card = TestCard(false);
    card.chv2_attempts = 2;
    sec_card::Run(card, PinCodesOnTheCard);
}
TEST(SecAppsWithTheCard, KeySequencesWithThePinRequestOff) {
    simcard::Card card = TestCard(false);
    card.unblock_chv2_attempts = 1;
    sec_card::Run(card, KeySequencesRequestOff);
}
TEST(SecAppsWithTheCard, KeySequencesChangeTheCardsPin) { sec_card::Run(TestCard(true), KeySequencesRequestOn); }

}  // namespace sec_apps_card_test
