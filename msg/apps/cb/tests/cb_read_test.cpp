// The reading flows of the cell broadcast application on a running UI task
// (the dialogs' harness, the UI services' recorder in the note service's
// place), over pages stored in the page store as the network's pages reach
// it. The options list, the reader and the use details are recording
// stand-ins put in their places through the application's delegate table:
// they keep what the flows hand them, and the test answers in their names.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "cb_app.h"
#include "cb_app_panels.h"
#include "cb_dlg.h"
#include "sms_server_msg.h"
#include "cb_read_internal.h"
#include "cb_test_pages.h"
#include "cm_commgr.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "os.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_server.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "smsread.h"
#include "smsread_app.h"
#include "sms_ui_params.h"
#include "text.h"
#include "ucs2.h"
#include "udd.h"
#include "ui_services.h"

namespace cb_read_test {

namespace {

using namespace dialog_test;

std::u16string S(const ucs2_char* t) {
    std::u16string s;
    if (!t) return s;
    if (text_is_id(t)) {
        for (char c : "#" + std::to_string(t - TEXT_ID(0))) s += static_cast<char16_t>(c);
        return s;
    }
    for (; *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// ---- The stand-ins ----

struct OptionsSeen {
    std::u16string title, key1, key2;
    std::vector<std::u16string> items;
    std::uint8_t selected;
    std::uint32_t flags;
};
struct ReaderSeen {
    std::uint8_t first;
    std::u16string header;
    std::vector<std::u16string> items;
};
std::mutex g_lock;
std::vector<OptionsSeen> g_options;
std::vector<ReaderSeen> g_readers;
std::vector<std::string> g_log;  // "reader end", "udd start", "T:<text>", "P", "E"
std::vector<std::u16string> g_udd_texts;

struct Fake {
    const OocClass* cls;
};
Fake g_opt, g_reader, g_udd;

void Log(const std::string& s) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_log.push_back(s);
}

OocWord OptStart(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* r = ooc_as<const OptListDelegStart>(a1);
    OptionsSeen s{S(r->title), S(r->texts[0]), S(r->texts[1]), {}, r->selected, r->flags};
    for (std::uint8_t i = 0; i < r->count; ++i) s.items.push_back(S(r->items[i]));
    std::lock_guard<std::mutex> hold(g_lock);
    g_options.push_back(s);
    return 0;
}
OocWord ReaderStart(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* p = ooc_as<const SmsreadListParams>(a1);
    ReaderSeen s{p->first_item, S(reinterpret_cast<const ucs2_char*>(p->header)), {}};
    for (std::uint8_t i = 0; p->items && i < p->items->count; ++i) {
        const auto* item = reinterpret_cast<const UddTextItem*>(p->items->items[i]);
        s.items.push_back(S(static_cast<const ucs2_char*>(item->text)));
    }
    std::lock_guard<std::mutex> hold(g_lock);
    g_readers.push_back(s);
    return 0;
}
OocWord ReaderEnd(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    Log("reader end");
    return 0;
}
OocWord UddStart(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    Log("udd start");
    return 0;
}
OocWord UddPart(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_udd_texts.push_back(S(ooc_as<const ucs2_char>(a1)));
    g_log.push_back("T");
    return 0;
}
OocWord UddPartEnd(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    Log("P");
    return 0;
}
OocWord UddEnd(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    Log("E");
    return 0;
}
const OocEvent kFakeEvents[] = {{OPT_DELEG_START, OptStart},   {SMSREAD_START_LIST, ReaderStart},
                                {SMSREAD_END, ReaderEnd},      {UDD_START, UddStart},
                                {UDD_TEXT_PART, UddPart},      {UDD_PART_END, UddPartEnd},
                                {UDD_TEXT_END, UddEnd},        {0, nullptr}};
const OocClass kFakeClass = {&kFakeClass, &Object_Class, kFakeEvents, 2, sizeof(Fake), "CbReadTestDelegate"};

void* MakeOptions(OocWord, void*) { return &g_opt; }
void* MakeReader(OocWord, void*) { return &g_reader; }
void* MakeUdd(OocWord, void*) { return &g_udd; }
const CbAppDelegates kDelegates = {nullptr, nullptr, nullptr, MakeOptions, MakeReader, MakeUdd, nullptr};

cbApplication* g_app = nullptr;

// ---- A recording SMS server (object 0x50, resource 0x02) ----

namespace rec = object_recorder;
constexpr int kSms = 0;

// Each routing request answered at once with success.
void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (slot != kSms || n < 2 || p[1] != 0x0B) return;
    rec::Reply(self, sender, p, {0, 0x0C, 0, 0});
}
void Servers() {
    if (CM_ComMgr_Record(rec::Object(kSms))) return;
    std::uint8_t* routes = rec::Routes();
    routes[0x50] = static_cast<std::uint8_t>(os_running_task_get());
    rec::UseRoutes();
    rec::SetHooks(Hook, nullptr);
    ASSERT_NE(rec::Register(kSms, 0x50, 0x02), 0);
}
std::vector<std::vector<std::uint8_t>> RoutingRequests() {
    std::vector<std::vector<std::uint8_t>> out;
    for (const rec::Message& m : rec::Messages(kSms))
        if (m.payload.size() > 1 && m.payload[1] == 0x0B) out.push_back(m.payload);
    return out;
}

void Prepare() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_options.clear();
        g_readers.clear();
        g_log.clear();
        g_udd_texts.clear();
    }
    InUi([] {
        for (Fake* f : {&g_opt, &g_reader, &g_udd}) ooc_new(&kFakeClass, f, 0, 0);
        // The permanent memory the page store stands on, on a folder of
        // the test's own.
        pmm_test_folder_anew();
        pmm_init();
        cbmm_power_on();
        cb_app_delegates_use(&kDelegates);
        g_app = static_cast<cbApplication*>(cbApplication_create(0, nullptr));
        cb_app_idle(g_app);
        Servers();
        rec::Clear();
        service_recorder::reset();
    });
}
void Finish() {
    InUi([] {
        cb_read_free(g_app);
        cb_app_forget();
        cb_app_delegates_use(nullptr);
    });
}

