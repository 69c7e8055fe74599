/*
 * Runs one menu panel on top of PanelApp and logs what passes through it, so that a test can
 * compare the calls and commands. A test first creates the server with its menu roots and sets,
 * then shows a menu; the panel's opened event starts the fill, and later fill steps arrive as
 * messages to the server itself. Reports from the panel move the focus or select the focused
 * element. Most handlers log the event and then hand it on to the base class. The menu and focus
 * live in file-level variables without a lock; g_lock covers just the two logs.
 */
#include "MenuServer.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "panel_app.h"
#include "srvms_panel.h"
#include "zn.h"

// Declared ahead of its definition because the handlers name it when they pass events on to the
// base class.
extern const OocClass MenuServerStandin_Class;

namespace {

struct MenuServerStandin {
    PanelApp base;
};

MenuServerStandin g_server;
bool g_created = false;
MENU_ELEMENT* const* g_roots = nullptr;
MENU_ELEMENT* g_current = nullptr;
// At 1 the focused element decides which commands MenuServer_set_absorb_flags sends; any other
// value gives a fixed pair.
std::uint8_t g_input_state = 1;
// The index counts all children from 1, hidden ones included; the position counts from 0 and
// leaves hidden ones out. They have to be changed together.
std::uint8_t g_focus_index = 0;
std::uint8_t g_focus_position = 0;
bool g_open = false;

std::mutex g_lock;
std::vector<std::string> g_calls;
std::vector<MenuServerCommand> g_commands;

void Note(const std::string& s) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.push_back(s);
}
// Goes through a signed type, so a word with all bits set is logged as -1.
std::string N(OocWord v) { return std::to_string(static_cast<long long>(static_cast<std::intptr_t>(v))); }

MENU_ELEMENT* Focused() { return menu_child_at(g_current, g_focus_index); }

// Static because its address is handed over with the add event and so stays valid after StartFill
// returns.
PANEL_CHILD_ENTRY g_list_entry;

// Prepares the fill state from the current menu and focus and runs the first step directly. For a
// set with list 1 the list widget is added before that.
void StartFill() {
    const MENU_SET* set = menu_set_of(g_current);
    if (set && set->list == 1) {
        g_list_entry = menu_list_entry(MENU_LIST_ID, MENU_LIST_ZONE);
        ooc_send(&g_server, PANELAPP_ADD_WIDGET, 0, ooc_ptr(&g_list_entry), 0);
        menu_command(&g_server, 177, 0xC06F, 0);
    }
    menu_mark_children(g_current, 0);
    MENU_FILL fill{};
    fill.id = MENU_MSG_FILL;
    fill.focus_id = menu_child_id_at(g_current, g_focus_index);
    fill.parent = g_current;
    fill.focus_index = g_focus_index;
    fill.focus_position = g_focus_position;
    fill.next = static_cast<std::uint8_t>(menu_index_of_visible(g_current, 0));
    fill.count = static_cast<std::uint8_t>(menu_child_count(g_current));
    Note("fill");
    menu_fill_step(&fill);
}

// ---- Events ----

OocWord Command(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Note("command " + N(a1) + " " + N(a2) + " " + N(a3));
    {
        // Note takes g_lock itself, so it has to be called outside this block.
        std::lock_guard<std::mutex> lock(g_lock);
        g_commands.push_back({static_cast<std::uint16_t>(a1), a2, a3});
    }
    return ooc_send_super(&MenuServerStandin_Class, o, id, a1, a2, a3);
}

// Adding carries a pointer to the entry in a2, removing carries the id in a1. A null entry is
// logged as id 0.
OocWord Widget(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (id == PANELAPP_ADD_WIDGET) {
        const auto* e = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
        Note("add " + N(e ? e->id : 0));
    } else {
        Note("remove " + N(a1));
    }
    return ooc_send_super(&MenuServerStandin_Class, o, id, a1, a2, a3);
}

OocWord ResetEntry(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    Note("reset");
    if (g_input_state != 1) {
        // Set before the call, which reads it: with 1 the flags follow the focused element again.
        g_input_state = 1;
        MenuServer_set_absorb_flags();
    }
    return 0;
}

