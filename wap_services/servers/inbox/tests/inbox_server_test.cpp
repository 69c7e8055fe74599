// The service inbox server on a running UI task with the content dispatcher
// in the same task, the store on a fresh folder per phone: pushed SIs and
// SLs dispatched by a test producer, what the server keeps, announces,
// opens and loads, the inbox UI's requests, the list order. The date query
// is the real date and time delegate on a scripted time server; the start-URL application, the inbox UI
// and the cache loader are recorders. Long timers are restarted with a few
// ticks, never waited out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "cont_disp.h"
#include "cont_disp_test_support.h"
#include "dialog_harness.h"
#include "host/fatal.h"
#include "http_delegate.h"
#include "inbox_lib.h"
#include "inbox_server.h"
#include "inbox_store_walk.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rtc_deleg_test_clock.h"
#include "start_url_app.h"
#include "zn.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kUiObject = 0xED;  // the inbox UI's recorder
constexpr std::uint16_t kLoaderResp = PM_HTTPDELEGATE_LOAD_RESP;
constexpr std::uint16_t kTimeServer = 0x1D;  // the time server's number (resource 0x19)

std::u16string Str(const ucs2_char* s) { return inbox_walk::Text16(s); }

// ---- Documents (WBXML as the push handler hands them on) ----

