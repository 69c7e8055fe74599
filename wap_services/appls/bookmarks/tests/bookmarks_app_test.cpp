// The bookmarks application on a running UI task: the real options lists,
// the query and confirmation stand-ins, notes through the panel server, the
// bookmark store, and documents offered as the content dispatcher offers
// them. One phone per case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "query_deleg_driver.h"
#include "sms_editor_driver.h"
#include "text.h"
#include "bookmark_send.h"
#include "bookmark_doc.h"
#include "bookmark_fixture.h"
#include "bookmark_receive.h"
#include "bookmarks_app.h"
#include "cm_commgr.h"
#include "cont_disp_test_support.h"
#include "note_app.h"
#include "os_hw.h"
#include "panel_app.h"
#include "panel_server.h"
#include "os_mem.h"
#include "zn.h"
#include "rzx_mem_ujx.h"
#include "service_recorder.h"

namespace bookmarks_app_test {

namespace {

using namespace bookmark_test;
using dialog_test::Caller;
using dialog_test::InUi;
using dialog_test::SettleUntil;

constexpr OocWord kNoteClosed = 65, kAcknowledged = 2;

void* App() { return BookmarksApp_Instance(); }

void OpenReq(OocWord mode) {
    InUi([mode] { ooc_send1(App(), BOOKMARKS_APP_OPEN, mode); });
}

std::u16string g_addUrl;
BookmarksAppAddUrl g_add;
void AddUrl(const std::u16string& url) {
    g_addUrl = url;
    InUi([] {
        g_add = {reinterpret_cast<const ucs2_char*>(g_addUrl.c_str()), 0};
        ooc_send(App(), BOOKMARKS_APP_ADD_URL, ooc_ptr(&g_add), ooc_ptr(Caller()), 0);
    });
}

// The open query: its prompt and start text; then answered or left.
struct Query {
    bool open;
    std::uint32_t prompt;
    std::u16string text;
};
Query OpenQuery() {
    Query q{false, 0, u""};
    InUi([&] {
        if (const QueryParams* p = query_driver::Params()) q = {true, text_is_id(p->prompt) ? *p->prompt : 0u, query_driver::Text()};
    });
    return q;
}
void Answer(const std::u16string& text) {
    InUi([&] { EXPECT_TRUE(query_driver::Accept(text)); });
}
void QueryBack() {
    InUi([] { EXPECT_TRUE(query_driver::Cancel(1)); });
}
void Confirm(OocWord answer) {
    EXPECT_TRUE(confq_test::AnswerResult(answer));
}
void NoteClosed(OocWord how = kAcknowledged) {
    InUi([how] { ooc_send(App(), PANELAPP_NOTIFIED, kNoteClosed, how, 0); });
}
std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = BookmarksApp_Instance()->state; });
    return s;
}
std::vector<std::uint16_t> Answers() {
    std::vector<std::uint16_t> out;
    for (std::uint16_t e : dialog_test::Events())
        if (e >= BOOKMARKS_APP_ADD_CANCELLED && e <= BOOKMARKS_APP_ADD_ENDED) out.push_back(e);
    return out;
}

