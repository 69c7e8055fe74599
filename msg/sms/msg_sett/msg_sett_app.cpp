// msg_sett_appApplication: the event table, the filling in of a settings
// menu, the choice of a value with its save and note, and the end. Each
// handler checks the state before it acts; what arrives in a state that
// does not take it is dropped.
#include "msg_sett_app.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "engine_heap.h"
#include "kmf_msg.h"
#include "msg_settings_interface.h"
#include "sms_requests.h"
#include "text.h"

namespace {

// Bytes 0 and 1 of an incoming menu message hold this resource and one of the ids below; MessageIn
// sees them packed into one word.
constexpr std::uint8_t kMenuResource = 0x18;
constexpr std::uint8_t kMenuSelected = 0x00, kMenuValues = 0x01, kMenuItemEvent = 0x02;
constexpr std::uint8_t kValueSlot = 1;
constexpr std::uint8_t kItemDisabled = 1, kItemEnabled = 0;

// Packs resource and id into a case label: 0x18 and 0x02 give 0x1802. Being constexpr, it can
// stand in the switch of MessageIn.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

using H = msg_sett_appApplication;

H g_static;
// True from just before construction until Unregister. The storage outlives each run, so this flag
// and not the address tells whether an instance exists.
bool g_alive = false;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "MSG SETT APP : %s\n", what); }

// ---- The settings and their values ----

// A value item of a setting: setting 0 is A, 1 to 4 are B's items.
struct ValueRow {
    // Together with `value` this is the key RowOfValue searches by; `value_item` is the key for
    // RowOfItem, so each item id may stand in one row only.
    std::uint8_t setting;
    std::uint16_t value_item;
    std::uint8_t value;
    std::uint16_t text;
    std::uint16_t saved_text;
};
// Rows of one setting mostly share their saved text; keeping sent messages has one for each value,
// so the note can say which way it was switched.
constexpr ValueRow kValues[] = {
    {0, MSG_SETT_A_LIST_FIRST, 2, MSG_SETT_TXT_A_LIST_FIRST, MSG_SETT_TXT_SAVED_A},
    {0, MSG_SETT_A_WHOLE, 3, MSG_SETT_TXT_A_WHOLE, MSG_SETT_TXT_SAVED_A},
    {1, MSG_SETT_RECEPTION_ALWAYS, 1, MSG_SETT_TXT_ALWAYS, MSG_SETT_TXT_SAVED_RECEPTION},
    {1, MSG_SETT_RECEPTION_HOME, 2, MSG_SETT_TXT_HOME, MSG_SETT_TXT_SAVED_RECEPTION},
    {1, MSG_SETT_RECEPTION_NEVER, 0, MSG_SETT_TXT_NEVER, MSG_SETT_TXT_SAVED_RECEPTION},
    {2, MSG_SETT_RETRIEVE, 1, MSG_SETT_TXT_RETRIEVE, MSG_SETT_TXT_SAVED_RETRIEVAL},
    {2, MSG_SETT_REJECT, 0, MSG_SETT_TXT_REJECT, MSG_SETT_TXT_SAVED_RETRIEVAL},
    {3, MSG_SETT_ADVERTS_ON, 1, MSG_SETT_TXT_ALWAYS, MSG_SETT_TXT_SAVED_ADVERTS},
    {3, MSG_SETT_ADVERTS_OFF, 0, MSG_SETT_TXT_NEVER, MSG_SETT_TXT_SAVED_ADVERTS},
    {4, MSG_SETT_KEEP_SENT_OFF, 0, MSG_SETT_TXT_KEEP_OFF, MSG_SETT_TXT_SAVED_KEEP_OFF},
    {4, MSG_SETT_KEEP_SENT_ON, 1, MSG_SETT_TXT_KEEP_ON, MSG_SETT_TXT_SAVED_KEEP_ON},
};
// Indexed by setting number minus 1, the same order as `values`, the cases of BItem and the
// setting column above; a change of order must be made in all of them.
constexpr std::uint16_t kBItems[MSG_SETT_B_ITEMS] = {MSG_SETT_ITEM_RECEPTION, MSG_SETT_ITEM_RETRIEVAL,
                                                     MSG_SETT_ITEM_ADVERTS, MSG_SETT_ITEM_KEEP_SENT};

