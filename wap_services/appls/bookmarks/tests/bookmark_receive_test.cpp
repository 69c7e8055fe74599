// Receiving a bookmark on a running UI task: the announcement (tone, lights,
// soft notification), saving, replacing one of 30 stored bookmarks,
// discarding, a store another user holds, the URL length limit and a
// document that does not read. One phone per case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bookmark_doc.h"
#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "query_deleg_driver.h"
#include "text.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "bookmark_fixture.h"
#include "soft_notif_appl.h"
#include "bookmark_receive.h"
#include "os_mem.h"
#include "service_recorder.h"
#include "user_setting.h"

namespace bookmark_receive_test {

namespace {

using namespace dialog_test;
using namespace bookmark_test;

constexpr OocWord kNoteClosed = 65, kAcknowledged = 2;
constexpr unsigned kSave = 1;

// The WBXML body of a bookmark document.
std::vector<std::uint8_t> Document(const std::u16string& url, const std::u16string& title) {
    Bookmark* e = Entry(url, title);
    BookmarkDocBuffer doc{};
    EXPECT_EQ(bookmark_doc_build(&doc, e), 1);
    std::vector<std::uint8_t> body(doc.data + BOOKMARK_DOC_BODY_OFFSET, doc.data + doc.size);
    os_block_dealloc(doc.data);
    Bookmark_Delete(e);
    return body;
}

// The dispatched content handed to a new receiver with a new dialog.
void Receive(const std::vector<std::uint8_t>& body) {
    InUi([&] {
        auto* ind = static_cast<ContDispDispatchInd*>(os_block_alloc(sizeof(ContDispDispatchInd)));
        std::memset(ind, 0, sizeof *ind);
        ind->data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(body.size() + 1)));
        std::memcpy(ind->data, body.data(), body.size());
        ind->dataLength = static_cast<std::uint32_t>(body.size());
        BookmarkReceiveUI* ui = BookmarkReceiveUI_Create();
        BookmarkReceiver* r = BookmarkReceiver_Create();
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(r, nullptr);
        ooc_send(r, BOOKMARK_RECEIVE_START, ooc_ptr(ind), ooc_ptr(ui), 0);
    });
}

void Notify(OocWord code, OocWord value = kAcknowledged) {
    InUi([&] {
        if (BookmarkReceiveUI* u = BookmarkReceiveUI_Instance()) ooc_send(u, PANELAPP_NOTIFIED, code, value, 0);
    });
}

void* Ui() {
    void* u = nullptr;
    InUi([&] { u = BookmarkReceiveUI_Instance(); });
    return u;
}

void Choose(unsigned index) { EXPECT_TRUE(ListChoose(Ui(), index)); }

ShownList List() { return ListOf(Ui()); }

void Confirm(OocWord answer) {
    EXPECT_TRUE(confq_test::AnswerResult(answer));
}

