// The start-URL application.
#include "start_url_app.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "SimDevice.h"
#include "SimJavaSuite.h"
#include "SimStatusCounters.h"
#include "SimTrace.h"
#include "sett_dialogs.h"
#include "wapsett_store.h"
#include "cm_commgr.h"
#include "java_launcher_deleg.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "rtc_deleg.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "rzx_url_utils.h"
#include "text.h"
#include "time_msg.h"
#include "zn.h"

namespace {

// Objects of the UI task it talks to.
constexpr std::uint16_t kBrowserApplication = 0x56;
// The browser application's load request (url, listener object, listener
// word) and the options menu's close (to the menu interface, the requester
// of every checked request).
constexpr std::uint16_t kLoadUrl = 0x4211;
constexpr std::uint16_t kCloseMenu = 0x9850;
constexpr OocWord kErrorNoteType = RZWIDGETIF_KIND_NOTE_3;
// The address editor: input flags and the text it starts with.
constexpr RZ_Uint32 kAddressFlags = 0x410;
const char kAddressStart[] = "http://";

StartUrlApp g_app;
bool g_created = false;
// The address editor's record while the editor is open: the widget
// interface leaves it and its buffer to this application.
RZWidgetIF_EditorRecord* g_editor = nullptr;

StartUrlApp* S(void* o) { return static_cast<StartUrlApp*>(o); }

// ---- Blocks ----

std::size_t Length(const RZ_Ucs2* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// A phone block with room for START_URL_MAX characters and a terminator,
// holding the first START_URL_MAX characters of `text` (none: empty); null
// when none is free.
RZ_Ucs2* UrlBlock(const RZ_Ucs2* text) {
    auto* block = static_cast<RZ_Ucs2*>(os_block_alloc((START_URL_MAX + 1) * sizeof(RZ_Ucs2)));
    if (!block) return nullptr;
    const std::size_t n = std::min(Length(text), START_URL_MAX);
    if (n) std::memcpy(block, text, n * sizeof(RZ_Ucs2));
    block[n] = 0;
    return block;
}

void FreeUrl(StartUrlApp* a) {
    if (a->url) os_block_dealloc(a->url);
    a->url = nullptr;
}

void TakeUrl(StartUrlApp* a, RZ_Ucs2* url) {
    if (a->url != url) FreeUrl(a);
    a->url = url;
}

// Sends an event to an object of this task by number; false when it is not
// here.
bool SendToObject(std::uint16_t number, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    void* object = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, number));
    if (!object) return false;
    const bool here = !CL_IsProxy(object);
    if (here) ooc_send(object, event, a1, a2, a3);
    else ooc_send0(object, CL_RELEASE);
    return here;
}

void Answer(StartUrlApp* a, OocWord success) {
    if (a->requester && a->requester != a) ooc_send1(a->requester, START_URL_APP_DONE, success);
}

// ---- Host URLs seen, for the tests of a booted phone ----

std::mutex g_seenLock;
std::condition_variable g_seenChanged;
std::deque<std::string> g_seen;
std::uint64_t g_seenCount = 0;

void RememberHostUrl(const RZ_Ucs2* url) {
    std::string text;
    for (std::size_t i = 0; url && url[i] && i < START_URL_MAX; ++i) text += static_cast<char>(url[i]);
    {
        std::lock_guard<std::mutex> lock(g_seenLock);
        g_seen.push_back(std::move(text));
        if (g_seen.size() > START_URL_APP_URLS_KEPT) g_seen.pop_front();
        ++g_seenCount;
    }
    g_seenChanged.notify_all();
}

// ---- Checks ----