// A reading flow started as the application starts it (from the idle
// state, as its flow).
void Begin(void (*start)(cbApplication*)) {
    InUi([&] {
        g_app->flow = CB_FLOW_READ;
        start(g_app);
    });
}

void Store(std::uint16_t topic, std::uint16_t code, const std::vector<std::string>& pages, std::uint8_t dcs = 0x0F) {
    InUi([&] {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            cbt::PageFields f{topic, code, 0, 0, dcs, static_cast<std::uint8_t>(pages.size()),
                              static_cast<std::uint8_t>(i + 1), pages[i]};
            const CbPage page = cbt::Page(f);
            std::uint8_t store = 0, first = 0;
            cb_page_accept(&page, &store, &first);
            ASSERT_EQ(store, 1);
        }
    });
}

std::vector<OptionsSeen> Options() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_options;
}
std::vector<ReaderSeen> Readers() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_readers;
}
std::vector<std::string> LogSeen() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_log;
}
std::uint8_t AppState() {
    std::uint8_t s = 0;
    InUi([&] { s = cb_app_state(g_app); });
    return s;
}

void Choose(std::uint8_t item) {
    InUi([&] {
        ooc_send(g_app, OPT_DELEG_CHOSEN, item, 0, 0);
        ooc_send0(g_app, OPT_DELEG_GONE);
    });
}
void OptionsBack() {
    InUi([] {
        ooc_send(g_app, OPT_DELEG_BACK, 0, 0, 0);
        ooc_send0(g_app, OPT_DELEG_GONE);
    });
}
void ReaderAnswers(std::uint8_t answer) {
    InUi([&] {
        auto* r = static_cast<SmsreadOutcome*>(os_block_alloc(sizeof(SmsreadOutcome)));
        r->answer = answer;
        ooc_send1(g_app, SMSREAD_ANSWER_LIST, ooc_ptr(r));
    });
}
std::vector<std::uint16_t> NoteTexts() {
    std::vector<std::uint16_t> out;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
            if (ps_get16(m.code) != 1) continue;
            const auto* record = reinterpret_cast<const AttrWord*>(m.a2);
            const auto* t = record ? reinterpret_cast<const ucs2_char*>(record[2]) : nullptr;
            out.push_back(t && text_is_id(t) ? static_cast<std::uint16_t>(t - TEXT_ID(0)) : 0);
        }
    });
    return out;
}

// "EI1", the branches A (with the topics A1 and A2 and the branch AB) and B.
const std::string kIndex = "EI1\r\nA Heading\r\nA1 Weather\r\nA2 Sport\r\nAB Local\r\nAB1 Traffic\r\nB News\r\n";