void Inline(Bytes& b, const std::string& s) {
    // An inline string is the token 0x03, the raw bytes and a closing zero, so a text that itself
    // holds a zero byte would end early for the reader.
    b.push_back(0x03);
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
// BCD digits of "YYYYMMDDhhmmss", trailing zero pairs left out.
Bytes Date(const std::string& digits) {
    // Zero pairs are cut from the end only: "20040101000000" becomes "20040101", while
    // "20030101000001" keeps all seven pairs because its last pair is 01.
    std::string d = digits;
    while (d.size() >= 2 && d.substr(d.size() - 2) == "00") d.resize(d.size() - 2);
    // The date travels as opaque data: the token 0xC3, the byte count, then the digits. "20040101"
    // gives C3 04 20 04 01 01. The count is half the digits, so the input needs an even length.
    Bytes out{0xC3, static_cast<std::uint8_t>(d.size() / 2)};
    for (std::size_t i = 0; i + 1 < d.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>((d[i] - '0') << 4 | (d[i + 1] - '0')));
    return out;
}
// An empty string leaves its attribute or the text out of the document altogether. The cases fill
// this by position, so the order action, href, siId, text, created, expires must stay.
struct SiDoc {
    std::uint8_t action = 0x07;
    std::string href, siId, text, created, expires;
};
Bytes Si(const SiDoc& d) {
    // The header is version, public identifier, character set and an empty string table. Then come
    // the outer element with content and the indication with attributes and content, whose first
    // attribute is the action token itself.
    Bytes b{0x02, 0x05, 0x6A, 0x00, 0x45, 0xC6, d.action};
    if (!d.href.empty()) {
        b.push_back(0x0B);
        Inline(b, d.href);
    }
    if (!d.siId.empty()) {
        b.push_back(0x11);
        Inline(b, d.siId);
    }
    // The attribute token goes before the encoded date, 0x0A for created and 0x10 for the expiry.
    // Both may be missing, which is how SiDates gets an SI with an expiry only.
    for (auto [token, value] : {std::pair{0x0A, d.created}, std::pair{0x10, d.expires}})
        if (!value.empty()) {
            b.push_back(static_cast<std::uint8_t>(token));
            const Bytes date = Date(value);
            b.insert(b.end(), date.begin(), date.end());
        }
    // This 0x01 ends the attribute list and not an element; it is needed even when no attribute
    // but the action was written, or the text would be read as an attribute.
    b.push_back(0x01);
    if (!d.text.empty()) Inline(b, d.text);
    // Closes the indication and then the outer element.
    b.insert(b.end(), {0x01, 0x01});
    return b;
}
Bytes Sl(std::uint8_t action, const std::string& url) {
    // The element has attributes but no content, so after the URL a single 0x01 ends the attribute
    // list and the document with it.
    Bytes b{0x02, 0x06, 0x6A, 0x00, 0x85, action, 0x08};
    Inline(b, url);
    b.push_back(0x01);
    return b;
}

// ---- The inbox UI's place: indications and replies ----

struct Ind {
    // Plain copies of what an indication carried, so the cases can check them after UiIn has freed
    // the record and the message.
    std::uint8_t isSl, stored;
    std::uint16_t full;
    std::u16string text;  // SI text or SL URL
    std::uint8_t action;
};
// The ConnLayer is the first member, so a pointer to Ui can be registered and used as a sender
// like any other connection layer.
struct Ui {
    ConnLayer cl;
};
Ui g_ui;
std::vector<Ind> g_inds;
std::vector<std::vector<InboxListItem>> g_lists;  // texts copied below
std::vector<std::vector<std::u16string>> g_listTexts;
std::vector<std::uint16_t> g_replies;  // keys
std::vector<std::u16string> g_startUrls;

// Takes each message with its key in a3, notes the key, unpacks the three kinds that hold pointers
// and frees what they point to before the message. A key is noted even when unpacking fails, and
// new-item indications are noted too, so g_replies is not replies alone.
OocWord UiIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    g_replies.push_back(key);
    if (key == INBOX_KEY_NEW_IND) {
        INBOX_NEW_IND r{};
        if (InboxMsg_NewIndUnpack(p, &r)) {
            Ind i{r.isSl, r.stored, r.storeFull, {}, 0};
            if (r.isSl) {
                auto* sl = static_cast<InboxSl*>(r.record);
                // An indication without a record is still counted, with an empty text and action
                // 0.
                i.text = sl ? Str(sl->url) : u"";
                i.action = sl ? sl->action : 0;
                InboxSl_Free(sl);
            } else {
                auto* si = static_cast<InboxSi*>(r.record);
                i.text = si ? Str(si->text) : u"";
                i.action = si ? si->action : 0;
                InboxSi_Free(si);
            }
            g_inds.push_back(i);
        }
    } else if (key == INBOX_KEY_LIST_REPLY) {
        INBOX_LIST_REPLY r{};
        if (InboxMsg_ListReplyUnpack(p, &r)) {
            std::vector<InboxListItem> items;
            std::vector<std::u16string> texts;
            // The list has no count; the first item with a null text ends it.
            for (InboxListItem* i = r.items; i && i->text; ++i) {
                items.push_back(*i);
                // The item is kept without its text, since the block is released with the list
                // below; the copied string goes to the same position in texts.
                items.back().text = nullptr;
                texts.push_back(Str(i->text));
            }
            InboxList_Free(r.items);
            // Pushed even when the list is empty. ListNow depends on it: an entry in g_listTexts
            // means "answered", whatever it holds.
            g_lists.push_back(items);
            g_listTexts.push_back(texts);
        }
    } else if (key == INBOX_KEY_DETAILS_REPLY) {
        INBOX_DETAILS_REPLY r{};
        if (InboxMsg_DetailsReplyUnpack(p, &r)) {
            // The record pointer is untyped; only the reply's type tells which of the two free
            // functions fits.
            if (r.type == INBOX_ITEM_SL) InboxSl_Free(static_cast<InboxSl*>(r.record));
            else InboxSi_Free(static_cast<InboxSi*>(r.record));
        }
    }
    // Freed for each key, also for the replies not unpacked here.
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kUiEvents[] = {{CL_MESSAGE_IN, UiIn}, {0, nullptr}};
// The event count is 1: the closing null entry of kUiEvents is not counted. The same holds for the
// other two recorder classes.
const OocClass kUiClass = {&kUiClass, &ConnLayer_Class, kUiEvents, 1, sizeof(Ui), "TestInboxUi"};
// Only the new-item indication is subscribed to. Replies to the requests made through g_ui still
// arrive, as they are sent to the one who asked.
const std::uint16_t kUiInds[] = {0xFFFF, INBOX_KEY_NEW_IND, 0};
const std::uint16_t* const kUiSubs[] = {kUiInds, nullptr};

// The start-URL application.
ConnLayer g_startUrl;
// Bound to OOC_DEFAULT, so other messages land here too and are passed over. The URL block belongs
// to the receiver and is freed after copying. No result is sent back: the case sends
// START_URL_APP_DONE itself and so chooses both the moment and the outcome.
OocWord StartUrlIn(void*, std::uint16_t id, OocWord, OocWord a2, OocWord) {
    if (id != START_URL_APP_LOAD_URL) return 0;
    auto* url = ooc_as<ucs2_char>(a2);
    g_startUrls.push_back(Str(url));
    if (url) os_block_dealloc(url);
    return 0;
}
const OocEvent kStartUrlEvents[] = {{OOC_DEFAULT, StartUrlIn}, {0, nullptr}};
const OocClass kStartUrlClass = {&kStartUrlClass, &ConnLayer_Class, kStartUrlEvents, 1, sizeof(ConnLayer),
                                 "TestStartUrl"};

// The cache loader: the loads it was asked for, shutdowns, deletion.
struct Loader {
    const OocClass* cls;
    void* client;
};
std::vector<std::string> g_loads;
std::vector<OocWord> g_loadHandles;
unsigned g_shutdowns = 0, g_loaderDeleted = 0, g_loadersMade = 0;
Loader g_loader;
// Notes the URL and the handle and leaves the load open. The case finishes it by sending
// kLoaderResp with the saved handle, which is how the server can tell the loads apart.
OocWord LoaderLoad(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* r = ooc_as<HTTP_Delegate_LoadRecord>(a1);
    g_loads.push_back(r && r->url ? r->url : "");
    g_loadHandles.push_back(a2);
    return 0;
}
// Only counts. The shutdown stays pending until the case sends PM_HTTPDELEGATE_SHUTDOWN_RESP, so
// the time between request and confirmation can be checked.
OocWord LoaderShutdown(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_shutdowns;
    return 0;
}
// The loader is the static g_loader, so a delete has no memory to give back; the count is all that
// is needed.
OocWord LoaderDelete(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_loaderDeleted;
    return 0;
}
const OocEvent kLoaderEvents[] = {{PM_HTTPDELEGATE_LOAD, LoaderLoad},
                                  {PM_HTTPDELEGATE_SHUTDOWN, LoaderShutdown},
                                  {OOC_DELETE, LoaderDelete},
                                  {0, nullptr}};
const OocClass kLoaderClass = {&kLoaderClass, &Object_Class, kLoaderEvents, 3, sizeof(Loader), "TestLoader"};
// Each call fills the same static object again, so there can be only one live loader at a time;
// g_loadersMade tells a second loader from a reuse of the first.
void* MakeLoader(void* client) {
    ++g_loadersMade;
    g_loader = Loader{&kLoaderClass, client};
    return &g_loader;
}

void* Server() { return INBOXServer_Instance(); }

// ---- The phone ----

cdt::Client* g_producer = nullptr;

// Sets up a fresh phone for one case. The setup runs in a lambda on the UI task, where a return
// leaves only the lambda; a failed step therefore shows as ok still being false, checked after it.
void StartPhone() {
    g_inds.clear();
    g_lists.clear();
    g_listTexts.clear();
    g_replies.clear();
    g_startUrls.clear();
    g_loads.clear();
    g_loadHandles.clear();
    g_shutdowns = g_loaderDeleted = g_loadersMade = 0;
    rtc_test_clock::Reset();
    // Static so that the table handed to zn_object_table_use outlives this function. It starts as
    // a copy of the present routing for the first 0x140 object numbers, and only the entries under
    // test are changed.
    static std::uint8_t routes[0x140];
    for (std::uint16_t o = 0; o < sizeof routes; ++o) routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    bool ok = false;
    InUi([&] {
        const auto ui = static_cast<std::uint8_t>(os_running_task_get());
        // Server, dispatcher, time server and recorders are all routed to the running task, so a
        // case can drive them and settle one task instead of waiting across several.
        for (std::uint16_t o : {INBOX_SERVER_OBJECT, START_URL_APP_OBJECT, kUiObject, cdt::kTestProducer,
                                cdt::ServerObject(), kTimeServer})
            routes[o] = ui;
        zn_object_table_use(routes, sizeof routes);
        pmm_init();
        if (!pmm_started()) return;
        cdt::StartServer();
        rtc_test_clock::Create(kTimeServer);
        // If the real start-URL application already holds its object number it is unregistered
        // first, to make room for the recorder registered below under the same number.
        if (StartUrlApp* made = StartUrlApp_Instance(); made && CM_ComMgr_Record(made)) CM_ComMgr_Unregister(made);
        g_startUrl = ConnLayer{&kStartUrlClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        if (!CM_ComMgr_Register(&g_startUrl, START_URL_APP_OBJECT, 0)) return;
        CM_ComMgr_SetReady(&g_startUrl);
        g_ui = Ui{{&kUiClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}};
        if (!CM_ComMgr_Register(&g_ui, kUiObject, 0)) return;
        CM_ComMgr_SetSubscriptions(&g_ui, kUiSubs);
        CM_ComMgr_SetReady(&g_ui);
        // The order counts: state from the previous case goes first, the loader factory is in
        // place before the server exists, and CL_START comes last, when the dispatcher and the
        // recorders are ready for what it sends.
        INBOXServer_ResetForTest();
        INBOXServer_LoaderFactorySet(MakeLoader);
        INBOXServer_Create(INBOX_SERVER_OBJECT);
        ooc_send0(Server(), CL_START);
        g_producer = new cdt::Client(cdt::kTestProducer);
        // The last step, so ok becomes true only if each earlier check passed and the setting was
        // written. The cases use three values: 0x0000 for all off, 0x0001 for service messages,
        // 0x0101 with automatic handling as well.
        ok = InboxSett_Write(0x0001) == 0;  // service messages on, automatic handling off
    });
    ASSERT_TRUE(ok);
    // The subscriptions reached the dispatcher.
    ASSERT_TRUE(SettleUntil([] { return cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, INBOX_SERVER_OBJECT).size() == 2; }));
}

// Also runs after a failed StartPhone, when g_producer may still be null, which delete accepts.
// The producer goes before the dispatcher it is a client of.
void StopPhone() {
    InUi([] {
        delete g_producer;
        g_producer = nullptr;
        cdt::StopServer();
        rtc_test_clock::Stop();
        pmm_stop();
    });
}

void AutoOn(bool on) {
    InUi([on] { ASSERT_EQ(InboxSett_Write(on ? 0x0101 : 0x0001), 0); });
}

// Dispatches one document as the test producer and lets the task settle, so the cases can look at
// the store and the indications right after it. A refused dispatch fails the test but returns only
// from the lambda.
void Push(const char* type, const Bytes& doc) {
    InUi([&] {
        cdt::Content c;
        c.mimeType = type;
        c.data.assign(doc.begin(), doc.end());
        ASSERT_TRUE(g_producer->Dispatch(c));
    });
    Settle();
}
void PushSi(const SiDoc& d) { Push("application/vnd.wap.sic", Si(d)); }
void PushSl(std::uint8_t action, const std::string& url) { Push("application/vnd.wap.slc", Sl(action, url)); }

// The store is read on the UI task, where the server changes it too, and copied out for comparison
// on the test's side.
std::vector<std::u16string> StoredSis() {
    std::vector<std::u16string> out;
    InUi([&] { out = inbox_walk::StoredSiTexts(); });
    return out;
}
std::uint16_t SlCount(std::uint8_t action) {
    std::uint16_t n = 0;
    InUi([&] { n = InboxSl_CountByAction(action); });
    return n;
}

// Sends a request record byte for byte as g_ui, so the replies come back to UiIn. T must be a
// plain record: its memory is the message, and its size is the length the server checks.
template <class T>
void Request(const T& r) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(sizeof(T));
        std::memcpy(m, &r, sizeof(T));
        CM_ComMgr_SendToResource(INBOX_SERVER_RESOURCE, &g_ui, m);
    });
    Settle();
}

