// The menu modules without a running phone: numbering, the search and its
// depth limit, stepping, blank items, item values, run-time children, item
// selection and the version answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu_server.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pnl_list.h"
#include "srvms.h"
#include "srvms_msgmenu.h"
#include "text.h"
#include "text_ids.h"

namespace {

// A sub-menu of the tests: children kept alive with their states.
struct Tree {
    std::vector<MENU_ELEMENT_STATE> states = std::vector<MENU_ELEMENT_STATE>(64);
    std::vector<MENU_ELEMENT> elements = std::vector<MENU_ELEMENT>(64);
    std::vector<std::vector<MENU_ELEMENT*>> lists;
    unsigned used = 0;

    MENU_ELEMENT* Make(std::uint16_t id, std::uint8_t type, std::uint8_t display = 0, std::uint8_t flags = 0) {
        MENU_ELEMENT* e = &elements[used];
        states[used] = MENU_ELEMENT_STATE{0, flags, 0, 0, 0, 0};
        *e = MENU_ELEMENT{&states[used], nullptr, menu_pack(id, type, display), nullptr, nullptr, nullptr, nullptr, 0};
        ++used;
        return e;
    }
    void Children(MENU_ELEMENT* e, std::vector<MENU_ELEMENT*> kids) {
        kids.push_back(nullptr);
        lists.push_back(std::move(kids));
        e->children = lists.back().data();
    }
};

TEST(MenuTree, NumbersHiddenChildrenByTheDisplayFlags) {
    struct Case {
        std::uint8_t display;
        std::vector<unsigned> numbers;
        unsigned typed;
        int result;
        unsigned index;
    };
    const Case cases[] = {
        {0x00, {1, 2, 3}, 3, 0, 3},
        {0x00, {1, 2, 3}, 2, 2, 0},  // the number of the hidden child
        {0x10, {1, 1, 2}, 2, 0, 3},
        {0x30, {0, 0, 1}, 1, 0, 3},
        {0x30, {0, 0, 1}, 7, 1, 0},
    };
    for (const Case& c : cases) {
        Tree t;
        MENU_ELEMENT* menu = t.Make(1, MENU_TYPE_SUBMENU, c.display);
        t.Children(menu, {t.Make(2, 1), t.Make(3, 1, 0, MENU_STATE_HIDDEN), t.Make(4, 1)});
        std::vector<unsigned> numbers;
        for (unsigned n = 1; n <= 3; ++n) numbers.push_back(menu_number_of(menu, n));
        EXPECT_EQ(numbers, c.numbers) << int(c.display);
        unsigned index = 0;
        EXPECT_EQ(menu_select_number(menu, c.typed, &index), c.result) << int(c.display) << " " << c.typed;
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(menu_index_of_visible(menu, 1), 3u);
        EXPECT_EQ(menu_index_of_visible(menu, 2), 4u);
    }
}

TEST(MenuTree, SearchFindsTheTenthLevelAndStopsAtTheEleventh) {
    struct Case {
        unsigned levels;     // nested sub-menus, the top-level menu the first
        std::uint16_t wanted;
        bool found;
    };
    // The element sought is the child of the deepest sub-menu (id 100), or
    // an id that is nowhere.
    const Case cases[] = {{10, 100, true}, {11, 100, false}, {11, 999, false}, {3, 100, true}, {3, 999, false}};
    for (const Case& c : cases) {
        Tree t;
        std::vector<MENU_ELEMENT*> chain;
        for (unsigned k = 0; k < c.levels; ++k) chain.push_back(t.Make(static_cast<std::uint16_t>(10 + k), 2));
        MENU_ELEMENT* leaf = t.Make(100, 1);
        for (unsigned k = 0; k + 1 < c.levels; ++k) t.Children(chain[k], {t.Make(static_cast<std::uint16_t>(50 + k), 1), chain[k + 1]});
        t.Children(chain.back(), {leaf});
        MENU_ELEMENT* roots[] = {chain[0], nullptr};
        MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
        MENU_ELEMENT* parent = menu_find_parent(roots, c.wanted, path);
        EXPECT_EQ(parent, c.found ? chain.back() : nullptr) << c.levels;
        EXPECT_LE(menu_search_depth(), MENU_MAX_DEPTH);
        // The path holds the sub-menus above the result, from the top; a
        // failed or refused search leaves it empty.
        EXPECT_EQ(srvms_stack_depth(path), c.found ? c.levels - 1 : 0u);
        if (c.found) EXPECT_EQ(srvms_stack_at(path, 0), menu_stack_entry(10, 255));
        srvms_stack_free(&path);
    }
}

// The row `id` of the phone's tree, checked to be a child of `parent` of
// type `type`; null when it is not in the tree.
const MENU_ELEMENT* RowOf(MENU_ELEMENT* const* roots, std::uint16_t id, std::uint16_t parent, std::uint8_t type) {
    MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
    MENU_ELEMENT* found = menu_find_parent(roots, id, path);
    srvms_stack_free(&path);
    if (!found) return nullptr;
    EXPECT_EQ(menu_id(found), parent) << id;
    const MENU_ELEMENT* e = menu_child_by_id(found, id);
    if (e) EXPECT_EQ(menu_type(e), type) << id;
    return e;
}

// The supplementary services application's items under Settings: call
// divert, call barring, call waiting, own number and the closed user group,
// each with its rows (under each divert type's activate item the
// destinations 259 to 293); every row reports to the application (object 0xCB)
// from its text and its "Select", and a sub-menu's "Select" enters it.
TEST(MenuTree, PhoneTreeHoldsTheSupplementaryServicesItems) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    struct Row {
        std::uint16_t id, parent;
        std::uint8_t type;
    };
    const Row rows[] = {{2187, 0x0893, MENU_TYPE_SUBMENU}, {175, 2187, MENU_TYPE_SUBMENU}, {183, 175, MENU_TYPE_SUBMENU},
                        {179, 2187, MENU_TYPE_SUBMENU},  {196, 179, MENU_TYPE_ENTRY},    {181, 2187, MENU_TYPE_SUBMENU},
                        {202, 181, MENU_TYPE_ENTRY},     {182, 2187, MENU_TYPE_ENTRY},   {153, 0x0893, MENU_TYPE_SUBMENU},
                        {154, 153, MENU_TYPE_SUBMENU},   {157, 154, MENU_TYPE_ENTRY},    {170, 153, MENU_TYPE_SUBMENU},
                        {173, 170, MENU_TYPE_ENTRY},     {174, 153, MENU_TYPE_ENTRY},    {41, 153, MENU_TYPE_ENTRY},
                        {203, 0x0893, MENU_TYPE_SUBMENU}, {206, 203, MENU_TYPE_ENTRY},   {207, 0x0893, MENU_TYPE_SUBMENU},
                        {208, 207, MENU_TYPE_ENTRY},     {210, 207, MENU_TYPE_ENTRY},    {225, 0x0893, MENU_TYPE_SUBMENU},
                        {226, 225, MENU_TYPE_ENTRY},     {228, 225, MENU_TYPE_ENTRY},
                        // Where a divert goes, under the activate items.
                        {259, 183, MENU_TYPE_ENTRY},     {263, 183, MENU_TYPE_ENTRY},    {189, 177, MENU_TYPE_SUBMENU},
                        {270, 189, MENU_TYPE_ENTRY},     {283, 195, MENU_TYPE_ENTRY},    {197, 180, MENU_TYPE_SUBMENU},
                        {284, 197, MENU_TYPE_ENTRY},     {288, 197, MENU_TYPE_ENTRY},    {200, 181, MENU_TYPE_SUBMENU},
                        {289, 200, MENU_TYPE_ENTRY},     {293, 200, MENU_TYPE_ENTRY}};
    for (const Row& r : rows) {
        const MENU_ELEMENT* e = RowOf(roots, r.id, r.parent, r.type);
        ASSERT_NE(e, nullptr) << r.id;
        unsigned reporting = 0;
        for (const MENU_ITEM* i = e->items; i; ++i) {
            if ((i->flags & MENU_ITEM_REPORT) && menu_item_action(i) == 1 && i->data && i->data->object == 0xCB)
                ++reporting;
            if (menu_item_last(i)) break;
        }
        EXPECT_EQ(reporting, 2u) << r.id;
    }
    // The toolkit's setting stays Settings' first row.
    MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
    MENU_ELEMENT* settings = menu_find_parent(roots, 980, path);
    srvms_stack_free(&path);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->children, nullptr);
    EXPECT_EQ(menu_id(settings->children[0]), 980);
}

