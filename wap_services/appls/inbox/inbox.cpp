// InboxUI: the service inbox's state machine. Every event that sets a state
// runs the machine, which acts on the state until one waits.
#include "inbox.h"

#include <cstring>
#include <string>

#include "confq_deleg.h"
#include "SimTrace.h"
#include "srvtone.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "ucs2_block.h"
#include "ui_types.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kBrowserApplication = 0x56;
constexpr std::uint16_t kBrowserGainFocus = 0x421B;
constexpr std::uint16_t kMenuOpens = 0x1800;
constexpr std::uint16_t kTextAttr = 0x3004;
// The tone of a message shown at once and of one kept for the inbox.
constexpr std::uint16_t kToneValueAtOnce = 12, kToneValueKept = 0;
constexpr std::uint8_t kToneAtOnce = 4, kToneKept = 3;
constexpr std::uint32_t kListFlags = 0x1400C;
constexpr std::uint32_t kEmptyFlags = 0x10581;
constexpr std::uint16_t kViewerFlags = 16;

// The standard note and the second note type.
const PANEL_DEFINITION kNoteStandard = {nullptr, nullptr, 0x180};
const PANEL_DEFINITION kNoteSecond = {nullptr, nullptr, 0x181};

InboxUI g_app;
bool g_created = false;

InboxUI* I(void* o) { return static_cast<InboxUI*>(o); }

void Unexpected(const char* file, int line) { host::assert_report("FALSE", file, line); }
#define INBOX_UNEXPECTED() Unexpected(__FILE__, __LINE__)

// ---- Strings ----

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

ucs2_char* Copy(const ucs2_char* s) { return s ? ucs2_block_copy(Str(s)) : nullptr; }

void Free(void* p) {
    if (p) os_block_dealloc(p);
}

template <class T>
void FreeAndClear(T*& p) {
    Free(p);
    p = nullptr;
}

// A language format with one argument.
std::u16string Format(std::uint16_t id, const std::u16string& argument) {
    const std::u16string copy = argument;
    return Str(text_format(TEXT_ID(id), reinterpret_cast<const ucs2_char*>(copy.c_str())));
}

bool DateSet(const InboxDate& d) { return d.year != 0; }

// The part of a link after its first "//", the whole link without one.
std::u16string AfterSlashes(const std::u16string& link) {
    const std::size_t at = link.find(u"//");
    return at == std::u16string::npos ? link : link.substr(at + 2);
}

// ---- Sends ----

void ToBrowser(std::uint16_t event) {
    void* object = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, kBrowserApplication));
    if (!object) return;
    if (!CL_IsProxy(object)) ooc_send0(object, event);
    else ooc_send0(object, CL_RELEASE);
}

template <class T>
void ToServer(InboxUI* a, const T& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(T));
    if (!m) return;
    std::memcpy(m, &payload, sizeof(T));
    CM_ComMgr_SendToResource(INBOX_SERVER_RESOURCE, a, m);
}

void ItemRequest(InboxUI* a, std::uint8_t id) {
    INBOX_ITEM_REQ r{0, id, static_cast<std::uint8_t>(a->entry.index), a->entry.isSl};
    ToServer(a, r);
}

void Tone(InboxUI* a, bool atOnce) {
    TonePlayReq r{};
    r.tone_id = atOnce ? kToneValueAtOnce : kToneValueKept;
    r.tone_type = atOnce ? kToneAtOnce : kToneKept;
    r.volume = 255;
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, a, m);
}

void Note(InboxUI* a, const PANEL_DEFINITION* type, std::uint16_t text) {
    static AttrWord params[4];
    params[0] = 3;
    params[1] = attr_long(kTextAttr);
    params[2] = ooc_ptr(TEXT_ID(text));
    params[3] = 0;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(type), ooc_ptr(params), 0);
}

// ---- Held records ----

unsigned Count(const InboxListItem* list) {
    unsigned n = 0;
    while (list && list[n].text) ++n;
    return n;
}

void FreeList(InboxUI* a) {
    InboxList_Free(a->list);
    a->list = nullptr;
}

void FreeShownAtOnce(InboxUI* a) {
    FreeAndClear(a->shownAtOnce.link);
    FreeAndClear(a->shownAtOnce.identifier);
    FreeAndClear(a->shownAtOnce.text);
    a->shownAtOnce.kind = 0;
    a->shownAtOnce.created = {};
    a->shownAtOnce.expires = {};
    a->shownAtOnceFlag = 0;
}

