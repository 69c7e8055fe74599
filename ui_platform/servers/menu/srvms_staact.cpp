// Static item actions: the value store of request 3 and the action a taken
// item runs before its owner is told.
#include "menu_server.h"
#include "host/fatal.h"
#include "srvms.h"

bool menu_store_value(MENU_ITEM* item, OocWord value, std::uint8_t value_type) {
    if (!item || !item->data) return false;
    const std::uint8_t action = menu_item_action(item);
    if (action > 1) {
        host::assert_report("0", "srvms_mitem", __LINE__);
        return false;
    }
    const std::uint8_t type = menu_item_type(item);
    switch (value_type) {
        case 1:
            if (type >= 2 && type <= 5) item->data->value = value;
            return true;
        case 2:
            if (type <= 1) item->data->value = value;
            return true;
        case 3: return true;
        case 5:
            if (action != 1) break;
            item->data->device = static_cast<std::uint8_t>(value);
            return true;
        case 6:
            if (action != 1) break;
            item->data->object = static_cast<std::uint16_t>((value & 0xFF) << 8 | (value >> 8 & 0xFF));
            return true;
        default: break;
    }
    host::assert_report("0", "srvms_staact", __LINE__);
    return false;
}

bool menu_static_action(MENU_ELEMENT* e, const MENU_ITEM* item, MENU_SELECTION* s) {
    void* server = MenuServer_object();
    const std::uint8_t code = menu_item_action_code(item);
    const std::uint8_t state = e && e->state ? e->state->flags : 0;
    bool act = code != 0 && s->mode != 5;
    if (act && code == 6 &&
        ((menu_type(e) == MENU_TYPE_RUNTIME && !e->saved) || (state & MENU_STATE_NO_BACK)))
        act = false;
    const bool report =
        (item->flags & MENU_ITEM_REPORT) && (!(state & MENU_STATE_NEEDS_FLAG) || (s->request_flags & 2));
    if ((!act && !report) || s->mode == 5) {
        if (server) ooc_send0(server, MENU_SERVER_RESET_ENTRY);
        return report;
    }
    MENU_ELEMENT* current = MenuServer_current();
    if (item->flags & MENU_ITEM_HISTORY) {
        if (current) MenuServer_history_push(menu_stack_entry(menu_id(current), MenuServer_focused_position()));
        if (const MENU_ELEMENT* f = menu_child_at(current, MenuServer_focused_index()))
            MenuServer_history_push(menu_stack_entry(menu_id(f), 255));
    }
    if (item->flags & MENU_ITEM_REMEMBER_CHILD) {
        if (const MENU_ELEMENT* f = menu_child_at(current, MenuServer_focused_index()))
            menu_set_current(current, menu_id(f));
    }
    const bool reset = (s->mode != 1 && s->mode != 5 && !s->has_result) || (s->mode == 0 && code == 6 && !s->has_result) ||
                       !act;
    if (reset && server) ooc_send0(server, MENU_SERVER_RESET_ENTRY);
    if (act && MenuServer_handle_element(e, item->flags) >= 0) s->result = 0;
    return report;
}