// The line selection under Settings: the menu (294) with line 1, line 2
// and the lock (295 to 297); each row's "Select" reports to the
// application (object 0xB4) with a slot of its own, which tells the
// selections apart, and the menu's enters it.
TEST(MenuTree, PhoneTreeHoldsTheLineSelectionItems) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    struct Row {
        std::uint16_t id, parent;
        std::uint8_t type, select_slot;
    };
    const Row rows[] = {{294, 0x0893, MENU_TYPE_SUBMENU, 2},
                        {295, 294, MENU_TYPE_ENTRY, 3},
                        {296, 294, MENU_TYPE_ENTRY, 4},
                        {297, 294, MENU_TYPE_ENTRY, 5}};
    for (const Row& r : rows) {
        const MENU_ELEMENT* e = RowOf(roots, r.id, r.parent, r.type);
        ASSERT_NE(e, nullptr) << r.id;
        std::vector<std::uint8_t> slots;
        for (const MENU_ITEM* i = e->items; i; ++i) {
            if ((i->flags & MENU_ITEM_REPORT) && menu_item_action(i) == 1 && i->data && i->data->object == 0xB4)
                slots.push_back(i->slot);
            if (menu_item_last(i)) break;
        }
        ASSERT_EQ(slots.size(), 2u) << r.id;
        EXPECT_EQ(slots[1], r.select_slot) << r.id;
    }
}

// Automatic redial under Settings: the setting (78) enters its choices on
// (0x0336) and off (0x0337) without a report of its own (the application
// takes every report as a choice, and anything but 0x0337 as on); each
// choice's "Select" reports to the application (object 0xBA). 78's label
// is in slot 2, where the application sets it.
TEST(MenuTree, PhoneTreeHoldsTheRedialSetting) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    struct Row {
        std::uint16_t id, parent;
        std::uint8_t type;
        unsigned reporting;
    };
    const Row rows[] = {{78, 0x0893, MENU_TYPE_SUBMENU, 0}, {0x0336, 78, MENU_TYPE_ENTRY, 2}, {0x0337, 78, MENU_TYPE_ENTRY, 2}};
    for (const Row& r : rows) {
        const MENU_ELEMENT* e = RowOf(roots, r.id, r.parent, r.type);
        ASSERT_NE(e, nullptr) << r.id;
        unsigned reporting = 0;
        for (const MENU_ITEM* i = e->items; i; ++i) {
            EXPECT_TRUE(i->data && i->data->object == 0xBA) << r.id;
            if ((i->flags & MENU_ITEM_REPORT) && menu_item_action(i) == 1) ++reporting;
            if (menu_item_last(i)) break;
        }
        EXPECT_EQ(reporting, r.reporting) << r.id;
    }
    const MENU_ELEMENT* setting = RowOf(roots, 78, 0x0893, MENU_TYPE_SUBMENU);
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->items[0].slot, 2);
    EXPECT_EQ(setting->items[0].data->value, ooc_ptr(TEXT_ID(1678)));
}

// The call summary setting under Settings (0x0308) with its choices on
// (0x0309) and off (0x030A); their "Select" reports to the application
// (object 0xBF) with the slot it tells the choices apart by (1 on, 4 off);
// the setting's value line is slot 1, where the application sets it.
TEST(MenuTree, PhoneTreeHoldsTheCallSummaryItems) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    struct Row {
        std::uint16_t id, parent;
        std::uint8_t type, select_slot;
    };
    const Row rows[] = {{0x0308, 0x0893, MENU_TYPE_SUBMENU, 2},
                        {0x0309, 0x0308, MENU_TYPE_ENTRY, 1},
                        {0x030A, 0x0308, MENU_TYPE_ENTRY, 4}};
    for (const Row& r : rows) {
        const MENU_ELEMENT* e = RowOf(roots, r.id, r.parent, r.type);
        ASSERT_NE(e, nullptr) << r.id;
        std::uint8_t select = 0xFF;
        bool value_slot = false;
        for (const MENU_ITEM* i = e->items; i; ++i) {
            ASSERT_NE(i->data, nullptr) << r.id;
            EXPECT_EQ(i->data->object, 0xBF) << r.id;
            if (menu_item_kind(i) == 2 && (i->flags & MENU_ITEM_REPORT) && menu_item_action(i) == 1) select = i->slot;
            value_slot |= menu_item_kind(i) == 1 && i->slot == 1;
            if (menu_item_last(i)) break;
        }
        EXPECT_EQ(select, r.select_slot) << r.id;
        if (r.id == 0x0308) EXPECT_TRUE(value_slot);
    }
}