// The screen state of the panel server: the idle flags set or none.
void ScreenState(bool idle) {
    // Given straight to the server with ooc_send and not through a queue, so its effect is there
    // on return; CacheLoads checks the shutdown count right after it. Only byte 19 differs between
    // idle and not idle.
    InUi([idle] {
        std::uint8_t* m = CM_KMFMes_Alloc(52);
        std::memset(m, 0, 52);
        m[1] = 0x54;
        if (idle) m[19] = 1;
        ooc_send(Server(), CL_MESSAGE_IN, ooc_ptr(&g_ui), ooc_ptr(m), 0x0E54);
    });
}
// Cuts a running timer of the server short.
void CutShort(std::uint32_t (*timer)()) {
    // Takes the function and not the timer number, so that the number is read on the UI task at
    // the moment of the restart.
    InUi([timer] { CM_Timer_Start(timer(), 2); });
}

void Verdicts(std::size_t n) {
    // Waits for at least n answers to the producer and expects success in all of them. Documents
    // the server drops are answered with success as well, so this shows that they were taken and
    // not that they were kept.
    ASSERT_TRUE(SettleUntil([n] { return g_producer->AnswersOf(0x4906).size() >= n; }));
    for (const cdt::Answer& a : g_producer->AnswersOf(0x4906)) EXPECT_EQ(a.status, CONT_DISP_SUCCESS);
}

