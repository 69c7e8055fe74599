#include "InCallApp.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

InCallApp g_app;
bool g_created = false;

std::mutex g_heard_lock;
std::vector<std::vector<std::uint8_t>> g_heard;

// The last indications only: the emulator may run many calls.
constexpr std::size_t kHeardKept = 256;

void Hear(const std::uint8_t* p, std::uint32_t n) {
    std::lock_guard<std::mutex> lock(g_heard_lock);
    if (g_heard.size() >= kHeardKept) g_heard.erase(g_heard.begin());
    g_heard.emplace_back(p, p + n);
}

InCallApp* A(void* o) { return static_cast<InCallApp*>(o); }

constexpr std::uint16_t Key(std::uint8_t id) { return static_cast<std::uint16_t>(CALL_RESOURCE << 8 | id); }

// ---- The panel ----

// The number on the first line, the status on the value line below it.
constexpr std::uint16_t kLayout = 0x1C0;
constexpr std::uint16_t kNumberZone = 0x01, kStatusZone = 0x02;
constexpr std::uint16_t kCmdNumber = 1, kCmdStatus = 2;
constexpr std::uint16_t kNtfEnd = 1;
constexpr std::uint16_t kCentred = 4;

const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, kNtfEnd, PA_LAST | PA_NONE)};
// A command's first value becomes the widget's text.
const PanelActionWord kSetNumber[] = {
    pa_head(INCALL_APP_NUMBER, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PanelActionWord kSetStatus[] = {
    pa_head(INCALL_APP_STATUS, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};

const PANEL_MAP_ENTRY kMap[] = {
    {kCmdNumber, UI_KIND_COMMAND, kSetNumber},
    {kCmdStatus, UI_KIND_COMMAND, kSetStatus},
    {INCALL_APP_END_KEY | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const ucs2_char kCalling[] = {'C', 'a', 'l', 'l', 'i', 'n', 'g', 0};
const ucs2_char kConnected[] = {'C', 'o', 'n', 'n', 'e', 'c', 't', 'e', 'd', 0};
const AttrWord kNumberAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kStatusAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kCalling), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {INCALL_APP_NUMBER, 0, &LabelWidget_Class.base, kNumberZone, 0, kNumberAttrs, nullptr, 0},
    {INCALL_APP_STATUS, 0, &LabelWidget_Class.base, kStatusZone | PANEL_ZONE_LAST, 0, kStatusAttrs, nullptr, 0},
};

// ---- Steps ----

void Show(InCallApp* a) {
    if (a->state != INCALL_APP_OPEN) return;
    ooc_send(a, PANELAPP_COMMAND, kCmdNumber, ooc_ptr(a->number), 0);
    ooc_send(a, PANELAPP_COMMAND, kCmdStatus, ooc_ptr(a->connected ? kConnected : kCalling), 0);
}

void Open(InCallApp* a) {
    switch (a->state) {
        case INCALL_APP_CLOSED:
            a->state = INCALL_APP_OPENING;
            ooc_send(a, PANELAPP_OPEN, ooc_ptr(&incall_app_panel), 1, 0);
            break;
        case INCALL_APP_OPENING: a->close_opened = 0; break;
        case INCALL_APP_CLOSING: a->reopen = 1; break;
        default: Show(a); break;
    }
}

void Close(InCallApp* a) {
    a->reopen = 0;
    switch (a->state) {
        case INCALL_APP_OPEN:
            a->state = INCALL_APP_CLOSING;
            ooc_send0(a, PANELAPP_CLOSE);
            break;
        case INCALL_APP_OPENING: a->close_opened = 1; break;
        default: break;
    }
}

void Send(InCallApp* a, const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = call_msg_pack1(length, bytes);
    if (m) CM_ComMgr_SendToResource(CALL_RESOURCE, a, m);
}

void AskStatus(InCallApp* a) {
    a->transaction = static_cast<std::uint8_t>(a->transaction + 1);
    const CallMsgHead request{a->transaction, CALL_STATUS_REQ};
    Send(a, &request.transaction, sizeof request);
}

void EndCalls(InCallApp* a) {
    const std::uint8_t request[] = {0, CALL_RELEASE_REQ, CALL_ID_ALL, 0};
    Send(a, request, sizeof request);
}

// The status answer: {transaction, 0x21, k, 0xFF, k status sub-blocks}. A
// count the payload does not hold is taken as far as the sub-blocks go.
void StatusAnswer(InCallApp* a, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4) return;
    const std::uint32_t count = p[2];
    CallSbStatus first{};
    const bool listed = count > 0 && n >= 4 + sizeof first;
    if (listed) std::memcpy(&first, p + 4, sizeof first);
    if (!listed || first.id != CALL_SB_STATUS || first.length != CALL_SB_STATUS_LEN) {
        if (count == 0) Close(a);
        return;
    }
    const std::uint32_t units = first.number_length < CALL_SB_STATUS_NUMBER_MAX ? first.number_length
                                                                               : CALL_SB_STATUS_NUMBER_MAX;
    std::memcpy(a->number, first.number, units * sizeof(ucs2_char));
    a->number[units] = 0;
    a->connected = first.state == INCALL_APP_STATE_CONNECTED;
    Open(a);
}

bool IsCallIndication(std::uint16_t key) {
    switch (key) {
        case Key(CALL_ALERTING_IND): case Key(CALL_CONNECTED_IND): case Key(CALL_TERMINATED_RESP):
        case Key(CALL_INCOMING_IND): case Key(CALL_RELEASE_RESP): case Key(CALL_RELEASE_IND):
        case Key(CALL_SERVER_STATUS_IND): case Key(CALL_CREATE_INITIATED_IND): case Key(CALL_RELEASING_IND):
            return true;
        default:
            return false;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&InCallApp_Class, o, id, a1, a2, a3);
    InCallApp* a = A(o);
    a->state = INCALL_APP_CLOSED;
    a->reopen = a->close_opened = a->transaction = a->connected = 0;
    std::memset(a->number, 0, sizeof a->number);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!p || (key >> 8) != CALL_RESOURCE) return ooc_send_super(&InCallApp_Class, o, id, a1, a2, a3);
    const std::uint32_t n = kmf_payload_available(p);
    if (key == Key(CALL_STATUS_RESP)) {
        StatusAnswer(A(o), p, n);
    } else if (IsCallIndication(key)) {
        Hear(p, n);
        AskStatus(A(o));
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InCallApp* a = A(o);
    if (a->state != INCALL_APP_OPENING) return 0;
    if (a->close_opened) {
        a->close_opened = 0;
        a->state = INCALL_APP_CLOSING;
        ooc_send0(a, PANELAPP_CLOSE);
        return 0;
    }
    a->state = INCALL_APP_OPEN;
    Show(a);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&InCallApp_Class, o, id, a1, a2, a3);
    if (static_cast<std::uint16_t>(a1) == kNtfEnd && A(o)->state == INCALL_APP_OPEN) EndCalls(A(o));
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InCallApp* a = A(o);
    a->close_opened = 0;
    a->state = INCALL_APP_CLOSED;
    if (a->reopen) {
        a->reopen = 0;
        Open(a);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified}, {PANELAPP_CLOSED, Closed}, {0, nullptr},
};

const std::uint16_t kIndicationKeys[] = {
    0xFFFF, Key(CALL_ALERTING_IND), Key(CALL_CONNECTED_IND), Key(CALL_TERMINATED_RESP), Key(CALL_INCOMING_IND),
    Key(CALL_RELEASE_RESP), Key(CALL_RELEASE_IND), Key(CALL_SERVER_STATUS_IND), Key(CALL_CREATE_INITIATED_IND),
    Key(CALL_RELEASING_IND), 0};
const std::uint16_t* const kSubscriptions[] = {kIndicationKeys, nullptr};

}  // namespace

const OocClass InCallApp_Class = {&InCallApp_Class, &PanelApp_Class, kEvents, 5, sizeof(InCallApp), "InCallApp"};

const PANEL_DEFINITION incall_app_panel = {kChildren, kMap, kLayout};

void incall_app_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(&g_app, 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&InCallApp_Class, &g_app, 0, 0);
    if (CM_ComMgr_Register(&g_app, object, 0) == 0) return;
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

InCallApp* incall_app_instance() { return g_created ? &g_app : nullptr; }

std::vector<std::vector<std::uint8_t>> incall_app_heard() {
    std::lock_guard<std::mutex> lock(g_heard_lock);
    return g_heard;
}

void incall_app_heard_reset() {
    std::lock_guard<std::mutex> lock(g_heard_lock);
    g_heard.clear();
}
