// WTA_Ui_Wizard: one machine per UI request type on the WTA machines'
// runtime. A machine keeps the header of the request it serves (sender
// reference, context, type, transaction) and answers through the owner's
// reply helper, which releases the reference it is handed: every answer
// gets a duplicate of the kept reference, and the kept one is released when
// the machine is done with the request (the panel answers several times).
#include "wta_ui_wizard.h"

#include <cstring>

#include "confq_deleg.h"
#include "SimTrace.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wta_server.h"
#include "wta_sm.h"
#include "zn.h"

namespace {

// ---- The browser application (object 0x56 of the UI task) ----
constexpr std::uint16_t kBrowserObject = 0x56;
constexpr std::uint16_t kBrowserToBackground = 0x421F;
constexpr std::uint16_t kBrowserToForeground = 0x4220;
constexpr std::uint16_t kBrowserCloseAndTell = 0x4221;

// ---- Panel commands and notifications ----
constexpr std::uint16_t kCmdPanelMessage = 0x11A;  // the text
constexpr std::uint16_t kCmdPanelKey = 0x101;   // the soft key's label
constexpr std::uint16_t kPanelSecondKey = 254;
constexpr std::uint16_t kPanelEndKey = 244;
constexpr OocWord kNoteEnded = 0x41;
constexpr OocWord kNoteEndKey = 1;
constexpr OocWord kNoteAcknowledged = 2;
constexpr std::uint16_t kTextAttribute = 0x3004;

// ---- UI data: the WTA panel and the two notes ----

// The WTA panel: a text over a soft key whose label is the second text;
// the soft key tells 254, the end key 244. Commands 0x11A and 0x101 set
// the text and the soft key's label.
constexpr std::uint16_t kPanelLayout = 0x143;
constexpr std::uint16_t kPanelTextZone = 30, kPanelKeyZone = 21;
constexpr std::uint16_t kChildText = 1, kChildKey = 2;
const PanelActionWord kSetText[] = {pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0,
                                    attr_long(kTextAttribute)};
const PanelActionWord kSetKey[] = {pa_head(kChildKey, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0,
                                   attr_long(kTextAttribute)};
const PanelActionWord kTellSecondKey[] = {pa_head(PA_NOTIFY, kPanelSecondKey, PA_LAST | PA_NONE)};
const PanelActionWord kTellEndKey[] = {pa_head(PA_NOTIFY, kPanelEndKey, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kPanelMap[] = {
    {kCmdPanelMessage, UI_KIND_COMMAND, kSetText},
    {kCmdPanelKey, UI_KIND_COMMAND, kSetKey},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kTellSecondKey},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kTellEndKey},
    {0, 0, nullptr},
};
const ucs2_char kNoText[] = {0};
const AttrWord kEmptyTextAttrs[] = {3, attr_long(kTextAttribute), ooc_ptr(kNoText)};
const PANEL_CHILD_ENTRY* PanelChildren() {
    static const PANEL_CHILD_ENTRY c[] = {
        {kChildText, 0, &LabelWidget_Class.base, kPanelTextZone, 0, kEmptyTextAttrs, nullptr, 0},
        {kChildKey, 0, &ButtonWidget_Class.base, kPanelKeyZone | PANEL_ZONE_LAST, 0, kEmptyTextAttrs, nullptr, 0},
    };
    return c;
}
const PANEL_DEFINITION& WtaPanel() {
    static const PANEL_DEFINITION d = {PanelChildren(), kPanelMap, kPanelLayout};
    return d;
}

// The notes: the text (the note service's command 66 sets it) over the soft
// key "OK", which acknowledges it (2); the back key ends it (1).
constexpr std::uint16_t kNoteLayout = 0x180;
constexpr std::uint16_t kNoteTextZone = 111, kNoteKeyZone = 25;
constexpr std::uint16_t kNoteKeyText = 2765, kNoteFirstCommand = 66, kNoteTextChild = 2;
const PanelActionWord kNoteOk[] = {pa_head(PA_NOTIFY, kNoteEnded, PA_LAST | PA_ONE), kNoteAcknowledged};
const PanelActionWord kNoteBack[] = {pa_head(PA_NOTIFY, kNoteEnded, PA_LAST | PA_ONE), kNoteEndKey};
const PanelActionWord kNoteText[] = {pa_head(kNoteTextChild, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PANEL_MAP_ENTRY kNoteMap[] = {
    {kNoteFirstCommand, UI_KIND_COMMAND, kNoteText},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kNoteOk},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNoteBack},
    {0, 0, nullptr},
};
const PANEL_CHILD_ENTRY* NoteChildren() {
    static const AttrWord key[] = {3, attr_long(kTextAttribute), ooc_ptr(TEXT_ID(kNoteKeyText))};
    static const PANEL_CHILD_ENTRY c[] = {
        {1, 0, &ButtonWidget_Class.base, kNoteKeyZone, 0, key, nullptr, 0},
        {kNoteTextChild, 0, &LabelWidget_Class.base, kNoteTextZone | PANEL_ZONE_LAST, 0, kEmptyTextAttrs, nullptr, 0},
    };
    return c;
}
// Flag 1: the plain note; any other flag: the warning note.
const PANEL_DEFINITION& InfoNote() {
    static const PANEL_DEFINITION d = {NoteChildren(), kNoteMap, kNoteLayout};
    return d;
}
const PANEL_DEFINITION& WarningNote() {
    static const PANEL_DEFINITION d = {NoteChildren(), kNoteMap, kNoteLayout};
    return d;
}

// ---- The wizard ----

struct Header {
    void* sender;  // the wizard's reference; null when none is kept
    OocWord context;
    std::uint32_t type;
    std::uint8_t transaction;
};

struct Wizard;

struct ConfirmContext {
    Wizard* wizard;
    Header head;
    ucs2_char* strings[4];  // question, first and second soft-key text, null
    ConfqDelegQuestion query;
};
struct PanelContext {
    Wizard* wizard;
    Header head;
    Header closing;  // the closing request's
    ucs2_char* strings[3];
    std::uint32_t value;
    std::uint8_t gone;  // the panel closed before it was asked to
};
struct NoteContext {
    Wizard* wizard;
    Header head;
    ucs2_char* strings[2];
    std::uint32_t flag;
    AttrWord record[4];  // {3, text attribute, text, 0}
};
struct ImmediateContext {
    Wizard* wizard;
    std::uint32_t type;
};
struct CloseContext {
    Wizard* wizard;
    Header head;
    std::uint8_t value;
};

enum : std::uint32_t { kMachines = 6 };  // confirmation, panel, note, immediate, close (+ list end)

struct Wizard {
    const OocClass* cls;
    void* owner;            // the WTA UI application
    void* browser;          // the browser application, when it exists
    void* blank;            // the blank-screen delegate while shown
    void* confirm;          // the confirmation delegate while a question is open
    std::uint8_t eventConsumed;
    std::uint8_t messageConsumed;
    WtaUiReplyFn reply;
    WtaStateMachine confirmMachine, panelMachine, noteMachine, immediateMachine, closeMachine;
    WtaStateMachine* list[WTA_UI_TYPE_LAST + 2];  // by request type, null-ended
    ConfirmContext confirmContext;
    PanelContext panelContext;
    NoteContext noteContext;
    ImmediateContext immediateContext;
    CloseContext closeContext;
};

Wizard* Z(void* o) { return static_cast<Wizard*>(o); }

void Trace(const char* text) { SimTraceWritef("WTA_Ui_Wizard: %s\n", text); }

// ---- Requests and answers ----

std::uint32_t Read32(const std::uint8_t* p, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}

Header HeaderOf(void* sender, const std::uint8_t* message) {
    Header h{sender, 0, 0, message[0]};
    std::memcpy(&h.context, message + WTA_UI_REQ_CONTEXT_OFFSET, sizeof h.context);
    h.type = Read32(message, WTA_UI_REQ_TYPE_OFFSET);
    return h;
}

// Answers through a duplicate of the kept reference; the kept one stays.
void Answer(Wizard* w, const Header& h, std::uint32_t result) {
    if (!h.sender || !w->reply) return;
    void* copy = ooc_as<void>(ooc_send0(h.sender, CL_DUPLICATE));
    if (!copy) return;
    const WtaUiAnswer answer{h.context, h.type, result};
    w->reply(copy, &answer, h.transaction);
}

void Release(Header& h) {
    if (h.sender) ooc_send0(h.sender, CL_RELEASE);
    h.sender = nullptr;
}

// A request answered and dropped: its own reference goes with the answer.
void Refuse(Wizard* w, void* sender, std::uint8_t* message) {
    Header h = HeaderOf(sender, message);
    CM_KMFMes_Free(message);
    Answer(w, h, WTA_UI_RESULT_REFUSED);
    Release(h);
}

// Copies of exactly `count` strings of the packed list at `offset`; false
// (nothing kept) when the list holds another number or runs past the
// message.
bool Strings(const std::uint8_t* message, std::size_t offset, ucs2_char** out, unsigned count) {
    const std::size_t length = kmf_payload_available(message);
    if (length < offset) return false;
    if (ucs2_list_count(message + offset, length - offset) != static_cast<int>(count)) return false;
    return ucs2_list_unpack(message + offset, length - offset, out, count) == static_cast<int>(count);
}

// A request with a value and `count` strings taken (the strings into
// `strings`, its header and value out, the message freed); refused, false,
// when it is too short for the value or its list holds another number of
// strings.
bool TakeValueRequest(Wizard* w, void* sender, std::uint8_t* message, ucs2_char** strings, unsigned count, Header* head,
                      std::uint32_t* value) {
    if (kmf_payload_available(message) < WTA_UI_REQ_VALUE_SIZE ||
        !Strings(message, WTA_UI_REQ_VALUE_LIST_OFFSET, strings, count)) {
        Refuse(w, sender, message);
        return false;
    }
    *head = HeaderOf(sender, message);
    *value = Read32(message, WTA_UI_REQ_VALUE_OFFSET);
    CM_KMFMes_Free(message);
    return true;
}

void FreeStrings(ucs2_char** strings, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        if (strings[i]) os_block_dealloc(strings[i]);
        strings[i] = nullptr;
    }
}

std::uint8_t* Message(OocWord b) { return ooc_as<std::uint8_t>(b); }
void* Sender(OocWord a) { return ooc_as<void>(a); }

void* Browser(Wizard* w) {
    if (!w->browser) w->browser = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, kBrowserObject));
    return w->browser;
}

