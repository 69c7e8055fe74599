/*
 * Shows a suite in a panel of its own and turns phone keys into key events of the widget. Launch
 * logs the suite, registers the launcher with CM_ComMgr and opens a panel whose single child is a
 * JavaWidget. The widget's reports come back through kMap as notifications, and the report that
 * the suite has ended closes the panel. The closed event then frees the launcher; where Launch
 * gives up before opening a panel, it frees the launcher itself.
 */
#include "JavaLauncherDeleg.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "ui_types.h"
#include "wgt_java.h"

namespace {

// The base has to stay first, since the same pointer is used as the launcher and as its PanelApp.
// The launch record, attributes, children and definition point to one another, so they are kept
// here, where they live as long as the launcher, and not on the stack of Launch.
struct JavaLauncher {
    PanelApp base;
    void* owner;
    JAVA_LAUNCH launch;
    AttrWord attributes[3];
    PANEL_CHILD_ENTRY children[1];
    PANEL_DEFINITION definition;
    std::uint8_t registered;
};

// Declared ahead because Notified needs the class for its super call, while the class's event
// table needs Notified.
extern const OocClass kClass;

JavaLauncher* L(void* o) { return static_cast<JavaLauncher*>(o); }

std::mutex g_lock;
std::vector<std::uint32_t> g_launches;
// Nonzero while a launcher's panel is open, which makes Launch refuse another suite. It is atomic
// because it is read without g_lock.
std::atomic<std::uint32_t> g_panel{0};
std::atomic<JavaLauncherNoteHook> g_note_hook{nullptr};

// ---- The keys ----

constexpr std::uint16_t kKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '#', '*',
                                   0xE003, 0xE004, 0xE005, 0xE007, 0xE008, 0xE00C, 0xE00D, 0xE00E, 0};
// The widget's key event: its kind from the list, the key record from the
// event record's first argument.
#define KEY_TO_WIDGET(kind) \
    {pa_head(JAVA_LAUNCHER_WIDGET_ID, JAVA_KEY, PA_LAST | PA_FROM_A | 0x100), 0, kind, 0}
const PanelActionWord kPress[] = KEY_TO_WIDGET(0);
const PanelActionWord kRepeat[] = KEY_TO_WIDGET(1);
const PanelActionWord kRelease[] = KEY_TO_WIDGET(2);
#undef KEY_TO_WIDGET
// An event delivered to the widget marks it for drawing; the search goes on.
const PanelActionWord kDrawAgain[] = {pa_head(JAVA_LAUNCHER_WIDGET_ID, JAVA_IGNORE, PA_NONE),
                                      pa_head(PA_NOT_HANDLED, 0, PA_LAST | PA_NONE)};

// ---- The panel's reports ----

