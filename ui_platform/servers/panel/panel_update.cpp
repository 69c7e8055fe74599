// The screen update cycle: the layout pass into a border list, the border
// drawing, the change log and its receiver, the blink timer and the one
// flush per cycle; the change log object, the IOMgr, the partial display
// widget and the black border widget.
#include <atomic>
#include <cstring>

#include "RipApp.h"
#include "border_api.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "layout.h"
#include "os_mem.h"
#include "outdev.h"
#include "panel.h"
#include "panel_server.h"
#include "panel_server_internal.h"
#include "ucs2.h"
#include "uilayout.h"

namespace {

// Carries screen changes from the update flags to the display: ps_update_cycle prunes the watch
// lists against the log of the last layout pass, lays out the root panel if needed, draws the
// borders, and then sends the log or flushes. A cycle with the relayout bit draws but does not
// flush; borders_drawn keeps that drawing on record until a later cycle without the bit flushes
// it. Flush also arms the blink timer, whose expiry asks for the next redraw. The two widgets talk
// to the cycle through the global partial display and black border flags rather than by calls.
std::atomic<int> g_state{0};
bool g_start_deferred = false;

std::uint32_t g_blink_timer = 0;
// Something blinking moves 0 or 3 to 1, Flush moves 1 to 2 as it starts the timer, and the expiry
// moves 2 to 3. Code that stops the timer tests for 2 first.
std::atomic<int> g_blink_state{0};

DrawLog* g_draw_log = nullptr;
void* g_io_manager = nullptr;

std::atomic<unsigned long> g_cycles{0};
std::atomic<unsigned long> g_flushes{0};
std::atomic<PanelServerFlushHook> g_flush_hook{nullptr};
// Stays -1 until the first border drawing; NoteDraw is called with modes 0 and 1.
std::atomic<int> g_last_mode{-1};
std::atomic<int> g_last_result{0};
std::atomic<std::uint32_t> g_last_rect{0};

// Requested and active differ while a change is pending; partial_display_apply, called from Flush,
// brings them together.
std::uint8_t g_partial_requested = 0;
std::uint8_t g_partial_active = 0;
bool g_black_border = false;
std::uint8_t g_border_mode_requested = 2;

constexpr std::uint16_t kBlinkTicks = 100;

// ---- The change log ----

DrawLog* Log(void* o) { return static_cast<DrawLog*>(o); }

OocWord LogConstruct(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DrawLog* d = Log(o);
    std::memset(d->log, 0, sizeof d->log);
    std::memset(d->last_sent, 0, sizeof d->last_sent);
    std::memset(d->parents, 0, sizeof d->parents);
    d->count = 0;
    return ooc_ptr(o);
}

// Takes the owner in a1, the class in a2 and the widget in a3, and writes them at the current
// count.
OocWord LogAdd(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    DrawLog* d = Log(o);
    d->log[d->count] = DRAWLOG_ENTRY{a1, reinterpret_cast<const OocClass*>(a2), reinterpret_cast<void*>(a3)};
    // The parent is read now, while the widget is alive; Logged later compares these pointers
    // without following them.
    d->parents[d->count] = a3 ? static_cast<const CoreWidget*>(reinterpret_cast<void*>(a3))->parent : nullptr;
    // The count stops at 9, the last index of the ten entries. Further adds then overwrite entry 9
    // instead of running past the arrays.
    if (d->count < DRAWLOG_ENTRIES - 1) ++d->count;
    return 0;
}

// With a1 zero the log goes out only if it differs from the last unforced send, and 0 is returned
// when it is the same. A nonzero a1 skips the comparison and leaves last_sent as it was.
OocWord LogSend(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    DrawLog* d = Log(o);
    if (!a1) {
        if (std::memcmp(d->log, d->last_sent, sizeof d->log) == 0) return 0;
        std::memcpy(d->last_sent, d->log, sizeof d->log);
    }
    // The receiver gets the address of the live array, so the entries it sees there change with
    // the next clear or add.
    if (void* rip = RipApp_object())
        ooc_send(rip, CL_MESSAGE_IN, ooc_ptr(PanelServer_get()), ooc_ptr(d->log), 0x0E2F);
    return 1;
}

// Clearing last_sent as well means the next unforced send is compared with an empty log, so one
// entry is enough to make it go out.
OocWord LogClear(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DrawLog* d = Log(o);
    d->count = 0;
    std::memset(d->log, 0, sizeof d->log);
    std::memset(d->last_sent, 0, sizeof d->last_sent);
    std::memset(d->parents, 0, sizeof d->parents);
    return 0;
}

const OocEvent kLogEvents[] = {
    {OOC_CONSTRUCT, LogConstruct}, {DRAWLOG_ADD, LogAdd}, {DRAWLOG_SEND, LogSend}, {DRAWLOG_CLEAR, LogClear},
    {0, nullptr},
};

// ---- IOMgr ----

OocWord IoConstruct(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send_super(&IOMgr_Class, o, OOC_CONSTRUCT, 0, 0, 0);
    // The output device is made and installed together with the text code table, so creating the
    // IOMgr object is what sets both up.
    OutDev_set(static_cast<OutDev*>(ooc_new(&OutDev_Class, nullptr, 0, 0)));
    text_code_table_init();
    return ooc_ptr(o);
}

OocWord IoFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&IOMgr_Class, o, id, a1, a2, a3);
}

