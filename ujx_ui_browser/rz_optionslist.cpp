// The page options list: the browser's fixed actions around the page's
// items, shown through the options-list dialog.
#include "rz_optionslist.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "text.h"
#include "zn.h"

namespace {

// Objects and their events.
constexpr std::uint16_t kBrowserApplication = 0x56;
constexpr std::uint16_t kStartUrlApp = 0x58;
constexpr std::uint16_t kBookmarksApp = 0x5B;
constexpr std::uint16_t kBcallbackApp = 0x68;
constexpr std::uint16_t kSettingsApp = 0x67;
constexpr std::uint8_t kInboxResource = 0x86;
constexpr std::uint16_t kGainFocus = 0x421B;
constexpr std::uint16_t kHomePage = 0x4311, kEnterAddress = 0x4312, kLoadEnded = 0x4313;
constexpr std::uint16_t kBookmarks = 0x4320;
constexpr std::uint16_t kSettingsOpen = 0x42C1;  // (page code)
constexpr std::uint16_t kSendText = 0x9810;
constexpr std::uint16_t kReload = 0x4212, kClearCookies = 0x4219, kCloseBrowser = 0x4215, kPageItem = 0x4223;
constexpr std::uint16_t kSecurityText = 0x422B;
constexpr std::uint8_t kInboxIndication = 0x14;

// States.
enum : RZ_Uint16 {
    kIdle = 0, kList = 1, kPageItemChosen = 2, kBookmarksOpen = 3, kBookmarksSecond = 4, kHome = 5, kReloading = 6,
    kSendingText = 7, kInbox = 8, kAddress = 9, kCookies = 10, kCookiesNote = 11, kLeaveQuery = 12, kBack = 13,
    kSecurity = 14, kClose = 15, kSettings = 16, kSettingsSecond = 17,
};

// The fixed entries: text id and the state of their action.
struct Fixed {
    std::uint16_t text;
    RZ_Uint16 state;
};
constexpr Fixed kFixed[12] = {
    {3127, kHome},    {3118, kBookmarksOpen}, {3008, kBookmarksSecond}, {3125, kAddress},
    {3155, kInbox},   {3221, kSettings},      {1405, kSettingsSecond},  {1034, kSendingText},
    {3131, kReloading}, {3122, kCookies},     {3110, kSecurity},        {3124, kLeaveQuery},
};
constexpr RZ_Int32 kFirstPageEntry = 12;
// The dialog shows at most OPT_DELEG_ITEMS_MAX_COUNT entries.
constexpr unsigned kPageEntriesShown = OPT_DELEG_ITEMS_MAX_COUNT - 12;
constexpr std::uint32_t kListFeatures = 0x4608;
constexpr std::uint8_t kNoAnswer = 0xFF;

OptionsList g_list;
bool g_created = false;

OptionsList* O(void* o) { return static_cast<OptionsList*>(o); }

void SendToObject(std::uint16_t object, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0,
                  OocWord* result = nullptr) {
    void* target = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, object));
    if (!target) return;
    const OocWord r = ooc_send(target, event, a1, a2, a3);
    if (result) *result = r;
    ooc_send0(target, CL_RELEASE);
}

const RZ_Ucs2* CopyText(const RZ_Ucs2* text) {
    if (!text || text_is_id(text)) return text;
    return RZ_Str_Strdup(text);
}

void DeleteItems(OptionsList* l) {
    if (!l->items) return;
    for (RZ_Uint16 i = 0; i < l->itemCount; ++i) RZWidgetIF_FreeText(l->items[i].text);
    RZ_Mem_Free(l->items);
    l->items = nullptr;
    l->itemCount = 0;
}

bool EnsureItems(OptionsList* l) {
    if (l->items) return true;
    l->items = static_cast<OptionsListItem*>(RZ_Mem_Malloc(OPTIONSLIST_ITEMS_MAX * sizeof(OptionsListItem)));
    l->itemCount = 0;
    return l->items != nullptr;
}

void FreeList(OptionsList* l) {
    RZ_Mem_Free(l->entries);
    l->entries = nullptr;
    RZ_Mem_Free(l->request);
    l->request = nullptr;
}