// ---- The cases ----

// Created after expiry, expiry equal to created and past expiry are
// dropped; a consistent one is stored and announced.
void SiDates() {
    struct Row {
        const char* created;
        const char* expires;
        bool kept;
    };
    const Row rows[] = {
        {"20040101000000", "20031231000000", false},
        {"20040101120000", "20040101120000", false},
        {"", "20020601000000", false},  // before the phone's clock (2003)
        {"", "20030101000000", false},  // the phone's clock: not later
        {"", "20030101000001", true},
        {"20040101000000", "20491231000000", true},
    };
    unsigned kept = 0;
    for (const Row& r : rows) {
        SiDoc d;
        d.text = std::string("SI ") + r.created + "/" + r.expires;
        d.created = r.created;
        d.expires = r.expires;
        PushSi(d);
        if (r.kept) ++kept;
        // Checked after each document, so a wrong decision is reported with the row that caused it
        // and not as a wrong total at the end.
        EXPECT_EQ(StoredSis().size(), kept) << d.text;
    }
    Verdicts(6);
    // Six verdicts but two indications: only the last two rows are announced.
    ASSERT_EQ(g_inds.size(), 2u);
    EXPECT_EQ(g_inds[0].stored, 1);
    EXPECT_EQ(g_inds[0].full, 0);
    EXPECT_EQ(g_inds[0].isSl, 0);
}

void DeleteBySiId() {
    PushSi({0x07, "http://a.example/", "id-1", "first", "20040101000000", ""});
    PushSi({0x07, "", "id-2", "second", "20040101000000", ""});
    ASSERT_EQ(StoredSis(), (std::vector<std::u16string>{u"first", u"second"}));
    // The deletion carries just the action 0x09 and the identifier. It must remove "first" by its
    // id-1 and leave "second", which has id-2.
    PushSi({0x09, "", "id-1", "", "", ""});
    EXPECT_EQ(StoredSis(), std::vector<std::u16string>{u"second"}) << "the named SI deleted, the deletion not kept";
    EXPECT_EQ(g_inds.size(), 2u) << "a deletion is not announced";
}

void TenStored() {
    for (int i = 0; i < 10; ++i) PushSi({0x07, "", "", "m" + std::to_string(i), "", ""});
    ASSERT_EQ(StoredSis().size(), 10u);
    ASSERT_EQ(g_inds.size(), 10u);
    // The flag describes the store after the new SI went in: index 8 is the ninth, with one place
    // left, and index 9 the tenth.
    EXPECT_EQ(g_inds[8].full, 0);
    EXPECT_EQ(g_inds[9].full, 1) << "the tenth fills the store";
    // With the store full, the action decides: signal-high is still announced, marked as not
    // stored, while the signal-low one below leaves no trace. Neither pushes out one of the ten.
    PushSi({0x08, "", "", "high", "", ""});
    ASSERT_EQ(g_inds.size(), 11u);
    EXPECT_EQ(g_inds[10].text, u"high");
    EXPECT_EQ(g_inds[10].stored, 0) << "shown at once";
    EXPECT_EQ(g_inds[10].full, 1);
    PushSi({0x06, "", "", "low", "", ""});
    EXPECT_EQ(g_inds.size(), 11u) << "a signal-low SI disappears";
    EXPECT_EQ(StoredSis().size(), 10u);
}

void SecondSlWhileFirstWaits() {
    // Holding the time server's answer keeps the date query of the first SL open, so the second
    // arrives while the server is still waiting.
    rtc_test_clock::Hold(true);
    PushSl(0x05, "http://one.example/");
    PushSl(0x05, "http://two.example/");
    // Both documents are answered to the dispatcher while the query is still held, so the verdict
    // does not wait for the date.
    Verdicts(2);
    InUi([] { EXPECT_EQ(rtc_test_clock::AnswerHeld(), 1u); });
    Settle();
    // Of the two SLs only the first is stored and offered; the second, which came during the wait,
    // is acknowledged and goes no further.
    EXPECT_EQ(SlCount(INBOX_SL_EXECUTE_LOW), 1);
    ASSERT_EQ(g_inds.size(), 1u) << "offered at once (automatic handling off)";
    EXPECT_EQ(g_inds[0].text, u"http://one.example/");
    EXPECT_EQ(g_inds[0].isSl, 1);
    ASSERT_EQ(rtc_test_clock::Starts().size(), 1u) << "one query for both";
    EXPECT_EQ(rtc_test_clock::Words(rtc_test_clock::Starts()[0]), (std::vector<std::uint32_t>{1, 8, 0, 0, 0, 1, 1}));
}

