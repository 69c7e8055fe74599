// The settings list delegate: a dialog with a list panel of its own (two
// soft keys, a key widget that takes the delegate's commands and turns keys
// and list moves into notifications, the list added when the panel opens),
// and the menus' tables.
#include "sett_list.h"

#include <cstring>

#include "dialog_frame.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "panel_server.h"
#include "pnl_list.h"
#include "sett_dialogs.h"
#include "sett_store.h"
#include "text.h"
#include "wgt_core.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

extern const WidgetClass SettListKeys_Class;

namespace {

constexpr std::uint16_t kChildLeft = 1, kChildRight = 2, kChildKeys = 3, kChildList = 4;
constexpr unsigned kRowsMax = 30;
constexpr unsigned kRowTextMax = 63;
constexpr unsigned kTitleMax = 25;

// ---- The key widget ----

struct SettListKeys {
    CoreWidget core;
    std::uint8_t configuring;  // focus moves while the list is filled are not reported
    std::int32_t focus;
};
constexpr std::uint16_t kKeyEvent = 0x7F01;

SettListKeys* K(void* o) { return static_cast<SettListKeys*>(o); }
void* KeysParent(void* o) { return K(o)->core.parent; }
void* KeysList(void* o) {
    return KeysParent(o) ? panel_child_by_id(static_cast<Panel*>(KeysParent(o)), kChildList) : nullptr;
}
const ucs2_char kEmpty[] = {0};

OocWord KeysConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&SettListKeys_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id,
                   ooc_ptr(e->attributes));
    K(o)->configuring = 0;
    K(o)->focus = 0;
    return ooc_ptr(o);
}

OocWord KeysCommand(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    SettListKeys* k = K(o);
    Panel* parent = static_cast<Panel*>(KeysParent(o));
    switch (id) {
        case SETTLIST_CMD_FOCUS: k->focus = static_cast<std::int32_t>(a1); break;
        case SETTLIST_CMD_ITEMS:
            if (void* list = KeysList(o)) {
                k->configuring = 1;
                ooc_send1(list, PM_PS_LIST_SETITEMS, a1);
                ooc_send2(list, PM_PS_LIST_SHOWITEM, static_cast<OocWord>(k->focus), 0);
                k->configuring = 0;
            }
            break;
        case SETTLIST_CMD_LEFT_KEY:
        case SETTLIST_CMD_RIGHT_KEY: {
            void* button = parent ? panel_child_by_id(parent, id == SETTLIST_CMD_LEFT_KEY ? kChildLeft : kChildRight)
                                  : nullptr;
            if (button) ooc_send2(button, WGT_SET_ATTRIBUTE, ATTR_TEXT, a1 ? a1 : ooc_ptr(kEmpty));
            break;
        }
        case LIST_CODE_FOCUS:
            if (!k->configuring && parent) panel_notify_owner(parent, SETTLIST_NTF_FOCUS, a1, a2, 0);
            break;
        case kKeyEvent:
            if (parent) panel_notify_owner(parent, static_cast<std::uint16_t>(a1), 0, 0, 0);
            break;
        default: return 0;
    }
    return 1;
}

const OocEvent kKeysEvents[] = {
    {OOC_CONSTRUCT, KeysConstruct},          {SETTLIST_CMD_FOCUS, KeysCommand},   {SETTLIST_CMD_ITEMS, KeysCommand},
    {SETTLIST_CMD_LEFT_KEY, KeysCommand},    {SETTLIST_CMD_RIGHT_KEY, KeysCommand}, {LIST_CODE_FOCUS, KeysCommand},
    {kKeyEvent, KeysCommand},                {0, nullptr},
};

}  // namespace

const WidgetClass SettListKeys_Class = {
    {&SettListKeys_Class.base, &CoreWidget_Class.base, kKeysEvents, 7, sizeof(SettListKeys), "SettListKeys"},
    nullptr, nullptr, 0, 0, nullptr};

