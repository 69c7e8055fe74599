// The download links delegate on a running UI task with the panel server,
// the real options lists, the bookmark store in a fresh permanent memory and
// the bookmark tests' fixture (a recorder at the bookmarks application's
// place, the bookmark sender with the SMS editor stand-in behind it, the
// query delegate answered through its test driver and the confirmation
// query stand-in). The test's caller object owns
// the delegate and records its reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "sms_editor_driver.h"
#include "bookmark_fixture.h"
#include "bookmark_send.h"
#include "cm_commgr.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "java_link_deleg.h"
#include "java_ui_helpers.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pmm.h"
#include "query_deleg_driver.h"
#include "rtc_deleg_test_clock.h"
#include "service_recorder.h"
#include "start_url_app.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "zn.h"

namespace java_link_deleg_test {

namespace {

using namespace dialog_test;
namespace bt = bookmark_test;
namespace rec = object_recorder;

constexpr std::uint16_t kNoteClosed = 0x41;

std::u16string Id(std::uint16_t t) { return bt::Id(t); }

std::u16string Shown(const ucs2_char* s) {
    if (!s) return u"";
    if (text_is_id(s)) return Id(*s);
    return bt::Str(s);
}

// A fixture start, the link store's built-in links of categories 2 and 3
// set, and their defaults made (kept for the run, out of the block counts).
void Start() {
    bt::Start(true, false);
    InUi([] {
        java_link_store_builtin_texts_set(2, "http://content.test/apps,http://shop.test/apps", "Content,Shop");
        java_link_store_builtin_texts_set(3, "http://content.test/games,http://shop.test/games", "Games,Games shop");
        java_link_store_defaults_forget();
        java_link_store_build_defaults();
        text_format(TEXT_ID(LINK_DELEG_TXT_DELETE_QUESTION), u"x");
        LinkDeleg_SetSenderCreate([](void* owner) -> void* { return BookmarkSender_Create(owner); });
        // The start-URL application checks the clock through the date and
        // time delegate: a phone clock with date and time set.
        rtc_test_clock::Reset();
        rtc_test_clock::Stop();
        rtc_test_clock::CreateRouted();
    });
}

void* Create(const LinkDelegStartParameter& start) {
    void* d = nullptr;
    InUi([&] {
        d = LinkDelegApplication_Create(Caller());
        ASSERT_NE(d, nullptr);
        ooc_send1(d, LINK_DELEG_START, ooc_ptr(&start));
    });
    return d;
}

LinkDelegView View(const void* d) {
    LinkDelegView v{};
    InUi([&] { v = LinkDeleg_ViewForTest(d); });
    return v;
}

void* Child(const void* d) {
    void* c = nullptr;
    InUi([&] { c = LinkDeleg_ChildForTest(d); });
    return c;
}

// The first soft key's text of the open list.
const ucs2_char* FirstSoftKey(const void* d) {
    const ucs2_char* t = nullptr;
    InUi([&] {
        auto* list = static_cast<opt_delegApplication*>(LinkDeleg_ViewForTest(d).list);
        if (list && list->work) t = list->work->texts[0];
    });
    return t;
}

int Alive() {
    int n = 0;
    InUi([&] { n = LinkDeleg_AliveForTest(); });
    return n;
}

// The open options list of a delegate once its panel is open, or null.
opt_delegApplication* OpenList(const void* d) {
    opt_delegApplication* list = nullptr;
    SettleUntil([&] {
        list = static_cast<opt_delegApplication*>(LinkDeleg_ViewForTest(d).list);
        return list && list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
    return list && list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE ? list : nullptr;
}

struct ShownList {
    bool open = false;
    std::u16string title;
    std::vector<std::u16string> items;
    unsigned selected = 0;
};

ShownList ListOf(const void* d) {
    ShownList out;
    opt_delegApplication* list = OpenList(d);
    if (!list) return out;
    InUi([&] {
        if (!list->work) return;
        out.open = true;
        out.title = Shown(list->work->title);
        for (unsigned i = 0; i < list->work->count; ++i) out.items.push_back(Shown(list->work->items[i]));
        out.selected = list->selected;
    });
    return out;
}

// Item `index` chosen with soft key A (after the moves), or the list left.
bool Choose(const void* d, unsigned index) {
    opt_delegApplication* list = OpenList(d);
    if (!list) return false;
    unsigned at = list->selected;
    while (at < index) Key(0xE008), ++at;
    while (at > index) Key(0xE007), --at;
    Key(0xE003);
    Settle();
    return true;
}
bool Back(const void* d) {
    if (!OpenList(d)) return false;
    Key(0xE004);
    Settle();
    return true;
}
bool EndKey(const void* d) {
    if (!OpenList(d)) return false;
    Key(0xE802);
    Settle();
    return true;
}

unsigned IndexOf(const ShownList& l, const std::u16string& item) {
    for (unsigned i = 0; i < l.items.size(); ++i)
        if (l.items[i] == item) return i;
    ADD_FAILURE() << "no such item";
    return 0;
}

// The note that ends (not with the End key).
void NoteEnds(void* d) {
    InUi([d] { ooc_send(d, PANELAPP_NOTIFIED, kNoteClosed, 2, 0); });
}

// The open query answered with `text`.
void Type(const std::u16string& text) {
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    InUi([&] { ASSERT_TRUE(query_driver::Accept(text)); });
}

// The reports of the delegate to the caller: {0x74D3 value, 0x74D5}.
std::vector<std::pair<std::uint16_t, OocWord>> Reports() {
    std::vector<std::pair<std::uint16_t, OocWord>> out;
    for (const Result& r : Results())
        if (r.event == LINK_DELEG_EXIT || r.event == LINK_DELEG_ENDED) out.push_back({r.event, r.a1});
    return out;
}

void Ended(std::uint8_t exitValue) {
    EXPECT_TRUE(SettleUntil([] { return Alive() == 0; }));
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, LINK_DELEG_EXIT);
    EXPECT_EQ(reports[0].second, exitValue);
    EXPECT_EQ(reports[1].first, LINK_DELEG_ENDED);
}

// ---- Categories ----

// Mask 15: the four download categories; a chosen one is shown by a second
// instance. Its back returns to the categories; its end ends both.
void MaskFifteenShowsFourCategories() {
    Start();
    const unsigned blocks = LiveBlocks();
    const ucs2_char title[] = {'D', 'o', 'w', 'n', 0};
    void* d = Create({title, LINK_DELEG_MASK_DOWNLOADS, 1, 0, 0});
    const ShownList categories = ListOf(d);
    ASSERT_TRUE(categories.open);
    EXPECT_EQ(categories.title, u"Down");
    EXPECT_EQ(categories.items,
              (std::vector<std::u16string>{Id(0x0331), Id(0x0330), Id(0x026A), Id(0x02FA)}));
    EXPECT_EQ(View(d).state, 1u);
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("java_links_categories", gdi_lcd_disp));

    // The applications' category in a child: its own title, start flag 1.
    ASSERT_TRUE(Choose(d, 2));
    ASSERT_TRUE(SettleUntil([] { return Alive() == 2; }));
    void* child = Child(d);
    ASSERT_NE(child, nullptr);
    const LinkDelegView cv = View(child);
    EXPECT_EQ(cv.mask, LINK_DELEG_MASK_APPLICATIONS);
    EXPECT_EQ(cv.startFlag, 1);
    EXPECT_EQ(cv.title, TEXT_ID(0x053C));
    const ShownList links = ListOf(child);
    ASSERT_TRUE(links.open);
    EXPECT_EQ(links.title, Id(0x053C));
    EXPECT_EQ(links.items, (std::vector<std::u16string>{u"Content", u"Shop"})) << "start flag 1: no last entry";
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("java_links_applications", gdi_lcd_disp));

