// The soft notification service.
#include "soft_notif_appl.h"

#include <array>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_server.h"
#include "service_msgs.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

// ---- Constant data ----

// The notification panels: a note-like panel whose text is that of the
// notification's value, the owner's attribute list ({3, text attribute,
// text}), which command 153 hands to the label; 157 and 158 change nothing
// that is drawn. Select dismisses.
constexpr std::uint16_t kTextChild = 1;
constexpr std::uint16_t kTextZone = 111;
constexpr std::uint16_t kAttrText = 0x3004;
const PanelActionWord kDismiss[] = {pa_head(PA_NOTIFY, SOFTNOTIF_DISMISSED, PA_LAST | PA_NONE)};
const PanelActionWord kSetText[] = {pa_head(kTextChild, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kNotificationMap[] = {{153, UI_KIND_COMMAND, kSetText},
                                            {157, UI_KIND_COMMAND, kNothing},
                                            {158, UI_KIND_COMMAND, kNothing},
                                            {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kDismiss},
                                            {0, 0, nullptr}};
const ucs2_char kNoText[] = {0};
// Centred at the foot of the note's area; opaque, so that the notification
// hides what the idle screen shows behind it (its soft indications are not
// placed under it).
const AttrWord kTextAttrs[] = {6, attr_long(kAttrText), ooc_ptr(kNoText), attr_short(ATTR_TEXT_ALIGN, 4),
                               attr_short(ATTR_TEXT_BOTTOM_ALIGN, 1), attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kNotificationChildren[] = {
    {kTextChild, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};
// The main panel answers "bring one up" (155) with 154.
const PanelActionWord kBringUp[] = {pa_head(PA_NOTIFY, 154, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kMainMap[] = {{155, UI_KIND_COMMAND | PANEL_MAP_LAST, kBringUp}, {0, 0, nullptr}};
constexpr std::uint16_t kPanelLayout = 0x180;
// The main panel holds no widgets of its own, only its notification
// panels: its layout loads no zones, so that it does not take the screen's
// shared zone set from the panels behind it while nothing is shown.
constexpr std::uint16_t kMainPanelLayout = 0;

constexpr std::uint8_t kPriorities[SOFTNOTIF_TABLE_ROWS] = {
    1,  3,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 29, 31, 32, 33, 34,
    35, 37, 38, 39, 40, 43, 45, 46, 47, 50, 51, 53, 60, 61, 62, 63, 67, 68, 69, 70, 71, 72, 74, 75, 79, 80,
};

// The announcements of a received business card (priority 22), of a
// received calendar object (24) and of a received ringing tone (25): the text with "View" on the left soft key
// (notification 61) and "Discard" on the right (62); the end key and the
// go-to-idle event (0xE802) drop it (60). Any of them closes the panel and
// reaches the owner.
constexpr bool IsReception(std::uint8_t priority) { return priority == 22 || priority == 24 || priority == 25; }
constexpr std::uint16_t kReceptionLayout = 0x188;
constexpr std::uint16_t kLeftChild = 2, kRightChild = 3;
const PanelActionWord kView[] = {pa_head(PA_NOTIFY, SOFTNOTIF_RECEPTION_VIEW, PA_LAST | PA_NONE)};
const PanelActionWord kDiscard[] = {pa_head(PA_NOTIFY, SOFTNOTIF_RECEPTION_DISCARD, PA_LAST | PA_NONE)};
const PanelActionWord kDrop[] = {pa_head(PA_NOTIFY, SOFTNOTIF_RECEPTION_DROP, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kReceptionMap[] = {{153, UI_KIND_COMMAND, kSetText},
                                         {157, UI_KIND_COMMAND, kNothing},
                                         {158, UI_KIND_COMMAND, kNothing},
                                         {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kView},
                                         {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kDiscard},
                                         {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kDrop},
                                         {0xE802, UI_KIND_EVENT | PANEL_MAP_LAST, kDrop},
                                         {0, 0, nullptr}};
const AttrWord kViewAttrs[] = {3, attr_long(kAttrText), ooc_ptr(TEXT_ID(1646))};
const AttrWord kDiscardAttrs[] = {3, attr_long(kAttrText), ooc_ptr(TEXT_ID(2349))};
const PANEL_CHILD_ENTRY kReceptionChildren[] = {
    {kTextChild, 0, &LabelWidget_Class.base, kTextZone, 0, kTextAttrs, nullptr, 0},
    {kLeftChild, 0, &ButtonWidget_Class.base, 21, 0, kViewAttrs, nullptr, 0},
    {kRightChild, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, kDiscardAttrs, nullptr, 0},
};

constexpr std::array<PANEL_DEFINITION, SOFTNOTIF_TABLE_ROWS> MakePanels() {
    std::array<PANEL_DEFINITION, SOFTNOTIF_TABLE_ROWS> a{};
    for (unsigned i = 0; i < SOFTNOTIF_TABLE_ROWS; ++i)
        a[i] = IsReception(kPriorities[i])
                   ? PANEL_DEFINITION{kReceptionChildren, kReceptionMap, kReceptionLayout}
                   : PANEL_DEFINITION{kNotificationChildren, kNotificationMap, kPanelLayout};
    return a;
}
constexpr std::array<PANEL_DEFINITION, SOFTNOTIF_TABLE_ROWS> kPanels = MakePanels();

constexpr std::uint32_t kMainParentSlot = 6;

// ---- The service ----

struct Notification {
    std::uint32_t handle;
    void* owner;
    OocWord value;
    const PANEL_DEFINITION* descriptor;
    std::uint8_t priority;
    std::uint8_t opening;
    std::uint8_t call_time;
    Notification* next;
};

struct SoftNotifAppl {
    ConnLayer base;
    Notification* head;
    std::uint32_t main_handle;
    std::uint8_t state;  // 2 before the first screen state, 1 normal, 0 off
    std::uint8_t call_mode;
    std::uint8_t mode4;
    std::uint8_t showing;
    std::uint8_t alternate;
    std::uint8_t call_active;
    std::uint8_t kind13_listed;
};

SoftNotifAppl g_app;
bool g_created = false;
uisvc::Log g_log;

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, 0x0103, 0x0104, 0x0105, 0x0109, 0x0121, 0x0E54, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

SoftNotifAppl* S() { return &g_app; }
std::string P(const Notification* n) { return std::to_string(n->priority); }

bool Early(const Notification* n) {
    return n && (n->descriptor == soft_notif_descriptor(8) || n->descriptor == soft_notif_descriptor(9));
}

Notification* Eligible() {
    SoftNotifAppl* s = S();
    if (!s->call_active) return s->head;
    for (Notification* n = s->head; n; n = n->next)
        if (n->call_time) return n;
    return nullptr;
}

bool Active() {
    const SoftNotifAppl* s = S();
    return s->state == 1 || (s->state == 2 && Early(s->head)) || s->call_mode || s->mode4;
}

void MainCommand(std::uint16_t code) {
    if (!S()->main_handle) return;
    g_log.add("main " + std::to_string(code));
    uisvc::send_command(S(), S()->main_handle, code, 0);
}

void ValueCommands(const Notification* n) {
    SoftNotifAppl* s = S();
    g_log.add("command 153 " + P(n));
    uisvc::send_command(s, n->handle, 153, n->value);
    const std::uint16_t second = s->mode4 || s->alternate ? 157 : 158;
    g_log.add("command " + std::to_string(second) + " " + P(n));
    uisvc::send_command(s, n->handle, second, n->value);
}

void Notice(const Notification* n, std::uint16_t code) {
    g_log.add("notice " + uisvc::hex(code) + " " + P(n));
    uisvc::notify_owner(n->owner, code, ooc_ptr(n->descriptor));
}

void ClosePanel(Notification* n) {
    if (!n->handle) return;
    g_log.add("close " + P(n));
    uisvc::send_event(S(), n->handle, PANEL_CLOSE, 0, 0, 0);
    n->handle = 0;
}

void Unlink(Notification* n) {
    for (Notification** l = &S()->head; *l; l = &(*l)->next)
        if (*l == n) {
            *l = n->next;
            break;
        }
    uisvc::owner_release(n->owner);
    os_block_dealloc(n);
}

void Hide() {
    SoftNotifAppl* s = S();
    g_log.add("hide");
    for (Notification* n = s->head; n; n = n->next)
        if (n->handle) {
            Notice(n, SOFTNOTIF_DOWN_NOTICE);
            break;
        }
    MainCommand(156);
    for (Notification* n = s->head; n; n = n->next) {
        ClosePanel(n);
        n->opening = 0;
    }
    s->showing = 0;
}

bool Busy() {
    if (S()->showing) return true;
    for (Notification* n = S()->head; n; n = n->next)
        if (n->opening) return true;
    return false;
}

bool g_bringing_up = false;

void Show() {
    SoftNotifAppl* s = S();
    if (Busy() || g_bringing_up) return;
    Notification* e = Eligible();
    if (!e || !Active()) return;
    if (s->call_mode && !e->call_time) return;
    g_bringing_up = true;
    MainCommand(155);
}

void OpenEligible() {
    SoftNotifAppl* s = S();
    g_bringing_up = false;
    Notification* e = Eligible();
    if (!e || Busy() || !Active()) return;
    e->opening = 1;
    g_log.add("open " + P(e));
    uisvc::send_event(s, s->main_handle, PANEL_OPEN_CHILD, ooc_ptr(s), ooc_ptr(e->descriptor), 1);
}

void PanelOpened(std::uint32_t handle) {
    SoftNotifAppl* s = S();
    if (s->main_handle == 0) {
        s->main_handle = handle;
        g_log.add("main");
        return;
    }
    Notification* n = nullptr;
    for (Notification* x = s->head; x; x = x->next)
        if (x->opening) {
            n = x;
            break;
        }
    if (!n || !Active()) {
        uisvc::send_event(s, handle, PANEL_CLOSE, 0, 0, 0);
        if (n) n->opening = 0;
        return;
    }
    n->handle = handle;
    n->opening = 0;
    g_log.add("opened " + P(n));
    ValueCommands(n);
    Notice(n, SOFTNOTIF_SHOWN_NOTICE);
    s->showing = 1;
}

void Insert(Notification* n) {
    Notification** l = &S()->head;
    while (*l && (*l)->priority < n->priority) l = &(*l)->next;
    n->next = *l;
    *l = n;
}

Notification* Find(void* owner, const PANEL_DEFINITION* d) {
    for (Notification* n = S()->head; n; n = n->next)
        if (n->descriptor == d && uisvc::owner_same(n->owner, owner)) return n;
    return nullptr;
}

void Add(void* owner, const PANEL_DEFINITION* d, OocWord value, OocWord priority) {
    SoftNotifAppl* s = S();
    const std::uint8_t p = priority ? static_cast<std::uint8_t>(priority) : soft_notif_priority(d);
    Notification* e = Eligible();
    const bool preempt = s->showing && e && p < e->priority;
    auto* n = static_cast<Notification*>(os_block_alloc(sizeof(Notification)));
    if (!n) return;
    *n = Notification{0, uisvc::owner_take(owner), value, d, p, 0, s->call_active, nullptr};
    Insert(n);
    g_log.add("light");
    uisvc::send_to_resource(s, SOFTNOTIF_LIGHT_RESOURCE, {0, 0x05, 3, 1, 0, 0, 0, 0});
    if (!Active()) return;
    if (preempt) Hide();
    Show();
}

void SetValue(void* owner, const PANEL_DEFINITION* d, OocWord value) {
    SoftNotifAppl* s = S();
    Notification* n = Find(owner, d);
    if (!n) return;
    n->value = value;
    if (n->handle) ValueCommands(n);
    if (!s->call_active || n->call_time) return;
    Notification* e = Eligible();
    n->call_time = 1;
    if (!Active()) return;
    if (s->showing && (!e || n->priority < e->priority)) Hide();
    Show();
}

void Remove(void* owner, const PANEL_DEFINITION* d) {
    Notification* n = Find(owner, d);
    if (!n) return;
    if (n->handle) {
        ClosePanel(n);
        S()->showing = 0;
    }
    Unlink(n);
}

void PanelNotified(std::uint16_t code, std::uint32_t handle) {
    SoftNotifAppl* s = S();
    if (handle != 0 && handle == s->main_handle) {
        if (code == 0x9A) {
            MainCommand(156);
            OpenEligible();
        }
        return;
    }
    Notification* n = nullptr;
    for (Notification* x = s->head; x; x = x->next)
        if (x->handle && x->handle == handle) {
            n = x;
            break;
        }
    if (!n) return;
    switch (code) {
        case SOFTNOTIF_DISMISSED:
            ClosePanel(n);
            s->showing = 0;
            if (s->mode4) {
                Notice(n, SOFTNOTIF_DISMISSED);
            } else {
                Notice(n, SOFTNOTIF_REMOVED_NOTICE);
                Unlink(n);
            }
            break;
        case 0x3A:
            ClosePanel(n);
            s->showing = 0;
            Notice(n, 0x3A);
            break;
        case 0xA1:
            if (!s->alternate) break;
            ClosePanel(n);
            s->showing = 0;
            Notice(n, 0xE007);
            break;
        default:
            ClosePanel(n);
            s->showing = 0;
            Notice(n, code);
            Unlink(n);
            break;
    }
}

void ClearCallTime() {
    for (Notification* n = S()->head; n; n = n->next) n->call_time = 0;
}

int ScreenClass(const uisvc::ScreenState& st) {
    const SoftNotifAppl* s = S();
    const auto b = [&](unsigned n) { return st.flag(n) != 0; };
    if (b(27) || b(49)) return 2;
    if (b(35)) return 7;
    if (b(28) && b(30) && !s->call_active) return 4;
    if (b(32)) return 0;
    if (b(28)) return s->call_active ? 3 : (s->alternate ? 4 : 2);
    if (b(29) && b(26)) return 0;
    if (b(29)) return 3;
    if (b(30) && !b(31)) return 4;
    if (b(33)) return 5;
    if (b(34) && !s->alternate) return 6;
    return 0;
}

void ScreenState(const uisvc::ScreenState& st) {
    SoftNotifAppl* s = S();
    const int c = ScreenClass(st);
    g_log.add("class " + std::to_string(c));
    if (c == 3 && !s->kind13_listed) {
        if (s->state == 1 && s->showing) Hide();
        s->state = 0;
        s->call_mode = 1;
        Show();
    } else if (c == 2) {
        if (s->mode4 && s->showing) Hide();
        if (s->call_mode) {
            Hide();
            ClearCallTime();
        }
        s->state = 1;
        s->call_mode = s->mode4 = 0;
        Show();
    } else if (c == 4) {
        if (s->call_mode) {
            Hide();
            ClearCallTime();
        }
        s->state = 0;
        s->call_mode = 0;
        s->mode4 = 1;
        Show();
    } else if (c == 6) {
    } else if (s->state == 1 || s->call_mode || s->mode4) {
        s->state = s->call_mode = s->mode4 = 0;
        Hide();
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocClass* cls = g_app.base.cls;
    std::memset(&g_app, 0, sizeof g_app);
    g_app.base.cls = cls;
    ooc_send_super(&SoftNotifAppl_Class, o, id, a1, a2, a3);
    g_app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    uisvc::register_service(o, static_cast<std::uint16_t>(a2), kSubscriptions);
    g_created = true;
    return ooc_ptr(o);
}

void FreeAll() {
    while (Notification* n = S()->head) {
        S()->head = n->next;
        uisvc::owner_release(n->owner);
        os_block_dealloc(n);
    }
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SoftNotifAppl* s = S();
    FreeAll();
    s->state = 2;
    s->call_active = s->call_mode = s->mode4 = s->showing = s->alternate = s->kind13_listed = 0;
    g_bringing_up = false;
    uisvc::send_event(o, kMainParentSlot, PANEL_OPEN_CHILD, ooc_ptr(o), ooc_ptr(&soft_notif_main_panel), 0);
    return 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    FreeAll();
    g_created = false;
    return ooc_send_super(&SoftNotifAppl_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t length = kmf_payload_available(payload);
    void* sender = reinterpret_cast<void*>(a1);
    const bool here = uisvc::from_this_device(sender);
    switch (key) {
        case 0x0E53: {
            PANEL_MSG_SERVICE m;
            if (!uisvc::read_request(payload, length, &m)) break;
            const auto* d = reinterpret_cast<const PANEL_DEFINITION*>(m.a1);
            switch (ps_get16(m.code)) {
                case 0x7320:
                    if (d) Add(sender, d, m.a2, m.a3);
                    break;
                case 0x7321: SetValue(sender, d, m.a2); break;
                case 0x7322: Remove(sender, d); break;
                case 0x009F: S()->alternate = 1; break;
                case 0x00A0: S()->alternate = 0; break;
                default: break;
            }
            break;
        }
        case 0x0E22:
            if (here && length >= sizeof(PANEL_MSG_HANDLE)) PanelOpened(ps_get32(payload + 4));
            break;
        case 0x0E2A:
            if (here && length >= sizeof(PANEL_MSG_NOTIFY)) {
                PANEL_MSG_NOTIFY m;
                std::memcpy(&m, payload, sizeof m);
                PanelNotified(ps_get16(m.code), ps_get32(m.handle));
            }
            break;
        case 0x0103:
        case 0x0104:
        case 0x0105:
        case 0x0109: uisvc::send_to_resource(o, 0x01, {0, 0x20}); break;
        case 0x0121: {
            uisvc::CallList list;
            if (uisvc::read_call_list(payload, length, &list)) {
                S()->call_active = list.count != 0 ? 1 : 0;
                S()->kind13_listed = list.kind_1_or_3 ? 1 : 0;
                g_log.add("call " + std::to_string(list.count) + " " + std::to_string(S()->kind13_listed));
            }
            break;
        }
        case 0x0E54: {
            uisvc::ScreenState st;
            if (uisvc::read_screen_state(payload, length, &st)) ScreenState(st);
            break;
        }
        default: break;
    }
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize}, {CL_START, Start}, {CL_MESSAGE_IN, MessageIn},
    {0, nullptr},
};

}  // namespace

const OocClass SoftNotifAppl_Class = {&SoftNotifAppl_Class, &ConnLayer_Class, kEvents, 4, sizeof(SoftNotifAppl),
                                      "SoftNotifAppl"};

const PANEL_DEFINITION soft_notif_main_panel = {nullptr, kMainMap, kMainPanelLayout};

const PANEL_DEFINITION* soft_notif_descriptor(std::uint8_t priority) {
    for (unsigned i = 0; i < SOFTNOTIF_TABLE_ROWS; ++i)
        if (kPriorities[i] == priority) return &kPanels[i];
    return nullptr;
}

std::uint8_t soft_notif_priority(const PANEL_DEFINITION* descriptor) {
    for (unsigned i = 0; i < SOFTNOTIF_TABLE_ROWS; ++i)
        if (&kPanels[i] == descriptor) return kPriorities[i];
    return 255;
}

void SoftNotifAppl_create(std::uint16_t object) {
    if (g_created) return;
    ooc_new(&SoftNotifAppl_Class, &g_app, object, 0);
}

void* SoftNotifAppl_object() { return g_created ? &g_app : nullptr; }

std::vector<std::string> SoftNotifAppl_log() { return g_log.lines(); }
void SoftNotifAppl_log_clear() { g_log.clear(); }
void SoftNotifAppl_log_hook_set(void (*hook)()) { g_log.hook_set(hook); }
std::vector<SoftNotifQueued> SoftNotifAppl_queue() {
    std::vector<SoftNotifQueued> out;
    for (Notification* n = g_app.head; n; n = n->next) out.push_back({n->priority, n->call_time, n->handle});
    return out;
}
std::vector<std::uint8_t> SoftNotifAppl_flags() {
    return {g_app.state, g_app.call_mode, g_app.mode4, g_app.showing, g_app.call_active, g_app.kind13_listed};
}
