#include "RipApp.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "edit_app.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "panel.h"
#include "panel_server.h"
#include "wgt_core.h"

namespace {

struct RipAppStandin {
    const OocClass* cls;
    std::uint8_t changed;
};

std::mutex g_lock;
std::vector<RipAppLog> g_logs;
std::atomic<unsigned long> g_count{0};
// The screen context every report gives (byte 20); while the idle screen is
// drawn also the screen at rest, so that the signal indicator may draw a new
// level and the phone counts as idle (byte 19), and the soft indications'
// idle mode, which becomes the call mode while a call is up (byte 24).
// The screen area of the toolkit's dialogs (byte 40) is free while the idle
// screen is drawn (the card's texts and questions may come up over it) and
// while a panel of the SIM toolkit application is in front (its dialog has
// the display focus and takes the keys); any other application in front
// keeps the display. The text editor dialog in front has the editor's
// indicator layout, with the character counter, the picture indicator and
// the input mode's indicators (the flag of the layout's key).
const std::vector<unsigned> kEveryScreen = {20};
const std::vector<unsigned> kEditorScreen = {2u + INDICATOR_EDITOR_LAYOUT, 20};
const std::vector<unsigned> kIdleScreen = {19, 20, 24, 40};
const std::vector<unsigned> kToolkitScreen = {20, 40};
// The idle screen while it takes soft notifications (byte 27): the idle
// screen in front, or a soft notification over it.
const std::vector<unsigned> kIdleNotifyingScreen = {19, 20, 24, 27, 40};
bool g_idle_notifies = false;
std::vector<unsigned> g_flags;  // the indication's bytes a test set to 1
bool g_flags_set = false;       // whether a test set them

constexpr unsigned kEntries = 10;
constexpr unsigned kFlags = 50;

struct LogEntry {
    OocWord owner;
    const void* cls;
    const void* widget;
};

// The idle screen's application (the idle editor's object number) and the
// SIM toolkit application's.
constexpr std::uint16_t kIdleEditorObject = 0x72;
constexpr std::uint16_t kToolkitObject = 0xC9;
// The soft notification service, whose notifications lie over the idle
// screen.
constexpr std::uint16_t kSoftNotifObject = 0x6E;

// Whether the application of object number `object` is in front: the first
// widget the log holds of an application (the screen's own panels, which the
// panel server owns, come in any order) is one that application drew. A panel in front
// of it is laid out first; a widget of the idle screen that falls into a
// zone the front panel leaves free still shows, but does not make the idle
// screen the front one. The owners are compared, not read: a log may name
// any word.
bool InFront(const LogEntry* log, std::uint16_t object) {
    const void* application = PanelServer_local_object(object);
    if (!application) return false;
    const void* server = PanelServer_get();
    for (unsigned i = 0; i < kEntries && log[i].cls; ++i) {
        const auto* owner = reinterpret_cast<const void*>(log[i].owner);
        if (!owner || owner == server) continue;
        return owner == application;
    }
    return false;
}

// Whether the text editor dialog is in front: the first widget of an
// application the log holds is one of the dialog's panel (the widgets are the
// panel server's, alive while it hands the log on).
bool EditorInFront(const LogEntry* log) {
    const void* server = PanelServer_get();
    for (unsigned i = 0; i < kEntries && log[i].cls; ++i) {
        const auto* owner = reinterpret_cast<const void*>(log[i].owner);
        if (!owner || owner == server) continue;
        const auto* widget = static_cast<const CoreWidget*>(log[i].widget);
        const void* parent = widget ? widget->parent : nullptr;
        return parent && panel_is_panel(parent) && static_cast<const Panel*>(parent)->map == edit_deleg_panel.map;
    }
    return false;
}

const std::vector<unsigned>& FlagsOf(const LogEntry* log) {
    if (g_idle_notifies && (InFront(log, kIdleEditorObject) || InFront(log, kSoftNotifObject)))
        return kIdleNotifyingScreen;
    if (InFront(log, kIdleEditorObject)) return kIdleScreen;
    if (InFront(log, kToolkitObject)) return kToolkitScreen;
    if (EditorInFront(log)) return kEditorScreen;
    return kEveryScreen;
}

OocWord Wish(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return static_cast<RipAppStandin*>(o)->changed; }
OocWord SetWish(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    static_cast<RipAppStandin*>(o)->changed = static_cast<std::uint8_t>(a1);
    return 0;
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    if ((a3 & 0xFFFF) != 0x0E2F) {
        CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(a2));
        return 0;
    }
    // The change log is the panel server's list, read in place.
    const auto* log = reinterpret_cast<const LogEntry*>(a2);
    RipAppLog seen;
    for (unsigned i = 0; i < kEntries && log[i].cls; ++i) seen.entries.push_back({log[i].owner, log[i].cls, log[i].widget});
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_logs.size() == 64) g_logs.erase(g_logs.begin());
        g_logs.push_back(seen);
    }
    g_count.fetch_add(1);
    // The screen areas in the panel server's name.
    void* server = reinterpret_cast<void*>(a1);
    if (!server || CL_IsProxy(server)) return 0;
    std::uint8_t* m = CM_KMFMes_Alloc(2 + kFlags);
    if (!m) return 0;
    std::memset(m, 0, 2 + kFlags);
    m[1] = 0x54;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const std::vector<unsigned>& flags = g_flags_set ? g_flags : FlagsOf(log);
        for (unsigned n : flags)
            if (n >= 2 && n < 2 + kFlags) m[n] = 1;
    }
    CM_ComMgr_SendInd(server, m);
    return 0;
}

const OocEvent kEvents[] = {{0x7400, Wish}, {0x7401, SetWish}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass RipAppStandin_Class = {&RipAppStandin_Class, &Object_Class, kEvents, 3, sizeof(RipAppStandin),
                                      "RipApp"};
RipAppStandin g_rip{&RipAppStandin_Class, 0};

}  // namespace

void* RipApp_object() { return &g_rip; }

std::vector<RipAppLog> rip_app_logs() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_logs;
}
unsigned long rip_app_log_count() { return g_count.load(); }
void rip_app_refresh_set(int wanted) { g_rip.changed = static_cast<std::uint8_t>(wanted); }
void rip_app_flags_set(const std::vector<unsigned>& bytes) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_flags = bytes;
    g_flags_set = true;
}
void rip_app_flags_clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_flags.clear();
    g_flags_set = false;
}
void rip_app_idle_notifies_set(bool notifies) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_idle_notifies = notifies;
}
void rip_app_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_idle_notifies = false;
    g_logs.clear();
    g_flags.clear();
    g_flags_set = false;
    g_count.store(0);
    g_rip.changed = 0;
}
