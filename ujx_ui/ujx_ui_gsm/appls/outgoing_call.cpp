// "Outgoing call": the screen of an outgoing call until it makes progress,
// connects or ends, and its call register entry.
#include "outgoing_call.h"

#include <cstring>

#include "SimTrace.h"
#include "call_msg.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "indicator_app.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_server.h"
#include "pb_notes.h"
#include "text.h"
#include "ui_types.h"
#include "user_setting.h"
#include "wgt_anim.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"
#include "wgt_timer.h"

namespace {

constexpr std::uint8_t kPhonebookResource = 0x03;
constexpr std::uint8_t kStateControlResource = 0x15;
constexpr std::uint8_t kToneResource = 0x1F;
constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint8_t kAccessoryResource = 0x1C;
constexpr std::uint8_t kRegisterRequest = 0x0B;
constexpr std::uint8_t kRegisterDialled = 1;
constexpr std::uint8_t kSbNumber = 11, kSbName = 7, kSbDateTime = 19;
constexpr std::uint8_t kUserSettingHideNumber = 21;
constexpr std::uint8_t kNameTimerUser = 1;
constexpr std::uint8_t kEmergencyKind = 11;
constexpr std::uint16_t kEndKey = 0xE001;
constexpr std::uint16_t kChildTimer = 160;
constexpr std::uint16_t kLayout = 0x1E0;

constexpr std::uint16_t CallKey(std::uint8_t id) { return static_cast<std::uint16_t>(CALL_RESOURCE << 8 | id); }
constexpr std::uint16_t kKeyCallEnded = kStateControlResource << 8 | 0xC0;
constexpr std::uint16_t kKeyTimeAnswer = kTimeResource << 8 | 0x0B;
constexpr std::uint16_t kKeyToneAnswer = kToneResource << 8 | 0x05;

OutgoingCallApp g_app;
bool g_made = false;

OutgoingCallApp* A(void* o) { return static_cast<OutgoingCallApp*>(o); }

bool DataKind(std::uint8_t kind) { return kind == 1 || kind == 3 || kind == 8 || kind == 9; }

// ---- Panels ----

const ucs2_char kEmpty[] = {0};
constexpr std::uint16_t kCentred = 4;
const AttrWord kLabelAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kTimerAttrs[] = {5, attr_long(ATTR_TIMER_FIRST), 500, attr_long(ATTR_TIMER_REPEAT), 500};

#define SET_ITEM(item) \
    pa_head(item, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0
const PanelActionWord kSetNumber[] = {SET_ITEM(OUTGOING_ITEM_NUMBER)};
const PanelActionWord kSetGraphic[] = {SET_ITEM(OUTGOING_ITEM_GRAPHIC)};
const PanelActionWord kSetCalling[] = {SET_ITEM(OUTGOING_ITEM_CALLING)};
const PanelActionWord kSetStatus[] = {SET_ITEM(OUTGOING_ITEM_STATUS)};
const PanelActionWord kTimerStart[] = {pa_head(kChildTimer, TIMER_START, PA_LAST | PA_NONE)};
const PanelActionWord kAnimate[] = {pa_head(PA_NOTIFY, OUTGOING_NTF_ANIMATE, PA_LAST | PA_NONE)};
const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, OUTGOING_NTF_END, PA_LAST | PA_NONE)};
const PanelActionWord kDtmfStop[] = {pa_head(PA_NOTIFY, OUTGOING_NTF_DTMF_STOP, PA_LAST | PA_NONE)};
// The DTMF keys: each press gives 344 with its character.
constexpr char kDtmfKeys[] = "0123456789*#";
constexpr PanelActionWord kDtmfHead = pa_head(PA_NOTIFY, OUTGOING_NTF_DTMF_START, PA_LAST | PA_ONE);
const PanelActionWord kDtmf[12][2] = {
    {kDtmfHead, '0'}, {kDtmfHead, '1'}, {kDtmfHead, '2'}, {kDtmfHead, '3'}, {kDtmfHead, '4'}, {kDtmfHead, '5'},
    {kDtmfHead, '6'}, {kDtmfHead, '7'}, {kDtmfHead, '8'}, {kDtmfHead, '9'}, {kDtmfHead, '*'}, {kDtmfHead, '#'},
};
#define DTMF_KEY(i)                                                                             \
    {static_cast<std::uint16_t>(kDtmfKeys[i] | UI_KEY_PRESS), UI_KIND_EVENT, kDtmf[i]},         \
        {static_cast<std::uint16_t>(kDtmfKeys[i] | UI_KEY_RELEASE), UI_KIND_EVENT, kDtmfStop},