// The start-up note under Settings (0x0681), an entry whose "Select"
// reports slot 1 to the start-up application (object 0x8D); the
// application's attribute flags 0x24 dim it and keep it shown.
TEST(MenuTree, PhoneTreeHoldsTheStartupEntry) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    const MENU_ELEMENT* e = RowOf(roots, 0x0681, 0x0893, MENU_TYPE_ENTRY);
    ASSERT_NE(e, nullptr);
    std::uint8_t select = 0xFF;
    for (const MENU_ITEM* i = e->items; i; ++i) {
        ASSERT_NE(i->data, nullptr);
        EXPECT_EQ(i->data->object, 0x8D);
        if (menu_item_kind(i) == 2 && (i->flags & MENU_ITEM_REPORT) && menu_item_action(i) == 1) select = i->slot;
        if (menu_item_last(i)) break;
    }
    EXPECT_EQ(select, 1);
    MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
    MENU_ELEMENT* settings = menu_find_parent(roots, 0x0681, path);
    srvms_stack_free(&path);
    ASSERT_NE(settings, nullptr);
    const std::uint8_t before = e->state->flags;
    menu_set_flags(settings, 0x0681, 0x24);
    EXPECT_EQ(e->state->flags & (MENU_STATE_DIMMED | MENU_STATE_NO_BACK | MENU_STATE_HIDDEN),
              MENU_STATE_DIMMED | MENU_STATE_NO_BACK);
    e->state->flags = before;
}

// The code change's items under Settings: the security code (89), the PIN
// (90) and the PIN2 (91), entries whose text (in slot 3, where the
// application sets item 90's label) and "Select" report to the application
// (object 0xC5).
TEST(MenuTree, PhoneTreeHoldsTheCodeChangeItems) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    for (const std::uint16_t id : {89, 90, 91}) {
        MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
        MENU_ELEMENT* parent = menu_find_parent(roots, id, path);
        srvms_stack_free(&path);
        ASSERT_NE(parent, nullptr) << id;
        EXPECT_EQ(menu_id(parent), 0x0893) << id;
        const MENU_ELEMENT* e = menu_child_by_id(parent, id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(menu_type(e), MENU_TYPE_ENTRY) << id;
        unsigned reporting = 0;
        for (const MENU_ITEM* i = e->items; i; ++i) {
            if ((i->flags & MENU_ITEM_REPORT) && menu_item_action(i) == 1 && i->data && i->data->object == 0xC5)
                ++reporting;
            if (menu_item_last(i)) break;
        }
        EXPECT_EQ(reporting, 2u) << id;
        EXPECT_EQ(e->items[0].slot, 3) << id;
    }
}

// The call-cost menus under Settings: the call costs (51, hidden until the
// charge application has read the card's values) with the costs (82), the
// limit (84) and the units or currency choice (86); each row's text and
// "Select" report to the application (object 0xB5), the "Select" from slot
// 2; 51 and 82 are entered by it, 84 and 86 are not (the application opens
// them once the PIN2 is given).
TEST(MenuTree, PhoneTreeHoldsTheCallCostItems) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    struct Row {
        std::uint16_t id, parent;
        std::uint8_t type;
        bool hidden, enters;
    };
    const Row rows[] = {{51, 0x0893, MENU_TYPE_SUBMENU, true, true}, {82, 51, MENU_TYPE_SUBMENU, false, true},
                        {101, 82, MENU_TYPE_ENTRY, false, false},    {102, 82, MENU_TYPE_ENTRY, false, false},
                        {105, 82, MENU_TYPE_ENTRY, false, false},    {84, 51, MENU_TYPE_SUBMENU, false, false},
                        {103, 84, MENU_TYPE_ENTRY, false, false},    {104, 84, MENU_TYPE_ENTRY, false, false},
                        {86, 51, MENU_TYPE_SUBMENU, false, false},   {87, 86, MENU_TYPE_ENTRY, false, false},
                        {88, 86, MENU_TYPE_ENTRY, false, false}};
    for (const Row& r : rows) {
        MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
        MENU_ELEMENT* parent = menu_find_parent(roots, r.id, path);
        srvms_stack_free(&path);
        ASSERT_NE(parent, nullptr) << r.id;
        EXPECT_EQ(menu_id(parent), r.parent) << r.id;
        const MENU_ELEMENT* e = menu_child_by_id(parent, r.id);
        ASSERT_NE(e, nullptr) << r.id;
        EXPECT_EQ(menu_type(e), r.type) << r.id;
        EXPECT_EQ(e->state && (e->state->flags & MENU_STATE_HIDDEN) != 0, r.hidden) << r.id;
        std::vector<std::uint8_t> slots;
        bool enters = false;
        for (const MENU_ITEM* i = e->items; i; ++i) {
            if ((i->flags & MENU_ITEM_REPORT) && menu_item_action(i) == 1 && i->data && i->data->object == 0xB5) {
                slots.push_back(i->slot);
                enters = enters || ((i->flags >> 2) & 7) == 6;
            }
            if (menu_item_last(i)) break;
        }
        ASSERT_EQ(slots.size(), 2u) << r.id;
        EXPECT_EQ(slots[0], 0) << r.id;
        EXPECT_EQ(slots[1], 2) << r.id;
        EXPECT_EQ(enters, r.enters) << r.id;
    }
}

// The SIM toolkit application's items in the phone's tree: the card menu's
// run-time node at the end of the main menu, hidden until the card has a
// menu, and the confirmation setting with its two choices under Settings;
// their items report to the application (object 0xC9).
TEST(MenuTree, PhoneTreeHoldsTheSimToolkitItems) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    struct Row {
        std::uint16_t id, parent;
        std::uint8_t type;
        bool hidden;
    };
    const Row rows[] = {{862, MENU_ROOT_MAIN, MENU_TYPE_RUNTIME, true},
                        {980, 0x0893, MENU_TYPE_SUBMENU, false},
                        {981, 980, MENU_TYPE_ENTRY, false},
                        {982, 980, MENU_TYPE_ENTRY, false}};
    for (const Row& r : rows) {
        MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
        MENU_ELEMENT* parent = menu_find_parent(roots, r.id, path);
        srvms_stack_free(&path);
        ASSERT_NE(parent, nullptr) << r.id;
        EXPECT_EQ(menu_id(parent), r.parent) << r.id;
        const MENU_ELEMENT* e = menu_child_by_id(parent, r.id);
        ASSERT_NE(e, nullptr) << r.id;
        EXPECT_EQ(menu_type(e), r.type) << r.id;
        EXPECT_EQ(e->state && (e->state->flags & MENU_STATE_HIDDEN) != 0, r.hidden) << r.id;
        unsigned reporting = 0;
        for (const MENU_ITEM* i = e->items; i; ++i) {
            if ((i->flags & MENU_ITEM_REPORT) && menu_item_action(i) == 1 && i->data && i->data->object == 0xC9)
                ++reporting;
            if (menu_item_last(i)) break;
        }
        EXPECT_EQ(reporting, 2u) << r.id;
    }
    // The card menu's node is the main menu's last child.
    MENU_ELEMENT* main = nullptr;
    for (MENU_ELEMENT* const* root = roots; *root; ++root)
        if (menu_id(*root) == MENU_ROOT_MAIN) main = *root;
    ASSERT_NE(main, nullptr);
    unsigned n = 0;
    while (main->children[n]) ++n;
    ASSERT_GT(n, 0u);
    EXPECT_EQ(menu_id(main->children[n - 1]), 862);
}

