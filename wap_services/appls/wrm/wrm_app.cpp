// wrmApplication: a generated machine whose wait state says which answer
// or choice it expects; each step runs between a pushed and a popped
// return point.
#include "wrm_app.h"

#include <cstring>

#include "call_msg.h"
#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "editor_app.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "panel.h"
#include "server_messages.h"
#include "text.h"
#include "ui_types.h"
#include "zn.h"

namespace {

constexpr std::uint8_t kPanelResource = 0x0E;
constexpr std::uint8_t kWarrantyResource = 0x42;
constexpr std::uint8_t kCallList = 0x20;
constexpr std::uint16_t kAttrText = 0x3004;
constexpr std::uint16_t kRpStep = 1;
constexpr std::uint8_t kSelected = 0;  // menu message 0
// The panels the application asks for.
constexpr std::uint8_t kWantMenu = 1, kWantEditor = 2;
// The menu panel's argument.
constexpr OocWord kMenuArgument = 9;

wrmApplication g_app;
bool g_created = false;

wrmApplication* W(void* o) { return static_cast<wrmApplication*>(o); }

void False(int line) { host::assert_report("FALSE", __FILE__, line); }

// ---- Texts ----

void Ascii(ucs2_char* out, const char* text) {
    while (*text) *out++ = static_cast<ucs2_char>(static_cast<unsigned char>(*text++));
    *out = 0;
}

void Digits(char* out, unsigned value, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// "MM/YYYY".
void DateText(ucs2_char* out, std::uint8_t month, std::uint16_t year) {
    char t[8] = {};
    Digits(t, month, 2);
    t[2] = '/';
    Digits(t + 3, year, 4);
    Ascii(out, t);
}

// ---- Sends ----

void Send(std::uint8_t resource, void* from, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    std::memcpy(m, bytes.begin(), bytes.size());
    CM_ComMgr_SendToResource(resource, from, m);
}

void ToObject(std::uint16_t object, std::uint16_t event, OocWord a1) {
    void* target = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, object));
    if (!target) return;
    ooc_send1(target, event, a1);
    ooc_send0(target, CL_RELEASE);
}

void MenuText(wrmApplication* a, std::uint16_t item, std::uint8_t sub, const ucs2_char* text) {
    if (std::uint8_t* m = MenuServer_item_value_request(item, sub, text))
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, a, m);
}

void Note(wrmApplication* a, const PANEL_DEFINITION* type, std::uint16_t text) {
    static AttrWord params[4];
    params[0] = 3;
    params[1] = attr_long(kAttrText);
    params[2] = ooc_ptr(TEXT_ID(text));
    params[3] = 0;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(type), ooc_ptr(params), 0);
}

// ---- Panels ----

void Want(wrmApplication* a, std::uint8_t which) {
    const PANEL_DEFINITION* d = which == kWantMenu ? &wrm_menu_panel : &wrm_date_panel;
    const OocWord argument = which == kWantMenu ? kMenuArgument : 0;
    SM_PanelRequest(a, SM_REQUEST_OPEN, which, &a->panel, const_cast<PANEL_DEFINITION*>(d), argument,
                    &a->savedPanel, &a->savedArgument, &a->wanted);
}

