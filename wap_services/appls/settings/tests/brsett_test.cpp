// The browser settings application on a running UI task with the panel
// server: the opening codes and the pages' results, the top list's answers,
// the dial code, the provisioning documents a test producer dispatches
// through the content dispatcher, the SIM's identity request held in the
// SIM server's place or answered by the SIM server from the card's IMSI,
// and the note service. The pages, the panel and the
// reset flow are stand-ins the test ends with the result it chooses.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sett_dialogs.h"
#include "BrowserSettStore.h"
#include "prov_entries.h"
#include "prov_test_support.h"
#include "brsett.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "content_param_fuzz.h"
#include "dialog_harness.h"
#include "host/fatal.h"
#include "ota_content_param.h"
#include "ota_settings.h"
#include "panel_app.h"
#include "pmm.h"
#include "settings_recorder.h"
#include "menu_server.h"
#include "text.h"
#include "user_setting.h"
#include "wapsett_records.h"

namespace brsett_test {

namespace {

using namespace dialog_test;
namespace st = settings_test;
using Bytes = std::vector<std::uint8_t>;

BrowserSett* A() { return BrowserSett_Get(); }

// A phone with the recorders, the SIM server's place and the content
// dispatcher in the UI task, and the application made and (with `begin`)
// started.
void Start(bool begin = true) {
    InUi([begin] {
        st::Setup();
        // The tests answer the identity requests themselves.
        st::SimServerHold();
        st::StartDispatcher();
        BrowserSettStoreResetForTest();
        BrowserSett_PagesStarted().clear();
        SettListDeleg_Shown().clear();
        BrowserSett_Create(BROWSER_SETT_OBJECT);
        if (begin) ooc_send1(A(), CL_LIFECYCLE, 0);
    });
    InUi([] {
        cdt::Requests().clear();
        st::Clear();
    });
}

void Event(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    InUi([=] { ooc_send(A(), id, a1, a2, a3); });
}

// The pages are the real ones: each
// start is logged with its settings type or value; the connection,
// appearance and security pages show lists of their own.
bool IsConnectionList(const SettListShown& s) { return s.owner != A(); }

std::vector<std::string> Pages() {
    std::vector<std::string> out;
    InUi([&] {
        for (const BrowserSettPageStarted& p : BrowserSett_PagesStarted()) out.push_back(p.page);
    });
    return out;
}
// A page's start: its name, owner and settings type or value.
struct PageStart {
    std::string page;
    void* owner;
    std::uint32_t argument;
};
PageStart LastPage() {
    PageStart p{};
    InUi([&] {
        if (!BrowserSett_PagesStarted().empty()) {
            const BrowserSettPageStarted& last = BrowserSett_PagesStarted().back();
            p = PageStart{last.page, A(), last.argument};
        }
    });
    return p;
}
void Answer(OocWord kind, std::uint16_t item = 0) {
    InUi([=] { EXPECT_TRUE(SettListDeleg_AnswerForTest(kind, item)); });
}
void CloseNote() { Event(PANELAPP_NOTIFIED, 65, 2, 0); }
// Ends the last page as a user would: the
// connection page with a reload after activating the focused set, then back
// to the list (1) or left (0); appearance and security from their lists;
// download with a choice and its note (1) or back (0); the reset flow by
// its note.
void EndPage(std::uint8_t result, std::uint8_t reload = 0) {
    const std::string page = LastPage().page;
    if (page == "download") {
        Settle();
        Key(result ? 0xE003 : 0xE004);
        Settle();
        if (result) CloseNote();
        return;
    }
    if (page == "delete") return CloseNote();
    if (reload) {
        Answer(SETTLIST_CHOSEN, 0);
        Key(0xE003);
        Settle();
        CloseNote();
    }
    Answer(result ? SETTLIST_BACK : SETTLIST_EXIT);
}

// The highlighted item of each top list shown.
std::vector<int> Lists() {
    std::vector<int> out;
    InUi([&] {
        for (const SettListShown& s : SettListDeleg_Shown()) {
            if (IsConnectionList(s)) continue;
            EXPECT_EQ(s.block.leftKey, TEXT_ID(BROWSER_SETT_TXT_SELECT));
            EXPECT_EQ(s.block.rightKey, TEXT_ID(BROWSER_SETT_TXT_BACK));
            out.push_back(s.block.selected);
        }
    });
    return out;
}

// Events of a recorder with their first argument.
std::vector<std::pair<std::uint16_t, OocWord>> EventsOf(st::Who who) {
    std::vector<std::pair<std::uint16_t, OocWord>> out;
    for (const st::Event& e : st::Events(who)) out.emplace_back(e.id, e.a1);
    return out;
}
std::vector<Bytes> MenuMessages() {
    std::vector<Bytes> out;
    for (const st::Message& m : st::Messages(st::kMenu)) out.push_back(m.payload);
    return out;
}
const Bytes kMenuExit = {0, 6};

unsigned long Asserts() { return host::assert_report_count(); }

// ---- Opening codes and the pages' results ----

struct OpenCase {
    const char* name;
    OocWord code;
    const char* page;        // the page opened, "" for the list or none
    std::uint32_t argument;  // the connection page's settings type
    int list;                // the item highlighted in the list shown, -1 none
    std::uint8_t result, reload;  // the page's result
    bool browserBack, menuExit, reloadSent;
};

void OpeningCodes() {
    const OpenCase cases[] = {
        {"appearance, done: back to the browser", 3, "appearance", 0, -1, 1, 0, true, false, false},
        {"appearance, left: the menu closes", 3, "appearance", 0, -1, 0, 0, false, true, false},
        {"download, done: back to the browser", 4, "download", 0, -1, 1, 0, true, false, false},
        {"download, left", 4, "download", 0, -1, 0, 0, false, true, false},
        {"connection of type 1, done: finished", 9, "connection", 1, -1, 1, 0, false, false, false},
        {"connection of type 1 with a reload", 9, "connection", 1, -1, 1, 1, false, false, true},
        {"connection of type 1, left", 9, "connection", 1, -1, 0, 0, false, true, false},
        {"the service inbox item", 6, "", 0, BROWSER_SETT_ITEM_INBOX, 0, 0, false, false, false},
        {"another code: the connection item", 0, "", 0, BROWSER_SETT_ITEM_CONNECTION, 0, 0, false, false, false},
        {"finish", 16, "", 0, -1, 0, 0, false, false, false},
    };
    Start();
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        InUi([] {
            BrowserSett_PagesStarted().clear();
            SettListDeleg_Shown().clear();
            st::Clear();
        });
        const unsigned opened = WapSettCallsForTest().opened;
        Event(BROWSER_SETT_OPEN, c.code);
        EXPECT_EQ(WapSettCallsForTest().opened, opened + 1) << "the store marked as opened";
        if (*c.page) {
            ASSERT_EQ(Pages(), std::vector<std::string>{c.page});
            EXPECT_EQ(LastPage().owner, A());
            EXPECT_EQ(LastPage().argument, c.argument);
            EndPage(c.result, c.reload);
        } else {
            EXPECT_TRUE(Pages().empty());
        }
        EXPECT_EQ(Lists(), c.list < 0 ? std::vector<int>{} : std::vector<int>{c.list});
        if (c.list >= 0) {
            EXPECT_EQ(A()->state, BROWSER_SETT_LIST);
            Answer(SETTLIST_BACK);
        }
        EXPECT_EQ(A()->state, BROWSER_SETT_IDLE);
        using Pairs = std::vector<std::pair<std::uint16_t, OocWord>>;
        const Pairs back = {{0x4296, 0}};
        EXPECT_EQ(EventsOf(st::kOptionsList), c.browserBack ? back : Pairs{});
        const auto menu = MenuMessages();
        EXPECT_EQ(std::count(menu.begin(), menu.end(), kMenuExit), c.menuExit ? 1 : 0);
        const Pairs reload = {{0x4219, ooc_ptr(A())}};
        EXPECT_EQ(EventsOf(st::kBrowser), c.reloadSent ? reload : Pairs{});
    }
}

// ---- The top list's answers ----

struct ListCase {
    const char* name;
    OocWord kind;
    std::uint16_t item;
    const char* page;  // "" none
    int listAfter;     // the item highlighted when the page is done, -1 none
    bool menuExit;
};

void TheListsAnswers() {
    const ListCase cases[] = {
        {"appearance", SETTLIST_CHOSEN, BROWSER_SETT_ITEM_APPEARANCE, "appearance", BROWSER_SETT_ITEM_APPEARANCE, false},
        {"connection", SETTLIST_CHOSEN, BROWSER_SETT_ITEM_CONNECTION, "connection", BROWSER_SETT_ITEM_CONNECTION,
         false},
        {"security", SETTLIST_CHOSEN, BROWSER_SETT_ITEM_SECURITY, "security", BROWSER_SETT_ITEM_SECURITY, false},
        {"back", SETTLIST_BACK, 0, "", -1, false},
        {"exit", SETTLIST_EXIT, 0, "", -1, true},
    };
    Start();
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        InUi([] {
            BrowserSett_PagesStarted().clear();
            SettListDeleg_Shown().clear();
            st::Clear();
        });
        Event(BROWSER_SETT_OPEN, 0);
        const unsigned opened = WapSettCallsForTest().opened;
        Answer(c.kind, c.item);
        if (*c.page) {
            ASSERT_EQ(Pages(), std::vector<std::string>{c.page});
            EXPECT_EQ(LastPage().argument, 0u) << "the list's settings type";
            EndPage(1);
            EXPECT_EQ(Lists(), (std::vector<int>{BROWSER_SETT_ITEM_CONNECTION, c.listAfter}));
            EXPECT_EQ(WapSettCallsForTest().opened, opened + (c.item == BROWSER_SETT_ITEM_SECURITY ? 1 : 0));
            Answer(SETTLIST_EXIT);
        } else {
            EXPECT_EQ(Lists(), std::vector<int>{BROWSER_SETT_ITEM_CONNECTION});
            const auto menu = MenuMessages();
            EXPECT_EQ(std::count(menu.begin(), menu.end(), kMenuExit), c.menuExit ? 1 : 0);
        }
        EXPECT_EQ(A()->state, BROWSER_SETT_IDLE);
    }
}

