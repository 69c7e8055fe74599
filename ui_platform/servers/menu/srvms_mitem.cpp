// Menu items: turning an element's items into a list entry and panel
// widgets, updating item values, selections with their actions and owner
// messages, and the records the menu panel hands back.
#include <cstring>

#include "menu_server.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "pnl_list.h"
#include "srvms.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace {

// Matches a menu element's items to the templates and views of its menu definition, then drives
// the list and panel widgets with commands to the menu server. menu_show_items builds an element's
// list entry and panel widgets, and menu_update_item later changes single values in them by the
// same event codes. menu_select_item picks an item, runs its static action and tells the item's
// owner. Records sent to the list are heap blocks that belong to the list until
// menu_free_list_record gets them back, while panel widget records stay in one static table
// indexed by view id.
constexpr std::uint16_t kAttrText = 0x3004;
constexpr std::uint16_t kAttrEnabled = 0xC06C;
constexpr std::uint16_t kAttrEntryFocus = 0x302A;

// ---- The list entry's event map ----

constexpr std::uint32_t kFromRecord = PA_FROM_A | PA_FROM_B;
// The two zero words are placeholders: the attribute and its value come from the event record.
// Heads with 1 or 2 in place of PA_SELF address the entry's child with that id, which is the
// item's template position.
const PanelActionWord kEntrySelf[] = {pa_head(PA_SELF, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | kFromRecord), 0, 0};
const PanelActionWord kEntryList1[] = {pa_head(1, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kEntryList2[] = {pa_head(2, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kEntrySet1[] = {pa_head(1, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | kFromRecord), 0, 0};
const PanelActionWord kEntrySet2[] = {pa_head(2, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | kFromRecord), 0, 0};
// Focus changes carry no data from the record, so the attribute and its value are fixed here, 1
// for focused and 0 for unfocused.
const PanelActionWord kEntryFocused[] = {pa_head(PA_SELF, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), kAttrEntryFocus, 1};
const PanelActionWord kEntryUnfocused[] = {pa_head(PA_SELF, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), kAttrEntryFocus, 0};

// ---- Item widgets ----

const OocClass* ClassOf(std::uint8_t type) {
    // Types 4 and 5 use the same widgets as 0 and 1; they differ in which value types
    // menu_update_item passes on to the widget. An unlisted type gives null, which menu_show_items
    // reports and skips.
    switch (type) {
        case 0:
        case 4: return &LabelWidget_Class.base;
        case 1:
        case 5: return &ButtonWidget_Class.base;
        case 2:
        case 3: return &AnimationWidget_Class.base;
        default: return nullptr;
    }
}

// The split decides how an item's value reaches its widget: an icon's value is a pointer to an
// attribute list given when the widget is made, a text item's value is sent afterwards as
// kAttrText.
bool Icon(std::uint8_t type) { return type == 2 || type == 3; }
bool Text(std::uint8_t type) { return type == 0 || type == 1 || type == 4 || type == 5; }

// The zone depends on the view type and on whether the item is in position 1. For type 1 without a
// modifier, position 1 gives 85 and position 2 gives 83. The caller adds PANEL_ZONE_LAST where it
// applies.
std::uint16_t ListZone(const MENU_VIEW* v, std::uint8_t position) {
    const bool first = position == 1;
    switch (v->type) {
        case 0: return 0x804D;
        case 3: return 0x803D;
        case 1: return v->modifier ? (first ? 81 : 79) : (first ? 85 : 83);
        case 2: return first ? 63 : 65;
        case 5: return first ? 67 : 69;
        default: return 0;
    }
}

// Gives the layout number of the Panel that holds the whole entry. A negative result means the
// view type has no list layout, and the caller then leaves the item out.
int EntryLayout(const MENU_VIEW* v) {
    switch (v->type) {
        case 0: return 19;
        case 1: return v->modifier ? 21 : 24;
        case 2: return 9;
        case 3: return 7;
        case 5: return 12;
        default: return -1;
    }
}

// Items of an element: its own, then the blank ones.
struct ItemList {
    const MENU_ITEM* items[16];
    unsigned count = 0;
};

// Appends pointers, not copies, so the item array must outlive the list. The walk ends at an item
// without data, after the item marked last, or at 16 items.
void Collect(const MENU_ITEM* list, ItemList& out) {
    for (const MENU_ITEM* i = list; i && i->data && out.count < 16; ++i) {
        out.items[out.count++] = i;
        if (menu_item_last(i)) break;
    }
}

// The records of one list entry, freed together when the list hands the
// set-items record back (code 221).
struct EntryBlock {
    // This must stay the first member: the list hands back the address of the record, and
    // menu_free_list_record frees that address as the whole block.
    LIST_ITEMS_REC rec;
    const PANEL_CHILD_ENTRY* entries[1];
    PANEL_CHILD_ENTRY entry;
    PANEL_DEFINITION definition;
    // The block is zeroed when allocated, so the slots after the last filled one stay empty.
    PANEL_CHILD_ENTRY items[7];
};

// The panel widgets the menu server has asked for; the panel server reads a
// record when it serves the request, before the next one for that view.
PANEL_CHILD_ENTRY g_panel_widgets[256];

// Sends one event to the list entry at this position; the code selects the action in
// menu_entry_map. The event is on the heap because the list keeps it until it is handed back. If
// the allocation fails, the event is dropped without a report.
void SendItemEvent(void* server, const MENU_VIEW* v, std::uint8_t position, std::uint16_t code, OocWord first,
                   OocWord second) {
    auto* e = static_cast<LIST_ITEM_EVENT*>(os_block_alloc(sizeof(LIST_ITEM_EVENT)));
    if (!e) return;
    *e = LIST_ITEM_EVENT{code, first, second, 0};
    menu_command(server, v->item_command, position, ooc_ptr(e), 0);
}

const MENU_ITEM* FindItem(const ItemList& items, const MENU_TEMPLATE* t) {
    for (unsigned k = 0; k < items.count; ++k) {
        const MENU_ITEM* i = items.items[k];
        if (menu_item_kind(i) == (t->kind & 7) && menu_item_position(i) == t->position) return i;
    }
    return nullptr;
}

}  // namespace

// The entry map of the list entries.
const PANEL_MAP_ENTRY menu_entry_map[] = {
    {144, UI_KIND_EVENT, kEntrySelf},       {145, UI_KIND_EVENT, kEntryList1},
    {148, UI_KIND_EVENT, kEntryList2},      {147, UI_KIND_EVENT, kEntrySet1},
    {150, UI_KIND_EVENT, kEntrySet2},       {LIST_CODE_ITEM_FOCUSED, UI_KIND_EVENT, kEntryFocused},
    {LIST_CODE_ITEM_UNFOCUSED, UI_KIND_EVENT | PANEL_MAP_LAST, kEntryUnfocused},
    {0, 0, nullptr},
};

// Fills out and data with empty label items for templates that have a view but no matching item,
// and returns how many were made. Each blank points into data, so both arrays must live as long as
// the blanks are used. Without a definition row the result is 0.
unsigned menu_make_blanks(const MENU_ELEMENT* e, const MENU_DEF* row, MENU_ITEM* out, MENU_ITEM_DATA* data,
                          unsigned max) {
    ItemList items;
    Collect(e ? e->items : nullptr, items);
    unsigned count = 0;
    std::uint8_t used = 0;
    // Marks the slots the element already uses, one bit each, so that a blank does not take an
    // item's slot number. With slots 0 and 1 in use the mask is 3 and the first blank gets slot 2.
    // Slots from 8 up do not fit the mask and are not marked.
    for (unsigned k = 0; k < items.count; ++k)
        if (items.items[k]->slot < 8) used |= static_cast<std::uint8_t>(1u << items.items[k]->slot);
    for (const MENU_TEMPLATE* t = row ? row->templates : nullptr; t && t->kind != 0 && count < max; ++t) {
        if (t->view == 0 || FindItem(items, t)) continue;
        std::uint8_t slot = 0;
        while (slot <= 5 && (used & (1u << slot))) ++slot;
        used |= static_cast<std::uint8_t>(1u << slot);
        // No value, no owner object and no device: a blank shows nothing and has nobody to report
        // to.
        data[count] = MENU_ITEM_DATA{0, 0, 0};
        out[count] = MENU_ITEM{&data[count], slot, 0, menu_item_kind_byte(t->kind, t->position, false),
                               menu_item_type_byte(0, 0)};
        ++count;
    }
    // The last mark can only be set once the count is known; walks over the array rely on it to
    // stop.
    if (count) out[count - 1].kind |= MENU_ITEM_LAST;
    return count;
}

// Only the low three bits of the kinds are compared. A template of kind 0 ends the list, and null
// means the definition has no place for such an item.
const MENU_TEMPLATE* menu_template_find(const MENU_TEMPLATE* list, std::uint8_t kind, std::uint8_t position) {
    for (const MENU_TEMPLATE* t = list; t && t->kind != 0; ++t) {
        if ((t->kind & 7) == (kind & 7) && t->position == position) return t;
    }
    return nullptr;
}

const MENU_VIEW* menu_view_find(const MENU_DEF* row, std::uint8_t view) {
    if (!row || !row->views) return nullptr;
    // An unknown view gives the terminating entry with id 0, not null, so callers must test both
    // the pointer and its id.
    const MENU_VIEW* v = row->views;
    while (v->id != 0 && v->id != view) ++v;
    return v;
}

// With c set it makes the panel widgets, with d set the list entry at this position; focus_entry
// also moves the list's focus there. With neither c nor d nothing is built, but the element is
// still announced as shown.
void menu_show_items(MENU_ELEMENT* parent, MENU_ELEMENT* e, std::uint8_t position, std::uint16_t focus, bool c, bool d,
                     bool focus_entry) {
    const MENU_SET* set = menu_set_of(parent);
    const MENU_DEF* row = menu_definition(parent, e);
    void* server = MenuServer_object();
    if (!set || !row || !e || !server) return;
    const bool is_focus = focus == menu_id(e);
    // Without a list only the focused element has anything on screen, so the others end here.
    if (!is_focus && set->list == 0) return;
    const bool dimmed = e->state && (e->state->flags & MENU_STATE_DIMMED);

    // Blank items for templates with a view that no item of the element
    // matches.
    ItemList items;
    Collect(e->items, items);
    MENU_ITEM blanks[8];
    MENU_ITEM_DATA blank_data[8];
    // The blanks live on this stack frame. That is enough because their values are copied into the
    // records and events, and no pointer to a blank is kept after the call.
    const unsigned blank_count = menu_make_blanks(e, row, blanks, blank_data, 8);
    const unsigned own = items.count;
    for (unsigned k = 0; k < blank_count && items.count < 16; ++k) items.items[items.count++] = &blanks[k];

    // The items that make up the list entry.
    const MENU_ITEM* in_list[8];
    // The number of list items must be known before building starts: it tells which item is the
    // last one and when the entry is complete.
    unsigned n = 0;
    for (unsigned k = 0; k < items.count && n < 8; ++k) {
        const MENU_ITEM* i = items.items[k];
        const MENU_TEMPLATE* t = menu_template_find(row->templates, menu_item_kind(i), menu_item_position(i));
        const MENU_VIEW* v = t && t->view ? menu_view_find(row, t->view) : nullptr;
        if (set->list == 1 && v && v->id && v->in_list) in_list[n++] = i;
    }

    EntryBlock* block = nullptr;
    unsigned added = 0;
    bool focused_entry = false;
    for (unsigned k = 0; k < items.count; ++k) {
        const MENU_ITEM* i = items.items[k];
        const std::uint8_t action = menu_item_action(i);
        if (action > 1) continue;
        const MENU_TEMPLATE* t = menu_template_find(row->templates, menu_item_kind(i), menu_item_position(i));
        if (!t || t->view == 0) continue;
        const MENU_VIEW* v = menu_view_find(row, t->view);
        if (!v || v->id == 0) continue;
        // Views outside the list belong to the focused element alone; another element's items
        // would overwrite its widgets.
        if (!v->in_list && !is_focus) continue;
        const std::uint8_t type = menu_item_type(i);
        const OocClass* cls = ClassOf(type);
        if (!cls) {
            host::assert_report("0", "srvms_mitem", __LINE__);
            continue;
        }
        const OocWord value = i->data ? i->data->value : 0;
        if (v->in_list) {
            // The focus command goes out once per call, at the first list item, even when d is
            // false and the entry itself is not rebuilt.
            if (focus_entry && !focused_entry) {
                menu_command(server, 200, LIST_ATTR_FOCUS, position, 0);
                focused_entry = true;
            }
            if (!d || set->list != 1) continue;
            const int layout = EntryLayout(v);
            if (layout < 0) {
                host::assert_report("0", "srvms_mitem", __LINE__);
                continue;
            }
            if (!block) {
                block = static_cast<EntryBlock*>(os_block_alloc(sizeof(EntryBlock)));
                if (!block) return;
                std::memset(block, 0, sizeof *block);
            }
            std::uint16_t zone = ListZone(v, t->position);
            // Marks the final item of the entry. Two items in a type 1 view without a modifier get
            // zones 85 and then 83 with PANEL_ZONE_LAST.
            if (added + 1 == n && v->type != 0 && v->type != 3 && v->type != 4) zone |= PANEL_ZONE_LAST;
            block->items[added] = PANEL_CHILD_ENTRY{t->position, 0, cls, zone, 0,
                                                    Icon(type) ? reinterpret_cast<const AttrWord*>(value) : nullptr,
                                                    nullptr, 0};
            ++added;
            // Nothing is sent until all n items are in the block; the pass that adds the last one
            // sends the whole entry.
            if (added < n) continue;
            // The whole entry: one Panel in the list at the element's position.
            block->definition = PANEL_DEFINITION{block->items, menu_entry_map, static_cast<std::uint16_t>(layout)};
            block->entry = PANEL_CHILD_ENTRY{position, 0, &Panel_Class.base, 0, 0, nullptr, &block->definition, 0};
            block->entries[0] = &block->entry;
            block->rec = LIST_ITEMS_REC{position, 1, block->entries};
            // From here the block belongs to the list and must not be freed in this function. The
            // events below follow it because they address the entry it creates.
            menu_command(server, v->set_items_command, ooc_ptr(&block->rec), 0, 0);
            SendItemEvent(server, v, position, 144, kAttrEnabled, dimmed ? 0 : 1);
            menu_notify(e, MENU_EVENT_ITEM_CREATED, menu_id(e), 0, 0, false);
            for (unsigned m = 0; m < n; ++m) {
                const MENU_ITEM* li = in_list[m];
                const MENU_TEMPLATE* lt = menu_template_find(row->templates, menu_item_kind(li), menu_item_position(li));
                const bool second = menu_item_position(li) == 2;
                if (Text(menu_item_type(li)))
                    SendItemEvent(server, v, position, second ? 150 : 147, kAttrText, li->data ? li->data->value : 0);
                if (lt && lt->attributes) SendItemEvent(server, v, position, second ? 148 : 145, ooc_ptr(lt->attributes), 0);
                // The entry as a whole was already given its enabled state; for a dimmed element
                // the items of kind 1 are disabled one by one as well.
                if (dimmed && menu_item_kind(li) == 1) SendItemEvent(server, v, position, second ? 150 : 147, kAttrEnabled, 0);
            }
        } else if (c) {
            PANEL_CHILD_ENTRY& w = g_panel_widgets[v->id];
            w = PANEL_CHILD_ENTRY{v->id, 0, cls, v->zone, 0,
                                  Icon(type) ? reinterpret_cast<const AttrWord*>(value) : nullptr, nullptr, 0};
            ooc_send(server, PANELAPP_ADD_WIDGET, 0, ooc_ptr(&w), 0);
            // For a panel widget item_command takes the attribute and value directly, and the next
            // command number takes an attribute list. In a list view item_command carries a
            // position and an event record instead.
            if (Text(type)) menu_command(server, v->item_command, kAttrText, value, 0);
            if (t->attributes) menu_command(server, v->item_command + 1u, ooc_ptr(t->attributes), 0, 0);
            if (menu_item_kind(i) == 1) menu_command(server, v->item_command, kAttrEnabled, dimmed ? 0 : 1, 0);
            menu_notify(e, MENU_EVENT_ITEM_CREATED, menu_id(e), i->slot, 0, false);
        }
    }
    (void)own;
    if (block && added < n) os_block_dealloc(block);  // an entry that never went out

    // This comes down to focus_entry or not c: a call with c set and focus_entry clear does not
    // announce the element as shown, even when d is set.
    if (focus_entry || (!c && !d) || (d && !c)) {
        if (set->list == 1) menu_command(server, 196, LIST_ATTR_FIRST, 0, 0);
        MenuServer_set_absorb_flags();
        menu_notify(MenuServer_current(), MENU_EVENT_SHOWN, menu_id(e), 0, 0, true);
        menu_notify(e, MENU_EVENT_SHOWN, menu_id(e), 0, 0, false);
    }
    if (c || d) {
        menu_notify(MenuServer_current(), MENU_EVENT_ITEMS_CREATED, menu_id(e), 0, 0, false);
        menu_notify(e, MENU_EVENT_ITEMS_CREATED, menu_id(e), 0, 0, false);
    }
}

// Stores the value in the items of this slot that have a template and action 0 or 1, and refreshes
// their widgets if the element is shown. The result is false only when a store was refused; a slot
// that matches no item still gives true.
bool menu_update_item(MENU_ELEMENT* parent, MENU_ELEMENT* e, std::uint8_t slot, OocWord value, std::uint8_t value_type,
                      std::uint8_t position) {
    const MENU_DEF* row = menu_definition(parent, e);
    void* server = MenuServer_object();
    bool ok = true;
    for (MENU_ITEM* i = e ? e->items : nullptr; i && i->data; ++i) {
        const bool last = menu_item_last(i);
        const MENU_TEMPLATE* t = row ? menu_template_find(row->templates, menu_item_kind(i), menu_item_position(i))
                                     : nullptr;
        if (i->slot == slot && menu_item_action(i) <= 1 && t) {
            if (!menu_store_value(i, value, value_type)) {
                ok = false;
            } else if (e->state && (e->state->flags & MENU_STATE_SHOWN) && t->view && server) {
                const MENU_VIEW* v = menu_view_find(row, t->view);
                const std::uint8_t type = menu_item_type(i);
                // Value type 1 stores an attribute list only in the icon
                // items (2, 3); a text item (0, 1) keeps its text, and what
                // came is no attribute list its widget could apply.
                const bool list_form = value_type == 1 && Icon(type);
                // Value type 1 reaches text widgets of types 4 and 5, value type 2 those of types
                // 0 and 1. The clock's time text, type 4 in position 2, is thus sent as event 150
                // for value type 1 if its view is in the list.
                const bool text_form = (value_type == 1 && (type == 4 || type == 5)) || (value_type == 2 && type <= 1);
                if (v && v->id) {
                    if (v->in_list) {
                        const std::uint8_t p = menu_item_position(i);
                        if (p != 1 && p != 2) {
                            host::assert_report("0", "srvms_mitem", __LINE__);
                        } else if (list_form) {
                            SendItemEvent(server, v, position, p == 2 ? 148 : 145, value, 0);
                        } else if (text_form) {
                            SendItemEvent(server, v, position, p == 2 ? 150 : 147, kAttrText, value);
                        }
                    } else if (position == MenuServer_focused_position()) {
                        if (list_form)
                            menu_command(server, v->item_command + 1u, value, 0, 0);
                        else if (text_form)
                            menu_command(server, v->item_command, kAttrText, value, 0);
                    }
                }
                menu_notify(e, MENU_EVENT_VALUE_CHANGED, menu_id(e), slot, value, false);
            }
        }
        if (last) break;
    }
    return ok;
}

// Finds the item by slot in mode 5, by default in modes 1 and 4, and by kind and position
// otherwise. It then runs the static action, messages the owner and notifies observers. Null means
// that no item was taken.
const MENU_ITEM* menu_select_item(MENU_ELEMENT* e, MENU_SELECTION* s) {
    if (!e || !s) return nullptr;
    void* server = MenuServer_object();
    const MENU_ITEM* taken = nullptr;
    bool by_default = false;
    const auto each = [&](auto&& pick) {
        for (const MENU_ITEM* i = e->items; i && i->data; ++i) {
            if (pick(i)) return i;
            if (menu_item_last(i)) break;
        }
        return static_cast<const MENU_ITEM*>(nullptr);
    };
    if (s->mode == 5) {
        const std::uint8_t flags = e->state ? e->state->flags : 0;
        // Each blocking state needs its own permission bit in the request: 1 for hidden, 2 for
        // needs-flag, 4 for dimmed. An element both hidden and dimmed opens only if bits 1 and 4
        // are both set, as in 5.
        if ((flags & MENU_STATE_HIDDEN) && !(s->request_flags & 1)) return nullptr;
        if ((flags & MENU_STATE_NEEDS_FLAG) && !(s->request_flags & 2)) return nullptr;
        if ((flags & MENU_STATE_DIMMED) && !(s->request_flags & 4)) return nullptr;
        taken = each([&](const MENU_ITEM* i) { return i->slot == s->slot; });
        if (!taken) return nullptr;
    } else if (s->mode == 1 || s->mode == 4) {
        taken = each([](const MENU_ITEM* i) { return (i->flags & MENU_ITEM_DEFAULT) != 0; });
        by_default = taken != nullptr;
        if (!taken) {
            // Without a default item, the first one that reports or has both 0x18 bits set is
            // taken. The enter code 6 shifted by two is 0x18 and passes; the code 3 of a plain
            // "Back" is 0x0C, which leaves 0x08 and fails this half of the test.
            taken = each([](const MENU_ITEM* i) {
                return (i->flags & MENU_ITEM_REPORT) || (i->flags & 0x18) == 0x18;
            });
            if (taken && s->mode == 4 && (taken->flags & MENU_ITEM_REPORT)) {
                if (server) ooc_send0(server, MENU_SERVER_RESET_ENTRY);
                MenuServer_timer_stop();
            }
        }
        if (!taken) {
            if (server) ooc_send0(server, MENU_SERVER_RESET_ENTRY);
            return nullptr;
        }
        by_default = true;
    } else {
        // The reset comes before the search, so in mode 0 without a result it happens even when no
        // item matches.
        if (s->mode == 0 && !s->has_result && server) ooc_send0(server, MENU_SERVER_RESET_ENTRY);
        taken = each([&](const MENU_ITEM* i) {
            return menu_item_kind(i) == (s->kind & 7) && menu_item_position(i) == s->position;
        });
        if (!taken) return nullptr;
    }
    MenuServer_last_slot_set(taken->slot);
    // The static action runs before the owner is told, and its result decides whether the owner is
    // told at all.
    const bool report = menu_static_action(e, taken, s);
    if (menu_item_action(taken) == 1 && report && taken->data && taken->data->object) {
        // An item with action code 6 enters a submenu, so the timer and the entry are left alone
        // here; other reporting items end both before the owner hears of them.
        if (menu_item_action_code(taken) != 6) {
            MenuServer_timer_stop();
            if (server) ooc_send0(server, MENU_SERVER_RESET_ENTRY);
        }
        // Message 0x00 tells the owner of a selection: element id, slot, mode, and the value cut
        // to 16 bits.
        menu_send_owner(taken->data->object, taken->data->device, 0x00, menu_id(e), taken->slot, s->mode,
                        static_cast<std::uint16_t>(s->value));
        if (s->mode != 5) menu_notify(MenuServer_current(), MENU_EVENT_OWNER_SELECTED, menu_id(e), taken->slot, 0, true);
        menu_notify(e, MENU_EVENT_OWNER_SELECTED, menu_id(e), taken->slot, 0, false);
    }
    // Sent for every item taken, whether or not an owner was told.
    menu_notify(e, MENU_EVENT_SELECTED, menu_id(e), taken->slot, 0, false);
    if (by_default && (s->mode == 1 || s->mode == 4))
        menu_notify(e, MENU_EVENT_DEFAULT_TAKEN, menu_id(e), taken->slot, 0, false);
    return taken;
}

// Sends message 0x01 to the owner of each item that asks for it. The place that holds the mode in
// a selection message holds 1 here if the element is shown and 0 if not.
void menu_query_owners(const MENU_ELEMENT* e) {
    if (!e) return;
    const std::uint8_t shown = e->state && (e->state->flags & MENU_STATE_SHOWN) ? 1 : 0;
    for (const MENU_ITEM* i = e->items; i && i->data; ++i) {
        if (menu_item_action(i) == 1 && (i->flags & MENU_ITEM_QUERY_OWNER) && i->data->object)
            menu_send_owner(i->data->object, i->data->device, 0x01, menu_id(e), i->slot, shown, 0);
        if (menu_item_last(i)) break;
    }
}

// Counterpart of the allocations in menu_show_items and SendItemEvent. Code 222 frees nothing, so
// a record is released only once, on code 221; any other combination is reported and its record is
// left alone.
void menu_free_list_record(std::uint16_t code, std::uint16_t event, void* record) {
    if (code == 222) return;
    if (code == 221 && event == PM_PS_LIST_SETITEMS) {
        // The entry block holds the record, the entry, its definition and
        // its item records.
        if (record) os_block_dealloc(record);
        return;
    }
    if (code == 221 && event == PM_PS_LIST_ITEMEVENT) {
        if (record) os_block_dealloc(record);
        return;
    }
    host::assert_report("0", "srvms_mitem", __LINE__);
}

int menu_has_active_item(const MENU_ELEMENT* e) {
    for (const MENU_ITEM* i = e ? e->items : nullptr; i && i->data; ++i) {
        // The default flag alone does not make an item active; it needs another flag beside it. A
        // "Select" with both the report and default flags counts, and so does an item with action
        // code 6.
        if (((i->flags & MENU_ITEM_DEFAULT) && (i->flags & ~MENU_ITEM_DEFAULT)) || (i->flags & MENU_ITEM_REPORT) ||
            menu_item_action_code(i) == 6)
            return 1;
        if (menu_item_last(i)) break;
    }
    return 0;
}