const OocEvent kIoEvents[] = {{OOC_CONSTRUCT, IoConstruct}, {OOC_FINALIZE, IoFinalize}, {0, nullptr}};

// ---- The cycle ----

void LayoutPass(MessageParser* s, BORDER_LIST* list) {
    // Without this the entries of the previous pass would stay, and Logged would find panels that
    // are no longer placed.
    if (g_draw_log) ooc_send0(g_draw_log, DRAWLOG_CLEAR);
    UILAYOUT_ITER* it = uilayout_iter_new(0);
    uilayout_open(it, 0);
    uilayout_set_used_mask(it, 0);
    uilayout_set_owner(it, uilayout_saved_count(it));
    ZoneLayout_ScreenPass();
    // Starts as not drawn; BlackDraw sets it again if a black border widget is drawn during the
    // pass.
    g_black_border = false;
    const WIDGET_RECT screen{0, 0, 128, 128};
    // WGT_MEASURE takes the address of a pointer to the list, hence this local; ListPanel reads
    // its third argument in the same form.
    BORDER_LIST* holder = list;
    if (s->root) ooc_send(s->root, WGT_MEASURE, ooc_ptr(&screen), 0, ooc_ptr(&holder));
}

// Tells whether a logged widget had this panel as its parent. Only addresses are compared, so a
// panel deleted since does no harm here.
bool Logged(const void* panel) {
    if (!g_draw_log) return false;
    for (const void* parent : g_draw_log->parents) {
        if (parent && parent == panel) return true;
    }
    return false;
}