void Unregister(wrmApplication* a) {
    if (a->query) {
        ooc_send0(a->query, 0x8460);
        a->query = nullptr;
    }
    a->wait = WRM_IDLE;
    if (a->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(a);
}

void End(wrmApplication* a) {
    a->ending = 1;
    a->wait = WRM_ENDING;
    if (SM_EndRequested(a, &a->panel) == SM_Next::end) Unregister(a);
}

// ---- Steps ----

// The menu items' texts for where the application is.
void MenuTexts(wrmApplication* a) {
    switch (a->wait) {
        case WRM_DATA:
            MenuText(a, 252, 1, a->code);
            MenuText(a, 253, 1, a->purchaseText);
            MenuText(a, 253, 2, a->purchaseMark);
            MenuText(a, 254, 1, a->repairText);
            MenuText(a, 251, 2, a->made);
            break;
        case WRM_TIMER: MenuText(a, 5, 3, a->timer); break;
        case WRM_IDLE:
        case WRM_CALLS:
        case WRM_SERVICE_MODE_WAIT:
        case WRM_ENDING: break;
        default: MenuText(a, 253, 2, a->purchaseMark); break;
    }
}

void PurchaseTexts(wrmApplication* a) {
    a->purchaseText = a->purchaseSet ? a->purchase : TEXT_ID(WRM_TXT_NOT_SET);
    a->purchaseMark = a->purchaseSet ? a->purchase : TEXT_ID(WRM_TXT_ENTER_DATE);
}

void StartIndication(wrmApplication* a, const std::uint8_t* p, std::uint32_t n) {
    std::memset(a->start, 0, sizeof a->start);
    std::memcpy(a->start, p, n < sizeof a->start ? n : sizeof a->start);
    const std::uint16_t kind = static_cast<std::uint16_t>(a->start[2] << 8 | a->start[3]);
    if (kind != WRM_CODE_KIND) {
        End(a);
        return;
    }
    ToObject(EDITOR_APP_OBJECT, EDITOR_CLEAR_TEXT, 0);
    a->wait = WRM_CALLS;
    Send(CALL_RESOURCE, a, {0, kCallList, 0, 0});
}

void CallList(wrmApplication* a, const std::uint8_t* p, std::uint32_t n) {
    if (n < 3 || p[2] != 0) {
        End(a);
        return;
    }
    a->wait = WRM_SERVICE_MODE_WAIT;
    Send(WRM_SERVICE_MODE_RESOURCE, a, {0, WRM_SERVICE_MODE_REQ, WRM_SERVICE_MODE});
}

void ServiceMode(wrmApplication* a) {
    // The service texts' language: the first of 1 and 35 the pack has.
    for (std::uint8_t language : {std::uint8_t{1}, std::uint8_t{35}}) {
        if (language_text_load(language)) {
            text_current_language = language;
            break;
        }
    }
    a->wait = WRM_DATA;
    Send(kWarrantyResource, a, {0, WRM_WARRANTY_READ, 0, WRM_WARRANTY_ITEMS});
}

void Data(wrmApplication* a, const std::uint8_t* p, std::uint32_t n) {
    if (n < 8 || p[2] != WRM_WARRANTY_DONE) {
        End(a);
        return;
    }
    // The sub-blocks {id, size, ...}; one that runs past the answer ends
    // the walk.
    Ascii(a->code, "00000000000000");
    a->purchaseSet = 0;
    a->repairText = TEXT_ID(WRM_TXT_NOT_SET);
    Ascii(a->made, "00/0000");
    std::uint32_t at = 8;
    for (unsigned i = 0; i < p[7] && at + 2 <= n; ++i) {
        const std::uint8_t* sb = p + at;
        const std::uint8_t size = sb[1];
        if (size < 2 || at + size > n) break;
        const std::uint8_t month = size >= 8 ? sb[3] : 0;
        const auto year = static_cast<std::uint16_t>(size >= 8 ? sb[4] << 8 | sb[5] : 0);
        switch (sb[0]) {
            case 1:
                if (size >= 24 && sb[4] != 0) {
                    unsigned k = 0;
                    for (; k < 14 && sb[4 + k] != 0; ++k) a->code[k] = sb[4 + k];
                    a->code[k] = 0;
                }
                break;
            case 2:
                if (size < 8) break;
                a->madeMonth = month;
                a->madeYear = year;
                DateText(a->made, month, year);
                break;
            case 4:
                if (size < 8 || sb[6] != 1) break;
                a->purchaseSet = 1;
                DateText(a->purchase, month, year);
                break;
            case 5:
                if (size < 8 || (month == 0 && year == 0)) break;
                DateText(a->repair, month, year);
                a->repairText = a->repair;
                break;
            default: break;
        }
        at += size;
    }
    PurchaseTexts(a);
    ooc_send0(a, WRM_MENU_TEXTS);
    a->wait = WRM_TIMER;
    Send(SETTINGS_STORE_RESOURCE, a, {0, SETTINGS_MSG_READ_REQ, GARBAGE_ITEM_LIFE_TIMER});
}

void LifeTimer(wrmApplication* a, const std::uint8_t* p, std::uint32_t n) {
    if (n < 8 || p[3] != 0) {
        Ascii(a->timer, "------:--");
    } else {
        wrm_timer_text(static_cast<std::uint32_t>(p[4]) << 24 | p[5] << 16 | p[6] << 8 | p[7], a->timer);
    }
    ooc_send0(a, WRM_MENU_TEXTS);
    SM_MenuNotify(a, WRM_ITEM_TOP);
    a->wait = WRM_MENU;
    Want(a, kWantMenu);
}

void Choice(wrmApplication* a, std::uint16_t item, std::uint8_t value) {
    if (item == WRM_ITEM_SERVICE_2 && value == 1) a->mode = 2;
    else if (item == WRM_ITEM_PURCHASE && value == 2) a->mode = 0;
    else if (item == WRM_ITEM_SERVICE_1 && value == 1) a->mode = 1;
    else return;
    if (a->mode == 0) {
        // The purchase date is entered once.
        if (a->purchaseSet) return;
        a->wait = WRM_EDITING;
        Want(a, kWantEditor);
        return;
    }
    a->requestValue = a->mode == 1 ? WRM_SERVICE_VALUE_1 : WRM_SERVICE_VALUE_2;
    a->query = confq_delegApplication_create(0, a);
    if (!a->query) return;
    a->question = ConfqDelegQuestion{};
    a->question.question = TEXT_ID(WRM_TXT_QUESTION);
    a->wait = WRM_ASKING;
    ooc_send1(a->query, CONFQ_DELEG_QUESTION, ooc_ptr(&a->question));
}

void Answer(wrmApplication* a, OocWord answer) {
    if (a->query) ooc_send0(a->query, 0x8460);
    a->query = nullptr;
    // The question keeps the default labels: "OK" on key A.
    if (answer == CONFQ_KEY_A) {
        a->wait = WRM_REQUESTING;
        Note(a, &wrm_note_standard, WRM_TXT_SERVICE_BUSY);
        Send(kWarrantyResource, a, {0, WRM_WARRANTY_SERVICE, a->requestValue});
    } else {
        a->wait = WRM_MENU;
        SM_MenuNotify(a, WRM_ITEM_SERVICE_2);
    }
}

void ServiceAnswer(wrmApplication* a, std::uint8_t status) {
    struct Row {
        std::uint8_t status;
        const PANEL_DEFINITION* note;
        std::uint16_t text, item;
    };
    static const Row kRows[] = {
        {6, &wrm_note_second, WRM_TXT_SERVICE_DONE, WRM_ITEM_TOP},
        {9, &wrm_note_third, WRM_TXT_REFUSED, WRM_ITEM_SERVICE_2},
        {11, &wrm_note_standard, WRM_TXT_SERVICE_BUSY, WRM_ITEM_RESULT},
        {12, &wrm_note_third, WRM_TXT_ERROR_A, WRM_ITEM_RESULT},
        {13, &wrm_note_third, WRM_TXT_ERROR_D, WRM_ITEM_RESULT},
        {14, &wrm_note_third, WRM_TXT_ERROR_B, WRM_ITEM_RESULT},
        {15, &wrm_note_third, WRM_TXT_ERROR_C, WRM_ITEM_RESULT},
    };
    Row row = {status, &wrm_note_third, WRM_TXT_SERVICE_FAILED, WRM_ITEM_SERVICE_2};
    for (const Row& r : kRows)
        if (r.status == status) row = r;
    a->wait = WRM_MENU;
    Note(a, row.note, row.text);
    SM_MenuNotify(a, row.item);
}

void Entered(wrmApplication* a, const ucs2_char* text) {
    unsigned n = 0;
    std::memset(a->entered, 0, sizeof a->entered);
    for (; text && text[n] && n < sizeof a->entered; ++n) {
        a->entered[n] = text[n] < 0x80 ? static_cast<std::uint8_t>(text[n]) : '?';
    }
    // Longer than the buffer: not a date.
    const bool fits = !(text && n == sizeof a->entered && text[n]);
    std::uint8_t month = 0;
    std::uint16_t year = 0;
    if (!fits || !wrm_date_valid(a->entered, n, a->madeMonth, a->madeYear, &month, &year)) {
        Note(a, &wrm_note_third, WRM_TXT_WRONG_DATE);
        a->wait = WRM_EDITING;
        Want(a, kWantEditor);
        return;
    }
    std::memcpy(a->month, a->entered, 2);
    a->month[2] = 0;
    std::memcpy(a->year, a->entered + 2, 4);
    a->year[4] = 0;
    DateText(a->purchase, month, year);
    a->wait = WRM_STORING;
    Send(kWarrantyResource, a,
         {1, WRM_WARRANTY_WRITE, 0, 1, 4, 8, 0, month, static_cast<std::uint8_t>(year >> 8),
          static_cast<std::uint8_t>(year), 1, 0});
    Want(a, kWantMenu);
}

void Stored(wrmApplication* a, std::uint8_t status) {
    a->wait = WRM_MENU;
    if (status == WRM_WARRANTY_DONE) {
        a->purchaseSet = 1;
        PurchaseTexts(a);
        ooc_send0(a, WRM_MENU_TEXTS);
        Note(a, &wrm_note_second, WRM_TXT_DATE_STORED);
    } else {
        SM_MenuNotify(a, WRM_ITEM_PURCHASE);
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&wrmApplication_Class, o, id, a1, a2, a3);
    wrmApplication* a = W(o);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof *a - sizeof(PanelApp));
    a->stack = SM_StateStackN<3>{};
    PurchaseTexts(a);
    a->repairText = TEXT_ID(WRM_TXT_NOT_SET);
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t kIndications[] = {0xFFFF, WRM_DIAL_CODE, WRM_DIAL_CODE_GONE, 0};
    static const std::uint16_t* const kSubscriptions[] = {kNone, kIndications, nullptr};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&wrmApplication_Class, o, id, a1, a2, a3);
    W(o)->wait = WRM_IDLE;
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    wrmApplication* a = W(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (!p || n < 2 || (key >> 8 == kPanelResource && key != WRM_DIAL_CODE && key != WRM_DIAL_CODE_GONE))
        return ooc_send_super(&wrmApplication_Class, o, id, a1, a2, a3);
    SM_StatePush(a->stack.stack(), kRpStep);
    const std::uint8_t wait = a->wait;
    switch (key) {
        case WRM_DIAL_CODE:
            if (wait == WRM_IDLE) StartIndication(a, p, n);
            break;
        case WRM_DIAL_CODE_GONE:
            if (wait == WRM_IDLE) ooc_send0(a, WRM_END);
            break;
        case CALL_RESOURCE << 8 | 0x21:
            if (wait == WRM_CALLS) CallList(a, p, n);
            break;
        case WRM_SERVICE_MODE_RESOURCE << 8 | WRM_SERVICE_MODE_RESP:
            if (wait == WRM_SERVICE_MODE_WAIT) ServiceMode(a);
            break;
        case kWarrantyResource << 8 | 0x02:
            if (wait == WRM_DATA) Data(a, p, n);
            else False(__LINE__);
            break;
        case kWarrantyResource << 8 | 0x04:
            if (wait == WRM_STORING && n >= 3) Stored(a, p[2]);
            else False(__LINE__);
            break;
        case kWarrantyResource << 8 | 0x06:
            if (wait == WRM_REQUESTING && n >= 3) ServiceAnswer(a, p[2]);
            else False(__LINE__);
            break;
        case SETTINGS_STORE_RESOURCE << 8 | SETTINGS_MSG_READ_RESP:
            if (wait == WRM_TIMER && n >= 3 && p[2] == GARBAGE_ITEM_LIFE_TIMER) LifeTimer(a, p, n);
            break;
        default:
            if (key >> 8 != MENU_SERVER_RESOURCE) break;
            if (p[1] == kSelected && n >= 5) {
                if (wait == WRM_MENU) Choice(a, static_cast<std::uint16_t>(p[2] << 8 | p[3]), p[4]);
            } else if (p[1] == 1 && n >= 6 && p[5] == 1) {
                ooc_send0(a, WRM_MENU_TEXTS);
            } else if (p[1] == 2) {
                ooc_send2(a, WRM_MENU_LEFT, n >= 4 ? p[2] << 8 | p[3] : 0, n >= 5 ? p[4] : 0);
            }
            break;
    }
    SM_StatePop(a->stack.stack());
    return ooc_send_super(&wrmApplication_Class, o, id, a1, a2, a3);
}