    // Back in the child: the categories again, at the chosen row.
    ASSERT_TRUE(Back(child));
    ASSERT_TRUE(SettleUntil([] { return Alive() == 1; }));
    const ShownList again = ListOf(d);
    ASSERT_TRUE(again.open);
    EXPECT_EQ(again.selected, 2u);
    EXPECT_TRUE(Reports().empty());

    // The games in a child, which the End key ends with exit value 3: the
    // first ends too.
    ASSERT_TRUE(Choose(d, 3));
    ASSERT_TRUE(SettleUntil([] { return Alive() == 2; }));
    child = Child(d);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(View(child).mask, LINK_DELEG_MASK_GAMES);
    ASSERT_TRUE(EndKey(child));
    Ended(LINK_DELEG_EXIT_END);
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    EXPECT_EQ(LiveBlocks(), blocks);

    // The first ended by its starter while a child shows a category (the
    // browser's menu closing): the child ends with it, reporting to no one.
    ClearResults();
    d = Create({title, LINK_DELEG_MASK_DOWNLOADS, 1, 0, 0});
    ASSERT_TRUE(Choose(d, 0));
    ASSERT_TRUE(SettleUntil([] { return Alive() == 2; }));
    child = Child(d);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(ListOf(child).open);
    InUi([d] { ooc_send0(d, LINK_DELEG_KILL); });
    Ended(LINK_DELEG_EXIT_DONE);
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    EXPECT_EQ(LiveBlocks(), blocks);
}

// ---- The link list ----

// A link record that cannot be read: the category's built-in links, then
// the bookmark-store entries of the category, then the 0x031D entry (start
// flag 0), which opens the bookmarks application.
void AnUnreadableLinkRecordGivesTheBuiltInLinks() {
    Start();
    bt::StoreFill(1, LINK_DELEG_MASK_APPLICATIONS);                           // Site 1
    bt::StoreFill(1, BOOKMARK_KIND_BROWSER);                                  // Site 2: another category
    bt::StoreFill(1, LINK_DELEG_MASK_APPLICATIONS | LINK_DELEG_MASK_GAMES);  // Site 3
    InUi([] {
        // A stored link first, then a record cut short: unreadable.
        std::uint8_t record[JAVA_LINK_RECORD_BYTES] = {};
        const char* url = "http://stored.test/";
        for (unsigned i = 0; url[i]; ++i) record[2 * i + 1] = static_cast<std::uint8_t>(url[i]);
        record[JAVA_LINK_URL_BYTES + 1] = 'S';
        ASSERT_EQ(pmm_record_write(JAVA_LINK_PMM_GROUP, java_link_record(2, 0), record, sizeof record), PMM_OK);
        ASSERT_EQ(pmm_record_write(JAVA_LINK_PMM_GROUP, java_link_record(2, 3), record, 10), PMM_OK);
        std::uint16_t n = 0;
        JavaLinkEntry* list = nullptr;
        EXPECT_NE(java_link_store_read_category(2, &n, &list), 0) << "the record is unreadable";
        java_link_list_free(list, n);
    });
    void* d = Create({nullptr, LINK_DELEG_MASK_APPLICATIONS, 0, 0, 0});
    const ShownList links = ListOf(d);
    ASSERT_TRUE(links.open);
    EXPECT_EQ(links.title, Id(0x053C));
    EXPECT_EQ(links.items,
              (std::vector<std::u16string>{u"Content", u"Shop", u"Site 1", u"Site 3",
                                           Id(LINK_DELEG_TXT_BOOKMARKS_ENTRY)}));
    // Options kind mask 0: the first soft key is the options text.
    EXPECT_EQ(FirstSoftKey(d), TEXT_ID(LINK_DELEG_TXT_SOFT_SELECT));
    // The last entry opens the bookmarks application and ends with 0.
    ASSERT_TRUE(Choose(d, 4));
    Ended(LINK_DELEG_EXIT_DONE);
    const auto opened = bt::Results(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].event, BOOKMARKS_APP_OPEN);
}

