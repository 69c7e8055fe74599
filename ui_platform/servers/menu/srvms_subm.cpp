// Sub-menus: the search through the tree, numbering and positions of the
// entries, stepping, the list fill one entry per message, flags, values and
// the observers, and the version answer.
#include <cstring>

#include "menu_server.h"
#include "cm_connlayer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel_app.h"
#include "srvms.h"

// ---- Path stack ----

// Entries are pointer-sized: the history stack holds path stacks.
struct MENU_STACK {
    unsigned capacity;
    unsigned depth;
    OocWord entries[1];
};

MENU_STACK* srvms_stack_create(unsigned capacity) {
    const auto bytes = static_cast<std::uint32_t>(sizeof(MENU_STACK) + capacity * sizeof(OocWord));
    auto* s = static_cast<MENU_STACK*>(os_block_alloc(bytes));
    if (!s) return nullptr;
    s->capacity = capacity;
    s->depth = 0;
    return s;
}

void srvms_stack_free(MENU_STACK** stack) {
    if (!*stack) {
        host::assert_report("(*pStack!=NULL)", __FILE__, __LINE__);
        return;
    }
    os_block_dealloc(*stack);
    *stack = nullptr;
}

bool srvms_stack_push_word(MENU_STACK* s, OocWord entry) {
    if (!s) return false;
    // A full stack refuses the push: nothing saved is overwritten.
    if (s->depth >= s->capacity) {
        host::assert_report("0 & !\"Menu element stack overflow\"", __FILE__, __LINE__);
        return false;
    }
    s->entries[s->depth++] = entry;
    return true;
}
void srvms_stack_push(MENU_STACK* s, std::uint32_t entry) { srvms_stack_push_word(s, entry); }

OocWord srvms_stack_pop_word(MENU_STACK* s) {
    if (!s || s->depth == 0) return 0;
    const OocWord w = s->entries[--s->depth];
    s->entries[s->depth] = 0;
    return w;
}
std::uint32_t srvms_stack_pop(MENU_STACK* s) {
    if (!s || s->depth == 0) return menu_stack_entry(0, 255);
    return static_cast<std::uint32_t>(srvms_stack_pop_word(s));
}

unsigned srvms_stack_depth(const MENU_STACK* s) { return s ? s->depth : 0; }
OocWord srvms_stack_word_at(const MENU_STACK* s, unsigned i) { return s && i < s->depth ? s->entries[i] : 0; }
std::uint32_t srvms_stack_at(const MENU_STACK* s, unsigned i) { return static_cast<std::uint32_t>(srvms_stack_word_at(s, i)); }
void srvms_stack_set(MENU_STACK* s, unsigned i, std::uint32_t entry) {
    if (s && i < s->depth) s->entries[i] = entry;
}

// ---- Menu sets ----

namespace {

const MENU_SET* g_sets = nullptr;
unsigned g_max_depth = 0;

bool Hidden(const MENU_ELEMENT* e) { return e->state && (e->state->flags & MENU_STATE_HIDDEN); }
bool Shown(const MENU_ELEMENT* e) { return e->state && (e->state->flags & MENU_STATE_SHOWN); }

struct Search {
    std::uint16_t wanted;
    MENU_STACK* path;
    unsigned depth;
    bool too_deep;
};

MENU_ELEMENT* SearchIn(MENU_ELEMENT* s, Search& q) {
    if (!s->children) return nullptr;
    if (q.depth + 1 > MENU_MAX_DEPTH) {
        host::assert_report("0 & !\"Menu tree is too deep!\"", __FILE__, __LINE__);
        q.too_deep = true;
        return nullptr;
    }
    ++q.depth;
    if (q.depth > g_max_depth) g_max_depth = q.depth;
    srvms_stack_push(q.path, menu_stack_entry(menu_id(s), 255));
    for (MENU_ELEMENT** c = s->children; *c; ++c) {
        if (menu_id(*c) == q.wanted) {
            srvms_stack_pop(q.path);
            --q.depth;
            return s;
        }
        const std::uint8_t type = menu_type(*c);
        if (type == MENU_TYPE_SUBMENU || (type == MENU_TYPE_RUNTIME && (*c)->saved)) {
            if (MENU_ELEMENT* found = SearchIn(*c, q)) return found;
            if (q.too_deep) return nullptr;
        }
    }
    srvms_stack_pop(q.path);
    --q.depth;
    return nullptr;
}

void SendFill(const MENU_FILL& fill) {
    void* server = MenuServer_object();
    if (!server) return;
    auto* m = reinterpret_cast<MENU_FILL*>(CM_KMFMes_Alloc(sizeof(MENU_FILL)));
    if (!m) return;
    *m = fill;
    m->transaction = 0;
    m->id = MENU_MSG_FILL;
    ConnLayer_SendRequest(server, server, reinterpret_cast<std::uint8_t*>(m));
}

}  // namespace