// ---- The read list ----

// Topic 0 with its one complete index message opens the index browser from
// the read list; with a second message of topic 0 stored the read list
// opens the reader instead.
void IndexOrReader() {
    Prepare();
    Store(0, CB_INDEX_CODE, {kIndex});
    Begin(cb_read_list_start);
    ASSERT_EQ(Options().size(), 1u);
    EXPECT_EQ(Options()[0].title, u"#2031");
    EXPECT_EQ(Options()[0].key2, u"#2731");
    ASSERT_EQ(Options()[0].items.size(), 1u);
    Choose(0);
    ASSERT_EQ(Options().size(), 2u);
    EXPECT_EQ(Options()[1].title, u"#2030");
    EXPECT_EQ(Options()[1].items, (std::vector<std::u16string>{u"Heading", u"News"}));
    EXPECT_TRUE(Readers().empty());
    // Exit from the browser ends the reading.
    InUi([] {
        ooc_send(g_app, OPT_DELEG_KEY, 0, 0, 0);
        ooc_send0(g_app, OPT_DELEG_GONE);
    });
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    InUi([] { EXPECT_EQ(g_app->browse, nullptr); });

    Store(0, 5, {"Another"});
    Begin(cb_read_list_start);
    Choose(0);
    ASSERT_EQ(Readers().size(), 1u);
    EXPECT_EQ(Readers()[0].header, u"Index:");  // text 1702
    EXPECT_EQ(Readers()[0].items.size(), 2u);
    EXPECT_EQ(AppState(), CB_ST_READER);
    // Back: the reader dismissed in its result, the read list again with
    // topic 0 preselected; back from the list ends the reading.
    ReaderAnswers(SMSREAD_EXIT_B);
    EXPECT_EQ(LogSeen(), std::vector<std::string>{"reader end"});
    ASSERT_EQ(Options().size(), 4u);
    EXPECT_EQ(Options()[3].title, u"#2031");
    OptionsBack();
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    Finish();
}
TEST(CbRead, IndexOrReaderFromTheReadList) { dialog_test::Run(IndexOrReader); }

// Choosing a child level at depth 3 pushes no node: the same level is read
// and shown again. Back climbs one level at a time; a topic line saves the
// topic.
void IndexDepth() {
    Prepare();
    Store(0, CB_INDEX_CODE,
          {"EI1\r\nA One\r\nAB Two\r\nABC Three\r\nABCD Four\r\nABCDE Five\r\n"});
    Begin(cb_read_index_start);
    ASSERT_EQ(Options().size(), 1u);
    EXPECT_EQ(Options()[0].items, std::vector<std::u16string>{u"One"});
    const char16_t* levels[] = {u"Two", u"Three", u"Four"};
    for (int depth = 1; depth <= 3; ++depth) {
        Choose(0);
        ASSERT_EQ(Options().size(), static_cast<std::size_t>(depth + 1));
        EXPECT_EQ(Options().back().items, std::vector<std::u16string>{levels[depth - 1]});
        InUi([&] { EXPECT_EQ(g_app->browse->depth, depth); });
    }
    Choose(0);  // ABCD at depth 3
    ASSERT_EQ(Options().size(), 5u);
    EXPECT_EQ(Options().back().items, std::vector<std::u16string>{u"Four"});
    InUi([] { EXPECT_EQ(g_app->browse->depth, 3); });
    OptionsBack();
    EXPECT_EQ(Options().back().items, std::vector<std::u16string>{u"Three"});
    InUi([] { EXPECT_EQ(g_app->browse->depth, 2); });
    for (int i = 0; i < 3; ++i) OptionsBack();
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    EXPECT_TRUE(NoteTexts().empty());
    Finish();
}
TEST(CbRead, IndexDepthThreePushesNoNode) { dialog_test::Run(IndexDepth); }