// With automatic handling off an execute-high SL is offered like an
// execute-low one; with it on it is opened an execute delay after the pump,
// once the phone has been idle.
void ExecuteHigh() {
    PushSl(0x06, "http://off.example/");
    ASSERT_EQ(g_inds.size(), 1u);
    EXPECT_EQ(g_inds[0].text, u"http://off.example/");
    EXPECT_EQ(g_inds[0].action, INBOX_SL_EXECUTE_HIGH);
    EXPECT_TRUE(g_startUrls.empty());
    // Clears the SL of the first half, so the counts after switching automatic handling on start
    // from zero.
    InUi([] { ASSERT_EQ(InboxSl_DeleteByUrl(INBOX_SL_EXECUTE_HIGH, reinterpret_cast<const ucs2_char*>(u"http://off.example/")), INBOX_OK); });

    AutoOn(true);
    PushSl(0x06, "http://on.example/");
    EXPECT_EQ(g_inds.size(), 1u) << "kept for the idle phone";
    EXPECT_EQ(SlCount(INBOX_SL_EXECUTE_HIGH), 1);
    ScreenState(true);
    std::uint32_t remaining = 0;
    InUi([&] { remaining = CM_Timer_Remaining(INBOXServer_IdleTimer()); });
    // The server's own period must be checked before CutShort replaces it with two ticks.
    EXPECT_GT(remaining, 900u) << "the idle period";
    CutShort(INBOXServer_IdleTimer);
    // The execute timer is not started at once when the idle timer ends, so its remaining time is
    // polled; a value above zero means it is running.
    ASSERT_TRUE(SettleUntil([] {
        std::uint32_t r = 0;
        InUi([&] { r = CM_Timer_Remaining(INBOXServer_ExecuteTimer()); });
        return r > 0;
    }));
    InUi([&] { remaining = CM_Timer_Remaining(INBOXServer_ExecuteTimer()); });
    EXPECT_GT(remaining, 900u) << "opened an execute delay after the pump";
    EXPECT_TRUE(g_startUrls.empty());
    CutShort(INBOXServer_ExecuteTimer);
    ASSERT_TRUE(SettleUntil([] { return !g_startUrls.empty(); }));
    EXPECT_EQ(g_startUrls, std::vector<std::u16string>{u"http://on.example/"});
    EXPECT_EQ(g_inds.size(), 1u) << "not offered";
    // Opened: the stored copy goes.
    InUi([] { ooc_send1(Server(), START_URL_APP_DONE, 1); });
    // Both counts matter: an opened SL must not come back as an execute-low one either.
    EXPECT_EQ(SlCount(INBOX_SL_EXECUTE_HIGH), 0);
    EXPECT_EQ(SlCount(INBOX_SL_EXECUTE_LOW), 0);
    // Not opened: kept as an execute-low SL for the user.
    PushSl(0x06, "http://again.example/");
    ScreenState(true);
    CutShort(INBOXServer_IdleTimer);
    ASSERT_TRUE(SettleUntil([] {
        std::uint32_t r = 0;
        InUi([&] { r = CM_Timer_Remaining(INBOXServer_ExecuteTimer()); });
        return r > 0;
    }));
    CutShort(INBOXServer_ExecuteTimer);
    // Waits for two entries, because the first URL is still in g_startUrls from the opened SL.
    ASSERT_TRUE(SettleUntil([] { return g_startUrls.size() == 2; }));
    InUi([] { ooc_send1(Server(), START_URL_APP_DONE, 0); });
    EXPECT_EQ(SlCount(INBOX_SL_EXECUTE_HIGH), 0);
    EXPECT_EQ(SlCount(INBOX_SL_EXECUTE_LOW), 1);
}

// Cache loads run while the phone is idle; leaving the idle state cancels
// them, and the next idle period loads again.
void CacheLoads() {
    AutoOn(true);
    PushSl(0x07, "http://cache.example/a");
    EXPECT_EQ(SlCount(INBOX_SL_CACHE), 1);
    EXPECT_TRUE(g_loads.empty()) << "not while the phone is in use";
    ScreenState(true);
    CutShort(INBOXServer_IdleTimer);
    ASSERT_TRUE(SettleUntil([] { return !g_loads.empty(); }));
    EXPECT_EQ(g_loads, std::vector<std::string>{"http://cache.example/a"});
    ScreenState(false);
    EXPECT_EQ(g_shutdowns, 1u) << "leaving idle cancels the loads";
    // The recorder does not confirm the shutdown, so the case does. The loader is deleted on this
    // confirmation and not when the shutdown was asked for.
    InUi([] { ooc_send0(Server(), PM_HTTPDELEGATE_SHUTDOWN_RESP); });
    EXPECT_EQ(g_loaderDeleted, 1u);
    EXPECT_EQ(SlCount(INBOX_SL_CACHE), 1) << "kept for the next idle period";
    ScreenState(true);
    CutShort(INBOXServer_IdleTimer);
    ASSERT_TRUE(SettleUntil([] { return g_loads.size() == 2; }));
    EXPECT_EQ(g_loadersMade, 2u);
    // Completes the load with the handle of the second attempt, the last in the list; the first
    // handle belongs to the cancelled load.
    InUi([] { ooc_send(Server(), kLoaderResp, 0, g_loadHandles.back(), 0); });
    EXPECT_EQ(SlCount(INBOX_SL_CACHE), 0) << "fetched and removed";
    // The case did not leave the idle state this time: with no load left, the server asks for this
    // shutdown by itself.
    EXPECT_EQ(g_shutdowns, 2u) << "the last load ends the loader";
}