// The service inbox item hands over to the inbox settings, which come back
// with code 6; a page result or a list answer the state does not expect,
// and an unknown item, are reported and change nothing.
void TheInboxItemAndTheUnexpected() {
    Start();
    Event(BROWSER_SETT_OPEN, 0);
    const unsigned commits = WapSettCallsForTest().commits;
    Answer(SETTLIST_CHOSEN, BROWSER_SETT_ITEM_INBOX);
    EXPECT_EQ(A()->state, BROWSER_SETT_INBOX);
    EXPECT_EQ(WapSettCallsForTest().commits, commits + 1);
    EXPECT_EQ(EventsOf(st::kInboxSettings), (std::vector<std::pair<std::uint16_t, OocWord>>{{0x4350, ooc_ptr(A())}}));
    InUi([] { SettListDeleg_Shown().clear(); });
    Event(BROWSER_SETT_OPEN, BROWSER_SETT_OPEN_INBOX_ITEM);
    EXPECT_EQ(Lists(), std::vector<int>{BROWSER_SETT_ITEM_INBOX});

    // Answers the list cannot give, sent to the application directly.
    static SettListBlock unknown{};
    unknown.selected = 4;
    unsigned long before = Asserts();
    Event(SETTLIST_ANSWER, 0, SETTLIST_CHOSEN, ooc_ptr(&unknown));
    EXPECT_EQ(Asserts(), before + 1) << "an unknown item";
    EXPECT_EQ(A()->state, BROWSER_SETT_LIST);
    EXPECT_TRUE(Pages().empty());

    Answer(SETTLIST_CHOSEN, BROWSER_SETT_ITEM_APPEARANCE);
    before = Asserts();
    static SettListBlock security{};
    security.selected = BROWSER_SETT_ITEM_SECURITY;
    Event(SETTLIST_ANSWER, 0, SETTLIST_CHOSEN, ooc_ptr(&security));
    EXPECT_EQ(Asserts(), before + 1) << "a list answer while a page is open";
    EXPECT_EQ(A()->state, BROWSER_SETT_APPEARANCE);
    EXPECT_EQ(Pages(), std::vector<std::string>{"appearance"});
    EndPage(0);
    EXPECT_EQ(A()->state, BROWSER_SETT_IDLE);

    // A connection page's result reaching the idle application.
    Event(BROWSER_SETT_OPEN, BROWSER_SETT_OPEN_CONNECTION);
    InUi([] { A()->state = BROWSER_SETT_IDLE; });
    before = Asserts();
    EndPage(1);
    EXPECT_EQ(Asserts(), before + 1);
    EXPECT_EQ(A()->state, BROWSER_SETT_IDLE);
}