// The widget interface's answers come back as OPTIONSLIST_ANSWER.
RZ_Word DialogAnswer(RZ_Word object, RZ_Word status, RZ_Word code, RZ_Word) {
    auto* l = reinterpret_cast<OptionsList*>(object);
    const OptionsList* self = OptionsList_Instance();
    if (l != self) return 0;
    OocWord answer = 2;
    if (l->state == kLeaveQuery)
        answer = status == RZ_STAT_SUCCESS && code == 1 ? 0 : status == RZ_STAT_SUCCESS && code == 2 ? 1 : 2;
    else if (l->state == kSecurity)
        answer = status == RZ_STAT_SUCCESS ? code : 2;
    else
        answer = 0;
    ooc_send2(l, OPTIONSLIST_ANSWER, 0, answer);
    return RZ_STAT_SUCCESS;
}

void ToWidget(OptionsList* l, std::uint16_t event, OocWord a1, OocWord a2) {
    RZWidgetIF* w = RZWidgetIF_Instance();
    if (!w) return;
    RZWidgetIF_ResetCallback();
    RZWidgetIF_SetCallback(ooc_ptr(l), DialogAnswer);
    ooc_send2(w, event, a1, a2);
}

void ShowList(OptionsList* l) {
    FreeList(l);
    l->entries = static_cast<OptionsListEntry*>(RZ_Mem_Malloc((OPTIONSLIST_ENTRIES_MAX + 1) * sizeof(OptionsListEntry)));
    l->request = static_cast<OptListDelegStart*>(RZ_Mem_Malloc(sizeof(OptListDelegStart)));
    if (!l->entries || !l->request) {
        FreeList(l);
        l->state = kIdle;
        return;
    }
    unsigned n = 0;
    l->entries[n++] = {TEXT_ID(kFixed[0].text), 0};
    l->entries[n++] = {TEXT_ID(kFixed[1].text), 1};
    RZ_Uint16 taken = 0;
    for (RZ_Uint16 i = 0; i < l->itemCount && taken < kPageEntriesShown; ++i) {
        if (l->items[i].flag != 1) continue;
        l->entries[n++] = {l->items[i].text, static_cast<RZ_Int32>(kFirstPageEntry + taken)};
        ++taken;
    }
    l->pageItemCount = taken;
    for (RZ_Int32 id = 2; id < 12; ++id) l->entries[n++] = {TEXT_ID(kFixed[id].text), id};
    l->entries[n] = {nullptr, 0};

    OptListDelegStart* r = l->request;
    std::memset(r, 0, sizeof *r);
    std::uint8_t selected = 0;
    for (unsigned i = 0; i < n; ++i) {
        r->items[i] = l->entries[i].text;
        r->icons[i] = 1;
        if (l->entries[i].id == l->chosenId) selected = static_cast<std::uint8_t>(i);
    }
    l->title = TEXT_ID(2005);
    l->softKeys[0] = TEXT_ID(2776);
    l->softKeys[1] = TEXT_ID(2731);
    r->title = l->title;
    r->texts[0] = l->softKeys[0];
    r->texts[1] = l->softKeys[1];
    r->selected = selected;
    r->count = static_cast<std::uint8_t>(n);
    r->flags = kListFeatures;
    l->highlightedId = static_cast<RZ_Uint16>(l->entries[selected].id);
    l->answer = kNoAnswer;
    l->dialog = opt_delegApplication_create(0, l);
    if (!l->dialog) {
        FreeList(l);
        l->state = kIdle;
        return;
    }
    ooc_send1(l->dialog, OPT_DELEG_START, ooc_ptr(r));
}

void SendInboxIndication(OptionsList* l) {
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (!m) return;
    m[0] = 0;
    m[1] = kInboxIndication;
    CM_ComMgr_SendToResource(kInboxResource, l, m);
}

void ShowSecurity(OptionsList* l) {
    OocWord text = 0;
    SendToObject(kBrowserApplication, kSecurityText, 0, 0, 0, &text);
    auto* r = static_cast<RZWidgetIF_FourTextRecord*>(RZ_Mem_Malloc(sizeof(RZWidgetIF_FourTextRecord)));
    if (r) *r = {nullptr, TEXT_ID(2731), CopyText(ooc_as<const RZ_Ucs2>(text)), TEXT_ID(3110)};
    ToWidget(l, RZWIDGETIF_PANEL, ooc_ptr(r), RZWIDGETIF_KIND_PANEL);
}