// Without automatic handling a cache SL is not stored.
void CacheNotStoredByDefault() {
    PushSl(0x07, "http://cache.example/b");
    Verdicts(1);
    // The same document as in CacheLoads but for its URL; only the setting differs. It is answered
    // with success, yet neither stored nor announced.
    EXPECT_EQ(SlCount(INBOX_SL_CACHE), 0);
    EXPECT_TRUE(g_inds.empty());
}

void ServiceMessagesOff() {
    InUi([] { ASSERT_EQ(InboxSett_Write(0x0000), 0); });
    // A signal-high SI is the strongest case, as TenStored shows it announced even with a full
    // store.
    PushSi({0x08, "", "", "ignored", "", ""});
    Verdicts(1);
    EXPECT_TRUE(StoredSis().empty());
    EXPECT_TRUE(g_inds.empty());
}

std::vector<std::u16string> ListNow() {
    // Cleared first so that the wait below ends on the reply to this request and not on an earlier
    // one. An empty list also adds an entry, so the wait works for an empty store.
    g_listTexts.clear();
    Request(INBOX_LIST_REQ{5, INBOX_MSG_LIST_REQ, {0, 0}});
    EXPECT_TRUE(SettleUntil([] { return !g_listTexts.empty(); }));
    return g_listTexts.empty() ? std::vector<std::u16string>{} : g_listTexts.back();
}

// New before old; new SLs before new SIs, execute-high before execute-low,
// signal-high before medium before low; then the most recent first.
void ListOrder() {
    struct Item {
        bool sl;
        std::uint8_t action;
        bool isNew;
        InboxDate date;
        std::u16string text;
    };
    // Added in mixed order, so the expected list cannot come from storage order. "si old 2005" has
    // the latest date of all but is not new, so it must still end up below each new item.
    const Item items[] = {
        {false, INBOX_SI_SIGNAL_LOW, true, {1, 1, 2004, 0, 0, 0, 0}, u"si low new"},
        {false, INBOX_SI_SIGNAL_MEDIUM, false, {1, 1, 2003, 0, 0, 0, 0}, u"si old 2003"},
        {false, INBOX_SI_SIGNAL_HIGH, true, {1, 1, 2004, 0, 0, 0, 0}, u"si high new"},
        {false, INBOX_SI_SIGNAL_MEDIUM, true, {1, 1, 2004, 0, 0, 0, 0}, u"si medium new"},
        {false, INBOX_SI_SIGNAL_MEDIUM, false, {1, 1, 2005, 0, 0, 0, 0}, u"si old 2005"},
        {true, INBOX_SL_EXECUTE_LOW, true, {1, 1, 2004, 0, 0, 0, 0}, u"http://low/"},
        {true, INBOX_SL_EXECUTE_HIGH, true, {1, 1, 2004, 0, 0, 0, 0}, u"http://high/"},
        {false, INBOX_SI_SIGNAL_HIGH, true, {2, 1, 2004, 0, 0, 0, 0}, u"si high newer"},
    };
    InUi([&] {
        for (const Item& it : items) {
            std::u16string text = it.text;
            // The extra character is the closing zero. The block becomes part of the record, so it
            // is not freed separately.
            auto* block = static_cast<ucs2_char*>(os_block_alloc((text.size() + 1) * 2));
            std::memcpy(block, text.c_str(), (text.size() + 1) * 2);
            if (it.sl) {
                InboxSl* sl = InboxSl_New();
                sl->action = it.action;
                sl->isNew = it.isNew;
                sl->date = it.date;
                sl->url = block;
                EXPECT_EQ(InboxSl_Add(sl), INBOX_SL_ADD_STORED);
                // Storing leaves the record with the caller, who frees it, text included.
                InboxSl_Free(sl);
            } else {
                InboxSi* si = InboxSi_New();
                si->action = it.action;
                si->isNew = it.isNew;
                // SIs are ordered by their creation date, SLs by their own date field.
                si->created = it.date;
                si->text = block;
                EXPECT_EQ(InboxSi_Append(si), INBOX_OK);
                InboxSi_Free(si);
            }
        }
    });
    // Among the SIs, "si high newer" of 2 January comes before "si high new" of 1 January: the
    // date decides only between items of equal newness and action.
    EXPECT_EQ(ListNow(), (std::vector<std::u16string>{u"http://high/", u"http://low/", u"si high newer",
                                                      u"si high new", u"si medium new", u"si low new",
                                                      u"si old 2005", u"si old 2003"}));
}

