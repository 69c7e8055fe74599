// The download, appearance and security pages, the check of a set, the
// reset of all sets and the settings-access limiter on a running UI task
// with the panel server and the WAP settings store on a fresh data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "SimConfig.h"
#include "brsett.h"
#include "dialog_harness.h"
#include "dialogs_fixture.h"
#include "object_recorder.h"
#include "os_mem.h"
#include "sett_dialogs.h"
#include "sett_store.h"
#include "settings_recorder.h"
#include "text.h"
#include "user_setting.h"
#include "wapsett_records.h"
#include "wapsett_store.h"
#include "wapsett_test_store.h"
#include "wim_manager_if.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"

namespace dialogs_pages_test {

namespace {

using namespace dialog_test;
namespace st = settings_test;

constexpr std::uint16_t kDown = 0xE008, kLeftKey = 0xE003, kBackKey = 0xE004;

// The WIM manager's place (object 0x6B) taken by a double: it records the
// requests {event, caller, argument} and answers the caller at once with
// the value set (1 unless set), or holds the request (-1) until answered.
struct WimManagerRequest {
    std::uint16_t event;
    void* caller;
    OocWord argument;
};
std::vector<WimManagerRequest> g_wim_requests;
int g_wim_answer = 1;
void* g_wim_held = nullptr;
OocWord WimRequest(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    void* caller = ooc_as<void>(a1);
    g_wim_requests.push_back({id, caller, id == WIM_MANAGER_CERT_SETTINGS ? a2 : 0});
    if (!caller) return 0;
    if (g_wim_answer < 0) {
        g_wim_held = caller;
        return 1;
    }
    ooc_send1(caller, WIM_MANAGER_ANSWER, static_cast<OocWord>(g_wim_answer));
    return 1;
}
const OocEvent kWimEvents[] = {{WIM_MANAGER_WIM_SETTINGS, WimRequest}, {WIM_MANAGER_CERT_SETTINGS, WimRequest}, {0, nullptr}};
const OocClass kWimClass = {&kWimClass, &Object_Class, kWimEvents, 2, sizeof(ConnLayer), "WimManagerDouble"};
ConnLayer g_wim_double{&kWimClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
// In the UI task: the double registered in the manager's place, its record
// cleared.
void WimManager_ResetForTest() {
    if (void* m = WimManager_Get(); m && m != &g_wim_double && CM_ComMgr_Record(m)) CM_ComMgr_Unregister(m);
    if (!CM_ComMgr_Record(&g_wim_double)) CM_ComMgr_Register(&g_wim_double, WIM_MANAGER_OBJECT, 0);
    g_wim_requests.clear();
    g_wim_answer = 1;
    g_wim_held = nullptr;
}
std::vector<WimManagerRequest>& WimManager_Requests() { return g_wim_requests; }
void WimManager_AnswerWithForTest(int value) { g_wim_answer = value; }
bool WimManager_AnswerForTest(OocWord value) {
    void* caller = g_wim_held;
    if (!caller) return false;
    g_wim_held = nullptr;
    ooc_send1(caller, WIM_MANAGER_ANSWER, value);
    return true;
}

void Start() {
    dialogs_test::Start([] {
        WimManager_ResetForTest();
        confq_test::Mark();
    });
}
using dialogs_test::Choose;
using dialogs_test::CloseNote;
using dialogs_test::LastNote;
using dialogs_test::Leave;
using dialogs_test::NotesShown;
std::uint16_t Env(std::uint16_t readId) {
    std::uint16_t v = 0;
    InUi([&] { v = EnvSett_GetValue(readId); });
    return v;
}

struct PageEnd {
    int calls = 0;
    std::uint8_t result = 0xFF;
};
PageEnd g_page;
void PageDone(void*, std::uint8_t result) {
    ++g_page.calls;
    g_page.result = result;
}

// ---- The address check ----

TEST(BrowserSettIp, TheAddressCheck) {
    const struct {
        const char16_t* text;
        bool valid;
    } cases[] = {
        {u"127.0.0.1", true},       {u"1.0.0.0", true},         {u"255.255.255.255", true},
        {u"10.0.0.255", true},      {u"0.1.2.3", false},        {u"256.1.1.1", false},
        {u"1.256.1.1", false},      {u"1.1.1.256", false},      {u"1.2.3", false},
        {u"1.2.3.4.5", false},      {u"", false},               {u"1.2.3.", false},
        {u"a.b.c.d", false},        {u"1..2.3", false},         {u"1.2.3.4x", false},
        {u"0001.2.3.4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(BrowserSett_IsValidIp(reinterpret_cast<const ucs2_char*>(c.text)), c.valid);
    }
    EXPECT_FALSE(BrowserSett_IsValidIp(nullptr));
}

// ---- Download and appearance ----

// Choosing a value writes it and shows its note, the current value too;
// the note acknowledged ends the page with 1, back with 0.
void DownloadChoices() {
    Start();
    EXPECT_EQ(Env(7), 1u) << "on by default";
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;
        int note;
        std::uint16_t value;
        std::uint8_t result;
    };
    const Case cases[] = {
        {"the current value again", {kLeftKey}, 1356, 1, 1},
        {"off", {kDown, kLeftKey}, 1357, 0, 1},
        {"back", {kBackKey}, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InUi([] { st::Clear(); });
        g_page = PageEnd{};
        InUi([] { BrowserSett_DownloadSettings_Start(Caller(), PageDone); });
        Settle();
        for (std::uint16_t k : c.keys) Key(k);
        Settle();
        if (c.note > 0) {
            EXPECT_EQ(LastNote(), c.note);
            EXPECT_EQ(g_page.calls, 0);
            CloseNote();
        } else {
            EXPECT_EQ(NotesShown(), 0u);
        }
        EXPECT_EQ(Env(7), c.value);
        EXPECT_EQ(g_page.calls, 1);
        EXPECT_EQ(g_page.result, c.result);
    }
}

void AppearanceChoices() {
    Start();
    g_page = PageEnd{};
    InUi([] { BrowserSett_AppearanceSettings_Start(Caller(), PageDone); });
    InUi([] {
        const SettListBlock& b = SettListDeleg_Shown().back().block;
        EXPECT_EQ(b.items[0].text, TEXT_ID(3218)) << "the first off by default";
        EXPECT_EQ(b.items[1].text, TEXT_ID(3217)) << "the second on";
        EXPECT_EQ(b.flags & SETTLIST_FLAG_BACK, SETTLIST_FLAG_BACK);
    });
    // The second's current value again: written, its note shown.
    Choose(1);
    Settle();
    Key(kLeftKey);
    Settle();
    EXPECT_EQ(LastNote(), 3203);
    EXPECT_EQ(Env(3), 1u);
    CloseNote();
    InUi([] { EXPECT_EQ(SettListDeleg_Shown().back().block.selected, 1) << "the setting changed last focused"; });
    // The first switched on.
    Choose(0);
    Settle();
    Key(0xE007);
    Key(kLeftKey);
    Settle();
    EXPECT_EQ(LastNote(), 3206);
    EXPECT_EQ(Env(1), 1u);
    CloseNote();
    InUi([] {
        const SettListBlock& b = SettListDeleg_Shown().back().block;
        EXPECT_EQ(b.items[0].text, TEXT_ID(3219));
        EXPECT_EQ(b.selected, 0);
    });
    Leave(SETTLIST_BACK);
    EXPECT_EQ(g_page.result, 1);
}

TEST(BrowserSettPages, DownloadChoices) { dialog_test::Run(DownloadChoices); }
TEST(BrowserSettPages, AppearanceChoices) { dialog_test::Run(AppearanceChoices); }

// ---- Security ----

// The identity-module items go to the WIM manager; done brings the list
// back focused on the item, back leaves the page; the download item runs
// the download page.
void SecurityItems() {
    Start();
    g_page = PageEnd{};
    InUi([] { BrowserSett_Security_Start(Caller(), PageDone); });
    InUi([] {
        const SettListBlock& b = SettListDeleg_Shown().back().block;
        EXPECT_EQ(b.title, TEXT_ID(2110));
        EXPECT_EQ(b.items[3].value, SETT_ITEM_DOWNLOAD);
        EXPECT_EQ(b.items[3].second, TEXT_ID(3213));
    });
    Choose(SETT_ITEM_WIM_SETTINGS);
    InUi([] {
        ASSERT_EQ(WimManager_Requests().size(), 1u);
        EXPECT_EQ(WimManager_Requests()[0].event, WIM_MANAGER_CERT_SETTINGS);
        EXPECT_EQ(WimManager_Requests()[0].argument, 1u);
        EXPECT_EQ(SettListDeleg_Shown().back().block.selected, SETT_ITEM_WIM_SETTINGS);
    });
    Choose(SETT_ITEM_CERTIFICATES);
    InUi([] { EXPECT_EQ(WimManager_Requests().back().event, WIM_MANAGER_WIM_SETTINGS); });
    Choose(SETT_ITEM_DOWNLOAD);
    Settle();
    Key(kBackKey);
    Settle();
    EXPECT_EQ(g_page.calls, 1) << "back in the download page leaves";
    EXPECT_EQ(g_page.result, 0);

    g_page = PageEnd{};
    InUi([] {
        WimManager_AnswerWithForTest(-1);
        BrowserSett_Security_Start(Caller(), PageDone);
    });
    Choose(SETT_ITEM_WIM);
    const std::size_t lists = [] {
        std::size_t n = 0;
        InUi([&] { n = SettListDeleg_Shown().size(); });
        return n;
    }();
    InUi([] {
        EXPECT_EQ(WimManager_Requests().back().argument, 0u);
        EXPECT_TRUE(WimManager_AnswerForTest(0));
    });
    EXPECT_EQ(g_page.calls, 1);
    EXPECT_EQ(g_page.result, 0);
    InUi([&] { EXPECT_EQ(SettListDeleg_Shown().size(), lists); });
}

TEST(BrowserSettPages, SecurityItems) { dialog_test::Run(SecurityItems); }

// ---- The check of a set ----

std::vector<SettValidAnswer> g_answers;
OocWord ValidAnswer(int, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    if (id == SETT_VALID_ANSWER) g_answers.push_back(*ooc_as<const SettValidAnswer>(a1));
    return 0;
}

// Set 0 of the defaults passes; set 5 (the fallback: no name, GPRS without
// a gateway) has bits 1 and 2; asked to, the note of the lowest bit shows
// first and the answer carries its result.
void TheCheckOfASet() {
    Start();
    struct Case {
        const char* name;
        SettValidRequest request;
        std::uint16_t problems;
        std::uint8_t status;
        int note;
    };
    const Case cases[] = {
        {"set 0", {0, 0, 0xFF, 0, 0}, 0, 1, -1},
        {"set 5", {0, 5, 0xFF, 0, 0}, 3, 0, -1},
        {"set 5 without its name", {0, 5, 0xFF, 1, 0}, 2, 0, -1},
        {"set 0 as a GPRS set", {0, 0, SETT_BEARER_GPRS, 0, 0}, 0, 1, -1},
        {"set 5 with its notes", {0xFF, 5, 0xFF, 0, 0}, 3, 0, 1294},
        {"an unknown type: the store's 48", {0, 0, 0xFF, 0, 7}, 0, 253, -1},
        {"a set out of range: 49", {0, 10, 0xFF, 0, 0}, 0, 254, -1},
        {"bearer 3: read, not checked", {0, 5, 3, 1, 0}, 0, 1, -1},
        {"an invalid bearer: 50", {0, 0, 5, 1, 0}, 0, 255, -1},
        {"bearer 240, without a record: 5", {0, 0, 240, 1, 0}, 0, 252, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_answers.clear();
        InUi([] { st::Clear(); });
        static SettValidRequest request;
        request = c.request;
        static void* deleg = nullptr;
        InUi([] {
            object_recorder::SetHooks(nullptr, ValidAnswer);
            deleg = SettValidDeleg_Create(st::Object(st::kBrowser));
            ooc_send1(deleg, SETT_VALID_REQUEST, ooc_ptr(&request));
        });
        ASSERT_TRUE(SettleUntil([&] { return !g_answers.empty() || NotesShown() > 0; }));
        if (c.note > 0) {
            EXPECT_EQ(LastNote(), c.note);
            EXPECT_TRUE(g_answers.empty());
            CloseNote();
        }
        ASSERT_EQ(g_answers.size(), 1u);
        EXPECT_EQ(g_answers[0].problems, c.problems);
        EXPECT_EQ(g_answers[0].status, c.status);
        if (c.note > 0) EXPECT_EQ(g_answers[0].noteResult, 1);
        InUi([] {
            ooc_send0(deleg, SETT_VALID_END);
            object_recorder::SetHooks(nullptr, nullptr);
        });
    }
}

TEST(SettValidDeleg, TheCheckOfASet) { dialog_test::Run(TheCheckOfASet); }

// ---- Reset ----

int g_resets = 0;
void ResetDone(void*) { ++g_resets; }

void TheResetOfAllSets() {
    Start();
    // The questions are answered with their "OK" (key A), as the user would.
    // Nothing provisioned: a note, no question.
    g_resets = 0;
    InUi([] { BrsettDelete_Start(Caller(), 9, ResetDone); });
    EXPECT_EQ(LastNote(), 1397);
    EXPECT_EQ(confq_test::Asked(), 0);
    CloseNote();
    EXPECT_EQ(g_resets, 1);
    // Set 0 provisioned and renamed: after the confirmation it is the default
    // again, flags 3.
    InUi([] {
        std::uint8_t set[SETT_SET_BYTES];
        ASSERT_EQ(SettStore_ReadSet(0, 0, set), 0);
        set[SETT_SET_FLAGS] |= WAPSETT_FLAG_PROVISIONED;
        ASSERT_EQ(SettStore_WriteSet(0, 0, set), 0);
        const ucs2_char name[] = {'M', 'i', 'n', 'e', 0};
        ASSERT_EQ(SettStore_WriteString(SettWord(set + SETT_SET_NAME), name, 20), 0);
    });
    InUi([] { BrsettDelete_Start(Caller(), 9, ResetDone); });
    EXPECT_EQ(confq_test::Asked(), 1);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    EXPECT_EQ(LastNote(), 1374);
    CloseNote();
    EXPECT_EQ(g_resets, 2);
    InUi([] {
        std::uint8_t set[SETT_SET_BYTES];
        ASSERT_EQ(SettStore_ReadSet(0, 0, set), 0);
        EXPECT_EQ(set[SETT_SET_FLAGS], 3);
        ucs2_char* name = SettStore_Name(0, 0);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"Inactive");
        os_block_dealloc(name);
    });
    // Declined: nothing changes.
    InUi([] {
        std::uint8_t set[SETT_SET_BYTES];
        ASSERT_EQ(SettStore_ReadSet(0, 0, set), 0);
        set[SETT_SET_FLAGS] |= WAPSETT_FLAG_PROVISIONED;
        ASSERT_EQ(SettStore_WriteSet(0, 0, set), 0);
        BrsettDelete_Start(Caller(), 9, ResetDone);
    });
    ASSERT_TRUE(confq_test::AnswerKeyB());
    EXPECT_TRUE(SettleUntil([] { return g_resets == 3; }));
    EXPECT_EQ(NotesShown(), 2u);
}

TEST(BrsettDelete, TheResetOfAllSets) { dialog_test::Run(TheResetOfAllSets); }

// ---- The access limiter ----

const char16_t* g_entered = u"";
OocWord EditorText(int slot, std::uint16_t id, OocWord, OocWord a2, OocWord a3) {
    if (slot != st::kEditor || id != 0x6053 || !a2) return 0;
    const std::u16string text(g_entered);
    const std::size_t n = std::min<std::size_t>(text.size(), a3);
    std::memcpy(ooc_as<char16_t>(a2), text.data(), n * 2);
    return n;
}

std::vector<std::uint16_t> EditorEvents() {
    std::vector<std::uint16_t> out;
    InUi([&] { out = st::EventIds(st::kEditor); });
    return out;
}

// While access is limited the set menu of type 0 is the locked one; only
// an entered sequence of six characters is read, and only the unlock
// sequence unlocks it.
void TheUnlockSequence() {
    Start();
    InUi([] {
        ASSERT_EQ(user_setting_set(1), 0);
        ASSERT_EQ(user_setting_field_set(19, 0, 0, 1), 0);
        SimSettingsUnlockSequenceSet("*#318#");
        LimitSettingsAccess_Delete();
        st::Clear();
        object_recorder::SetHooks(nullptr, EditorText);
    });
    void* limiter = nullptr;
    InUi([&] { limiter = LimitSettingsAccess_Get(); });
    ASSERT_NE(limiter, nullptr);
    EXPECT_EQ(EditorEvents(), std::vector<std::uint16_t>{0x6050});
    InUi([] {
        unsigned rows = 0;
        for (const SettListItem* i = BrowserSett_SetMenuItems(0, 0); i->text; ++i) ++rows;
        EXPECT_EQ(rows, 3u) << "locked";
    });
    struct Case {
        const char* name;
        const char16_t* entered;
        OocWord length;
        std::vector<std::uint16_t> events;
        bool unlocked;
    };
    const Case cases[] = {
        {"seven characters", u"*#3180#", 7, {}, false},
        {"five characters", u"*#31#", 5, {}, false},
        {"six, another code", u"*#319#", 6, {0x6053}, false},
        {"the unlock sequence", u"*#318#", 6, {0x6053, 0x6054, 0x6051}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InUi([&] {
            st::Clear();
            g_entered = c.entered;
            ooc_send(limiter, 0x605B, 0, c.length, 0);
        });
        EXPECT_EQ(EditorEvents(), c.events);
        bool unlocked = false;
        InUi([&] { unlocked = LimitSettingsAccess_IsUnlocked(); });
        EXPECT_EQ(unlocked, c.unlocked);
    }
    InUi([] {
        unsigned rows = 0;
        for (const SettListItem* i = BrowserSett_SetMenuItems(0, 0); i->text; ++i) ++rows;
        EXPECT_EQ(rows, 4u) << "unlocked: the full menu";
        object_recorder::SetHooks(nullptr, nullptr);
        LimitSettingsAccess_Delete();
    });
    // A sequence of the wrong form falls back to the default.
    for (const char* bad : {"*#31#", "*#31a#", "#*318#", "*#3188"}) {
        SimSettingsUnlockSequenceSet(bad);
        EXPECT_EQ(SimSettingsUnlockSequence(), "*#274#") << bad;
    }
}

TEST(LimitSettingsAccess, TheUnlockSequence) { dialog_test::Run(TheUnlockSequence); }

}  // namespace

}  // namespace dialogs_pages_test