// Works in place: n never overtakes i, so writing at n cannot destroy an element still to be read.
// With A, B, A watched and a key route for B, the first loop leaves A, B and the third leaves A.
// It runs before the cycle's layout pass and so judges by the log of an earlier one.
void CleanWatchLists(MessageParser* s) {
    // Later duplicates of a watched panel.
    unsigned n = 0;
    for (unsigned i = 0; i < s->watched_count; ++i) {
        bool seen = false;
        for (unsigned j = 0; j < n && !seen; ++j) seen = s->watched[j] == s->watched[i];
        if (!seen) s->watched[n++] = s->watched[i];
    }
    s->watched_count = static_cast<std::uint8_t>(n);
    // One key route per panel.
    n = 0;
    for (unsigned i = 0; i < s->route_count; ++i) {
        bool seen = false;
        for (unsigned j = 0; j < n && !seen; ++j) seen = s->routes[j].panel == s->routes[i].panel;
        if (!seen) s->routes[n++] = s->routes[i];
    }
    s->route_count = static_cast<std::uint8_t>(n);
    // A panel with a key route is not watched as well.
    n = 0;
    for (unsigned i = 0; i < s->watched_count; ++i) {
        bool routed = false;
        for (unsigned j = 0; j < s->route_count && !routed; ++j) routed = s->routes[j].panel == s->watched[i];
        if (!routed) s->watched[n++] = s->watched[i];
    }
    s->watched_count = static_cast<std::uint8_t>(n);
    // With an empty log every panel would look unplaced and be dropped, so the lists are kept
    // until a pass has logged something.
    if (!g_draw_log || g_draw_log->count == 0) return;
    // Panels none of whose widgets were placed learn it with code 21.
    const auto tell = [](void* panel) {
        // A panel without a handle is not registered, and nothing is posted to it.
        if (PanelServer_handle_of(panel) != 0) panel_post(panel, 21, UI_KIND_EVENT);
    };
    n = 0;
    for (unsigned i = 0; i < s->watched_count; ++i) {
        void* panel = s->watched[i];
        if (Logged(panel)) {
            s->watched[n++] = panel;
        } else {
            tell(panel);
        }
    }
    s->watched_count = static_cast<std::uint8_t>(n);
    n = 0;
    for (unsigned i = 0; i < s->route_count; ++i) {
        // Copied before the post, since slot n may be the one that is written next.
        const PS_KEY_ROUTE route = s->routes[i];
        if (Logged(route.panel)) {
            s->routes[n++] = route;
        } else {
            tell(route.panel);
        }
    }
    s->route_count = static_cast<std::uint8_t>(n);
}

void SendLog(bool force) {
    if (g_draw_log) ooc_send1(g_draw_log, DRAWLOG_SEND, force ? 1 : 0);
}

// Sends the whole display out and settles everything that waits for a flush: the partial display
// change, the dirty rectangle, the borders_drawn mark, the border mode and the blink timer.
void Flush(MessageParser* s) {
    partial_display_apply();
    const int width = gdi_lcd_disp.width, height = gdi_lcd_disp.height;
    gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                       nullptr);
    g_flushes.fetch_add(1);
    if (PanelServerFlushHook hook = g_flush_hook.load()) hook(0, 0, width, height);
    // A zero width and height make the rectangle empty; x and y keep their old values.
    s->dirty.width = 0;
    s->dirty.height = 0;
    s->borders_drawn = 0;
    // Mode 1 is requested by BlackDraw and would otherwise outlast the black border; with none
    // drawn the request falls back to 2.
    if (!g_black_border) g_border_mode_requested = 2;
    if (!partial_display_active()) border_mode_sync();
    // The timer starts here and not in the cycle, so a blink phase is measured from the moment the
    // picture was sent.
    if (g_blink_state.load() == 1) {
        CM_Timer_Start(g_blink_timer, kBlinkTicks);
        g_blink_state.store(2);
    }
}

// The rectangle is packed into one word so that a reader gets it whole: {0, 0, 128, 128} becomes
// 0x00008080. The width keeps its low eight bits.
void NoteDraw(int mode, int result, const WIDGET_RECT& r) {
    g_last_mode.store(mode);
    g_last_result.store(result);
    g_last_rect.store(static_cast<std::uint32_t>(r.x) << 24 | static_cast<std::uint32_t>(r.y) << 16 |
                      static_cast<std::uint32_t>(r.width & 0xFF) << 8 | r.height);
}

// ---- PartialDispWidget ----

struct PartialDispWidget {
    CoreWidget core;
    // Mirrors the timer, so that it is not started twice or stopped while idle.
    std::uint8_t running;
    std::uint16_t timer;
};
PartialDispWidget* P(void* o) { return static_cast<PartialDispWidget*>(o); }

void PartialStart(PartialDispWidget* w) {
    CM_Timer_Start(w->timer, 12000);
    w->running = 1;
}