// The active set's home page as a UCS-2 phone block; null when there is
// none or it is empty.
RZ_Ucs2* HomePage() {
    WapSettingSet* set = nullptr;
    if (WapSett_ReadSet(WAPSETT_TYPE_BROWSER, WAPSETT_ACTIVE_SET, &set) != 0 || !set) return nullptr;
    const std::uint16_t id = set->homePage;
    WapSett_Free(set);
    char* text = nullptr;
    if (WapSett_ReadString(id, &text) != 0 || !text) return nullptr;
    RZ_Ucs2* url = nullptr;
    if (text[0]) {
        RZ_Ucs2 wide[START_URL_MAX + 1];
        std::size_t n = 0;
        for (; text[n] && n < START_URL_MAX; ++n) wide[n] = static_cast<unsigned char>(text[n]);
        wide[n] = 0;
        url = UrlBlock(wide);
    }
    WapSett_Free(text);
    return url;
}

bool CheckSettings(StartUrlApp* a) {
    WapSettingSet* set = nullptr;
    std::uint8_t state = 0;
    std::uint8_t* field = nullptr;
    if (WapSett_ReadSet(WAPSETT_TYPE_BROWSER, WAPSETT_ACTIVE_SET, &set) == 0 && set) WapSett_Free(set);
    if (WapSett_ReadSetState(WAPSETT_TYPE_BROWSER, WAPSETT_ACTIVE_SET, &state) == 0 &&
        WapSett_ReadSetField(WAPSETT_TYPE_BROWSER, WAPSETT_ACTIVE_SET, state, &field) == 0 && field)
        WapSett_Free(field);
    if (a->target != START_URL_HOME_PAGE) return true;
    RZ_Ucs2* home = HomePage();
    if (!home) {
        a->errorReason = 0;
        return false;
    }
    os_block_dealloc(home);
    return true;
}

// ---- Dialogs ----


// The editor's record and buffer once its text has come back; a record the
// widget interface could not show it freed itself (the text is then none).
void EditorClosed(const RZ_Ucs2* text) {
    if (!g_editor) return;
    if (text == g_editor->buffer) {
        RZ_Mem_Free(g_editor->buffer);
        RZ_Mem_Free(g_editor);
    }
    g_editor = nullptr;
}

void FreeEditor() { EditorClosed(g_editor ? g_editor->buffer : nullptr); }

// The widget interface's callback for the error note and the address
// editor: (object, status, text, cancelled) becomes 0x4297 (0, cancelled,
// text) to the application.
RZ_Word DialogCallback(RZ_Word object, RZ_Word, RZ_Word text, RZ_Word cancelled) {
    if (void* app = ooc_as<void>(object)) ooc_send(app, START_URL_APP_DIALOG_CLOSED, 0, cancelled, text);
    return RZ_STAT_SUCCESS;
}

void RegisterCallback(StartUrlApp* a) {
    RZWidgetIF_ResetCallback();
    RZWidgetIF_SetCallback(ooc_ptr(a), DialogCallback);
}

void ShowError(StartUrlApp* a) {
    RegisterCallback(a);
    SendToObject(RZWIDGETIF_OBJECT, RZWIDGETIF_NOTE, ooc_ptr(TEXT_ID(START_URL_TEXT_ERROR)), kErrorNoteType, 0);
}

// The address editor with "http://" in a buffer of START_URL_MAX characters;
// false when its blocks cannot be had.
bool EnterAddress(StartUrlApp* a) {
    // An editor still open for a request that a later one replaced keeps
    // its record until its text comes back.
    g_editor = nullptr;
    auto* record = static_cast<RZWidgetIF_EditorRecord*>(RZ_Mem_Malloc(sizeof(RZWidgetIF_EditorRecord)));
    auto* buffer = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((START_URL_MAX + 1) * sizeof(RZ_Ucs2)));
    if (!record || !buffer) {
        RZ_Mem_Free(record);
        RZ_Mem_Free(buffer);
        return false;
    }
    std::size_t n = 0;
    for (; kAddressStart[n]; ++n) buffer[n] = static_cast<unsigned char>(kAddressStart[n]);
    buffer[n] = 0;
    *record = RZWidgetIF_EditorRecord{nullptr, nullptr, TEXT_ID(START_URL_TEXT_ADDRESS), buffer, nullptr,
                                      static_cast<RZ_Uint16>(START_URL_MAX), kAddressFlags, 0};
    g_editor = record;
    RegisterCallback(a);
    if (!SendToObject(RZWIDGETIF_OBJECT, RZWIDGETIF_EDITOR, ooc_ptr(record), RZWIDGETIF_KIND_PROMPT, 0)) {
        FreeEditor();
        return false;
    }
    return true;
}