// The menu's items 22 and 1914 open the list and the connection page of
// type 1; the browser's registration is kept and gets the reload request.
void MenuItemsAndTheCaller() {
    Start();
    Event(BROWSER_SETT_REGISTER, ooc_ptr(st::Object(st::kBrowser)));
    InUi([] { st::SendFrom(st::kMenu, 0x18, BROWSER_SETT_OBJECT, {0, 0, 0, 22, 3}); });
    EXPECT_EQ(Lists(), std::vector<int>{BROWSER_SETT_ITEM_CONNECTION});
    Answer(SETTLIST_BACK);
    InUi([] { st::SendFrom(st::kMenu, 0x18, BROWSER_SETT_OBJECT, {0, 0, 1914 >> 8, 1914 & 0xFF, 3}); });
    ASSERT_EQ(Pages(), std::vector<std::string>{"connection"});
    EXPECT_EQ(LastPage().argument, 1u);
    EndPage(1, 1);
    EXPECT_EQ(EventsOf(st::kBrowser), (std::vector<std::pair<std::uint16_t, OocWord>>{{0x4219, ooc_ptr(A())}}));
    Event(BROWSER_SETT_IGNORED, 1);
    EXPECT_EQ(A()->state, BROWSER_SETT_IDLE);
}

// ---- The dial code ----

void TheDialCode() {
    Start(false);
    Event(CL_LIFECYCLE, 0);
    // Registered through the panel server with the idle editor.
    const auto messages = st::Messages(st::kEditor);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, 0x0E60);
    Bytes expected = {0, 0x60, 0, 0};
    for (char16_t c : std::u16string(u"*#582061#")) {
        expected.push_back(static_cast<std::uint8_t>(c));
        expected.push_back(0);
    }
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(messages[0].payload, expected);
    // The subscription of the provisioning documents.
    const auto subscriptions = cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ);
    ASSERT_EQ(subscriptions.size(), 1u);
    EXPECT_EQ(subscriptions[0].mimeType, BROWSER_SETT_PROV_TYPE);
    EXPECT_EQ(subscriptions[0].binaryType, Bytes{0x36});
    EXPECT_EQ(subscriptions[0].mask, CONTDISP_CONNECTIVITY_MASK);
    EXPECT_EQ(subscriptions[0].sender, BROWSER_SETT_OBJECT);
    // The type has its subscriber.
    InUi([] { st::Producer().IsSupported(BROWSER_SETT_PROV_TYPE); });
    ASSERT_EQ(st::Producer().AnswersOf(CONTDISP_IS_SUPPORTED_RESP).size(), 1u);
    EXPECT_EQ(st::Producer().AnswersOf(CONTDISP_IS_SUPPORTED_RESP)[0].status, CONT_DISP_SUCCESS);

    // The match: the application follows the editor's text.
    InUi([] { st::SendFrom(st::kNvd, 0x0E, BROWSER_SETT_OBJECT, {0, 0x66, 0, 0}); });
    EXPECT_EQ(EventsOf(st::kEditor),
              (std::vector<std::pair<std::uint16_t, OocWord>>{{0x6050, ooc_ptr(A())}, {0x6054, 0}}));
    // The code entered: the reset flow runs until it ends.
    InUi([] { st::Clear(); });
    Event(BROWSER_SETT_DIAL_CODE, 9);
    EXPECT_EQ(EventsOf(st::kEditor), (std::vector<std::pair<std::uint16_t, OocWord>>{{0x6051, ooc_ptr(A())}}));
    ASSERT_EQ(Pages(), std::vector<std::string>{"delete"});
    EXPECT_EQ(LastPage().argument, 9u);
    EndPage(0);
    EXPECT_EQ(A()->state, BROWSER_SETT_IDLE);

    // Stopping unsubscribes.
    Event(CL_DEACTIVATE);
    const auto unsubscriptions = cdt::RequestsOf(CONT_DISP_UNSUBSCRIBE_REQ);
    ASSERT_EQ(unsubscriptions.size(), 1u);
    EXPECT_EQ(unsubscriptions[0].mimeType, BROWSER_SETT_PROV_TYPE);
    EXPECT_EQ(unsubscriptions[0].mask, CONTDISP_CONNECTIVITY_MASK);
    // And the type has none.
    InUi([] { st::Producer().IsSupported(BROWSER_SETT_PROV_TYPE); });
    ASSERT_EQ(st::Producer().AnswersOf(CONTDISP_IS_SUPPORTED_RESP).size(), 2u);
    EXPECT_EQ(st::Producer().AnswersOf(CONTDISP_IS_SUPPORTED_RESP)[1].status, CONT_DISP_NO_SUBSCRIBER);
}