OocWord PartialConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* entry = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    // The PANEL_ZONE_LAST bit is masked off, so the super constructor gets the plain zone.
    ooc_send_super(&PartialDispWidget_Class.base, o, OOC_CONSTRUCT, entry->zone & ~PANEL_ZONE_LAST, entry->id,
                   ooc_ptr(entry->attributes));
    PartialDispWidget* w = P(o);
    w->running = 0;
    w->timer = static_cast<std::uint16_t>(CM_Timer_Create(CM_TIMER_PERIODIC, 1, o));
    if (CoreWidget_GetAttribute(o, ATTR_ACTIVE) != 0) {
        // Only the request is set here; the active flag follows at the next flush or when the
        // timer expires.
        g_partial_requested = 1;
        PartialStart(w);
    }
    return ooc_ptr(o);
}

// The super call stores the value first, so the attribute read afterwards is the new one. Setting
// ACTIVE to the state it already has changes nothing.
OocWord PartialSet(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&PartialDispWidget_Class.base, o, id, a1, a2, a3);
    if ((a1 & 0xFFFF) != ATTR_ACTIVE) return 0;
    PartialDispWidget* w = P(o);
    const bool active = CoreWidget_GetAttribute(o, ATTR_ACTIVE) != 0;
    if (active && !w->running) {
        PartialStart(w);
        // Both flags change together, which leaves partial_display_apply nothing to do for this
        // change.
        g_partial_requested = g_partial_active = 1;
    } else if (!active && w->running) {
        CM_Timer_Stop(w->timer);
        w->running = 0;
        g_partial_requested = g_partial_active = 0;
    }
    return 0;
}

OocWord PartialTimer(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_partial_requested = g_partial_active = 1;
    return 0;
}

// The timer is stopped before it is deleted. Only the request is cleared, so the active flag falls
// at the next flush, and the relayout bit makes the coming cycle lay the screen out without the
// widget.
OocWord PartialFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PartialDispWidget* w = P(o);
    if (w->running) CM_Timer_Stop(w->timer);
    CM_Timer_Delete(w->timer);
    g_partial_requested = 0;
    PanelServer_update_set(PS_UPDATE_RELAYOUT);
    return ooc_send_super(&PartialDispWidget_Class.base, o, id, a1, a2, a3);
}

const OocEvent kPartialEvents[] = {
    {OOC_CONSTRUCT, PartialConstruct}, {OOC_FINALIZE, PartialFinalize}, {WGT_SET_ATTRIBUTE, PartialSet},
    {CM_TIMER_EXPIRY, PartialTimer},   {0, nullptr},
};

// ---- WidgetBlackBorder ----

OocWord BlackConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const auto* entry = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    const auto* creation = reinterpret_cast<const PANEL_CREATION*>(a3);
    // A local record, valid for the length of the super call; without a creation record the layout
    // id is 0.
    const DRAWABLE_CONSTRUCT rec{entry->id, entry->zone, entry->attributes, creation ? creation->layout_id : std::uint16_t{0}};
    return ooc_send_super(&WidgetBlackBorder_Class.base, o, OOC_CONSTRUCT, 0, ooc_ptr(&rec), 0);
}

// Paints nothing and hands back the rectangle it was given. Its effect is the two globals, which
// Flush and black_border_drawn read.
OocWord BlackDraw(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    g_border_mode_requested = 1;
    g_black_border = true;
    return a1;
}

const OocEvent kBlackEvents[] = {{OOC_CONSTRUCT, BlackConstruct}, {WGT_DRAW, BlackDraw}, {0, nullptr}};

}  // namespace

