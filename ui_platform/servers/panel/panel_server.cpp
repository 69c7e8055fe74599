// The panel server's object: construction and start, the registry of panel
// handles, panel ids, watched panels and key routes, and the messages of
// resource 0x0E with those of the keyboard, accessory, light and settings
// servers that it subscribes to.
#include "panel_server.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "contrast.h"
#include "mtc.h"
#include "SimTrace.h"
#include "ui_services.h"
#include "border_api.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "colorscheme.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_server_internal.h"
#include "uilayout.h"
#include "zn.h"

namespace {

MessageParser g_instance;
MessageParser* g_server = nullptr;
std::uint8_t (*g_startup_mode)() = nullptr;

constexpr std::uint8_t kKeyboardResource = 0x0C;
constexpr std::uint8_t kStateControlResource = 0x15;
constexpr std::uint16_t kInCallEndKeyObject = 0x74;

const std::uint16_t kLocalEvents[] = {PS_KEY_E049, PS_KEY_E04A, PS_SUSPEND, PS_RESUME, 0};
const std::uint16_t kIndications[] = {0xFFFF, 0x7A01, 0x0C00, 0x0C02, 0x0C10, 0x0E04, 0x0E54, 0x3A07, 0x1C15, 0};
const std::uint16_t* const kSubscriptions[] = {kLocalEvents, kIndications, nullptr};

MessageParser* S(void* o) { return static_cast<MessageParser*>(o); }

// ---- Registry ----

bool HandleInUse(const MessageParser* s, std::uint32_t h) {
    for (const PS_REGISTRY_ENTRY& e : s->registry) {
        if (e.object && e.handle == h) return true;
    }
    for (const PS_OVERFLOW_NODE* n = s->overflow; n; n = n->next) {
        if (n->handle == h) return true;
    }
    return false;
}

std::uint32_t NewHandle(MessageParser* s) {
    for (;;) {
        std::uint32_t h = s->next_handle++;
        if (h < 16) {
            s->next_handle = 17;
            h = 16;
        }
        if (!HandleInUse(s, h)) return h;
    }
}

bool Registered(const MessageParser* s, const void* object) {
    for (void* slot : s->slots) {
        if (slot == object) return true;
    }
    for (const PS_REGISTRY_ENTRY& e : s->registry) {
        if (e.object == object) return true;
    }
    for (const PS_OVERFLOW_NODE* n = s->overflow; n; n = n->next) {
        if (n->object == object) return true;
    }
    return false;
}

OocWord Register(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    MessageParser* s = S(o);
    void* object = reinterpret_cast<void*>(a1);
    if (!object || Registered(s, object)) return a1;
    if (a2 >= 1 && a2 <= PS_FIXED_SLOTS && !s->slots[a2 - 1]) {
        s->slots[a2 - 1] = object;
        return a1;
    }
    for (PS_REGISTRY_ENTRY& e : s->registry) {
        if (!e.object) {
            e = PS_REGISTRY_ENTRY{object, NewHandle(s)};
            return a1;
        }
    }
    auto* n = static_cast<PS_OVERFLOW_NODE*>(os_block_alloc(sizeof(PS_OVERFLOW_NODE)));
    if (!n) return a1;
    *n = PS_OVERFLOW_NODE{object, NewHandle(s), s->overflow};
    s->overflow = n;
    return a1;
}

OocWord Unregister(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MessageParser* s = S(o);
    void* object = reinterpret_cast<void*>(a1);
    for (void*& slot : s->slots) {
        if (slot == object) {
            slot = nullptr;
            return 0;
        }
    }
    for (PS_REGISTRY_ENTRY& e : s->registry) {
        if (e.object == object) {
            e = PS_REGISTRY_ENTRY{};
            return 0;
        }
    }
    for (PS_OVERFLOW_NODE** p = &s->overflow; *p; p = &(*p)->next) {
        if ((*p)->object == object) {
            PS_OVERFLOW_NODE* n = *p;
            *p = n->next;
            os_block_dealloc(n);
            return 0;
        }
    }
    return 0;
}

void* LookUp(const MessageParser* s, std::uint32_t handle) {
    if (handle >= 1 && handle <= PS_FIXED_SLOTS && s->slots[handle - 1]) return s->slots[handle - 1];
    if (handle == 0) return s->slots[0] ? s->slots[0] : s->root;
    if (handle < 16) return nullptr;
    for (const PS_REGISTRY_ENTRY& e : s->registry) {
        if (e.object && e.handle == handle) return e.object;
    }
    for (const PS_OVERFLOW_NODE* n = s->overflow; n; n = n->next) {
        if (n->handle == handle) return n->object;
    }
    return nullptr;
}

OocWord LookUpEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_ptr(LookUp(S(o), static_cast<std::uint32_t>(a1)));
}