// ---- Provisioning ----

// Headers whose content type is the provisioning type (well-known 0x36)
// with the parameters.
std::string Headers(const Bytes& parameters) {
    Bytes value = {0xB6};
    value.insert(value.end(), parameters.begin(), parameters.end());
    // A value of more than 30 bytes has its length as a uintvar after 31.
    std::string out = value.size() <= 30 ? std::string(1, static_cast<char>(value.size()))
                                         : std::string{'\x1F', static_cast<char>(value.size())};
    out.append(value.begin(), value.end());
    return out;
}
Bytes Sec(std::uint8_t value) { return {0x91, static_cast<std::uint8_t>(0x80 | value)}; }
const char kMac[] = "0123456789ABCDEF0123456789ABCDEF01234567";
Bytes Mac() {
    Bytes b = {0x92};
    b.insert(b.end(), kMac, kMac + sizeof kMac);  // with the zero byte
    return b;
}
Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two provisioning documents that convert into one browsing set each (a
// logical proxy through a data call), compiled before the phone starts, and
// one that does not parse.
std::string g_documents[2];
const std::string kUnparsable("\x03\x0B\x6A\x00\x45", 5);
void CompileDocuments() {
    using namespace prov_test;
    for (int i = 0; i < 2; ++i) {
        const Bytes doc = Compile(
            Char("PXLOGICAL", Parm("PROXY-ID", "px") + Parm("NAME", i == 0 ? "First" : "Second") +
                                  Char("PXPHYSICAL", Parm("PHYSICAL-PROXY-ID", "pp") + Parm("PXADDR", "10.0.0.1") +
                                                         Parm("TO-NAPID", "nap"))) +
            Char("NAPDEF", Parm("NAPID", "nap") + Parm("NAME", "Dial") + Parm("NAP-ADDRESS", "+4912") +
                               Parm("BEARER", "GSM-CSD")));
        g_documents[i].assign(doc.begin(), doc.end());
    }
}

cdt::Content Offer(const std::string& headers, int document = 0) {
    cdt::Content o;
    o.mimeType = BROWSER_SETT_PROV_TYPE;
    o.binaryType = {0x36};
    o.headers = headers;
    o.data = g_documents[document];
    return o;
}
// The test producer dispatches the document under its transaction id
// `tid`; one of a type the application did not subscribe is offered to it
// straight.
void Push(const cdt::Content& offer, std::uint8_t tid = 1) {
    const bool routed = offer.mimeType == BROWSER_SETT_PROV_TYPE || offer.binaryType == Bytes{0x36};
    InUi([&] {
        if (routed)
            ASSERT_TRUE(st::Producer().Dispatch(offer, tid));
        else
            ASSERT_TRUE(st::Producer().OfferTo(BROWSER_SETT_OBJECT, offer));
    });
}
// The application's verdicts.
std::vector<std::uint32_t> Verdicts() {
    std::vector<std::uint32_t> out;
    for (const cdt::Request& r : cdt::RequestsOf(CONT_DISP_DISPATCH_IND_RESP, BROWSER_SETT_OBJECT))
        out.push_back(r.status);
    return out;
}
// Documents pending with the application (at most one).
int Live() {
    int n = 0;
    InUi([&] { n = A()->pending != nullptr ? 1 : 0; });
    return n;
}
// The provisioning panel running now, or null.
BrowserSettOta* Panel() {
    BrowserSettOta* p = nullptr;
    InUi([&] { p = BrowserSett_OTA_Instance(); });
    return p;
}
// Ends the panel: the end key of its notification, or its note closed.
void EndPanel() {
    BrowserSettOta* p = Panel();
    ASSERT_NE(p, nullptr);
    if (p->state == OTA_SETTINGS_NOTIFY) Event(PANELAPP_NOTIFIED, OTA_SETTINGS_KEY_END);
    else Event(PANELAPP_NOTIFIED, 65, 2, 0);
    EXPECT_EQ(Panel(), nullptr);
}
// The MAC text's 20 bytes.
Bytes MacBytes() {
    Bytes out;
    for (unsigned i = 0; i < 40; i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(kMac + i, 2), nullptr, 16)));
    return out;
}