void ToBrowser(Wizard* w, std::uint16_t event, OocWord argument) {
    if (void* browser = Browser(w)) {
        ooc_send1(browser, event, argument);
    } else {
        Trace("no browser application");
    }
}

bool IsEvent(std::uint32_t kind, OocWord a, std::uint16_t event) { return kind == WTA_SM_EVENT && a == event; }

// ---- Confirmation machine (type 0) ----

enum : std::uint32_t { kConfirmIdle = 0, kConfirmAsking = 1 };

std::uint32_t ConfirmIdle(void*, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    auto* c = static_cast<ConfirmContext*>(context);
    Wizard* w = c->wizard;
    if (kind == WTA_SM_ENTRY) {
        w->confirm = nullptr;
        return WTA_SM_STAY;
    }
    if (kind != WTA_SM_REQUEST) return WTA_SM_STAY;
    std::uint8_t* message = Message(b);
    if (!Strings(message, WTA_UI_REQ_CONFIRM_LIST_OFFSET, c->strings, 3)) {
        Refuse(w, Sender(a), message);
        return WTA_SM_STAY;
    }
    c->head = HeaderOf(Sender(a), message);
    CM_KMFMes_Free(message);
    return kConfirmAsking;
}

std::uint32_t ConfirmDone(ConfirmContext* c, std::uint32_t result) {
    FreeStrings(c->strings, 3);
    Answer(c->wizard, c->head, result);
    Release(c->head);
    return kConfirmIdle;
}

