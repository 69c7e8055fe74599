// The setting-set editor, the connection page, the activation and the
// settings list delegate on a running UI task with the panel server: keys
// through the keyboard server, the queries answered as a user would, the
// notes closed through the browser settings application that shows them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "query_deleg_driver.h"
#include "SimHostBridge.h"
#include "wapsett_store.h"
#include "wapsett_test_store.h"
#include "brsett.h"
#include "dialog_harness.h"
#include "dialogs_fixture.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "sett_dialogs.h"
#include "sett_store.h"
#include "settings_recorder.h"
#include "text.h"

namespace dialogs_edit_test {

namespace {

using namespace dialog_test;
namespace st = settings_test;

constexpr std::uint16_t kUp = 0xE007, kDown = 0xE008, kLeftKey = 0xE003, kRightKey = 0xE004, kClear = 0xE006;

void Start() {
    dialogs_test::Start([] {});
}
using dialogs_test::CloseNote;
using dialogs_test::LastNote;
using dialogs_test::NotesShown;

// The rows (values) of the last list shown.
std::vector<std::uint32_t> LastRows() {
    std::vector<std::uint32_t> out;
    InUi([&] {
        if (SettListDeleg_Shown().empty()) return;
        for (const SettListItem* i = SettListDeleg_Shown().back().block.items; i && i->text; ++i)
            out.push_back(i->value);
    });
    return out;
}
std::size_t ListsShown() {
    std::size_t n = 0;
    InUi([&] { n = SettListDeleg_Shown().size(); });
    return n;
}

using dialogs_test::Choose;
using dialogs_test::Leave;
bool AnswerQuery(const std::u16string& text) {
    bool done = false;
    InUi([&] { done = query_driver::Accept(text); });
    return done;
}
std::u16string QueryStart() {
    std::u16string text;
    InUi([&] { text = query_driver::Text(); });
    return text;
}
std::uint32_t QueryPrompt() {
    std::uint32_t prompt = 0;
    InUi([&] {
        if (const QueryParams* q = query_driver::Params()) prompt = text_is_id(q->prompt) ? *q->prompt : 0u;
    });
    return prompt;
}

// The set's record and a string of the store.
std::vector<std::uint8_t> Set(std::uint8_t index) {
    std::vector<std::uint8_t> out(SETT_SET_BYTES);
    InUi([&] { EXPECT_EQ(SettStore_ReadSet(0, index, out.data()), 0); });
    return out;
}
std::u16string String(std::uint16_t id) {
    std::u16string out;
    InUi([&] {
        ucs2_char* s = SettStore_ReadString(id);
        for (ucs2_char* p = s; p && *p; ++p) out.push_back(static_cast<char16_t>(*p));
        if (s) os_block_dealloc(s);
    });
    return out;
}

// The host's side of the proxy report: what the emulator's proxy was set to.
std::vector<std::string> g_proxies;
std::vector<int> g_proxyEnabled;
// The bridge in place: the empty one's entries but these two.
void UseBridge() {
    static SimHostBridge bridge;
    bridge = SimHost();
    bridge.proxySet = [](const char* hostPort) { g_proxies.emplace_back(hostPort); };
    bridge.proxyEnabledSet = [](int flag) { g_proxyEnabled.push_back(flag); };
    SimHostBridgeRegister(&bridge);
}

struct EditEnd {
    int calls = 0;
    std::uint8_t result = 0xFF, changed = 0xFF;
};
EditEnd g_edit;
void EditDone(void*, std::uint8_t result, std::uint8_t changed) {
    ++g_edit.calls;
    g_edit.result = result;
    g_edit.changed = changed;
}
void StartEditor(std::uint8_t index) {
    g_edit = EditEnd{};
    InUi([=] { ASSERT_NE(BrowserSett_Edit_Start(Caller(), EditDone, 0, index), nullptr); });
}

// ---- URL completion ----

struct UrlCase {
    const char* name;
    std::u16string url;
    std::uint16_t max;
    std::u16string expected;
};

TEST(BrowserSettNormalizeUrl, KnownSchemesStayAndOthersGetTheHttpPrefix) {
    const std::u16string host93 = u"a." + std::u16string(91, u'b');
    const UrlCase cases[] = {
        {"no scheme", u"example.com/a", 100, u"http://example.com/a"},
        {"a known scheme in upper case", u"HTTPS://example.com", 100, u"HTTPS://example.com"},
        {"a mixed-case known scheme", u"WtAi://wp/mc;1", 100, u"WtAi://wp/mc;1"},
        {"every known scheme: prospero", u"prospero://x", 100, u"prospero://x"},
        {"an unknown scheme gets the prefix in front", u"rtsp://host/x", 100, u"http://rtsp://host/x"},
        {"a leading ://", u"://host", 100, u"http://://host"},
        {"a scheme name only as a prefix of a longer word", u"httpx://h", 100, u"http://httpx://h"},
        {"an empty URL stays", u"", 100, u""},
        {"a 93-character home page loses its last 7", host93, 93, u"http://" + host93.substr(0, 86)},
        {"one under the limit keeps everything", host93.substr(0, 86), 93, u"http://" + host93.substr(0, 86)},
        {"one over loses one", host93.substr(0, 87), 93, u"http://" + host93.substr(0, 86)},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ucs2_char> buffer(std::max<std::size_t>(c.url.size(), c.max) + 1, 0xAAAA);
        std::copy(c.url.begin(), c.url.end(), buffer.begin());
        buffer[c.url.size()] = 0;
        BrowserSett_NormalizeUrl(buffer.data(), c.max);
        const std::u16string got(reinterpret_cast<const char16_t*>(buffer.data()));
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(got.size(), c.max);
    }
}

// ---- The editor ----

// The general list of a set without proxy: rows 3 and 4 are not there;
// choosing "use proxy" brings them back, and the note after it is 1369.
void ProxyRowsFollowRowTwo() {
    Start();
    StartEditor(0);
    ASSERT_EQ(LastRows(), (std::vector<std::uint32_t>{0, 1, 2, 5, 6})) << "set 0 connects directly";
    Choose(2);
    Settle();
    // The options list: "use proxy" (0) above "no proxy" (1), the current one focused.
    Key(kUp);
    Key(kLeftKey);
    Settle();
    EXPECT_EQ(Set(0)[SETT_SET_NO_PROXY], 0);
    EXPECT_EQ(LastNote(), 1369);
    CloseNote();
    EXPECT_EQ(LastRows(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    // Back to connecting directly: the rows go again.
    Choose(2);
    Settle();
    Key(kDown);
    Key(kLeftKey);
    Settle();
    EXPECT_EQ(Set(0)[SETT_SET_NO_PROXY], 1);
    CloseNote();
    EXPECT_EQ(LastRows(), (std::vector<std::uint32_t>{0, 1, 2, 5, 6}));
    Leave(SETTLIST_BACK);
    EXPECT_EQ(g_edit.calls, 1);
    EXPECT_EQ(g_edit.result, 1);
    EXPECT_EQ(g_edit.changed, 1);
}

// Row 3: the address first; an unchanged address leads on to the port.
// Each change is stored at once, the set marked in use.
void TheProxyAddressAndPort() {
    Start();
    InUi([] {
        std::uint8_t set[SETT_SET_BYTES];
        SettStore_ReadSet(0, 0, set);
        set[SETT_SET_NO_PROXY] = 0;
        SettStore_WriteSet(0, 0, set);
    });
    const std::uint16_t addressId = SettWord(Set(0).data() + SETT_SET_PROXY);
    g_proxies.clear();
    g_proxyEnabled.clear();
    UseBridge();
    StartEditor(0);
    Choose(3);
    EXPECT_EQ(QueryPrompt(), 1411u);
    ASSERT_TRUE(AnswerQuery(u"127.0.0.1"));
    EXPECT_EQ(String(addressId), u"127.0.0.1");
    EXPECT_EQ(LastNote(), 1350);
    EXPECT_EQ(Set(0)[SETT_SET_FLAGS] & SETT_FLAG_IN_USE, SETT_FLAG_IN_USE);
    CloseNote();
    Choose(3);
    EXPECT_EQ(QueryStart(), u"127.0.0.1");
    ASSERT_TRUE(AnswerQuery(u"127.0.0.1"));
    EXPECT_EQ(QueryPrompt(), 1412u) << "the unchanged address leads to the port";
    EXPECT_EQ(QueryStart(), u"8080");
    ASSERT_TRUE(AnswerQuery(u"3128"));
    EXPECT_EQ(SettWord(Set(0).data() + SETT_SET_PROXY + 2), 3128);
    EXPECT_EQ(LastNote(), 1367);
    // Each stored address or port of the first proxy went to the host.
    EXPECT_EQ(g_proxies, (std::vector<std::string>{"127.0.0.1:8080", "127.0.0.1:3128"}));
    EXPECT_EQ(g_proxyEnabled, (std::vector<int>{1, 1}));
    EXPECT_EQ(NotesShown(), 2u);
    CloseNote();
    // A port beyond 16 bits is not stored.
    Choose(3);
    ASSERT_TRUE(AnswerQuery(u"127.0.0.1"));
    ASSERT_TRUE(AnswerQuery(u"65536"));
    EXPECT_EQ(SettWord(Set(0).data() + SETT_SET_PROXY + 2), 3128);
    EXPECT_EQ(NotesShown(), 2u);
    Choose(3);
    ASSERT_TRUE(AnswerQuery(u"127.0.0.1"));
    ASSERT_TRUE(AnswerQuery(u"65535"));
    EXPECT_EQ(SettWord(Set(0).data() + SETT_SET_PROXY + 2), 65535);
    CloseNote(false);
    SimHostBridgeRegister(nullptr);
    EXPECT_EQ(g_edit.calls, 1) << "the end key on a note leaves the editor";
    EXPECT_EQ(g_edit.result, 0);
}

// The password rows take the value twice: two different entries show note
// 3138 and ask again; two equal ones store it.
void TwoDifferentHiddenEntries() {
    Start();
    InUi([] { EXPECT_EQ(SettStore_WriteState(0, 0, SETT_BEARER_DATA_CALL), 0); });
    StartEditor(0);
    Choose(6);
    const std::vector<std::uint32_t> bearer = LastRows();
    ASSERT_FALSE(bearer.empty());
    EXPECT_EQ(bearer.back(), 14u);
    Choose(14);
    EXPECT_EQ(QueryPrompt(), 3139u);
    ASSERT_TRUE(AnswerQuery(u"secret"));
    EXPECT_EQ(QueryPrompt(), 3142u);
    ASSERT_TRUE(AnswerQuery(u"secreT"));
    EXPECT_EQ(LastNote(), 3138);
    CloseNote();
    EXPECT_EQ(QueryPrompt(), 3139u) << "asked again";
    ASSERT_TRUE(AnswerQuery(u"secret"));
    ASSERT_TRUE(AnswerQuery(u"secret"));
    EXPECT_EQ(LastNote(), 1376);
    EXPECT_EQ(NotesShown(), 2u);
    CloseNote();
    Leave(SETTLIST_EXIT);
    EXPECT_EQ(g_edit.result, 0);
    EXPECT_EQ(g_edit.changed, 1);
}

// The name and the home page count as no change for the owner; the home
// page is completed before it is stored.
void NameAndHomePage() {
    Start();
    const std::vector<std::uint8_t> set = Set(1);
    StartEditor(1);
    Choose(0);
    ASSERT_TRUE(AnswerQuery(u"A name longer than twenty"));
    EXPECT_EQ(LastNote(), 1375);
    EXPECT_EQ(String(SettWord(set.data() + SETT_SET_NAME)), u"A name longer than t");
    CloseNote();
    Choose(1);
    EXPECT_EQ(QueryStart(), u"http://") << "an empty home page is prefilled";
    ASSERT_TRUE(AnswerQuery(u"wap.example.com"));
    EXPECT_EQ(String(SettWord(set.data() + SETT_SET_HOME_PAGE)), u"http://wap.example.com");
    EXPECT_EQ(LastNote(), 1362);
    CloseNote();
    Leave(SETTLIST_BACK);
    EXPECT_EQ(g_edit.result, 1);
    EXPECT_EQ(g_edit.changed, 0);
}

// A set the store cannot read (index 10) shows empty rows, and an entry in
// one writes nothing: its string id would be another set's.
void ASetThatCannotBeRead() {
    Start();
    const std::uint16_t home0 = SettWord(Set(0).data() + SETT_SET_HOME_PAGE);
    const std::u16string before = String(home0);
    StartEditor(10);
    Choose(0);
    ASSERT_TRUE(AnswerQuery(u"Intruder"));
    EXPECT_EQ(NotesShown(), 0u);
    EXPECT_EQ(String(home0), before);
    EXPECT_EQ(String(0), before) << "string 0 untouched";
    Choose(2);
    Settle();
    Key(kLeftKey);
    Settle();
    EXPECT_EQ(NotesShown(), 1u) << "the unchanged option's note";
    CloseNote();
    Leave(SETTLIST_EXIT);
    EXPECT_EQ(g_edit.changed, 0);
}

TEST(BrowserSettEdit, ASetThatCannotBeRead) { dialog_test::Run(ASetThatCannotBeRead); }
TEST(BrowserSettEdit, ProxyRowsFollowRowTwo) { dialog_test::Run(ProxyRowsFollowRowTwo); }
TEST(BrowserSettEdit, TheProxyAddressAndPort) { dialog_test::Run(TheProxyAddressAndPort); }
TEST(BrowserSettEdit, TwoDifferentHiddenEntries) { dialog_test::Run(TwoDifferentHiddenEntries); }
TEST(BrowserSettEdit, NameAndHomePage) { dialog_test::Run(NameAndHomePage); }

// ---- The connection page ----

struct ConnectionEnd {
    int calls = 0;
    std::uint8_t result = 0xFF, changed = 0xFF;
};
ConnectionEnd g_connection;
void ConnectionDone(void*, std::uint8_t result, std::uint8_t changed) {
    ++g_connection.calls;
    g_connection.result = result;
    g_connection.changed = changed;
}

// A read-only active set opens note 684 in place of the editor.
void AReadOnlyActiveSet() {
    Start();
    InUi([] { EXPECT_EQ(WapSett_GetProtectOps()->protect(0, 0), 0); });
    g_connection = ConnectionEnd{};
    InUi([] { BrowserSett_Connection_Start(Caller(), ConnectionDone, 0); });
    const std::size_t lists = ListsShown();
    InUi([] {
        const SettListBlock& b = SettListDeleg_Shown().back().block;
        EXPECT_EQ(b.title, TEXT_ID(2006));
        EXPECT_EQ(b.items[1].second, TEXT_ID(684)) << "the edit row marked";
    });
    Choose(1);
    EXPECT_EQ(LastNote(), 684);
    EXPECT_EQ(ListsShown(), lists) << "no editor list";
    CloseNote();
    EXPECT_EQ(ListsShown(), lists + 1) << "back to the page's list";
    InUi([] { EXPECT_EQ(SettListDeleg_Shown().back().block.selected, 1); });
    Leave(SETTLIST_BACK);
    EXPECT_EQ(g_connection.calls, 1);
    EXPECT_EQ(g_connection.result, 1);
    EXPECT_EQ(g_connection.changed, 0);
}

// The path to the proxy rows: the page, edit, the general list.
void ThePageOpensTheEditorOfTheActiveSet() {
    Start();
    InUi([] { EXPECT_EQ(SettStore_SetActiveSet(0, 2), 0); });
    g_connection = ConnectionEnd{};
    InUi([] { BrowserSett_Connection_Start(Caller(), ConnectionDone, 0); });
    Choose(1);
    EXPECT_EQ(LastRows(), (std::vector<std::uint32_t>{0, 1, 2, 5, 6}));
    Choose(2);
    Settle();
    Key(kUp);
    Key(kLeftKey);
    Settle();
    EXPECT_EQ(Set(2)[SETT_SET_NO_PROXY], 0) << "the active set edited";
    CloseNote();
    Leave(SETTLIST_BACK);
    InUi([] { EXPECT_EQ(SettListDeleg_Shown().back().block.selected, 1); });
    Leave(SETTLIST_EXIT);
    EXPECT_EQ(g_connection.calls, 1);
    EXPECT_EQ(g_connection.result, 0);
    EXPECT_EQ(g_connection.changed, 1);
}

TEST(BrowserSettConnection, AReadOnlyActiveSetOpensNote684) { dialog_test::Run(AReadOnlyActiveSet); }
TEST(BrowserSettConnection, ThePageOpensTheEditorOfTheActiveSet) { dialog_test::Run(ThePageOpensTheEditorOfTheActiveSet); }

// ---- Activation ----

// Without activate-on-select the chosen set comes back with result 3 and
// nothing changes; with it the set becomes the active one.
void ActivationWithAndWithoutActivating() {
    Start();
    for (std::uint8_t flags : {0, 1}) {
        SCOPED_TRACE(flags);
        InUi([] {
            ASSERT_TRUE(wapsett_test_store_anew());
            st::Clear();
        });
        ClearResults();
        static SettActivationRequest request;
        request = SettActivationRequest{0, flags};
        InUi([] {
            void* a = BrowserSett_Activation_Create(Caller());
            ooc_send1(a, SETT_ACTIVATION_START, ooc_ptr(&request));
        });
        Settle();
        Key(kDown);
        Key(kLeftKey);
        Settle();
        if (flags) {
            EXPECT_EQ(LastNote(), 1373);
            CloseNote();
        } else {
            EXPECT_EQ(NotesShown(), 0u);
        }
        std::vector<Result> answers;
        for (const Result& r : Results())
            if (r.event == SETT_ACTIVATION_ANSWER) answers.push_back(r);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].a1, SETT_ACTIVATION_CHOSEN);
        EXPECT_EQ(answers[0].a2, 1u);
        std::uint8_t active = 0xFF;
        InUi([&] { SettStore_ActiveSet(0, &active); });
        EXPECT_EQ(active, flags ? 1 : 0);
    }
}

TEST(BrowserSettActivation, WithAndWithoutActivating) { dialog_test::Run(ActivationWithAndWithoutActivating); }

// ---- The settings list delegate ----

SettListItem g_rows[] = {{TEXT_ID(1408), nullptr, 10}, {TEXT_ID(1409), nullptr, 20}, {nullptr, nullptr, 0}};
SettListBlock g_block;

std::vector<Result> ListAnswers() {
    std::vector<Result> out;
    for (const Result& r : Results())
        if (r.event == SETTLIST_ANSWER) out.push_back(r);
    return out;
}

void ShowRows(std::uint8_t flags, std::uint16_t selected = 10) {
    ClearResults();
    g_block = SettListBlock{TEXT_ID(2776), TEXT_ID(2731), TEXT_ID(2006), g_rows, selected, flags};
    InUi([] {
        void* list = SettListDeleg_Create(Caller());
        ooc_send2(list, SETTLIST_SHOW, ooc_ptr(Caller()), ooc_ptr(&g_block));
    });
    Settle();
}

// Keys: select gives 2 with the focused row's value, the right soft key 3,
// the end key 6; the clear key gives 6 only with flag bit 0, and without it
// notification 173 is ignored.
void TheListsKeys() {
    Start();
    struct KeyCase {
        const char* name;
        std::uint8_t flags;
        std::vector<std::uint16_t> keys;
        int code;  // -1: no answer
        std::uint16_t selected;
    };
    const KeyCase cases[] = {
        {"select the focused row", 0, {kLeftKey}, SETTLIST_CHOSEN, 10},
        {"move down and select", 0, {kDown, kLeftKey}, SETTLIST_CHOSEN, 20},
        {"the right soft key", 0, {kRightKey}, SETTLIST_BACK, 10},
        {"the end key", 0, {0xE802}, SETTLIST_EXIT, 10},
        {"the clear key without a back key", 0, {kClear}, -1, 10},
        {"the clear key with a back key", SETTLIST_FLAG_BACK, {kClear}, SETTLIST_EXIT, 10},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowRows(c.flags);
        for (std::uint16_t k : c.keys) Key(k);
        Settle();
        const auto answers = ListAnswers();
        if (c.code < 0) {
            EXPECT_TRUE(answers.empty());
            InUi([] { EXPECT_NE(SettListDeleg_Open(), nullptr); });
            InUi([] { SettListDeleg_AnswerForTest(SETTLIST_BACK); });
            continue;
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].a1, 0u);
        EXPECT_EQ(answers[0].a2, static_cast<OocWord>(c.code));
        EXPECT_EQ(answers[0].a3, ooc_ptr(&g_block));
        EXPECT_EQ(g_block.selected, c.selected);
        InUi([] { EXPECT_EQ(SettListDeleg_Open(), nullptr); });
    }
}

// The focus starts on the selected value's row; a second request while
// the list is up is answered at once with 1.
void FocusAndBusy() {
    Start();
    ShowRows(0, 20);
    InUi([] { EXPECT_EQ(SettListDeleg_FocusForTest(), 1); });
    static SettListBlock second;
    second = g_block;
    InUi([] { ooc_send2(SettListDeleg_Open(), SETTLIST_SHOW, ooc_ptr(Caller()), ooc_ptr(&second)); });
    auto answers = ListAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].a2, SETTLIST_BUSY);
    EXPECT_EQ(answers[0].a3, ooc_ptr(&second));
    Key(kLeftKey);
    Settle();
    answers = ListAnswers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].a2, SETTLIST_CHOSEN);
    EXPECT_EQ(g_block.selected, 20);
}

TEST(SettListDeleg, TheListsKeys) { dialog_test::Run(TheListsKeys); }
TEST(SettListDeleg, FocusAndBusy) { dialog_test::Run(FocusAndBusy); }

}  // namespace

}  // namespace dialogs_edit_test