struct ProvCase {
    const char* name;
    cdt::Content offer;
    bool parses;
    bool limited;   // user setting 19: settings access limited
    bool unlocked;  // the limiter's unlock sequence entered
    std::uint32_t verdict;
    bool parsed;
    bool simAsked;
    bool panel;
    std::uint32_t security;  // stored with the pending record
    bool note;               // 0x0576
};

void ProvisioningDocuments() {
    cdt::Content named = Offer(Headers({}));
    named.name = "page.prov";
    cdt::Content other = Offer(Headers(Join(Sec(1), Mac())));
    other.mimeType = "text/plain";
    other.binaryType = {};
    cdt::Content binaryOnly = Offer(Headers({}));
    binaryOnly.mimeType = "";
    const ProvCase cases[] = {
        {"no MAC: the panel at once", Offer(Headers(Sec(0))), true, false, false, 0, true, false, true, BROWSER_SETT_SEC_NONE,
         false},
        {"SEC 1 with a MAC: the panel at once", Offer(Headers(Join(Sec(1), Mac()))), true, false, false, 0, true, false, true,
         BROWSER_SETT_SEC_USER_PIN, false},
        {"SEC 0 with a MAC: the SIM asked", Offer(Headers(Join(Sec(0), Mac()))), true, false, false, 0, true, true, false,
         BROWSER_SETT_SEC_NETWORK_PIN, false},
        {"another SEC with a MAC counts as none", Offer(Headers(Join(Sec(2), Mac()))), true, false, false, 0, true, false, true,
         BROWSER_SETT_SEC_NONE, false},
        {"a name: refused", named, true, false, false, 1, false, false, false, 0, false},
        {"another type: taken and ignored", other, true, false, false, 0, false, false, false, 0, false},
        {"the binary type alone", binaryOnly, true, false, false, 0, true, false, true, BROWSER_SETT_SEC_NONE, false},
        {"unparsable, authenticated: the note", Offer(Headers(Join(Sec(1), Mac()))), false, false, false, 0, true, false,
         false, 0, true},
        {"unparsable, not authenticated: no note", Offer(Headers({})), false, false, false, 0, true, false, false, 0, false},
        {"access denied", Offer(Headers(Join(Sec(1), Mac()))), true, true, false, 0, true, false, false, 0, true},
        {"access limited but open", Offer(Headers(Join(Sec(1), Mac()))), true, true, true, 0, true, false, true,
         BROWSER_SETT_SEC_USER_PIN, false},
    };
    Start();
    // A first document makes what the panel's services keep from their first
    // use.
    Push(Offer(Headers(Sec(1))));
    EndPanel();
    InUi([] {
        ASSERT_EQ(user_setting_set(1), 0);
        ASSERT_EQ(user_setting_field_set(26, 0, 0, 0), 0);  // no services menu text
    });
    for (const ProvCase& c : cases) {
        SCOPED_TRACE(c.name);
        InUi([&] {
            cdt::Requests().clear();
            ASSERT_EQ(user_setting_field_set(19, 0, 0, c.limited ? 1 : 0), 0);
            LimitSettingsAccessSetUnlockedForTest(c.unlocked);
            st::Clear();
        });
        const unsigned blocks = LiveBlocks();
        cdt::Content offer = c.offer;
        if (!c.parses) offer.data = kUnparsable;
        Push(offer);
        EXPECT_EQ(Verdicts(), std::vector<std::uint32_t>{c.verdict});
        const std::vector<st::Message> asked = st::Messages(st::kSim);
        EXPECT_EQ(asked.size(), c.simAsked ? 1u : 0u);
        if (c.simAsked && !asked.empty()) EXPECT_EQ(asked[0].payload, (Bytes{0, 29, 45}));
        EXPECT_EQ(Panel() != nullptr, c.panel);
        EXPECT_EQ(st::NoteTexts(), c.note ? std::vector<int>{0x0576} : std::vector<int>{});
        const bool pending = c.panel || c.simAsked;
        EXPECT_EQ(Live(), pending ? 1 : 0);
        ASSERT_EQ(A()->pending != nullptr, pending);
        if (pending) {
            const ProvSecurityInfo* s = A()->pending->security;
            EXPECT_EQ(s->type, c.security);
            if (c.offer.headers.find(kMac) != std::string::npos) {
                ASSERT_NE(s->mac, nullptr);
                EXPECT_EQ(Bytes(s->mac, s->mac + 20), MacBytes());
            } else {
                EXPECT_EQ(s->mac, nullptr);
            }
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->document), s->documentLength), c.offer.data);
            if (c.panel) EXPECT_EQ(Panel()->list, A()->pending);
        }
        // The panel's end or a failed SIM answer leaves nothing pending.
        if (c.panel) {
            EndPanel();
        } else if (c.simAsked) {
            InUi([] { st::SendFrom(st::kNvd, 0x09, BROWSER_SETT_OBJECT, {0, 0x1E, 45, 0, 0}); });
        }
        EXPECT_EQ(Live(), 0);
        EXPECT_EQ(A()->pending, nullptr);
        EXPECT_EQ(LiveBlocks(), blocks) << "the document's entries freed";
    }
    InUi([] { LimitSettingsAccess_Delete(); });
}