void AskClock(StartUrlApp* a) {
    void* dialog = rtc_delegApplication_create(0, a);
    if (!dialog) {
        a->state = START_URL_FAIL;
        return;
    }
    // The delegate copies the request.
    const RtcDelegStart request{RTC_OP_DATE_TIME, 8, 0, 0, 0, 1, 1};
    ooc_send1(dialog, RTC_DELEGATE_START, ooc_ptr(&request));
}

// ---- Repair and send ----

// Escapes with the query set what lies below 0x80 (escapes already there
// stay, characters above 0x7F are the loader client's to encode), cut to
// START_URL_MAX characters.
void Escape(StartUrlApp* a) {
    auto* escaped = static_cast<RZ_Ucs2*>(os_block_alloc((3 * START_URL_MAX + 1) * sizeof(RZ_Ucs2)));
    if (!escaped) return;
    RZ_Ucs2* end = escaped;
    for (const RZ_Ucs2* p = a->url; *p; ++p) {
        if (*p < 0x80) end = RZ_Url_EscapeUnit(*p, false, end);
        else *end++ = *p;
    }
    *end = 0;
    const std::size_t n = std::min<std::size_t>(end - escaped, START_URL_MAX);
    std::memcpy(a->url, escaped, n * sizeof(RZ_Ucs2));
    a->url[n] = 0;
    os_block_dealloc(escaped);
}

// The URL's form: characters above 0x7F stand for letters here, the loader
// client encodes them.
bool Parses(const RZ_Ucs2* url) {
    RZ_Ucs2 probe[START_URL_MAX + 1];
    std::size_t n = 0;
    for (; url[n] && n < START_URL_MAX; ++n) probe[n] = url[n] < 0x80 ? url[n] : RZ_Ucs2{'x'};
    probe[n] = 0;
    RZ_Url_Parts parts;
    return RZ_Url_Parse(probe, &parts);
}

void Go(StartUrlApp* a) {
    // Normalising and escaping work in a block of START_URL_MAX characters:
    // without one the request fails (the old string may be shorter).
    RZ_Ucs2* copy = UrlBlock(a->url);
    if (!copy) {
        a->state = START_URL_FAIL;
        return;
    }
    TakeUrl(a, copy);
    BrowserSett_NormalizeUrl(a->url, START_URL_MAX);
    Escape(a);
    // The browser application copies what it keeps while the event runs; a
    // request that arrives meanwhile brings its own url.
    RZ_Ucs2* url = a->url;
    a->url = nullptr;
    if (!Parses(url)) {
        a->errorReason = 0;
        a->state = START_URL_ERROR;
    } else {
        a->state = START_URL_IDLE;
        SendToObject(kBrowserApplication, kLoadUrl, ooc_ptr(url), ooc_ptr(a), ooc_ptr(a->requester));
    }
    os_block_dealloc(url);
}

void Run(StartUrlApp* a) {
    for (;;) {
        switch (a->state) {
            case START_URL_CHECK: a->state = CheckSettings(a) ? START_URL_CLOCK : START_URL_ERROR; break;
            case START_URL_ERROR: ShowError(a); return;
            case START_URL_CLOCK:
                if (!a->clockConfirmed) {
                    AskClock(a);
                    if (a->state != START_URL_FAIL) return;
                } else {
                    a->state = a->target;
                }
                break;
            case START_URL_GIVEN: a->state = START_URL_GO; break;
            case START_URL_HOME_PAGE:
                TakeUrl(a, HomePage());
                a->state = START_URL_GO;
                break;
            case START_URL_ENTER:
                if (EnterAddress(a)) return;
                a->state = START_URL_FAIL;
                break;
            case START_URL_GO:
                Go(a);
                if (a->state == START_URL_IDLE) return;
                break;
            case START_URL_FAIL:
                FreeUrl(a);
                a->state = START_URL_IDLE;
                Answer(a, 0);
                return;
            default: return;
        }
    }
}