struct Done {
    OocWord code, position, report;
    bool operator==(const Done&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Done& d) {
    return o << "{" << d.code << ", " << d.position << ", " << d.report << "}";
}

std::vector<Done> ReceiverResults() {
    std::vector<Done> out;
    for (const BookmarksAppResult& r : Results(1))
        if (r.event == BOOKMARK_RECEIVE_DONE) out.push_back({r.a1, r.a2, r.a3});
    return out;
}

bool ReceiverGone() {
    return SettleUntil([] { return BookmarkReceiver_Instance() == nullptr && BookmarkReceiveUI_Instance() == nullptr; });
}

std::vector<std::u16string> Urls() {
    std::vector<std::u16string> out;
    for (const StoredEntry& e : StoreEntries()) out.push_back(e.url);
    return out;
}

// ---- The cases ----

// Announced, shown, saved: the note, then 11 with the new entry's index.
void SavedAndAnnounced() {
    const unsigned blocks = LiveBlocks();
    StoreFill(2);
    Receive(Document(u"http://a.b/", u"Home"));
    const auto tones = srvtone_tunecontrol_requests();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0][4], 3);
    EXPECT_EQ(tones[0][8], 255);
    ASSERT_TRUE(SettleUntil([] { return LightRequests().size() == 1; }));
    EXPECT_EQ(LightRequests()[0][2], 3);
    EXPECT_EQ(LightRequests()[0][3], 1);
    ASSERT_EQ(service_recorder::seen().empty(), false) << "the soft notification";
    // A panel of the soft notification service's own table, which it can
    // bring up.
    const auto asked = service_recorder::requests(0x6E);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].a1, 0u);
    EXPECT_EQ(asked[0].a1, ooc_ptr(soft_notif_descriptor(BOOKMARK_RECEIVE_NOTIF_PRIORITY)));
    Notify(BOOKMARK_RECEIVE_NOTIF_SHOW);
    const ShownList list = List();
    ASSERT_TRUE(list.open);
    EXPECT_EQ(list.title, u"Home") << "under the bookmark's title";
    EXPECT_EQ(list.items, (std::vector<std::u16string>{u"#" + std::u16string(1, char16_t{BOOKMARK_RECEIVE_TXT_EDIT}),
                                                       u"#" + std::u16string(1, char16_t{BOOKMARK_RECEIVE_TXT_SAVE}),
                                                       u"#" + std::u16string(1, char16_t{BOOKMARK_RECEIVE_TXT_DISCARD})}));
    Choose(kSave);
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"http://site/1", u"http://site/2", u"http://a.b/"}));
    EXPECT_EQ(StoreEntries().back().title, u"Home");
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BOOKMARK_RECEIVE_TXT_SAVED});
    EXPECT_TRUE(RecordedResults().empty()) << "reported once the note is closed";
    Notify(kNoteClosed);
    ASSERT_TRUE(ReceiverGone());
    EXPECT_EQ(ReceiverResults(), (std::vector<Done>{{11, 3, 22}}));
    EXPECT_FALSE(StoreLocked()) << "the store is given back";
    EXPECT_EQ(LiveBlocks(), blocks) << "content, entry, receiver and dialog freed";
}

// Undecodable: 12, nothing shown or sounded.
void Undecodable() {
    std::vector<std::uint8_t> body = Document(u"http://a.b/", u"Home");
    body.resize(body.size() - 4);  // the URL's terminator and the ends cut off
    const unsigned blocks = LiveBlocks();
    Receive(body);
    ASSERT_TRUE(ReceiverGone());
    ASSERT_EQ(ReceiverResults().size(), 1u);
    EXPECT_EQ(ReceiverResults()[0].code, 12u);
    EXPECT_TRUE(srvtone_tunecontrol_requests().empty());
    EXPECT_TRUE(service_recorder::seen().empty());
    EXPECT_TRUE(StoreEntries().empty());
    EXPECT_EQ(LiveBlocks(), blocks);
}

// With 30 stored: asked to replace one, the list of 30, the chosen one
// replaced, 11 with its index.
void ReplaceWhenFull() {
    StoreFill(30);
    Receive(Document(u"http://a.b/", u"Home"));
    Notify(BOOKMARK_RECEIVE_NOTIF_SHOW);
    Choose(kSave);
    EXPECT_EQ(LastQuestion(), BOOKMARK_RECEIVE_TXT_FULL);
    EXPECT_EQ(confq_test::Asked(), 1);
    EXPECT_EQ(StoreEntries().size(), 30u) << "nothing appended";
    Confirm(CONFQ_QUESTION_YES);
    ShownList list = List();
    ASSERT_TRUE(list.open);
    EXPECT_EQ(list.title, u"#" + std::u16string(1, char16_t{BOOKMARK_RECEIVE_TXT_REPLACE_WHICH}));
    ASSERT_EQ(list.items.size(), 30u);
    EXPECT_EQ(list.items[4], u"Site 5");
    // Declining the replacement returns to the list.
    Choose(4);
    Confirm(CONFQ_QUESTION_BACK);
    ASSERT_TRUE(List().open);
    Choose(4);
    Confirm(CONFQ_QUESTION_YES);
    const auto entries = StoreEntries();
    ASSERT_EQ(entries.size(), 30u);
    EXPECT_EQ(entries[4].url, u"http://a.b/");
    EXPECT_EQ(entries[4].title, u"Home");
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BOOKMARK_RECEIVE_TXT_REPLACED});
    Notify(kNoteClosed);
    ASSERT_TRUE(ReceiverGone());
    EXPECT_EQ(ReceiverResults(), (std::vector<Done>{{11, 5, 22}}));
}

