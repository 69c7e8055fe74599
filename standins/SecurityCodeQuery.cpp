#include "SecurityCodeQuery.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"
#include "zn.h"

namespace {

SecurityCodeQuery g_query;
bool g_created = false;

SecurityCodeQuery* Q(void* o) { return static_cast<SecurityCodeQuery*>(o); }

constexpr std::uint16_t kKeySimIndication = SECURITY_CODE_QUERY_SIM_RESOURCE << 8 | 0xEF;
constexpr std::uint16_t kKeyVerifyAnswer = SECURITY_CODE_QUERY_SIM_RESOURCE << 8 | SECURITY_CODE_QUERY_VERIFY_RESP;
// {0, 0xEF, 5 (server state), 0x27 (state changed), 3 (PIN required)}.
constexpr std::uint8_t kPinRequired[] = {0, 0xEF, 5, 0x27, 3};
constexpr std::uint8_t kServiceTypePin = 0x01;

// ---- The code panel ----

// The common dialogs' prompt and value layout: the prompt in zone 0x01, the
// code on the value line 0x02, the left soft key in zone 21 and an empty
// right one in zone 25 (over the soft key of what lies behind).
constexpr std::uint16_t kLayout = 0x1C0;
constexpr std::uint16_t kPromptZone = 0x01, kCodeZone = 0x02, kSoftKeyZone = 21, kRightSoftKeyZone = 25;
constexpr std::uint16_t kCmdCode = 1;
constexpr std::uint16_t kNtfDigit = 1, kNtfConfirm = 2;
constexpr std::uint16_t kCentred = 4;

#define DIGIT(c) const PanelActionWord kDigit##c[] = {pa_head(PA_NOTIFY, kNtfDigit, PA_LAST | PA_ONE), '0' + c};
DIGIT(0) DIGIT(1) DIGIT(2) DIGIT(3) DIGIT(4) DIGIT(5) DIGIT(6) DIGIT(7) DIGIT(8) DIGIT(9)
#undef DIGIT
const PanelActionWord kConfirm[] = {pa_head(PA_NOTIFY, kNtfConfirm, PA_LAST | PA_NONE)};
// The other keys of the keypad and the right soft key go nowhere while the
// entry is open: nothing behind it takes them.
const PanelActionWord kSwallow[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
// The command's first value becomes the code widget's text.
const PanelActionWord kSetCode[] = {
    pa_head(SECURITY_CODE_QUERY_CODE, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};

#define KEY(c) {static_cast<std::uint16_t>(('0' + c) | UI_KEY_PRESS), UI_KIND_EVENT, kDigit##c}
const PANEL_MAP_ENTRY kMap[] = {
    {kCmdCode, UI_KIND_COMMAND, kSetCode},
    KEY(0), KEY(1), KEY(2), KEY(3), KEY(4), KEY(5), KEY(6), KEY(7), KEY(8), KEY(9),
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kConfirm},
    {'*' | UI_KEY_PRESS, UI_KIND_EVENT, kSwallow},
    {'#' | UI_KEY_PRESS, UI_KIND_EVENT, kSwallow},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kSwallow},
    {0, 0, nullptr},
};
#undef KEY

const ucs2_char kStars[] = {'*', '*', '*', '*', '*', '*', '*', '*', 0};
static_assert(sizeof kStars / sizeof kStars[0] == SECURITY_CODE_QUERY_MAX_DIGITS + 1);
const ucs2_char kEmpty[] = {0};
const ucs2_char kOk[] = {'O', 'K', 0};
const AttrWord kPromptAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(SECURITY_CODE_QUERY_PROMPT_TEXT)),
                                 attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kCodeAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty),
                               attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kSoftKeyAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kOk)};
const AttrWord kRightSoftKeyAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {SECURITY_CODE_QUERY_PROMPT, 0, &LabelWidget_Class.base, kPromptZone, 0, kPromptAttrs, nullptr, 0},
    {SECURITY_CODE_QUERY_CODE, 0, &LabelWidget_Class.base, kCodeZone, 0, kCodeAttrs, nullptr, 0},
    {SECURITY_CODE_QUERY_SOFT_KEY, 0, &ButtonWidget_Class.base, kSoftKeyZone, 0, kSoftKeyAttrs, nullptr, 0},
    {SECURITY_CODE_QUERY_RIGHT_SOFT_KEY, 0, &ButtonWidget_Class.base, kRightSoftKeyZone | PANEL_ZONE_LAST, 0,
     kRightSoftKeyAttrs, nullptr, 0},
};

// ---- Steps ----

void Wipe(SecurityCodeQuery* q) {
    std::memset(q->digits, 0, sizeof q->digits);
    q->count = 0;
}

// The masked code: one '*' for each digit.
void ShowCode(SecurityCodeQuery* q) {
    if (q->state != SECURITY_CODE_QUERY_OPEN) return;
    ooc_send(q, PANELAPP_COMMAND, kCmdCode, ooc_ptr(kStars + SECURITY_CODE_QUERY_MAX_DIGITS - q->count), 0);
}

void Open(SecurityCodeQuery* q) {
    switch (q->state) {
        case SECURITY_CODE_QUERY_CLOSED:
            Wipe(q);
            q->waiting = 0;
            q->state = SECURITY_CODE_QUERY_OPENING;
            ooc_send(q, PANELAPP_OPEN, ooc_ptr(&security_code_query_panel), 1, 0);
            break;
        case SECURITY_CODE_QUERY_OPENING: q->close_opened = 0; break;
        case SECURITY_CODE_QUERY_CLOSING: q->reopen = 1; break;
        default: break;
    }
}