// Stored value to row. Setting 0 with 7 becomes 3 and finds MSG_SETT_A_WHOLE; setting 4 with 5
// becomes 1 and finds MSG_SETT_KEEP_SENT_ON; setting 1 with 5 is not adjusted and finds nothing.
const ValueRow* RowOfValue(std::uint8_t setting, std::uint8_t value) {
    // A: any value other than 2 reads as the whole message; B's flags
    // (items 3 and 4): any value other than 0 reads as on.
    if (setting == 0 && value != 2) value = 3;
    if ((setting == 3 || setting == 4) && value != 0) value = 1;
    for (const ValueRow& r : kValues)
        if (r.setting == setting && r.value == value) return &r;
    return nullptr;
}

// Null for an id that is no value, such as the row of a setting itself; Selected relies on this to
// ignore the user merely entering a setting.
const ValueRow* RowOfItem(std::uint16_t item) {
    for (const ValueRow& r : kValues)
        if (r.value_item == item) return &r;
    return nullptr;
}

// Settings count from 1 here. 0 yields null because setting A lives in a separate object with its
// own getter.
ByteSetting* BItem(MmsSettingsRecord* b, std::uint8_t setting) {
    switch (setting) {
    case 1: return msgeng_sett_b_item1_get(b);
    case 2: return msgeng_sett_b_item2_get(b);
    case 3: return msgeng_sett_b_item3_get(b);
    case 4: return msgeng_sett_b_item4_get(b);
    default: return nullptr;
    }
}

// ---- Menu messages ----

// The value text of a setting's item and the mark on its value item.
void ShowValue(H* h, std::uint16_t parent, std::uint8_t setting, std::uint8_t value) {
    // Reception stored as 2, for example, puts text 0x0360 into slot 1 of item 0x0767 and sends
    // the mark request for value item 0x0769.
    const ValueRow* r = RowOfValue(setting, value);
    if (!r) {
        Log("a stored value outside its list; its item left as it is");
        return;
    }
    sms_menu_item_attr_set(h, parent, kValueSlot, TEXT_ID(r->text));
    sms_menu_req0c_send(h, 0, r->value_item);
}

// Retrieval needs reception; advertisements need reception and retrieval.
void SendItemStates(H* h) {
    // The array exists only once FillB has allocated it and until FreeArrays, so without it there
    // is nothing to judge by.
    if (!h->values) return;
    const std::uint8_t reception = h->values[0], retrieval = h->values[1];
    sms_menu_item_show(h, MSG_SETT_ITEM_RETRIEVAL, reception == 0 ? kItemDisabled : kItemEnabled);
    // Reception 2 with retrieval 0 leaves retrieval enabled and advertisements disabled; reception
    // 0 disables both, whatever retrieval holds.
    sms_menu_item_show(h, MSG_SETT_ITEM_ADVERTS, reception != 0 && retrieval == 1 ? kItemEnabled : kItemDisabled);
}

// ---- The end ----

void FreeArrays(H* h) {
    // Runs before a refill, at the end and again when unregistering. Nulling the pointers keeps a
    // repeated call from releasing the same block twice, and a null `values` is what
    // SendItemStates and Choose test for.
    engine_free(h->values);
    h->values = nullptr;
    engine_free(h->item_ids);
    h->item_ids = nullptr;
}

void End(H* h) {
    FreeArrays(h);
    // Set before the delete event goes out, so selections and menu events that still arrive are
    // dropped even if the instance must live on until its panel has closed.
    h->state = MSG_SETT_ENDED;
    ooc_send0(h, MSG_SETT_APP_DELETE);
}

void Unregister(H* h) {
    // Cleared before the finalize event, so that Closed or Delete running during it cannot
    // unregister a second time.
    g_alive = false;
    FreeArrays(h);
    // The storage is static: finalized (which unregisters), never freed.
    ooc_send0(h, OOC_FINALIZE);
}

// ---- Opening a settings menu ----