// A new request overwrites the one in progress, which is not answered.
void Start(StartUrlApp* a, OocWord requester, OocWord check, std::uint8_t target) {
    a->requester = ooc_as<void>(requester);
    if (check == 1) {
        a->target = target;
        a->state = START_URL_CHECK;
    } else {
        a->state = target;
    }
    Run(a);
}

// ---- The phone clock from the PC's ----

void SetClock(StartUrlApp* a) {
    std::int32_t t[6] = {};
    SimHostLocalTime(t);
    std::uint8_t* m = CM_KMFMes_Alloc(16);
    if (!m) return;
    const std::uint8_t bytes[16] = {0,
                                    TIME_SET_REQ,
                                    0,
                                    1,
                                    TIME_SB_TIME,
                                    12,
                                    1,
                                    3,
                                    static_cast<std::uint8_t>(t[0] >> 8),
                                    static_cast<std::uint8_t>(t[0]),
                                    static_cast<std::uint8_t>(t[1]),
                                    static_cast<std::uint8_t>(t[2]),
                                    static_cast<std::uint8_t>(t[3]),
                                    static_cast<std::uint8_t>(t[4]),
                                    static_cast<std::uint8_t>(t[5]),
                                    0};
    std::memcpy(m, bytes, sizeof bytes);
    CM_ComMgr_SendToResource(TIME_RESOURCE, a, m);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&StartUrlApp_Class, o, id, a1, a2, a3);
    StartUrlApp* a = S(o);
    a->requester = nullptr;
    a->state = a->target = a->errorReason = a->clockConfirmed = 0;
    a->url = nullptr;
    return 0;
}

OocWord HostUrl(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StartUrlApp* a = S(o);
    auto* url = ooc_as<RZ_Ucs2>(a1);
    if (!url) {
        SimTraceWrite("StartUrlApp: a host URL without text dropped\n");
        SimHostNavigationTaken();
        return 0;
    }
    RememberHostUrl(url);
    TakeUrl(a, url);
    Start(a, ooc_ptr(a), 0, START_URL_GIVEN);
    // Handed on to the browser (whose load has begun) or ended in a note.
    SimHostNavigationTaken();
    return 0;
}

OocWord LoadUrl(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    TakeUrl(S(o), ooc_as<RZ_Ucs2>(a2));
    Start(S(o), a1, a3, START_URL_GIVEN);
    return 0;
}

OocWord HomePageRequest(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    FreeUrl(S(o));
    Start(S(o), a1, a2, START_URL_HOME_PAGE);
    return 0;
}

OocWord EnterAddressRequest(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    FreeUrl(S(o));
    Start(S(o), a1, a2, START_URL_ENTER);
    return 0;
}

OocWord DialogClosed(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    StartUrlApp* a = S(o);
    if (a->state == START_URL_ERROR) {
        a->state = START_URL_FAIL;
        Run(a);
    } else if (a->state == START_URL_ENTER) {
        // The edited text becomes the url; the editor's blocks go.
        const auto* text = ooc_as<const RZ_Ucs2>(a3);
        RZ_Ucs2* url = a2 == 0 && text ? UrlBlock(text) : nullptr;
        EditorClosed(text);
        TakeUrl(a, url);
        a->state = a2 != 0 || !url ? START_URL_FAIL : START_URL_GO;
        Run(a);
    } else if (g_editor && a3 != 0 && ooc_as<const RZ_Ucs2>(a3) == g_editor->buffer) {
        // The editor of a request that a later one replaced.
        EditorClosed(g_editor->buffer);
    }
    return 0;
}