void menu_sets_install(const MENU_SET* sets) { g_sets = sets; }

const MENU_SET* menu_set_of(const MENU_ELEMENT* parent) {
    if (!g_sets || !parent || !parent->state) return nullptr;
    return &g_sets[parent->state->menu_set % MENU_SETS];
}

const MENU_DEF* menu_definition(const MENU_ELEMENT* parent, const MENU_ELEMENT* child) {
    const MENU_SET* set = menu_set_of(parent);
    if (!set || !set->rows || !child || !child->state) return nullptr;
    return &set->rows[child->state->definition];
}

const MENU_ELEMENT* menu_current() { return MenuServer_current(); }

// ---- Search and children ----

MENU_ELEMENT* menu_find_parent(MENU_ELEMENT* const* roots, std::uint16_t id, MENU_STACK* path) {
    g_max_depth = 0;
    if (!roots) return nullptr;
    for (MENU_ELEMENT* const* t = roots; *t; ++t) {
        if (menu_id(*t) == id) return *t;
    }
    Search q{id, path, 0, false};
    const unsigned before = srvms_stack_depth(path);
    for (MENU_ELEMENT* const* t = roots; *t; ++t) {
        if (MENU_ELEMENT* found = SearchIn(*t, q)) return found;
        if (q.too_deep) break;
    }
    // A refused search leaves the path as it found it.
    while (srvms_stack_depth(path) > before) srvms_stack_pop(path);
    return nullptr;
}

unsigned menu_search_depth() { return g_max_depth; }

unsigned menu_child_count(const MENU_ELEMENT* e) {
    unsigned n = 0;
    if (e && e->children)
        while (e->children[n]) ++n;
    return n;
}

MENU_ELEMENT* menu_child_at(const MENU_ELEMENT* e, unsigned index) {
    return index >= 1 && index <= menu_child_count(e) ? e->children[index - 1] : nullptr;
}

std::uint16_t menu_child_id_at(const MENU_ELEMENT* e, unsigned index) {
    const MENU_ELEMENT* c = menu_child_at(e, index);
    return c ? menu_id(c) : 0;
}

MENU_ELEMENT* menu_child_by_id(const MENU_ELEMENT* e, std::uint16_t id) {
    return menu_child_at(e, menu_index_of_child(e, id));
}

unsigned menu_index_of_child(const MENU_ELEMENT* e, std::uint16_t id) {
    const unsigned n = menu_child_count(e);
    for (unsigned i = 1; i <= n; ++i) {
        if (menu_id(e->children[i - 1]) == id) return i;
    }
    return 0;
}

unsigned menu_shown_count(const MENU_ELEMENT* e) {
    unsigned k = 0;
    for (unsigned i = 1; i <= menu_child_count(e); ++i) k += Shown(e->children[i - 1]) ? 1 : 0;
    return k;
}

unsigned menu_number_of(const MENU_ELEMENT* e, unsigned n) {
    const std::uint8_t display = menu_display(e);
    unsigned number = display & MENU_DISPLAY_FROM_ZERO ? 0 : 1;
    for (unsigned i = 2; i <= n && i <= menu_child_count(e); ++i) {
        if (!((display & MENU_DISPLAY_HIDDEN_UNNUMBERED) && Hidden(e->children[i - 1]))) ++number;
    }
    return number;
}

std::uint8_t menu_position_of(const MENU_ELEMENT* e, unsigned n) {
    const MENU_ELEMENT* c = menu_child_at(e, n);
    if (!c || !Shown(c)) return 255;
    unsigned position = 0;
    for (unsigned i = 1; i < n; ++i) position += Shown(e->children[i - 1]) ? 1 : 0;
    return static_cast<std::uint8_t>(position);
}

unsigned menu_index_of_visible(const MENU_ELEMENT* e, unsigned k) {
    const unsigned n = menu_child_count(e);
    unsigned seen = 0;
    for (unsigned i = 1; i <= n; ++i) {
        if (Hidden(e->children[i - 1])) continue;
        if (seen++ == k) return i;
    }
    return n + 1;
}