OocWord Opened(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_open = true;
    Note("opened");
    // Without a current menu there is nothing to fill, so the menu must be chosen before the panel
    // is opened.
    if (g_current) StartFill();
    return 0;
}

OocWord Closed(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_open = false;
    Note("closed");
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto code = static_cast<std::uint16_t>(a1);
    Note("report " + N(code) + " " + N(a2) + " " + N(a3));
    switch (code) {
        case 221:
        case 222: menu_free_list_record(code, static_cast<std::uint16_t>(a2), reinterpret_cast<void*>(a3)); break;
        case 182: {
            const auto direction = static_cast<int>(a3);
            // Only directions 4 and 8 move the focus. Leaving the switch here still passes the
            // report on to the base class.
            if (direction != 4 && direction != 8) break;
            const unsigned next = menu_step(g_current, direction, g_focus_index);
            // The same index back means that the focus did not move, so no command goes out.
            if (next == g_focus_index) break;
            g_focus_index = static_cast<std::uint8_t>(next);
            // Worked out anew from the index, since hidden children make the two differ.
            g_focus_position = menu_position_of(g_current, next);
            menu_command(&g_server, 177, 0xC005, g_focus_position);
            // Direction 8 sends 148 and direction 4 sends 147.
            menu_command(&g_server, direction == 8 ? 148 : 147, 0, 0);
            break;
        }
        case 181: {
            MENU_SELECTION s{};
            s.kind = static_cast<std::uint8_t>(a2);
            s.position = static_cast<std::uint8_t>(a3);
            s.mode = 0;
            if (MENU_ELEMENT* f = Focused()) menu_select_item(f, &s);
            break;
        }
        default: break;
    }
    return ooc_send_super(&MenuServerStandin_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    // The message id is the payload's second byte and the resource is bits 8 to 15 of a3: 0x1205
    // would give resource 0x12. Messages that don't match go to the base class.
    if (payload && payload[1] == MENU_MSG_FILL && static_cast<std::uint8_t>(a3 >> 8) == MENU_SERVER_RESOURCE) {
        // The fill state carries a pointer: taken only from ourselves.
        void* sender = reinterpret_cast<void*>(a1);
        // Accepts this object itself, or a proxy for the menu server's object on the own device;
        // the mask leaves the two lowest device bits out of the comparison.
        const bool own = sender == o || (sender && CL_IsProxy(sender) &&
                                         static_cast<CLProxy*>(sender)->object == MENU_SERVER_OBJECT &&
                                         (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN);
        MENU_FILL fill{};
        // A payload shorter than the fill state is not copied, as that would read past its end.
        const bool whole = kmf_payload_available(payload) >= sizeof fill;
        if (whole) std::memcpy(&fill, payload, sizeof fill);
        // Freed whether or not the fill is accepted, so the step below works on the local copy.
        CM_KMFMes_Free(payload);
        if (own && whole) {
            Note("fill");
            menu_fill_step(&fill);
        }
        return 0;
    }
    return ooc_send_super(&MenuServerStandin_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {PANELAPP_COMMAND, Command},      {PANELAPP_ADD_WIDGET, Widget}, {PANELAPP_REMOVE_WIDGET, Widget},
    {MENU_SERVER_RESET_ENTRY, ResetEntry}, {PANELAPP_OPENED, Opened}, {PANELAPP_CLOSED, Closed},
    {PANELAPP_NOTIFIED, Notified},    {CL_MESSAGE_IN, MessageIn},    {0, nullptr},
};

}  // namespace

// The 8 leaves out the closing null entry; a new handler needs it raised.
const OocClass MenuServerStandin_Class = {&MenuServerStandin_Class, &PanelApp_Class, kEvents, 8,
                                          sizeof(MenuServerStandin), "MenuServer"};

// ---- Operations ----

void* MenuServer_object() { return g_created ? &g_server : nullptr; }
MENU_ELEMENT* MenuServer_current() { return g_current; }
bool MenuServer_open() { return g_open; }
std::uint8_t MenuServer_input_state() { return g_input_state; }
std::uint8_t MenuServer_focused_index() { return g_focus_index; }
std::uint8_t MenuServer_focused_position() { return g_focus_position; }

// Takes both values as given, without checking them against the menu or sending a command.
void MenuServer_focus_move(std::uint8_t index, std::uint8_t position) {
    g_focus_index = index;
    g_focus_position = position;
    Note("focus " + N(index) + " " + N(position));
}
void MenuServer_timer_stop() { Note("timer stop"); }
int MenuServer_handle_element(MENU_ELEMENT*, std::uint8_t item_flags) {
    Note("element " + N(item_flags));
    return 0;
}
void MenuServer_history_push(std::uint32_t entry) { Note("history " + N(entry)); }
void MenuServer_set_absorb_flags() {
    Note("absorb");
    // The call is logged even before the server exists, but there is no object yet to send
    // commands to.
    if (!g_created) return;
    if (g_input_state != 1) {
        menu_command(&g_server, 173, 0, 0);
        menu_command(&g_server, 193, 0, 0);
        return;
    }
    const MENU_ELEMENT* f = Focused();
    // No focused element, or one without state, counts as no digits and sends 174.
    const bool digits = f && f->state && (f->state->flags & MENU_STATE_DIGITS);
    menu_command(&g_server, digits ? 173 : 174, 0, 0);
    menu_command(&g_server, 194, 0, 0);
}
void MenuServer_last_slot_set(std::uint8_t slot) { Note("slot " + N(slot)); }
void MenuServer_rebuild(MENU_ELEMENT*, unsigned index) { Note("rebuild " + N(index)); }

// ---- Test view ----

void* menu_server_standin_create(MENU_ELEMENT* const* roots, const MENU_SET* sets) {
    g_roots = roots;
    menu_sets_install(sets);
    std::memset(&g_server, 0, sizeof g_server);
    // Must follow the memset, which would wipe it, and come before the construct event, which is
    // sent through this class.
    g_server.base.base.cls = &MenuServerStandin_Class;
    ooc_send(&g_server, OOC_CONSTRUCT, ooc_ptr(&g_server), 0, 0);
    g_created = true;
    g_current = nullptr;
    g_input_state = 1;
    g_focus_index = g_focus_position = 0;
    g_open = false;
    // Registration is skipped without a communication manager; the server then works for direct
    // events alone.
    if (CM_ComMgr_Instance()) {
        CM_ComMgr_Register(&g_server, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE);
        CM_ComMgr_SetReady(&g_server);
    }
    return &g_server;
}

void menu_server_standin_show(std::uint16_t id, unsigned focus) {
    MENU_ELEMENT* parent = menu_find_parent(g_roots, id, nullptr);
    // The search may return the element with this id or its parent; in the second case the child
    // with the id becomes the current menu.
    g_current = parent && menu_id(parent) == id ? parent : menu_child_by_id(parent, id);
    g_focus_index = static_cast<std::uint8_t>(focus);
    unsigned position = 0;
    // Counts the children before the focus that are not hidden: with focus 4 and child 2 hidden,
    // children 1 and 3 count and the position is 2.
    for (unsigned i = 1; i < focus; ++i) {
        const MENU_ELEMENT* c = menu_child_at(g_current, i);
        if (c && !(c->state && (c->state->flags & MENU_STATE_HIDDEN))) ++position;
    }
    g_focus_position = static_cast<std::uint8_t>(position);
    const MENU_DEF* row = menu_definition(g_current, Focused());
    // Sent last, because the opened event starts the fill from the menu and focus set above.
    // Without a row or a panel the state changes but nothing opens.
    if (row && row->panel) ooc_send(&g_server, PANELAPP_OPEN, ooc_ptr(row->panel), 1, 0);
}

std::vector<std::string> menu_server_standin_calls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_calls;
}
// Empties the logs only; the menu, focus and input state stay.
void menu_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.clear();
    g_commands.clear();
}
std::vector<MenuServerCommand> menu_server_standin_commands() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_commands;
}
// Sends no commands by itself; a reset event afterwards finds the changed state and brings it back
// to 1.
void menu_server_standin_input_state_set(std::uint8_t state) { g_input_state = state; }