// One document at a time: a second one while the first is pending is taken
// and ignored; the panel's end without a change asks no reload.
void OneDocumentAtATime() {
    Start();
    Push(Offer(Headers(Join(Sec(1), Mac()))), 40);
    BrowserSettOta* panel = Panel();
    ASSERT_NE(panel, nullptr);
    Push(Offer(Headers(Join(Sec(1), Mac())), 1), 41);
    EXPECT_EQ(Verdicts(), (std::vector<std::uint32_t>{0, 0}));
    const auto relayed = st::Producer().AnswersOf(CONTDISP_DISPATCH_RESP);
    ASSERT_EQ(relayed.size(), 2u);
    EXPECT_EQ(relayed[1].transactionId, 41u);
    EXPECT_EQ(relayed[1].status, 0u);
    InUi([] {
        const ProvSecurityInfo* s = A()->pending->security;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->document), s->documentLength), g_documents[0])
            << "the second is not taken";
    });
    EXPECT_EQ(Panel(), panel);
    // The panel's notification keys are its own while it runs; others are
    // the application's.
    Event(PANELAPP_NOTIFIED, 0x3F, 0, 0);
    EXPECT_EQ(Panel()->state, OTA_SETTINGS_NOTIFY);
    EndPanel();
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(A()->state, BROWSER_SETT_IDLE);
    EXPECT_TRUE(EventsOf(st::kBrowser).empty());
}

// The network-PIN key from the SIM's answer, for odd and even identity
// lengths; answers that fail or whose length runs past them show the note
// and leave no document pending.
struct SimCase {
    const char* name;
    Bytes answer;  // from byte 3: status, length, identity
    Bytes key;     // empty: failed
};

void TheNetworkPinKey() {
    const SimCase cases[] = {
        {"odd length", {1, 3, 0x21, 0x43, 0x65}, {0x29, 0x41, 0x63, 0x05}},
        {"odd length, a byte after it", {1, 3, 0x21, 0x43, 0x65, 0x98}, {0x29, 0x41, 0x63, 0x95}},
        {"even length", {1, 4, 0x21, 0x43, 0x65, 0x87}, {0x21, 0x41, 0x63, 0x85, 0xF7}},
        {"one byte", {1, 1, 0x21}, {0x29, 0x01}},
        {"failed", {0, 3, 0x21, 0x43, 0x65}, {}},
        {"empty identity", {1, 0}, {}},
        {"length past the answer", {1, 2, 0x21}, {}},
        {"no length", {1}, {}},
    };
    Start();
    for (const SimCase& c : cases) {
        SCOPED_TRACE(c.name);
        InUi([] {
            BrowserSett_PagesStarted().clear();
            SettListDeleg_Shown().clear();
            st::Clear();
        });
        Push(Offer(Headers(Join(Sec(0), Mac()))));
        ASSERT_NE(A()->pending, nullptr);
        Bytes answer = {0, 0x1E, 45};
        answer.insert(answer.end(), c.answer.begin(), c.answer.end());
        InUi([&] { st::SendFrom(st::kNvd, 0x09, BROWSER_SETT_OBJECT, answer); });
        if (c.key.empty()) {
            EXPECT_EQ(Panel(), nullptr);
            EXPECT_EQ(A()->pending, nullptr);
            EXPECT_EQ(Live(), 0);
            EXPECT_EQ(st::NoteTexts(), std::vector<int>{0x0576});
            continue;
        }
        // The panel checks the MAC at once: it does not match this key.
        ASSERT_NE(Panel(), nullptr);
        ASSERT_NE(A()->pending, nullptr);
        const ProvSecurityInfo* s = A()->pending->security;
        EXPECT_EQ(Bytes(s->key, s->key + s->keyLength), c.key);
        EXPECT_EQ(st::NoteTexts(), std::vector<int>{0x0576});
        EndPanel();
    }
    // The SIM server answering the request itself, with the card's IMSI
    // 262011234567890: the identity is EF IMSI after its length byte.
    const std::uint8_t imsi[9] = {0x08, 0x29, 0x26, 0x10, 0x21, 0x43, 0x65, 0x87, 0x09};
    InUi([&] { st::SimServerReady(imsi); });
    Push(Offer(Headers(Join(Sec(0), Mac()))));
    ASSERT_NE(Panel(), nullptr);
    const ProvSecurityInfo* s = A()->pending->security;
    EXPECT_EQ(Bytes(s->key, s->key + s->keyLength), (Bytes{0x21, 0x29, 0x16, 0x20, 0x41, 0x63, 0x85, 0x07, 0xF9}));
    EndPanel();
    // An answer without a pending document changes nothing.
    InUi([] { st::SendFrom(st::kNvd, 0x09, BROWSER_SETT_OBJECT, {0, 0x1E, 45, 1, 1, 0x21}); });
    EXPECT_EQ(A()->pending, nullptr);
    EXPECT_EQ(Panel(), nullptr);
}

TEST(BrowserSettKey, TheNibbleRuleAtItsLimits) {
    const std::uint8_t identity[4] = {0x21, 0x43, 0x65, 0x87};
    std::uint8_t key[8];
    EXPECT_EQ(BrowserSett_NetworkPinKey(identity, 4, 0, key, 5), 5u) << "a key that just fits";
    EXPECT_EQ(Bytes(key, key + 5), (Bytes{0x21, 0x41, 0x63, 0x85, 0xF7}));
    EXPECT_EQ(BrowserSett_NetworkPinKey(identity, 4, 0, key, 4), 0u) << "one byte short";
    EXPECT_EQ(BrowserSett_NetworkPinKey(identity, 3, 0x9F, key, 8), 4u);
    EXPECT_EQ(Bytes(key, key + 4), (Bytes{0x29, 0x41, 0x63, 0x95}));
    EXPECT_EQ(BrowserSett_NetworkPinKey(identity, 0, 0, key, 8), 0u);
}

// ---- The note service ----