void FreeRecord(void* record, bool isSl) {
    if (isSl) InboxSl_Free(static_cast<InboxSl*>(record));
    else InboxSi_Free(static_cast<InboxSi*>(record));
}

void FreeDetails(InboxUI* a) {
    FreeRecord(a->details, a->detailsFlag == 1);
    a->details = nullptr;
    a->detailsFlag = 0;
}

void FreeViewer(InboxUI* a) {
    FreeAndClear(a->viewer);
    FreeAndClear(a->viewerText);
    FreeAndClear(a->viewerTitle);
}

void FreeNotification(InboxUI* a) {
    FreeAndClear(a->notifText);
    FreeAndClear(a->notifParams);
}

// The removal goes to the soft notification service as a message, and the
// service closes the panel with another: until then the panel's label still
// shows the text it was given. So the text and its attribute record stay
// with the inbox (the next announcement writes them anew) and go only with
// the inbox itself.
void RemoveNotification(InboxUI* a) {
    if (a->notifShown) ooc_send(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(soft_notif_descriptor(INBOX_SOFT_NOTIF_PRIORITY)), 0, 0);
    a->notifShown = 0;
}

// A waiting SI goes to the server's processing.
void HandOverPending() {
    if (InboxSi* si = pendingSi) {
        pendingSi = nullptr;
        INBOXServer_SiProcess(si);
    }
}

void ClearEntry(InboxUI* a) {
    Free(a->entry.text);
    std::memset(&a->entry, 0, sizeof a->entry);
}

InboxListItem* Selected(InboxUI* a) {
    const unsigned n = Count(a->list);
    return a->selected < n ? &a->list[a->selected] : nullptr;
}

// ---- Screens ----

// The dialog copies the request; the texts it names stay with the list.
void OpenOptions(InboxUI* a, OptListDelegStart* request) {
    a->listDialog = opt_delegApplication_create(0, a);
    if (a->listDialog) ooc_send1(a->listDialog, OPT_DELEG_START, ooc_ptr(request));
    os_block_dealloc(request);
}

OptListDelegStart* NewOptions() {
    auto* r = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (r) std::memset(r, 0, sizeof *r);
    return r;
}

// The position of the remembered entry in a fresh list: the same type, kind
// and title.
unsigned FindRemembered(const InboxUI* a, unsigned fallback) {
    const unsigned n = Count(a->list);
    if (a->entry.text)
        for (unsigned i = 0; i < n; ++i) {
            const InboxListItem& e = a->list[i];
            if (e.isSl == a->entry.isSl && e.action == a->entry.action && Str(e.text) == Str(a->entry.text)) return i;
        }
    return fallback < n ? fallback : 0;
}

void ShowList(InboxUI* a) {
    OptListDelegStart* r = NewOptions();
    if (!r) return;
    const unsigned n = Count(a->list);
    if (n == 0) {
        r->items[0] = TEXT_ID(INBOX_TXT_EMPTY);
        r->icons[0] = 1;
        r->title = TEXT_ID(INBOX_TXT_TITLE);
        r->flags = kEmptyFlags;
        r->count = 1;
        a->state = INBOX_UI_EMPTY_SHOWN;
    } else {
        const unsigned shown = n < OPT_DELEG_ITEMS_MAX_COUNT ? n : OPT_DELEG_ITEMS_MAX_COUNT;
        for (unsigned i = 0; i < shown; ++i) {
            r->items[i] = a->list[i].text;
            r->icons[i] = a->list[i].isNew ? INBOX_ICON_UNREAD : INBOX_ICON_READ;
        }
        r->title = TEXT_ID(INBOX_TXT_TITLE);
        r->flags = kListFlags;
        r->count = static_cast<std::uint8_t>(shown);
        unsigned at = a->selected;
        if (a->entry.openable) at = FindRemembered(a, at);
        if (at >= shown) at = 0;
        a->selected = static_cast<std::uint8_t>(at);
        r->selected = a->selected;
        a->state = INBOX_UI_LIST_SHOWN;
    }
    inboxUiBusy = 1;
    OpenOptions(a, r);
}