// The messages menu in the phone tree: every row of its table under the
// menu the table names (Messages 0x0890, the message settings 0x00E5, a
// setting or an options menu), hidden as the table says, with a label and
// items that report to the messages application (0xDF) from slot 2 for
// "Select" and, on an options menu's rows, from slot 3 for "Back"; the
// sub-menus' "Select" enters them without a report. The message settings
// keep the menu of a parameter set and its rows, and the message engine's
// reading and MMS settings menus.
// How often an id occurs in the tree under `roots`.
unsigned TreeCount(const MENU_ELEMENT* e, std::uint16_t id, unsigned depth = 0) {
    if (!e || depth > MENU_MAX_DEPTH * 2) return 0;
    unsigned n = menu_id(e) == id ? 1 : 0;
    const std::uint8_t type = menu_type(e);
    if ((type == MENU_TYPE_SUBMENU || type == MENU_TYPE_RUNTIME) && e->children)
        for (MENU_ELEMENT* const* c = e->children; *c; ++c) n += TreeCount(*c, id, depth + 1);
    return n;
}
unsigned TreeCount(MENU_ELEMENT* const* roots, std::uint16_t id) {
    unsigned n = 0;
    for (MENU_ELEMENT* const* r = roots; *r; ++r) n += TreeCount(*r, id);
    return n;
}