const PANEL_MAP_ENTRY kMap[] = {
    {8, UI_KIND_INTERNAL, kTimerStart},
    {OUTGOING_ITEM_NUMBER, UI_KIND_COMMAND, kSetNumber},
    {OUTGOING_ITEM_GRAPHIC, UI_KIND_COMMAND, kSetGraphic},
    {OUTGOING_ITEM_CALLING, UI_KIND_COMMAND, kSetCalling},
    {OUTGOING_ITEM_STATUS, UI_KIND_COMMAND, kSetStatus},
    {TIMER_NOTIFY_FIRST, kChildTimer, kAnimate},
    {TIMER_NOTIFY_REPEAT, kChildTimer, kAnimate},
    DTMF_KEY(0) DTMF_KEY(1) DTMF_KEY(2) DTMF_KEY(3) DTMF_KEY(4) DTMF_KEY(5)
    DTMF_KEY(6) DTMF_KEY(7) DTMF_KEY(8) DTMF_KEY(9) DTMF_KEY(10) DTMF_KEY(11)
    {kEndKey | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

constexpr std::uint16_t kZoneCalling = 0x01, kZoneNumber = 0x02, kZoneGraphic = 0x03, kZoneSoftKey = 25;
const PANEL_CHILD_ENTRY kNumberChildren[] = {
    {OUTGOING_ITEM_CALLING, 0, &LabelWidget_Class.base, kZoneCalling, 0, kLabelAttrs, nullptr, 0},
    {OUTGOING_ITEM_NUMBER, 0, &LabelWidget_Class.base, kZoneNumber, 0, kLabelAttrs, nullptr, 0},
    {OUTGOING_ITEM_STATUS, 0, &LabelWidget_Class.base, kZoneSoftKey, 0, kLabelAttrs, nullptr, 0},
    {kChildTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kTimerAttrs, nullptr, 0},
};
const PANEL_CHILD_ENTRY kNameChildren[] = {
    {OUTGOING_ITEM_CALLING, 0, &LabelWidget_Class.base, kZoneCalling, 0, kLabelAttrs, nullptr, 0},
    {OUTGOING_ITEM_NUMBER, 0, &LabelWidget_Class.base, kZoneNumber, 0, kLabelAttrs, nullptr, 0},
    {OUTGOING_ITEM_GRAPHIC, 0, &AnimationWidget_Class.base, kZoneGraphic, 0, nullptr, nullptr, 0},
    {OUTGOING_ITEM_STATUS, 0, &LabelWidget_Class.base, kZoneSoftKey, 0, kLabelAttrs, nullptr, 0},
    {kChildTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kTimerAttrs, nullptr, 0},
};
const PANEL_CHILD_ENTRY kEmergencyChildren[] = {
    {OUTGOING_ITEM_CALLING, 0, &LabelWidget_Class.base, kZoneCalling, 0, kLabelAttrs, nullptr, 0},
    {OUTGOING_ITEM_STATUS, 0, &LabelWidget_Class.base, kZoneSoftKey, 0, kLabelAttrs, nullptr, 0},
    {kChildTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kTimerAttrs, nullptr, 0},
};

// ---- Texts ----

ucs2_char* Copy(const ucs2_char* s, std::uint32_t n) {
    auto* c = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!c) return nullptr;
    if (n) std::memcpy(c, s, n * sizeof(ucs2_char));
    c[n] = 0;
    return c;
}
ucs2_char* CopyZ(const ucs2_char* s) { return s ? Copy(s, ucs2_strlen(s)) : nullptr; }
void Free(ucs2_char*& s) {
    if (s) os_block_dealloc(s);
    s = nullptr;
}

void InfoFree(OutgoingCallApp* a) {
    OutgoingCallInfo* i = a->info;
    if (!i) return;
    Free(i->number);
    Free(i->calling);
    Free(i->post_dial);
    Free(i->prefix);
    Free(i->name);
    os_block_dealloc(i);
    a->info = nullptr;
}

std::uint32_t BaseCallingLength() {
    const ucs2_char* t = text_get(TEXT_ID(OUTGOING_CALLING_TEXT), text_current_language);
    return t ? ucs2_strlen(t) : 0;
}

// Text 1992 with room for three dots.
ucs2_char* CallingText() {
    const ucs2_char* t = text_get(TEXT_ID(OUTGOING_CALLING_TEXT), text_current_language);
    const std::uint32_t n = t ? ucs2_strlen(t) : 0;
    auto* c = static_cast<ucs2_char*>(os_block_alloc((n + 4) * sizeof(ucs2_char)));
    if (!c) return nullptr;
    if (n) std::memcpy(c, t, n * sizeof(ucs2_char));
    c[n] = 0;
    return c;
}

// ---- Sending ----

void Send(void* from, std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (!m) return;
    std::memcpy(m, bytes, length);
    CM_ComMgr_SendToResource(resource, from, m);
}

void SendCall(OutgoingCallApp* a, const std::uint8_t* bytes, std::uint32_t length) {
    if (std::uint8_t* m = call_msg_pack1(length, bytes)) CM_ComMgr_SendToResource(CALL_RESOURCE, a, m);
}

void AccessoryAudio(OutgoingCallApp* a, std::uint8_t on) {
    const std::uint8_t m[] = {0, 0x16, on, 0};
    Send(a, kAccessoryResource, m, sizeof m);
}

void Command(OutgoingCallApp* a, std::uint16_t item, std::uint16_t property, OocWord value) {
    ooc_send(a, PANELAPP_COMMAND, item, property, value);
}

void TimerDelete(OutgoingCallApp* a) {
    if (a->timer) CM_Timer_Delete(a->timer);
    a->timer = 0;
}

// ---- The call register ----

// The date and time sub-block of the time server's answer.
kmf_sb_node* DateTime(const std::uint8_t* p, std::uint32_t n) {
    OutgoingDateTime t{};
    if (!outgoing_time_answer_read(p, n, &t)) return nullptr;
    kmf_sb_node* sb = kmf_sb_new(kSbDateTime);
    if (!sb) return nullptr;
    std::uint8_t* b = kmf_sb_bytes(sb);
    std::memcpy(b + 4, &t.year, sizeof t.year);
    b[6] = t.month;
    b[7] = t.day;
    b[8] = t.hour;
    b[9] = t.minute;
    b[10] = t.second;
    return sb;
}

// Prefix, number and post-dial string, at most 48 characters in all.
ucs2_char* RegisterNumber(const OutgoingCallInfo* i) {
    ucs2_char* s = static_cast<ucs2_char*>(os_block_alloc((OUTGOING_REGISTER_NUMBER_MAX + 1) * sizeof(ucs2_char)));
    if (!s) return nullptr;
    std::uint32_t n = 0;
    for (const ucs2_char* part : {static_cast<const ucs2_char*>(i->prefix), static_cast<const ucs2_char*>(i->number),
                                  static_cast<const ucs2_char*>(i->post_dial)}) {
        for (; part && *part && n < OUTGOING_REGISTER_NUMBER_MAX; ++part) s[n++] = *part;
    }
    s[n] = 0;
    return s;
}

void RegisterWrite(OutgoingCallApp* a, const std::uint8_t* answer, std::uint32_t length) {
    OutgoingCallInfo* i = a->info;
    kmf_msg_node* msg = i ? kmf_msg_node_new(kRegisterRequest) : nullptr;
    kmf_sb_node* seq = msg ? kmf_sb_seq_new() : nullptr;
    ucs2_char* number = seq ? RegisterNumber(i) : nullptr;
    if (number) {
        kmf_sb_bytes(seq)[5] = kRegisterDialled;
        const std::uint16_t location = 0xFFFF;
        std::memcpy(kmf_sb_bytes(seq) + 6, &location, sizeof location);
        bool ok = pb_sb_number_to_seq(number, i->name_type, seq, 0);
        if (ok && i->name && i->name[0]) ok = pb_sb_name_to_seq(i->name, seq, 0);
        if (ok && answer) {
            if (kmf_sb_node* when = DateTime(answer, length)) kmf_sb_seq_append(seq, when);
        }
        kmf_sb_append(msg, seq);
        seq = nullptr;
        std::uint8_t* payload = nullptr;
        if (ok && kmf_msg_build(msg, &payload) && payload) CM_ComMgr_SendToResource(kPhonebookResource, a, payload);
    }
    if (number) os_block_dealloc(number);
    if (seq) kmf_sb_seq_free(seq);
    if (msg) kmf_msg_node_free(msg);
    InfoFree(a);
    a->state = OUTGOING_IDLE;
    a->call_id = 0;
}

// ---- Steps ----

void InfoEnd(OutgoingCallApp* a) {
    a->call_id = 0;
    TimerDelete(a);
    if (a->info && a->info->number) {
        a->state = OUTGOING_WAIT_TIME;
        const std::uint8_t request[] = {0, 0x0A, 0, 0};
        std::uint8_t* m = CM_KMFMes_Alloc(sizeof request);
        if (m) std::memcpy(m, request, sizeof request);
        // Without a time server the entry goes without its date and time.
        if (!m || CM_ComMgr_SendToResource(kTimeResource, a, m) < 0) RegisterWrite(a, nullptr, 0);
        return;
    }
    InfoFree(a);
    a->state = OUTGOING_IDLE;
}

bool Shown(const OutgoingCallApp* a) {
    return a->state == OUTGOING_NUMBER_SHOWN || a->state == OUTGOING_NAME_SHOWN ||
           a->state == OUTGOING_EMERGENCY_SHOWN;
}
bool OnScreen(const OutgoingCallApp* a) { return a->state >= OUTGOING_NUMBER_SHOWN && a->state <= OUTGOING_EMERGENCY_SHOWN; }

void Leave(OutgoingCallApp* a) {
    if (Shown(a)) {
        ooc_send(a, PANELAPP_COMMAND, 157, 0, 25);
        ooc_send0(a, PANELAPP_CLOSE);
    }
    InfoEnd(a);
}

void Start(OutgoingCallApp* a, const std::uint8_t* p, std::uint32_t n) {
    CallMsgRecord msg{};
    CallSbRecord sb{};
    if (!call_msg_unpack1(p, n, &msg, 0, &sb)) {
        SimTraceWrite("Outgoing call: an initiated call indication that does not unpack dropped\n");
        return;
    }
    const CallMsgIncoming& m = msg.incoming;
    auto* i = static_cast<OutgoingCallInfo*>(os_block_alloc(sizeof(OutgoingCallInfo)));
    if (!i) {
        call_msg_texts_free(&msg);
        call_sb_texts_free(&sb);
        return;
    }
    std::memset(i, 0, sizeof *i);
    a->info = i;
    const std::uint8_t tone[] = {0, 0x04, 0, 0, 24, 0, 0, 0};
    Send(a, kToneResource, tone, sizeof tone);
    if (void* common = PanelServer_local_object(DIAL_GSM_COMMON_OBJECT))
        i->prefix = CopyZ(ooc_as<const ucs2_char>(ooc_send0(common, DIAL_COMMON_CLIR_PREFIX)));
    a->call_id = m.call_id;
    i->calling = CallingText();
    std::uint8_t hide = 0;
    const bool hidden = m.call_mode == 1 && user_setting_get(kUserSettingHideNumber, 0, &hide) == 0 && hide == 1;
    if (!hidden && m.first && m.first_length) i->number = Copy(m.first, m.first_length);
    if (m.second && m.second_length) i->post_dial = Copy(m.second, m.second_length);
    i->call_kind = m.call_mode;
    const bool named = sb.head.id == CALL_SB_NAME && sb.name.name && sb.name.name_length;
    i->name_type = sb.head.id == CALL_SB_NAME ? sb.name.name_attribute : 1;
    if (m.call_mode == kEmergencyKind) {
        a->state = OUTGOING_WAIT_STATUS_EMERGENCY;
    } else {
        a->state = OUTGOING_WAIT_STATUS;
        if (named) i->name = Copy(sb.name.name, sb.name.name_length);
    }
    call_msg_texts_free(&msg);
    call_sb_texts_free(&sb);
    const std::uint8_t status[] = {0, CALL_STATUS_REQ};
    SendCall(a, status, sizeof status);
    if (!DataKind(i->call_kind)) AccessoryAudio(a, 1);
}

void Status(OutgoingCallApp* a, const std::uint8_t* p, std::uint32_t n) {
    const bool waiting = a->state == OUTGOING_WAIT_STATUS || a->state == OUTGOING_WAIT_STATUS_EMERGENCY;
    if (!waiting || !a->info || n < 3) return;
    OutgoingCallInfo* i = a->info;
    i->status = TEXT_ID(p[2] != 0 && DataKind(i->call_kind) ? OUTGOING_STATUS_TEXT_DATA : OUTGOING_STATUS_TEXT);
    if (a->state == OUTGOING_WAIT_STATUS_EMERGENCY) {
        a->state = OUTGOING_EMERGENCY_SHOWN;
        ooc_send(a, PANELAPP_OPEN, ooc_ptr(&outgoing_emergency_panel), 1, 7);
    } else if (a->state == OUTGOING_WAIT_STATUS) {
        a->state = OUTGOING_NUMBER_SHOWN;
        ooc_send(a, PANELAPP_OPEN, ooc_ptr(&outgoing_number_panel), 1, 0);
        if (i->name) {
            a->timer = CM_Timer_Create(0, kNameTimerUser, a);
            if (a->timer) CM_Timer_Start(a->timer, OUTGOING_NAME_TICKS);
        }
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord Opened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord Closed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

OocWord Timer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    OutgoingCallApp* a = A(o);
    if (a->state != OUTGOING_NUMBER_SHOWN || static_cast<std::uint8_t>(a2) != kNameTimerUser ||
        static_cast<std::uint32_t>(a1) != a->timer)
        return 0;
    a->state = OUTGOING_NAME_SHOWN;
    TimerDelete(a);
    ooc_send0(a, PANELAPP_CLOSE);
    return 0;
}

OocWord Notice(void*, std::uint16_t, OocWord a1, OocWord, OocWord) { return a1; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified}, {PANELAPP_CLOSED, Closed}, {CM_TIMER_EXPIRY, Timer},
    {CL_LIFECYCLE, Notice}, {0, nullptr},
};

}  // namespace