void ShowOptions(InboxUI* a, bool withLink) {
    InboxListItem* e = Selected(a);
    OptListDelegStart* r = NewOptions();
    if (!r) return;
    unsigned n = 0;
    if (withLink) r->items[n++] = TEXT_ID(INBOX_TXT_OPEN_LINK);
    r->items[n++] = TEXT_ID(INBOX_TXT_DETAILS);
    r->items[n++] = TEXT_ID(INBOX_TXT_DELETE);
    for (unsigned i = 0; i < n; ++i) r->icons[i] = 1;
    r->count = static_cast<std::uint8_t>(n);
    r->title = e ? e->text : nullptr;
    r->selected = a->option < n ? a->option : 0;
    a->state = withLink ? INBOX_UI_OPTIONS_LINK : INBOX_UI_OPTIONS_NO_LINK;
    OpenOptions(a, r);
}

void Announce(InboxUI* a) {
    if (!a->notifText) a->notifText = static_cast<ucs2_char*>(os_block_alloc((INBOX_NOTIF_CHARS + 1) * sizeof(ucs2_char)));
    if (!a->notifParams) a->notifParams = static_cast<AttrWord*>(os_block_alloc(4 * sizeof(AttrWord)));
    if (!a->notifText || !a->notifParams) {
        FreeNotification(a);
        return;
    }
    std::u16string text = a->newCount > 1 ? Str(text_format(TEXT_ID(INBOX_TXT_MANY_NEW), a->newCount))
                                          : Str(text_get(TEXT_ID(INBOX_TXT_ONE_NEW), text_current_language));
    if (text.size() > INBOX_NOTIF_CHARS) text.resize(INBOX_NOTIF_CHARS);
    std::memcpy(a->notifText, text.data(), text.size() * sizeof(ucs2_char));
    a->notifText[text.size()] = 0;
    a->notifParams[0] = 3;
    a->notifParams[1] = attr_long(kTextAttr);
    a->notifParams[2] = ooc_ptr(a->notifText);
    a->notifParams[3] = 0;
    const PANEL_DEFINITION* kind = soft_notif_descriptor(INBOX_SOFT_NOTIF_PRIORITY);
    const std::uint16_t event = a->notifShown && a->newCount > 1 ? PANELAPP_SOFT_NOTIF_2 : PANELAPP_SOFT_NOTIF_1;
    ooc_send(a, event, ooc_ptr(kind), ooc_ptr(a->notifParams), 0);
    a->notifShown = 1;
}

void AppendLine(std::u16string& text, std::uint16_t format, const std::u16string& argument, bool lineFeed) {
    text += Format(format, argument);
    if (lineFeed) text += u'\n';
}

void ShowMessage(InboxUI* a) {
    std::u16string text, title;
    bool link = false;
    if (a->shownAtOnceFlag) {
        const InboxShownAtOnce& m = a->shownAtOnce;
        const std::u16string message = Str(m.text), href = Str(m.link);
        if (!message.empty()) AppendLine(text, INBOX_TXT_MESSAGE, message, true);
        if (!href.empty()) AppendLine(text, INBOX_TXT_LINK, href, true);
        if (DateSet(m.created)) AppendLine(text, INBOX_TXT_CREATED, InboxUI_DateText(m.created), true);
        if (DateSet(m.expires)) AppendLine(text, INBOX_TXT_EXPIRES, InboxUI_DateText(m.expires), false);
        title = message.empty() ? AfterSlashes(href) : message;
        link = !href.empty();
    } else {
        const InboxListItem* e = Selected(a);
        title = e ? Str(e->text) : u"";
        link = e && e->openable;
        if (a->detailsFlag == 1) {
            if (const auto* sl = static_cast<const InboxSl*>(a->details)) {
                AppendLine(text, INBOX_TXT_LINK, Str(sl->url), false);
                text += u"\n\n";
                AppendLine(text, INBOX_TXT_DATE, InboxUI_DateText(sl->date), false);
            }
        } else if (const auto* si = static_cast<const InboxSi*>(a->details)) {
            AppendLine(text, INBOX_TXT_MESSAGE, Str(si->text), true);
            AppendLine(text, INBOX_TXT_LINK, Str(si->href), true);
            AppendLine(text, INBOX_TXT_CREATED, InboxUI_DateText(si->created), DateSet(si->expires));
            if (DateSet(si->expires)) AppendLine(text, INBOX_TXT_EXPIRES, InboxUI_DateText(si->expires), false);
        }
        FreeDetails(a);
    }
    FreeViewer(a);
    a->viewerText = ucs2_block_copy(text);
    a->viewerTitle = ucs2_block_copy(title);
    a->viewer = static_cast<text_viewer_help_req*>(os_block_alloc(sizeof(text_viewer_help_req)));
    void* dialog = a->viewer && a->viewerText && a->viewerTitle ? text_viewer_delegApplication_create(0, a) : nullptr;
    if (!dialog) {
        FreeViewer(a);
        return;
    }
    std::memset(a->viewer, 0, sizeof *a->viewer);
    a->viewer->prompt = a->viewerTitle;
    a->viewer->soft_key_a = link ? TEXT_ID(INBOX_TXT_GO) : nullptr;
    a->viewer->soft_key_c = TEXT_ID(INBOX_TXT_BACK);
    a->viewer->text = a->viewerText;
    a->viewer->flags = kViewerFlags;
    a->viewer->text_style = 0;
    inboxUiBusy = 1;
    a->viewerDialog = dialog;
    ooc_send1(dialog, TEXT_VIEWER_HELP_REQ, ooc_ptr(a->viewer));
}