// ---- Panel ids ----

OocWord AllocPanelId(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MessageParser* s = S(o);
    std::uint8_t candidate = static_cast<std::uint8_t>(a1);
    if (candidate == 0) candidate = 1;
    const std::uint8_t stop = candidate - 1 == 0 ? 255 : static_cast<std::uint8_t>(candidate - 1);
    const auto held = [s](std::uint8_t id) {
        for (const PS_PANEL_ID_NODE* n = s->panel_ids; n; n = n->next) {
            if (n->id == id) return true;
        }
        return false;
    };
    while (held(candidate)) {
        candidate = candidate == 255 ? 1 : static_cast<std::uint8_t>(candidate + 1);
        if (candidate == stop) return 0;
    }
    auto* node = static_cast<PS_PANEL_ID_NODE*>(os_block_alloc(sizeof(PS_PANEL_ID_NODE)));
    if (!node) return 0;
    *node = PS_PANEL_ID_NODE{a1, candidate, nullptr};
    PS_PANEL_ID_NODE** tail = &s->panel_ids;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    return candidate;
}

OocWord FreePanelIds(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    MessageParser* s = S(o);
    const auto remove_if = [s](auto match, bool first_only) {
        for (PS_PANEL_ID_NODE** p = &s->panel_ids; *p;) {
            if (match(**p)) {
                PS_PANEL_ID_NODE* n = *p;
                *p = n->next;
                os_block_dealloc(n);
                if (first_only) return;
            } else {
                p = &(*p)->next;
            }
        }
    };
    const auto id = static_cast<std::uint8_t>(a2);
    if (id != 0) remove_if([id](const PS_PANEL_ID_NODE& n) { return n.id == id; }, true);
    if (a1 != 0) remove_if([a1](const PS_PANEL_ID_NODE& n) { return n.owner == a1; }, false);
    return 0;
}

OocWord PanelIdOwner(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const MessageParser* s = S(o);
    if (!s->panel_ids) return 0;
    if ((a1 & 0xFF) == 0) return s->panel_ids->owner;
    for (const PS_PANEL_ID_NODE* n = s->panel_ids; n; n = n->next) {
        if (n->id == (a1 & 0xFF)) return n->owner;
    }
    return 0;
}

// ---- Watched panels and key routes ----

// Room for one more entry: a full array grows by `step` entries, the old
// ones copied; false when there is no memory.
template <class T>
bool Room(T*& array, std::uint8_t count, std::uint8_t& capacity, unsigned step) {
    if (count < capacity) return true;
    const unsigned grown_capacity = capacity + step;
    auto* grown = static_cast<T*>(os_block_alloc(grown_capacity * sizeof(T)));
    if (!grown) return false;
    if (array) {
        std::memcpy(static_cast<void*>(grown), array, count * sizeof(T));
        os_block_dealloc(array);
    }
    array = grown;
    capacity = static_cast<std::uint8_t>(grown_capacity);
    return true;
}

OocWord Watch(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MessageParser* s = S(o);
    void* panel = reinterpret_cast<void*>(a1);
    for (unsigned i = 0; i < s->watched_count; ++i) {
        if (s->watched[i] == panel) return 0;
    }
    if (s->watched_count >= PS_MAX_WATCHED) {
        host::assert_report("pMP->NumberOfWatchedPanels < PS_MAXWATCHEDPANELS", __FILE__, __LINE__);
        SimTraceWrite("panel server: a 64th watched panel refused\n");
        return 0;
    }
    if (!Room(s->watched, s->watched_count, s->watched_capacity, 1)) return 0;
    s->watched[s->watched_count++] = panel;
    return 0;
}