// A link chosen without an options menu goes to the start-URL application,
// which takes an owned copy of the URL; its answer ends the delegate. One
// ended while it waits is forgotten by the application.
void GoToOpensTheLinkInTheBrowser() {
    Start();
    void* d = Create({nullptr, LINK_DELEG_MASK_GAMES, 1, 0, 0});
    ASSERT_TRUE(ListOf(d).open);
    ASSERT_TRUE(Choose(d, 1));
    ASSERT_TRUE(SettleUntil([&] { return View(d).state == 4u; }));
    InUi([&] {
        StartUrlApp* starter = StartUrlApp_Instance();
        ASSERT_NE(starter, nullptr);
        EXPECT_EQ(starter->requester, d);
    });
    InUi([d] { ooc_send1(d, START_URL_APP_DONE, 1); });
    Ended(LINK_DELEG_EXIT_DONE);

    // Refused by the application: exit value 3.
    ClearResults();
    d = Create({nullptr, LINK_DELEG_MASK_GAMES, 1, 0, 0});
    ASSERT_TRUE(Choose(d, 0));
    ASSERT_TRUE(SettleUntil([&] { return View(d).state == 4u; }));
    InUi([d] { ooc_send1(d, START_URL_APP_DONE, 0); });
    Ended(LINK_DELEG_EXIT_END);

    ClearResults();
    d = Create({nullptr, LINK_DELEG_MASK_GAMES, 1, 0, 0});
    ASSERT_TRUE(Choose(d, 0));
    ASSERT_TRUE(SettleUntil([&] { return View(d).state == 4u; }));
    InUi([d] { ooc_send0(d, LINK_DELEG_KILL); });
    Ended(LINK_DELEG_EXIT_DONE);
    InUi([] { EXPECT_EQ(StartUrlApp_Instance()->requester, nullptr) << "no answer to an ended delegate"; });
}

// A given list (0x74D1): its entries as links of their own, the starter's
// array copied.
void AGivenListIsShown() {
    Start();
    static const ucs2_char one[] = {'O', 'n', 'e', 0}, two[] = {'T', 'w', 'o', 0};
    static const ucs2_char oneUrl[] = {'h', 't', 't', 'p', ':', '/', '/', 'o', '/', 0};
    static const ucs2_char twoUrl[] = {'h', 't', 't', 'p', ':', '/', '/', 't', '/', 0};
    static const ucs2_char title[] = {'G', 'i', 'v', 'e', 'n', 0};
    void* d = nullptr;
    InUi([&] {
        JavaLinkEntry entries[2] = {
            {const_cast<std::uint16_t*>(one), const_cast<std::uint16_t*>(oneUrl), 0xFFFF, 0, 0, 0},
            {const_cast<std::uint16_t*>(two), const_cast<std::uint16_t*>(twoUrl), 0xFFFF, 0, 0, 0},
        };
        const LinkDelegListStart start = {1, 2, entries, title};
        d = LinkDelegApplication_Create(Caller());
        ASSERT_NE(d, nullptr);
        ooc_send1(d, LINK_DELEG_START_LIST, ooc_ptr(&start));
    });
    const ShownList links = ListOf(d);
    ASSERT_TRUE(links.open);
    EXPECT_EQ(links.title, u"Given");
    EXPECT_EQ(links.items, (std::vector<std::u16string>{u"One", u"Two"}));
    ASSERT_TRUE(Choose(d, 1));
    ASSERT_TRUE(SettleUntil([&] { return View(d).state == 4u; }));
    InUi([&] { EXPECT_EQ(StartUrlApp_Instance()->requester, d); });
    InUi([d] { ooc_send1(d, START_URL_APP_DONE, 1); });
    Ended(LINK_DELEG_EXIT_DONE);
}

