// Panel event maps and actions: matching a record against a panel's maps,
// decoding and running the action lists, the default map of every panel,
// and the root panel with its children and maps.
#include <array>
#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_server.h"
#include "wgt_soundlight.h"

namespace {

// ---- Matching ----

bool Holds(const Panel* p, std::uint16_t key) {
    for (const PANEL_HELD_KEY* k = p->held; k; k = k->next) {
        if (k->key == key && k->held) return true;
    }
    return false;
}

// At depth 0: a press adds the key to the panel's held keys, a release
// removes it. A character typed on the PC keyboard is not held: its release
// reaches no panel below the root, and it has no long press.
void TrackKeys(Panel* p, const UI_EVENT_REC* r) {
    if (r->kind != UI_KIND_KEY) return;
    const std::uint16_t key = r->code & static_cast<std::uint16_t>(~UI_KEY_FLAGS);
    if (key >= 0xA020 && key <= 0xA07E) return;
    if (r->code & UI_KEY_PRESS) {
        if (Holds(p, key)) return;
        auto* k = static_cast<PANEL_HELD_KEY*>(os_block_alloc(sizeof(PANEL_HELD_KEY)));
        if (!k) return;
        *k = PANEL_HELD_KEY{p->held, key, 1};
        p->held = k;
    } else if (r->code & UI_KEY_RELEASE) {
        for (PANEL_HELD_KEY** k = &p->held; *k;) {
            if ((*k)->key == key) {
                PANEL_HELD_KEY* gone = *k;
                *k = gone->next;
                os_block_dealloc(gone);
            } else {
                k = &(*k)->next;
            }
        }
    }
}

bool Matches(const Panel* current, std::uint16_t code, std::uint16_t kind, const UI_EVENT_REC* r) {
    kind &= static_cast<std::uint16_t>(~PANEL_MAP_LAST);
    if (code != r->code) return false;
    if (!(kind == r->kind || (kind == UI_KIND_EVENT && r->kind != UI_KIND_KEY_LONG))) return false;
    if (kind == UI_KIND_KEY_LONG && (code & (UI_KEY_PRESS | UI_KEY_RELEASE)))
        return Holds(current, code & static_cast<std::uint16_t>(~UI_KEY_FLAGS));
    return true;
}

// The search continues after the entry last matched.
struct Cursor {
    const PANEL_MAP_ENTRY* after;
    bool passed;
};

bool Skipping(Cursor& c, const PANEL_MAP_ENTRY* e) {
    if (c.passed) return false;
    if (e == c.after) c.passed = true;
    return true;
}

const PANEL_MAP_ENTRY* Walk(const Panel* current, const PANEL_MAP_ENTRY* map, const UI_EVENT_REC* r, int depth,
                            Cursor& c) {
    if (!map || depth > 8) return nullptr;
    for (const PANEL_MAP_ENTRY* e = map;; ++e) {
        if (e->code == 0) return nullptr;
        bool last = (e->kind & PANEL_MAP_LAST) != 0;
        if (e->code == PANEL_MAP_NESTED) {
            if (const PANEL_MAP_ENTRY* m = Walk(current, static_cast<const PANEL_MAP_ENTRY*>(e->ptr), r, depth + 1, c))
                return m;
        } else if ((e->kind & ~PANEL_MAP_LAST) == UI_KIND_CODE_SET) {
            const PANEL_MAP_ENTRY* follow = e + 1;
            if (!Skipping(c, follow)) {
                for (const auto* code = static_cast<const std::uint16_t*>(e->ptr); code && *code; ++code) {
                    if (Matches(current, static_cast<std::uint16_t>(*code | e->code), follow->kind, r)) return follow;
                }
            }
            last = last || (follow->kind & PANEL_MAP_LAST);
            e = follow;
        } else if (!Skipping(c, e) && Matches(current, e->code, e->kind, r)) {
            return e;
        }
        if (last) return nullptr;
    }
}

std::uint8_t Fold(std::uint8_t result, std::uint8_t r) {
    if (r == 2) return 1;
    if (r == 4) return 3;
    if (r == 0xFF) return 0;
    return result == 1 ? result : r;
}

std::uint8_t RunList(Panel* p, const PanelActionWord* list, UI_EVENT_REC* r) {
    std::uint8_t result = 0;
    for (const PanelActionWord* a = list; a && pa_opcode(*a) != 0;) {
        PANEL_ACTION action;
        panel_decode_action(a, r, &action);
        const auto got = static_cast<std::uint8_t>(ooc_send(p, PANEL_RUN_ACTION, ooc_ptr(r), ooc_ptr(&action), 0));
        result = Fold(result, got);
        if (action.flags & PA_LAST) break;
        a += 1 + pa_param_count(action.flags);
    }
    return result;
}

std::uint8_t RunMap(Panel* p, const PANEL_MAP_ENTRY* map, UI_EVENT_REC* r) {
    std::uint8_t result = 3;
    const PANEL_MAP_ENTRY* after = nullptr;
    for (;;) {
        TrackKeys(p, r);
        Cursor c{after, after == nullptr};
        const PANEL_MAP_ENTRY* e = Walk(p, map, r, 0, c);
        if (!e) break;
        result = e->ptr ? RunList(p, static_cast<const PanelActionWord*>(e->ptr), r) : 0;
        if (result != 3) break;
        after = e;
    }
    return result;
}

// ---- Actions ----

OocHandler Handler(void* object, std::uint16_t event) {
    return reinterpret_cast<OocHandler>(ooc_send1(object, OOC_FIND_METHOD, event));
}

std::uint8_t Low(OocWord w) { return static_cast<std::uint8_t>(w); }

std::uint8_t Deliver(void* child, std::uint16_t e, OocWord a1, OocWord a2, OocWord a3) {
    CoreWidget_SetDirty(child, 1);
    if (OocHandler h = Handler(child, e)) return Low(h(child, e, a1, a2, a3));
    if (panel_is_panel(child)) return Low(panel_post(child, e, static_cast<CoreWidget*>(child)->id, a1, a2, a3));
    return Low(ooc_send(child, WGT_EVENT, e, a1, a2));
}

bool Among(const Panel* p, const void* child) {
    for (unsigned i = 0; i < p->count; ++i) {
        if (p->children[i] == child) return true;
    }
    return false;
}

std::uint8_t Offer(Panel* p, const UI_EVENT_REC& record, OocWord a3) {
    std::uint8_t result = 0;
    for (unsigned i = 0; i < p->count; ++i) {
        void* child = p->children[i];
        UI_EVENT_REC copy = record;
        if (OocHandler h = Handler(child, PANEL_HANDLE_EVENT)) {
            result = Low(h(child, PANEL_HANDLE_EVENT, ooc_ptr(&copy), 0, 0));
        } else {
            result = Low(ooc_send(child, WGT_KEY, copy.a, copy.b, a3));
            const auto* parent = static_cast<const Panel*>(p->base.core.parent);
            const bool still = Among(p, child) && (!parent || Among(parent, p));
            if (result == 1 && still) CoreWidget_SetDirty(child, 1);
            if (result == 7) return 0;
        }
        if (result == 1) break;
    }
    return result;
}

void SendNotification(Panel* p, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3) {
    if (!p->owner) return;
    auto* m = reinterpret_cast<PANEL_MSG_NOTIFY*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_NOTIFY)));
    if (!m) return;
    std::memset(m, 0, sizeof *m);
    m->id = PANEL_MSG_ID_NOTIFY;
    ps_put16(m->code, code);
    ps_put32(m->handle, PanelServer_handle_of(p));
    m->a1 = a1, m->a2 = a2, m->a3 = a3;
    ConnLayer_SendResponse(p->owner, PanelServer_get(), reinterpret_cast<std::uint8_t*>(m));
}