struct NoteCase {
    OocWord value, extra;
    std::uint8_t result;
};

void TheNoteService() {
    const NoteCase cases[] = {{2, 0, 1}, {2, 1, 2}, {1, 0, 0}, {2, 3, 0}};
    Start();
    static int g_result;
    static void* g_user;
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " extra " << c.extra);
        g_result = -1;
        InUi([] {
            st::Clear();
            BrowserSett_ShowNote([](void* user, std::uint8_t r) { g_user = user, g_result = r; }, &g_result, 0x0576,
                                 1);
        });
        const auto notes = st::Notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].text, 0x0576);
        EXPECT_EQ(notes[0].definition, BrowserSett_NoteDefinition(1));
        Event(PANELAPP_NOTIFIED, 64, c.value, c.extra);
        EXPECT_EQ(g_result, -1) << "another code";
        Event(PANELAPP_NOTIFIED, 65, c.value, c.extra);
        EXPECT_EQ(g_result, c.result);
        EXPECT_EQ(g_user, &g_result);
        g_result = -1;
        Event(PANELAPP_NOTIFIED, 65, c.value, c.extra);
        EXPECT_EQ(g_result, -1) << "called once";
    }
    // The three kinds have their own note types; another kind is refused.
    EXPECT_NE(BrowserSett_NoteDefinition(0), BrowserSett_NoteDefinition(1));
    EXPECT_NE(BrowserSett_NoteDefinition(3), BrowserSett_NoteDefinition(1));
    EXPECT_NE(BrowserSett_NoteDefinition(3), BrowserSett_NoteDefinition(0));
    const unsigned long before = Asserts();
    InUi([] {
        st::Clear();
        BrowserSett_ShowNote([](void*, std::uint8_t) {}, nullptr, 0x0576, 2);
    });
    EXPECT_EQ(Asserts(), before + 1);
    EXPECT_TRUE(st::Notes().empty());
}

// Creation: both settings types initialised, the default environment
// record written when its group holds none; deletion frees the menu text.
void CreationAndTheServicesText() {
    Start();
    const WapSettCalls calls = WapSettCallsForTest();
    EXPECT_EQ(calls.initType[0], 1u);
    EXPECT_EQ(calls.initType[1], 1u);
    // The fresh permanent memory had no environment record: the default
    // written, 522 bytes, automatic service loadings (byte 6) off; a second
    // creation leaves it.
    std::uint32_t size = 0;
    EXPECT_EQ(pmm_record_size_get(ENV_SETT_DEFAULT_GROUP, 0, &size), PMM_OK);
    EXPECT_EQ(size, ENV_SETT_DEFAULT_BYTES);
    std::vector<std::uint8_t> record(ENV_SETT_DEFAULT_BYTES);
    EXPECT_EQ(pmm_record_read(ENV_SETT_DEFAULT_GROUP, 0, 0, ENV_SETT_DEFAULT_BYTES, record.data()), PMM_OK);
    EXPECT_EQ(record, std::vector<std::uint8_t>(ENV_SETT_DEFAULT, ENV_SETT_DEFAULT + ENV_SETT_DEFAULT_BYTES));
    EXPECT_EQ(record[6], 0);
    EXPECT_EQ((std::vector<std::uint8_t>(record.begin(), record.begin() + 9)),
              (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 1, 0, 1, 1}));
    InUi([] {
        EnvSett_SetValue(0, 1);
        BrowserSett_Create(BROWSER_SETT_OBJECT);
    });
    EXPECT_EQ(EnvSett_GetValue(1), 1u) << "the record kept";
    EXPECT_EQ(A()->menuText, TEXT_ID(BROWSER_SETT_TXT_SERVICES));
    EXPECT_TRUE(MenuMessages().empty()) << "no services text while setting 26 is off";
}

// With provisioning supported (user setting 19) the access limiter lives as
// long as the application; with user setting 26 the services menu item gets
// the store's text at the start and at every finish.
void TheUserSettings() {
    Start(false);
    InUi([] {
        ASSERT_EQ(user_setting_set(1), 0);
        ASSERT_EQ(user_setting_field_set(19, 0, 0, 1), 0);
        ASSERT_EQ(user_setting_field_set(26, 0, 0, 1), 0);
        ooc_send0(A(), OOC_FINALIZE);
    });
    InUi([] {
        BrowserSett_Create(BROWSER_SETT_OBJECT);
        WapSettSetMenuTextForTest(u"Operator services");
        st::Clear();
        ooc_send1(A(), CL_LIFECYCLE, 0);
    });
    EXPECT_NE(A()->provisioning, nullptr);
    EXPECT_EQ(A()->provisioning, LimitSettingsAccess_Get());
    void* limiter = A()->provisioning;
    auto texts = [] {
        std::vector<std::u16string> out;
        for (const Bytes& m : MenuMessages()) {
            if (m.size() < sizeof(MENU_ITEM_VALUE_REQ) || m[1] != MENU_REQ_ITEM_VALUE) continue;
            MENU_ITEM_VALUE_REQ r;
            std::memcpy(&r, m.data(), sizeof r);
            EXPECT_EQ(r.item[0] << 8 | r.item[1], 20);
            EXPECT_EQ(r.value_type, 1);
            out.emplace_back(ooc_as<const char16_t>(r.value));
        }
        return out;
    };
    EXPECT_EQ(texts(), std::vector<std::u16string>{u"Operator services"});
    InUi([] { st::Clear(); });
    Event(BROWSER_SETT_OPEN, BROWSER_SETT_OPEN_FINISH);
    EXPECT_EQ(texts(), std::vector<std::u16string>{u"Operator services"});
    InUi([] { st::Clear(); });
    InUi([] { ooc_send0(A(), OOC_FINALIZE); });
    EXPECT_EQ(EventsOf(st::kEditor), (std::vector<std::pair<std::uint16_t, OocWord>>{{0x6051, ooc_ptr(limiter)}}))
        << "the limiter unregistered and gone";
    EXPECT_EQ(A()->menuText, TEXT_ID(BROWSER_SETT_TXT_SERVICES));
}