std::u16string Site(unsigned n) {
    const std::string s = "Site " + std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// The 31st bookmark asks 3197; yes lists the 30 to replace, and the chosen
// one is replaced after 3005; the requester hears "saved".
void ThirtyFirstReplaces() {
    Start(true, true);
    StoreFill(30);
    const std::vector<StoredEntry> before = StoreEntries();
    AddUrl(u"http://new.example/");
    Query q = OpenQuery();
    ASSERT_TRUE(q.open);
    EXPECT_EQ(q.prompt, BMA_TXT_NEW_ADDRESS);
    EXPECT_EQ(q.text, u"http://new.example/");
    Answer(u"http://new.example/");
    q = OpenQuery();
    ASSERT_TRUE(q.open);
    EXPECT_EQ(q.prompt, BMA_TXT_NEW_NAME);
    EXPECT_EQ(q.text, u"");
    Answer(u"New");
    EXPECT_EQ(LastQuestion(), BMA_TXT_FULL);
    EXPECT_EQ(StoreEntries().size(), 30u) << "nothing appended";
    Confirm(CONFQ_QUESTION_YES);
    const ShownList list = ListOf(App());
    ASSERT_TRUE(list.open);
    EXPECT_EQ(list.title, Id(BMA_TXT_REPLACE_WHICH));
    ASSERT_EQ(list.items.size(), 30u);
    EXPECT_EQ(list.items[0], Site(before[0].index));
    EXPECT_EQ(list.items[29], Site(before[29].index));
    ASSERT_TRUE(ListChoose(App(), 2));
    EXPECT_EQ(LastQuestion(), BMA_TXT_REPLACE_QUESTION);
    Confirm(CONFQ_QUESTION_YES);
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BMA_TXT_REPLACED});
    EXPECT_TRUE(Answers().empty()) << "answered once the note is closed";
    NoteClosed();
    EXPECT_EQ(Answers(), std::vector<std::uint16_t>{BOOKMARKS_APP_ADD_SAVED});
    const std::vector<StoredEntry> after = StoreEntries();
    ASSERT_EQ(after.size(), 30u);
    EXPECT_EQ(after[2].index, before[2].index) << "replaced in its place";
    EXPECT_EQ(after[2].url, u"http://new.example/");
    EXPECT_EQ(after[2].title, u"New");
    EXPECT_EQ(after[3].url, before[3].url);
    EXPECT_EQ(State(), BMA_IDLE);
    EXPECT_FALSE(StoreLocked()) << "the store is given back";
}
TEST(BookmarksApp, ThirtyFirstReplaces) { dialog_test::Run(ThirtyFirstReplaces); }

// 29 stored: the 30th is appended without a question; the 31st declined
// answers "cancelled" and changes nothing.
void AtTheLimit() {
    Start(true, true);
    StoreFill(29);
    AddUrl(u"http://thirty/");
    Answer(u"http://thirty/");
    Answer(u"Thirty");
    EXPECT_EQ(confq_test::Asked(), 0);
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BMA_TXT_SAVED});
    NoteClosed();
    EXPECT_EQ(Answers(), std::vector<std::uint16_t>{BOOKMARKS_APP_ADD_SAVED});
    EXPECT_EQ(StoreEntries().size(), 30u);
    EXPECT_EQ(StoreEntries().back().title, u"Thirty");

    dialog_test::ClearResults();
    AddUrl(u"http://thirty-one/");
    Answer(u"http://thirty-one/");
    Answer(u"Thirty-one");
    EXPECT_EQ(LastQuestion(), BMA_TXT_FULL);
    Confirm(CONFQ_QUESTION_BACK);
    EXPECT_EQ(Answers(), std::vector<std::uint16_t>{BOOKMARKS_APP_ADD_CANCELLED});
    EXPECT_EQ(StoreEntries().size(), 30u);
    EXPECT_EQ(State(), BMA_IDLE);
}
TEST(BookmarksApp, AtTheLimit) { dialog_test::Run(AtTheLimit); }

// An edit that changes nothing returns to the list without a note; one
// that changes the name is stored and noted.
void Editing() {
    Start(true, true);
    StoreFill(2);
    const std::vector<StoredEntry> stored = StoreEntries();
    OpenReq(0);
    ShownList list = ListOf(App());
    ASSERT_TRUE(list.open);
    EXPECT_EQ(list.title, Id(BMA_TXT_LIST_TITLE));
    EXPECT_EQ(list.items, (std::vector<std::u16string>{Site(stored[0].index), Site(stored[1].index)}));
    ASSERT_TRUE(ListChoose(App(), 1));
    list = ListOf(App());
    EXPECT_EQ(list.items, (std::vector<std::u16string>{Id(BMA_TXT_OPEN), Id(BMA_TXT_DETAILS), Id(BMA_TXT_EDIT),
                                                       Id(BMA_TXT_DELETE), Id(BMA_TXT_SEND), Id(BMA_TXT_NEW)}));
    ASSERT_TRUE(ListChoose(App(), 2));
    Query q = OpenQuery();
    EXPECT_EQ(q.prompt, BMA_TXT_ADDRESS);
    EXPECT_EQ(q.text, stored[1].url);
    Answer(stored[1].url);
    q = OpenQuery();
    EXPECT_EQ(q.prompt, BMA_TXT_NAME);
    EXPECT_EQ(q.text, stored[1].title);
    Answer(stored[1].title);
    list = ListOf(App());
    ASSERT_TRUE(list.open) << "back at the list";
    EXPECT_EQ(list.title, Id(BMA_TXT_LIST_TITLE));
    EXPECT_EQ(list.selected, 1u) << "the entry stays current";
    EXPECT_TRUE(Notes().empty());

    // Changed: replaced, the note, then the list.
    ASSERT_TRUE(ListChoose(App(), 1));
    ASSERT_TRUE(ListChoose(App(), 2));
    Answer(stored[1].url);
    Answer(u"Renamed");
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BMA_TXT_EDITED});
    EXPECT_EQ(StoreEntries()[1].title, u"Renamed");
    EXPECT_EQ(StoreEntries()[1].url, stored[1].url);
    NoteClosed();
    EXPECT_TRUE(ListOf(App()).open);
    EXPECT_TRUE(ListBack(App()));
    EXPECT_EQ(State(), BMA_IDLE);
    EXPECT_FALSE(StoreLocked());
}
TEST(BookmarksApp, Editing) { dialog_test::Run(Editing); }