TEST(MenuTree, PhoneTreeHoldsTheMessagesMenu) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    unsigned count = 0;
    const MsgMenuRow* rows = srvms_msgmenu_rows(&count);
    ASSERT_GT(count, 0u);
    unsigned checked = 0;
    for (unsigned k = 0; k < count; ++k) {
        const MsgMenuRow& r = rows[k];
        if (!r.label) continue;  // the places of the message settings' own menus
        ++checked;
        SCOPED_TRACE(testing::Message() << "row " << r.id);
        MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
        MENU_ELEMENT* parent = menu_find_parent(roots, r.id, path);
        srvms_stack_free(&path);
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(menu_id(parent), r.parent == 0 ? 0x0890 : r.parent);
        const MENU_ELEMENT* e = menu_child_by_id(parent, r.id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->state && (e->state->flags & MENU_STATE_HIDDEN) != 0, r.hidden);
        const bool menu = r.kind == MSGMENU_SUBMENU || r.kind == MSGMENU_SETTING;
        EXPECT_EQ(menu_type(e), menu ? MENU_TYPE_SUBMENU : MENU_TYPE_ENTRY);
        const bool two_lines = r.kind == MSGMENU_SETTING || r.kind == MSGMENU_COMMAND_VALUE;
        EXPECT_EQ(e->state->definition, two_lines ? 1 : 0);
        std::vector<std::pair<int, int>> reports;  // {slot, kind 2 position}
        bool label = false, enters = false, value = false;
        for (const MENU_ITEM* i = e->items; i; ++i) {
            if (menu_item_kind(i) == 1 && menu_item_position(i) == 1) label = i->data && i->data->value == r.label;
            if (menu_item_kind(i) == 1 && menu_item_position(i) == 2) {
                value = i->slot == 1 && menu_item_action(i) == 1;
                EXPECT_EQ((i->flags & MENU_ITEM_QUERY_OWNER) != 0, r.asks) << "the value asks its owner";
            } else {
                EXPECT_EQ(i->flags & MENU_ITEM_QUERY_OWNER, 0) << "only a value asks";
            }
            if (menu_item_kind(i) == 2 && ((i->flags >> 2) & 7) == 6) enters = true;
            // Every item of the row is its owner's.
            EXPECT_TRUE(i->data && i->data->object == r.object) << "slot " << int(i->slot);
            if ((i->flags & MENU_ITEM_REPORT) && menu_item_action(i) == 1 && i->data && i->data->object == r.object)
                reports.emplace_back(i->slot, menu_item_position(i));
            if (menu_item_last(i)) break;
        }
        EXPECT_TRUE(label);
        EXPECT_EQ(value, two_lines) << "the value under the label, slot 1";
        // A setting's value is remembered when chosen.
        bool setting_value = false;
        for (unsigned p = 0; p < count; ++p)
            if (rows[p].id == r.parent) setting_value = rows[p].kind == MSGMENU_SETTING;
        for (const MENU_ITEM* i = e->items; i; ++i) {
            if (menu_item_kind(i) == 2)
                EXPECT_EQ((i->flags & MENU_ITEM_REMEMBER_CHILD) != 0, setting_value)
                    << "position " << int(menu_item_position(i));
            if (menu_item_last(i)) break;
        }
        EXPECT_EQ(enters, menu);
        std::vector<std::pair<int, int>> expected;
        if (r.kind == MSGMENU_COMMAND || r.kind == MSGMENU_OPTION || r.kind == MSGMENU_COMMAND_VALUE)
            expected.emplace_back(MSGMENU_SLOT_CHOSEN, 1);
        if (r.kind == MSGMENU_OPTION) expected.emplace_back(MSGMENU_SLOT_BACK, 2);
        EXPECT_EQ(reports, expected);
    }
    EXPECT_GE(checked, 60u);
    // The rows of the other owners: the cell info display's setting with
    // its two values, and the voice mailbox row; each id once in the tree.
    struct Owned {
        std::uint16_t id, parent, object;
        std::uint8_t kind;
    };
    const Owned owned[] = {
        {MSGMENU_CELL_INFO, 0x00E5, MSGMENU_CELL_INFO_APP, MSGMENU_SETTING},
        {MSGMENU_CELL_INFO_ON, MSGMENU_CELL_INFO, MSGMENU_CELL_INFO_APP, MSGMENU_COMMAND},
        {MSGMENU_CELL_INFO_OFF, MSGMENU_CELL_INFO, MSGMENU_CELL_INFO_APP, MSGMENU_COMMAND},
        {MSGMENU_VOICE_MAILBOX, 0x00E5, MSGMENU_VOICE_MAILBOX_APP, MSGMENU_COMMAND_VALUE},
        {MSGMENU_MMS, 0, MSGMENU_MMS_APP, MSGMENU_SUBMENU},
        {1876, MSGMENU_MMS, MSGMENU_MMS_APP, MSGMENU_COMMAND},
        {1877, MSGMENU_MMS, MSGMENU_MMS_APP, MSGMENU_COMMAND},
        {1888, MSGMENU_MMS, MSGMENU_MMS_APP, MSGMENU_COMMAND},
        {1893, MSGMENU_MMS, MSGMENU_MMS_APP, MSGMENU_COMMAND},
        {1892, MSGMENU_MMS, MSGMENU_MMS_APP, MSGMENU_COMMAND},
        {1886, MSGMENU_MMS, MSGMENU_MMS_APP, MSGMENU_COMMAND},
        {MSGMENU_CB, 0, MSGMENU_CB_APP, MSGMENU_SUBMENU},
        {MSGMENU_CB_SERVICE, MSGMENU_CB, MSGMENU_CB_APP, MSGMENU_SETTING},
        {689, MSGMENU_CB_SERVICE, MSGMENU_CB_APP, MSGMENU_COMMAND},
        {690, MSGMENU_CB_SERVICE, MSGMENU_CB_APP, MSGMENU_COMMAND},
        {691, MSGMENU_CB_SERVICE, MSGMENU_CB_APP, MSGMENU_COMMAND},
        {MSGMENU_CB_READ, MSGMENU_CB, MSGMENU_CB_APP, MSGMENU_COMMAND},
        {694, MSGMENU_CB, MSGMENU_CB_APP, MSGMENU_COMMAND},
        {695, MSGMENU_CB, MSGMENU_CB_APP, MSGMENU_COMMAND},
        {696, MSGMENU_CB, MSGMENU_CB_APP, MSGMENU_COMMAND},
        {697, MSGMENU_CB, MSGMENU_CB_APP, MSGMENU_COMMAND},
        {698, MSGMENU_CB, MSGMENU_CB_APP, MSGMENU_COMMAND},
        {MSGMENU_CB_SIM_TOPICS, MSGMENU_CB, MSGMENU_CB_APP, MSGMENU_SUBMENU},
        {700, MSGMENU_CB_SIM_TOPICS, MSGMENU_CB_APP, MSGMENU_COMMAND},
        {701, MSGMENU_CB_SIM_TOPICS, MSGMENU_CB_APP, MSGMENU_COMMAND},
    };
    for (const Owned& o : owned) {
        SCOPED_TRACE(testing::Message() << "owned row " << o.id);
        const MsgMenuRow* row = nullptr;
        for (unsigned k = 0; k < count; ++k)
            if (rows[k].id == o.id) row = &rows[k];
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->parent, o.parent);
        EXPECT_EQ(row->object, o.object);
        EXPECT_EQ(row->kind, o.kind);
        EXPECT_EQ(row->asks, o.id == MSGMENU_CELL_INFO);
        // The read row waits for a stored page.
        EXPECT_EQ(row->hidden, o.id == MSGMENU_CB_READ);
        EXPECT_EQ(TreeCount(roots, o.id), 1u);
    }
    for (unsigned k = 0; k < count; ++k) {
        const bool other = rows[k].id == MSGMENU_CELL_INFO || rows[k].parent == MSGMENU_CELL_INFO ||
                           rows[k].id == MSGMENU_VOICE_MAILBOX || rows[k].id == MSGMENU_MMS ||
                           rows[k].parent == MSGMENU_MMS || rows[k].object == MSGMENU_CB_APP;
        if (!other) EXPECT_EQ(rows[k].object, MSGMENU_APP) << "the messages application's row " << rows[k].id;
    }
    // Messages' shown rows in order, the message settings among them; the
    // hidden ones after them.
    MENU_ELEMENT* messages = menu_child_by_id(roots[0], 0x0890);
    ASSERT_NE(messages, nullptr);
    std::vector<int> shown;
    for (MENU_ELEMENT** c = messages->children; *c; ++c)
        if (!((*c)->state->flags & MENU_STATE_HIDDEN)) shown.push_back(menu_id(*c));
    EXPECT_EQ(shown, (std::vector<int>{36, 37, 39, 234, 235, 1152, 38, 1393, 1194, MSGMENU_MMS, 0x00E5, MSGMENU_CB}));
    // The cell broadcast menu in order, the service row's modes.
    const MENU_ELEMENT* cb = menu_child_by_id(messages, MSGMENU_CB);
    ASSERT_NE(cb, nullptr);
    std::vector<int> cb_rows;
    for (MENU_ELEMENT** c = cb->children; *c; ++c) cb_rows.push_back(menu_id(*c));
    EXPECT_EQ(cb_rows, (std::vector<int>{MSGMENU_CB_SERVICE, MSGMENU_CB_READ, 694, 695, 696, 697, 698,
                                         MSGMENU_CB_SIM_TOPICS}));
    const MENU_ELEMENT* service = menu_child_by_id(cb, MSGMENU_CB_SERVICE);
    ASSERT_NE(service, nullptr);
    std::vector<int> modes;
    for (MENU_ELEMENT** c = service->children; *c; ++c) modes.push_back(menu_id(*c));
    EXPECT_EQ(modes, (std::vector<int>{689, 690, 691}));
    // The MMS submenu's rows in order.
    const MENU_ELEMENT* mms = menu_child_by_id(messages, MSGMENU_MMS);
    ASSERT_NE(mms, nullptr);
    std::vector<int> mms_rows;
    for (MENU_ELEMENT** c = mms->children; *c; ++c) mms_rows.push_back(menu_id(*c));
    EXPECT_EQ(mms_rows, (std::vector<int>{1876, 1877, 1888, 1893, 1892, 1886}));
    MENU_ELEMENT* settings = menu_child_by_id(messages, 0x00E5);
    ASSERT_NE(settings, nullptr);
    std::vector<int> settings_rows;
    for (MENU_ELEMENT** c = settings->children; *c; ++c) settings_rows.push_back(menu_id(*c));
    EXPECT_EQ(settings_rows, (std::vector<int>{92, 0x0297, 1788, 1793, 1792, MSGMENU_CELL_INFO, MSGMENU_VOICE_MAILBOX,
                                               0x0752, 0x0766}));
    const MENU_ELEMENT* cell_info = menu_child_by_id(settings, MSGMENU_CELL_INFO);
    ASSERT_NE(cell_info, nullptr);
    std::vector<int> values;
    for (MENU_ELEMENT** c = cell_info->children; *c; ++c) values.push_back(menu_id(*c));
    EXPECT_EQ(values, (std::vector<int>{MSGMENU_CELL_INFO_ON, MSGMENU_CELL_INFO_OFF}));
    // The voice message application hears the message settings opened
    // (2); the settings application its own events only.
    std::vector<std::pair<int, int>> watch;  // {code, object}
    ASSERT_NE(menu_type_byte(settings) & MENU_TYPE_LIST_B, 0);
    for (const MENU_OBSERVER* o = settings->observers_b; o; ++o) {
        watch.emplace_back(o->code, o->object);
        if (o->end == MENU_OBSERVER_LAST) break;
    }
    EXPECT_EQ(watch, (std::vector<std::pair<int, int>>{{1, 0xE0}, {2, MSGMENU_VOICE_MAILBOX_APP}, {8, 0xE0}}));
    const MENU_ELEMENT* set_menu = menu_child_by_id(settings, 0x0297);
    ASSERT_NE(set_menu, nullptr);
    EXPECT_EQ(menu_child_count(set_menu), 8u);
    // The options menus tell the application when they are left (8).
    for (std::uint16_t id : {MSGMENU_RECEIVED_OPTIONS, MSGMENU_SENT_OPTIONS, MSGMENU_REPORT_OPTIONS}) {
        const MENU_ELEMENT* o = menu_child_by_id(messages, id);
        ASSERT_NE(o, nullptr) << id;
        ASSERT_NE(o->observers_b, nullptr) << id;
        EXPECT_EQ(o->observers_b->code, 8) << id;
        EXPECT_EQ(o->observers_b->object, MSGMENU_APP) << id;
    }
}