namespace {

// ---- The panel ----

constexpr std::uint16_t kPressed = UI_KEY_PRESS;
constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;

#define TO_KEYS(name, event) \
    const PanelActionWord name[] = {pa_head(kChildKeys, event, PA_LAST | kFromR), 0, 0, 0};
TO_KEYS(kItemsCmd, SETTLIST_CMD_ITEMS)
TO_KEYS(kFocusCmd, SETTLIST_CMD_FOCUS)
TO_KEYS(kLeftCmd, SETTLIST_CMD_LEFT_KEY)
TO_KEYS(kRightCmd, SETTLIST_CMD_RIGHT_KEY)
TO_KEYS(kListFocus, LIST_CODE_FOCUS)
#undef TO_KEYS
#define KEY(name, code) const PanelActionWord name[] = {pa_head(kChildKeys, kKeyEvent, PA_LAST | PA_ONE), code};
KEY(kSelectKey, SETTLIST_NTF_SELECT)
KEY(kRightKey, SETTLIST_NTF_RIGHT_KEY)
KEY(kEndKey, SETTLIST_NTF_BACK)
KEY(kClearKey, SETTLIST_NTF_BACK_KEY)
#undef KEY
const PanelActionWord kReleased[] = {pa_head(PA_NOTIFY, SETTLIST_NTF_RELEASED, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kUp[] = {pa_head(kChildList, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), static_cast<OocWord>(-1)};
const PanelActionWord kDown[] = {pa_head(kChildList, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), 1};

const PANEL_MAP_ENTRY kMap[] = {
    {SETTLIST_CMD_ITEMS, UI_KIND_COMMAND, kItemsCmd},
    {SETTLIST_CMD_FOCUS, UI_KIND_COMMAND, kFocusCmd},
    {SETTLIST_CMD_LEFT_KEY, UI_KIND_COMMAND, kLeftCmd},
    {SETTLIST_CMD_RIGHT_KEY, UI_KIND_COMMAND, kRightCmd},
    {SETTLIST_CMD_TITLE, UI_KIND_COMMAND, kNothing},
    {SETTLIST_CMD_NO_BACK, UI_KIND_COMMAND, kNothing},
    {LIST_CODE_FOCUS, kChildList, kListFocus},
    {LIST_CODE_RELEASED, kChildList, kReleased},
    {0xE007 | kPressed, UI_KIND_EVENT, kUp},
    {0xE008 | kPressed, UI_KIND_EVENT, kDown},
    {0xE003 | kPressed, UI_KIND_EVENT, kSelectKey},
    {0xE005 | kPressed, UI_KIND_EVENT, kSelectKey},
    {0xE004 | kPressed, UI_KIND_EVENT, kRightKey},
    {0xE006 | kPressed, UI_KIND_EVENT, kClearKey},
    {0xE802, UI_KIND_EVENT | PANEL_MAP_LAST, kEndKey},
    {0, 0, nullptr},
};

constexpr std::uint16_t kLayout = 0x143;
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildLeft, 0, &ButtonWidget_Class.base, 21, 0, kLeftAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, 25, 0, kRightAttrs, nullptr, 0},
    {kChildKeys, 0, &SettListKeys_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
const PANEL_DEFINITION kPanel = {kChildren, kMap, kLayout};
const PANEL_DEFINITION kListDefaults = {nullptr, nullptr, 222};
constexpr std::uint16_t kItemLayout = 19;
constexpr std::uint16_t kListZone = 30;
const PANEL_CHILD_ENTRY kTitleIndicator = {5, 0, &LabelWidget_Class.base, 15, 0, nullptr, nullptr, 0};

// ---- The delegate ----

struct Row {
    ucs2_char text[kRowTextMax + 1];
    AttrWord label[6];
    PANEL_CHILD_ENTRY widget;
    PANEL_DEFINITION set;
};

struct Model {
    LIST_ITEMS_REC rec;
    PANEL_CHILD_ENTRY entries[kRowsMax];
    const PANEL_CHILD_ENTRY* pointers[kRowsMax];
    Row rows[kRowsMax];
};

enum : std::uint8_t { kIdle = 0, kShown = 1, kClosing = 2 };

struct SettListDeleg {
    DialogFrame frame;
    void* owner;           // the requester
    SettListBlock* request;
    std::uint8_t active;
    std::uint8_t reported;
    std::uint16_t focus;   // focused row
    std::uint16_t count;
    std::uint16_t released;
    OocWord result;
    Model* model;
    AttrWord* listAttrs;
    PANEL_CHILD_ENTRY* listEntry;
    AttrWord* titleAttrs;
    ucs2_char* titleText;
};

SettListDeleg* D(DialogFrame* d) { return reinterpret_cast<SettListDeleg*>(d); }

std::vector<SettListShown> g_shown;
constexpr std::size_t kShownKept = 64;
SettListDeleg* g_open = nullptr;

void CopyText(ucs2_char* out, unsigned max, unsigned* n, const ucs2_char* text) {
    const ucs2_char* t = text ? text_get(text, text_current_language) : nullptr;
    while (t && *t && *n < max) out[(*n)++] = *t++;
    out[*n] = 0;
}

bool HasSecond(const SettListItem& item) {
    if (!item.second) return false;
    const ucs2_char* t = text_get(item.second, text_current_language);
    return t && t[0];
}

bool BuildModel(SettListDeleg* s) {
    auto* m = SM_AllocZeroed<Model>();
    if (!m) return false;
    s->model = m;
    for (unsigned i = 0; i < s->count; ++i) {
        const SettListItem& item = s->request->items[i];
        Row& r = m->rows[i];
        unsigned n = 0;
        CopyText(r.text, kRowTextMax, &n, item.text);
        const bool marked = HasSecond(item);
        if (marked) {
            const ucs2_char sep[] = {':', ' ', 0};
            CopyText(r.text, kRowTextMax, &n, sep);
            CopyText(r.text, kRowTextMax, &n, item.second);
        }
        const AttrWord label[6] = {6, attr_long(ATTR_TEXT), ooc_ptr(r.text), attr_short(0xC008, 0),
                                   attr_short(0xC010, 1), attr_short(0xC01C, marked ? 1 : 0)};
        std::memcpy(r.label, label, sizeof label);
        r.widget = PANEL_CHILD_ENTRY{1, 0, &LabelWidget_Class.base, 0x804D, 0, r.label, nullptr, 0};
        r.set = PANEL_DEFINITION{&r.widget, nullptr, kItemLayout};
        m->entries[i] = PANEL_CHILD_ENTRY{static_cast<std::uint16_t>(i), 0, &Panel_Class.base, 0, 0, nullptr, &r.set, 0};
        m->pointers[i] = &m->entries[i];
    }
    m->rec = LIST_ITEMS_REC{0, s->count, m->pointers};
    return true;
}

void BuildTitle(SettListDeleg* s) {
    if (!s->titleText) s->titleText = SM_AllocZeroed<ucs2_char>(kTitleMax + 1);
    if (!s->titleAttrs) s->titleAttrs = SM_AllocZeroed<AttrWord>(3);
    if (!s->titleText || !s->titleAttrs) return;
    unsigned n = 0;
    s->titleText[0] = 0;
    CopyText(s->titleText, kTitleMax, &n, s->request->title);
    s->titleAttrs[0] = 3;
    s->titleAttrs[1] = attr_long(ATTR_TEXT);
    s->titleAttrs[2] = ooc_ptr(s->titleText);
}

void Answer(SettListDeleg* s) {
    if (s->reported) return;
    s->reported = 1;
    if (g_open == s) g_open = nullptr;
    DialogFrame_Report(&s->frame, SETTLIST_ANSWER, 0, s->result, ooc_ptr(s->request));
}

// A result closes the panel; the answer follows once its rows are released.
void Finish(SettListDeleg* s, OocWord code) {
    if (s->frame.state != kShown) return;
    s->result = code;
    if (code == SETTLIST_CHOSEN && s->focus < s->count)
        s->request->selected = static_cast<std::uint16_t>(s->request->items[s->focus].value);
    s->frame.state = kClosing;
    ooc_send(&s->frame, PANELAPP_INDICATOR_3, ooc_ptr(&kTitleIndicator), 0, 0);
    if (g_open == s) g_open = nullptr;
    DialogFrame_ReleasePanel(&s->frame);
    if (s->count == 0) {
        Answer(s);
        DialogFrame_End(&s->frame);
    }
}

void Show(SettListDeleg* s, void* owner, SettListBlock* request) {
    s->owner = owner;
    s->frame.caller = owner;
    s->request = request;
    s->active = 1;
    s->reported = 0;
    s->released = 0;
    unsigned n = 0;
    while (request->items && request->items[n].text && n < kRowsMax) ++n;
    s->count = static_cast<std::uint16_t>(n);
    s->focus = 0;
    unsigned index = 0;
    if (BrowserSett_FindItem(request->items, request->selected, &index)) s->focus = static_cast<std::uint16_t>(index);
    s->listAttrs = SM_AllocZeroed<AttrWord>(4);
    s->listEntry = SM_AllocZeroed<PANEL_CHILD_ENTRY>();
    if (!s->listAttrs || !s->listEntry || !BuildModel(s)) return;
    const AttrWord list[4] = {4, attr_short(LIST_ATTR_SCROLL_MODE, 1), attr_short(LIST_ATTR_WINDOWED, 0),
                              attr_short(LIST_ATTR_HIGHLIGHT, 1)};
    std::memcpy(s->listAttrs, list, sizeof list);
    *s->listEntry =
        PANEL_CHILD_ENTRY{kChildList, 0, &ListPanel_Class.base, kListZone, 0, s->listAttrs, &kListDefaults, 0};
    BuildTitle(s);
    ooc_send(&s->frame, PANELAPP_INDICATOR_1, ooc_ptr(&kTitleIndicator), ooc_ptr(s->titleAttrs), 0);
    // The tests' record keeps the latest lists only.
    if (g_shown.size() >= kShownKept) g_shown.erase(g_shown.begin());
    g_shown.push_back({owner, *request});
    g_open = s;
    s->frame.state = kShown;
    DialogFrame_RequestPanel(&s->frame, SM_REQUEST_OPEN_ANEW, kShown, &kPanel, 0);
}

void Dispatch(DialogFrame*, std::uint16_t, OocWord, OocWord, OocWord) {}

void Configure(DialogFrame* d, std::uint8_t) {
    SettListDeleg* s = D(d);
    if (void* panel = PanelServer_look_up(d->app.handle))
        ooc_send(panel, PANEL_ADD_CHILD, 0, ooc_ptr(s->listEntry), 0);
    PanelApp_SendPanelCommand(d, SETTLIST_CMD_LEFT_KEY, ooc_ptr(s->request->leftKey), 0, 0);
    PanelApp_SendPanelCommand(d, SETTLIST_CMD_RIGHT_KEY, ooc_ptr(s->request->rightKey), 0, 0);
    PanelApp_SendPanelCommand(d, SETTLIST_CMD_TITLE, ooc_ptr(s->request->title), 0, 0);
    if (!(s->request->flags & SETTLIST_FLAG_BACK)) PanelApp_SendPanelCommand0(d, SETTLIST_CMD_NO_BACK);
    PanelApp_SendPanelCommand(d, SETTLIST_CMD_FOCUS, s->focus, 0, 0);
    PanelApp_SendPanelCommand(d, SETTLIST_CMD_ITEMS, ooc_ptr(&s->model->rec), 0, 0);
}

void Notified(DialogFrame* d, std::uint16_t code, OocWord a, OocWord b) {
    SettListDeleg* s = D(d);
    const bool shown = d->state == kShown;
    switch (code) {
        case SETTLIST_NTF_SELECT:
            if (shown && s->request->leftKey && s->count > 0) Finish(s, SETTLIST_CHOSEN);
            break;
        case SETTLIST_NTF_RIGHT_KEY:
            if (shown && s->request->rightKey) Finish(s, SETTLIST_BACK);
            break;
        case SETTLIST_NTF_BACK: Finish(s, SETTLIST_EXIT); break;
        case SETTLIST_NTF_BACK_KEY:
            if (s->request->flags & SETTLIST_FLAG_BACK) Finish(s, SETTLIST_EXIT);
            break;
        case SETTLIST_NTF_FOCUS:
            if (shown && b < s->count) s->focus = static_cast<std::uint16_t>(b);
            (void)a;
            break;
        case SETTLIST_NTF_RELEASED:
            if (d->state != kClosing) break;
            if (++s->released >= s->count) {
                Answer(s);
                DialogFrame_End(d);
            }
            break;
        default: break;
    }
}

void Cleanup(DialogFrame* d) {
    SettListDeleg* s = D(d);
    if (g_open == s) g_open = nullptr;
    // A list torn down without its rows' release still answers.
    if (s->active && !s->reported) {
        if (s->result == 0) s->result = SETTLIST_EXIT;
        Answer(s);
    }
    SM_Free(s->model);
    SM_Free(s->listAttrs);
    SM_Free(s->listEntry);
    SM_Free(s->titleAttrs);
    SM_Free(s->titleText);
}

const DialogTraits kTraits = {
    /*stack_capacity=*/0,
    /*timer=*/false,
    /*panel_states=*/1u << kShown,
    /*start_event=*/0,
    Dispatch,
    Configure,
    Notified,
    /*timer_expired=*/nullptr,
    Cleanup,
    /*resource=*/0,
    /*subscriptions=*/nullptr,
    /*start_at_construct=*/false,
};

extern const OocClass kClass;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return DialogFrame_Construct(o, &kTraits, &kClass, a1, a2, a3);
}

OocWord ShowEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SettListDeleg* s = D(DialogFrame_Of(o));
    auto* request = ooc_as<SettListBlock>(a2);
    void* requester = ooc_as<void>(a1);
    if (s->active) {
        if (requester) ooc_send(requester, SETTLIST_ANSWER, 0, SETTLIST_BUSY, a2);
        return 0;
    }
    if (!request || !requester) return 0;
    Show(s, requester, request);
    return 1;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {SETTLIST_SHOW, ShowEvent},
    {0, nullptr},
};

const OocClass kClass = {&kClass, &PanelApp_Class, kEvents, 6, sizeof(SettListDeleg), "SettListDeleg"};

// ---- Tables ----

const SettListItem kSetMenuFull[] = {{TEXT_ID(845), nullptr, SETT_ITEM_CONNECTION},
                                     {TEXT_ID(3207), nullptr, SETT_ITEM_APPEARANCE},
                                     {TEXT_ID(2507), nullptr, SETT_ITEM_SECURITY},
                                     {TEXT_ID(3151), nullptr, SETT_ITEM_INBOX},
                                     {nullptr, nullptr, 0}};
const SettListItem kSetMenuLocked[] = {{TEXT_ID(3207), nullptr, SETT_ITEM_APPEARANCE},
                                       {TEXT_ID(2507), nullptr, SETT_ITEM_SECURITY},
                                       {TEXT_ID(3151), nullptr, SETT_ITEM_INBOX},
                                       {nullptr, nullptr, 0}};
const SettListItem kSecurityMenu[] = {{TEXT_ID(1253), nullptr, SETT_ITEM_WIM},
                                      {TEXT_ID(3120), nullptr, SETT_ITEM_WIM_SETTINGS},
                                      {TEXT_ID(1248), nullptr, SETT_ITEM_CERTIFICATES},
                                      {TEXT_ID(3223), nullptr, SETT_ITEM_DOWNLOAD},
                                      {nullptr, nullptr, 0}};

constexpr std::uint16_t kKindTexts[2][10] = {
    {3177, 3204, 3059, 1373, 1414, 1388, 2006, 3179, 3106, 1409},
    {842, 839, 882, 838, 881, 848, 849, 871, 883, 847},
};
constexpr std::uint16_t kKindChoice[2][2] = {{1408, 1409}, {846, 847}};

}  // namespace