OocWord Route(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    MessageParser* s = S(o);
    void* panel = reinterpret_cast<void*>(a1);
    const auto code = static_cast<std::uint16_t>(a2);
    for (unsigned i = 0; i < s->route_count; ++i) {
        if (s->routes[i].panel == panel && s->routes[i].code == code) return 0;
    }
    if (s->route_count >= PS_MAX_ROUTES) {
        host::assert_report("pMP->NumberOfKeyRoutes < PS_MAXKEYROUTES", __FILE__, __LINE__);
        SimTraceWrite("panel server: a 29th key route refused\n");
        return 0;
    }
    if (!Room(s->routes, s->route_count, s->route_capacity, 4)) return 0;
    s->routes[s->route_count++] = PS_KEY_ROUTE{panel, code};
    return 0;
}

OocWord GroupAdd(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return static_cast<OocWord>(vis_register(reinterpret_cast<void*>(a1), static_cast<std::uint32_t>(a2)));
}
OocWord GroupRemove(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    vis_unregister(reinterpret_cast<void*>(a1), static_cast<std::uint32_t>(a2));
    return 0;
}

// ---- Construction, start, end ----

OocWord CreateRoot(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    MessageParser* s = S(o);
    PANEL_CHILD_ENTRY entry = *reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    entry.zone &= static_cast<std::uint16_t>(~PANEL_ZONE_LAST);
    PANEL_CREATION creation{s, nullptr, 0, 0, 0};
    s->root = ooc_new(entry.cls, nullptr, ooc_ptr(&entry), ooc_ptr(&creation));
    ps_draw_log_create();
    return 0;
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    MessageParser* s = S(o);
    const ConnLayer base = s->base;
    std::memset(s, 0, sizeof *s);
    s->base = base;
    s->update_flags = PS_UPDATE_RELAYOUT;
    s->pressed_key = 0xE000;
    s->blink_changed = 1;
    s->next_handle = 16;
    s->borders = static_cast<BORDER_LIST*>(os_block_alloc(sizeof(BORDER_LIST)));
    if (s->borders) *s->borders = BORDER_LIST{};
    ooc_send_super(&MessageParser_Class, o, OOC_CONSTRUCT, 0, 0, 0);
    ooc_send(o, PS_CREATE_ROOT, 0, ooc_ptr(&panel_root_entry), 0);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), PANEL_SERVER_RESOURCE);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    ps_state_set(1);
    ps_blink_timer_create(o);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MessageParser* s = S(o);
    ps_state_set(0);
    if (s->base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    if (s->contrast) ooc_send0(s->contrast, OOC_DELETE);
    if (s->colour_scheme) ooc_send0(s->colour_scheme, OOC_DELETE);
    s->contrast = s->colour_scheme = nullptr;
    if (s->borders) {
        border_list_clear(s->borders);
        os_block_dealloc(s->borders);
        s->borders = nullptr;
    }
    ps_draw_log_delete();
    return 0;
}

std::uint8_t* SmallMessage(std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (m) m[0] = 0, m[1] = id, m[2] = 0, m[3] = 0;
    return m;
}

void SendToResource(MessageParser* s, std::uint8_t resource, std::uint8_t id) {
    if (std::uint8_t* m = SmallMessage(id)) CM_ComMgr_SendToResource(resource, s, m);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MessageParser* s = S(o);
    uilayout_animations_load(colorscheme_get_current());
    ps_state_set(3);
    const std::uint8_t target = mtc_target_state_get();
    if (g_startup_mode && g_startup_mode() == 1) {
        if (target == 1) {
            SendToResource(s, kKeyboardResource, 0x0E);
            CM_ComMgr_StateAck(o, 2);
            ps_start_deferred_set(true);
        }
    } else if (target == 3 || target == 1) {
        s->keys_enabled = 1;
    }
    s->contrast = ooc_new(&Contrast_Class, nullptr, ooc_ptr(s), 0);
    SendToResource(s, kKeyboardResource, 0x01);
    s->colour_scheme = ooc_new(&ColorScheme_Class, nullptr, ooc_ptr(s), 0);
    return 0;
}

OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Resume(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MessageParser* s = S(o);
    s->update_flags = PS_UPDATE_RELAYOUT;
    s->keys_enabled = 1;
    ps_blink_state_set(0);
    return 0;
}

OocWord Suspend(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MessageParser* s = S(o);
    s->update_flags = PS_UPDATE_SUSPENDED;
    s->keys_enabled = 0;
    ps_blink_timer_stop();
    ps_blink_state_set(0);
    return 0;
}

OocWord KeyE049(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_send(o, PS_SEND_KEY, 0xE049, 0, 0); }
OocWord KeyE04A(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_send(o, PS_SEND_KEY, 0xE04A, 0, 0); }

// ---- Messages ----

void Drop(std::uint8_t* payload, std::uint16_t key, const char* why) {
    char line[96];
    std::snprintf(line, sizeof line, "panel server: message %04X %s, dropped\n", key, why);
    SimTraceWrite(line);
    CM_KMFMes_Free(payload);
}

// The sender is an object of this device (a local object or a proxy of
// device 0).
bool FromThisDevice(void* sender) {
    if (!sender) return false;
    if (!CL_IsProxy(sender)) return true;
    return (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN;
}

bool LongEnough(const std::uint8_t* payload, std::uint32_t size) { return kmf_payload_available(payload) >= size; }

template <class T>
bool Take(std::uint8_t* payload, std::uint16_t key, T* out) {
    if (!LongEnough(payload, sizeof(T))) {
        Drop(payload, key, "shorter than its record");
        return false;
    }
    std::memcpy(out, payload, sizeof(T));
    return true;
}

void Forward(void* receiver, void* sender, std::uint8_t* payload, std::uint16_t key) {
    if (!receiver) {
        Drop(payload, key, "without its receiver");
        return;
    }
    ooc_send(receiver, CL_MESSAGE_IN, ooc_ptr(sender), ooc_ptr(payload), key);
}

// An object of this task registered under the number, or null.
void* LocalObject(std::uint16_t number) { return PanelServer_local_object(number); }

void NotIdentified(MessageParser* s, void* sender, const std::uint8_t* request) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    const std::uint32_t have = kmf_payload_available(request);
    const std::uint8_t id = have > 1 ? request[1] : 0;
    m[0] = request[0];
    m[1] = KMF_COMMON_MESSAGE;
    m[2] = 1;
    m[3] = id;
    m[4] = 0;
    m[5] = id == KMF_COMMON_MESSAGE && have > 2 ? request[2] : 0;
    m[6] = m[7] = 0;
    ConnLayer_SendResponse(sender, s, m);
}

void OnOff(MessageParser* s, void* sender, const std::uint8_t* request) {
    const std::uint8_t value = request[2];
    std::uint8_t* m = CM_KMFMes_Alloc(PANEL_MSG_ONOFF_REPLY_SIZE);
    if (!m) return;
    std::memset(m, 0, PANEL_MSG_ONOFF_REPLY_SIZE);
    m[1] = value <= 1 ? 0x25 : 0x26;
    if (value <= 1) m[2] = value;
    ConnLayer_SendResponse(sender, s, m);
}

void SchemeChanged(MessageParser* s, std::uint8_t scheme) {
    if (scheme < 1 || scheme > COLORSCHEME_COUNT) {
        char line[80];
        std::snprintf(line, sizeof line, "panel server: colour scheme %u does not exist, ignored\n", scheme);
        SimTraceWrite(line);
        return;
    }
    colorscheme_scheme_load(scheme);
    auto* m = reinterpret_cast<PANEL_MSG_RECORD*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_RECORD)));
    if (m) {
        std::memset(m, 0, sizeof *m);
        m->id = PANEL_MSG_ID_RECORD;
        ps_put16(m->event, PANEL_HANDLE_EVENT);
        ps_put32(m->handle, 2);
        ps_put16(m->code, 0x14);
        ps_put16(m->kind, UI_KIND_COMMAND);
        m->a = scheme;
        ConnLayer_SendRequest(s, s, reinterpret_cast<std::uint8_t*>(m));
    }
    colorscheme_send_scheme_name(static_cast<std::uint8_t>(scheme - 1));
}