// The phone tree's own texts are texts of the language pack, so the menus
// read in the phone's language: each element's text (kind 1) and its
// "Select" (kind 2), in English (35) and American Spanish (36).
TEST(MenuTree, PhoneTreeTextsAreTheLanguagesTexts) {
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    struct Row {
        std::uint16_t id;
        const char16_t* english;
        const char16_t* spanish;
    };
    const Row rows[] = {
        {0x0890, u"Messages", u"Mensajes"},     {0x0891, u"Contacts", u"Contactos"},
        {0x0892, u"Calls", u"Llamadas"},        {0x0893, u"Settings", u"Configuraci\u00F3n"},
        {0x0894, u"Tools", u"Herramientas"},    {0x0895, u"Browser", u"Navegador"},
        {0x0896, u"Contacts", u"Contactos"},    {0x0897, u"Calls", u"Llamadas"},
        {0x0898, u"Java", u"Java"},             {31, u"Applications", u"Aplicaciones"},
        {34, u"E-mail", u"Correo"},             {3, u"Download games", u"Descargar juegos"},
        {32, u"Download applications", u"Descargar aplicaciones"},
        {33, u"Memory", u"Memoria"},            {0x0023, u"Java settings", u"Ajustes de Java"},
        {862, u"SIM services", u"Servicios SIM"}, {981, u"Off", u"Desactivado"},
        {982, u"On", u"Activado"},
    };
    const auto text = [](OocWord v, std::uint8_t language) {
        const auto* t = reinterpret_cast<const ucs2_char*>(v);
        EXPECT_TRUE(text_is_id(t));
        const ucs2_char* got = text_get(t, language);
        std::u16string s;
        for (; got && *got; ++got) s.push_back(static_cast<char16_t>(*got));
        return s;
    };
    for (const Row& r : rows) {
        MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
        MENU_ELEMENT* parent = menu_find_parent(roots, r.id, path);
        srvms_stack_free(&path);
        ASSERT_NE(parent, nullptr) << r.id;
        const MENU_ELEMENT* e = menu_child_by_id(parent, r.id);
        ASSERT_NE(e, nullptr) << r.id;
        ASSERT_NE(e->items, nullptr) << r.id;
        unsigned selects = 0;
        for (const MENU_ITEM* i = e->items; i && i->data; ++i) {
            if (menu_item_kind(i) == 1) {
                EXPECT_EQ(text(i->data->value, 35), r.english) << r.id;
                EXPECT_EQ(text(i->data->value, 36), r.spanish) << r.id;
            } else if (menu_item_kind(i) == 2) {
                ++selects;
                EXPECT_EQ(text(i->data->value, 35), u"Select") << r.id;
                EXPECT_EQ(text(i->data->value, 36), u"Elegir") << r.id;
            }
            if (menu_item_last(i)) break;
        }
        // Main menu entries without a level below have no "Select" of their own.
        if (menu_type(e) == MENU_TYPE_SUBMENU || r.id < 0x0890 || r.id == 862) EXPECT_GT(selects, 0u) << r.id;
    }
}

TEST(MenuTree, DigitShortcutMovesTheFocusToTheShownChildOfThatNumber) {
    struct Case {
        std::uint8_t display;
        unsigned typed;
        std::uint16_t result;  // 0: none
        bool not_shown;
        std::uint8_t index, position;  // the focus afterwards
    };
    // Children 2 and 4 are shown, 3 between them is not.
    const Case cases[] = {
        {0x00, 1, 2, false, 1, 0}, {0x00, 2, 0, true, 9, 9},   {0x00, 3, 4, false, 3, 1}, {0x00, 4, 0, false, 9, 9},
        {0x10, 1, 2, false, 1, 0}, {0x10, 2, 4, false, 3, 1},  {0x10, 3, 0, false, 9, 9}, {0x30, 0, 2, false, 1, 0},
        {0x30, 1, 4, false, 3, 1}, {0x30, 2, 0, false, 9, 9},  {0x20, 1, 0, true, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "display " << int(c.display) << ", typed " << c.typed);
        Tree t;
        MENU_ELEMENT* menu = t.Make(1, MENU_TYPE_SUBMENU, c.display);
        t.Children(menu, {t.Make(2, 1, 0, MENU_STATE_SHOWN), t.Make(3, 1), t.Make(4, 1, 0, MENU_STATE_SHOWN)});
        MenuServer_focus_move(9, 9);
        bool not_shown = !c.not_shown;
        MENU_ELEMENT* found = menu_goto_number(menu, c.typed, &not_shown);
        EXPECT_EQ(found ? menu_id(found) : 0, c.result);
        EXPECT_EQ(not_shown, c.not_shown);
        EXPECT_EQ(MenuServer_focused_index(), c.index);
        EXPECT_EQ(MenuServer_focused_position(), c.position);
        // Without definition rows naming the panels the display is taken
        // down for a rebuild: no child is marked shown any more.
        if (found) EXPECT_EQ(menu_shown_count(menu), 0u);
        else EXPECT_EQ(menu_shown_count(menu), 2u);
    }
}

TEST(MenuTree, StepsCyclicallyOverShownChildren) {
    Tree t;
    MENU_ELEMENT* menu = t.Make(1, 2);
    t.Children(menu, {t.Make(2, 1, 0, MENU_STATE_SHOWN), t.Make(3, 1), t.Make(4, 1, 0, MENU_STATE_SHOWN)});
    EXPECT_EQ(menu_step(menu, 8, 3), 1u);  // from the last shown to the first
    EXPECT_EQ(menu_step(menu, 4, 1), 3u);
    EXPECT_EQ(menu_step(menu, 8, 1), 3u);  // over the child not shown
    EXPECT_EQ(menu_step(menu, 5, 2), 2u);  // no direction: unchanged
    EXPECT_EQ(menu_shown_count(menu), 2u);
    EXPECT_EQ(menu_position_of(menu, 3), 1);
    EXPECT_EQ(menu_position_of(menu, 2), 255);
    menu_mark_children(menu, 0);
    EXPECT_EQ(menu_step(menu, 8, 2), 2u);  // nothing shown: one round, then unchanged
}