const OocClass OutgoingCall_Class = {&OutgoingCall_Class, &PanelApp_Class, kEvents, 7, sizeof(OutgoingCallApp),
                                     "Outgoing call"};

namespace {

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&OutgoingCall_Class, o, id, a1, a2, a3);
    OutgoingCallApp* a = A(o);
    a->state = OUTGOING_IDLE;
    a->info = nullptr;
    a->timer = 0;
    a->call_id = 0;
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    OutgoingCallApp* a = A(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    const bool forId = n >= 3 && a->info && p[2] == a->call_id;
    switch (key) {
        case CallKey(CALL_CREATE_INITIATED_IND):
            if (a->state == OUTGOING_IDLE) Start(a, p, n);
            break;
        case CallKey(CALL_STATUS_RESP): Status(a, p, n); break;
        case CallKey(CALL_ALERTING_IND):
        case CallKey(CALL_CONNECTED_IND):
            if (OnScreen(a)) Leave(a);
            break;
        case CallKey(CALL_TERMINATED_RESP):
        case CallKey(CALL_RELEASE_RESP):
        case CallKey(CALL_RELEASING_IND):
            if (OnScreen(a) && forId) Leave(a);
            break;
        case kKeyCallEnded:
            if (n >= 3 && p[2] == 0 && a->state != OUTGOING_IDLE) {
                if (a->info && !DataKind(a->info->call_kind)) AccessoryAudio(a, 0);
                if (OnScreen(a)) Leave(a);
            }
            break;
        case kKeyTimeAnswer:
            if (a->state == OUTGOING_WAIT_TIME) RegisterWrite(a, p, n);
            break;
        case kKeyToneAnswer: break;
        default: return ooc_send_super(&OutgoingCall_Class, o, id, a1, a2, a3);
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    OutgoingCallApp* a = A(o);
    OutgoingCallInfo* i = a->info;
    // The screen ended while its panel was on its way.
    if (!Shown(a) || !i) {
        ooc_send0(a, PANELAPP_CLOSE);
        return 0;
    }
    if (a->state == OUTGOING_NUMBER_SHOWN) {
        Command(a, OUTGOING_ITEM_NUMBER, ATTR_TEXT, ooc_ptr(i->number ? i->number : kEmpty));
        Command(a, OUTGOING_ITEM_NUMBER, ATTR_TEXT_FONTSPEC, 0);
        Command(a, OUTGOING_ITEM_NUMBER, 0xC01C, 1);
        Command(a, OUTGOING_ITEM_NUMBER, ATTR_TEXT_VIEW_OPTION, 1);
    } else if (a->state == OUTGOING_NAME_SHOWN) {
        Command(a, OUTGOING_ITEM_NUMBER, ATTR_TEXT, ooc_ptr(i->name ? i->name : kEmpty));
        Command(a, OUTGOING_ITEM_GRAPHIC, ATTR_ANIM_ID, outgoing_name_graphic(i->name_type, i->call_kind));
        Command(a, OUTGOING_ITEM_NUMBER, ATTR_TEXT_FONTSPEC, 0);
    }
    ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(indicator_ss_progress()), 0, 0);
    Command(a, OUTGOING_ITEM_STATUS, ATTR_TEXT, ooc_ptr(i->status ? i->status : kEmpty));
    Command(a, OUTGOING_ITEM_CALLING, ATTR_TEXT, ooc_ptr(i->calling ? i->calling : kEmpty));
    Command(a, OUTGOING_ITEM_CALLING, ATTR_TEXT_FONTSPEC, 0);
    return 0;
}