// An empty address (or spaces) becomes "http://" before the length check;
// from an empty store the options offer only "new".
void EmptyAddress() {
    Start(true, true);
    OpenReq(0);
    ShownList list = ListOf(App());
    ASSERT_TRUE(list.open);
    EXPECT_EQ(list.items, std::vector<std::u16string>{Id(BOOKMARK_EMPTY_LIST_TEXT)}) << "the placeholder";
    ASSERT_TRUE(ListChoose(App(), 0));
    EXPECT_EQ(ListOf(App()).items, std::vector<std::u16string>{Id(BMA_TXT_NEW)});
    ASSERT_TRUE(ListChoose(App(), 0));
    Query q = OpenQuery();
    EXPECT_EQ(q.prompt, BMA_TXT_NEW_ADDRESS);
    EXPECT_EQ(q.text, u"http://");
    Answer(u"   ");
    q = OpenQuery();
    ASSERT_TRUE(q.open);
    EXPECT_EQ(q.prompt, BMA_TXT_NEW_NAME);
    Answer(u"Blank");
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BMA_TXT_SAVED});
    const std::vector<StoredEntry> stored = StoreEntries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].url, u"http://");
    EXPECT_EQ(stored[0].title, u"Blank");
    EXPECT_EQ(stored[0].kind, BOOKMARK_KIND_BROWSER);
    NoteClosed();
    list = ListOf(App());
    ASSERT_TRUE(list.open) << "back at the list";
    EXPECT_EQ(list.items, std::vector<std::u16string>{u"Blank"});
}
TEST(BookmarksApp, EmptyAddress) { dialog_test::Run(EmptyAddress); }

// The URL limit counted with "http://": 248 characters without a scheme
// pass, 249 are too long (note 1343). A request: back from the name query
// returns to the address query, back there answers "cancelled".
void AddressLimit() {
    Start(true, true);
    AddUrl(u"x");
    Answer(Repeat(u'a', 248));
    Query q = OpenQuery();
    ASSERT_TRUE(q.open);
    EXPECT_EQ(q.prompt, BMA_TXT_NEW_NAME) << "255 with the scheme";
    QueryBack();
    q = OpenQuery();
    ASSERT_TRUE(q.open);
    EXPECT_EQ(q.prompt, BMA_TXT_NEW_ADDRESS) << "back to the address";
    Answer(Repeat(u'a', 249));
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BMA_TXT_TOO_LONG});
    EXPECT_FALSE(OpenQuery().open);
    NoteClosed();
    q = OpenQuery();
    ASSERT_TRUE(q.open);
    EXPECT_EQ(q.prompt, BMA_TXT_NEW_ADDRESS) << "asked again";
    QueryBack();
    EXPECT_EQ(Answers(), std::vector<std::uint16_t>{BOOKMARKS_APP_ADD_CANCELLED});
    EXPECT_TRUE(StoreEntries().empty());
    EXPECT_EQ(State(), BMA_IDLE);
}
TEST(BookmarksApp, AddressLimit) { dialog_test::Run(AddressLimit); }