bool Notify(Panel* p, const PANEL_ACTION* a) {
    if (CoreWidget_GetAttribute(p, ATTR_ACTIVE) == 0) return false;
    SendNotification(p, a->event, a->a1, a->a2, a->a3);
    return true;
}

void Queue(Panel* p, const PANEL_ACTION* a) {
    Panel* top = p;
    while (top->base.core.parent && static_cast<Panel*>(top->base.core.parent)->owner == p->owner)
        top = static_cast<Panel*>(top->base.core.parent);
    MessageParser* s = PanelServer_get();
    if (!s) return;
    auto* m = reinterpret_cast<PANEL_MSG_RECORD*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_RECORD)));
    if (!m) return;
    std::memset(m, 0, sizeof *m);
    m->id = PANEL_MSG_ID_RECORD;
    ps_put16(m->event, PANEL_HANDLE_EVENT);
    ps_put32(m->handle, PanelServer_handle_of(top));
    ps_put16(m->code, a->event);
    ps_put16(m->kind, UI_KIND_QUEUED);
    m->a = a->a1, m->b = a->a2, m->c = a->a3;
    ConnLayer_SendRequest(s, s, reinterpret_cast<std::uint8_t*>(m));
}

// The key of the synthetic press of key 0xE001.
PS_KEY_INFO g_e001_info{0, 0xE001, 0, 0};
PS_KEY_INFO g_e001_second{};

}  // namespace

