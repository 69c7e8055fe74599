#include "bookmark_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "sms_editor.h"
#include "sms_editor_driver.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "cont_disp_test_support.h"
#include "light_server.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "user_setting.h"
#include "os_mem.h"
#include "service_recorder.h"
#include "sms_road_support.h"
#include "sms_server_msg.h"
#include "text.h"
#include "wdp_core.h"
#include "wdp_server.h"
#include "opt_app.h"
#include "panel_server.h"
#include "zn.h"

namespace bookmark_test {

namespace {

using namespace dialog_test;

constexpr std::uint8_t BOOKMARK_USER_SETTING = 20;

// The phone of the running scenario has the road (set in the program
// before the run, which its process inherits).
bool g_road = false;
// What the road had seen at the last Start.
std::size_t g_submits = 0, g_results = 0;
constexpr std::uint16_t kSendResult = SMS_RESOURCE << 8 | SMS_SEND_RESULT;

std::mutex g_lock;
std::vector<BookmarksAppResult> g_recorded;

// The recorder in the bookmarks application's place.
OocWord Record(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_recorded.push_back({id, a1, a2, a3});
    return 0;
}
const OocEvent kRecorderEvents[] = {{BOOKMARKS_APP_OPEN, Record},
                                    {BOOKMARKS_APP_SENDER_DONE, Record},
                                    {BOOKMARKS_APP_RECEIVER_DONE, Record},
                                    {0, nullptr}};
const OocClass kRecorderClass = {&kRecorderClass, &ConnLayer_Class, kRecorderEvents, 3, sizeof(ConnLayer),
                                 "BookmarksAppRecorder"};
ConnLayer g_recorder;
bool g_recorderMade = false;
bool g_real = false;

std::u16string Shown(const ucs2_char* s) {
    if (!s) return u"";
    if (text_is_id(s)) return Id(*s);
    return Str(s);
}

std::mutex g_lightLock;
std::vector<std::vector<std::uint8_t>> g_light;

void OnLight(std::uint16_t key, const std::uint8_t* payload, std::uint32_t length) {
    if (key != (LIGHT_SERVER_RESOURCE << 8 | LIGHT_CONTROL_REQ)) return;
    std::lock_guard<std::mutex> lock(g_lightLock);
    g_light.emplace_back(payload, payload + length);
}

}  // namespace

void Start(bool settingIsOne, bool realApp) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_recorded.clear();
    }
    g_real = realApp;
    InUi([] {
        if (void* editor = sms_editor_driver::Open()) ooc_send0(editor, SMSMO_DELETE);
        const_cast<ucs2_char*>(smsmo_text_buffer())[0] = 0;
    });
    confq_test::Mark();
    srvtone_tunecontrol_requests_reset();
    service_recorder::reset();
    {
        std::lock_guard<std::mutex> lock(g_lightLock);
        g_light.clear();
    }
    light_server_observer_set(OnLight);
    // A permanent memory of its own for each start, for the user settings.
    pmm_test_folder_anew();
    static std::uint8_t routes[0x140];
    for (std::uint16_t o = 0; o < sizeof routes; ++o) routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    InUi([settingIsOne, realApp] {
        const auto ui = static_cast<std::uint8_t>(os_running_task_get());
        for (std::uint16_t o : {BOOKMARKS_APP_OBJECT, std::uint16_t{0x5C}, std::uint16_t{0x5D}, std::uint16_t{0x5E},
                                std::uint16_t{0x5F}, WDP_SERVER_OBJECT, SRVTONE_OBJECT,
                                LIGHT_SERVER_OBJECT, cdt::kTestProducer, cdt::ServerObject(),
                                std::uint16_t{0x56}, std::uint16_t{0x58}})
            routes[o] = ui;
        if (g_road) sms_road::Route(routes, sizeof routes);
        zn_object_table_use(routes, sizeof routes);
        pmm_init();
        BookmarkStore_Init();  // the fresh memory's empty list, the busy flag free
        if (settingIsOne) {
            ASSERT_EQ(user_setting_set(1), 0);
            ASSERT_EQ(user_setting_field_set(BOOKMARK_USER_SETTING, 0, 0, 1), 0);
        } else {
            user_settings_load();  // from the empty memory: no variant
        }
        // 0x5B: the application or the recorder, the other one gone.
        void* unwanted = realApp ? static_cast<void*>(&g_recorder) : BookmarksApp_Instance();
        if (unwanted && (unwanted != &g_recorder || g_recorderMade) && CM_ComMgr_Record(unwanted))
            CM_ComMgr_Unregister(unwanted);
        if (realApp) {
            bookmarks_app_create(BOOKMARKS_APP_OBJECT);
            CM_ComMgr_SetReady(BookmarksApp_Instance());
        } else if (!g_recorderMade || !CM_ComMgr_Record(&g_recorder)) {
            ooc_new(&kRecorderClass, &g_recorder, 0, 0);
            CM_ComMgr_Register(&g_recorder, BOOKMARKS_APP_OBJECT, 0);
            CM_ComMgr_SetReady(&g_recorder);
            g_recorderMade = true;
        }
        // The servers live as long as the phone: made at its first start.
        if (WDPServer_Get() && CM_ComMgr_Record(WDPServer_Get())) return;
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        ASSERT_NE(LightServer_new(LIGHT_SERVER_OBJECT), nullptr);
        WDPServer_Create(WDP_SERVER_OBJECT);
        CM_ComMgr_SetReady(WDPServer_Get());
        WDP_Core_ModulesInit(CM_Timer_Create(CM_TIMER_ONESHOT, WDP_TIMER_USER, WDPServer_Get()));
        // The WDP server's bearer, once the link layer and the routes are
        // there.
        if (g_road) sms_road::Start();
        // The text service's result buffers are made at their first use and
        // kept: made here, they stay out of the tests' block counts.
        text_get(TEXT_ID(3011), text_current_language);
    });
    // The road is up once the SMS server has read the card (a start-up on a
    // loaded host may take more than one bound).
    if (g_road) {
        for (int bound = 0; bound < 2 && !sms_road::Ready(); ++bound) SettleUntil([] { return sms_road::Ready(); });
        ASSERT_TRUE(sms_road::Ready()) << "the SMS server's SIM start-up did not end";
        g_submits = sms_road::Submits().size();
        g_results = sms_road::TrafficOf(kSendResult, false).size();
    }
    ClearResults();
}

