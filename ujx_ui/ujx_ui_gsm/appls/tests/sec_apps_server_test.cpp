// The code change and the security code entry against the real security
// server on the UI task, a test SIM server on resource 9 answering the
// server's PIN requests as each case gives; the server's records in a
// fresh data folder for each phone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor_app.h"
#include "note_panels.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "query_code_panel.h"
#include "sec_apps_fixture.h"
#include "sec_apps_steps.h"
#include "sec_change.h"
#include "sec_key.h"
#include "security_server.h"

namespace sec_apps_server_test {

namespace {

using namespace sec_apps_fixture;
using sec_apps_steps::Change;
using sec_apps_steps::Key;
using sec_apps_steps::Notify;
using sec_apps_steps::Typed;

std::uint8_t StartupReason() { return 0; }
std::uint8_t MtcState() { return 3; }
std::uint8_t MtcTarget() { return 0; }
const SecurityServerSources kSources = {StartupReason, MtcState, MtcTarget};

// The phone: the data folder anew, the recorders and the test SIM server,
// the real server told that the SIM asks for the PIN (its SIM state 20),
// the idle editor and both applications started.
void Phone() {
    security_server_sources_set(&kSources);
    SimScript().clear();
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        Recorders({SEC_CHANGE_OBJECT, SEC_KEY_OBJECT, ZN_OBJ_SECURITY_SERV}, true);
        ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr);
        CM_ComMgr_UpdateSubscriptions();
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t pin_required[] = {0, 0xEF, 0x01, 0x02};
        std::memcpy(m, pin_required, sizeof pin_required);
        CM_ComMgr_SendInd(rec::Object(kSim), m);
    });
    Settle();
    sec_apps_steps::StartApps();
    Settle();
    Forget();
}

void End() { sec_apps_steps::EndApps(); }

void Select(std::uint16_t item) { sec_apps_steps::Select(kMenu, item); }
void Entered(const char16_t* text) { sec_apps_steps::Entered(Change(), text); }

std::vector<const ucs2_char*> NoteTexts() {
    std::vector<const ucs2_char*> out;
    for (const NoteSeen& n : Notes()) out.push_back(n.text);
    return out;
}

// A SIM request {tid, id, code id, 0, codes...} as the server sends it,
// its tid left out of the comparison.
Bytes SimCode(std::uint8_t id, std::uint8_t code_id, std::size_t length, const char* first = nullptr,
              const char* second = nullptr) {
    Bytes b(length, 0);
    b[1] = id, b[2] = code_id;
    if (first) std::memcpy(b.data() + 4, first, std::strlen(first));
    if (second) std::memcpy(b.data() + 13, second, std::strlen(second));
    return b;
}
std::vector<Bytes> SimSeen() {
    std::vector<Bytes> out = SimRequests();
    for (Bytes& b : out)
        if (!b.empty()) b[0] = 0;
    return out;
}

// The security code: a wrong old code is refused by the server (1781, the
// old code asked again), the default code taken, the new code stored: the
// next change takes it as the old code and no longer the default.
void SecurityCodeThroughTheServer() {
    Phone();
    ASSERT_EQ(Change()->state, SEC_CHANGE_IDLE) << "SIM state 20: the PIN in use";
    EXPECT_EQ(Change()->code_in_use, SEC_CODE_PIN);
    Select(SEC_CHANGE_ITEM_SECURITY);
    Entered(u"11111");
    EXPECT_EQ(NoteTexts(), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_WRONG)});
    ASSERT_EQ(Change()->state, SEC_CHANGE_OLD_SECURITY_ENTRY);
    Forget();
    Entered(u"40716");
    ASSERT_EQ(Change()->state, SEC_CHANGE_NEW_SECURITY_ENTRY);
    Entered(u"1234");
    EXPECT_EQ(NoteTexts(), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_WRONG)});
    Forget();
    Entered(u"12345");
    Entered(u"12345");
    EXPECT_EQ(NoteTexts(), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_SECURITY_CHANGED)});
    Notify(Change(), SEC_CHANGE_NOTE_ENDED);
    ASSERT_EQ(Change()->state, SEC_CHANGE_IDLE);
    EXPECT_TRUE(SimRequests().empty()) << "the security code is the server's own";

    Forget();
    Select(SEC_CHANGE_ITEM_SECURITY);
    Entered(u"40716");
    EXPECT_EQ(NoteTexts(), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_WRONG)}) << "the default no more";
    Forget();
    Entered(u"12345");
    EXPECT_TRUE(NoteTexts().empty());
    EXPECT_EQ(Change()->state, SEC_CHANGE_NEW_SECURITY_ENTRY);
    Notify(Change(), QUERY_CODE_NOTIFY_LEAVE);
    EXPECT_EQ(Change()->state, SEC_CHANGE_IDLE);
    End();
}