void panel_notify_owner(Panel* panel, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3) {
    if (panel) SendNotification(panel, code, a1, a2, a3);
}

unsigned pa_param_count(std::uint32_t flags) {
    if (flags & PA_NONE) return 0;
    if (flags & PA_ONE) return 1;
    if (flags & PA_TWO) return 2;
    return 3;
}

void panel_decode_action(const PanelActionWord* action, const UI_EVENT_REC* r, PANEL_ACTION* out) {
    const PanelActionWord head = action[0];
    out->opcode = pa_opcode(head);
    out->event = pa_event(head);
    out->flags = pa_flags(head);
    OocWord p[3] = {0, 0, 0};
    const unsigned n = pa_param_count(out->flags);
    for (unsigned i = 0; i < n; ++i) p[i] = action[1 + i];
    const OocWord a1 = out->flags & PA_FROM_A ? r->a : p[0];
    const OocWord a2 = out->flags & PA_FROM_B ? r->b : p[1];
    const OocWord a3 = out->flags & PA_FROM_C ? r->c : p[2];
    switch (out->flags & PA_ORDER_MASK) {
        case 0x080: out->a1 = a1, out->a2 = a3, out->a3 = a2; break;
        case 0x100: out->a1 = a2, out->a2 = a1, out->a3 = a3; break;
        case 0x180: out->a1 = a2, out->a2 = a3, out->a3 = a1; break;
        case 0x200: out->a1 = a3, out->a2 = a1, out->a3 = a2; break;
        case 0x280: out->a1 = a3, out->a2 = a2, out->a3 = a1; break;
        default: out->a1 = a1, out->a2 = a2, out->a3 = a3; break;
    }
}

std::uint8_t panel_handle_event(Panel* p, UI_EVENT_REC* r, OocWord a, OocWord b) {
    if (!r) return 0;
    if (r->code == 22 || r->code == 23) {
        p->enabled = r->code == 22 ? 1 : 0;
        PanelServer_relayout();
        return 0;
    }
    if (r->code == WGT_FORWARD_TO_ID) {
        // The event's own arguments name the child and the event.
        for (unsigned i = 0; i < p->count; ++i) {
            void* child = p->children[i];
            if (static_cast<CoreWidget*>(child)->id == (a & 0xFF)) ooc_send0(child, static_cast<std::uint16_t>(b));
        }
        return 0;
    }
    if (!p->enabled) return 0;
    std::uint8_t result = p->map ? RunMap(p, p->map, r) : 3;
    for (PANEL_MAP_NODE* n = p->extra_maps; n && result == 3; n = n->next) result = RunMap(p, n->map, r);
    if (result == 3) result = RunMap(p, panel_default_map, r);
    return result;
}