// Every report of the widget reaches the launcher; the exit texts come as
// the report's own values.
#define NOTIFY(code) const PanelActionWord kNotify##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000), 0, 0, 0};
// Each use defines an array named after its code, such as kNotify36, which ENTRY(36) below refers
// to. A new code therefore needs a line in both lists.
NOTIFY(36) NOTIFY(37) NOTIFY(38) NOTIFY(39) NOTIFY(40) NOTIFY(41) NOTIFY(42) NOTIFY(43) NOTIFY(44) NOTIFY(51)
#undef NOTIFY
const PanelActionWord kNotify46[] = {pa_head(PA_NOTIFY, JAVA_NOTE_ENDED, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
const PanelActionWord kNotify45[] = {pa_head(PA_NOTIFY, 45, PA_LAST | PA_FROM_A | PA_FROM_B), 0, 0, 0};
#define ENTRY(code) {code, JAVA_LAUNCHER_WIDGET_ID, kNotify##code}
// The nested map comes first so that the started report marks the widget for drawing before
// ENTRY(38) passes it on to the launcher. PANEL_MAP_LAST ends the map, so new entries go above the
// one that carries it.
const PANEL_MAP_ENTRY kMap[] = {
    {PANEL_MAP_NESTED, 0, java_launcher_map},
    ENTRY(36), ENTRY(37), ENTRY(38), ENTRY(39), ENTRY(40), ENTRY(41), ENTRY(42), ENTRY(43), ENTRY(44), ENTRY(45),
    ENTRY(51),
    {JAVA_NOTE_ENDED, JAVA_LAUNCHER_WIDGET_ID | PANEL_MAP_LAST, kNotify46},
};
#undef ENTRY

void Free(JavaLauncher* l) {
    // The flag is set only after a successful registration, so the early exits of Launch free the
    // block without unregistering.
    if (l->registered) CM_ComMgr_Unregister(l);
    os_block_dealloc(l);
}

OocWord Launch(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    JavaLauncher* l = L(o);
    auto* record = ooc_as<JavaLaunchRecord>(a1);
    if (!record) {
        Free(l);
        return 0;
    }
    // The identifier is read out first, because the launcher owns the record and frees it on the
    // next line.
    const auto suite = static_cast<std::uint32_t>(record->suite);
    os_block_dealloc(record);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Logged before the checks below, so a refused launch appears in the test list too.
        g_launches.push_back(suite);
    }
    // One suite on the screen at a time; nothing to show it on without the
    // panel server.
    if (g_panel.load() != 0 || !CM_ComMgr_FindServer(PANEL_SERVER_RESOURCE) || CM_ComMgr_Register(l, 0, 0) == 0) {
        // Registration is the last of the three conditions tried, so whichever one fails, there is
        // nothing to unregister.
        Free(l);
        return 0;
    }
    l->registered = 1;
    CM_ComMgr_SetReady(l);
    l->launch = JAVA_LAUNCH{suite, JAVA_LAUNCHER_SOFT_KEYS, 0};
    l->attributes[0] = 3;
    l->attributes[1] = attr_long(ATTR_JAVA_LAUNCH);
    // The attribute carries the address of the launch record and not a copy, so the record must
    // stay in place while the panel uses it.
    l->attributes[2] = reinterpret_cast<AttrWord>(&l->launch);
    l->children[0] = PANEL_CHILD_ENTRY{JAVA_LAUNCHER_WIDGET_ID, 0, &JavaWidget_Class.base,
                                       static_cast<std::uint16_t>(JAVA_LAUNCHER_ZONE | PANEL_ZONE_LAST), 0,
                                       l->attributes, nullptr, 0};
    l->definition = PANEL_DEFINITION{l->children, kMap, JAVA_LAUNCHER_LAYOUT};
    ooc_send(l, PANELAPP_OPEN, ooc_ptr(&l->definition), 1, 0);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    g_panel = L(o)->base.handle;
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Loaded once into a local, so the null check and the call see the same pointer even if a test
    // changes the hook meanwhile. The report's code is the low 16 bits of a1.
    if (JavaLauncherNoteHook hook = g_note_hook.load()) hook(static_cast<std::uint16_t>(a1 & 0xFFFF), a2, a3);
    if ((a1 & 0xFFFF) == JAVA_NOTE_ENDED) ooc_send0(o, PANELAPP_CLOSE);
    return ooc_send_super(&kClass, o, id, a1, a2, a3);
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Clearing the handle lets the next suite launch. The launcher must not be touched after Free.
    g_panel = 0;
    Free(L(o));
    return 0;
}

const OocEvent kEvents[] = {{JAVA_LAUNCHER_LAUNCH, Launch},
                            {PANELAPP_OPENED, Opened},
                            {PANELAPP_NOTIFIED, Notified},
                            {PANELAPP_CLOSED, Closed},
                            {0, nullptr}};
// The 4 counts the handlers without the closing null entry and has to change together with the
// table.
const OocClass kClass = {&kClass, &PanelApp_Class, kEvents, 4, sizeof(JavaLauncher),
                         "java_launcher_delegApplication"};

}  // namespace

#define KEY_ENTRIES(mask, kind, actions) {mask, UI_KIND_CODE_SET, kKeys}, {0, kind, actions}
// KEY_ENTRIES writes two entries that belong together: one gives the key state and the list of
// codes, the next gives the kind of event and the actions. Keep each pair adjacent and in this
// order.
const PANEL_MAP_ENTRY java_launcher_map[] = {
    KEY_ENTRIES(UI_KEY_PRESS, UI_KIND_KEY, kPress),
    KEY_ENTRIES(UI_KEY_RELEASE, UI_KIND_KEY, kRelease),
    KEY_ENTRIES(UI_KEY_PRESS, UI_KIND_KEY_LONG, kRepeat),
    {UI_KEY_RELEASE, UI_KIND_CODE_SET, kKeys},
    {0, UI_KIND_KEY_LONG, kRepeat},
    {JAVA_NOTE_STARTED, JAVA_LAUNCHER_WIDGET_ID | PANEL_MAP_LAST, kDrawAgain},
};
#undef KEY_ENTRIES

void* java_launcher_delegApplication_create(void* owner) {
    auto* self = static_cast<JavaLauncher*>(os_block_alloc(sizeof(JavaLauncher)));
    if (!self) return nullptr;
    // Zeroing leaves registered at 0, which Free relies on when a launch ends early.
    std::memset(self, 0, sizeof *self);
    // The block comes from os_block_alloc and not from ooc_new, so the class is set by hand before
    // the first event is sent to it.
    self->base.base.cls = &kClass;
    ooc_send(self, OOC_CONSTRUCT, ooc_ptr(self), 0, 0);
    // Set after the construct event so that this value stands whatever the constructor stored.
    self->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    self->owner = owner;
    return self;
}

std::vector<std::uint32_t> JavaLauncherLaunchesForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_launches;
}

void JavaLauncherResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    // Only the log is emptied; an open panel and the note hook stay as they are.
    g_launches.clear();
}

std::uint32_t JavaLauncherPanelForTest() { return g_panel.load(); }

void JavaLauncherNoteHookForTest(JavaLauncherNoteHook hook) { g_note_hook = hook; }