// A topic line of the index saves the topic (its name cut to 10
// characters, active), note 1724, a routing update, and the same level
// again; with 20 topic records the first soft key is withdrawn and a save
// fails with 2317.
void IndexSavesTopics() {
    Prepare();
    InUi([] {
        g_app->mode = CB_MODE_INDEX;  // item 691's mode
        g_app->varek_loaded = 1;
    });
    Store(0, CB_INDEX_CODE, {"EI1\r\nA Heading\r\nA12 Weather forecasts\r\nA13 Sport\r\n"});
    Begin(cb_read_index_start);
    Choose(0);
    ASSERT_EQ(Options().size(), 2u);
    EXPECT_EQ(Options()[1].items, (std::vector<std::u16string>{u"Weather forecasts", u"Sport"}));
    EXPECT_EQ(Options()[1].key1, u"#2776");
    Choose(0);
    ASSERT_TRUE(SettleUntil([] { return Options().size() == 3; }));
    EXPECT_EQ(Options()[2].items, (std::vector<std::u16string>{u"Weather forecasts", u"Sport"}));
    EXPECT_EQ(RoutingRequests().size(), 1u);
    EXPECT_EQ(NoteTexts(), std::vector<std::uint16_t>{1724});
    InUi([] {
        CbTopicRecord r{};
        std::uint16_t index = 0;
        ASSERT_EQ(cb_record_find(12, &r, &index), 1);
        EXPECT_EQ(S(r.name), u"Weather fo");
        EXPECT_EQ(r.selected, 1);
        // Up to 20 records.
        for (std::uint16_t t = 100; t < 119; ++t) {
            CbTopicRecord more{};
            more.topic = t;
            more.name[0] = 'T';
            ASSERT_EQ(cb_topic_create(&more), 1);
        }
    });
    OptionsBack();
    Choose(0);
    ASSERT_EQ(Options().size(), 5u);
    EXPECT_EQ(Options()[4].key1, u"");
    EXPECT_EQ(Options()[4].flags & 128u, 128u);
    Choose(1);  // 13: a 21st record
    ASSERT_EQ(Options().size(), 6u);
    EXPECT_EQ(NoteTexts(), (std::vector<std::uint16_t>{1724, 2317}));
    EXPECT_EQ(RoutingRequests().size(), 1u);
    InUi([] {
        CbTopicRecord r{};
        std::uint16_t index = 0;
        EXPECT_EQ(cb_record_find(13, &r, &index), 0);
    });
    InUi([] {
        ooc_send(g_app, OPT_DELEG_KEY, 0, 0, 0);
        ooc_send0(g_app, OPT_DELEG_GONE);
    });
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    Finish();
}
TEST(CbRead, IndexSavesTopics) { dialog_test::Run(IndexSavesTopics); }

// A missing index: the first level cannot be shown (2317); a child level
// without items: 2317 and the parent again.
void IndexFailures() {
    Prepare();
    Store(0, CB_INDEX_CODE, {"EI1\r\nA One\r\nB Two\r\n"});
    Begin(cb_read_index_start);
    ASSERT_EQ(Options().size(), 1u);
    Choose(0);  // A has no children
    ASSERT_EQ(Options().size(), 2u);
    EXPECT_EQ(Options().back().items, (std::vector<std::u16string>{u"One", u"Two"}));
    EXPECT_EQ(NoteTexts(), std::vector<std::uint16_t>{2317});
    InUi([] { EXPECT_EQ(g_app->browse->depth, 0); });
    OptionsBack();
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    Finish();

    Prepare();
    Store(0, CB_INDEX_CODE, {"XX1\r\nA One\r\n"});
    InUi([] {
        g_app->flow = CB_FLOW_READ;
        cb_read_state_new(g_app);
        cb_index_browse_start(g_app, CB_INDEX_FROM_ITEM);
    });
    EXPECT_TRUE(Options().empty());
    EXPECT_EQ(NoteTexts(), std::vector<std::uint16_t>{2317});
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    Finish();
}
TEST(CbRead, IndexLevelsThatCannotBeShown) { dialog_test::Run(IndexFailures); }

// Reading messages from the new-message notification marks them read: the
// next new-message list has none of them (note 1057).
void NewMessagesRead() {
    Prepare();
    Store(50, 1, {"First"});
    Store(50, 2, {"Second"});
    Begin(cb_read_new_open);
    ASSERT_EQ(Readers().size(), 1u);  // one topic: straight to the reader
    EXPECT_EQ(Readers()[0].items.size(), 2u);
    EXPECT_EQ(Readers()[0].first, 0);
    InUi([] { ooc_send1(g_app, SMSREAD_ITEM_CHANGED, 1); });
    ReaderAnswers(SMSREAD_EXIT_BACK);
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    InUi([] {
        CbTopicList unread{};
        cbmm_topics_list(1, &unread);
        EXPECT_EQ(unread.count, 0);
    });
    Begin(cb_read_new_open);
    EXPECT_EQ(Readers().size(), 1u);
    EXPECT_TRUE(Options().empty());
    EXPECT_EQ(NoteTexts(), std::vector<std::uint16_t>{1057});
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    Finish();
}
TEST(CbRead, NewMessagesReadLeaveTheNewList) { dialog_test::Run(NewMessagesRead); }