void Close(SecurityCodeQuery* q) {
    Wipe(q);
    q->waiting = 0;
    q->reopen = 0;
    switch (q->state) {
        case SECURITY_CODE_QUERY_OPEN:
            q->state = SECURITY_CODE_QUERY_CLOSING;
            ooc_send0(q, PANELAPP_CLOSE);
            break;
        case SECURITY_CODE_QUERY_OPENING: q->close_opened = 1; break;
        default: break;
    }
}

void Digit(SecurityCodeQuery* q, char digit) {
    if (q->state != SECURITY_CODE_QUERY_OPEN || q->waiting || q->count >= SECURITY_CODE_QUERY_MAX_DIGITS) return;
    q->digits[q->count++] = digit;
    ShowCode(q);
}

// The entry starts again: nobody serves the SIM, or the verification was
// refused.
void Restart(SecurityCodeQuery* q) {
    q->waiting = 0;
    Wipe(q);
    ShowCode(q);
}

void Confirm(SecurityCodeQuery* q) {
    if (q->state != SECURITY_CODE_QUERY_OPEN || q->waiting || q->count < SECURITY_CODE_QUERY_MIN_DIGITS) return;
    // Without a server the send would free the digits' message unwiped.
    if (zn_name_query(SECURITY_CODE_QUERY_SIM_RESOURCE) == 0) {
        Restart(q);
        return;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(SECURITY_CODE_QUERY_REQUEST_SIZE);
    if (!m) return;
    std::memset(m, 0, SECURITY_CODE_QUERY_REQUEST_SIZE);
    q->transaction = static_cast<std::uint8_t>(q->transaction + 1);
    m[0] = q->transaction;
    m[1] = SECURITY_CODE_QUERY_VERIFY;
    m[2] = kServiceTypePin;
    std::memcpy(m + 4, q->digits, q->count);
    q->waiting = 1;
    if (CM_ComMgr_SendToResource(SECURITY_CODE_QUERY_SIM_RESOURCE, q, m) != 0) Restart(q);
}

bool IsPinRequired(const std::uint8_t* p, std::uint32_t n) {
    return n >= sizeof kPinRequired && std::memcmp(p, kPinRequired, sizeof kPinRequired) == 0;
}

// The answer to the verification sent last.
void Answer(SecurityCodeQuery* q, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4 || !q->waiting || p[0] != q->transaction || p[2] != kServiceTypePin) return;
    if (p[3] == SECURITY_CODE_QUERY_VERIFIED) {
        Close(q);
    } else {
        Restart(q);
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SecurityCodeQuery_Class, o, id, a1, a2, a3);
    SecurityCodeQuery* q = Q(o);
    q->state = SECURITY_CODE_QUERY_CLOSED;
    q->reopen = q->close_opened = q->waiting = q->transaction = 0;
    Wipe(q);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!p || (key != kKeySimIndication && key != kKeyVerifyAnswer)) {
        // The panel server's answers, and whatever else: the panel
        // application's.
        return ooc_send_super(&SecurityCodeQuery_Class, o, id, a1, a2, a3);
    }
    const std::uint32_t n = kmf_payload_available(p);
    if (key == kKeySimIndication) {
        if (IsPinRequired(p, n)) Open(Q(o));
    } else {
        Answer(Q(o), p, n);
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SecurityCodeQuery* q = Q(o);
    if (q->state != SECURITY_CODE_QUERY_OPENING) return 0;
    if (q->close_opened) {
        q->close_opened = 0;
        q->state = SECURITY_CODE_QUERY_CLOSING;
        ooc_send0(q, PANELAPP_CLOSE);
        return 0;
    }
    q->state = SECURITY_CODE_QUERY_OPEN;
    ShowCode(q);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SecurityCodeQuery_Class, o, id, a1, a2, a3);
    SecurityCodeQuery* q = Q(o);
    switch (static_cast<std::uint16_t>(a1)) {
        case kNtfDigit:
            if (a2 >= '0' && a2 <= '9') Digit(q, static_cast<char>(a2));
            break;
        case kNtfConfirm: Confirm(q); break;
        default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SecurityCodeQuery* q = Q(o);
    // Closed by the panel server too: the entry is gone either way.
    Wipe(q);
    q->waiting = 0;
    q->close_opened = 0;
    q->state = SECURITY_CODE_QUERY_CLOSED;
    if (q->reopen) {
        q->reopen = 0;
        Open(q);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified}, {PANELAPP_CLOSED, Closed}, {0, nullptr},
};

const std::uint16_t kIndicationKeys[] = {0xFFFF, kKeySimIndication, 0};
const std::uint16_t* const kSubscriptions[] = {kIndicationKeys, nullptr};

}  // namespace

const OocClass SecurityCodeQuery_Class = {&SecurityCodeQuery_Class, &PanelApp_Class, kEvents, 5,
                                          sizeof(SecurityCodeQuery), "SecurityCodeQuery"};

const PANEL_DEFINITION security_code_query_panel = {kChildren, kMap, kLayout};

void security_code_query_create(std::uint16_t object) {
    // A second start of its group leaves the registered instance alone.
    if (g_created && CM_ComMgr_Record(&g_query)) return;
    std::memset(&g_query, 0, sizeof g_query);
    g_query.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&SecurityCodeQuery_Class, &g_query, 0, 0);
    if (CM_ComMgr_Register(&g_query, object, 0) == 0) return;
    CM_ComMgr_SetSubscriptions(&g_query, kSubscriptions);
    CM_ComMgr_SetReady(&g_query);
    g_created = true;
}

SecurityCodeQuery* security_code_query_instance() { return g_created ? &g_query : nullptr; }