OocWord MenuTextsEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MenuTexts(W(o));
    return 0;
}

OocWord MenuLeft(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    wrmApplication* a = W(o);
    if (a1 == WRM_ITEM_RESULT && a2 == 8 && a->menuUp) SM_MenuNotify(a, WRM_ITEM_RESULT);
    return 0;
}

OocWord QueryAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    wrmApplication* a = W(o);
    if (a->wait != WRM_ASKING) {
        False(__LINE__);
        return 0;
    }
    Answer(a, a1);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    wrmApplication* a = W(o);
    if (a->wait != WRM_EDITING || a->wanted != kWantEditor) return 0;
    const auto code = static_cast<std::uint16_t>(a1);
    if (code == WRM_EDITOR_BACK || code == WRM_EDITOR_END) {
        a->wait = WRM_MENU;
        SM_MenuNotify(a, WRM_ITEM_PURCHASE);
        ooc_send0(a, WRM_MENU_TEXTS);
        Want(a, kWantMenu);
    } else if (code == WRM_EDITOR_TEXT) {
        Entered(a, ooc_as<const ucs2_char>(a2));
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    wrmApplication* a = W(o);
    if (SM_PanelOpened(a, &a->panel) != SM_Next::fill) return 0;
    a->panel = SM_PANEL_OPEN_REPLACEABLE;
    static const ucs2_char kBlanks[] = {' ', ' ', ' ', ' ', 0};
    if (a->wanted == kWantMenu) {
        a->menuUp = 1;
        PanelApp_SendPanelCommand1(a, WRM_CMD_SOFT_KEY, ooc_ptr(kBlanks));
        PanelApp_SendPanelCommand1(a, WRM_CMD_NOTE_TEXT, ooc_ptr(TEXT_ID(WRM_TXT_MENU)));
    } else if (a->wanted == kWantEditor) {
        a->menuUp = 0;
        PanelApp_SendPanelCommand1(a, WRM_CMD_TITLE, ooc_ptr(TEXT_ID(WRM_TXT_DATE_TITLE)));
        PanelApp_SendPanelCommand1(a, WRM_CMD_EDITOR_KIND, 6);
        PanelApp_SendPanelCommand1(a, WRM_CMD_EDITOR_LENGTH, 13);
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    wrmApplication* a = W(o);
    a->menuUp = 0;
    if (SM_PanelClosed(a, &a->panel, &a->savedPanel, &a->savedArgument) == SM_Next::end) Unregister(a);
    return 0;
}

OocWord EndEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    End(W(o));
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},      {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},      {WRM_MENU_TEXTS, MenuTextsEvent},
    {WRM_MENU_LEFT, MenuLeft},       {CONFQ_DELEG_ANSWER, QueryAnswer},
    {PANELAPP_NOTIFIED, Notified},   {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},       {WRM_END, EndEvent},
    {0, nullptr},
};