bool FillB(H* h) {
    MmsSettingsRecord* b = msgeng_sett_b_get();
    if (!b) {
        Log("no settings object B");
        return false;
    }
    // A failed read is only logged: the menu is still filled in, from what the object holds in
    // memory.
    if (msgeng_sett_b_load(b) != 1) Log("settings object B not read; its values as they are");
    // The menu can be opened again without an end in between; the arrays of the previous opening
    // would otherwise be lost.
    FreeArrays(h);
    h->values = static_cast<std::uint8_t*>(engine_alloc(MSG_SETT_B_ITEMS));
    h->item_ids = static_cast<std::uint16_t*>(engine_alloc(MSG_SETT_B_ITEMS * sizeof(std::uint16_t)));
    // If just one of the two allocations succeeded, FreeArrays gives it back, so the arrays are
    // either both present or both null.
    if (!h->values || !h->item_ids) {
        Log("no memory for the values");
        FreeArrays(h);
        return false;
    }
    for (std::uint8_t i = 0; i < MSG_SETT_B_ITEMS; ++i) {
        // Index 0 to 3 maps to setting 1 to 4, so `values[0]` is reception and `values[1]`
        // retrieval, as SendItemStates expects.
        ByteSetting* s = BItem(b, static_cast<std::uint8_t>(i + 1));
        h->values[i] = s ? msgeng_sett_item_value(s) : 0;
        h->item_ids[i] = kBItems[i];
    }
    h->item_count = MSG_SETT_B_ITEMS;
    // The member itself is the loop counter, 1-based, and stands at 5 afterwards; Choose sets it
    // anew before a value is saved.
    for (h->item_index = 1; h->item_index <= h->item_count; ++h->item_index)
        ShowValue(h, h->item_ids[h->item_index - 1], h->item_index, h->values[h->item_index - 1]);
    SendItemStates(h);
    return true;
}

bool FillA(H* h) {
    SharedMessageSetting* a = msgeng_sett_a_get();
    ByteSetting* item = a ? msgeng_sett_a_item_get(a) : nullptr;
    if (!item) {
        Log("no settings object A");
        return false;
    }
    if (msgeng_sett_a_load(a) != 1) Log("settings object A not read; its value as it is");
    // A has a single value and keeps it in a plain member, so this path allocates nothing.
    h->a_value = msgeng_sett_item_value(item);
    h->a_item = MSG_SETT_ITEM_A;
    h->item_count = 1;
    h->item_index = 1;
    ShowValue(h, h->a_item, 0, h->a_value);
    return true;
}

// Takes any id other than MSG_SETT_MENU_B as menu A; Selected checks with IsSettingsMenu before it
// calls.
void Open(H* h, std::uint16_t menu) {
    h->first_pass = 0;
    const bool filled = menu == MSG_SETT_MENU_B ? FillB(h) : FillA(h);
    // State, menu and level change only after a successful fill; a failure ends the application
    // instead of leaving a menu open without its values.
    if (!filled) return End(h);
    h->first_pass = 1;
    h->menu = menu;
    h->state = MSG_SETT_VALUE_MENU;
    h->menu_level = MSG_SETT_LEVEL_VALUES;
}

// ---- Choosing a value ----

void Note(H* h, const PANEL_DEFINITION& type, std::uint16_t text) {
    // Kept in the instance and not on the stack, because the panel is given its address.
    h->note = text_param_make(TEXT_ID(text));
    // Set before the send, since Notified accepts the end of a note only in this state.
    h->state = MSG_SETT_NOTE;
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&type), ooc_ptr(&h->note), 0);
}

// Sets and saves; a failed save loads the object again, so that it holds
// what is stored and not the value that could not be saved.
bool SetAndSave(const ValueRow& r) {
    if (r.setting == 0) {
        SharedMessageSetting* a = msgeng_sett_a_get();
        ByteSetting* item = a ? msgeng_sett_a_item_get(a) : nullptr;
        if (!item) return false;
        // The save is not tried if the value was refused, and either failure leads to the reload.
        // A's save counts as good on any non-zero result, whereas B's must return exactly 1.
        const bool saved = msgeng_sett_item_set(item, r.value) == 1 && msgeng_sett_a_save(a) != 0;
        if (!saved) msgeng_sett_a_load(a);
        return saved;
    }
    MmsSettingsRecord* b = msgeng_sett_b_get();
    ByteSetting* item = b ? BItem(b, r.setting) : nullptr;
    if (!item) return false;
    const bool saved = msgeng_sett_item_set(item, r.value) == 1 && msgeng_sett_b_save(b) == 1;
    if (!saved) msgeng_sett_b_load(b);
    return saved;
}