void StartDone(MessageParser* s) {
    if (!ps_start_deferred()) return;
    ps_start_deferred_set(false);
    CM_ComMgr_StateAck(s, 0);
}

// Panel events taken from messages 0x00 (counted as they are taken, before
// their target runs).
std::atomic<unsigned long> g_event_messages{0};

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    MessageParser* s = S(o);
    void* sender = reinterpret_cast<void*>(a1);
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t length = kmf_payload_available(payload);
    const bool pointers = (key >= 0x0E00 && key <= 0x0E03) || (key >= 0x0E50 && key <= 0x0E53);
    if (pointers && !FromThisDevice(sender)) {
        Drop(payload, key, "from another device");
        return 0;
    }
    switch (key) {
        case 0x0E00: {
            PANEL_MSG_EVENT m;
            if (!Take(payload, key, &m)) return 0;
            g_event_messages.fetch_add(1);
            if (void* target = LookUp(s, ps_get32(m.handle))) ooc_send(target, ps_get16(m.event), m.a1, m.a2, m.a3);
            break;
        }
        case 0x0E01: {
            PANEL_MSG_RECORD m;
            if (!Take(payload, key, &m)) return 0;
            if (void* target = LookUp(s, ps_get32(m.handle))) {
                UI_EVENT_REC rec{ps_get16(m.code), ps_get16(m.kind), m.a, m.b, m.c};
                ooc_send(target, ps_get16(m.event), ooc_ptr(&rec), 0, 0);
            }
            break;
        }
        case 0x0E02: {
            PANEL_MSG_OPEN m;
            if (!Take(payload, key, &m)) return 0;
            void* parent = LookUp(s, ps_get32(m.parent));
            if (parent && ps_get16(m.event) == PANEL_OPEN_CHILD)
                ooc_send(parent, PANEL_OPEN_CHILD, a1, ooc_ptr(m.definition), ps_get32(m.position));
            break;
        }
        case 0x0E03: {
            if (CL_IsProxy(sender)) {
                Drop(payload, key, "from outside the UI task");
                return 0;
            }
            PANEL_MSG_OPEN_LOCAL m;
            if (!Take(payload, key, &m)) return 0;
            if (void* parent = LookUp(s, m.parent)) {
                ps_open_local_record rec{m.cls, m.definition, m.position};
                ooc_send(parent, PANEL_OPEN_CHILD_LOCAL, a1, ooc_ptr(&rec), 0);
            }
            break;
        }
        case 0x0E04:
            if (length < 3) break;
            OnOff(s, sender, payload);
            break;
        case 0x0E05: Forward(s->contrast, sender, payload, key); return 0;
        case 0x0E09: Forward(s->colour_scheme, sender, payload, key); return 0;
        case 0x0E2A:
            if (length >= 4 && ps_get16(payload + 2) == 0x90)
                panel_post(s->root, s->keys_enabled ? 0x91 : 0x92, UI_KIND_COMMAND);
            break;
        case 0x0E50: Forward(LocalObject(UI_SERVICE_INDICATORS), sender, payload, key); return 0;
        case 0x0E51: Forward(LocalObject(UI_SERVICE_SOFT_INDICATIONS), sender, payload, key); return 0;
        case 0x0E52: Forward(LocalObject(UI_SERVICE_NOTES), sender, payload, key); return 0;
        case 0x0E53: Forward(LocalObject(UI_SERVICE_SOFT_NOTIFICATIONS), sender, payload, key); return 0;
        case 0x0E54: break;
        // The in-call end key proxy (LA_incallEndkeyApp, object 0x74) takes
        // its requests unchanged.
        case 0x0E55: Forward(LocalObject(kInCallEndKeyObject), sender, payload, key); return 0;
        case 0x0E60:
        case 0x0E61: Forward(LocalObject(0x72), sender, payload, key); return 0;
        case 0x0EF0:
            if (length < 3) break;
            if (payload[2] == ZN_COMMON_VERSION) {
                zn_commgr_version_reply(payload - KMF_HEADER_SIZE);
            } else if (payload[2] != 1) {
                NotIdentified(s, sender, payload);
            }
            break;
        case 0x0C00: ps_keyboard_key(s, payload, length); break;
        case 0x0C02:
            if (length >= 4) s->modifier_held = payload[3] & 0x04 ? 1 : 0;
            break;
        case 0x0C0F:
            if (length < 3) break;
            if (payload[2] == 0) {
                s->keys_enabled = 1;
                StartDone(s);
            } else if (payload[2] == 1) {
                StartDone(s);
                SendToResource(s, kStateControlResource, 0x03);
            }
            break;
        case 0x0C10:
            s->keys_enabled = 1;
            StartDone(s);
            break;
        case 0x1C15: ps_accessory_key(s, payload, length); break;
        case 0x3A07: break;
        case 0x4306:
        case 0x4308:
            Forward(payload[0] & 0x10 ? s->colour_scheme : s->contrast, sender, payload, key);
            return 0;
        case 0x7A01:
            if (length >= 4 && payload[2] == 6) SchemeChanged(s, payload[3]);
            break;
        default:
            if (!(length >= 3 && payload[1] == KMF_COMMON_MESSAGE && payload[2] == 1)) NotIdentified(s, sender, payload);
            break;
    }
    CM_KMFMes_Free(payload);
    return 0;
}