std::uint32_t ConfirmAsking(void*, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    auto* c = static_cast<ConfirmContext*>(context);
    Wizard* w = c->wizard;
    if (kind == WTA_SM_ENTRY) {
        w->confirm = confq_delegApplication_create(0, w->owner);
        if (!w->confirm) {
            Trace("no confirmation dialog");
            return ConfirmDone(c, WTA_UI_RESULT_REFUSED);
        }
        // The second field stays empty.
        c->query = ConfqDelegQuestion{};
        c->query.question = c->strings[0];
        c->query.first = c->strings[2];
        c->query.second = c->strings[1];
        ooc_send1(w->confirm, CONFQ_DELEG_QUESTION, ooc_ptr(&c->query));
        return WTA_SM_STAY;
    }
    if (kind == WTA_SM_REQUEST) {
        Refuse(w, Sender(a), Message(b));
        return WTA_SM_STAY;
    }
    if (!IsEvent(kind, a, WTA_WIZ_EV_CONFQ_ANSWER)) return WTA_SM_STAY;
    w->eventConsumed = 1;
    // The dialog has answered: it is closed here and forgotten.
    if (void* dialog = w->confirm) {
        w->confirm = nullptr;
        ooc_send0(dialog, DLG_TERMINATE);
    }
    // The question's first choice (the second string, its "OK" or "Yes")
    // is on key A, which answers 2; its second choice is on key B (1).
    // Taken the other way round, the key labelled "OK" declined a call and
    // the one labelled "Back" went on to dial.
    std::uint32_t result = WTA_UI_RESULT_REFUSED;
    switch (b) {
        case CONFQ_KEY_A: result = WTA_UI_RESULT_FIRST_KEY; break;
        case CONFQ_KEY_B: result = WTA_UI_RESULT_SECOND_KEY; break;
        case 5: result = WTA_UI_RESULT_END_KEY; break;
        default: break;
    }
    return ConfirmDone(c, result);
}