void Animate(OutgoingCallApp* a) {
    OutgoingCallInfo* i = a->info;
    if (!i || !i->calling) return;
    const std::uint32_t base = BaseCallingLength();
    const std::uint32_t n = ucs2_strlen(i->calling);
    if (n >= base + 3) {
        i->calling[base] = 0;
    } else {
        i->calling[n] = '.';
        i->calling[n + 1] = 0;
    }
    Command(a, OUTGOING_ITEM_CALLING, ATTR_TEXT, ooc_ptr(i->calling));
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&OutgoingCall_Class, o, id, a1, a2, a3);
    OutgoingCallApp* a = A(o);
    switch (static_cast<std::uint16_t>(a1)) {
        case OUTGOING_NTF_END: {
            const std::uint8_t request[] = {0, CALL_RELEASE_REQ, a->call_id, 0x85};
            SendCall(a, request, sizeof request);
            TimerDelete(a);
            break;
        }
        case OUTGOING_NTF_ANIMATE: Animate(a); break;
        case OUTGOING_NTF_DTMF_STOP: {
            const std::uint8_t request[] = {0, CALL_DTMF_TONE_STOP_REQ};
            SendCall(a, request, sizeof request);
            break;
        }
        case OUTGOING_NTF_DTMF_START: {
            const std::uint8_t request[] = {0, CALL_DTMF_TONE_START_REQ, static_cast<std::uint8_t>(a2)};
            SendCall(a, request, sizeof request);
            break;
        }
        default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    OutgoingCallApp* a = A(o);
    if (a->state == OUTGOING_NAME_SHOWN) ooc_send(a, PANELAPP_OPEN, ooc_ptr(&outgoing_name_panel), 1, 0);
    ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(indicator_ss_progress()), 0, 0);
    return 0;
}

}  // namespace