std::uint8_t panel_run_action(Panel* p, UI_EVENT_REC* r, const PANEL_ACTION* a) {
    if (!a) return 0;
    const std::uint16_t id = p->base.core.id;
    Panel* parent = static_cast<Panel*>(p->base.core.parent);
    switch (a->opcode) {
        case PA_NOTIFY: return Notify(p, a) ? 1 : 0;
        case PA_NOTIFY_0: Notify(p, a); return 0;
        case PA_SELF:
            if (OocHandler h = Handler(p, a->event)) {
                h(p, a->event, a->a1, a->a2, a->a3);
            } else {
                panel_post(p, a->event, UI_KIND_INTERNAL, a->a1, a->a2, a->a3);
            }
            return 1;
        case PA_NOTHING_0:
        case PA_NOTHING_DA:
        case PA_NOTHING_DB:
        case PA_NOTHING_DC: return 0;
        case PA_NOTHING_1: return 1;
        case PA_TO_PARENT:
            if (parent) panel_post(parent, a->event, id, a->a1, a->a2, a->a3);
            return 1;
        case PA_PARENT_HANDLER:
            if (parent) {
                if (OocHandler h = Handler(parent, a->event)) return Low(h(parent, a->event, a->a1, a->a2, a->a3));
            }
            return 0;
        case PA_TO_ROOT:
            if (MessageParser* s = PanelServer_get(); s && s->root)
                panel_post(s->root, a->event, id, a->a1, a->a2, a->a3);
            return 1;
        case PA_DELIVER_CHILDREN: {
            std::uint8_t result = 0;
            for (unsigned i = 0; i < p->count; ++i) {
                result = Deliver(p->children[i], a->event, a->a1, a->a2, a->a3);
                if (result == 1) break;
            }
            return result;
        }
        case PA_RECORD_CHILDREN: {
            std::uint8_t result = 0;
            for (unsigned i = 0; i < p->count; ++i) {
                void* child = p->children[i];
                if (OocHandler h = Handler(child, PANEL_HANDLE_EVENT)) {
                    result = Low(h(child, PANEL_HANDLE_EVENT, ooc_ptr(r), a->a2, a->a3));
                    if (result == 1) break;
                }
            }
            return result;
        }
        case PA_OFFER: return Offer(p, *r, a->a3);
        case PA_HANDLED_NONE: return 0xFF;
        case PA_RECORD_ALL:
            for (unsigned i = 0; i < p->count; ++i) {
                void* child = p->children[i];
                if (OocHandler h = Handler(child, PANEL_HANDLE_EVENT)) h(child, PANEL_HANDLE_EVENT, ooc_ptr(r), a->a2, a->a3);
            }
            return 0;
        case PA_DELIVER_ALL: {
            std::uint8_t result = 0;
            for (unsigned i = 0; i < p->count; ++i) {
                void* child = p->children[i];
                if (panel_is_panel(child) && !Handler(child, a->event)) {
                    UI_EVENT_REC rec{a->event, static_cast<CoreWidget*>(child)->id, a->a1, a->a2, a->a3};
                    result = Low(ooc_send(child, PANEL_RUN_ACTION, ooc_ptr(&rec), ooc_ptr(a), 0));
                } else {
                    result = Deliver(child, a->event, a->a1, a->a2, a->a3);
                }
            }
            return result;
        }
        case PA_QUEUE: Queue(p, a); return 0;
        case PA_PARENT_OR_NOTIFY:
            if (parent && parent->owner == p->owner) {
                panel_post(parent, a->event, id, a->a1, a->a2, a->a3);
                return 1;
            }
            return Notify(p, a) ? 1 : 0;
        case PA_TO_LAYOUT:
            if (p->layout) ooc_send(p->layout, a->event, a->a1, a->a2, a->a3);
            return 0;
        case PA_SEARCH_ON: return 4;
        case PA_NOT_HANDLED: return 3;
        case PA_OFFER_E001: {
            const UI_EVENT_REC press{0xF001, UI_KIND_KEY, ooc_ptr(&g_e001_info), ooc_ptr(&g_e001_second), 3};
            return Offer(p, press, 3);
        }
        default:
            if (void* child = panel_child_by_id(p, a->opcode)) return Deliver(child, a->event, a->a1, a->a2, a->a3);
            return 0;
    }
}

void panel_map_node_free(PANEL_MAP_NODE* node) {
    if (!node) return;
    if (node->map) {
        if (node->map[0].ptr) os_block_dealloc(const_cast<void*>(node->map[0].ptr));
        os_block_dealloc(node->map);
    }
    os_block_dealloc(node);
}

// ---- The shared maps ----