TEST(MenuTree, SettingFlagsKeepsTheShownAndReservedBits) {
    Tree t;
    MENU_ELEMENT* menu = t.Make(1, 2);
    MENU_ELEMENT* child = t.Make(2, 1, 0, MENU_STATE_SHOWN | 0x80);
    t.Children(menu, {child});
    menu_set_flags(menu, 2, 0xFF & ~MENU_STATE_SHOWN & ~0x80);
    EXPECT_EQ(child->state->flags, 0xF7);  // bit 3 is not set by requests
    menu_set_flags(menu, 2, 0);
    EXPECT_EQ(child->state->flags, MENU_STATE_SHOWN | 0x80);
}

// ---- Items ----

const MENU_TEMPLATE kTemplates[] = {
    {1, 1, 3, nullptr}, {1, 2, 3, nullptr}, {2, 1, 4, nullptr}, {2, 2, 5, nullptr}, {2, 3, 0, nullptr}, {0, 0, 0, nullptr},
};
const MENU_VIEW kViews[] = {
    {1, 3, 0, 0, 0, 199, 198}, {0, 4, 0, 0, 21, 207, 0}, {0, 5, 0, 0, 25, 210, 0}, {0, 0, 0, 0, 0, 0, 0},
};
const MENU_DEF kRows[] = {{0, kTemplates, kViews, nullptr}};