void ShowLeaveQuery(OptionsList* l) {
    auto* r = static_cast<RZWidgetIF_MessageRecord*>(RZ_Mem_Malloc(sizeof(RZWidgetIF_MessageRecord)));
    if (r) *r = {TEXT_ID(2795), TEXT_ID(2763), TEXT_ID(3101)};
    ToWidget(l, RZWIDGETIF_QUERY, ooc_ptr(r), RZWIDGETIF_KIND_QUERY_2);
}

const OptionsListItem* PageItem(const OptionsList* l, RZ_Int32 entryId) {
    RZ_Int32 k = kFirstPageEntry;
    for (RZ_Uint16 i = 0; i < l->itemCount; ++i) {
        if (l->items[i].flag != 1) continue;
        if (k++ == entryId) return &l->items[i];
    }
    return nullptr;
}

// Carries out the current state.
void Run(OptionsList* l) {
    const OocWord self = ooc_ptr(l);
    switch (l->state) {
        case kList: ShowList(l); return;
        case kHome: SendToObject(kStartUrlApp, kHomePage, self, 0); break;
        case kBookmarksOpen: SendToObject(kBookmarksApp, kBookmarks); break;
        case kBookmarksSecond: SendToObject(kBookmarksApp, kBookmarks, 1); break;
        case kAddress: SendToObject(kStartUrlApp, kEnterAddress, self, 0); break;
        case kInbox: SendInboxIndication(l); break;
        case kSettings: SendToObject(kSettingsApp, kSettingsOpen, 3); break;
        case kSettingsSecond: SendToObject(kSettingsApp, kSettingsOpen, 4); break;
        case kSendingText: SendToObject(kBcallbackApp, kSendText); break;
        case kReloading: SendToObject(kBrowserApplication, kReload); break;
        case kCookies: SendToObject(kBrowserApplication, kClearCookies, self); break;
        case kPageItemChosen:
            if (const OptionsListItem* item = l->items ? PageItem(l, l->chosenId) : nullptr)
                SendToObject(kBrowserApplication, kPageItem, item->id);
            break;
        case kBack: SendToObject(kBrowserApplication, kGainFocus); break;
        case kClose: ooc_send0(l, OPTIONSLIST_CLEAR); break;
        case kCookiesNote: ToWidget(l, RZWIDGETIF_NOTE, ooc_ptr(TEXT_ID(3013)), 2); return;
        case kLeaveQuery: ShowLeaveQuery(l); return;
        case kSecurity: ShowSecurity(l); return;
        default: break;
    }
    l->state = kIdle;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    OptionsList* l = O(o);
    const OocClass* cls = l->base.base.cls;
    std::memset(static_cast<void*>(l), 0, sizeof *l);
    l->base.base.cls = cls;
    ooc_send_super(&OptionsList_Class, o, id, a1, a2, a3);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    OptionsList* l = O(o);
    DeleteItems(l);
    l->owner = a1;
    l->value = a2;
    return EnsureItems(l) ? 1 : 0;
}

OocWord Add(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    OptionsList* l = O(o);
    if (!EnsureItems(l) || l->itemCount >= OPTIONSLIST_ITEMS_MAX) return 0;
    const auto* given = ooc_as<const RZ_Ucs2>(a1);
    const RZ_Ucs2* text = CopyText(given);
    if (given && !text) return 0;
    l->items[l->itemCount++] = {a2, static_cast<RZ_Uint8>(a3), text};
    return 1;
}

OocWord Change(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    OptionsList* l = O(o);
    if (!l->items || a1 >= l->itemCount) return 0;
    OptionsListItem& item = l->items[a1];
    switch (a2) {
        case 0: item.id = a3; break;
        case 1: item.flag = static_cast<RZ_Uint8>(a3); break;
        case 2: {
            const auto* given = ooc_as<const RZ_Ucs2>(a3);
            const RZ_Ucs2* text = CopyText(given);
            if (given && !text) return 0;
            RZWidgetIF_FreeText(item.text);
            item.text = text;
            break;
        }
        default: return 0;
    }
    return 1;
}