// The number after the event table counts its entries without the closing {0, nullptr}; a new
// event needs a higher number. The three classes below follow the same rule.
const OocClass DrawLog_Class = {&DrawLog_Class, &Object_Class, kLogEvents, 4, sizeof(DrawLog), "DrawLog"};
const OocClass IOMgr_Class = {&IOMgr_Class, &Object_Class, kIoEvents, 2, sizeof(OocObject), "IOMgr"};
const WidgetClass PartialDispWidget_Class = {
    {&PartialDispWidget_Class.base, &CoreWidget_Class.base, kPartialEvents, 4, sizeof(PartialDispWidget),
     "PartialDispWidget"},
    nullptr, nullptr, 0, 0, nullptr};
const WidgetClass WidgetBlackBorder_Class = {
    {&WidgetBlackBorder_Class.base, &DrawableWidget_Class.base, kBlackEvents, 2, sizeof(DrawableWidget),
     "WidgetBlackBorder"},
    nullptr, BlackDraw, 0, 4, DrawableWidget_styles};

// Does nothing visible unless a flag, the relayout wish or RipApp's refresh answer calls for it.
void ps_update_cycle(MessageParser* s) {
    g_cycles.fetch_add(1);
    bool refresh = false;
    if (void* rip = RipApp_object()) {
        refresh = ooc_send0(rip, 0x7400) != 0;
        if (refresh) ooc_send1(rip, 0x7401, 0);
    }
    // While one of the top three bits is set, the flags and the relayout wish stay as they are and
    // are served by the first cycle after the bits are gone.
    if (s->update_flags & PS_UPDATE_SUSPENDED) return;
    bool flush = false;
    if (s->update_flags != 0 || s->relayout != 0 || refresh) {
        uilayout_iter_new(0);
        std::uint8_t saved = s->update_flags;
        s->saved_flags = saved;
        CleanWatchLists(s);
        // Cleared before the layout and the drawing, so that bits set during them survive for the
        // next cycle.
        s->update_flags = 0;
        if (s->relayout) {
            // A relayout wish without the bit is tried on a list of its own first. If the
            // comparison finds a difference, the new list is adopted and the bit added; otherwise
            // the screen's borders stay as they are.
            if (!(saved & PS_UPDATE_RELAYOUT)) {
                const bool black = g_black_border;
                BORDER_LIST fresh{};
                LayoutPass(s, &fresh);
                if (border_list_compare(&fresh, s->borders)) {
                    saved |= PS_UPDATE_RELAYOUT;
                    // The old contents are released first, because the assignment below overwrites
                    // them. The contents of fresh then belong to s->borders, so fresh is not
                    // cleared on this path.
                    border_list_clear(s->borders);
                    *s->borders = fresh;
                } else {
                    // The trial pass is discarded, so the black border flag it changed goes back
                    // to its former value.
                    g_black_border = black;
                    border_list_clear(&fresh);
                }
            } else {
                // The bit already demands a full pass; dropping the wish lets the test below run
                // it directly into s->borders.
                s->relayout = 0;
            }
        }
        // When the trial pass was adopted, relayout is still set and neither branch runs: the list
        // is already up to date.
        if ((saved & PS_UPDATE_RELAYOUT) && s->relayout == 0) {
            LayoutPass(s, s->borders);
        } else if (!(saved & PS_UPDATE_RELAYOUT)) {
            UILAYOUT_ITER* it = uilayout_iter_new(0);
            uilayout_set_used_mask(it, 0);
            uilayout_set_owner(it, uilayout_saved_count(it));
        }
        // Stored again because the trial pass may have added the relayout bit.
        s->saved_flags = saved;
        if (saved & PS_UPDATE_RELAYOUT) {
            const int result = border_draw(s->borders, 0, &s->dirty);
            NoteDraw(0, result, s->dirty);
            s->borders_drawn = 1;
        } else {
            const int result = border_draw(s->borders, 1, &s->dirty);
            NoteDraw(1, result, s->dirty);
            // A drawing left over from a relayout cycle must still be flushed, so the result is
            // taken over only while none is waiting.
            if (!s->borders_drawn) s->borders_drawn = static_cast<std::uint8_t>(result);
        }
        if (s->blinking_count != 0) {
            // A running timer is left alone; restarting it in each cycle would keep putting the
            // blink off.
            if (g_blink_state.load() != 2) g_blink_state.store(1);
        } else {
            if (g_blink_state.load() == 2) CM_Timer_Stop(g_blink_timer);
            g_blink_state.store(0);
        }
        if (saved & PS_UPDATE_RELAYOUT) {
            SendLog(true);
        } else {
            if (s->borders_drawn) flush = true;
            // The trial pass cleared and refilled the log, so it is sent even though the borders
            // stayed the same.
            if (s->relayout) SendLog(true);
        }
        s->relayout = 0;
    }
    if (flush) Flush(s);
}