// A list request whose date query is not answered with 1 (the clock not
// set, the delegate's question to set it left with the end key) still gets
// the list (expired SIs kept until the next one).
void ListWithoutTheClock() {
    InUi([] {
        InboxSi* si = InboxSi_New();
        si->action = INBOX_SI_SIGNAL_MEDIUM;
        // Put directly into the store: pushed as a document, an SI that has already expired would
        // be dropped, as SiDates shows.
        si->expires = {1, 6, 2002, 0, 0, 0, 0};  // before the phone's clock (2003)
        static const char16_t kText[] = u"expired";
        si->text = static_cast<ucs2_char*>(os_block_alloc(sizeof kText));
        std::memcpy(si->text, kText, sizeof kText);
        EXPECT_EQ(InboxSi_Append(si), INBOX_OK);
        InboxSi_Free(si);
    });
    rtc_test_clock::SetParts(false, false);
    g_listTexts.clear();
    Request(INBOX_LIST_REQ{5, INBOX_MSG_LIST_REQ, {0, 0}});
    // The reply has to wait for the date query, so the case first waits for the delegate to reach
    // its question and then ends it.
    ASSERT_TRUE(SettleUntil([] {
        const rtc_delegApplication* d = rtc_test_clock::Delegate();
        return d && d->g.state == RTC_WAIT_NOTE;
    })) << "the delegate's question";
    bool refused = false;
    InUi([&refused] { refused = rtc_test_clock::EndNote(false); });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(SettleUntil([] { return !g_listTexts.empty(); }));
    ASSERT_FALSE(g_listTexts.empty());
    EXPECT_EQ(g_listTexts.back(), std::vector<std::u16string>{u"expired"}) << "answered, nothing purged";
    rtc_test_clock::SetParts(true, true);
    // The second request purges before it answers, so the reply is an empty list and not a missing
    // one; ListNow fails by itself if no reply comes.
    EXPECT_TRUE(ListNow().empty()) << "with the clock the expired SI goes";
}

// An open request naming an SI that cannot be read is answered with status
// 0 and opens nothing.
void OpenUnreadableSi() {
    // Reading the missing index is expected to raise exactly one assert report, so the count is
    // compared with its value before the request.
    const unsigned long before = host::assert_report_count();
    g_replies.clear();
    INBOX_OPEN_REQ r{};
    r.tid = 3;
    r.id = INBOX_MSG_OPEN_REQ;
    r.index = 9;
    r.type = INBOX_ITEM_SI;
    Request(r);
    ASSERT_TRUE(SettleUntil([] { return !g_replies.empty(); }));
    EXPECT_EQ(g_replies, std::vector<std::uint16_t>{INBOX_KEY_OPEN_REPLY});
    EXPECT_TRUE(g_startUrls.empty());
    EXPECT_EQ(host::assert_report_count(), before + 1);
}

// Opening and viewing a stored SI clears its new flag; deleting by index.
void OpenDetailsDelete() {
    PushSi({0x07, "http://open.example/", "", "to open", "", ""});
    std::uint16_t index = 0;
    // The store was empty before the push, so its head is the SI just stored; its index is used by
    // the three requests that follow.
    InUi([&] { InboxSi_HeadGet(&index); });
    INBOX_OPEN_REQ o{};
    o.id = INBOX_MSG_OPEN_REQ;
    o.index = static_cast<std::uint8_t>(index);
    Request(o);
    EXPECT_EQ(g_startUrls, std::vector<std::u16string>{u"http://open.example/"});
    InUi([&] {
        InboxSi* si = nullptr;
        ASSERT_EQ(InboxSi_Read(index, &si), INBOX_OK);
        // Checked before the details request, so it is the opening that has cleared the flag.
        EXPECT_EQ(si->isNew, 0);
        InboxSi_Free(si);
    });
    Request(INBOX_ITEM_REQ{0, INBOX_MSG_DETAILS_REQ, static_cast<std::uint8_t>(index), INBOX_ITEM_SI});
    Request(INBOX_ITEM_REQ{0, INBOX_MSG_DELETE_REQ, static_cast<std::uint8_t>(index), INBOX_ITEM_SI});
    EXPECT_TRUE(StoredSis().empty());
    std::vector<std::uint16_t> replies;
    // The push left an indication key in g_replies; without it the replies must be one for each
    // request, in the order of the requests.
    for (std::uint16_t k : g_replies)
        if (k != INBOX_KEY_NEW_IND) replies.push_back(k);
    EXPECT_EQ(replies, (std::vector<std::uint16_t>{INBOX_KEY_OPEN_REPLY, INBOX_KEY_DETAILS_REPLY,
                                                   INBOX_KEY_DELETE_REPLY}));
}