// The list opens on the first entry, or, while the page shows the focused
// box's action (a shown item of id -1, the view's item 0), on that action:
// the first page entry.
OocWord Show(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    OptionsList* l = O(o);
    if (l->state != kIdle) return 0;
    l->state = kList;
    l->chosenId = 0;
    for (RZ_Uint16 i = 0; l->items && i < l->itemCount; ++i)
        if (l->items[i].flag && static_cast<RZ_Int32>(l->items[i].id) == -1) l->chosenId = kFirstPageEntry;
    Run(l);
    return 0;
}

OocWord Clear(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DeleteItems(O(o));
    return 0;
}

OocWord Reset(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    OptionsList* l = O(o);
    DeleteItems(l);
    l->state = kIdle;
    return 0;
}

OocWord Answer(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    OptionsList* l = O(o);
    switch (l->state) {
        case kList:
            FreeList(l);
            if (a2 == 0) {
                l->chosenId = l->highlightedId;
                l->state = l->chosenId < 12 ? kFixed[l->chosenId].state : kPageItemChosen;
            } else {
                l->state = a2 == 1 ? kBack : kClose;
            }
            break;
        case kLeaveQuery:
            if (a2 == 0) SendToObject(kBrowserApplication, kCloseBrowser);
            l->state = a2 == 1 ? kBack : kClose;
            break;
        case kCookiesNote: l->state = kBack; break;
        case kSecurity:
            if (a2 == 1)
                l->state = kList;
            else if (a2 == 2)
                l->state = kClose;
            else
                return 0;
            break;
        default: return 0;
    }
    Run(l);
    return 0;
}

OocWord CookiesCleared(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    OptionsList* l = O(o);
    l->state = kCookiesNote;
    Run(l);
    return 0;
}

OocWord Focus(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1 == 0) SendToObject(kBrowserApplication, kGainFocus);
    return 0;
}

OocWord ListBack(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    O(o)->answer = id == OPT_DELEG_BACK ? 1 : 2;
    return 0;
}

OocWord ListChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    OptionsList* l = O(o);
    if (l->entries && a1 < OPTIONSLIST_ENTRIES_MAX) {
        unsigned n = 0;
        while (l->entries[n].text && n < a1) ++n;
        if (n == a1 && l->entries[n].text) l->highlightedId = static_cast<RZ_Uint16>(l->entries[n].id);
    }
    l->answer = 0;
    return 0;
}

OocWord ListFocus(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    OptionsList* l = O(o);
    if (!l->entries || a1 >= OPTIONSLIST_ENTRIES_MAX) return 0;
    for (unsigned n = 0; l->entries[n].text; ++n)
        if (n == a1) l->highlightedId = static_cast<RZ_Uint16>(l->entries[n].id);
    return 0;
}

OocWord ListGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    OptionsList* l = O(o);
    l->dialog = nullptr;
    const std::uint8_t answer = l->answer;
    l->answer = kNoAnswer;
    if (answer <= 2 && l->state == kList) {
        ooc_send2(l, OPTIONSLIST_ANSWER, 0, answer);
    } else {
        FreeList(l);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OPTIONSLIST_START, Start},
    {OPTIONSLIST_ADD, Add},
    {OPTIONSLIST_CHANGE, Change},
    {OPTIONSLIST_SHOW, Show},
    {OPTIONSLIST_CLEAR, Clear},
    {OPTIONSLIST_RESET, Reset},
    {OPTIONSLIST_ANSWER, Answer},
    {OPTIONSLIST_COOKIES_CLEARED, CookiesCleared},
    {OPTIONSLIST_FOCUS, Focus},
    {kLoadEnded, Focus},
    {OPT_DELEG_BACK, ListBack},
    {OPT_DELEG_KEY, ListBack},
    {OPT_DELEG_CHOSEN, ListChosen},
    {OPT_DELEG_FOCUS, ListFocus},
    {OPT_DELEG_GONE, ListGone},
    {0, nullptr},
};

}  // namespace

const OocClass OptionsList_Class = {&OptionsList_Class, &PanelApp_Class, kEvents, 16, sizeof(OptionsList),
                                    "OptionsList"};

void OptionsList_Create(std::uint16_t object) {
    ooc_new(&OptionsList_Class, &g_list, object, 0);
    CM_ComMgr_Register(&g_list, object, 0);
    CM_ComMgr_SetReady(&g_list);
    g_created = true;
}

OptionsList* OptionsList_Instance() { return g_created ? &g_list : nullptr; }