void Choose(H* h, const ValueRow& r) {
    // Setting 0 is the first and only item of its menu, hence 1; B's settings already count from
    // 1, so setting 3 gives 3.
    h->item_index = r.setting == 0 ? 1 : r.setting;
    h->save_result = SetAndSave(r) ? 1 : 0;
    // Nothing on screen or in the kept values has been touched yet, so after a failure the menu
    // still shows the old value.
    if (!h->save_result) {
        Log("a setting not saved");
        return Note(h, msg_sett_error_note(), MSG_SETT_TXT_NOT_SAVED);
    }
    if (r.setting == 0) {
        sms_menu_item_attr_set(h, h->a_item, kValueSlot, TEXT_ID(r.text));
        h->a_value = r.value;
    } else {
        sms_menu_item_attr_set(h, kBItems[r.setting - 1], kValueSlot, TEXT_ID(r.text));
        // Must be up to date before the note ends, because Notified works out the enabled items
        // from it. Choosing "never" for reception stores 0 in `values[0]`, and retrieval and
        // advertisements are then disabled.
        if (h->values) h->values[r.setting - 1] = r.value;
    }
    Note(h, msg_sett_confirmation_note(), r.saved_text);
}

// ---- Selections ----

bool IsSettingsMenu(std::uint16_t item) { return item == MSG_SETT_MENU_A || item == MSG_SETT_MENU_B; }

// Two stages: at the menus level only the choice of a settings menu goes on and everything else
// ends the application; at the values level unknown items and kinds are ignored. While a note is
// shown, selections are recorded but have no effect.
void Selected(H* h, std::uint16_t item, std::uint8_t kind) {
    h->selected_item = item;
    h->selection_kind = kind;
    if (h->menu_level == MSG_SETT_LEVEL_MENUS) {
        if (h->state != MSG_SETT_WAIT_MENU) return;
        if (kind == MSG_SETT_KIND_CHOSEN && IsSettingsMenu(item)) return Open(h, item);
        return End(h);
    }
    if (h->state != MSG_SETT_VALUE_MENU) return;
    if (kind == MSG_SETT_KIND_BACK) return End(h);
    if (kind != MSG_SETT_KIND_CHOSEN) return;
    // A settings menu opened again (left back into its parent meanwhile):
    // its values are read and shown anew.
    if (IsSettingsMenu(item)) return Open(h, item);
    const ValueRow* r = RowOfItem(item);
    if (!r) return;
    // Both sides are true for A's value in menu A and both false for B's value in menu B; a
    // mismatch means the item does not belong to the open menu.
    if ((r->setting == 0) != (h->menu == MSG_SETT_MENU_A)) {
        Log("a value item of the other settings menu; ignored");
        return;
    }
    Choose(h, *r);
}

// ---- Event handlers ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&msg_sett_appApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // Clears only what follows the PanelApp part, which the superclass has just set up. The zeroed
    // state equals MSG_SETT_ENDED, the one from which Start moves on.
    std::memset(reinterpret_cast<std::uint8_t*>(h) + sizeof(PanelApp), 0, sizeof(H) - sizeof(PanelApp));
    h->stack = SM_StateStackN<3>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // Static, so that the list stays valid after this handler returns.
    static const std::uint16_t kNoEvents[] = {0};
    static const std::uint16_t* const kSubscriptions[] = {kNoEvents, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&msg_sett_appApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // A start that arrives while a menu or note is in progress changes nothing here, so it cannot
    // throw the user's place away.
    if (h->state == MSG_SETT_ENDED && g_alive) {
        h->state = MSG_SETT_WAIT_MENU;
        h->menu_level = MSG_SETT_LEVEL_MENUS;
    }
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // No payload counts as length 0 and so fails each length check below before a byte is read.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    switch (static_cast<std::uint16_t>(a3)) {
    case Key(kMenuResource, kMenuSelected):
        if (n < 5) {
            Log("a menu selection too short; dropped");
            break;
        }
        // Item ids arrive high byte first: 0x07, 0x66 gives 0x0766. Byte 4 is the kind, hence the
        // minimum of 5 bytes; the other two messages read byte 5 and need 6.
        if (g_alive) Selected(h, static_cast<std::uint16_t>(p[2] << 8 | p[3]), p[4]);
        break;
    case Key(kMenuResource, kMenuValues):
        if (n >= 6 && p[5] == 1) ooc_send(o, MSG_SETT_APP_VALUES_WANTED, static_cast<std::uint16_t>(p[2] << 8 | p[3]), 0, 0);
        break;
    case Key(kMenuResource, kMenuItemEvent):
        if (n < 6) {
            Log("a menu item event too short; dropped");
            break;
        }
        ooc_send(o, MSG_SETT_APP_MENU_EVENT, static_cast<std::uint16_t>(p[2] << 8 | p[3]), p[5], 0);
        break;
    default: break;
    }
    // The superclass gets each message, including those handled or dropped above.
    return ooc_send_super(&msg_sett_appApplication_Class, o, id, a1, a2, a3);
}