const PANEL_DEFINITION outgoing_number_panel = {kNumberChildren, kMap, kLayout};
const PANEL_DEFINITION outgoing_name_panel = {kNameChildren, kMap, kLayout};
const PANEL_DEFINITION outgoing_emergency_panel = {kEmergencyChildren, kMap, kLayout};

bool outgoing_time_answer_read(const std::uint8_t* p, std::uint32_t n, OutgoingDateTime* out) {
    if (!p || !out || n < 19 || p[2] != 1 || p[18] != 1) return false;
    for (std::uint32_t at = 4; at + 2 <= n;) {
        const std::uint8_t id = p[at], length = p[at + 1];
        if (length < 2 || length > n - at) return false;
        if (id == 1) {
            if (length < 11) return false;
            *out = OutgoingDateTime{};
            if (p[at + 3] == 3) {
                out->year = static_cast<std::uint16_t>(p[at + 4] << 8 | p[at + 5]);
                out->month = p[at + 6];
                out->day = p[at + 7];
            }
            out->hour = p[at + 8];
            out->minute = p[at + 9];
            out->second = p[at + 10];
            return true;
        }
        at += length;
    }
    return false;
}


std::uint32_t outgoing_name_graphic(std::uint8_t name_type, std::uint8_t call_kind) {
    switch (name_type) {
        case 2: return 0x80000099;
        case 3: return 0x8000009B;
        case 4: return 0x80000097;
        case 5: return 0x80000094;
        case 6: return 0x800000A0;
        case 10: return 0x8000009E;
        default: break;
    }
    if (call_kind >= 1 && call_kind <= 4) return 0x8000004A;
    if (call_kind >= 8 && call_kind <= 10) return 0x8000004D;
    return 0x8000009E;
}

void outgoing_call_create(std::uint16_t object) {
    if (g_made && CM_ComMgr_Record(&g_app)) return;
    std::memset(&g_app, 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&OutgoingCall_Class, &g_app, 0, 0);
    if (CM_ComMgr_Register(&g_app, object, 0) == 0) return;
    static const std::uint16_t kKeys[] = {
        0xFFFF,
        CallKey(CALL_RELEASE_RESP),
        CallKey(CALL_TERMINATED_RESP),
        CallKey(CALL_CREATE_INITIATED_IND),
        CallKey(CALL_RELEASING_IND),
        CallKey(CALL_ALERTING_IND),
        CallKey(CALL_CONNECTED_IND),
        CallKey(CALL_STATUS_RESP),
        kKeyCallEnded,
        0};
    static const std::uint16_t* const kSubscriptions[] = {kKeys, nullptr};
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
    g_made = true;
}

OutgoingCallApp* outgoing_call_instance() { return g_made ? &g_app : nullptr; }