// In the note service's place for one note: opens the note's panel as the
// service does (at level 3, no parent), hands it the parameter block with
// command 66 and records how the panel ends it (code 65 and its value) and
// the phone's time then; then closes it.
struct NoteTaker {
    PanelApp app;
};
NoteTaker g_taker;
OocWord g_takerParams = 0;
std::vector<std::pair<OocWord, OocWord>> g_takerEnds;
std::uint32_t g_takerEndedAt = 0;
bool g_takerShown = false, g_takerClosed = false;
OocWord TakerOpened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    g_takerShown = true;
    PanelApp_SendPanelCommand1(o, NOTE_COMMAND_FIRST, g_takerParams);
    return 0;
}
OocWord TakerNotified(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    g_takerEnds.emplace_back(a1 & 0xFFFF, a2);
    g_takerEndedAt = os_hw_time_ms_get();
    return 1;  // the panel closes
}
OocWord TakerClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CM_ComMgr_Unregister(o);
    g_takerClosed = true;
    return 0;
}
const OocEvent kTakerEvents[] = {
    {PANELAPP_OPENED, TakerOpened}, {PANELAPP_NOTIFIED, TakerNotified}, {PANELAPP_CLOSED, TakerClosed}, {0, nullptr}};
const OocClass kTakerClass = {&kTakerClass, &PanelApp_Class, kTakerEvents, 3, sizeof(NoteTaker), "NoteTaker"};

// The notes end by themselves: the note of a URL refused as too long
// closes after its 3 s of the phone's time without a key, with the value 2
// ("timed out or acknowledged"), and the request asks for the address
// again; the end key ends a note with 1.
void NotesCloseByThemselves() {
    Start(true, true);
    AddUrl(Repeat(u'a', 256));
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BMA_TXT_TOO_LONG});
    EXPECT_EQ(State(), BMA_TOO_LONG);
    const std::vector<PANEL_MSG_SERVICE> shown = service_recorder::requests(UI_SERVICE_NOTES);
    ASSERT_EQ(shown.size(), 1u);
    const OocWord descriptor = shown[0].a1;
    const auto take = [descriptor](OocWord params) {
        g_takerEnds.clear();
        g_takerShown = g_takerClosed = false;
        g_takerParams = params;
        InUi([descriptor] {
            std::memset(static_cast<void*>(&g_taker), 0, sizeof g_taker);
            g_taker.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
            ooc_new(&kTakerClass, &g_taker, 0, 0);
            CM_ComMgr_Register(&g_taker, 0, 0);
            CM_ComMgr_SetReady(&g_taker);
            // At the note service's own level: over the panels open.
            ooc_send(&g_taker, PANELAPP_OPEN, descriptor, 1, 0);
        });
    };
    // The phone's time before the note opens: the UI task starts its timer
    // inside take(), and this thread may run again only well after that.
    const std::uint32_t opened = os_hw_time_ms_get();
    take(shown[0].a2);
    ASSERT_TRUE(SettleUntil([] { return !g_takerEnds.empty(); })) << "the note never ended by itself";
    EXPECT_EQ(g_takerEnds, (std::vector<std::pair<OocWord, OocWord>>{{NOTE_FINISHED, kAcknowledged}}));
    EXPECT_GE(g_takerEndedAt - opened, 3000u) << "ended before its time";
    ASSERT_TRUE(SettleUntil([] { return g_takerClosed; })) << "the panel closed";
    // The note service tells the application so: the address is asked again.
    NoteClosed(g_takerEnds[0].second);
    const Query q = OpenQuery();
    ASSERT_TRUE(q.open);
    EXPECT_EQ(q.prompt, BMA_TXT_NEW_ADDRESS) << "asked again";
    // The query's panel is up before the note comes over it.
    ASSERT_TRUE(SettleUntil([] {
        bool up = false;
        InUi([&] {
            const query_delegApplication* d = query_driver::Open();
            up = d && d->panel_state == SM_PANEL_OPEN_REPLACEABLE;
        });
        return up;
    }));
    // The end key ends the note at once with 1.
    take(shown[0].a2);
    ASSERT_TRUE(SettleUntil([] { return g_takerShown; }));
    dialog_test::Key(0xE002);
    ASSERT_TRUE(SettleUntil([] { return !g_takerEnds.empty(); }));
    EXPECT_EQ(g_takerEnds, (std::vector<std::pair<OocWord, OocWord>>{{NOTE_FINISHED, 1}}));
    ASSERT_TRUE(SettleUntil([] { return g_takerClosed; })) << "the panel closed";
    QueryBack();
    EXPECT_EQ(Answers(), std::vector<std::uint16_t>{BOOKMARKS_APP_ADD_CANCELLED});
}
TEST(BookmarksApp, NotesCloseByThemselves) { dialog_test::Run(NotesCloseByThemselves); }