void Run(void (*scenario)()) {
    g_road = true;
    dialog_test::Run(scenario, sms_road::Add);
    g_road = false;
}

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

Bookmark* Entry(const std::u16string& url, const std::u16string& title) {
    Bookmark* e = nullptr;
    const std::u16string u = url, t = title;
    Bookmark_New(&e, reinterpret_cast<const ucs2_char*>(u.c_str()), reinterpret_cast<const ucs2_char*>(t.c_str()));
    return e;
}

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

void StoreFill(unsigned count, std::uint16_t kind) {
    InUi([count, kind] {
        for (unsigned i = 0; i < count; ++i) {
            std::uint16_t last = 0, index = 1;
            if (BookmarkStore_FindLast(&last) == BOOKMARK_STORE_DONE) index = static_cast<std::uint16_t>(last + 1);
            const std::string n = std::to_string(index), url = "http://site/" + n, title = "Site " + n;
            Bookmark* e = Entry(std::u16string(url.begin(), url.end()), std::u16string(title.begin(), title.end()));
            e->kind = kind;
            ASSERT_EQ(BookmarkStore_Append(e), BOOKMARK_STORE_DONE);
        }
    });
}

std::vector<StoredEntry> StoreEntries() {
    std::vector<StoredEntry> out;
    InUi([&out] {
        std::uint16_t at = 0;
        if (BookmarkStore_GetFirst(&at) != BOOKMARK_STORE_DONE) return;
        while (at != BOOKMARK_INDEX_END && out.size() < 100) {
            Bookmark* e = nullptr;
            if (BookmarkStore_ReadEntry(&e, at) != BOOKMARK_STORE_DONE) break;
            out.push_back({at, e->kind, Str(e->url), Str(e->title)});
            at = e->next;
            Bookmark_Delete(e);
        }
    });
    return out;
}

bool StoreLocked() {
    if (!BookmarkStore_Lock()) return true;
    BookmarkStore_Unlock();
    return false;
}

std::vector<BookmarksAppResult> RecordedResults() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_recorded;
}

std::vector<BookmarksAppResult> Results(std::size_t count) {
    SettleUntil([&] { return RecordedResults().size() >= count; });
    return RecordedResults();
}

void* AppObject() { return g_real ? static_cast<void*>(BookmarksApp_Instance()) : &g_recorder; }

std::u16string Id(std::uint16_t text) { return u"#" + std::u16string(1, static_cast<char16_t>(text)); }

namespace {

opt_delegApplication* OpenList(const void* owner) {
    opt_delegApplication* d = nullptr;
    SettleUntil([&] {
        d = static_cast<opt_delegApplication*>(BookmarksApp_ListOf(owner));
        return d && d->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
    return d && d->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE ? d : nullptr;
}

}  // namespace

ShownList ListOf(const void* owner) {
    ShownList out;
    InUi([&] {
        auto* d = static_cast<opt_delegApplication*>(BookmarksApp_ListOf(owner));
        if (!d || !d->work) return;
        out.open = true;
        out.title = Shown(d->work->title);
        for (unsigned i = 0; i < d->work->count; ++i) out.items.push_back(Shown(d->work->items[i]));
        out.selected = d->selected;
    });
    if (!out.open && OpenList(owner)) return ListOf(owner);
    return out;
}

bool ListChoose(const void* owner, unsigned index) {
    opt_delegApplication* d = OpenList(owner);
    if (!d) return false;
    unsigned at = d->selected;
    while (at < index) Key(0xE008), ++at;
    while (at > index) Key(0xE007), --at;
    Key(0xE003);
    Settle();
    return true;
}

bool ListBack(const void* owner) {
    if (!OpenList(owner)) return false;
    Key(0xE004);
    Settle();
    return true;
}

std::vector<std::uint16_t> Notes() {
    std::vector<std::uint16_t> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        if (m.id != 0x52) continue;
        const auto* params = reinterpret_cast<const AttrWord*>(m.a2);
        const auto* text = params ? reinterpret_cast<const ucs2_char*>(params[2]) : nullptr;
        if (text && text_is_id(text)) out.push_back(*text);
    }
    return out;
}

std::uint16_t LastQuestion() {
    return static_cast<std::uint16_t>(confq_test::Seen().prompt_id);
}

std::vector<std::vector<std::uint8_t>> LightRequests() {
    std::lock_guard<std::mutex> lock(g_lightLock);
    return g_light;
}

std::vector<sms_road::Submit> Submitted() {
    std::vector<sms_road::Submit> all = sms_road::Submits();
    all.erase(all.begin(), all.begin() + static_cast<long>(std::min(g_submits, all.size())));
    return all;
}

std::vector<sms_road::Traffic> SendResults() {
    std::vector<sms_road::Traffic> all = sms_road::TrafficOf(kSendResult, false);
    all.erase(all.begin(), all.begin() + static_cast<long>(std::min(g_results, all.size())));
    return all;
}

}  // namespace bookmark_test