// Does nothing on purpose of the request: the texts are sent when a settings menu is opened, by
// Open.
OocWord ValuesWanted(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// The menu closed: no selection follows. Also while waiting for a settings
// menu: the close of a menu can be what made the application (the end key
// on a note ends it and closes the menu behind it).
OocWord MenuEvent(void* o, std::uint16_t, OocWord, OocWord kind, OocWord) {
    H* h = Self(o);
    // An application already ending can still be alive until its panel closes; the state check
    // keeps a second close from sending the delete event again.
    if (!g_alive || h->state == MSG_SETT_ENDED) return 0;
    if (kind == MSG_SETT_KIND_CLOSED) End(h);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    // Only the end of the application's own note is handled here; other notifications, or this one
    // in another state, go to the superclass.
    if (static_cast<std::uint16_t>(a1) != MSG_SETT_APP_NOTE_ENDED || h->state != MSG_SETT_NOTE)
        return ooc_send_super(&msg_sett_appApplication_Class, o, id, a1, a2, a3);
    h->note_end = static_cast<std::uint32_t>(a2);
    h->first_pass = h->note_end == 1 ? 0 : 1;
    if (h->note_end == 1) return End(h), 0;
    // Sent only after a successful save in menu B, as a failed one left the values, and thus the
    // enabled items, unchanged.
    if (h->save_result && h->menu == MSG_SETT_MENU_B) SendItemStates(h);
    h->state = MSG_SETT_VALUE_MENU;
    h->menu_level = MSG_SETT_LEVEL_VALUES;
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    SM_PanelOpened(h, &h->panel_state);
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    // Completes an end that Delete had to put off. If a panel is to follow instead, the instance
    // stays registered.
    if (SM_PanelClosed(h, &h->panel_state, &h->pending_descriptor, &h->pending_parent) == SM_Next::end && g_alive)
        Unregister(h);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (!g_alive) return 0;
    h->state = MSG_SETT_ENDED;
    // Unregisters at once only when the panel state allows it; otherwise Closed does so later.
    if (SM_EndRequested(h, &h->panel_state) == SM_Next::end) Unregister(h);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {MSG_SETT_APP_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {MSG_SETT_APP_DELETE, Delete},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {MSG_SETT_APP_VALUES_WANTED, ValuesWanted},
    {MSG_SETT_APP_MENU_EVENT, MenuEvent},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the terminating entry: ten rows give 9. PanelApp must stay the first
// member of the instance for its class to serve as the superclass.
const OocClass msg_sett_appApplication_Class = {&msg_sett_appApplication_Class, &PanelApp_Class, kEvents,
                                                static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                                "msg_sett_appApplication"};

// While an instance is alive it is returned as it is and `object` is ignored, so repeated creation
// does not disturb an open menu.
void* msg_sett_appApplication_create(std::uint16_t object) {
    if (g_alive) return &g_static;
    H* h = &g_static;
    std::memset(static_cast<void*>(h), 0, sizeof *h);
    // Has to follow the memset, which would leave index 0 here instead of the "not registered"
    // mark.
    h->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // Set before construction, because Start leaves the ended state only when it finds the flag
    // set.
    g_alive = true;
    ooc_new(&msg_sett_appApplication_Class, h, object, 0);
    return h;
}

void msg_sett_appApplication_start_entry(std::uint16_t object) { msg_sett_appApplication_create(object); }

msg_sett_appApplication* msg_sett_app_instance() { return g_alive ? &g_static : nullptr; }

// Either output pointer may be null, and on false neither is written. Setting 4 with value 9 gives
// item 0x0773 and text 0x0270; setting 1 with value 3 gives false.
bool msg_sett_value_of(std::uint8_t setting, std::uint8_t value, std::uint16_t* value_item, std::uint16_t* text) {
    const ValueRow* r = setting <= MSG_SETT_B_ITEMS ? RowOfValue(setting, value) : nullptr;
    if (!r) return false;
    if (value_item) *value_item = r->value_item;
    if (text) *text = r->text;
    return true;
}