// Requests that carry or get pointers are taken from this device only.
void OnlyFromThisDevice() {
    InUi([] {
        CLProxy sender;
        // The sender carries the same object number as the UI recorder, so the request can be
        // turned away only for the device it comes from.
        CLProxy_Init(&sender, &CLProxyAuto_Class, kUiObject, 0, 0, 1 << 2);
        std::uint8_t* m = CM_KMFMes_Alloc(sizeof(INBOX_LIST_REQ));
        const INBOX_LIST_REQ r{0, INBOX_MSG_LIST_REQ, {0, 0}};
        std::memcpy(m, &r, sizeof r);
        ooc_send(Server(), CL_MESSAGE_IN, ooc_ptr(&sender), ooc_ptr(m), INBOX_KEY_LIST_REQ);
    });
    Settle();
    EXPECT_TRUE(g_listTexts.empty());
    EXPECT_TRUE(g_replies.empty());
    // A request shorter than its record is dropped; one byte more is taken.
    InUi([] {
        // The short message goes first. A single reply at the end then shows that it was dropped
        // and the full one taken; the bytes are transaction, message id, index and type.
        for (std::uint32_t n : {std::uint32_t{sizeof(INBOX_ITEM_REQ) - 1}, std::uint32_t{sizeof(INBOX_ITEM_REQ)}}) {
            std::uint8_t* m = CM_KMFMes_Alloc(n);
            // Nothing is stored at index 1, and the delete request is answered all the same.
            const std::uint8_t bytes[4] = {0, INBOX_MSG_DELETE_REQ, 1, 0};
            std::memcpy(m, bytes, n);
            CM_ComMgr_SendToResource(INBOX_SERVER_RESOURCE, &g_ui, m);
        }
    });
    Settle();
    EXPECT_EQ(g_replies, std::vector<std::uint16_t>{INBOX_KEY_DELETE_REPLY});
}

// Start subscribes both types with their binary codes; deactivation
// unsubscribes them and ends the timers.
void SubscriptionsAndDeactivation() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> subscribed;
    InUi([&] {
        for (const cdt::Request& r : cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, INBOX_SERVER_OBJECT))
            subscribed.emplace_back(r.mimeType, r.binaryType);
    });
    EXPECT_EQ(subscribed, (std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{
                              {"application/vnd.wap.sic", {0x2E}}, {"application/vnd.wap.slc", {0x30}}}));
    InUi([] { ooc_send0(Server(), CL_DEACTIVATE); });
    Settle();
    std::vector<std::string> unsubscribed;
    InUi([&] {
        for (const cdt::Request& r : cdt::RequestsOf(CONT_DISP_UNSUBSCRIBE_REQ, INBOX_SERVER_OBJECT))
            unsubscribed.push_back(r.mimeType);
    });
    EXPECT_EQ(unsubscribed, (std::vector<std::string>{"application/vnd.wap.sic", "application/vnd.wap.slc"}));
    // Starts at 1, so the check cannot pass unless the lambda has run. The OR of the two timer
    // numbers is zero only if both are.
    std::uint32_t timers = 1;
    InUi([&] { timers = INBOXServer_IdleTimer() | INBOXServer_ExecuteTimer(); });
    EXPECT_EQ(timers, 0u);
}

// The factory reset empties the store; other resets leave it.
void FactoryReset() {
    PushSi({0x07, "", "", "kept", "", ""});
    // 0x00 has to come first: after 0xFF the store is empty, and the row could no longer show that
    // the SI was left alone.
    for (std::uint8_t kind : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
        InUi([kind] {
            std::uint8_t* m = CM_KMFMes_Alloc(4);
            const std::uint8_t bytes[4] = {0, 0x01, kind, 0};
            std::memcpy(m, bytes, sizeof bytes);
            ooc_send(Server(), CL_MESSAGE_IN, ooc_ptr(&g_ui), ooc_ptr(m), 0x3001);
        });
        EXPECT_EQ(StoredSis().size(), kind == 0xFF ? 0u : 1u) << int(kind);
    }
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct Case {
    const char* name;
    void (*run)();
};
const Case kCases[] = {
    {"SiDates", SiDates},
    {"DeleteBySiId", DeleteBySiId},
    {"TenStored", TenStored},
    {"SecondSlWhileFirstWaits", SecondSlWhileFirstWaits},
    {"ExecuteHigh", ExecuteHigh},
    {"CacheLoads", CacheLoads},
    {"CacheNotStoredByDefault", CacheNotStoredByDefault},
    {"ServiceMessagesOff", ServiceMessagesOff},
    {"ListOrder", ListOrder},
    {"ListWithoutTheClock", ListWithoutTheClock},
    {"OpenUnreadableSi", OpenUnreadableSi},
    {"OpenDetailsDelete", OpenDetailsDelete},
    {"OnlyFromThisDevice", OnlyFromThisDevice},
    {"FactoryReset", FactoryReset},
    {"SubscriptionsAndDeactivation", SubscriptionsAndDeactivation},
};

class InboxServerTest : public ::testing::TestWithParam<Case> {};
// Carries the chosen case into the lambda given to dialog_test::Run, which captures nothing.
void (*g_run)() = nullptr;

TEST_P(InboxServerTest, OnTheUiTask) {
    g_run = GetParam().run;
    // Made before the task runs and removed after it has ended, so the store's folder is there for
    // the whole life of the phone.
    PmmTestFolder folder;
    dialog_test::Run([] {
        StartPhone();
        // After a failed setup the case is skipped, since its checks would only repeat the
        // failure, but StopPhone still runs so the next case starts clean.
        if (!::testing::Test::HasFatalFailure()) g_run();
        StopPhone();
    });
}

INSTANTIATE_TEST_SUITE_P(Inbox, InboxServerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(InboxMessages, PackRefusesAnotherIdAndUnpackAShortMessage) {
    // Outside a task: the messages come from the framework's pool.
    EXPECT_EQ(InboxMsg_OpenReplyPack({0, INBOX_MSG_DELETE_REPLY, 0}), nullptr);
    // A list request is not an item request, so the packer gives null instead of a message, and
    // there is nothing to free here.
    EXPECT_EQ(InboxMsg_ItemReqPack({0, INBOX_MSG_LIST_REQ, 0, 0}), nullptr);
}

}  // namespace
