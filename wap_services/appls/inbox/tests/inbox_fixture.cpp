/*
 * Builds the surroundings in which the inbox's user side is tested, and gives the tests helpers to
 * drive it and look at it. Start comes before the other helpers: it empties the records and the
 * store, routes the objects involved to the UI task, registers recorders in place of the
 * neighbouring applications, and creates the server and then InboxUI. Tests then fill the store or
 * send indications in the server's name, and read back the services, requests and links that
 * result. Work on the store and on data the UI task fills runs inside InUi, while the dialog
 * helpers wait until the state they look for is reached.
 */
#include "inbox_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "inbox.h"
#include "inbox_lib.h"
#include "inbox_server.h"
#include "inbox_store_walk.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "start_url_app.h"
#include "os.h"
#include "panel_server.h"
#include "rtc_deleg_test_clock.h"
#include "rz_browser_application.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"
#include "zn.h"

namespace inbox_test {

// Filled by the recorders below and emptied by Start. The argument words are kept raw, so a
// pointer among them may no longer be valid when a test looks at it.
std::vector<Seen> g_browser, g_settings, g_menu;

namespace {

using namespace dialog_test;

constexpr std::uint16_t kBrowserObject = 0x56;
constexpr std::uint16_t kSettingsObject = 0x67;
constexpr std::uint16_t kInboxSettingsObject = 0x63;
constexpr std::uint16_t kTimeServer = 0x1D;  // the time server's number (resource 0x19)

OocWord RecordBrowser(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    g_browser.push_back({id, a1, a2, a3});
    return 0;
}
OocWord RecordSettings(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    g_settings.push_back({id, a1, a2, a3});
    return 0;
}
OocWord RecordMenu(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    g_menu.push_back({id, a1, a2, a3});
    return 0;
}
const OocEvent kBrowserEvents[] = {{OOC_DEFAULT, RecordBrowser}, {0, nullptr}};
const OocClass kBrowserClass = {&kBrowserClass, &ConnLayer_Class, kBrowserEvents, 1, sizeof(ConnLayer), "TestBrowser"};
const OocEvent kSettingsEvents[] = {{OOC_DEFAULT, RecordSettings}, {0, nullptr}};
const OocClass kSettingsClass = {&kSettingsClass, &ConnLayer_Class, kSettingsEvents, 1, sizeof(ConnLayer),
                                 "TestBrowserSett"};
// The start-URL application: the links it is asked to open, their blocks
// freed.
std::vector<std::u16string> g_startUrls;
// The link is copied into g_startUrls before its block is freed, since the receiver owns the
// block. A null link still adds an entry, so the number of entries equals the number of load
// requests.
OocWord RecordStartUrl(void*, std::uint16_t id, OocWord, OocWord a2, OocWord) {
    if (id != START_URL_APP_LOAD_URL) return 0;
    auto* url = ooc_as<ucs2_char>(a2);
    g_startUrls.push_back(Str(url));
    if (url) os_block_dealloc(url);
    return 0;
}
const OocEvent kStartUrlEvents[] = {{OOC_DEFAULT, RecordStartUrl}, {0, nullptr}};
const OocClass kStartUrlClass = {&kStartUrlClass, &ConnLayer_Class, kStartUrlEvents, 1, sizeof(ConnLayer),
                                 "TestStartUrl"};
ConnLayer g_startUrlObject;
const OocEvent kMenuEvents[] = {{OOC_DEFAULT, RecordMenu}, {0, nullptr}};
// Derived from Object_Class and never registered: Start puts this class into the menu object
// embedded in the browser application, so events sent to that menu land in RecordMenu.
const OocClass kMenuClass = {&kMenuClass, &Object_Class, kMenuEvents, 1, sizeof(MenuIF), "TestMenuIF"};
ConnLayer g_browserObject, g_settingsObject;

// Gives the services recorded for one object, in the order they were seen. Payloads too short for
// a whole message are skipped. The bytes are copied out rather than cast, which avoids alignment
// trouble, and the code is joined high byte first: 0x12, 0x34 becomes 0x1234.
std::vector<Service> ServicesOf(std::uint16_t object) {
    std::vector<Service> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != object || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        out.push_back({static_cast<std::uint16_t>(m.code[0] << 8 | m.code[1]), m.a1, m.a2, m.a3});
    }
    return out;
}

}  // namespace