int menu_select_number(const MENU_ELEMENT* e, unsigned number, unsigned* index) {
    const unsigned n = menu_child_count(e);
    for (unsigned i = 1; i <= n; ++i) {
        if (menu_number_of(e, i) != number) continue;
        if (Hidden(e->children[i - 1])) return 2;
        if (index) *index = i;
        return 0;
    }
    return 1;
}

MENU_ELEMENT* menu_goto_number(MENU_ELEMENT* e, unsigned number, bool* not_shown) {
    if (not_shown) *not_shown = false;
    const unsigned n = menu_child_count(e);
    const std::uint8_t display = menu_display(e);
    unsigned current = display & MENU_DISPLAY_FROM_ZERO ? 0 : 1;
    void* server = MenuServer_object();
    for (unsigned i = 1; i <= n; ++i) {
        MENU_ELEMENT* c = e->children[i - 1];
        if (i > 1 && !((display & MENU_DISPLAY_HIDDEN_UNNUMBERED) && !Shown(c))) ++current;
        if (current != number) continue;
        if (!Shown(c)) {
            if (not_shown) *not_shown = true;
            continue;
        }
        const std::uint8_t position = menu_position_of(e, i);
        const unsigned focused = MenuServer_focused_index();
        MENU_ELEMENT* was = menu_child_at(e, focused);
        if (number != MenuServer_focused_position() + 1u && server)
            menu_command(server, 177, 0xC005, position, 0);
        const MENU_DEF* here = menu_definition(e, c);
        const MENU_DEF* there = was ? menu_definition(e, was) : nullptr;
        if (here && there && here->panel == there->panel) {
            menu_remove_views(e, focused, true, false);
            menu_show_items(e, c, position, menu_id(c), true, false, true);
        } else {
            menu_mark_children(e, 0);
            if (focused) menu_remove_views(e, focused, true, true);
            if (server) menu_command(server, 177, 0xC070, menu_shown_count(e), 0);
            MenuServer_rebuild(e, i);
            MenuServer_last_slot_set(0xFF);
        }
        MenuServer_focus_move(static_cast<std::uint8_t>(i), position);
        return c;
    }
    return nullptr;
}

unsigned menu_step(const MENU_ELEMENT* e, int direction, unsigned index) {
    const int d = direction == 8 ? 1 : direction == 4 ? -1 : 0;
    const unsigned n = menu_child_count(e);
    if (d == 0 || n == 0) return index;
    unsigned i = index;
    // One full round at most: with no child shown the index stays.
    for (unsigned round = 0; round < n; ++round) {
        i = static_cast<unsigned>((static_cast<int>(i) - 1 + d + static_cast<int>(n)) % static_cast<int>(n)) + 1;
        if (Shown(e->children[i - 1])) return i;
    }
    return index;
}

void menu_mark_children(MENU_ELEMENT* e, int on) {
    for (unsigned i = 1; i <= menu_child_count(e); ++i) {
        MENU_ELEMENT_STATE* s = e->children[i - 1]->state;
        if (!s) continue;
        s->flags = static_cast<std::uint8_t>(on ? s->flags | MENU_STATE_SHOWN : s->flags & ~MENU_STATE_SHOWN);
    }
}

void menu_set_flags(MENU_ELEMENT* e, std::uint16_t child, std::uint8_t flags) {
    MENU_ELEMENT* c = menu_child_by_id(e, child);
    if (!c || !c->state) return;
    constexpr std::uint8_t kSettable = 0x01 | 0x04 | 0x10 | 0x20 | 0x40;
    c->state->flags = static_cast<std::uint8_t>((c->state->flags & ~kSettable) | (flags & kSettable));
    menu_notify(c, MENU_EVENT_FLAGS_CHANGED, child, 0, 0, false);
}

void menu_set_value(MENU_ELEMENT* e, OocWord value, std::uint8_t kind) {
    if (!e || !e->state) return;
    e->state->value = value;
    e->state->value_kind = kind;
}

void menu_set_current(MENU_ELEMENT* e, std::uint16_t child) {
    if (e && e->state) e->state->current = child;
}

void menu_remove_views(MENU_ELEMENT* parent, unsigned index, bool not_in_list, bool in_list) {
    const MENU_ELEMENT* c = menu_child_at(parent, index);
    const MENU_DEF* row = menu_definition(parent, c);
    void* server = MenuServer_object();
    if (!row || !row->templates || !server) return;
    for (const MENU_TEMPLATE* t = row->templates; t->kind != 0; ++t) {
        if (t->view == 0) continue;
        const MENU_VIEW* v = menu_view_find(row, t->view);
        if (!v || v->id == 0) continue;
        if ((v->in_list && in_list) || (!v->in_list && not_in_list)) ooc_send1(server, PANELAPP_REMOVE_WIDGET, v->id);
    }
}