// ---- Use details ----

// The walk from page 2 of a 3-page message sends pages 2, 0 and 1; from
// page 0 a part end comes first. The text is the message the reader shows.
void UseDetailsWalk() {
    Prepare();
    Store(60, 1, {"Alpha"});
    Store(60, 2, {"Page one", "Page two", "Page three"});
    Begin(cb_read_new_open);
    ASSERT_EQ(Readers().size(), 1u);
    InUi([] { ooc_send1(g_app, SMSREAD_ITEM_CHANGED, 1); });
    ReaderAnswers(SMSREAD_EXIT_C);
    EXPECT_EQ(AppState(), CB_ST_USE_DETAILS);
    InUi([] {
        g_app->browse->current_page = 2;
        ooc_send0(g_app, 0x6125);
    });
    {
        std::lock_guard<std::mutex> hold(g_lock);
        ASSERT_EQ(g_udd_texts.size(), 3u);
        EXPECT_EQ(g_udd_texts[0].substr(0, 10), u"Page three");
        EXPECT_EQ(g_udd_texts[1].substr(0, 8), u"Page one");
        EXPECT_EQ(g_udd_texts[2].substr(0, 8), u"Page two");
        EXPECT_EQ(g_log, (std::vector<std::string>{"reader end", "udd start", "T", "T", "T", "P", "E"}));
        g_log.clear();
        g_udd_texts.clear();
    }
    InUi([] {
        g_app->browse->current_page = 0;
        ooc_send0(g_app, 0x6125);
    });
    {
        std::lock_guard<std::mutex> hold(g_lock);
        ASSERT_EQ(g_udd_texts.size(), 3u);
        EXPECT_EQ(g_udd_texts[0].substr(0, 8), u"Page one");
        EXPECT_EQ(g_log, (std::vector<std::string>{"P", "T", "T", "T", "P", "E"}));
    }
    // Back: the reader again at the message shown.
    InUi([] { ooc_send0(g_app, 0x6126); });
    ASSERT_EQ(Readers().size(), 2u);
    EXPECT_EQ(Readers()[1].first, 1);
    ReaderAnswers(SMSREAD_EXIT_BACK);
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    Finish();
}
TEST(CbRead, UseDetailsWalkWrapsRound) { dialog_test::Run(UseDetailsWalk); }

// The reader's options: use details, and stop receiving only for a topic
// of an active record that is no SIM topic; back starts the reader again.
void ReaderOptions() {
    Prepare();
    Store(70, 1, {"Seventy"});
    Begin(cb_read_list_start);
    Choose(0);
    ReaderAnswers(SMSREAD_EXIT_A);
    ASSERT_EQ(Options().size(), 2u);
    EXPECT_EQ(Options()[1].items, std::vector<std::u16string>{u"#1034"});
    EXPECT_EQ(Options()[1].title, Readers()[0].header);
    OptionsBack();
    EXPECT_EQ(Readers().size(), 2u);
    ReaderAnswers(SMSREAD_EXIT_BACK);
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    Finish();
}
TEST(CbRead, ReaderOptions) { dialog_test::Run(ReaderOptions); }