void Start() {
    g_browser.clear();
    g_settings.clear();
    g_menu.clear();
    g_startUrls.clear();
    srvtone_tunecontrol_requests_reset();
    confq_test::Mark();
    rtc_test_clock::Reset();
    service_recorder::reset();
    // Static, so that the table is still there after Start returns. It begins as a copy of the
    // present routing, and only the objects the tests involve are then moved.
    static std::uint8_t routes[0x140];
    for (std::uint16_t o = 0; o < sizeof routes; ++o) routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    InUi([] {
        // Read inside InUi, so the running task is the UI task and the routes below lead to it.
        const auto ui = static_cast<std::uint8_t>(os_running_task_get());
        for (std::uint16_t o : {INBOX_SERVER_OBJECT, INBOX_UI_OBJECT, kInboxSettingsObject, kBrowserObject,
                                kSettingsObject, SRVTONE_OBJECT, START_URL_APP_OBJECT, kTimeServer})
            routes[o] = ui;
        zn_object_table_use(routes, sizeof routes);
        // The recorder takes the start-URL application's place.
        if (StartUrlApp* made = StartUrlApp_Instance(); made && CM_ComMgr_Record(made)) CM_ComMgr_Unregister(made);
        for (auto [object, cls, number] : {std::tuple{&g_browserObject, &kBrowserClass, kBrowserObject},
                                           std::tuple{&g_settingsObject, &kSettingsClass, kSettingsObject},
                                           std::tuple{&g_startUrlObject, &kStartUrlClass, START_URL_APP_OBJECT}}) {
            *object = ConnLayer{cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
            // ASSERT returns from the enclosing function only, which here is the lambda: a failure
            // skips the rest of this setup, but Start itself goes on after InUi.
            ASSERT_NE(CM_ComMgr_Register(object, number, 0), 0);
            CM_ComMgr_SetReady(object);
        }
        rtc_test_clock::Stop();
        rtc_test_clock::Create(kTimeServer);
        // The menu interface lives inside the browser application.
        RZ_Browser_Application_Get()->menu.cls = &kMenuClass;
        // The order matters: the server's state and the store are cleared before the server is
        // created, and the server exists before InboxUI_Create, which subscribes to its
        // indications.
        INBOXServer_ResetForTest();
        Inbox_StoreReset();
        INBOXServer_Create(INBOX_SERVER_OBJECT);
        ASSERT_NE(INBOXServer_Instance(), nullptr);
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        // The text service's result buffers are made at their first use and
        // kept: made here, they stay out of the tests' block counts.
        text_get(TEXT_ID(INBOX_TXT_TITLE), text_current_language);
        text_format(TEXT_ID(INBOX_TXT_LINK), reinterpret_cast<const ucs2_char*>(u"x"));
        // Takes the instance of an earlier Start out of the registry, so that its object number is
        // free for the one created next.
        if (InboxUI* made = InboxUI_Instance()) CM_ComMgr_Unregister(made);
        InboxUI_Create(INBOX_UI_OBJECT);
    });
    // Checked outside the lambda as well, because the helpers below use the instance without
    // testing it for null.
    ASSERT_NE(InboxUI_Instance(), nullptr);
    ClearResults();
}

std::u16string Str(const ucs2_char* s) { return inbox_walk::Text16(s); }

namespace {
// Makes a terminated copy in a block the caller owns; two characters take three units. An empty
// string gives null, so an empty field in a test means that the message lacks that part.
ucs2_char* Block(const std::u16string& s) {
    if (s.empty()) return nullptr;
    auto* b = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * sizeof(ucs2_char))));
    if (!b) return nullptr;
    std::memcpy(b, s.data(), s.size() * sizeof(ucs2_char));
    b[s.size()] = 0;
    return b;
}
}  // namespace

// The caller owns the record and its strings. It is marked new, which StoreSi may change before
// storing it. Null comes back if the record could not be made.
InboxSi* SiNew(const InboxSiFields& f) {
    InboxSi* si = InboxSi_New();
    if (!si) return nullptr;
    si->isNew = 1;
    si->action = f.action;
    si->created = f.created;
    si->expires = f.expires;
    si->href = Block(f.href);
    si->siId = Block(f.siId);
    si->text = Block(f.text);
    return si;
}

InboxSl* SlNew(const InboxSlFields& f) {
    InboxSl* sl = InboxSl_New();
    if (!sl) return nullptr;
    sl->action = f.action;
    sl->date = f.date;
    sl->url = Block(f.url);
    sl->isNew = 1;
    return sl;
}