// Notes that wait in the note service together keep their own texts: a
// later note of the application or of the send and receive dialogs does
// not change the text of one still there.
void NotesKeepTheirTexts() {
    Start(true, true);
    InUi([] {
        BookmarksApp_Note(AppObject(), BMA_TXT_SAVED);
        BookmarksApp_Note(AppObject(), BMA_TXT_DELETED);
        BookmarksApp_Note(AppObject(), BMA_TXT_SAVED);
        BookmarksApp_Note(AppObject(), BMA_TXT_TOO_LONG);
    });
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{BMA_TXT_SAVED, BMA_TXT_DELETED, BMA_TXT_SAVED, BMA_TXT_TOO_LONG}));
}
TEST(BookmarksApp, NotesKeepTheirTexts) { dialog_test::Run(NotesKeepTheirTexts); }

// Deleting: the question, the note, then the list of what is left.
void Deleting() {
    Start(true, true);
    StoreFill(3);
    const std::vector<StoredEntry> stored = StoreEntries();
    OpenReq(0);
    ASSERT_TRUE(ListChoose(App(), 1));
    ASSERT_TRUE(ListChoose(App(), 3));
    EXPECT_EQ(confq_test::Seen().prompt.find(u"Site"), std::u16string::npos) << "the formatted question";
    Confirm(CONFQ_QUESTION_YES);
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BMA_TXT_DELETED});
    NoteClosed();
    const ShownList list = ListOf(App());
    ASSERT_TRUE(list.open);
    EXPECT_EQ(list.items, (std::vector<std::u16string>{Site(stored[0].index), Site(stored[2].index)}));
    EXPECT_EQ(list.selected, 0u) << "the first entry current";
    ASSERT_EQ(StoreEntries().size(), 2u);
}
TEST(BookmarksApp, Deleting) { dialog_test::Run(Deleting); }

// The store's flag: taken for a run and given back at its end; a flag
// another user holds stays taken when the application ends.
void StoreFlag() {
    Start(true, true);
    StoreFill(1);
    OpenReq(0);
    ASSERT_TRUE(ListOf(App()).open);
    EXPECT_TRUE(StoreLocked()) << "the run holds it";
    ASSERT_TRUE(ListBack(App()));
    EXPECT_EQ(State(), BMA_IDLE);
    EXPECT_FALSE(StoreLocked());

    InUi([] { ASSERT_TRUE(BookmarkStore_Lock()); });
    OpenReq(0);
    ASSERT_TRUE(ListOf(App()).open);
    ASSERT_TRUE(ListBack(App()));
    EXPECT_EQ(State(), BMA_IDLE);
    EXPECT_TRUE(StoreLocked()) << "the other user's flag is not released";
    InUi([] { BookmarkStore_Unlock(); });
}
TEST(BookmarksApp, StoreFlag) { dialog_test::Run(StoreFlag); }

// ---- The browser ----

// In the browser application's place (0x56): the current page's URL and
// title as new copies on the browser heap, and the events it was sent; in
// the URL starter's place (0x58): the URLs it was handed (taken) with their
// window flag, answered with the result the test sets.
struct BrowserSide {
    ConnLayer base;
    std::u16string url, title;
    std::vector<std::uint16_t> events;
    std::vector<std::pair<std::u16string, OocWord>> opened;
    OocWord result = 1;
};
BrowserSide g_browser, g_starter;