// Stopping a topic while the service is on and it was the only active
// topic (no SIM topic): its record inactive, the routing falls back to the
// routing without topics (service off), note 1725, the reader's options
// again without "stop receiving".
void StopTheOnlyTopic() {
    Prepare();
    InUi([] {
        CbTopicRecord r{};
        r.topic = 70;
        const char* name = "Weather";
        for (int i = 0; name[i]; ++i) r.name[i] = static_cast<ucs2_char>(name[i]);
        r.selected = 1;
        ASSERT_EQ(cb_topic_create(&r), 1);
        g_app->mode = CB_MODE_ON;
        g_app->varek_loaded = 1;
    });
    Store(70, 1, {"Seventy"});
    Begin(cb_read_list_start);
    ASSERT_EQ(Options().size(), 1u);
    EXPECT_EQ(Options()[0].items, std::vector<std::u16string>{u"Weather"});
    Choose(0);
    ReaderAnswers(SMSREAD_EXIT_A);
    ASSERT_EQ(Options().size(), 2u);
    EXPECT_EQ(Options()[1].items, (std::vector<std::u16string>{u"#1034", u"#1729"}));
    Choose(1);
    ASSERT_TRUE(SettleUntil([] { return Options().size() == 3; }));
    std::vector<std::uint8_t> off(CB_ROUTING_OFF_LENGTH, 0);
    off[1] = 0x0B;
    off[3] = CB_ROUTING_TYPE_TOPICS;
    EXPECT_EQ(RoutingRequests(), std::vector<std::vector<std::uint8_t>>{off});
    EXPECT_EQ(NoteTexts(), std::vector<std::uint16_t>{1725});
    InUi([] {
        EXPECT_EQ(cb_app_mode(g_app), CB_MODE_OFF);
        CbTopicRecord r{};
        std::uint16_t index = 0;
        ASSERT_EQ(cb_record_find(70, &r, &index), 1);
        EXPECT_EQ(r.selected, 0);
    });
    EXPECT_EQ(Options()[2].items, std::vector<std::u16string>{u"#1034"});
    InUi([] {
        ooc_send(g_app, OPT_DELEG_KEY, 0, 0, 0);
        ooc_send0(g_app, OPT_DELEG_GONE);
    });
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    Finish();
}
TEST(CbRead, StopTheOnlyActiveTopicFallsBackToOff) { dialog_test::Run(StopTheOnlyTopic); }

// The class-0 opening reads the unread class-0 messages, each under its own
// topic; without any the reading ends at once.
void ClassZero() {
    Prepare();
    Store(80, 3, {"Alarm"}, 0x50);
    Store(81, 4, {"Second alarm"}, 0x50);
    Begin(cb_read_class0_open);
    ASSERT_EQ(Readers().size(), 1u);
    EXPECT_EQ(Readers()[0].items.size(), 2u);
    // Only the messages shown are read: the second one is met again.
    ReaderAnswers(SMSREAD_EXIT_BACK);
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    Begin(cb_read_class0_open);
    ASSERT_EQ(Readers().size(), 2u);
    EXPECT_EQ(Readers()[1].items.size(), 1u);
    EXPECT_EQ(Readers()[1].header, u"081:");
    ReaderAnswers(SMSREAD_EXIT_BACK);
    Begin(cb_read_class0_open);
    EXPECT_EQ(Readers().size(), 2u);
    EXPECT_EQ(AppState(), CB_ST_IDLE);
    Finish();
}
TEST(CbRead, ClassZeroOpening) { dialog_test::Run(ClassZero); }

// The real reader, by keys: the next item reported and read; label A gives
// the options and the reader is dismissed in its result; back from the
// options starts a new reader at once at the item shown; Clear leaves.
const CbAppDelegates kRealReader = {nullptr, nullptr, nullptr, MakeOptions, nullptr, MakeUdd, nullptr};
constexpr std::uint16_t kLeftKey = 0xE003, kClearKey = 0xE006;