// "No" to replacing returns to the options and gives the store back: saving
// again asks again.
void FullDeclined() {
    StoreFill(30);
    Receive(Document(u"http://a.b/", u"Home"));
    Notify(BOOKMARK_RECEIVE_NOTIF_SHOW);
    Choose(kSave);
    EXPECT_TRUE(StoreLocked());
    Confirm(CONFQ_QUESTION_BACK);
    EXPECT_FALSE(StoreLocked());
    ASSERT_TRUE(List().open);
    EXPECT_EQ(List().items.size(), 3u) << "the options";
    Choose(kSave);
    EXPECT_EQ(confq_test::Asked(), 2);
    EXPECT_TRUE(BookmarkReceiver_Instance() != nullptr);
}

// Discarding: 11 with report code 21 once the note is closed; with the
// setting flag set (user setting 20 not 1) the same closing reports 13.
void Discarded(bool settingIsOne) {
    Start(settingIsOne);
    // A query shown once: the caches its panel fills on its first showing
    // stay out of the count.
    ASSERT_TRUE(confq_test::WarmUp());
    confq_test::Mark();
    const unsigned blocks = LiveBlocks();
    Receive(Document(u"http://a.b/", u"Home"));
    Notify(BOOKMARK_RECEIVE_NOTIF_DISCARD);
    EXPECT_EQ(LastQuestion(), BOOKMARK_RECEIVE_TXT_DISCARD_QUESTION);
    EXPECT_EQ(confq_test::Asked(), 1);
    Confirm(CONFQ_QUESTION_YES);
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BOOKMARK_RECEIVE_TXT_DISCARDED});
    Notify(kNoteClosed);
    ASSERT_TRUE(ReceiverGone());
    const auto results = ReceiverResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, settingIsOne ? 11u : 13u);
    EXPECT_EQ(results[0].report, 21u);
    EXPECT_TRUE(StoreEntries().empty());
    if (settingIsOne) EXPECT_EQ(LiveBlocks(), blocks);
}

// Another user holds the store: saving ends with 13.
void StoreHeldByAnother() {
    ASSERT_TRUE(BookmarkStore_Lock());
    Receive(Document(u"http://a.b/", u"Home"));
    Notify(BOOKMARK_RECEIVE_NOTIF_SHOW);
    Choose(kSave);
    ASSERT_TRUE(ReceiverGone());
    ASSERT_EQ(ReceiverResults().size(), 1u);
    EXPECT_EQ(ReceiverResults()[0].code, 13u);
    EXPECT_TRUE(StoreEntries().empty());
    EXPECT_TRUE(StoreLocked()) << "the other user still holds it";
}

// Edited before it is saved: the name, then the address; the options come
// back and the edited bookmark is saved. Back in the name editor keeps it.
void EditedThenSaved() {
    Receive(Document(u"http://a.b/", u"Home"));
    Notify(BOOKMARK_RECEIVE_NOTIF_SHOW);
    Choose(0);
    ASSERT_TRUE(query_driver::Shown());
    EXPECT_EQ(query_driver::ShownParams()->prompt, TEXT_ID(BOOKMARK_RECEIVE_TXT_NAME));
    EXPECT_EQ(query_driver::ShownText(), u"Home");
    InUi([] { EXPECT_TRUE(query_driver::Cancel(1)); });
    ASSERT_TRUE(List().open) << "back: the options";
    Choose(0);
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"Mine")); });
    ASSERT_TRUE(query_driver::Shown());
    EXPECT_EQ(query_driver::ShownParams()->prompt, TEXT_ID(BOOKMARK_RECEIVE_TXT_ADDRESS));
    EXPECT_EQ(query_driver::ShownText(), u"http://a.b/");
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"http://m/")); });
    ASSERT_TRUE(List().open);
    EXPECT_EQ(List().title, u"Mine");
    Choose(kSave);
    ASSERT_EQ(StoreEntries().size(), 1u);
    EXPECT_EQ(StoreEntries()[0].url, u"http://m/");
    EXPECT_EQ(StoreEntries()[0].title, u"Mine");
}