TEST(MenuItems, BlankItemsTakeTheFreeSlots) {
    MENU_ITEM_DATA data[3] = {};
    MENU_ITEM items[] = {
        {&data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
        {&data[1], 1, 0, menu_item_kind_byte(1, 2, false), menu_item_type_byte(0, 0)},
        {&data[2], 3, 0, menu_item_kind_byte(2, 3, true), menu_item_type_byte(0, 0)},
    };
    MENU_ELEMENT_STATE state{};
    MENU_ELEMENT e{&state, items, menu_pack(5, 1, 0), nullptr, nullptr, nullptr, nullptr, 0};
    MENU_ITEM blanks[8];
    MENU_ITEM_DATA blank_data[8];
    ASSERT_EQ(menu_make_blanks(&e, &kRows[0], blanks, blank_data, 8), 2u);
    EXPECT_EQ(blanks[0].slot, 2);
    EXPECT_EQ(blanks[1].slot, 4);
    EXPECT_EQ(menu_item_kind(&blanks[0]), 2);
    EXPECT_EQ(menu_item_position(&blanks[0]), 1);
    EXPECT_FALSE(menu_item_last(&blanks[0]));
    EXPECT_TRUE(menu_item_last(&blanks[1]));
}

TEST(MenuItems, ValuesStoreByValueType) {
    struct Case {
        std::uint8_t type, action, value_type;
        bool ok;
        OocWord value, object;
        std::uint8_t device;
    };
    const Case cases[] = {
        {4, 0, 1, true, 77, 0, 0},        {4, 0, 2, true, 0, 0, 0},   {0, 0, 2, true, 77, 0, 0},
        {0, 0, 1, true, 0, 0, 0},         {2, 0, 3, true, 0, 0, 0},   {2, 1, 5, true, 0, 0, 77},
        {2, 1, 6, true, 0, 0x4D00, 0},    {2, 0, 5, false, 0, 0, 0},  {2, 0, 9, false, 0, 0, 0},
        {2, 2, 1, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        MENU_ITEM_DATA data{};
        MENU_ITEM item{&data, 0, 0, menu_item_kind_byte(1, 1, true), menu_item_type_byte(c.type, c.action)};
        EXPECT_EQ(menu_store_value(&item, 77, c.value_type), c.ok) << int(c.type) << " " << int(c.value_type);
        EXPECT_EQ(data.value, c.value);
        EXPECT_EQ(data.object, c.object);
        EXPECT_EQ(data.device, c.device);
    }
}

TEST(MenuItems, RuntimeChildrenReplaceAndRestore) {
    Tree t;
    MENU_ELEMENT* e = t.Make(100, MENU_TYPE_RUNTIME);
    MENU_ITEM_DATA data[2] = {{5, 0, 0}, {6, 0x21, 3}};
    MENU_ITEM items[] = {
        {&data[0], 1, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
        {&data[1], 2, 0, menu_item_kind_byte(1, 2, true), menu_item_type_byte(2, 1)},
    };
    MENU_ELEMENT* templ = t.Make(150, 1, 0, MENU_STATE_DIMMED);
    templ->items = items;
    templ->state->definition = 2;
    t.Children(e, {templ});
    MENU_ELEMENT* const constant = e->children[0];

    std::vector<std::uint8_t> request = {0, 0x88, 0, 100, 3, 2, 0, 102};
    for (OocWord k = 0; k < 6; ++k) {
        const MENU_RUNTIME_VALUE v{1000 + k, 2000 + k};
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        request.insert(request.end(), p, p + sizeof v);
    }
    EXPECT_EQ(menu_runtime_children(e, request.data(), request.size() - 1), 0x82);  // short payload
    std::vector<std::uint8_t> none = request;
    none[4] = 0;
    EXPECT_EQ(menu_runtime_children(e, none.data(), none.size()), 0x82);
    std::vector<std::uint8_t> many = request;
    many[5] = 7;
    EXPECT_EQ(menu_runtime_children(e, many.data(), many.size()), 0x102);
    EXPECT_EQ(e->saved, nullptr);

    EXPECT_EQ(menu_runtime_children(e, request.data(), request.size()), 0x8001);
    ASSERT_EQ(menu_child_count(e), 3u);
    EXPECT_EQ(e->state->current, 102);
    for (unsigned i = 1; i <= 3; ++i) {
        MENU_ELEMENT* c = menu_runtime_child_at(e, i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(menu_id(c), 100 + i);
        EXPECT_EQ(c->state->definition, 2);
        EXPECT_EQ(c->state->flags, MENU_STATE_DIMMED);
        EXPECT_EQ(c->items[0].data->value, 2000 + 2 * (i - 1));  // type 0: the second value
        EXPECT_EQ(c->items[1].data->value, 1000 + 2 * (i - 1) + 1);  // type 2: the first value
        EXPECT_EQ(c->items[1].data->object, 0x21);
        EXPECT_FALSE(menu_item_last(&c->items[0]));
        EXPECT_TRUE(menu_item_last(&c->items[1]));
    }
    // The search enters a type 5 element with run-time children.
    MENU_ELEMENT* roots[] = {t.Make(1, 2), nullptr};
    t.Children(roots[0], {e});
    EXPECT_EQ(menu_find_parent(roots, 102, nullptr), e);
    EXPECT_EQ(menu_restore_children(e), 0x8020);
    EXPECT_EQ(e->children[0], constant);
    EXPECT_EQ(menu_restore_children(e), 0x42);
    EXPECT_EQ(menu_find_parent(roots, 102, nullptr), nullptr);
}

// The menu server's object, outside a running task.
void ServerCreate(const MENU_SET* sets) {
    MenuServer_tree_use(nullptr, sets);
    if (!MenuServer_object()) MenuServer_create(MENU_SERVER_OBJECT);
    menu_sets_install(sets);
    MenuServer_log_clear();
}

TEST(MenuItems, PlainSelectTakesTheDefaultOrTheFirstReportingItem) {
    ServerCreate(nullptr);
    struct Case {
        std::vector<std::uint8_t> flags;
        int taken;  // index, -1 none
    };
    const Case cases[] = {
        {{0x00, 0x20, 0x02}, 1},
        {{0x00, 0x00, 0x02}, 2},
        {{0x00, 0x18, 0x02}, 1},  // action code 6
        {{0x00, 0x00, 0x00}, -1},
    };
    for (const Case& c : cases) {
        MENU_ITEM_DATA data[3] = {};
        MENU_ITEM items[3];
        for (unsigned k = 0; k < 3; ++k)
            items[k] = MENU_ITEM{&data[k], static_cast<std::uint8_t>(k), c.flags[k],
                                 menu_item_kind_byte(2, static_cast<std::uint8_t>(k + 1), k == 2),
                                 menu_item_type_byte(0, 0)};
        MENU_ELEMENT_STATE state{};
        MENU_ELEMENT e{&state, items, menu_pack(9, 1, 0), nullptr, nullptr, nullptr, nullptr, 0};
        MENU_SELECTION s{};
        s.mode = 1;
        MenuServer_log_clear();
        const MENU_ITEM* taken = menu_select_item(&e, &s);
        EXPECT_EQ(taken, c.taken < 0 ? nullptr : &items[c.taken]);
        if (c.taken < 0) EXPECT_EQ(MenuServer_log(), std::vector<std::string>{"reset"});
    }
}

TEST(MenuItems, RequestThreeRefreshesTheShownEntry) {
    MENU_ELEMENT_STATE parent_state{};
    parent_state.menu_set = 1;
    const MENU_SET sets[MENU_SETS] = {{0, 1, kRows}, {1, 1, kRows}, {2, 0, kRows},
                                      {3, 1, kRows}, {4, 1, kRows}, {5, 1, kRows}};
    ServerCreate(sets);
    // The value: a text, or an attribute list for the icon items.
    static const char16_t kText[] = u"Calls";
    static const AttrWord kList[] = {2, attr_short(0xC06C, 1)};
    struct Case {
        std::uint8_t type, value_type;
        bool list;      // the value is the attribute list, else the text
        bool stored;
        int code;       // the item event sent, 0 none
    };
    const Case cases[] = {
        {4, 1, false, true, 147}, {4, 2, false, false, 0}, {0, 2, false, true, 147}, {0, 3, false, false, 0},
        // Value type 1 on a text item stores nothing, and its text never
        // reaches the widget as an attribute list.
        {0, 1, false, false, 0},  {1, 1, false, false, 0},
        {2, 1, true, true, 145},  {3, 1, true, true, 145},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", value type " << int(c.value_type));
        const OocWord value = c.list ? ooc_ptr(kList) : reinterpret_cast<OocWord>(kText);
        MENU_ITEM_DATA data{5, 0, 0};
        MENU_ITEM item{&data, 3, 0, menu_item_kind_byte(1, 1, true), menu_item_type_byte(c.type, 0)};
        MENU_ELEMENT_STATE state{0, MENU_STATE_SHOWN, 0, 0, 0, 0};
        MENU_ELEMENT e{&state, &item, menu_pack(40, 1, 0), nullptr, nullptr, nullptr, nullptr, 0};
        MENU_ELEMENT* kids[] = {&e, nullptr};
        MENU_ELEMENT parent{&parent_state, nullptr, menu_pack(39, 2, 0), kids, nullptr, nullptr, nullptr, 0};
        MenuServer_log_clear();
        EXPECT_TRUE(menu_update_item(&parent, &e, 3, value, c.value_type, 2));
        EXPECT_EQ(data.value, c.stored ? value : 5u);
        const auto commands = MenuServer_commands();
        ASSERT_EQ(commands.size(), c.code ? 1u : 0u);
        if (!c.code) continue;
        // The view's item-event command at the list position: code 147
        // (position 1) with (0x3004, the text), or 145 with (the list, 0).
        EXPECT_EQ(commands[0].code, 199);
        EXPECT_EQ(commands[0].a, 2u);
        auto* event = reinterpret_cast<LIST_ITEM_EVENT*>(commands[0].b);
        EXPECT_EQ(event->event, c.code);
        EXPECT_EQ(event->first, c.code == 147 ? 0x3004u : value);
        EXPECT_EQ(event->second, c.code == 147 ? value : 0u);
        menu_free_list_record(221, PM_PS_LIST_ITEMEVENT, event);
    }
    menu_sets_install(nullptr);
}

// ---- Version ----

std::vector<std::uint8_t> g_answer;
OocWord Answer(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* m = reinterpret_cast<std::uint8_t*>(a2);
    g_answer.assign(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kRequesterEvents[] = {{CL_SEND_RESPONSE, Answer}, {0, nullptr}};
const OocClass kRequester = {&kRequester, &Object_Class, kRequesterEvents, 1, sizeof(OocObject), "Requester"};

TEST(MenuServerModules, VersionAnswerIsThirtyOneBytes) {
    ServerCreate(nullptr);
    OocObject requester{&kRequester};
    const std::uint8_t request[] = {0x5A, 0xF0, 2};
    srvms_send_version(&requester, request);
    ASSERT_EQ(g_answer.size(), MENU_VERSION_SIZE);
    EXPECT_EQ((std::vector<std::uint8_t>(g_answer.begin(), g_answer.begin() + 10)),
              (std::vector<std::uint8_t>{0x5A, 0xF0, 3, 0, 9, 9, 0, 1, 0x0F, 21}));
    const std::string banner(reinterpret_cast<const char*>(g_answer.data() + 10));
    EXPECT_EQ(banner.size(), 20u);
    EXPECT_EQ(banner.rfind("Menu server", 0), 0u);
    EXPECT_EQ(g_answer.back(), 0);
}

}  // namespace