// ---- The options menu on the bookmark store ----

LinkDelegStartParameter AllOptions(std::uint8_t mask, std::uint8_t startFlag = 0) {
    return {nullptr, mask, startFlag, static_cast<std::uint8_t>(0x1F), 0};
}

// Add, Edit, Delete and Send on entries of the bookmark store.
void AddEditDeleteSend() {
    Start();
    void* d = Create(AllOptions(LINK_DELEG_MASK_APPLICATIONS));
    ShownList links = ListOf(d);
    ASSERT_TRUE(links.open);
    EXPECT_EQ(links.items, (std::vector<std::u16string>{u"Content", u"Shop", Id(LINK_DELEG_TXT_BOOKMARKS_ENTRY)}));
    EXPECT_EQ(FirstSoftKey(d), TEXT_ID(LINK_DELEG_TXT_SOFT_OPTIONS));

    // Add, from the menu of a built-in link: no Edit or Delete for it.
    ASSERT_TRUE(Choose(d, 0));
    ShownList menu = ListOf(d);
    ASSERT_TRUE(menu.open);
    EXPECT_EQ(menu.items, (std::vector<std::u16string>{Id(LINK_DELEG_TXT_GOTO), Id(LINK_DELEG_TXT_DETAILS),
                                                       Id(LINK_DELEG_TXT_SEND), Id(LINK_DELEG_TXT_ADD)}));
    ASSERT_TRUE(Choose(d, 3));
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    InUi([] {
        EXPECT_EQ(query_driver::Params()->prompt, TEXT_ID(LINK_DELEG_TXT_NEW_URL));
        EXPECT_EQ(query_driver::Params()->max_length, 255);
        EXPECT_EQ(query_driver::Params()->editor_kind, 6);
    });
    EXPECT_EQ(query_driver::ShownText(), u"") << "outside the bookmarks the address starts empty";
    Type(u"  example.test/a");
    Type(u"A");
    ASSERT_TRUE(SettleUntil([] { return !bt::Notes().empty(); }));
    EXPECT_EQ(bt::Notes().back(), LINK_DELEG_TXT_ADDED);
    std::vector<bt::StoredEntry> stored = bt::StoreEntries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].url, u"http://example.test/a");
    EXPECT_EQ(stored[0].title, u"A");
    EXPECT_EQ(stored[0].kind, LINK_DELEG_MASK_APPLICATIONS);
    NoteEnds(d);
    links = ListOf(d);
    EXPECT_EQ(links.items,
              (std::vector<std::u16string>{u"Content", u"Shop", u"A", Id(LINK_DELEG_TXT_BOOKMARKS_ENTRY)}));
    EXPECT_EQ(links.selected, 2u) << "the new entry";

    // Edit: the stored entry's address and title, written back.
    ASSERT_TRUE(Choose(d, 2));
    menu = ListOf(d);
    EXPECT_EQ(menu.items, (std::vector<std::u16string>{Id(LINK_DELEG_TXT_GOTO), Id(LINK_DELEG_TXT_DETAILS),
                                                       Id(LINK_DELEG_TXT_EDIT), Id(LINK_DELEG_TXT_DELETE),
                                                       Id(LINK_DELEG_TXT_SEND), Id(LINK_DELEG_TXT_ADD)}));
    ASSERT_TRUE(Choose(d, 2));
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    EXPECT_EQ(query_driver::ShownText(), u"http://example.test/a");
    Type(u"http://example.test/b");
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    EXPECT_EQ(query_driver::ShownText(), u"A");
    Type(u"B");
    ASSERT_TRUE(SettleUntil([] { return bt::Notes().size() == 2; }));
    EXPECT_EQ(bt::Notes().back(), LINK_DELEG_TXT_SAVED);
    stored = bt::StoreEntries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].url, u"http://example.test/b");
    EXPECT_EQ(stored[0].title, u"B");
    EXPECT_EQ(stored[0].kind, LINK_DELEG_MASK_APPLICATIONS);
    NoteEnds(d);

    // Send as a text message: the sender hands the entry to the SMS editor
    // and answers 3, back to the send list.
    ASSERT_TRUE(Choose(d, 2));
    ASSERT_TRUE(Choose(d, 4));
    const ShownList send = ListOf(d);
    EXPECT_EQ(send.title, Id(LINK_DELEG_TXT_SEND_LIST));
    EXPECT_EQ(send.items, (std::vector<std::u16string>{Id(LINK_DELEG_TXT_SEND_OBJECT), Id(LINK_DELEG_TXT_SEND_TEXT)}));
    ASSERT_TRUE(Choose(d, 1));
    ASSERT_TRUE(SettleUntil([] {
        void* editor = nullptr;
        InUi([&] { editor = sms_editor_driver::Open(); });
        return editor != nullptr;
    }));
    InUi([] {
        EXPECT_EQ(sms_editor_driver::Text(), u"B http://example.test/b");
        EXPECT_TRUE(sms_editor_driver::SentHere());
    });
    ASSERT_TRUE(SettleUntil([&] { return View(d).state == 25u && ListOf(d).open; }));
    InUi([] { EXPECT_EQ(BookmarkSender_Instance(), nullptr); });
    ASSERT_TRUE(Back(d));   // the menu
    ASSERT_TRUE(Back(d));   // the list

    // Delete: the question with the entry's title; yes removes it.
    ASSERT_TRUE(Choose(d, 2));
    ASSERT_TRUE(Choose(d, 3));
    ASSERT_TRUE(SettleUntil([] { return confq_test::Asked() == 1; }));
    std::u16string question;
    InUi([&] {
        const ucs2_char b[] = {'B', 0};
        question = bt::Str(text_format(TEXT_ID(LINK_DELEG_TXT_DELETE_QUESTION), b));
    });
    EXPECT_EQ(confq_test::Seen().prompt, question);
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_ANSWER_YES));
    ASSERT_TRUE(SettleUntil([] { return bt::Notes().size() == 3; }));
    EXPECT_EQ(bt::Notes().back(), LINK_DELEG_TXT_DELETED);
    EXPECT_TRUE(bt::StoreEntries().empty());
    NoteEnds(d);
    links = ListOf(d);
    EXPECT_EQ(links.items, (std::vector<std::u16string>{u"Content", u"Shop", Id(LINK_DELEG_TXT_BOOKMARKS_ENTRY)}));
    EXPECT_EQ(links.selected, 0u);
    ASSERT_TRUE(Back(d));
    Ended(LINK_DELEG_EXIT_BACK);
    InUi([] { EXPECT_EQ(confq_test::Alive(), 0u); });
}