// The soft notification's end key: closed at once (13).
void NotificationEnded() {
    Receive(Document(u"http://a.b/", u"Home"));
    Notify(BOOKMARK_RECEIVE_NOTIF_END);
    ASSERT_TRUE(ReceiverGone());
    ASSERT_EQ(ReceiverResults().size(), 1u);
    EXPECT_EQ(ReceiverResults()[0].code, 13u);
}

// ---- The URL length limit ----

struct UrlCase {
    const char* name;
    std::size_t length;
    bool scheme;
    bool saved;
};

const UrlCase kUrlCases[] = {
    {"no_scheme_248_saved_with_http", 248, false, true},  // 255 with "http://"
    {"no_scheme_249_refused", 249, false, false},         // 256
    {"no_scheme_250_refused", 250, false, false},         // 257
    {"scheme_250_saved", 250, true, true},
    {"scheme_255_saved", 255, true, true},
    {"scheme_256_refused", 256, true, false},
};

void UrlLimit(const UrlCase& c) {
    Start();
    const std::u16string url = c.scheme ? u"http://" + Repeat(u'u', c.length - 7) : u"a." + Repeat(u'u', c.length - 2);
    Receive(Document(url, u"Long"));
    Notify(BOOKMARK_RECEIVE_NOTIF_SHOW);
    Choose(kSave);
    if (c.saved) {
        ASSERT_EQ(Urls().size(), 1u);
        EXPECT_EQ(Urls()[0], c.scheme ? url : u"http://" + url);
        EXPECT_EQ(Notes(), std::vector<std::uint16_t>{BOOKMARK_RECEIVE_TXT_SAVED});
    } else {
        EXPECT_TRUE(Urls().empty());
        EXPECT_EQ(Notes(), std::vector<std::uint16_t>{BOOKMARK_RECEIVE_TXT_TOO_LONG});
        EXPECT_FALSE(StoreLocked()) << "refused before the store is asked";
        // The options come back once the note is closed.
        Notify(kNoteClosed);
        EXPECT_TRUE(List().open);
        EXPECT_NE(BookmarkReceiver_Instance(), nullptr);
    }
}

const UrlCase* g_urlCase = nullptr;
class BookmarkReceiveUrl : public ::testing::TestWithParam<UrlCase> {};
TEST_P(BookmarkReceiveUrl, LengthLimit) {
    g_urlCase = &GetParam();
    dialog_test::Run([] { UrlLimit(*g_urlCase); });
}
INSTANTIATE_TEST_SUITE_P(Cases, BookmarkReceiveUrl, ::testing::ValuesIn(kUrlCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Case {
    const char* name;
    void (*run)();
};
const Case kCases[] = {
    {"SavedAndAnnounced", SavedAndAnnounced},
    {"Undecodable", Undecodable},
    {"ReplaceWhenFull", ReplaceWhenFull},
    {"FullDeclined", FullDeclined},
    {"DiscardedSettingOne", [] { Discarded(true); }},
    {"DiscardedSettingFlag", [] { Discarded(false); }},
    {"StoreLocked", StoreHeldByAnother},
    {"NotificationEnded", NotificationEnded},
    {"EditedThenSaved", EditedThenSaved},
};

const Case* g_case = nullptr;
class BookmarkReceive : public ::testing::TestWithParam<Case> {};
TEST_P(BookmarkReceive, Flow) {
    g_case = &GetParam();
    dialog_test::Run([] {
        Start();
        g_case->run();
    });
}
INSTANTIATE_TEST_SUITE_P(Cases, BookmarkReceive, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace bookmark_receive_test