void* SettListDeleg_Create(void* owner) { return DialogFrame_Create(&kClass, 0, owner); }

std::vector<SettListShown>& SettListDeleg_Shown() { return g_shown; }

void* SettListDeleg_Open() { return g_open; }

int SettListDeleg_FocusForTest() { return g_open ? g_open->focus : -1; }

bool SettListDeleg_AnswerForTest(OocWord code, std::uint32_t value) {
    SettListDeleg* s = g_open;
    if (!s) return false;
    if (code == SETTLIST_CHOSEN) {
        unsigned index = 0;
        if (!BrowserSett_FindItem(s->request->items, value, &index)) return false;
        s->focus = static_cast<std::uint16_t>(index);
    }
    Finish(s, code);
    return true;
}

std::uint16_t BrowserSett_KindText(std::uint8_t kind, std::uint8_t key) {
    if (kind > 1 || key > 9) return 0;
    return kKindTexts[kind][key];
}

const SettListItem* BrowserSett_SetMenuItems(std::uint8_t type, std::uint8_t set) {
    if (type == 0 && BrowserSett_IsAccessLimited() && !LimitSettingsAccess_IsUnlocked()) return kSetMenuLocked;
    (void)set;
    // The read-only table and the full one have the same rows; the full
    // table's value-1 row keeps its text (the kind's key 9 names an entry of
    // the kind's choice table, not of this menu).
    return kSetMenuFull;
}