// The bookmark sender's answers, with a recorder as the sender: 0 and 1
// back to the list, 3 back to the send list, 2 the end, 4 the end at the
// sender's next answer (the sender still runs until then).
void TheSendersAnswers() {
    constexpr int kSender = 4;
    struct Case {
        const char* name;
        std::vector<OocWord> answers;
        std::uint32_t state;  // 8: ended
    };
    const Case cases[] = {
        {"sent", {BOOKMARK_SEND_RESULT_DONE}, 2},
        {"failed", {BOOKMARK_SEND_RESULT_FAILED}, 2},
        {"text sent", {BOOKMARK_SEND_RESULT_TEXT_SENT}, 25},
        {"cancelled", {BOOKMARK_SEND_RESULT_CANCELLED}, 8},
        {"stopped, then done", {BOOKMARK_SEND_RESULT_STOPPED, BOOKMARK_SEND_RESULT_DONE}, 8},
    };
    Start();
    InUi([] {
        LinkDeleg_SetSenderCreate([](void*) -> void* {
            if (!CM_ComMgr_Record(rec::Object(kSender))) rec::Register(kSender, 0, 0);
            return rec::Object(kSender);
        });
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearResults();
        InUi([] { rec::Clear(); });
        void* d = Create(AllOptions(LINK_DELEG_MASK_GAMES));
        ASSERT_TRUE(Choose(d, 0));
        ASSERT_TRUE(Choose(d, IndexOf(ListOf(d), Id(LINK_DELEG_TXT_SEND))));
        ASSERT_TRUE(Choose(d, 0));  // as a bookmark
        std::vector<rec::Event> events;
        ASSERT_TRUE(SettleUntil([&] {
            events = rec::Events(kSender);
            return !events.empty();
        }));
        ASSERT_EQ(events[0].id, BOOKMARK_SEND_START);
        EXPECT_EQ(events[0].a2, BOOKMARK_SEND_MODE_OBJECT);
        InUi([&] {
            Bookmark* e = ooc_as<Bookmark>(events[0].a1);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(bt::Str(e->url), u"http://content.test/games");
            EXPECT_EQ(bt::Str(e->title), u"Games");
            Bookmark_Delete(e);  // the sender's
        });
        for (OocWord a : c.answers) InUi([d, a] { ooc_send1(d, BOOKMARK_SEND_DONE, a); });
        if (c.state == 8) {
            Ended(LINK_DELEG_EXIT_DONE);
            continue;
        }
        EXPECT_EQ(View(d).state, c.state);
        ASSERT_TRUE(ListOf(d).open);
        ASSERT_TRUE(EndKey(d));
        Ended(LINK_DELEG_EXIT_END);
    }
    InUi([] { CM_ComMgr_Unregister(rec::Object(kSender)); });
}

// Deleting from one category an entry that also belongs to another only
// takes this category's bit away.
void DeletingFromOneCategoryKeepsTheOthers() {
    Start();
    bt::StoreFill(1, LINK_DELEG_MASK_TONES | LINK_DELEG_MASK_GRAPHICS);
    void* d = Create(AllOptions(LINK_DELEG_MASK_TONES));
    ShownList links = ListOf(d);
    ASSERT_TRUE(links.open);
    const unsigned at = IndexOf(links, u"Site 1");
    ASSERT_TRUE(Choose(d, at));
    const ShownList menu = ListOf(d);
    ASSERT_TRUE(Choose(d, IndexOf(menu, Id(LINK_DELEG_TXT_DELETE))));
    links = ListOf(d);
    EXPECT_EQ(std::count(links.items.begin(), links.items.end(), u"Site 1"), 0) << "gone from the tones";
    EXPECT_EQ(confq_test::Asked(), 0) << "nothing asked";
    const std::vector<bt::StoredEntry> stored = bt::StoreEntries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].kind, LINK_DELEG_MASK_GRAPHICS);
    ASSERT_TRUE(EndKey(d));
    Ended(LINK_DELEG_EXIT_END);
}