// ---- The fill ----

void menu_fill_step(const MENU_FILL* fill) {
    if (!fill || !fill->parent) return;
    MENU_ELEMENT* parent = fill->parent;
    const MENU_SET* set = menu_set_of(parent);
    const bool list = !set || set->list == 1;
    MENU_FILL next = *fill;
    const unsigned n = menu_child_count(parent);
    // Each child shown asks the owners of its asking items for their state
    // (message 0x01); their answers come as requests later.
    if (MENU_ELEMENT* c = menu_child_at(parent, next.next); c && !Hidden(c)) {
        c->state->flags |= MENU_STATE_SHOWN;
        menu_show_items(parent, c, next.filled, next.focus_id, true, true, false);
        menu_query_owners(c);
        ++next.filled;
    }
    unsigned i = next.next + 1u;
    for (; i <= n; ++i) {
        MENU_ELEMENT* c = parent->children[i - 1];
        if (Hidden(c)) continue;
        if (list || menu_id(c) == next.focus_id) break;
        c->state->flags |= MENU_STATE_SHOWN;
        menu_query_owners(c);
        ++next.filled;
    }
    if (i <= n) {
        next.next = static_cast<std::uint8_t>(i);
        SendFill(next);
        return;
    }
    // The list takes the focused entry from it, unless the open placed the
    // list already (flags 2 and 4 send its last, focus and top): a fresh
    // list would otherwise keep its first row highlighted.
    if (MENU_ELEMENT* focus = menu_child_at(parent, next.focus_index))
        menu_show_items(parent, focus, next.focus_position, next.focus_id, false, false, (next.flags & 6) == 0);
    if (void* server = MenuServer_object()) {
        menu_command(server, 177, 0xC070, next.filled ? next.filled - 1u : 0, 0);
        menu_command(server, 153, ooc_ptr(parent), 0, 0);
        if (MenuServer_input_state() == 1) ooc_send0(server, MENU_SERVER_RESET_ENTRY);
    }
}

// ---- Observers ----

void menu_send_owner(std::uint16_t object, std::uint8_t device, std::uint8_t id, std::uint16_t element,
                     std::uint8_t slot, std::uint8_t a, std::uint16_t value) {
    void* server = MenuServer_object();
    if (!server) return;
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    const std::uint8_t bytes[8] = {0,
                                   id,
                                   static_cast<std::uint8_t>(element >> 8),
                                   static_cast<std::uint8_t>(element),
                                   slot,
                                   a,
                                   static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value)};
    std::memcpy(m, bytes, 8);
    CLProxy proxy{};
    CLProxy_Init(&proxy, &CLProxyMenu_Class, object, MENU_SERVER_RESOURCE, 0, device);
    ConnLayer_SendResponse(&proxy, server, m);
}

void menu_notify(const MENU_ELEMENT* e, std::uint8_t code, std::uint16_t element, std::uint8_t slot, OocWord value,
                 bool list_b) {
    if (!e) return;
    const std::uint8_t type = menu_type_byte(e);
    const MENU_OBSERVER* list = list_b ? (type & MENU_TYPE_LIST_B ? e->observers_b : nullptr)
                                       : (type & MENU_TYPE_LIST_A ? e->observers_a : nullptr);
    for (const MENU_OBSERVER* o = list; o; ++o) {
        if (o->code == code && (o->element == 0 || o->element == element) && (o->slot == 0 || o->slot == slot))
            menu_send_owner(o->object, o->device, 0x02, element, slot, code, static_cast<std::uint16_t>(value));
        if (o->end == MENU_OBSERVER_LAST) break;
    }
}

// ---- Version ----

void srvms_send_version(void* requester, const std::uint8_t* request) {
    void* server = MenuServer_object();
    if (!requester || !request) return;
    static const char kBanner[21] = "Menu server R740 1.0";
    static_assert(sizeof kBanner == 21);
    std::uint8_t* m = CM_KMFMes_Alloc(MENU_VERSION_SIZE);
    if (!m) return;
    const std::uint8_t head[10] = {request[0], 0xF0, 3, 0x00, 0x09, 0x09, 0x00, 0x01, 0x0F, 21};
    std::memcpy(m, head, sizeof head);
    std::memcpy(m + sizeof head, kBanner, sizeof kBanner);
    ConnLayer_SendResponse(requester, server, m);
}
