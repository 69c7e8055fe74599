/*
 * Reads the toolkit application's fields and the phone's menu tree and condenses each check into a
 * 16-bit result, 0 when something on the way is missing. The application is reached through
 * ToolkitApp and menu nodes through Element, so callers test both for null before going further.
 * The card's menu selections come straight from the simulator instead.
 */
#include "simatk_routines.h"

#include "menu_server.h"
#include "sim_simulator.h"
#include "simatk_app.h"
#include "srvms.h"
#include "text.h"

ujx2_simatkApplication* ToolkitApp() {
    simatkApplication* s = simatkApplication_get();
    return s ? &s->base : nullptr;
}

namespace {

// The path stack only serves menu_find_parent and is freed before the child is looked up by id;
// null when no parent is found.
MENU_ELEMENT* Element(std::uint16_t id) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
    MENU_ELEMENT* parent = menu_find_parent(roots, id, path);
    srvms_stack_free(&path);
    return parent ? menu_child_by_id(parent, id) : nullptr;
}

}  // namespace

std::uint16_t ToolkitRegistered(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    return a && a->registration == 2 && a->state == SIMATK_ST_IDLE ? 1 : 0;
}

std::uint16_t ToolkitRegistering(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    return a && a->state == SIMATK_ST_REGISTERING ? 1 : 0;
}

std::uint16_t CardMenuItems(KavoNOS_RPCMsg*) {
    const MENU_ELEMENT* node = Element(SIMATK_ITEM_CARD_MENU);
    if (!node || !node->saved || !node->children) return 0;
    std::uint16_t n = 0;
    while (node->children[n] && menu_id(node->children[n]) == SIMATK_ITEM_FIRST_CARD + n) ++n;
    // A child left after the consecutive ids makes the result 0, not a partial count: 863, 864,
    // 900 gives 0, not 2.
    return node->children[n] ? 0 : n;
}

std::uint16_t ConfirmationSettingOn(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    const MENU_ELEMENT* e = Element(SIMATK_ITEM_SETTING);
    if (!a || !a->setting_read || a->setting != 1 || !e || !e->items || !e->items[0].data) return 0;
    return e->items[0].data->value == ooc_ptr(TEXT_ID(SIMATK_TXT_SETTING_ON)) ? 1 : 0;
}

std::uint16_t ConfirmationSettingOff(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    const MENU_ELEMENT* e = Element(SIMATK_ITEM_SETTING);
    // Unlike the check for on, this one also needs the application idle.
    if (!a || !a->setting_read || a->setting != 0 || a->state != SIMATK_ST_IDLE || !e || !e->items ||
        !e->items[0].data)
        return 0;
    return e->items[0].data->value == ooc_ptr(TEXT_ID(SIMATK_TXT_SETTING_OFF)) ? 1 : 0;
}

std::vector<std::uint8_t> CardMenuSelection() { return sim_simulator_last_menu_selection(); }
unsigned CardMenuSelections() { return sim_simulator_menu_selections(); }