// The question's record, kept while the query is up.
ConfqDelegQuestion g_question;

void Confirm(InboxUI* a) {
    std::memset(&g_question, 0, sizeof g_question);
    g_question.question = TEXT_ID(INBOX_TXT_DELETE_QUESTION);
    g_question.first = TEXT_ID(INBOX_TXT_YES);
    g_question.second = TEXT_ID(INBOX_TXT_NO);
    a->query = confq_delegApplication_create(0, a);
    if (a->query) ooc_send1(a->query, CONFQ_DELEG_QUESTION, ooc_ptr(&g_question));
}

// ---- Arrival ----

// The states in which a screen of the inbox is up or awaited: an arrival
// leaves them as they are.
bool ScreenUp(std::uint8_t state) { return state != INBOX_UI_IDLE && state != INBOX_UI_ANNOUNCE; }

void Arrival(InboxUI* a, std::uint8_t before) {
    void* record = a->arrival;
    const bool isSl = a->arrivalLast == 1;
    a->arrival = nullptr;
    if (a->arrivalStored == 1) {
        if (!isSl) {
            const auto* si = static_cast<const InboxSi*>(record);
            if (!si || (si->action != INBOX_SI_SIGNAL_MEDIUM && si->action != INBOX_SI_SIGNAL_HIGH)) {
                FreeRecord(record, false);
                a->state = ScreenUp(before) ? before : INBOX_UI_IDLE;
                return;
            }
        }
        if (a->newCount < 0xFF) ++a->newCount;
    } else {
        FreeShownAtOnce(a);
        if (!isSl && record) {
            const auto* si = static_cast<const InboxSi*>(record);
            a->shownAtOnce.kind = si->action;
            a->shownAtOnce.created = si->created;
            a->shownAtOnce.expires = si->expires;
            a->shownAtOnce.link = Copy(si->href);
            a->shownAtOnce.identifier = Copy(si->siId);
            a->shownAtOnce.text = Copy(si->text);
            a->shownAtOnceFlag = 1;
        } else if (record) {
            const auto* sl = static_cast<const InboxSl*>(record);
            a->shownAtOnce.kind = sl->action;
            a->shownAtOnce.created = sl->date;
            a->shownAtOnce.link = Copy(sl->url);
            a->shownAtOnceFlag = 1;
        }
        if (a->newCount < 0xFF) ++a->newCount;
    }
    Tone(a, a->arrivalStored != 1);
    Announce(a);
    FreeRecord(record, isSl);
    a->state = ScreenUp(before) ? before : INBOX_UI_ANNOUNCE;
}

// ---- The machine ----

void Close(InboxUI* a) {
    a->newCount = 0;
    a->selected = 0;
    a->option = 0;
    FreeList(a);
    ClearEntry(a);
    ToBrowser(kBrowserGainFocus);
    inboxUiBusy = 0;
    HandOverPending();
}