OocWord LoadFinished(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (void* requester = ooc_as<void>(a2)) ooc_send1(requester, START_URL_APP_DONE, a1 & 0xFF);
    return 0;
}

OocWord ClockAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StartUrlApp* a = S(o);
    if (a->state != START_URL_CLOCK) return 0;
    const auto* result = ooc_as<const RtcDelegResultRecord>(a1);
    if (result && result->status == RTC_STATUS_DONE) {
        a->clockConfirmed = 1;
        a->state = a->target;
    } else {
        if (a->requester && a->requester != a) ooc_send0(a->requester, kCloseMenu);
        a->state = START_URL_FAIL;
    }
    Run(a);
    return 0;
}

// Its group's start (the time server's group has started before it): the
// phone clock from the PC's. The application itself is made at the UI
// task's start, before the time server is there.
OocWord GroupStart(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord result = ooc_send_super(&StartUrlApp_Class, o, id, a1, a2, a3);
    SetClock(S(o));
    return result;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {START_URL_APP_EVENT_URL, HostUrl},
    {START_URL_APP_LOAD_URL, LoadUrl},
    {START_URL_APP_HOME_PAGE, HomePageRequest},
    {START_URL_APP_ENTER_ADDRESS, EnterAddressRequest},
    {START_URL_APP_DIALOG_CLOSED, DialogClosed},
    {START_URL_APP_LOAD_FINISHED, LoadFinished},
    {RTC_DELEGATE_RESULT, ClockAnswer},
    {RTC_DELEGATE_ENDED, Ignored},
    {START_URL_APP_EVENT_INSTALL, StartUrlApp_OnInstall},
    {START_URL_APP_EVENT_DEVICE_INFO, StartUrlApp_OnDeviceInfo},
    {CL_START, GroupStart},
    {0, nullptr},
};

const std::uint16_t kHostEvents[] = {START_URL_APP_EVENT_URL, START_URL_APP_EVENT_INSTALL,
                                     START_URL_APP_EVENT_DEVICE_INFO, 0};
const std::uint16_t* const kSubscriptions[] = {kHostEvents, nullptr};

}  // namespace

const OocClass StartUrlApp_Class = {&StartUrlApp_Class, &PanelApp_Class, kEvents, 12, sizeof(StartUrlApp),
                                    "StartUrlApp"};

OocWord StartUrlApp_OnInstall(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const std::uint32_t suite = SimMidletInstall();
    // One suite on the screen at a time: no launcher while one runs.
    void* launcher = java_launcher_delegApplication_Create(0, o);
    if (!launcher) return 0;
    const JavaLauncherStart start{suite, 0, 0};
    ooc_send1(launcher, StartLauncher, ooc_ptr(&start));
    return 0;
}

OocWord StartUrlApp_OnDeviceInfo(void*, std::uint16_t, OocWord record, OocWord, OocWord) {
    SimDeviceInfoFill(ooc_as<void>(record));
    return 0;
}

void StartUrlApp_Create(std::uint16_t object) {
    // The host's navigations are carried out here, each told when done.
    SimHostNavigationsFollow();
    // A second creation leaves the registered instance alone.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(&g_app, 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&StartUrlApp_Class, &g_app, 0, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

StartUrlApp* StartUrlApp_Instance() { return g_created ? &g_app : nullptr; }

std::vector<std::string> StartUrlApp_HostUrlsForTest() {
    std::lock_guard<std::mutex> lock(g_seenLock);
    return std::vector<std::string>(g_seen.begin(), g_seen.end());
}

bool StartUrlApp_WaitHostUrlForTest(const std::string& url, std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(g_seenLock);
    return g_seenChanged.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return std::find(g_seen.begin(), g_seen.end(), url) != g_seen.end(); });
}

std::uint64_t StartUrlApp_HostUrlsTakenForTest() {
    std::lock_guard<std::mutex> lock(g_seenLock);
    return g_seenCount;
}