// The warranty menu: its soft key and note text set by commands 257 and
// 282; the date editor: title, kind and length set by commands 246, 253
// and 247. Both leave their looks to the panel server's layouts.
const PANEL_MAP_ENTRY kNoMap[] = {{0, 0, nullptr}};

}  // namespace

const PANEL_DEFINITION wrm_menu_panel = {nullptr, kNoMap, 5};
const PANEL_DEFINITION wrm_date_panel = {nullptr, kNoMap, 5};
const PANEL_DEFINITION wrm_note_standard = {nullptr, nullptr, 0x180};
const PANEL_DEFINITION wrm_note_second = {nullptr, nullptr, 0x181};
const PANEL_DEFINITION wrm_note_third = {nullptr, nullptr, 0x182};

const OocClass wrmApplication_Class = {&wrmApplication_Class, &PanelApp_Class, kEvents, 12, sizeof(wrmApplication),
                                       "wrmApplication"};

void wrmApplication_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&wrmApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

wrmApplication* wrmApplication_get() { return &g_app; }

void wrm_timer_text(std::uint32_t seconds, ucs2_char out[10]) {
    const std::uint64_t rounded = static_cast<std::uint64_t>(seconds) + 30;
    char t[10] = {};
    Digits(t, static_cast<unsigned>(rounded / 3600 % 1000000), 6);
    t[6] = ':';
    Digits(t + 7, static_cast<unsigned>(rounded / 60 % 60), 2);
    Ascii(out, t);
}

bool wrm_date_valid(const std::uint8_t* text, unsigned length, std::uint8_t madeMonth, std::uint16_t madeYear,
                    std::uint8_t* month, std::uint16_t* year) {
    if (length != 6) return false;
    unsigned v[6];
    for (unsigned i = 0; i < 6; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v[i] = text[i] - '0';
    }
    const unsigned m = v[0] * 10 + v[1];
    const unsigned y = v[2] * 1000 + v[3] * 100 + v[4] * 10 + v[5];
    if (m < 1 || m > 12 || y < madeYear || y > madeYear + 30u) return false;
    if (y == madeYear && m < madeMonth) return false;
    *month = static_cast<std::uint8_t>(m);
    *year = static_cast<std::uint16_t>(y);
    return true;
}