// Runs the state's action; states that wait end the run.
void Run(InboxUI* a) {
    for (;;) {
        switch (a->state) {
            case INBOX_UI_IDLE: Close(a); return;
            case INBOX_UI_LIST_SHOWN:
            case INBOX_UI_EMPTY_SHOWN:
            case INBOX_UI_ANNOUNCE: return;
            case INBOX_UI_OPEN:
                // The entry is looked for again in the fresh list: its
                // title outlives the list.
                ClearEntry(a);
                if (const InboxListItem* e = Selected(a)) {
                    a->entry = *e;
                    a->entry.text = Copy(e->text);
                }
                FreeList(a);
                ToServer(a, INBOX_LIST_REQ{0, INBOX_MSG_LIST_REQ, {0, 0}});
                return;
            case INBOX_UI_ARRIVAL: return;
            case INBOX_UI_SHOW_AT_ONCE:
                a->shownAtOnceFlag = 1;
                a->state = INBOX_UI_SHOW;
                break;
            case INBOX_UI_NOTE_DISMISSED: Note(a, &kNoteStandard, INBOX_TXT_DISMISSED); return;
            case INBOX_UI_NOTE_NOT_OPENED: Note(a, &kNoteStandard, INBOX_TXT_NOT_OPENED); return;
            case INBOX_UI_NOTE_DELETED: Note(a, &kNoteSecond, INBOX_TXT_DELETED); return;
            case INBOX_UI_LIST:
                // The inbox is open: what was announced is in the list.
                a->newCount = 0;
                RemoveNotification(a);
                HandOverPending();
                ShowList(a);
                return;
            case INBOX_UI_SHOW:
                ShowMessage(a);
                return;
            case INBOX_UI_OPTIONS_LINK: ShowOptions(a, true); return;
            case INBOX_UI_OPTIONS_NO_LINK: ShowOptions(a, false); return;
            case INBOX_UI_OPTIONS_AGAIN: {
                const InboxListItem* e = Selected(a);
                a->state = e && e->openable ? INBOX_UI_OPTIONS_LINK : INBOX_UI_OPTIONS_NO_LINK;
                break;
            }
            case INBOX_UI_OPEN_LINK: {
                INBOX_OPEN_REQ r{};
                r.id = INBOX_MSG_OPEN_REQ;
                if (a->shownAtOnceFlag) {
                    r.url = a->shownAtOnce.link;
                    a->shownAtOnce.link = nullptr;
                } else if (InboxListItem* e = Selected(a)) {
                    r.index = static_cast<std::uint8_t>(e->index);
                    r.type = e->isSl;
                    e->isNew = 0;
                }
                ToServer(a, r);
                return;
            }
            case INBOX_UI_DETAILS:
                if (InboxListItem* e = Selected(a)) {
                    e->isNew = 0;
                    a->entry.index = e->index;
                    a->entry.isSl = e->isSl;
                }
                ItemRequest(a, INBOX_MSG_DETAILS_REQ);
                return;
            case INBOX_UI_DELETE:
                if (InboxListItem* e = Selected(a)) {
                    a->entry.index = e->index;
                    a->entry.isSl = e->isSl;
                }
                ItemRequest(a, INBOX_MSG_DELETE_REQ);
                return;
            case INBOX_UI_CONFIRM: Confirm(a); return;
            default: return;
        }
    }
}