// The address limit: 255 characters once normalised. Without a scheme
// "http://" counts: 248 characters are accepted, 249 refused with the note
// 0x053F (and 250, the case the note was made for); with a scheme 255 is
// the limit itself.
void TheAddressLimit() {
    struct Case {
        const char* name;
        std::u16string url;
        bool refused;
    };
    const std::u16string http = u"http://";
    const Case cases[] = {
        {"248 without scheme", bt::Repeat(u'a', 248), false},
        {"249 without scheme", bt::Repeat(u'a', 249), true},
        {"250 without scheme", bt::Repeat(u'a', 250), true},
        {"255 with scheme", http + bt::Repeat(u'a', 248), false},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearResults();
        void* d = Create(AllOptions(LINK_DELEG_MASK_BOOKMARKS, 1));
        ShownList links = ListOf(d);
        ASSERT_TRUE(links.open);
        ASSERT_TRUE(Choose(d, 0));  // the empty list's placeholder: its menu is Add alone
        const ShownList menu = ListOf(d);
        ASSERT_EQ(menu.items, (std::vector<std::u16string>{Id(LINK_DELEG_TXT_ADD_BOOKMARK)}));
        ASSERT_TRUE(Choose(d, 0));
        ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
        EXPECT_EQ(query_driver::ShownText(), u"http://") << "the bookmarks' address starts with the scheme";
        const std::size_t notes = bt::Notes().size();
        Type(c.url);
        if (c.refused) {
            ASSERT_TRUE(SettleUntil([&] { return bt::Notes().size() == notes + 1; }));
            EXPECT_EQ(bt::Notes().back(), LINK_DELEG_TXT_URL_TOO_LONG);
            NoteEnds(d);
            // Back in the address query.
            ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
            InUi([] { ASSERT_TRUE(query_driver::Cancel(2)); });
        } else {
            ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
            InUi([] { EXPECT_EQ(query_driver::Params()->prompt, TEXT_ID(LINK_DELEG_TXT_NEW_TITLE)); });
            InUi([] { ASSERT_TRUE(query_driver::Cancel(2)); });
            EXPECT_EQ(bt::Notes().size(), notes);
        }
        Ended(LINK_DELEG_EXIT_END);
        EXPECT_TRUE(bt::StoreEntries().empty());
    }
}