RZ_Ucs2* HeapCopy(const std::u16string& s) {
    auto* c = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((s.size() + 1) * sizeof(RZ_Ucs2)));
    for (std::size_t i = 0; i < s.size(); ++i) c[i] = s[i];
    c[s.size()] = 0;
    return c;
}
OocWord BrowserUrl(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    auto* b = static_cast<BrowserSide*>(o);
    b->events.push_back(id);
    return ooc_ptr(HeapCopy(id == 0x4214 ? b->url : b->title));
}
OocWord BrowserEvent(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    static_cast<BrowserSide*>(o)->events.push_back(id);
    return 0;
}
OocWord StartUrl(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* b = static_cast<BrowserSide*>(o);
    b->events.push_back(id);
    auto* url = reinterpret_cast<ucs2_char*>(a2);
    b->opened.emplace_back(Str(url), a3);
    os_block_dealloc(url);
    ooc_send1(reinterpret_cast<void*>(a1), 0x4313, b->result);
    return 0;
}
const OocEvent kBrowserEvents[] = {{0x4214, BrowserUrl}, {0x421D, BrowserUrl}, {0x421B, BrowserEvent}, {0, nullptr}};
const OocClass kBrowserClass = {&kBrowserClass, &ConnLayer_Class, kBrowserEvents, 3, sizeof(BrowserSide), "Browser"};
const OocEvent kStarterEvents[] = {{0x4310, StartUrl}, {0, nullptr}};
const OocClass kStarterClass = {&kStarterClass, &ConnLayer_Class, kStarterEvents, 1, sizeof(BrowserSide), "Starter"};

void BrowserSides(const std::u16string& url, const std::u16string& title) {
    g_browser.url = url;
    g_browser.title = title;
    InUi([] {
        g_browser.events.clear();
        g_starter.events.clear();
        g_starter.opened.clear();
        g_starter.result = 1;
        for (auto [side, cls, number] : {std::tuple{&g_browser, &kBrowserClass, std::uint16_t{0x56}},
                                         std::tuple{&g_starter, &kStarterClass, std::uint16_t{0x58}}}) {
            if (CM_ComMgr_Record(side)) continue;
            // The phone's own URL starter makes way for the test's.
            void* holder = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, number));
            if (holder && !CL_IsProxy(holder) && CM_ComMgr_Record(holder)) CM_ComMgr_Unregister(holder);
            side->base = ConnLayer{cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
            CM_ComMgr_Register(side, number, 0);
            CM_ComMgr_SetReady(side);
        }
    });
}

// The current page added (mode 1): its URL without the leading spaces and
// its title cut to 50, kind 16, the note, then 0x421B to the browser at
// the end. Mode 2 asks the kind first and adds its bits.
void CurrentPage() {
    Start(true, true);
    BrowserSides(u"  http://page/", Repeat(u't', 60));
    OpenReq(1);
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BMA_TXT_SAVED});
    std::vector<StoredEntry> stored = StoreEntries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].url, u"http://page/");
    EXPECT_EQ(stored[0].title, Repeat(u't', 50));
    EXPECT_EQ(stored[0].kind, BOOKMARK_KIND_BROWSER);
    NoteClosed();
    EXPECT_EQ(State(), BMA_IDLE);
    InUi([] { EXPECT_EQ(g_browser.events, (std::vector<std::uint16_t>{0x4214, 0x421D, 0x421B})); });

    BrowserSides(u"http://other/", u"Other");
    OpenReq(2);
    const ShownList kinds = ListOf(App());
    ASSERT_TRUE(kinds.open);
    EXPECT_EQ(kinds.title, u"Missing text");
    EXPECT_EQ(kinds.items, (std::vector<std::u16string>{Id(BMA_TXT_KIND_1), Id(BMA_TXT_KIND_2), Id(BMA_TXT_KIND_4),
                                                        Id(BMA_TXT_KIND_8)}));
    ASSERT_TRUE(ListChoose(App(), 2));
    // (The notes share one parameter block: the last one tells the text.)
    ASSERT_EQ(Notes().size(), 2u);
    EXPECT_EQ(Notes().back(), BMA_TXT_SAVED_OTHER);
    stored = StoreEntries();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].kind, 4u);
    NoteClosed(1);  // the end key
    EXPECT_EQ(State(), BMA_IDLE);
    InUi([] { EXPECT_EQ(g_browser.events, (std::vector<std::uint16_t>{0x4214, 0x421D})) << "ended, not back"; });
}
TEST(BookmarksApp, CurrentPage) { dialog_test::Run(CurrentPage); }