void* LiveReader() {
    void* r = nullptr;
    InUi([&] { r = DialogOfClass(&smsreadApplication_Class); });
    return r;
}
bool ReaderShown() {
    bool shown = false;
    InUi([&] {
        void* r = DialogOfClass(&smsreadApplication_Class);
        shown = r && PanelOf(r) && static_cast<smsreadApplication*>(r)->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
    return shown;
}
std::uint8_t ShownItem() {
    std::uint8_t i = 0xFF;
    InUi([&] {
        if (auto* r = static_cast<smsreadApplication*>(DialogOfClass(&smsreadApplication_Class))) i = r->item_index;
    });
    return i;
}

void RealReader() {
    Prepare();
    InUi([] { cb_app_delegates_use(&kRealReader); });
    Store(70, 1, {"First"});
    Store(70, 2, {"Second"});
    Begin(cb_read_list_start);
    Choose(0);
    ASSERT_TRUE(SettleUntil([] { return LiveReader() != nullptr; }));
    ASSERT_TRUE(SettleUntil(ReaderShown));
    EXPECT_EQ(ShownItem(), 0);
    Key('#');
    ASSERT_TRUE(SettleUntil([] { return ShownItem() == 1; }));
    Key(kLeftKey);
    ASSERT_TRUE(SettleUntil([] { return Options().size() == 2; }));
    EXPECT_EQ(Options()[1].items[0], u"#1034");
    ASSERT_TRUE(SettleUntil([] { return LiveReader() == nullptr; }));
    OptionsBack();
    EXPECT_EQ(AppState(), CB_ST_READER);
    ASSERT_TRUE(SettleUntil(ReaderShown));
    EXPECT_EQ(ShownItem(), 1);
    Key(kClearKey);
    ASSERT_TRUE(SettleUntil([] { return LiveReader() == nullptr && AppState() == CB_ST_IDLE; }));
    InUi([] {
        CbTopicList unread{};
        cbmm_topics_list(1, &unread);
        EXPECT_EQ(unread.count, 0);  // both messages shown, both read
    });
    Finish();
}
TEST(CbRead, RealReaderByKeys) { dialog_test::Run(RealReader); }

// The real options lists and reader by keys: the read list's first topic
// chosen, label A gives the reader's options, use details from them (the
// text of the message shown), back to the options, back to the reader,
// Clear leaves the reading.
const CbAppDelegates kRealLists = {nullptr, nullptr, nullptr, nullptr, nullptr, MakeUdd, nullptr};

bool OptionsOpen() {
    bool open = false;
    InUi([&] {
        open = cb_app_state(g_app) == CB_ST_OPTIONS && g_app->options &&
               DialogFrame_Of(g_app->options)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
    return open;
}

void RealLists() {
    Prepare();
    InUi([] { cb_app_delegates_use(&kRealLists); });
    Store(70, 1, {"First"});
    Store(70, 2, {"Second"});
    Begin(cb_read_list_start);
    ASSERT_TRUE(SettleUntil(OptionsOpen));
    InUi([] {
        EXPECT_EQ(S(g_app->options_request.title), u"#2031");
        EXPECT_EQ(g_app->options_request.count, 1);
    });
    Key(kLeftKey);
    ASSERT_TRUE(SettleUntil(ReaderShown));
    Key('#');
    ASSERT_TRUE(SettleUntil([] { return ShownItem() == 1; }));
    Key(kLeftKey);
    ASSERT_TRUE(SettleUntil(OptionsOpen));
    InUi([] {
        EXPECT_EQ(g_app->options_request.count, 1);  // no record: no stop receiving
        EXPECT_EQ(g_app->options_request.items[0], TEXT_ID(1034));
    });
    Key(kLeftKey);
    ASSERT_TRUE(SettleUntil([] { return AppState() == CB_ST_USE_DETAILS; }));
    InUi([] { ooc_send0(g_app, 0x6125); });
    {
        std::lock_guard<std::mutex> hold(g_lock);
        ASSERT_EQ(g_udd_texts.size(), 1u);
        EXPECT_EQ(g_udd_texts[0].substr(0, 6), u"Second");  // the message shown
    }
    InUi([] { ooc_send0(g_app, 0x6126); });
    ASSERT_TRUE(SettleUntil(OptionsOpen));
    Key(0xE004);
    ASSERT_TRUE(SettleUntil(ReaderShown));
    EXPECT_EQ(ShownItem(), 1);
    Key(kClearKey);
    ASSERT_TRUE(SettleUntil([] { return LiveReader() == nullptr && AppState() == CB_ST_IDLE; }));
    InUi([] { EXPECT_EQ(g_app->browse, nullptr); });
    Finish();
}
TEST(CbRead, RealOptionsListsAndReaderByKeys) { dialog_test::Run(RealLists); }

// The whole application through the real routing dialog and the real
// reader: the service on routes topic 7 through the dialog (byte 3 0) and
// the application's own routing; a class-0 page of topic 7 handed by the
// SMS server to the dialog reaches the application as a page record and
// shows the class-0 notification; its open key reads the page in the
// reader; Clear leaves; the service off sends the dialog's routing without
// topics, the dialog ends once the class-0 note has closed (0x6015), and
// the application's own routing without topics follows.
void WholeApplication() {
    Prepare();
    InUi([] {
        cb_app_delegates_use(&kRealReader);
        CbTopicRecord r{};
        r.topic = 7;
        r.name[0] = 'S';
        r.selected = 1;
        ASSERT_EQ(cb_topic_create(&r), 1);
        g_app->varek_loaded = 1;
        g_app->flow = CB_FLOW_NONE;
        cb_app_routing_update(g_app, CB_MODE_ON, CB_CTX_STORED);
    });
    void* dialog = nullptr;
    ASSERT_TRUE(SettleUntil([&] {
        InUi([&] { dialog = DialogOfClass(&CbDlg_Class); });
        std::uint8_t st = 0;
        InUi([&] { st = dialog ? cb_dlg_state(dialog) : 0; });
        return st == CB_DLG_ST_READY && RoutingRequests().size() == 2;
    })) << "dialog " << dialog << " state " << int(AppState()) << " requests " << RoutingRequests().size();
    // The update's end goes to the flow that ran it; this one had none.
    Settle();
    InUi([] { cb_app_idle(g_app); });
    const auto routings = RoutingRequests();
    // The dialog's copy first (byte 3 cleared), then the application's own.
    ASSERT_GE(routings[0].size(), 10u);
    EXPECT_EQ(routings[0][3], 0);
    EXPECT_EQ(routings[1][3], CB_ROUTING_TYPE_TOPICS);
    EXPECT_EQ(std::vector<std::uint8_t>(routings[0].begin() + 4, routings[0].end()),
              std::vector<std::uint8_t>(routings[1].begin() + 4, routings[1].end()));

    cbt::PageFields f{7, 9, 0, 0, 0x50, 1, 1, "Flood warning"};
    std::vector<std::uint8_t> ind = {0x41, 0x0D, 0, 1, SMS_SB_CB_PAGE, SMS_CB_PAGE_SB_LENGTH};
    const std::vector<std::uint8_t> page = cbt::Gsm0341(f);
    ind.insert(ind.end(), page.begin(), page.end());
    ind.resize(SMS_CB_PAGE_MSG_LENGTH, 0);
    InUi([&] {
        rec::SendFrom(rec::Object(kSms), 0x02, static_cast<ConnLayer*>(dialog)->object, ind);
    });
    bool shown = false;
    ASSERT_TRUE(SettleUntil([&] {
        InUi([&] { shown = cb_app_class0_shown(g_app); });
        return shown;
    }));
    InUi([] { ooc_send(g_app, PANELAPP_NOTIFIED, 0x3D, ooc_ptr(cb_app_class0_panel()), 0); });
    ASSERT_TRUE(SettleUntil(ReaderShown));
    std::u16string text;
    InUi([&] {
        auto* r = static_cast<smsreadApplication*>(DialogOfClass(&smsreadApplication_Class));
        const auto* item = reinterpret_cast<const UddTextItem*>(r->list->items[0]);
        text = S(static_cast<const ucs2_char*>(item->text));
    });
    EXPECT_EQ(text.substr(0, 13), u"Flood warning");
    Key(kClearKey);
    ASSERT_TRUE(SettleUntil([] { return LiveReader() == nullptr && AppState() == CB_ST_IDLE; }));

    ClearResults();
    InUi([] {
        g_app->flow = CB_FLOW_NONE;
        cb_app_routing_update(g_app, CB_MODE_OFF, CB_CTX_STORED);
    });
    // The class-0 note the application gave the dialog is still up: the
    // dialog's routing without topics goes out and its end waits for the
    // note.
    ASSERT_TRUE(SettleUntil([&] {
        std::uint8_t st = 0;
        InUi([&] { st = DialogOfClass(&CbDlg_Class) ? cb_dlg_state(dialog) : 0; });
        return st == CB_DLG_ST_NOTE_END && RoutingRequests().size() == 3;
    }));
    InUi([&] {
        EXPECT_TRUE(cb_dlg_note_shown(dialog));
        ooc_send(dialog, PANELAPP_NOTIFIED, 0x41, 2, 2);
    });
    ASSERT_TRUE(SettleUntil([&] {
        void* d = nullptr;
        InUi([&] { d = DialogOfClass(&CbDlg_Class); });
        return d == nullptr && RoutingRequests().size() == 4;
    }));
    const auto after = RoutingRequests();
    ASSERT_EQ(after.size(), 4u);
    std::vector<std::uint8_t> off(CB_ROUTING_OFF_LENGTH, 0);
    off[1] = 0x0B;
    EXPECT_EQ(after[2], off);  // the dialog's, byte 3 cleared
    InUi([] { EXPECT_EQ(cb_app_mode(g_app), CB_MODE_OFF); });
    Finish();
}
TEST(CbRead, WholeApplicationThroughTheRoutingDialog) { dialog_test::Run(WholeApplication); }

}  // namespace

}  // namespace cb_read_test
