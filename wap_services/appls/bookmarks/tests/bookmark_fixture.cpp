#include "bookmark_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "ConfirmationQuery.h"
#include "QueryDialog.h"
#include "ScnumApp.h"
#include "SmsMoApp.h"
#include "SmsServer.h"
#include "ToneServer.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "light_server.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "user_setting.h"
#include "os_mem.h"
#include "service_recorder.h"
#include "text.h"
#include "wdp_core.h"
#include "wdp_server.h"
#include "zn.h"

namespace bookmark_test {

namespace {

using namespace dialog_test;

constexpr std::uint16_t kSmsObject = 0x50;
constexpr std::uint8_t BOOKMARK_USER_SETTING = 20;

std::mutex g_lightLock;
std::vector<std::vector<std::uint8_t>> g_light;

void OnLight(std::uint16_t key, const std::uint8_t* payload, std::uint32_t length) {
    if (key != (LIGHT_SERVER_RESOURCE << 8 | LIGHT_CONTROL_REQ)) return;
    std::lock_guard<std::mutex> lock(g_lightLock);
    g_light.emplace_back(payload, payload + length);
}

}  // namespace

void Start(bool settingIsOne) {
    bookmarks_app_reset();
    scnum_standin_reset();
    smsmo_standin_reset();
    query_deleg_reset();
    confq_deleg_reset();
    confq_deleg_script(true);
    tone_server_standin_reset();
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
    InUi([settingIsOne] {
        const auto ui = static_cast<std::uint8_t>(os_running_task_get());
        for (std::uint16_t o : {BOOKMARKS_APP_OBJECT, std::uint16_t{0x5C}, std::uint16_t{0x5D}, std::uint16_t{0x5E},
                                std::uint16_t{0x5F}, WDP_SERVER_OBJECT, kSmsObject, TONE_SERVER_OBJECT,
                                LIGHT_SERVER_OBJECT})
            routes[o] = ui;
        zn_object_table_use(routes, sizeof routes);
        pmm_init();
        BookmarkStore_Init();  // the fresh memory's empty list, the busy flag free
        if (settingIsOne) {
            ASSERT_EQ(user_setting_set(1), 0);
            ASSERT_EQ(user_setting_field_set(BOOKMARK_USER_SETTING, 0, 0, 1), 0);
        } else {
            user_settings_load();  // from the empty memory: no variant
        }
        sms_standin_seen().clear();
        // The servers live as long as the phone: made at its first start.
        void* app = bookmarks_app_object();
        if (app && CM_ComMgr_Record(app)) return;
        bookmarks_app_create(BOOKMARKS_APP_OBJECT);
        ASSERT_NE(tone_server_standin_create(), nullptr);
        ASSERT_NE(LightServer_new(LIGHT_SERVER_OBJECT), nullptr);
        sms_server_standin_create(kSmsObject);
        WDPServer_Create(WDP_SERVER_OBJECT);
        CM_ComMgr_SetReady(WDPServer_Get());
        WDP_Core_ModulesInit(CM_Timer_Create(CM_TIMER_ONESHOT, WDP_TIMER_USER, WDPServer_Get()));
        // The text service's result buffers are made at their first use and
        // kept: made here, they stay out of the tests' block counts.
        text_get(TEXT_ID(3011), text_current_language);
    });
    ClearResults();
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

std::vector<BookmarksAppResult> Results(std::size_t count) {
    SettleUntil([&] { return bookmarks_app_results().size() >= count; });
    return bookmarks_app_results();
}

std::vector<std::vector<std::uint8_t>> LightRequests() {
    std::lock_guard<std::mutex> lock(g_lightLock);
    return g_light;
}

}  // namespace bookmark_test