// Opening a bookmark: the URL to the starter (the window flag inverted); a
// success ends the application, a failure shows the list again. The send
// key on the list opens at once.
void Opening() {
    Start(true, true);
    StoreFill(2);
    const std::vector<StoredEntry> stored = StoreEntries();
    BrowserSides(u"", u"");
    OpenReq(0);
    ASSERT_TRUE(ListChoose(App(), 1));
    InUi([] { g_starter.result = 0; });
    ASSERT_TRUE(ListChoose(App(), 0));  // open
    InUi([&] {
        ASSERT_EQ(g_starter.opened.size(), 1u);
        EXPECT_EQ(g_starter.opened[0].first, stored[1].url);
        EXPECT_EQ(g_starter.opened[0].second, 1u);
    });
    ShownList list = ListOf(App());
    ASSERT_TRUE(list.open) << "not opened: the list";
    EXPECT_EQ(list.title, Id(BMA_TXT_LIST_TITLE));
    InUi([] { g_starter.result = 1; });
    ASSERT_TRUE(ListChoose(App(), 0));
    ASSERT_TRUE(ListChoose(App(), 0));
    EXPECT_EQ(State(), BMA_IDLE) << "opened: the application ends";
    EXPECT_FALSE(StoreLocked());

    // The details: the viewer, then back to the options.
    OpenReq(0);
    ASSERT_TRUE(ListChoose(App(), 0));
    ASSERT_TRUE(ListChoose(App(), 1));
    EXPECT_EQ(State(), BMA_DETAILS);
    InUi([] { ooc_send1(App(), TEXT_VIEWER_RESP, 0); });
    EXPECT_EQ(ListOf(App()).items.size(), 6u) << "the options again";
    ASSERT_TRUE(ListBack(App()));
    ASSERT_TRUE(ListBack(App()));
    EXPECT_EQ(State(), BMA_IDLE);
}
TEST(BookmarksApp, Opening) { dialog_test::Run(Opening); }

// Sending as a text message: the send menu, the sender with the entry;
// "text sent" comes back to the send menu, back from there to the list.
void SendingText() {
    Start(true, true);
    StoreFill(1);
    const std::vector<StoredEntry> stored = StoreEntries();
    OpenReq(0);
    ASSERT_TRUE(ListChoose(App(), 0));
    ASSERT_TRUE(ListChoose(App(), 4));  // send
    ShownList menu = ListOf(App());
    ASSERT_TRUE(menu.open);
    EXPECT_EQ(menu.title, Id(BMA_TXT_SEND_TITLE));
    EXPECT_EQ(menu.items, (std::vector<std::u16string>{Id(BMA_TXT_SEND_OBJECT), Id(BMA_TXT_SEND_TEXT)}));
    ASSERT_TRUE(ListChoose(App(), 1));
    InUi([&] {
        ASSERT_NE(sms_editor_driver::Open(), nullptr);
        EXPECT_EQ(sms_editor_driver::Text(), stored[0].title + u" " + stored[0].url);
        EXPECT_TRUE(sms_editor_driver::SentHere());
    });
    ASSERT_TRUE(SettleUntil([] { return BookmarkSender_Instance() == nullptr; }));
    menu = ListOf(App());
    ASSERT_TRUE(menu.open) << "the send menu again";
    EXPECT_EQ(menu.title, Id(BMA_TXT_SEND_TITLE));
    ASSERT_TRUE(ListBack(App()));
    EXPECT_EQ(ListOf(App()).title, Id(BMA_TXT_LIST_TITLE));
    ASSERT_TRUE(ListBack(App()));
    EXPECT_EQ(State(), BMA_IDLE);
    EXPECT_EQ(StoreEntries().size(), 1u) << "the entry stays";
}
TEST(BookmarksApp, SendingText) { dialog_test::Run(SendingText); }

// ---- Received documents ----

std::string Document(const std::u16string& url, const std::u16string& title) {
    Bookmark* e = Entry(url, title);
    BookmarkDocBuffer doc{};
    EXPECT_EQ(bookmark_doc_build(&doc, e), 1);
    std::string body(reinterpret_cast<const char*>(doc.data) + BOOKMARK_DOC_BODY_OFFSET,
                     doc.size - BOOKMARK_DOC_BODY_OFFSET);
    os_block_dealloc(doc.data);
    Bookmark_Delete(e);
    return body;
}