OocWord BlinkExpiry(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ps_blink_expired(S(o));
    return 0;
}

OocWord SendKey(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    ps_inject_key(S(o), static_cast<std::uint16_t>(a1), a2, static_cast<std::uint16_t>(a3));
    return 0;
}

OocWord UpdateScreen(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ps_update_cycle(S(o));
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},        {OOC_FINALIZE, Finalize},       {CL_MESSAGE_IN, MessageIn},
    {CL_START, Start},                 {CL_DEACTIVATE, Zero},          {CM_TIMER_EXPIRY, BlinkExpiry},
    {PS_REGISTER, Register},           {PS_UNREGISTER, Unregister},    {PS_LOOK_UP, LookUpEvent},
    {PS_CREATE_ROOT, CreateRoot},      {PS_SEND_KEY, SendKey},         {PS_UPDATE_SCREEN, UpdateScreen},
    {PS_ALLOC_PANEL_ID, AllocPanelId}, {PS_FREE_PANEL_IDS, FreePanelIds}, {PS_PANEL_ID_OWNER, PanelIdOwner},
    {PS_WATCH_PANEL, Watch},           {PS_ROUTE_KEY, Route},          {PS_GROUP_ADD, GroupAdd},
    {PS_GROUP_REMOVE, GroupRemove},    {PS_RESUME, Resume},            {PS_SUSPEND, Suspend},
    {PS_KEY_E049, KeyE049},            {PS_KEY_E04A, KeyE04A},         {0, nullptr},
};

}  // namespace

unsigned long PanelServer_event_message_count() { return g_event_messages.load(); }

const OocClass MessageParser_Class = {&MessageParser_Class, &ConnLayer_Class, kEvents, 23, sizeof(MessageParser),
                                      "MessageParser"};

MessageParser* PanelServer_get() { return g_server; }

void* PanelServer_local_object(std::uint16_t number) {
    const CM_ComMgrInstance* inst = CM_ComMgr_Instance();
    if (!inst) return nullptr;
    for (unsigned i = 0; i < inst->ComMgr_Max; ++i) {
        if (inst->list[i].appl && inst->list[i].object == number) return inst->list[i].appl;
    }
    return nullptr;
}

void PanelServer_create(std::uint16_t object) {
    g_server = &g_instance;
    if (ps_state() != 0) return;
    ps_io_manager_create();
    ooc_new(&MessageParser_Class, &g_instance, object, 0);
}

void PanelServer_startup_mode_use(std::uint8_t (*query)()) { g_startup_mode = query; }