void Go(InboxUI* a, std::uint8_t state) {
    a->state = state;
    Run(a);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InboxUI* a = I(o);
    const OocClass* cls = a->base.base.cls;
    const std::uint8_t index = a->base.base.app_index;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    a->base.base.app_index = index;
    return ooc_send_super(&InboxUI_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InboxUI* a = I(o);
    a->newCount = 0;
    a->shownAtOnceFlag = 0;
    a->selected = a->option = 0;
    a->state = INBOX_UI_IDLE;
    return ooc_send_super(&InboxUI_Class, o, id, a1, a2, a3);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InboxUI* a = I(o);
    FreeList(a);
    ClearEntry(a);
    FreeNotification(a);
    FreeShownAtOnce(a);
    FreeViewer(a);
    FreeDetails(a);
    return ooc_send_super(&InboxUI_Class, o, id, a1, a2, a3);
}

// Whether a message comes from an object of this device: only those may
// carry pointers.
bool FromHere(void* sender) {
    return sender && (!CL_IsProxy(sender) || (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN);
}

template <class T>
bool Read(const std::uint8_t* p, T* out) {
    if (!p || kmf_payload_available(p) < sizeof(T)) return false;
    std::memcpy(out, p, sizeof(T));
    return true;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InboxUI* a = I(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const bool pointers = key == INBOX_KEY_LIST_REPLY || key == INBOX_KEY_NEW_IND || key == INBOX_KEY_DETAILS_REPLY;
    if (pointers && !FromHere(ooc_as<void>(a1))) {
        SimTraceWrite("InboxUI: an inbox message from another device dropped\n");
        CM_KMFMes_Free(p);
        return 0;
    }
    switch (key) {
        case kMenuOpens:
        case INBOX_KEY_OPEN_INBOX:
            CM_KMFMes_Free(p);
            // Already open: its list or message stays (a second one would
            // stand beside it).
            if (a->listDialog || a->viewerDialog || a->query) return 0;
            Go(a, INBOX_UI_OPEN);
            return 0;
        case INBOX_KEY_LIST_REPLY: {
            INBOX_LIST_REPLY r;
            const bool ok = Read(p, &r);
            CM_KMFMes_Free(p);
            if (!ok) break;
            FreeList(a);
            a->list = r.items;
            Go(a, INBOX_UI_LIST);
            return 0;
        }
        case INBOX_KEY_OPEN_REPLY:
            CM_KMFMes_Free(p);
            if (a->shownAtOnceFlag) FreeShownAtOnce(a);
            Go(a, INBOX_UI_IDLE);
            return 0;
        case INBOX_KEY_NEW_IND: {
            INBOX_NEW_IND r;
            const bool ok = Read(p, &r);
            CM_KMFMes_Free(p);
            if (!ok) break;
            a->arrival = r.record;
            a->arrivalStored = r.stored;
            a->arrivalLast = r.isSl;
            const std::uint8_t before = a->state;
            a->state = INBOX_UI_ARRIVAL;
            Arrival(a, before);
            return 0;
        }
        case INBOX_KEY_DELETE_REPLY:
            CM_KMFMes_Free(p);
            a->selected = 0;
            Go(a, INBOX_UI_NOTE_DELETED);
            return 0;
        case INBOX_KEY_DETAILS_REPLY: {
            INBOX_DETAILS_REPLY r;
            const bool ok = Read(p, &r);
            CM_KMFMes_Free(p);
            if (!ok) break;
            FreeDetails(a);
            a->details = r.record;
            a->detailsFlag = r.type == 1 ? 1 : 0;
            Go(a, INBOX_UI_SHOW);
            return 0;
        }
        default:
            // Messages of the panel server go to the base.
            return ooc_send_super(&InboxUI_Class, o, id, a1, a2, a3);
    }
    SimTraceWrite("InboxUI: an inbox message shorter than its record dropped\n");
    return 0;
}

OocWord ViewerResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InboxUI* a = I(o);
    a->viewerDialog = nullptr;
    if (a->state != INBOX_UI_SHOW) {
        INBOX_UNEXPECTED();
        return 0;
    }
    FreeViewer(a);
    switch (a1) {
        case 1: Go(a, INBOX_UI_OPEN_LINK); break;
        case 0:
            if (a->shownAtOnceFlag) {
                FreeShownAtOnce(a);
                Go(a, INBOX_UI_NOTE_NOT_OPENED);
            } else {
                Go(a, INBOX_UI_OPTIONS_AGAIN);
            }
            break;
        default:
            FreeShownAtOnce(a);
            Go(a, INBOX_UI_IDLE);
            break;
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InboxUI* a = I(o);
    const OocWord code = a1 & 0xFFFF;
    if (code == INBOX_NOTIF_OPEN || code == INBOX_NOTIF_DISMISS || code == INBOX_NOTIF_DISMISS_2) {
        a->newCount = 0;
        RemoveNotification(a);
        if (code != INBOX_NOTIF_OPEN) FreeShownAtOnce(a);
        if (code != INBOX_NOTIF_OPEN) Go(a, INBOX_UI_NOTE_DISMISSED);
        else Go(a, a->shownAtOnceFlag ? INBOX_UI_SHOW_AT_ONCE : INBOX_UI_OPEN);
        return 0;
    }
    if (code == INBOX_NOTE_CLOSED) {
        if (a->state == INBOX_UI_NOTE_DELETED && a2 != 1) Go(a, INBOX_UI_OPEN);
        else Go(a, INBOX_UI_IDLE);
        return 0;
    }
    return ooc_send_super(&InboxUI_Class, o, id, a1, a2, a3);
}

OocWord OptionChosen(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    InboxUI* a = I(o);
    const auto index = static_cast<std::uint8_t>(a1);
    const auto key = static_cast<std::uint8_t>(a2);
    // The list that answers is ending.
    a->listDialog = nullptr;
    switch (a->state) {
        case INBOX_UI_LIST_SHOWN: {
            a->selected = index;
            const InboxListItem* e = Selected(a);
            if (!e) {
                Go(a, INBOX_UI_LIST);
            } else if (key == OPT_DELEG_SOFTKEY_A) {
                Go(a, e->openable ? INBOX_UI_OPTIONS_LINK : INBOX_UI_OPTIONS_NO_LINK);
            } else {
                Go(a, e->openable ? INBOX_UI_OPEN_LINK : INBOX_UI_LIST);
            }
            break;
        }
        case INBOX_UI_EMPTY_SHOWN: Go(a, INBOX_UI_LIST); break;
        case INBOX_UI_OPTIONS_LINK:
        case INBOX_UI_OPTIONS_NO_LINK: {
            if (key != OPT_DELEG_SOFTKEY_A && key != OPT_DELEG_SEND_KEY) {
                Go(a, INBOX_UI_OPTIONS_AGAIN);
                break;
            }
            a->option = index;
            const std::uint8_t details = a->state == INBOX_UI_OPTIONS_LINK ? 1 : 0;
            if (a->state == INBOX_UI_OPTIONS_LINK && index == 0) Go(a, INBOX_UI_OPEN_LINK);
            else if (index == details) Go(a, INBOX_UI_DETAILS);
            else Go(a, INBOX_UI_CONFIRM);
            break;
        }
        default: INBOX_UNEXPECTED(); break;
    }
    return 0;
}

OocWord ListLeft(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InboxUI* a = I(o);
    a->listDialog = nullptr;
    switch (a->state) {
        case INBOX_UI_LIST_SHOWN:
        case INBOX_UI_EMPTY_SHOWN: Go(a, INBOX_UI_IDLE); break;
        case INBOX_UI_OPTIONS_LINK:
        case INBOX_UI_OPTIONS_NO_LINK:
            // A waiting deletion may change the list that is fetched again.
            if (pendingSi && pendingSi->action == INBOX_SI_DELETE) HandOverPending();
            Go(a, INBOX_UI_OPEN);
            break;
        default: INBOX_UNEXPECTED(); break;
    }
    return 0;
}

OocWord ListKey(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    I(o)->listDialog = nullptr;
    Go(I(o), INBOX_UI_IDLE);
    return 0;
}

// The dialog copied its request: nothing is left to free.
OocWord ListGone(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord ConfirmResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InboxUI* a = I(o);
    if (void* q = a->query) {
        a->query = nullptr;
        ooc_send0(q, DLG_TERMINATE);
    }
    if (a->state != INBOX_UI_CONFIRM) {
        INBOX_UNEXPECTED();
        return 0;
    }
    if (a1 == CONFQ_QUESTION_YES) Go(a, INBOX_UI_DELETE);
    else if (a1 == CONFQ_QUESTION_BACK) Go(a, INBOX_UI_OPTIONS_AGAIN);
    else Go(a, INBOX_UI_IDLE);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {OOC_FINALIZE, Finalise},
    {CL_MESSAGE_IN, MessageIn},
    {TEXT_VIEWER_RESP, ViewerResult},
    {PANELAPP_NOTIFIED, Notified},
    {OPT_DELEG_CHOSEN, OptionChosen},
    {OPT_DELEG_BACK, ListLeft},
    {OPT_DELEG_KEY, ListKey},
    {OPT_DELEG_GONE, ListGone},
    {CONFQ_DELEG_ANSWER, ConfirmResult},
    {0, nullptr},
};

const std::uint16_t kIndications[] = {0xFFFF, INBOX_KEY_NEW_IND, INBOX_KEY_OPEN_INBOX, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

}  // namespace

const OocClass InboxUI_Class = {&InboxUI_Class, &PanelApp_Class, kEvents, 11, sizeof(InboxUI), "InboxUI"};

std::u16string InboxUI_DateText(const InboxDate& d) {
    const auto n = [](unsigned v) {
        const std::string s = std::to_string(v);
        return std::u16string(s.begin(), s.end());
    };
    return n(d.hour) + u":" + n(d.minute) + u":" + n(d.second) + u"\n" + n(d.day) + u"." + n(d.month) + u"." +
           n(d.year);
}

void InboxUI_Create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&InboxUI_Class, &g_app, 0, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

InboxUI* InboxUI_Instance() { return g_created ? &g_app : nullptr; }