SettListItem* BrowserSett_KindItems(std::uint8_t type) {
    static SettListItem tables[2][3];
    const std::uint8_t kind = SettStore_Kind(type) == 1 ? 1 : 0;
    SettListItem* t = tables[kind];
    t[0] = SettListItem{TEXT_ID(kKindChoice[kind][0]), nullptr, 0};
    t[1] = SettListItem{TEXT_ID(kKindChoice[kind][1]), nullptr, 1};
    t[2] = SettListItem{nullptr, nullptr, 0};
    BrowserSett_SetItemText(t, TEXT_ID(BrowserSett_KindText(kind, 9)));
    return t;
}

const SettListItem* BrowserSett_SecurityItems() { return kSecurityMenu; }

bool BrowserSett_FindItem(const SettListItem* table, std::uint32_t value, unsigned* index) {
    for (unsigned i = 0; table && table[i].text; ++i) {
        if (table[i].value == value) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

void BrowserSett_SetItemText(SettListItem* table, const ucs2_char* text) {
    unsigned index = 0;
    if (BrowserSett_FindItem(table, 1, &index)) table[index].text = text;
}

ucs2_char* BrowserSett_SetName(std::uint8_t type, std::uint8_t index, bool useDefault) {
    ucs2_char* name = SettStore_Name(type, index);
    if (!name || name[0] || !useDefault) return name;
    os_block_dealloc(name);
    const ucs2_char* text = text_get(TEXT_ID(index == 0 ? 1407 : 1406), text_current_language);
    return SettStore_Copy(text, 0xFFFF);
}

void BrowserSett_SetNameField(std::uint8_t type, std::uint8_t index, ucs2_char* out, bool useDefault) {
    out[0] = 0;
    ucs2_char* name = BrowserSett_SetName(type, index, useDefault);
    if (!name) return;
    unsigned n = 0;
    while (name[n] && n < 20) {
        out[n] = name[n];
        ++n;
    }
    out[n] = 0;
    os_block_dealloc(name);
}

void BrowserSett_SetNameOrDefault(std::uint8_t type, std::uint8_t index, ucs2_char* out) {
    BrowserSett_SetNameField(type, index, out, false);
    if (out[0]) return;
    const ucs2_char* text = text_get(TEXT_ID(3127), text_current_language);
    unsigned n = 0;
    while (text && text[n] && n < 20) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

bool BrowserSett_IsReadOnly(std::uint8_t type, std::uint8_t index) { return SettStore_IsReadOnly(type, index); }