void PanelServer_post_event(std::uint16_t code, OocWord a, OocWord b, OocWord c) {
    if (g_server && g_server->root) panel_post(g_server->root, code, UI_KIND_EVENT, a, b, c);
}

void PanelServer_idle_update() {
    if (g_server && ps_state() == 3) ooc_send0(g_server, PS_UPDATE_SCREEN);
}

void MessageParser_SendKey(std::uint16_t key, OocWord count, std::uint16_t flags) {
    if (g_server && ps_state() != 0) ooc_send(g_server, PS_SEND_KEY, key, count, flags);
}

void PanelServer_keyboard_key(std::uint16_t key, std::uint8_t event) {
    if (!g_server || ps_state() == 0) return;
    // The keyboard server's key indication: one key sub-block.
    const std::uint8_t payload[] = {0,    0x00, 0, 1, 1, 8, static_cast<std::uint8_t>(key >> 8),
                                    static_cast<std::uint8_t>(key), event, 0, 0, 0};
    ps_keyboard_key(g_server, payload, sizeof payload);
}

std::uint32_t PanelServer_handle_of(const void* object) {
    const MessageParser* s = g_server;
    if (!s || !object) return 0;
    for (unsigned i = 0; i < PS_FIXED_SLOTS; ++i) {
        if (s->slots[i] == object) return i + 1;
    }
    for (const PS_REGISTRY_ENTRY& e : s->registry) {
        if (e.object == object) return e.handle;
    }
    for (const PS_OVERFLOW_NODE* n = s->overflow; n; n = n->next) {
        if (n->object == object) return n->handle;
    }
    return 0;
}

void* PanelServer_look_up(std::uint32_t handle) { return g_server ? LookUp(g_server, handle) : nullptr; }

void PanelServer_forget(const void* panel) {
    MessageParser* s = g_server;
    if (!s) return;
    unsigned n = 0;
    for (unsigned i = 0; i < s->watched_count; ++i) {
        if (s->watched[i] != panel) s->watched[n++] = s->watched[i];
    }
    s->watched_count = static_cast<std::uint8_t>(n);
    n = 0;
    for (unsigned i = 0; i < s->route_count; ++i) {
        if (s->routes[i].panel != panel) s->routes[n++] = s->routes[i];
    }
    s->route_count = static_cast<std::uint8_t>(n);
}

void PanelServer_relayout() {
    if (g_server) g_server->relayout = 1;
}

void PanelServer_update_set(std::uint8_t bits) {
    if (g_server) g_server->update_flags |= bits;
}

std::uint8_t PanelServer_update_flags() { return g_server ? g_server->update_flags : 0; }

void PanelServer_update_clear(std::uint8_t bits) {
    if (g_server) g_server->update_flags = static_cast<std::uint8_t>(g_server->update_flags & ~bits);
}

void PanelServer_lights_blocked_set(std::uint8_t blocked) {
    if (g_server) g_server->lights_blocked = blocked;
}

std::uint8_t* panel_msg_event_new(std::uint16_t event, std::uint32_t handle, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = reinterpret_cast<PANEL_MSG_EVENT*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_EVENT)));
    if (!m) return nullptr;
    std::memset(m, 0, sizeof *m);
    m->id = PANEL_MSG_ID_EVENT;
    ps_put16(m->event, event);
    ps_put32(m->handle, handle);
    m->a1 = a1, m->a2 = a2, m->a3 = a3;
    return reinterpret_cast<std::uint8_t*>(m);
}

std::uint8_t* panel_msg_command_new(std::uint32_t handle, std::uint16_t code, OocWord a, OocWord b, OocWord c) {
    auto* m = reinterpret_cast<PANEL_MSG_RECORD*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_RECORD)));
    if (!m) return nullptr;
    std::memset(m, 0, sizeof *m);
    m->id = PANEL_MSG_ID_RECORD;
    ps_put16(m->event, PANEL_HANDLE_EVENT);
    ps_put32(m->handle, handle);
    ps_put16(m->code, code);
    ps_put16(m->kind, UI_KIND_COMMAND);
    m->a = a, m->b = b, m->c = c;
    return reinterpret_cast<std::uint8_t*>(m);
}