// Adding to a store of 30 entries asks to replace one: the list of every
// entry not of kind 32, the question, the entry overwritten with the new
// link in this category.
void AFullStoreAsksToReplace() {
    Start();
    bt::StoreFill(29, BOOKMARK_KIND_BROWSER);
    bt::StoreFill(1, BOOKMARK_KIND_OTHER_USER);  // not counted, not offered
    bt::StoreFill(1, BOOKMARK_KIND_BROWSER);
    void* d = Create(AllOptions(LINK_DELEG_MASK_APPLICATIONS));
    ASSERT_TRUE(ListOf(d).open);
    ASSERT_TRUE(Choose(d, 0));
    ASSERT_TRUE(Choose(d, IndexOf(ListOf(d), Id(LINK_DELEG_TXT_ADD))));
    Type(u"new.test");
    Type(u"New");
    ASSERT_TRUE(SettleUntil([] { return confq_test::Asked() == 1; }));
    EXPECT_EQ(bt::LastQuestion(), LINK_DELEG_TXT_STORE_FULL);
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_ANSWER_YES));
    const ShownList entries = ListOf(d);
    ASSERT_TRUE(entries.open);
    EXPECT_EQ(entries.title, Id(LINK_DELEG_TXT_REPLACE_LIST));
    ASSERT_EQ(entries.items.size(), 30u) << "all but the one of kind 32";
    EXPECT_EQ(std::count(entries.items.begin(), entries.items.end(), u"Site 30"), 0);
    ASSERT_TRUE(Choose(d, 4));  // Site 5
    ASSERT_TRUE(SettleUntil([] { return confq_test::Asked() == 2; }));
    EXPECT_EQ(bt::LastQuestion(), LINK_DELEG_TXT_REPLACE_QUESTION);
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_ANSWER_YES));
    ASSERT_TRUE(SettleUntil([] { return !bt::Notes().empty(); }));
    EXPECT_EQ(bt::Notes().back(), LINK_DELEG_TXT_REPLACED);
    const std::vector<bt::StoredEntry> stored = bt::StoreEntries();
    ASSERT_EQ(stored.size(), 31u) << "nothing added";
    EXPECT_EQ(stored[4].url, u"http://new.test");
    EXPECT_EQ(stored[4].title, u"New");
    EXPECT_EQ(stored[4].kind, LINK_DELEG_MASK_APPLICATIONS);
    NoteEnds(d);
    const ShownList links = ListOf(d);
    EXPECT_EQ(links.items,
              (std::vector<std::u16string>{u"Content", u"Shop", u"New", Id(LINK_DELEG_TXT_BOOKMARKS_ENTRY)}));
    ASSERT_TRUE(EndKey(d));
    Ended(LINK_DELEG_EXIT_END);
}

// An empty address outside the bookmarks offers the bookmarks of no
// category of the mask (not of kind 32) to copy in; with none, the note
// 0x00DC.
void AnEmptyAddressCopiesABookmarkIn() {
    Start();
    bt::StoreFill(1, BOOKMARK_KIND_BROWSER);                                // Site 1
    bt::StoreFill(1, BOOKMARK_KIND_OTHER_USER);                             // Site 2
    bt::StoreFill(1, LINK_DELEG_MASK_APPLICATIONS);                        // Site 3: in already
    void* d = Create(AllOptions(LINK_DELEG_MASK_APPLICATIONS));
    ASSERT_TRUE(ListOf(d).open);
    ASSERT_TRUE(Choose(d, 0));
    ASSERT_TRUE(Choose(d, IndexOf(ListOf(d), Id(LINK_DELEG_TXT_ADD))));
    Type(u"   ");
    const ShownList others = ListOf(d);
    ASSERT_TRUE(others.open);
    EXPECT_EQ(others.title, Id(LINK_DELEG_TXT_BOOKMARKS));
    EXPECT_EQ(others.items, (std::vector<std::u16string>{u"Site 1", Id(LINK_DELEG_TXT_BOOKMARKS_ENTRY)}));
    ASSERT_TRUE(Choose(d, 0));
    ASSERT_TRUE(SettleUntil([] { return confq_test::Asked() == 1; }));
    EXPECT_EQ(bt::LastQuestion(), LINK_DELEG_TXT_COPY_QUESTION);
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_ANSWER_YES));
    const ShownList links = ListOf(d);
    EXPECT_EQ(links.items, (std::vector<std::u16string>{u"Content", u"Shop", u"Site 1", u"Site 3",
                                                        Id(LINK_DELEG_TXT_BOOKMARKS_ENTRY)}));
    EXPECT_EQ(bt::StoreEntries()[0].kind, BOOKMARK_KIND_BROWSER | LINK_DELEG_MASK_APPLICATIONS);

    // Nothing left to copy: the note, then the list.
    ASSERT_TRUE(Choose(d, 0));
    ASSERT_TRUE(Choose(d, IndexOf(ListOf(d), Id(LINK_DELEG_TXT_ADD))));
    Type(u"");
    ASSERT_TRUE(SettleUntil([] { return !bt::Notes().empty(); }));
    EXPECT_EQ(bt::Notes().back(), LINK_DELEG_TXT_EMPTY);
    NoteEnds(d);
    ASSERT_TRUE(ListOf(d).open);
    ASSERT_TRUE(Back(d));
    Ended(LINK_DELEG_EXIT_BACK);
}