const WtaStateEntry kConfirmTable[] = {{kConfirmIdle, ConfirmIdle}, {kConfirmAsking, ConfirmAsking}, {0, nullptr}};

// ---- Panel machine (types 1 and 2) ----

enum : std::uint32_t { kPanelIdle = 0, kPanelOpen = 1, kPanelClosing = 2 };

std::uint32_t PanelIdle(void*, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    auto* c = static_cast<PanelContext*>(context);
    if (kind != WTA_SM_REQUEST) return WTA_SM_STAY;
    std::uint8_t* message = Message(b);
    if (HeaderOf(Sender(a), message).type != WTA_UI_PANEL_OPEN) {
        Refuse(c->wizard, Sender(a), message);
        return WTA_SM_STAY;
    }
    if (!TakeValueRequest(c->wizard, Sender(a), message, c->strings, 2, &c->head, &c->value)) return WTA_SM_STAY;
    c->gone = 0;
    return kPanelOpen;
}

std::uint32_t PanelOpen(void*, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord c3) {
    auto* c = static_cast<PanelContext*>(context);
    Wizard* w = c->wizard;
    switch (kind) {
        case WTA_SM_ENTRY: ooc_send2(w->owner, PANELAPP_OPEN, ooc_ptr(&WtaPanel()), 1); return WTA_SM_STAY;
        case WTA_SM_REQUEST: {
            std::uint8_t* message = Message(b);
            const Header h = HeaderOf(Sender(a), message);
            if (h.type != WTA_UI_PANEL_CLOSE) {
                Refuse(w, Sender(a), message);
                return WTA_SM_STAY;
            }
            c->closing = h;
            CM_KMFMes_Free(message);
            return kPanelClosing;
        }
        case WTA_SM_EVENT:
            if (a == WTA_WIZ_EV_PANEL_OPENED) {
                w->eventConsumed = 1;
                ooc_send(w->owner, PANELAPP_COMMAND, kCmdPanelMessage, ooc_ptr(c->strings[0]), 0);
                ooc_send(w->owner, PANELAPP_COMMAND, kCmdPanelKey, ooc_ptr(c->strings[1]), 0);
                Answer(w, c->head, WTA_UI_RESULT_DONE);
            } else if (a == WTA_WIZ_EV_PANEL_CLOSED) {
                // Closed by someone else: the closing request will find it
                // gone and not wait for it.
                w->eventConsumed = 1;
                c->gone = 1;
            } else if (a == WTA_WIZ_EV_NOTIFIED) {
                w->eventConsumed = 1;
                if ((b & 0xFFFF) == kPanelSecondKey) Answer(w, c->head, WTA_UI_RESULT_SECOND_KEY);
                if ((b & 0xFFFF) == kPanelEndKey) Answer(w, c->head, WTA_UI_RESULT_END_KEY);
            }
            (void)c3;
            return WTA_SM_STAY;
        default: return WTA_SM_STAY;
    }
}

