// Run-time children: other servers replace the children of a type 5
// element (request 8) and give the constant ones back (request 9).
#include <cstring>

#include "menu_server.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "srvms.h"

namespace {

std::size_t ObserverCount(const MENU_OBSERVER* list) {
    std::size_t n = 0;
    if (!list) return 0;
    while (list[n].end != MENU_OBSERVER_LAST) ++n;
    return n + 1;
}

void FreeChild(MENU_ELEMENT* c) {
    if (!c) return;
    for (MENU_ITEM* i = c->items; i; ++i) {
        if (i->data) os_block_dealloc(i->data);
        if (menu_item_last(i)) break;
    }
    if (c->items) os_block_dealloc(c->items);
    if (c->observers_a) os_block_dealloc(const_cast<MENU_OBSERVER*>(c->observers_a));
    if (c->state) os_block_dealloc(c->state);
    os_block_dealloc(c);
}

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

MENU_ELEMENT* menu_runtime_child_at(const MENU_ELEMENT* e, unsigned index) {
    if (!e || !e->saved) return nullptr;
    return menu_child_at(e, index);
}

std::uint16_t menu_restore_children(MENU_ELEMENT* e) {
    if (!e || !e->saved) return 0x42;
    for (MENU_ELEMENT** c = e->children; c && *c; ++c) FreeChild(*c);
    if (e->children) os_block_dealloc(e->children);
    e->children = e->saved;
    e->saved = nullptr;
    return 0x8020;
}

std::uint16_t menu_runtime_children(MENU_ELEMENT* e, const std::uint8_t* request, std::size_t length) {
    if (!e || !request || length < sizeof(MENU_RUNTIME_HEADER)) return 0x82;
    MENU_RUNTIME_HEADER h;
    std::memcpy(&h, request, sizeof h);
    const unsigned n = h.count, m = h.items;
    if (n == 0 || m == 0) return 0x82;
    if (m > 6) return 0x102;
    if (length < sizeof h + static_cast<std::size_t>(n) * m * sizeof(MENU_RUNTIME_VALUE)) return 0x82;
    std::uint16_t status = 0;
    MENU_ELEMENT* current = MenuServer_current();
    const bool shown_now = current == e && MenuServer_open();
    if (e->saved) {
        menu_restore_children(e);
        if (shown_now) status |= 0x8001;
    }
    MENU_ELEMENT* const* constant = e->children;
    const MENU_ELEMENT* t = constant ? constant[0] : nullptr;
    if (!t) return 0x82;
    // Every template item's kind must be one we can copy.
    unsigned template_items = 0;
    for (const MENU_ITEM* i = t->items; i && i->data; ++i) {
        ++template_items;
        if (menu_item_action(i) > 1) {
            host::assert_report("0", "srvms_semidyn", __LINE__);
            return 0x82;
        }
        if (menu_item_type(i) > 5) {
            host::assert_report("0", "srvms_semidyn", __LINE__);
            return 0x82;
        }
        if (menu_item_last(i)) break;
    }
    if (template_items < m) return 0x82;
    auto** array = static_cast<MENU_ELEMENT**>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * sizeof(void*))));
    if (!array) return 0x82;
    std::memset(array, 0, (n + 1) * sizeof(void*));
    const std::uint8_t* values = request + sizeof h;
    const std::size_t observers = ObserverCount(t->observers_a);
    for (unsigned c = 0; c < n; ++c) {
        auto* child = static_cast<MENU_ELEMENT*>(os_block_alloc(sizeof(MENU_ELEMENT)));
        auto* state = static_cast<MENU_ELEMENT_STATE*>(os_block_alloc(sizeof(MENU_ELEMENT_STATE)));
        auto* items = static_cast<MENU_ITEM*>(os_block_alloc(static_cast<std::uint32_t>(m * sizeof(MENU_ITEM))));
        if (!child || !state || !items) {
            if (child) os_block_dealloc(child);
            if (state) os_block_dealloc(state);
            if (items) os_block_dealloc(items);
            break;
        }
        std::memset(child, 0, sizeof *child);
        std::memset(state, 0, sizeof *state);
        state->definition = t->state ? t->state->definition : 0;
        state->flags = t->state ? t->state->flags : 0;
        child->state = state;
        child->packed = menu_pack(static_cast<std::uint16_t>(menu_id(e) + c + 1), menu_type_byte(t), 0);
        if (menu_type_byte(t) & MENU_TYPE_FURTHER) child->further = t->further;
        if (observers) {
            auto* copy = static_cast<MENU_OBSERVER*>(
                os_block_alloc(static_cast<std::uint32_t>(observers * sizeof(MENU_OBSERVER))));
            if (copy) std::memcpy(copy, t->observers_a, observers * sizeof(MENU_OBSERVER));
            child->observers_a = copy;
        }
        for (unsigned j = 0; j < m; ++j) {
            const MENU_ITEM& from = t->items[j];
            auto* data = static_cast<MENU_ITEM_DATA*>(os_block_alloc(sizeof(MENU_ITEM_DATA)));
            if (data) {
                *data = MENU_ITEM_DATA{0, 0, 0};
                if (menu_item_action(&from) == 1 && from.data) {
                    data->object = from.data->object;
                    data->device = from.data->device;
                }
                MENU_RUNTIME_VALUE v;
                std::memcpy(&v, values + (c * m + j) * sizeof v, sizeof v);
                data->value = menu_item_type(&from) <= 1 ? v.second : v.first;
            }
            items[j] = MENU_ITEM{data, from.slot, from.flags,
                                 static_cast<std::uint8_t>((from.kind & ~MENU_ITEM_LAST) | (j + 1 == m ? MENU_ITEM_LAST : 0)),
                                 from.type};
        }
        child->items = items;
        array[c] = child;
    }
    menu_set_current(e, Be16(h.current));
    e->saved = e->children;
    e->children = array;
    return static_cast<std::uint16_t>(status | 0x8001);
}