// Details: the title and the address in the text viewer; back returns to
// the menu.
void DetailsShowTitleAndAddress() {
    Start();
    void* d = Create(AllOptions(LINK_DELEG_MASK_GAMES));
    ASSERT_TRUE(Choose(d, 1));  // Games shop
    ASSERT_TRUE(Choose(d, IndexOf(ListOf(d), Id(LINK_DELEG_TXT_DETAILS))));
    ASSERT_TRUE(SettleUntil([&] { return View(d).state == 16u && View(d).text != nullptr; }));
    InUi([&] {
        const ucs2_char t[] = {'G', 'a', 'm', 'e', 's', ' ', 's', 'h', 'o', 'p', 0};
        const ucs2_char u[] = {'h', 't', 't', 'p', ':', '/', '/', 's', 'h', 'o', 'p', '.', 't', 'e', 's', 't',
                               '/', 'g', 'a', 'm', 'e', 's', 0};
        std::u16string expected = bt::Str(text_format(TEXT_ID(LINK_DELEG_TXT_DETAILS_NAME), t)) + u"\n";
        expected += bt::Str(text_format(TEXT_ID(LINK_DELEG_TXT_DETAILS_URL), u));
        EXPECT_EQ(bt::Str(LinkDeleg_ViewForTest(d).text), expected);
        EXPECT_EQ(expected, u"Name: Games shop\nAddress: http://shop.test/games");
    });
    InUi([d] { ooc_send1(d, TEXT_VIEWER_RESP, 0); });
    const ShownList menu = ListOf(d);
    ASSERT_TRUE(menu.open);
    EXPECT_EQ(menu.items.back(), Id(LINK_DELEG_TXT_ADD));
    ASSERT_TRUE(EndKey(d));
    Ended(LINK_DELEG_EXIT_END);
}

// A start inside an edit takes the bookmark store's busy flag; its end gives
// it back.
void AnEditStartReleasesTheStoreAtItsEnd() {
    Start();
    bt::StoreFill(1, BOOKMARK_KIND_BROWSER);
    const std::vector<bt::StoredEntry> before = bt::StoreEntries();
    ASSERT_EQ(before.size(), 1u);
    const std::u16string url = before[0].url, title = before[0].title;
    void* d = nullptr;
    InUi([&] {
        d = LinkDelegApplication_Create(Caller());
        ASSERT_NE(d, nullptr);
        LinkDelegEditStart s{};
        s.title = TEXT_ID(LINK_DELEG_TXT_BOOKMARKS);
        s.url = reinterpret_cast<const ucs2_char*>(url.c_str());
        s.entry_title = reinterpret_cast<const ucs2_char*>(title.c_str());
        s.options_mask = 0x1F;
        s.category_mask = LINK_DELEG_MASK_BOOKMARKS;
        s.index = before[0].index;
        s.first_state = 19;
        s.variant = 0;
        ooc_send1(d, LINK_DELEG_START_EDIT, ooc_ptr(&s));
    });
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    EXPECT_EQ(query_driver::ShownText(), url);
    bool locked = false;
    InUi([&] { locked = bt::StoreLocked(); });
    EXPECT_TRUE(locked) << "taken by the edit start";
    Type(u"http://changed.test/");
    Type(u"Changed");
    ASSERT_TRUE(SettleUntil([] { return !bt::Notes().empty(); }));
    EXPECT_EQ(bt::Notes().back(), LINK_DELEG_TXT_SAVED);
    EXPECT_EQ(bt::StoreEntries()[0].url, u"http://changed.test/");
    NoteEnds(d);
    // Saved: back to the link list; its back ends the delegate.
    ASSERT_TRUE(Back(d));
    Ended(LINK_DELEG_EXIT_BACK);
    InUi([&] { locked = bt::StoreLocked(); });
    EXPECT_FALSE(locked) << "released at the end";
    InUi([] {
        EXPECT_TRUE(BookmarkStore_Lock());
        BookmarkStore_Unlock();
    });
}

}  // namespace

TEST(JavaLinkDeleg, MaskFifteenShowsFourCategories) { dialog_test::Run(MaskFifteenShowsFourCategories); }
TEST(JavaLinkDeleg, AnUnreadableLinkRecordGivesTheBuiltInLinks) {
    dialog_test::Run(AnUnreadableLinkRecordGivesTheBuiltInLinks);
}
TEST(JavaLinkDeleg, GoToOpensTheLinkInTheBrowser) { dialog_test::Run(GoToOpensTheLinkInTheBrowser); }
TEST(JavaLinkDeleg, AGivenListIsShown) { dialog_test::Run(AGivenListIsShown); }
TEST(JavaLinkDeleg, AddEditDeleteSend) { dialog_test::Run(AddEditDeleteSend); }
TEST(JavaLinkDeleg, TheSendersAnswers) { dialog_test::Run(TheSendersAnswers); }
TEST(JavaLinkDeleg, DeletingFromOneCategoryKeepsTheOthers) { dialog_test::Run(DeletingFromOneCategoryKeepsTheOthers); }
TEST(JavaLinkDeleg, TheAddressLimit) { dialog_test::Run(TheAddressLimit); }
TEST(JavaLinkDeleg, AFullStoreAsksToReplace) { dialog_test::Run(AFullStoreAsksToReplace); }
TEST(JavaLinkDeleg, AnEmptyAddressCopiesABookmarkIn) { dialog_test::Run(AnEmptyAddressCopiesABookmarkIn); }
TEST(JavaLinkDeleg, DetailsShowTitleAndAddress) { dialog_test::Run(DetailsShowTitleAndAddress); }
TEST(JavaLinkDeleg, AnEditStartReleasesTheStoreAtItsEnd) { dialog_test::Run(AnEditStartReleasesTheStoreAtItsEnd); }

}  // namespace java_link_deleg_test