void NotifyReceiveUi(OocWord code, OocWord value = kAcknowledged) {
    InUi([&] {
        if (BookmarkReceiveUI* u = BookmarkReceiveUI_Instance()) ooc_send(u, PANELAPP_NOTIFIED, code, value, 0);
    });
}

// While one document is handled a second waits, a third is acknowledged and
// dropped, and one that carries a name is refused. The waiting one follows
// when the first is done; saving it opens the list at the new entry.
void Documents() {
    Start(true, true);
    StoreFill(1);
    static cdt::Client* producer = nullptr;
    InUi([] {
        cdt::StartServer();
        producer = new cdt::Client(cdt::kTestProducer);
        ooc_send(App(), CL_LIFECYCLE, 0, 0, 0);
    });
    ASSERT_TRUE(SettleUntil([] { return cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, BOOKMARKS_APP_OBJECT).size() == 1; }));
    EXPECT_EQ(cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, BOOKMARKS_APP_OBJECT)[0].mimeType, BOOKMARKS_APP_CONTENT_TYPE);
    struct Offer {
        std::u16string title;
        const char* name;
    };
    const Offer kOffers[] = {{u"First", ""}, {u"Second", ""}, {u"Third", ""}, {u"Named", "b.xml"}};
    InUi([] { cdt::Requests().clear(); });
    for (const Offer& o : kOffers) {
        const std::string body = Document(u"http://" + o.title + u"/", o.title);
        InUi([&] {
            cdt::Content c;
            c.mimeType = BOOKMARKS_APP_CONTENT_TYPE;
            c.data = body;
            c.name = o.name;
            ASSERT_TRUE(producer->OfferTo(BOOKMARKS_APP_OBJECT, c));
        });
    }
    ASSERT_TRUE(
        SettleUntil([] { return cdt::RequestsOf(CONT_DISP_DISPATCH_IND_RESP, BOOKMARKS_APP_OBJECT).size() == 4; }));
    std::vector<std::uint32_t> verdicts;
    for (const cdt::Request& r : cdt::RequestsOf(CONT_DISP_DISPATCH_IND_RESP, BOOKMARKS_APP_OBJECT))
        verdicts.push_back(r.status);
    EXPECT_EQ(verdicts, (std::vector<std::uint32_t>{CONT_DISP_SUCCESS, CONT_DISP_SUCCESS, CONT_DISP_SUCCESS,
                                                    CONT_DISP_UNSPECIFIED_FAILURE}));
    bool handling = false;
    InUi([&] { handling = BookmarkReceiver_Instance() != nullptr; });
    ASSERT_TRUE(handling) << "the first with the receiver";

    // The first ended at its announcement: the second follows.
    NotifyReceiveUi(BOOKMARK_RECEIVE_NOTIF_END);
    NotifyReceiveUi(BOOKMARK_RECEIVE_NOTIF_SHOW);
    void* ui = nullptr;
    InUi([&] { ui = BookmarkReceiveUI_Instance(); });
    ASSERT_NE(ui, nullptr);
    const ShownList options = ListOf(ui);
    ASSERT_TRUE(options.open);
    EXPECT_EQ(options.title, u"Second");
    ASSERT_TRUE(ListChoose(ui, 1));  // save
    NotifyReceiveUi(kNoteClosed);
    ASSERT_TRUE(SettleUntil([] { return BookmarkReceiver_Instance() == nullptr; }));
    const std::vector<StoredEntry> stored = StoreEntries();
    ASSERT_EQ(stored.size(), 2u) << "the third never came";
    EXPECT_EQ(stored[1].title, u"Second");
    const ShownList list = ListOf(App());
    ASSERT_TRUE(list.open) << "the list at the new entry";
    EXPECT_EQ(list.selected, 1u);
    InUi([&] { EXPECT_EQ(BookmarkReceiveUI_Instance(), nullptr); });
    EXPECT_TRUE(ListBack(App()));
    InUi([] {
        cdt::StopServer();
        delete producer;
        producer = nullptr;
    });
}
TEST(BookmarksApp, Documents) { dialog_test::Run(Documents); }

}  // namespace

}  // namespace bookmarks_app_test