std::uint32_t PanelClosed(PanelContext* c) {
    FreeStrings(c->strings, 2);
    // The opening request's reference has answered for the last time.
    Release(c->head);
    Answer(c->wizard, c->closing, WTA_UI_RESULT_DONE);
    Release(c->closing);
    return kPanelIdle;
}

std::uint32_t PanelClosing(void*, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    auto* c = static_cast<PanelContext*>(context);
    Wizard* w = c->wizard;
    switch (kind) {
        case WTA_SM_ENTRY:
            if (c->gone) return PanelClosed(c);
            ooc_send0(w->owner, PANELAPP_CLOSE);
            return WTA_SM_STAY;
        case WTA_SM_REQUEST: Refuse(w, Sender(a), Message(b)); return WTA_SM_STAY;
        case WTA_SM_EVENT:
            if (a != WTA_WIZ_EV_PANEL_CLOSED) return WTA_SM_STAY;
            w->eventConsumed = 1;
            return PanelClosed(c);
        default: return WTA_SM_STAY;
    }
}

const WtaStateEntry kPanelTable[] = {
    {kPanelIdle, PanelIdle}, {kPanelOpen, PanelOpen}, {kPanelClosing, PanelClosing}, {0, nullptr}};

// ---- Note machine (type 3) ----

enum : std::uint32_t { kNoteIdle = 0, kNoteShowing = 1 };

std::uint32_t NoteIdle(void*, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    auto* c = static_cast<NoteContext*>(context);
    if (kind != WTA_SM_REQUEST) return WTA_SM_STAY;
    std::uint8_t* message = Message(b);
    if (!TakeValueRequest(c->wizard, Sender(a), message, c->strings, 1, &c->head, &c->flag)) return WTA_SM_STAY;
    return kNoteShowing;
}

std::uint32_t NoteShowing(void*, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord c3) {
    auto* c = static_cast<NoteContext*>(context);
    Wizard* w = c->wizard;
    switch (kind) {
        case WTA_SM_ENTRY: {
            c->record[0] = 3;
            c->record[1] = attr_long(kTextAttribute);
            c->record[2] = ooc_ptr(c->strings[0]);
            c->record[3] = 0;
            const PANEL_DEFINITION& note = c->flag == 1 ? InfoNote() : WarningNote();
            ooc_send(w->owner, PANELAPP_NOTE_1, ooc_ptr(&note), ooc_ptr(c->record), 0);
            return WTA_SM_STAY;
        }
        case WTA_SM_REQUEST: Refuse(w, Sender(a), Message(b)); return WTA_SM_STAY;
        case WTA_SM_EVENT: {
            if (a != WTA_WIZ_EV_NOTIFIED || (b & 0xFFFF) != kNoteEnded) return WTA_SM_STAY;
            w->eventConsumed = 1;
            FreeStrings(c->strings, 1);
            std::uint32_t result = WTA_UI_RESULT_REFUSED;
            if (c3 == kNoteEndKey) result = WTA_UI_RESULT_END_KEY;
            if (c3 == kNoteAcknowledged) result = WTA_UI_RESULT_DONE;
            Answer(w, c->head, result);
            Release(c->head);
            return kNoteIdle;
        }
        default: return WTA_SM_STAY;
    }
}

const WtaStateEntry kNoteTable[] = {{kNoteIdle, NoteIdle}, {kNoteShowing, NoteShowing}, {0, nullptr}};

// ---- Browser and blank-screen machine (types 4 to 7) ----

std::uint32_t Immediate(void*, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    auto* c = static_cast<ImmediateContext*>(context);
    Wizard* w = c->wizard;
    if (kind != WTA_SM_REQUEST) return WTA_SM_STAY;
    std::uint8_t* message = Message(b);
    Header h = HeaderOf(Sender(a), message);
    CM_KMFMes_Free(message);
    switch (h.type) {
        case WTA_UI_BROWSER_TO_BACKGROUND: ToBrowser(w, kBrowserToBackground, 0); break;
        case WTA_UI_BROWSER_TO_FOREGROUND: ToBrowser(w, kBrowserToForeground, 0); break;
        case WTA_UI_BLANK_SHOW:
            if (!w->blank) w->blank = blank_delegApplication_create(0, w);
            if (w->blank) {
                ooc_send0(w->blank, BLANK_DELEG_START);
            } else {
                Trace("no blank screen");
            }
            break;
        case WTA_UI_BLANK_HIDE:
            if (void* blank = w->blank) {
                w->blank = nullptr;
                ooc_send0(blank, DLG_TERMINATE);
            }
            break;
        default: break;
    }
    Answer(w, h, WTA_UI_RESULT_DONE);
    Release(h);
    return WTA_SM_STAY;
}