namespace {

constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;

// The keys of the default map's code set.
const std::uint16_t kKeyCodes[] = {0xE007, 0xE008, 0xE00D, 0xE00E, 0xE003, 0xE004, 0xE00C, 0xE009, '0', '1', '2',
                                   '3',    '4',    '5',    '6',    '7',    '8',    '9',    '#',    '*', 0xE001,
                                   0xE005, 0xE006, 0xE00F, 0xE00A, 0xE00B, 0xE088, 0};
// The characters typed on the PC keyboard, 0x20 to 0x7E but 0x60, under
// the mask 0xB000.
constexpr auto kPcCodeArray = [] {
    std::array<std::uint16_t, 0x7F - 0x20> codes{};
    unsigned n = 0;
    for (std::uint16_t c = 0x20; c <= 0x7E; ++c) {
        if (c != 0x60) codes[n++] = c;
    }
    return codes;
}();
constexpr const std::uint16_t* kPcCodes = kPcCodeArray.data();

const PanelActionWord kOffer[] = {pa_head(PA_OFFER, PANEL_HANDLE_EVENT, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kSchemeChanged[] = {
    pa_head(PA_DELIVER_ALL, WGT_LANGUAGE, 0), 0, 0, 0,
    pa_head(PA_RECORD_ALL, PANEL_HANDLE_EVENT, PA_LAST | PA_NONE)};
const PanelActionWord kRecordUntilTaken[] = {pa_head(PA_RECORD_CHILDREN, PANEL_HANDLE_EVENT, PA_LAST | PA_NONE)};
const PanelActionWord kReloadAll[] = {pa_head(PA_DELIVER_ALL, WGT_RELOAD, PA_LAST | PA_NONE)};

#define KEY_SET(mask, kind, actions) {mask, UI_KIND_CODE_SET, kKeyCodes}, {0, kind, actions}

const PANEL_MAP_ENTRY kDefaultKeys[] = {
    KEY_SET(0x1000, UI_KIND_EVENT, kOffer),    KEY_SET(0x1400, UI_KIND_EVENT, kOffer),
    KEY_SET(0x0800, UI_KIND_EVENT, kOffer),    KEY_SET(0x0C00, UI_KIND_EVENT, kOffer),
    KEY_SET(0x1000, UI_KIND_KEY_LONG, kOffer), KEY_SET(0x1400, UI_KIND_KEY_LONG, kOffer),
    KEY_SET(0x0800, UI_KIND_KEY_LONG, kOffer), {0x0C00, UI_KIND_CODE_SET, kKeyCodes},
    {0, UI_KIND_KEY_LONG | PANEL_MAP_LAST, kOffer},
};

}  // namespace

const PANEL_MAP_ENTRY panel_default_map[] = {
    {PANEL_MAP_NESTED, 0, kDefaultKeys},
    {0xF086, UI_KIND_EVENT, kOffer},
    {0xE886, UI_KIND_EVENT, kOffer},
    {0xF086, UI_KIND_KEY_LONG, kOffer},
    {0x1080, UI_KIND_EVENT, kOffer},
    {0xB000, UI_KIND_CODE_SET, kPcCodes},
    {0, UI_KIND_EVENT, kOffer},
    {0xF002, UI_KIND_EVENT, kOffer},
    {0xE802, UI_KIND_EVENT, kOffer},
    {0xE049, UI_KIND_EVENT, kOffer},
    {0xE04A, UI_KIND_EVENT, kOffer},
    {0x14, UI_KIND_EVENT, kSchemeChanged},
    {0x18, UI_KIND_EVENT, kRecordUntilTaken},
    {0x80, UI_KIND_EVENT | PANEL_MAP_LAST, kReloadAll},
};

// ---- The root panel ----

namespace {

constexpr std::uint16_t kLightPanel = 2;  // the light and sound panel

const PanelActionWord kNotify90[] = {pa_head(PA_NOTIFY, 0x90, PA_LAST | PA_NONE)};
const PanelActionWord kOfferLight[] = {pa_head(PA_OFFER, PANEL_HANDLE_EVENT, kFromR), 0, 0, 0,
                                       pa_head(kLightPanel, WGT_EVENT, PA_LAST | PA_TWO), 3, 15};
const PanelActionWord kOfferThen15[] = {pa_head(PA_OFFER, PANEL_HANDLE_EVENT, kFromR), 0, 0, 0,
                                        pa_head(15, 0x7281, PA_LAST | PA_NONE)};
const PanelActionWord kReady91[] = {
    pa_head(PA_SELF, PANEL_CHANGE_ORDER, 0), 1, 1, 0,
    pa_head(PA_OFFER_E001, 0, PA_NONE),
    pa_head(kLightPanel, WGT_EVENT, PA_TWO), 3, 15,
    pa_head(PA_SELF, PANEL_CHANGE_ORDER, PA_LAST), 1, 6, 0};
const PanelActionWord kReady92[] = {
    pa_head(PA_SELF, PANEL_CHANGE_ORDER, 0), 1, 1, 0,
    pa_head(PA_OFFER_E001, 0, PA_NONE),
    pa_head(PA_SELF, PANEL_CHANGE_ORDER, PA_LAST), 1, 6, 0};
const PanelActionWord kPressAgain[] = {pa_head(kLightPanel, PANEL_POST_KEY, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kLongE006[] = {
    pa_head(PA_RECORD_CHILDREN, PANEL_HANDLE_EVENT, PA_NONE),
    pa_head(2, 0xE802, 0), 0, 0, 3, pa_head(3, 0xE802, 0), 0, 0, 3, pa_head(4, 0xE802, 0), 0, 0, 3,
    pa_head(5, 0xE802, 0), 0, 0, 3, pa_head(6, 0xE802, 0), 0, 0, 3, pa_head(7, 0xE802, 0), 0, 0, 3,
    pa_head(8, 0xE802, 0), 0, 0, 3, pa_head(9, 0xE802, PA_LAST), 0, 0, 3};
const PanelActionWord kCode0F[] = {pa_head(kLightPanel, WGT_EVENT, PA_LAST | PA_ONE), 0x0F};
const PanelActionWord kCode32[] = {pa_head(kLightPanel, WGT_EVENT, PA_LAST | PA_ONE), 0x32};
const PanelActionWord kCode69[] = {pa_head(kLightPanel, WGT_EVENT, PA_LAST | PA_ONE), 0x69};
const PanelActionWord kCode6A[] = {pa_head(kLightPanel, WGT_EVENT, PA_LAST | PA_ONE), 0x6A};
const PanelActionWord kCode84[] = {pa_head(kLightPanel, WGT_EVENT, PA_LAST | PA_FROM_B | PA_FROM_C), 0x84, 0, 0};
const PanelActionWord kCode18[] = {pa_head(PA_RECORD_CHILDREN, PANEL_HANDLE_EVENT, PA_NONE),
                                   pa_head(PA_SELF, 0xF006, PA_LAST), 0, 0, 3};
const PanelActionWord kCode19[] = {pa_head(14, 0x7180, PA_LAST | PA_NONE)};

#define ROOT_KEY(code, actions) {code, UI_KIND_EVENT, actions}
#define ROOT_LONG(code) {code, UI_KIND_KEY_LONG, kPressAgain}, {code, UI_KIND_EVENT, kOffer}

const PANEL_MAP_ENTRY kRootMap[] = {
    ROOT_KEY(0xF001, kNotify90),
    {0x92, UI_KIND_COMMAND, kReady92},
    {0x91, UI_KIND_COMMAND, kReady91},
    ROOT_KEY(0xF002, kOfferLight), ROOT_KEY(0xE802, kOfferLight), ROOT_KEY(0xF006, kOfferLight),
    ROOT_KEY(0xF007, kOfferLight), ROOT_KEY(0xF008, kOfferLight), ROOT_KEY(0xF00D, kOfferLight),
    ROOT_KEY(0xF00E, kOfferLight), ROOT_KEY(0xF00A, kOfferLight), ROOT_KEY(0xF00B, kOfferLight),
    ROOT_KEY(0xF088, kOfferLight), ROOT_KEY(0x1080, kOfferLight),
    {0xB000, UI_KIND_CODE_SET, kPcCodes}, {0, UI_KIND_EVENT, kOfferLight},
    ROOT_KEY(0xE806, kOffer),
    ROOT_LONG(0xE807), ROOT_LONG(0xE808), ROOT_LONG(0xE80D), ROOT_LONG(0xE80E), ROOT_LONG(0xE80A),
    ROOT_LONG(0xE80B), ROOT_LONG(0xE888),
    {0x1000, UI_KIND_CODE_SET, kKeyCodes}, {0, UI_KIND_EVENT, kOfferLight},
    {0x1400, UI_KIND_CODE_SET, kKeyCodes}, {0, UI_KIND_EVENT, kOffer},
    {0x0C00, UI_KIND_CODE_SET, kKeyCodes}, {0, UI_KIND_EVENT, kOffer},
    {0x0800, UI_KIND_CODE_SET, kKeyCodes}, {0, UI_KIND_EVENT, kOfferThen15},
    {0xF006, UI_KIND_KEY_LONG, kLongE006},
    ROOT_KEY(0xF085, nullptr),
    ROOT_KEY(0x0F, kCode0F), ROOT_KEY(0x32, kCode32), ROOT_KEY(0x69, kCode69), ROOT_KEY(0x6A, kCode6A),
    ROOT_KEY(0x84, kCode84),
    ROOT_KEY(0x18, kCode18),
    {0x19, UI_KIND_EVENT | PANEL_MAP_LAST, kCode19},
};

// The light and sound panel passes its light code on to the light widget.
const PanelActionWord kToLight[] = {pa_head(51, 3, PA_LAST | kFromR), 0, 0, 0};
const PANEL_MAP_ENTRY kLightPanelMap[] = {{3, kLightPanel | PANEL_MAP_LAST, kToLight}};
const PANEL_CHILD_ENTRY kLightPanelChildren[] = {
    {51, 0, &LightWidget_Class.base, 0, 0, nullptr, nullptr, 0},
    {52, 0, &SoundWidget_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
const PANEL_DEFINITION kLightPanelDef = {kLightPanelChildren, kLightPanelMap, 0};

// The default parent raises its child 101 on code 0x0A and lowers it on 0x0B.
const PanelActionWord kRaise101[] = {pa_head(PA_SELF, PANEL_CHANGE_ORDER, PA_LAST), 101, 1, 0};
const PanelActionWord kLower101[] = {pa_head(PA_SELF, PANEL_CHANGE_ORDER, PA_LAST), 101, 0, 0};
const PANEL_MAP_ENTRY kDefaultParentMap[] = {{0x0A, UI_KIND_EVENT, kRaise101},
                                             {0x0B, UI_KIND_EVENT | PANEL_MAP_LAST, kLower101}};
const PANEL_CHILD_ENTRY kDefaultParentChildren[] = {
    {101, 0, &Panel_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 11},
};
const PANEL_DEFINITION kDefaultParentDef = {kDefaultParentChildren, kDefaultParentMap, 0};

// The sound widget of the root: transparent and inactive until a sound
// request asks for it.
const AttrWord kRootSoundAttributes[] = {3, attr_short(ATTR_TRANSPARENT, 1), attr_short(ATTR_SHOWN, 1)};

#define ROOT_PANEL(id, def, slot) {id, 0, &Panel_Class.base, 0, 0, nullptr, def, slot}

const PANEL_CHILD_ENTRY kRootChildren[] = {
    ROOT_PANEL(2, &kLightPanelDef, 10), ROOT_PANEL(5, nullptr, 8),  ROOT_PANEL(3, nullptr, 3),
    ROOT_PANEL(4, nullptr, 6),          ROOT_PANEL(17, nullptr, 15), ROOT_PANEL(1, nullptr, 7),
    ROOT_PANEL(16, nullptr, 14),        ROOT_PANEL(6, &kDefaultParentDef, 1), ROOT_PANEL(7, nullptr, 9),
    ROOT_PANEL(8, nullptr, 4),          ROOT_PANEL(9, nullptr, 5),  ROOT_PANEL(10, nullptr, 12),
    ROOT_PANEL(11, nullptr, 13),
    {14, 0, &SoundWidget_Class.base, PANEL_ZONE_LAST, 0, kRootSoundAttributes, nullptr, 0},
};
const PANEL_DEFINITION kRootDef = {kRootChildren, kRootMap, 0};

}  // namespace

const PANEL_CHILD_ENTRY panel_root_entry = {1, 0, &Panel_Class.base, 0, 0, nullptr, &kRootDef, 2};