// The PIN with its request off (the SIM's state 14): note 2395, no code
// asked; a PIN2 change the SIM refuses as blocked (status 4, cause 8): note
// 2387 and the PUK2 entry; the PUK2 with the new PIN2 to the SIM, taken:
// note 1780.
void PinCodesThroughTheServer() {
    Phone();
    SimScript() = {{{T, 0x0A, 0x01, 14}}};
    Select(SEC_CHANGE_ITEM_PIN);
    EXPECT_EQ(SimSeen(), (std::vector<Bytes>{SimCode(0x09, 0x01, 4)}));
    EXPECT_EQ(NoteTexts(), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_REQUEST_OFF)});
    EXPECT_EQ(Change()->state, SEC_CHANGE_WARNING_NOTE);
    Notify(Change(), SEC_CHANGE_NOTE_ENDED);
    ASSERT_EQ(Change()->state, SEC_CHANGE_IDLE);

    Forget();
    SimScript() = {{{T, 0x0A, 0x02, 2}}, {{T, 0x04, 0x02, 4}}, {{T, 0x08, 0x02, 1}}};
    Select(SEC_CHANGE_ITEM_PIN2);
    ASSERT_EQ(Change()->state, SEC_CHANGE_OLD_CODE_ENTRY);
    Entered(u"1234");
    Entered(u"5678");
    Entered(u"5678");
    EXPECT_EQ(NoteTexts(), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_PIN2_BLOCKED)});
    ASSERT_EQ(Change()->state, SEC_CHANGE_PUK2_ENTRY);
    Entered(u"12345678");
    Entered(u"4321");
    Entered(u"4321");
    EXPECT_EQ(SimSeen(), (std::vector<Bytes>{SimCode(0x09, 0x02, 4), SimCode(0x03, 0x02, 22, "1234", "5678"),
                                             SimCode(0x07, 0x02, 22, "12345678", "4321")}));
    EXPECT_EQ(NoteTexts(), (std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_PIN2_BLOCKED), Id(SEC_CHANGE_TXT_ACCEPTED)}));
    EXPECT_EQ(Change()->state, SEC_CHANGE_IDLE);
    End();
}

// The key sequences: a PIN change the SIM takes (2393), a PUK the SIM
// refuses as blocked (status 5: cause 8, no note), a PUK2 likewise (2390).
void KeySequencesThroughTheServer() {
    Phone();
    struct Case {
        const char16_t* typed;
        Bytes sim;
        Bytes answer;
        const ucs2_char* note;
    };
    const Case cases[] = {
        {u"**04*1234*4321*4321#", SimCode(0x03, 0x01, 22, "1234", "4321"), {T, 0x04, 0x01, 1},
         Id(SEC_KEY_TXT_PIN_CHANGED)},
        {u"**05*12345678*4321*4321#", SimCode(0x07, 0x01, 22, "12345678", "4321"), {T, 0x08, 0x01, 5}, nullptr},
        {u"**052*12345678*4321*4321#", SimCode(0x07, 0x02, 22, "12345678", "4321"), {T, 0x08, 0x02, 5},
         Id(SEC_KEY_TXT_PUK2_BLOCKED)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        Forget();
        SimScript() = {{c.answer}};
        Typed(c.typed);
        EXPECT_EQ(SimSeen(), std::vector<Bytes>{c.sim});
        if (c.note) {
            EXPECT_EQ(NoteTexts(), std::vector<const ucs2_char*>{c.note});
            Notify(Key(), SEC_KEY_NOTE_ENDED);
        } else {
            EXPECT_TRUE(NoteTexts().empty());
        }
        EXPECT_EQ(Key()->state, SEC_KEY_IDLE);
    }
    End();
}

}  // namespace

TEST(SecAppsWithTheServer, SecurityCodeThroughTheServer) { dialog_test::Run(SecurityCodeThroughTheServer); }
TEST(SecAppsWithTheServer, PinCodesThroughTheServer) { dialog_test::Run(PinCodesThroughTheServer); }
TEST(SecAppsWithTheServer, KeySequencesThroughTheServer) { dialog_test::Run(KeySequencesThroughTheServer); }

}  // namespace sec_apps_server_test