const WtaStateEntry kImmediateTable[] = {{0, Immediate}, {0, nullptr}};

// ---- Browser close machine (type 8) ----

enum : std::uint32_t { kCloseIdle = 0, kCloseWaiting = 1 };

std::uint32_t CloseIdle(void*, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    auto* c = static_cast<CloseContext*>(context);
    Wizard* w = c->wizard;
    if (kind == WTA_SM_ENTRY) {
        Answer(w, c->head, WTA_UI_RESULT_DONE);
        Release(c->head);
        return WTA_SM_STAY;
    }
    if (kind != WTA_SM_REQUEST) return WTA_SM_STAY;
    std::uint8_t* message = Message(b);
    c->head = HeaderOf(Sender(a), message);
    c->value = kmf_payload_available(message) > WTA_UI_REQ_VALUE_OFFSET ? message[WTA_UI_REQ_VALUE_OFFSET] : 0;
    CM_KMFMes_Free(message);
    return kCloseWaiting;
}

std::uint32_t CloseWaiting(void*, void* context, std::uint32_t kind, OocWord a, OocWord b, OocWord) {
    auto* c = static_cast<CloseContext*>(context);
    Wizard* w = c->wizard;
    switch (kind) {
        case WTA_SM_ENTRY:
            if (!Browser(w)) {
                Trace("no browser application to close");
                return kCloseIdle;
            }
            ooc_send1(Browser(w), kBrowserCloseAndTell, ooc_ptr(w));
            return WTA_SM_STAY;
        case WTA_SM_REQUEST: Refuse(w, Sender(a), Message(b)); return WTA_SM_STAY;
        case WTA_SM_EVENT:
            if (a != WTA_WIZ_EV_BROWSER_CLOSED) return WTA_SM_STAY;
            w->eventConsumed = 1;
            return kCloseIdle;
        default: return WTA_SM_STAY;
    }
}

const WtaStateEntry kCloseTable[] = {{kCloseIdle, CloseIdle}, {kCloseWaiting, CloseWaiting}, {0, nullptr}};

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WTA_Ui_Wizard_Class, o, id, a1, a2, a3);
    Wizard* w = Z(o);
    const OocClass* cls = w->cls;
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    w->cls = cls;
    w->owner = ooc_as<void>(a2);
    w->reply = reinterpret_cast<WtaUiReplyFn>(a3);
    w->browser = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, kBrowserObject));
    w->confirmContext.wizard = w->panelContext.wizard = w->noteContext.wizard = w;
    w->immediateContext.wizard = w->closeContext.wizard = w;
    w->confirmMachine = {0, kConfirmTable, &w->confirmContext};
    w->panelMachine = {0, kPanelTable, &w->panelContext};
    w->noteMachine = {0, kNoteTable, &w->noteContext};
    w->immediateMachine = {0, kImmediateTable, &w->immediateContext};
    w->closeMachine = {0, kCloseTable, &w->closeContext};
    WtaStateMachine* const list[] = {&w->confirmMachine,   &w->panelMachine,       &w->panelMachine,
                                     &w->noteMachine,      &w->immediateMachine,   &w->immediateMachine,
                                     &w->immediateMachine, &w->immediateMachine,   &w->closeMachine,
                                     nullptr};
    std::memcpy(w->list, list, sizeof list);
    return ooc_ptr(o);
}

// What is still held goes: kept references, strings, the dialogs.
OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Wizard* w = Z(o);
    Release(w->confirmContext.head);
    Release(w->panelContext.head);
    Release(w->panelContext.closing);
    Release(w->noteContext.head);
    Release(w->closeContext.head);
    FreeStrings(w->confirmContext.strings, 3);
    FreeStrings(w->panelContext.strings, 2);
    FreeStrings(w->noteContext.strings, 1);
    if (void* dialog = w->confirm) {
        w->confirm = nullptr;
        ooc_send0(dialog, DLG_TERMINATE);
    }
    if (void* blank = w->blank) {
        w->blank = nullptr;
        ooc_send0(blank, DLG_TERMINATE);
    }
    return ooc_send_super(&WTA_Ui_Wizard_Class, o, id, a1, a2, a3);
}