int ps_state() { return g_state.load(); }
void ps_state_set(int state) { g_state.store(state); }
bool ps_start_deferred() { return g_start_deferred; }
void ps_start_deferred_set(bool deferred) { g_start_deferred = deferred; }

void ps_blink_timer_create(void* server) {
    g_blink_timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, server);
    g_blink_state.store(0);
}
// Leaves the state as it is; ps_blink_state_set is there for the caller to change it.
void ps_blink_timer_stop() {
    if (g_blink_state.load() == 2) CM_Timer_Stop(g_blink_timer);
}
void ps_blink_state_set(int state) { g_blink_state.store(state); }

// Accepts an expiry only in state 2; one that arrives after the cycle has stopped the timer is
// reported and ignored. The redraw bit makes the next cycle draw the toggled phase and, through
// Flush, start the timer again.
void ps_blink_expired(MessageParser* s) {
    if (g_blink_state.load() != 2) {
        host::assert_report("0", __FILE__, __LINE__);
        return;
    }
    g_blink_state.store(3);
    border_blink_toggle();
    s->update_flags |= PS_UPDATE_REDRAW;
}

// Calling it again keeps the existing log and its entries.
void ps_draw_log_create() {
    if (!g_draw_log) g_draw_log = static_cast<DrawLog*>(ooc_new(&DrawLog_Class, nullptr, 0, 0));
}
void ps_draw_log_delete() {
    if (g_draw_log) ooc_send0(g_draw_log, OOC_DELETE);
    // The code that uses the log tests this pointer, so layout and watch lists go on without one
    // after the deletion.
    g_draw_log = nullptr;
}

void ps_io_manager_create() {
    if (!g_io_manager) g_io_manager = ooc_new(&IOMgr_Class, nullptr, 0, 0);
}

DrawLog* PanelServer_draw_log() { return g_draw_log; }

bool partial_display_active() { return g_partial_active != 0; }
int partial_display_apply() {
    if (g_partial_requested == g_partial_active) return 0;
    g_partial_active = g_partial_requested;
    return 1;
}
bool black_border_drawn() { return g_black_border; }
void black_border_set(bool drawn) { g_black_border = drawn; }
std::uint8_t border_mode_requested() { return g_border_mode_requested; }
void border_mode_request(std::uint8_t mode) { g_border_mode_requested = mode; }

unsigned long PanelServer_cycle_count() { return g_cycles.load(); }
unsigned long PanelServer_flush_count() { return g_flushes.load(); }
// Undoes the packing of NoteDraw: 0x00008080 gives x 0, y 0, width 128, height 128.
PanelServerDrawSeen PanelServer_last_draw() {
    const std::uint32_t r = g_last_rect.load();
    return PanelServerDrawSeen{g_last_mode.load(), g_last_result.load(),
                               WIDGET_RECT{static_cast<std::uint8_t>(r >> 24), static_cast<std::uint8_t>(r >> 16),
                                           static_cast<std::uint16_t>(r >> 8 & 0xFF), static_cast<std::uint8_t>(r)}};
}
void PanelServer_flush_hook_set(PanelServerFlushHook hook) { g_flush_hook.store(hook); }
int PanelServer_state() { return g_state.load(); }
int PanelServer_blink_state() { return g_blink_state.load(); }