TEST(BrowserSett, TheUserSettings) { dialog_test::Run(TheUserSettings); }
TEST(BrowserSett, OpeningCodesAndThePagesResults) { dialog_test::Run(OpeningCodes); }
TEST(BrowserSett, TheListsAnswers) { dialog_test::Run(TheListsAnswers); }
TEST(BrowserSett, TheInboxItemAndTheUnexpected) { dialog_test::Run(TheInboxItemAndTheUnexpected); }
TEST(BrowserSett, MenuItemsAndTheCaller) { dialog_test::Run(MenuItemsAndTheCaller); }
TEST(BrowserSett, TheDialCode) { dialog_test::Run(TheDialCode); }
TEST(BrowserSett, ProvisioningDocuments) {
    CompileDocuments();
    dialog_test::Run(ProvisioningDocuments);
}
TEST(BrowserSett, OneDocumentAtATime) {
    CompileDocuments();
    dialog_test::Run(OneDocumentAtATime);
}
TEST(BrowserSett, TheNetworkPinKey) {
    CompileDocuments();
    dialog_test::Run(TheNetworkPinKey);
}
TEST(BrowserSett, TheNoteService) { dialog_test::Run(TheNoteService); }
TEST(BrowserSett, Creation) { dialog_test::Run(CreationAndTheServicesText); }

// ---- The content-type parameters ----

struct ParamCase {
    const char* name;
    Bytes headers;
    const char* parameter;
    std::uint32_t size;
    int found;
    const char* text;
};

TEST(BrowserSettContentParam, SecAndMacFromTheContentType) {
    const Bytes secMac = Bytes{0x1F, 4 + sizeof kMac, 0xB6, 0x91, 0x81, 0x92};
    Bytes withMac = secMac;
    withMac.insert(withMac.end(), kMac, kMac + sizeof kMac);
    const Bytes textType = [] {
        const std::string t = "application/vnd.wap.connectivity-wbxml";
        Bytes v(t.begin(), t.end());
        v.push_back(0);
        v.insert(v.end(), {0x91, 0x80});
        Bytes b = {0x1F, static_cast<std::uint8_t>(v.size())};
        b.insert(b.end(), v.begin(), v.end());
        return b;
    }();
    const ParamCase cases[] = {
        {"SEC 0 as a short integer", {3, 0xB6, 0x91, 0x80}, "SEC", 256, 1, "0"},
        {"the name in any case", {3, 0xB6, 0x91, 0x80}, "sec", 256, 1, "0"},
        {"SEC 1 beside a MAC", withMac, "SEC", 256, 1, "1"},
        {"the MAC text", withMac, "MAC", 256, 1, kMac},
        {"the MAC cut to the buffer", withMac, "MAC", 4, 1, "012"},
        {"a long integer", {5, 0xB6, 0x91, 0x02, 0x01, 0x00}, "SEC", 256, 1, "256"},
        {"after a text media type", textType, "SEC", 256, 1, "0"},
        {"missing", {3, 0xB6, 0x91, 0x80}, "MAC", 256, 0, ""},
        {"an unknown name", {3, 0xB6, 0x91, 0x80}, "Q", 256, 0, ""},
        {"a value length one past the headers", {4, 0xB6, 0x91, 0x80}, "SEC", 256, 0, ""},
        {"the parameter's value cut off", {2, 0xB6, 0x91}, "SEC", 256, 0, ""},
        {"a MAC not terminated", {5, 0xB6, 0x92, 'a', 'b', 'c'}, "MAC", 256, 0, ""},
        {"a text media type not terminated", {3, 'a', 'b', 'c'}, "SEC", 256, 0, ""},
        {"a uintvar length running on", {0x1F, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01}, "SEC", 256, 0, ""},
        {"not the general form", {0x84, 0x91, 0x80}, "SEC", 256, 0, ""},
        {"no headers", {}, "SEC", 256, 0, ""},
    };
    for (const ParamCase& c : cases) {
        SCOPED_TRACE(c.name);
        char out[256];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(BrowserSett_GetContentParam(c.headers.empty() ? nullptr : c.headers.data(),
                                              static_cast<std::uint32_t>(c.headers.size()), c.parameter, out, c.size),
                  c.found);
        EXPECT_STREQ(out, c.text);
    }
}

std::vector<std::string> Seeds() {
    std::vector<std::string> out;
    DIR* dir = ::opendir(R740_SETTINGS_SEED_DIR);
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::ifstream file(std::string(R740_SETTINGS_SEED_DIR) + "/" + name, std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ::closedir(dir);
    return out;
}

// The fuzz target's seeds: every one read without a fault, and the found
// parameters among them.
TEST(BrowserSettContentParam, TheFuzzSeedsReplay) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 5u);
    unsigned found = 0;
    for (const std::string& s : seeds)
        found += content_param_fuzz_one(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    EXPECT_GT(found, 0u);
}

}  // namespace

}  // namespace brsett_test