OocWord RequestEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    wta_ui_wizard_request(o, ooc_as<void>(a1), ooc_as<std::uint8_t>(a2));
    return 0;
}

OocWord MessageEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    wta_ui_wizard_message(o, ooc_as<void>(a1), ooc_as<std::uint8_t>(a2), static_cast<std::uint16_t>(a3));
    return 0;
}

// 0 in every case: the application passes the result on to PanelApp,
// which closes the panel on a non-zero one.
OocWord UiEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    wta_ui_wizard_event(o, id, a1, a2);
    return 0;
}


// The blank screen has answered and ends itself: forgotten.
OocWord BlankEnded(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    Wizard* w = Z(o);
    void* blank = w->blank;
    w->blank = nullptr;
    if (blank && id == WTA_WIZ_EV_BLANK_KEY) ooc_send0(blank, DLG_TERMINATE);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {WTA_WIZ_EV_UI_REQUEST, RequestEvent},
    {WTA_WIZ_EV_MESSAGE, MessageEvent},
    {WTA_WIZ_EV_PANEL_OPENED, UiEvent},
    {WTA_WIZ_EV_NOTIFIED, UiEvent},
    {WTA_WIZ_EV_PANEL_CLOSED, UiEvent},
    {WTA_WIZ_EV_CONFQ_ANSWER, UiEvent},
    {WTA_WIZ_EV_BROWSER_CLOSED, UiEvent},
    {WTA_WIZ_EV_BLANK_LEFT, BlankEnded},
    {WTA_WIZ_EV_BLANK_RIGHT, BlankEnded},
    {BLANK_DELEG_BACK, BlankEnded},
    {WTA_WIZ_EV_BLANK_KEY, BlankEnded},
    {OOC_DEFAULT, wta_null_handler},
    {0, nullptr},
};

}  // namespace

const OocClass WTA_Ui_Wizard_Class = {&WTA_Ui_Wizard_Class, &Object_Class, kEvents, 14, sizeof(Wizard),
                                      "WTA_Ui_Wizard"};

void* WTA_Ui_Wizard_new(void* owner, WtaUiReplyFn reply) {
    return ooc_new(&WTA_Ui_Wizard_Class, nullptr, ooc_ptr(owner), reinterpret_cast<OocWord>(reply));
}

void wta_ui_wizard_request(void* wizard, void* sender, std::uint8_t* message) {
    if (!message) {
        if (sender) ooc_send0(sender, CL_RELEASE);
        return;
    }
    if (!wizard || kmf_payload_available(message) < WTA_UI_REQ_HEAD_SIZE) {
        Trace("a short UI request dropped");
        CM_KMFMes_Free(message);
        if (sender) ooc_send0(sender, CL_RELEASE);
        return;
    }
    Wizard* w = Z(wizard);
    const std::uint32_t type = Read32(message, WTA_UI_REQ_TYPE_OFFSET);
    if (type > WTA_UI_TYPE_LAST) {
        Refuse(w, sender, message);
        return;
    }
    wta_sm_run(w, w->list[type], WTA_SM_REQUEST, ooc_ptr(sender), ooc_ptr(message), 0);
}

void wta_ui_wizard_message(void* wizard, void* sender, std::uint8_t* message, std::uint16_t key) {
    if (!message) return;
    if (wizard) {
        Wizard* w = Z(wizard);
        wta_sm_broadcast(&w->messageConsumed, w->list, WTA_SM_MESSAGE, w, ooc_ptr(sender), ooc_ptr(message), key);
        if (w->messageConsumed) return;
    }
    CM_KMFMes_Free(message);
}

OocWord wta_ui_wizard_event(void* wizard, std::uint16_t event, OocWord a1, OocWord a2) {
    if (!wizard) return 0;
    Wizard* w = Z(wizard);
    wta_sm_broadcast(&w->eventConsumed, w->list, WTA_SM_EVENT, w, event, a1, a2);
    return w->eventConsumed;
}