// Stores a message directly, without an indication, so the user side is not told of it. The record
// is freed again here, and the test refers to the message by the index returned. A failed append
// is noted as a test failure but does not stop the test.
std::uint16_t StoreSi(const InboxSiFields& fields, bool isNew) {
    std::uint16_t index = 0;
    InUi([&] {
        InboxSi* si = SiNew(fields);
        si->isNew = isNew ? 1 : 0;
        EXPECT_EQ(InboxSi_Append(si, &index), INBOX_OK);
        InboxSi_Free(si);
    });
    return index;
}

// Expects INBOX_SL_ADD_STORED, so a call that ends with another result of InboxSl_Add fails the
// test. The index stays 0 if the call does not set it.
std::uint16_t StoreSl(const InboxSlFields& fields, bool isNew) {
    std::uint16_t index = 0;
    InUi([&] {
        InboxSl* sl = SlNew(fields);
        sl->isNew = isNew ? 1 : 0;
        EXPECT_EQ(InboxSl_Add(sl, &index), INBOX_SL_ADD_STORED);
        InboxSl_Free(sl);
    });
    return index;
}

std::vector<std::u16string> StoredSiTexts() {
    std::vector<std::u16string> out;
    InUi([&] { out = inbox_walk::StoredSiTexts(); });
    return out;
}

// Sends the indication in the server's name, as InboxUI takes records only from an object of this
// device. The record travels as a pointer and becomes the receiver's, so the test must not free it
// or use it afterwards.
void IndicateNew(void* record, std::uint16_t storeFull, std::uint8_t stored, std::uint8_t isSl) {
    INBOX_NEW_IND ind{};
    ind.id = INBOX_MSG_NEW_IND;
    ind.record = record;
    ind.storeFull = storeFull;
    ind.stored = stored;
    ind.isSl = isSl;
    if (std::uint8_t* m = InboxMsg_NewIndPack(ind)) CM_ComMgr_SendInd(INBOXServer_Instance(), m);
}

// Sends the bare request header with the open id as an indication from the server. The message
// block is not freed here once it has been sent.
void IndicateOpen() {
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(INBOX_LIST_REQ));
    if (!m) return;
    const INBOX_LIST_REQ r{0, INBOX_MSG_OPEN_INBOX, {0, 0}};
    std::memcpy(m, &r, sizeof r);
    CM_ComMgr_SendInd(INBOXServer_Instance(), m);
}

std::vector<InboxRequestSeen> Requests() {
    std::vector<InboxRequestSeen> out;
    InUi([&] { out = INBOXServer_RequestsForTest(); });
    return out;
}

// Copies the list inside the UI task, where RecordStartUrl fills it, so it is not read while an
// entry is being added.
std::vector<std::u16string> StartUrls() {
    std::vector<std::u16string> out;
    InUi([&] { out = g_startUrls; });
    return out;
}

std::u16string Text(std::uint16_t id) { return Str(text_get(TEXT_ID(id), text_current_language)); }

// Compares the pointers and not the words: a string already fetched from the text service does not
// match, even if it reads the same.
bool IsText(const void* p, std::uint16_t id) { return p == TEXT_ID(id); }

std::vector<Service> SoftNotifications() { return ServicesOf(UI_SERVICE_SOFT_NOTIFICATIONS); }
std::vector<Service> Notes() { return ServicesOf(UI_SERVICE_NOTES); }

// The text is the third parameter word, after the 3 and the attribute. Gives 0 for missing
// parameters or for a text that is not an id. It reads through the recorded pointer, so the
// application's parameters must still exist and hold that note.
std::uint16_t NoteText(const Service& s) {
    const auto* params = reinterpret_cast<const AttrWord*>(s.a2);
    if (!params) return 0;
    const auto* text = reinterpret_cast<const ucs2_char*>(params[2]);
    return text_is_id(text) ? *text : 0;
}

// Reads listDialog anew at each try, because the application may replace the dialog while the wait
// goes on. The result is the dialog's own data and is valid only while that dialog lives; null
// means the list did not open in time.
const OptListDelegStart* ListShown() {
    const opt_delegApplication* d = nullptr;
    const bool shown = SettleUntil([&] {
        d = static_cast<const opt_delegApplication*>(InboxUI_Instance()->listDialog);
        return d && d->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && d->work;
    });
    return shown ? d->work : nullptr;
}

bool ViewerShown() {
    return SettleUntil([] {
        const auto* d = static_cast<const DialogFrame*>(InboxUI_Instance()->viewerDialog);
        return d && d->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
}

// Waits on the count of dialog frames rather than on InboxUI's pointers, so a dialog whose pointer
// the application has already cleared still counts.
bool DialogsGone() { return SettleUntil([] { return DialogFrame_LiveCount() == 0; }); }

}  // namespace inbox_test
