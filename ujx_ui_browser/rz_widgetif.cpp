// The browser's dialogs on the phone: one dialog at a time, each answer
// turned into an internal result (0x4206) and the requester's callback.
#include "rz_widgetif.h"

#include <cstring>

#include "confq_deleg.h"
#include "cm_commgr.h"
#include "panel.h"
#include "panel_server.h"
#include "cm_timer.h"
#include "dialog_frame.h"
#include "edit_app.h"
#include "item_view_deleg.h"
#include "rz_selectlist.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kLoseFocus = 0x421C;
constexpr std::uint16_t kBrowserApplication = 0x56;
constexpr std::uint16_t kTextAttr = 0x3004;
constexpr OocWord kEditorObject = 114;
constexpr std::uint16_t kStartUrlApp = 0x58;

// Panel commands and notifications of the three-text panel.
constexpr std::uint16_t kCmdFirst = 146, kCmdSecond = 147, kCmdMessage = 160, kCmd170 = 170, kCmd171 = 171;
constexpr std::uint16_t kNtfFirst = 173, kNtfSecond = 174, kNtfBack = 177, kNtf188 = 188, kNtf189 = 189;
constexpr std::uint16_t kNtfNoteEnded = 65;

// Sources of the internal result.
enum : OocWord { kSrcNote = 0, kSrcQuery = 1, kSrcEditor = 2, kSrcPanel = 7, kSrcViewer = 8 };

// The single instance lives in static storage and is built in place by RZWidgetIF_Create. The free
// functions that set, reset or forget callbacks use it directly, while RZWidgetIF_Instance hands
// it out only once g_created is set.
RZWidgetIF g_widget;
bool g_created = false;

RZWidgetIF* W(void* o) { return static_cast<RZWidgetIF*>(o); }

// The lookup returns a counted reference, so the target is released after the send. When no object
// answers to the address the event is dropped silently.
void SendToObject(std::uint16_t object, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    void* target = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, object));
    if (!target) return;
    ooc_send(target, event, a1, a2, a3);
    ooc_send0(target, CL_RELEASE);
}

// Sent to the browser application before a dialog is put up: the five dialog requests and the
// select list go through here.
void LoseFocus() { SendToObject(kBrowserApplication, kLoseFocus); }

// Calls the requester with its object as the first argument, and answers 0 when no callback is
// set. The form-style callbacks (input editor, select list) do not go through here: they take a
// pointer to a result first and the object second.
RZ_Word Call(RZWidgetIF* w, RZ_Word a2, RZ_Word a3 = 0, RZ_Word a4 = 0) {
    return w->callback ? w->callback(w->callbackObject, a2, a3, a4) : 0;
}

// Makes the saved callback current again (where one is saved) and calls the
// one that was current with its object alone.
void RestoreAndCall(RZWidgetIF* w) {
    // The current pair is copied before the saved one replaces it, and the call comes last. A
    // callback that sets a new callback or asks for another dialog therefore works on the restored
    // state and is not overwritten afterwards.
    const RZWidgetIF_Callback_f taken = w->callback;
    const RZ_Word object = w->callbackObject;
    if (w->savedCallback) {
        w->callback = w->savedCallback;
        w->savedCallback = nullptr;
    }
    if (w->savedCallbackObject) {
        w->callbackObject = w->savedCallbackObject;
        w->savedCallbackObject = 0;
    }
    if (taken) taken(object, 0, 0, 0);
}

// The caller's pointer is cleared before the delegate is told to terminate, so anything that comes
// back during the send already finds no delegate. A second call does nothing.
void CloseDelegate(void*& delegate) {
    if (!delegate) return;
    void* d = delegate;
    delegate = nullptr;
    ooc_send0(d, DLG_TERMINATE);
}

void FreeBlock(void*& block) {
    RZ_Mem_Free(block);
    block = nullptr;
}

// ---- UI data: the notes, the three-text panel and its indicator ----

// A note: its text (the note service's first command, 66, sets it) and the
// soft key "OK"; the soft key ends it with 0, the back key with 1.
constexpr std::uint16_t kNoteLayout = 0x180;
constexpr std::uint16_t kNoteTextZone = 111, kNoteKeyZone = 25, kNoteKeyText = 2765, kNoteFirstCommand = 66;
// The last word travels with notification 65 and arrives in Notified as a2: 0 for the soft key
// here, 1 for the back key below. Notified tells the two endings apart by that value alone.
const PanelActionWord kNoteOk[] = {pa_head(PA_NOTIFY, kNtfNoteEnded, PA_LAST | PA_ONE), 0};
const PanelActionWord kNoteDismissed[] = {pa_head(PA_NOTIFY, kNtfNoteEnded, PA_LAST | PA_ONE), 1};
const PanelActionWord kNoteText[] = {pa_head(2, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PANEL_MAP_ENTRY kNoteMap[] = {
    {kNoteFirstCommand, UI_KIND_COMMAND, kNoteText},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kNoteOk},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNoteDismissed},
    {0, 0, nullptr},
};
const RZ_Ucs2 kNoEmptyText[] = {0};
const AttrWord kNoteTextAttrs[] = {3, attr_long(kTextAttr), ooc_ptr(kNoEmptyText)};
const AttrWord* NoteKeyAttrs() {
    static const AttrWord a[] = {3, attr_long(kTextAttr), ooc_ptr(TEXT_ID(kNoteKeyText))};
    return a;
}
const PANEL_CHILD_ENTRY kNoteChildren[] = {
    {1, 0, &ButtonWidget_Class.base, kNoteKeyZone, 0, NoteKeyAttrs(), nullptr, 0},
    {2, 0, &LabelWidget_Class.base, kNoteTextZone | PANEL_ZONE_LAST, 0, kNoteTextAttrs, nullptr, 0},
};
// The four definitions have the same contents but different addresses, and the address is what
// identifies a note to the note service: Note withdraws an earlier one by the pointer kept in
// noteAsked. Merging them into one entry would make the types indistinguishable there.
const PANEL_DEFINITION kNotes[4] = {
    {kNoteChildren, kNoteMap, kNoteLayout}, {kNoteChildren, kNoteMap, kNoteLayout},
    {kNoteChildren, kNoteMap, kNoteLayout}, {kNoteChildren, kNoteMap, kNoteLayout},
};
// It has no children and no key map. Closed passes the same address to take the indicator down
// that Opened passed to put it up.
const PANEL_DEFINITION kIndicator = {nullptr, nullptr, kNoteLayout};

// The three-text panel: the message in the middle, the first and second
// texts on the soft keys (the left key answers 173, the right key 174, the
// clear key 177). Commands 146, 147 and 160 (attribute, text) set them.
constexpr std::uint16_t kPanelLayout = 0x143;
constexpr std::uint16_t kLeftZone = 21, kRightZone = 25, kMiddleZone = 30;
constexpr std::uint16_t kChildMessage = 1, kChildFirst = 2, kChildSecond = 3;
// The three key notifications carry no argument; Notified turns them into results 0, 1 and 2 by
// their code.
const PanelActionWord kNotifyFirst[] = {pa_head(PA_NOTIFY, kNtfFirst, PA_LAST | PA_NONE)};
const PanelActionWord kNotifySecond[] = {pa_head(PA_NOTIFY, kNtfSecond, PA_LAST | PA_NONE)};
const PanelActionWord kNotifyBack[] = {pa_head(PA_NOTIFY, kNtfBack, PA_LAST | PA_NONE)};
const PanelActionWord kSetFirst[] = {pa_head(kChildFirst, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B),
                                     0, 0};
const PanelActionWord kSetSecond[] = {
    pa_head(kChildSecond, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
const PanelActionWord kSetMessage[] = {
    pa_head(kChildMessage, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
const PANEL_MAP_ENTRY kPanelMap[] = {
    {kCmdFirst, UI_KIND_COMMAND, kSetFirst},
    {kCmdSecond, UI_KIND_COMMAND, kSetSecond},
    {kCmdMessage, UI_KIND_COMMAND, kSetMessage},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kNotifyFirst},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kNotifySecond},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifyBack},
    {0, 0, nullptr},
};
const ucs2_char kNoText[] = {0};
// The label and both keys start with an empty text. Opened sends the real ones, so a text missing
// from the record simply leaves its place blank.
const AttrWord kMessageAttrs[] = {3, attr_long(kTextAttr), ooc_ptr(kNoText)};
const AttrWord kKeyAttrs[] = {3, attr_long(kTextAttr), ooc_ptr(kNoText)};
const PANEL_CHILD_ENTRY kPanelChildren[] = {
    {kChildMessage, 0, &LabelWidget_Class.base, kMiddleZone, 0, kMessageAttrs, nullptr, 0},
    {kChildFirst, 0, &ButtonWidget_Class.base, kLeftZone, 0, kKeyAttrs, nullptr, 0},
    {kChildSecond, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kKeyAttrs, nullptr, 0},
};
const PANEL_DEFINITION kThreeTextPanel = {kPanelChildren, kPanelMap, kPanelLayout};

// ---- Requests ----

OocWord Query(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    RZWidgetIF* w = W(o);
    auto* r = ooc_as<RZWidgetIF_MessageRecord>(a1);
    LoseFocus();
    w->kind = static_cast<RZ_Uint32>(a2);
    w->request = r;
    // A query of one button (a script's alert) is a message the user reads
    // and confirms: it shows as the widget interface's note, its OK the
    // first button, the end key a dismissal.
    if (r && r->message && !r->secondText) {
        // A set noteText together with a query kind is how Notified recognises this variant. The
        // text is borrowed from the record, which must therefore live until the note has ended.
        w->noteText = r->message;
        w->noteArgs[0] = 3;
        w->noteArgs[1] = attr_long(kTextAttr);
        w->noteArgs[2] = ooc_ptr(r->message);
        w->noteArgs[3] = 0;
        ooc_send(w, PANELAPP_NOTE_1, ooc_ptr(&kNotes[RZWIDGETIF_KIND_NOTE_1]), ooc_ptr(w->noteArgs), 0);
        return 0;
    }
    w->queryDelegate = confq_delegApplication_create(0, w);
    auto* q = static_cast<ConfqDelegStart*>(RZ_Mem_Malloc(sizeof(ConfqDelegStart)));
    // Both pieces are tried before either is checked, so one branch undoes whatever was obtained.
    // State is cleared before the callback runs, which may then ask for another dialog.
    if (!w->queryDelegate || !q) {
        RZ_Mem_Free(q);
        CloseDelegate(w->queryDelegate);
        RZWidgetIF_MessageRecord_Delete(r);
        w->request = nullptr;
        w->kind = 0;
        Call(w, RZ_STAT_OUT_OF_MEMORY, 0);
        return 0;
    }
    std::memset(q, 0, sizeof *q);
    w->queryRequest = q;
    if (r && (w->kind == RZWIDGETIF_KIND_QUERY || w->kind == RZWIDGETIF_KIND_QUERY_2)) {
        // The texts are borrowed from the record, not copied. Result closes the delegate and frees
        // this block before it deletes the record, and that order has to stay.
        q->message = r->message;
        q->first = r->firstText;
        q->second = r->secondText;
        q->flag = 1;
        q->reserved = 0;
    }
    // The answer may come inside the send: nothing of the request after it.
    ooc_send1(w->queryDelegate, CONFQ_DELEG_START, ooc_ptr(q));
    return 0;
}

// The text is neither copied nor freed here: it belongs to the caller and has to stay valid while
// the note is up. The end of the note comes back through Notified and Result, which just forgets
// the pointer.
OocWord Note(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    RZWidgetIF* w = W(o);
    const auto* text = ooc_as<const RZ_Ucs2>(a1);
    LoseFocus();
    // A missing text is reported as out of memory, before any state changes: a note already
    // showing keeps its kind and text.
    if (!text) {
        Call(w, RZ_STAT_OUT_OF_MEMORY);
        return 0;
    }
    // The mask keeps the type inside the four entries of kNotes; a request with 6, for example,
    // becomes type 2. Type 0 gives the same kind as the idle state, which is why noteText, not
    // kind, tells whether a note is up.
    const auto type = static_cast<RZ_Uint32>(a2 & 3);
    // One dialog at a time: the note asked for before this one gives way to
    // it, whether it is shown or still waits in the note service's queue
    // (which keeps every note until its key is pressed: notes of loads that
    // fail one after another would pile up there, each in a block of its
    // own). A note that has ended is not there any more: withdrawing it
    // does nothing. A shown one closes and its end comes back as usual.
    if (w->noteAsked) ooc_send(w, PANELAPP_NOTE_3, ooc_ptr(w->noteAsked), 0, 0);
    w->kind = type;
    w->noteText = text;
    // The argument array is a member, shared by the notes, so it outlives this call. The earlier
    // note is withdrawn above before its arguments are overwritten here.
    w->noteArgs[0] = 3;
    w->noteArgs[1] = attr_long(kTextAttr);
    w->noteArgs[2] = ooc_ptr(text);
    w->noteArgs[3] = 0;
    w->noteAsked = &kNotes[type];
    ooc_send(w, PANELAPP_NOTE_1, ooc_ptr(&kNotes[type]), ooc_ptr(w->noteArgs), 0);
    return 0;
}


// Works on its own copy of the text in the current language, so the caller's text may go away
// after the call. The copy is referred to by both the view request and w->request, and Result
// frees it once.
OocWord Viewer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    RZWidgetIF* w = W(o);
    LoseFocus();
    const RZ_Ucs2* given = ooc_as<const RZ_Ucs2>(a1);
    RZ_Ucs2* copy = given ? RZ_Str_Strdup(text_get(given, text_current_language)) : nullptr;
    w->kind = RZWIDGETIF_KIND_VIEWER;
    auto* v = copy ? static_cast<ItemViewRequest*>(RZ_Mem_Malloc(sizeof(ItemViewRequest))) : nullptr;
    void* viewer = v ? RZ_ItemView_New(w) : nullptr;
    // Each step is tried only if the one before succeeded, so a missing viewer stands for a
    // failure of any of them. The requester gets the same call, its object and zeros, as when a
    // viewer has been closed normally.
    if (!viewer) {
        RZ_Mem_Free(v);
        RZ_Mem_Free(copy);
        w->kind = 0;
        RestoreAndCall(w);
        return 0;
    }
    v->text = copy;
    v->kind = a2;
    w->viewRequest = v;
    w->request = copy;
    w->viewDelegate = viewer;
    ooc_send1(viewer, ITEM_VIEW_SHOW, ooc_ptr(v));
    return 0;
}

// The editor's input mode from the record's flags.
std::uint8_t InputMode(RZ_Uint32 f) {
    if ((f & RZWIDGETIF_EDIT_PASSWORD) && (f & RZWIDGETIF_EDIT_ALPHA)) return 23;
    if ((f & RZWIDGETIF_EDIT_PASSWORD) && (f & RZWIDGETIF_EDIT_0x800)) return 16;
    if (f & RZWIDGETIF_EDIT_PASSWORD) return 22;
    if (f & RZWIDGETIF_EDIT_NUMERIC_PASSWORD) return 14;
    if (f & RZWIDGETIF_EDIT_0x800) return 16;
    if (f & RZWIDGETIF_EDIT_MASK) return 28;
    if (f & RZWIDGETIF_EDIT_0x400) return 6;
    if (f & RZWIDGETIF_EDIT_ALPHA) return 2;
    return 11;
}

const ucs2_char kEmpty[] = {0};

// The start-URL application keeps the buffer of its address editor as its
// URL: its record is not freed here.
bool RecordKept(const RZWidgetIF* w) {
    void* startUrl = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, kStartUrlApp));
    if (!startUrl) return false;
    ooc_send0(startUrl, CL_RELEASE);
    return w->callbackObject == ooc_ptr(startUrl) || w->savedCallbackObject == ooc_ptr(startUrl);
}

// Frees the editor, its request and the record (the start-URL application
// keeps the buffer of its address editor: the record is left to it).
void EndEditor(RZWidgetIF* w, bool freeRecord) {
    CloseDelegate(w->editDelegate);
    if (w->editRequest) {
        RZ_Mem_Free(static_cast<EditDelegStart*>(w->editRequest)->text);
        FreeBlock(w->editRequest);
    }
    if (w->timer) {
        CM_Timer_Stop(w->timer);
        CM_Timer_Delete(w->timer);
        w->timer = 0;
    }
    w->timerMode = 0;
    if (freeRecord) RZWidgetIF_EditorRecord_Delete(static_cast<RZWidgetIF_EditorRecord*>(w->request));
    w->request = nullptr;
}

// The edited text back into the record's buffer (at most its maximum).
void CopyBack(RZWidgetIF* w) {
    auto* r = static_cast<RZWidgetIF_EditorRecord*>(w->request);
    auto* e = static_cast<EditDelegStart*>(w->editRequest);
    if (!r || !r->buffer || !e || !e->text) return;
    RZ_Uint32 n = 0;
    for (; n < r->maxLength && e->text[n]; ++n) r->buffer[n] = e->text[n];
    r->buffer[n] = 0;
}

// Accepts key codes 1 to 0xFFFF and answers 0 for others. An open editor gets the key first;
// unless it answers 1, the key goes to the panel server as a pair of calls, with 1 and then with
// 0.
OocWord FirstKey(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZWidgetIF* w = W(o);
    if (a1 == 0 || a1 > 0xFFFF) return 0;
    if (w->editDelegate && ooc_send1(w->editDelegate, EDIT_DELEG_FIRST_KEY, a1) == 1) return 1;
    const auto key = static_cast<std::uint16_t>(a1);
    PanelServer_keyboard_key(key, 1);
    PanelServer_keyboard_key(key, 0);
    return 1;
}

// Takes over the record and starts the editor on a separate text buffer. The record's own buffer
// changes only when an accepting answer runs CopyBack, so a cancelled edit leaves it as it was.
OocWord Editor(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    RZWidgetIF* w = W(o);
    auto* r = ooc_as<RZWidgetIF_EditorRecord>(a1);
    LoseFocus();
    w->kind = static_cast<RZ_Uint32>(a2);
    w->request = r;
    // Defaults may be put straight into the record: RZWidgetIF_FreeText skips text ids, so
    // deleting the record later does not try to free them.
    if (r && !r->firstText) r->firstText = TEXT_ID(2765);
    if (r && !r->secondText) r->secondText = TEXT_ID(2731);
    w->editDelegate = edit_delegApplication_create(kEditorObject, w);
    auto* e = static_cast<EditDelegStart*>(RZ_Mem_Malloc(sizeof(EditDelegStart)));
    if (e) std::memset(e, 0, sizeof *e);
    w->editRequest = e;
    // Sized by the editor's limit and not by the record's maximum. It is zeroed below, so the text
    // copied in without its closing zero is still terminated.
    auto* text = e ? static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((EDIT_DELEG_TEXT_MAX + 1) * sizeof(RZ_Ucs2))) : nullptr;
    if (!r || !e || !text || !w->editDelegate) {
        // Freed separately because it is not yet attached to the edit request, so EndEditor could
        // not find it.
        RZ_Mem_Free(text);
        // Kind and callback are copied first, so that the editor state can be torn down and the
        // kind cleared before the callback runs.
        const RZ_Uint32 kind = w->kind;
        const RZ_Word object = w->callbackObject;
        const RZWidgetIF_Callback_f callback = w->callback;
        EndEditor(w, true);
        w->kind = 0;
        if (callback && kind == RZWIDGETIF_KIND_INPUT) {
            // As a cancelled editor (exit 3): the form keeps its value.
            RZ_FBox_DialogResult result = {0, 0, 3};
            callback(ooc_ptr(&result), object, 0, 0);
        } else if (callback) {
            // The last argument is the cancelled flag, in the same place where Result passes it
            // for a prompt.
            callback(object, RZ_STAT_OUT_OF_MEMORY, 0, 1);
        }
        return 0;
    }
    std::memset(text, 0, (EDIT_DELEG_TEXT_MAX + 1) * sizeof(RZ_Ucs2));
    // The id test comes first so that a text id is never read as a string. A null or empty title
    // counts as untitled and gets the default text 1282 in the title fields and an empty label.
    const bool titled = r->title && (text_is_id(r->title) || r->title[0]);
    e->label = titled ? r->title : kEmpty;
    e->reserved0 = titled ? r->title : kEmpty;
    e->title_present = titled ? r->title : TEXT_ID(1282);
    e->title_empty = titled ? r->title : TEXT_ID(1282);
    e->options[0] = r->firstText;
    e->options[1] = r->secondText;
    e->soft_key_text = TEXT_ID(2765);
    e->maximum = std::min<RZ_Uint16>(r->maxLength, EDIT_DELEG_TEXT_MAX);
    e->hidden_when_empty = static_cast<std::uint16_t>(2 + ((r->flags & RZWIDGETIF_EDIT_REQUIRED) ? 1 : 0));
    e->edit_mode = 1;
    e->counter_kind = 2;
    e->reserved2 = 0;
    e->command_155 = 1;
    e->options_at_start = 255;
    e->option_count = 2;
    e->input_type = InputMode(r->flags);
    // Needed for the accepting answers: CopyBack reads the edited text from the edit request's
    // buffer, which the editor fills because of this setting.
    e->copy_back = 1;
    e->attr_c05b = 1;
    e->attr_c05c = 2;
    e->attr_c05d = 2;
    // The mask is passed on for input type 28 alone. A record with both the password and mask
    // flags gets type 22, and its mask goes unused.
    if (e->input_type == 28) e->value_302f = ooc_ptr(r->mask);
    // A text longer than the maximum starts the editor empty.
    const RZ_Uint32 length = r->buffer ? RZ_Str_Strlen(r->buffer) : 0;
    // The limit is inclusive: with a maximum of 10, a text of 10 characters is taken over and one
    // of 11 is not.
    if (r->buffer && length <= e->maximum) std::memcpy(text, r->buffer, length * sizeof(RZ_Ucs2));
    // From here on the edit request owns the buffer, and EndEditor frees the two together.
    e->text = text;
    ooc_send1(w->editDelegate, EDIT_DELEG_START, ooc_ptr(e));
    return 0;
}

// Only stores the record and opens the panel. Opened fills in the texts, Notified records which
// key was pressed, and Closed sends the result, after which Result deletes the record.
OocWord Panel(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZWidgetIF* w = W(o);
    auto* r = ooc_as<RZWidgetIF_FourTextRecord>(a1);
    LoseFocus();
    w->result = 0;
    w->panelFlags = 0;
    if (!r) {
        Call(w, RZ_STAT_OUT_OF_MEMORY, 1);
        return 0;
    }
    w->kind = RZWIDGETIF_KIND_PANEL;
    w->request = r;
    w->indicatorArgs[0] = 3;
    w->indicatorArgs[1] = attr_long(kTextAttr);
    // The fourth text appears on the indicator and not on the panel. It is borrowed from the
    // record, so the indicator has to be down before the record is deleted.
    w->indicatorArgs[2] = ooc_ptr(r->detailText);
    w->indicatorArgs[3] = 0;
    ooc_send(w, PANELAPP_OPEN, ooc_ptr(&kThreeTextPanel), 1, 0);
    return 0;
}

// ---- Answers ----

OocWord QueryAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZWidgetIF* w = W(o);
    // The first button is key A, the second key B; the End key says no as
    // the second button does.
    const OocWord code = a1 == CONFQ_KEY_A ? 1 : a1 == CONFQ_KEY_B || a1 == CONFQ_END_KEY ? 2 : 0;
    ooc_send(w, RZWIDGETIF_RESULT, kSrcQuery, code, ooc_ptr(w->request));
    return 0;
}

// An answer that arrives after the editor has been closed is dropped. CopyBack has to run before
// the result is sent, because Result frees the edit request together with its text.
OocWord EditorEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZWidgetIF* w = W(o);
    if (!w->editDelegate) return 0;
    OocWord code;
    // The editor's answers: 1 its back key, 2 its "OK" key and 3 its second
    // accept key. Both accepts have copied the edited text into the edit
    // request (copy back is set), so both deliver it: an "OK" answered as 6
    // would leave the form's value as it was.
    switch (a1) {
        case 1: code = 3; break;
        case 2: code = 2; CopyBack(w); break;
        case 3: code = 5; CopyBack(w); break;
        default: return 0;
    }
    ooc_send(w, RZWIDGETIF_RESULT, kSrcEditor, code, ooc_ptr(w->request));
    return 0;
}

// Option 0 accepts the text just as the editor's "OK" key does, with code 2. Option 1 keeps the
// editor open and resumes it from a timer, after this event has returned.
OocWord EditorOption(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZWidgetIF* w = W(o);
    if (!w->editDelegate) return 0;
    if (a1 == 0) {
        CopyBack(w);
        ooc_send(w, RZWIDGETIF_RESULT, kSrcEditor, 2, ooc_ptr(w->request));
    } else if (a1 == 1) {
        // Tells TimerExpired to resume the editor rather than end it. A timer that already exists
        // is started again instead of a second one being created.
        w->timerMode = 1;
        if (!w->timer) w->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 0, w);
        if (w->timer) CM_Timer_Start(w->timer, 1);
    } else {
        // Any other option ends the editor without an answer.
        EndEditor(w, !RecordKept(w));
        w->kind = 0;
    }
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZWidgetIF* w = W(o);
    // Compares the expired timer with the current one, so an expiry left over from a stopped timer
    // has no effect.
    if (!w->timer || a1 != w->timer) return 0;
    CM_Timer_Stop(w->timer);
    CM_Timer_Delete(w->timer);
    w->timer = 0;
    if (w->timerMode) {
        // Cleared before the send, so the mode is already back to its idle value if the editor
        // answers from inside it.
        w->timerMode = 0;
        if (w->editDelegate) ooc_send0(w->editDelegate, EDIT_DELEG_RESUME_145);
    } else {
        EndEditor(w, true);
    }
    return 0;
}

OocWord ViewerDone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZWidgetIF* w = W(o);
    if (w->kind != RZWIDGETIF_KIND_VIEWER || !w->viewDelegate) return 0;
    // The viewer frees itself after this report: it is not closed again.
    w->viewDelegate = nullptr;
    // The copied text is passed along as the third argument, and Result frees it after calling the
    // requester.
    ooc_send(w, RZWIDGETIF_RESULT, kSrcViewer, 0, ooc_ptr(w->request));
    return 0;
}

// Answers the form directly without going through Result, so the list can report several times,
// once for each toggled option. It looks up the entry in the stream that the list still holds.
OocWord SelectAnswer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    RZWidgetIF* w = W(o);
    if (a1 == SELECTLIST_SOURCE_NONE || !w->callback) return 0;
    SelectList* list = SelectList_Instance();
    const SelectListStream* s = list ? list->stream : nullptr;
    if (!s || a2 >= s->count) return 0;
    // Entry 0 is the list head: back at the top of the list, nothing chosen.
    RZ_FBox_DialogResult result = {0, a2 == 0 ? 0 : s->elements[a2].value, 0};
    // A callback that does not return success is moved to the saved slot. With no current callback
    // left, later answers of the list are then dropped by the test at the top.
    if (w->callback(ooc_ptr(&result), w->callbackObject, 0, 0) != RZ_STAT_SUCCESS) RZWidgetIF_ResetCallback();
    return 0;
}

// The common end of every dialog except the select list. The source must fit the kind in progress,
// so a late answer from another dialog is ignored. Most branches take the record out of w->request
// and clear the kind before the callback, and delete the record after it, because the callback may
// read its texts.
OocWord Result(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    RZWidgetIF* w = W(o);
    const OocWord source = a1, code = a2;
    switch (w->kind) {
        case RZWIDGETIF_KIND_NOTE_0:
        case RZWIDGETIF_KIND_NOTE_1:
        case RZWIDGETIF_KIND_NOTE_2:
        case RZWIDGETIF_KIND_NOTE_3:
            if (source != kSrcNote || !w->noteText) break;
            w->noteText = nullptr;
            w->kind = 0;
            Call(w, RZ_STAT_SUCCESS);
            break;
        case RZWIDGETIF_KIND_QUERY:
        case RZWIDGETIF_KIND_QUERY_2: {
            if (source != kSrcQuery) break;
            auto* r = static_cast<RZWidgetIF_MessageRecord*>(w->request);
            w->request = nullptr;
            w->noteText = nullptr;
            w->kind = 0;
            // Closing comes before freeing: the delegate was started with the request block, and
            // the block points to texts of the record that is deleted last.
            CloseDelegate(w->queryDelegate);
            FreeBlock(w->queryRequest);
            Call(w, RZ_STAT_SUCCESS, code);
            RZWidgetIF_MessageRecord_Delete(r);
            break;
        }
        case RZWIDGETIF_KIND_PROMPT: {
            if (source != kSrcEditor) break;
            auto* r = static_cast<RZWidgetIF_EditorRecord*>(w->request);
            // Code 3, the editor's back key, sets the flag, and so does 6. The accepting codes 2
            // and 5 leave it at 0.
            const RZ_Word cancelled = code == 3 || code == 6 ? 1 : 0;
            // Decided before the callback, since the callback may change the very callback slots
            // that RecordKept compares.
            const bool keep = RecordKept(w);
            Call(w, RZ_STAT_SUCCESS, ooc_ptr(r ? r->buffer : nullptr), cancelled);
            // EndEditor works on w->request, so the prompt's own record is put back in case the
            // callback touched it.
            w->request = r;
            EndEditor(w, !keep);
            w->kind = 0;
            break;
        }
        case RZWIDGETIF_KIND_INPUT: {
            if (source != kSrcEditor) break;
            auto* r = static_cast<RZWidgetIF_EditorRecord*>(w->request);
            w->request = nullptr;
            w->kind = 0;
            // The record is held back from EndEditor because the result below points into its
            // buffer. It is deleted once the callback returns, so the callback has to copy any
            // text it wants to keep.
            EndEditor(w, false);
            RZ_FBox_DialogResult result = {0, ooc_ptr(r ? r->buffer : nullptr), static_cast<RZ_Uint8>(code)};
            if (w->callback) w->callback(ooc_ptr(&result), w->callbackObject, 0, 0);
            RZWidgetIF_EditorRecord_Delete(r);
            break;
        }
        case RZWIDGETIF_KIND_VIEWER:
            if (source != kSrcViewer) break;
            w->kind = 0;
            CloseDelegate(w->viewDelegate);
            FreeBlock(w->viewRequest);
            RestoreAndCall(w);
            RZ_Mem_Free(a3 ? ooc_as<void>(a3) : w->request);
            w->request = nullptr;
            break;
        case RZWIDGETIF_KIND_PANEL: {
            if (source != kSrcPanel) break;
            auto* r = static_cast<RZWidgetIF_FourTextRecord*>(w->request);
            w->request = nullptr;
            w->kind = 0;
            CloseDelegate(w->queryDelegate);
            FreeBlock(w->queryRequest);
            Call(w, RZ_STAT_SUCCESS, code);
            RZWidgetIF_FourTextRecord_Delete(r);
            break;
        }
        default: break;
    }
    return 0;
}

// ---- The panel: notes and the three-text panel ----

OocWord Opened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RZWidgetIF* w = W(o);
    ooc_send_super(&RZWidgetIF_Class, o, id, a1, a2, a3);
    if (w->kind != RZWIDGETIF_KIND_PANEL || !w->request) return 0;
    const auto* r = static_cast<const RZWidgetIF_FourTextRecord*>(w->request);
    if (r->firstText) PanelApp_SendPanelCommand2(w, kCmdFirst, kTextAttr, ooc_ptr(r->firstText));
    if (r->secondText) PanelApp_SendPanelCommand2(w, kCmdSecond, kTextAttr, ooc_ptr(r->secondText));
    if (r->message) PanelApp_SendPanelCommand2(w, kCmdMessage, kTextAttr, ooc_ptr(r->message));
    ooc_send(w, PANELAPP_INDICATOR_1, ooc_ptr(&kIndicator), ooc_ptr(w->indicatorArgs), 0);
    // Bit 0 records that the indicator is up; Closed takes it down only when the bit is set.
    w->panelFlags |= 1;
    return 0;
}

// While noteText is set, notifications belong to the note and the panel's codes are not looked at.
// For the three-text panel a key merely stores the result and closes the panel; the answer is sent
// from Closed.
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RZWidgetIF* w = W(o);
    ooc_send_super(&RZWidgetIF_Class, o, id, a1, a2, a3);
    const auto code = static_cast<std::uint16_t>(a1);
    if (w->kind <= RZWIDGETIF_KIND_NOTE_3 && w->noteText) {
        // Dismissal gives 6 and the soft key 2, but Result does not pass this code on: a note's
        // requester hears only that it ended.
        if (code == kNtfNoteEnded) ooc_send(w, RZWIDGETIF_RESULT, kSrcNote, a2 == 1 ? 6 : 2, ooc_ptr(w->noteText));
        return 0;
    }
    // A one-button query shown as a note: OK is its first button (code 1),
    // the end key dismisses it (code 2).
    if ((w->kind == RZWIDGETIF_KIND_QUERY || w->kind == RZWIDGETIF_KIND_QUERY_2) && w->noteText) {
        if (code == kNtfNoteEnded) ooc_send(w, RZWIDGETIF_RESULT, kSrcQuery, a2 == 1 ? 2 : 1, 0);
        return 0;
    }
    if (w->kind != RZWIDGETIF_KIND_PANEL || !w->request) return 0;
    const auto* r = static_cast<const RZWidgetIF_FourTextRecord*>(w->request);
    switch (code) {
        case kNtfFirst:
            // A soft key without a text has no meaning, so pressing it is ignored and the panel
            // stays open. The back key has no such test and gives 2.
            if (!r->firstText) break;
            w->result = 0;
            ooc_send0(w, PANELAPP_CLOSE);
            break;
        case kNtfSecond:
            if (!r->secondText) break;
            w->result = 1;
            ooc_send0(w, PANELAPP_CLOSE);
            break;
        case kNtfBack:
            w->result = 2;
            ooc_send0(w, PANELAPP_CLOSE);
            break;
        case kNtf188: PanelApp_SendPanelCommand0(w, kCmd171); break;
        case kNtf189: PanelApp_SendPanelCommand0(w, kCmd170); break;
        default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RZWidgetIF* w = W(o);
    ooc_send_super(&RZWidgetIF_Class, o, id, a1, a2, a3);
    if (w->kind != RZWIDGETIF_KIND_PANEL || !w->request) return 0;
    if (w->panelFlags & 1) {
        // The indicator must go before the result is sent: its arguments point to the record's
        // detail text, and Result deletes that record.
        ooc_send(w, PANELAPP_INDICATOR_3, ooc_ptr(&kIndicator), 0, 0);
        w->panelFlags &= ~1;
    }
    ooc_send(w, RZWIDGETIF_RESULT, kSrcPanel, w->result, ooc_ptr(w->request));
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RZWidgetIF* w = W(o);
    // Clearing the whole object would also wipe the class pointer that event dispatch depends on,
    // so it is kept and put back. The base class constructs after the clearing, otherwise its own
    // settings would be lost.
    const OocClass* cls = w->base.base.cls;
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    w->base.base.cls = cls;
    ooc_send_super(&RZWidgetIF_Class, o, id, a1, a2, a3);
    return ooc_ptr(o);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {RZWIDGETIF_QUERY, Query},
    {RZWIDGETIF_NOTE, Note},
    {RZWIDGETIF_VIEWER, Viewer},
    {RZWIDGETIF_EDITOR, Editor},
    {RZWIDGETIF_PANEL, Panel},
    {RZWIDGETIF_RESULT, Result},
    {RZWIDGETIF_FIRST_KEY, FirstKey},
    {CONFQ_DELEG_ANSWER, QueryAnswer},
    {EDIT_DELEG_ENDED, EditorEnded},
    {EDIT_DELEG_OPTION, EditorOption},
    {CM_TIMER_EXPIRY, TimerExpired},
    {ITEM_VIEW_FINISHED, ViewerDone},
    {RZWIDGETIF_SELECT_ANSWER, SelectAnswer},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

}  // namespace

// The 17 is the number of handlers in kEvents without the closing empty entry; it has to change
// together with the table.
const OocClass RZWidgetIF_Class = {&RZWidgetIF_Class, &PanelApp_Class, kEvents, 17, sizeof(RZWidgetIF), "RZWidgetIF"};

// A text is either a heap string or a text id packed into a pointer. Ids own no memory and must
// not reach the heap, so record texts are freed through this function.
void RZWidgetIF_FreeText(const RZ_Ucs2* text) {
    if (text && !text_is_id(text)) RZ_Mem_Free(const_cast<RZ_Ucs2*>(text));
}

void RZWidgetIF_MessageRecord_Delete(RZWidgetIF_MessageRecord* r) {
    if (!r) return;
    RZWidgetIF_FreeText(r->firstText);
    RZWidgetIF_FreeText(r->secondText);
    RZWidgetIF_FreeText(r->message);
    RZ_Mem_Free(r);
}

// The buffer and the mask go straight to the heap, so unlike the three texts they must be heap
// blocks and can never be text ids.
void RZWidgetIF_EditorRecord_Delete(RZWidgetIF_EditorRecord* r) {
    if (!r) return;
    RZWidgetIF_FreeText(r->firstText);
    RZWidgetIF_FreeText(r->secondText);
    RZWidgetIF_FreeText(r->title);
    RZ_Mem_Free(r->buffer);
    RZ_Mem_Free(r->mask);
    RZ_Mem_Free(r);
}

void RZWidgetIF_FourTextRecord_Delete(RZWidgetIF_FourTextRecord* r) {
    if (!r) return;
    RZWidgetIF_FreeText(r->firstText);
    RZWidgetIF_FreeText(r->secondText);
    RZWidgetIF_FreeText(r->message);
    RZWidgetIF_FreeText(r->detailText);
    RZ_Mem_Free(r);
}

// Must run before any dialog is requested: it gives the static object its class and registers it
// under the given number. It is marked ready and made visible to RZWidgetIF_Instance only after
// that.
void RZWidgetIF_Create(std::uint16_t object) {
    ooc_new(&RZWidgetIF_Class, &g_widget, object, 0);
    CM_ComMgr_Register(&g_widget, object, 0);
    CM_ComMgr_SetReady(&g_widget);
    g_created = true;
}

RZWidgetIF* RZWidgetIF_Instance() { return g_created ? &g_widget : nullptr; }

// Sets the current callback aside. An empty half does not overwrite the saved one, so calling this
// twice in a row keeps what the first call saved. RestoreAndCall brings the pair back.
void RZWidgetIF_ResetCallback() {
    RZWidgetIF* w = &g_widget;
    if (w->callbackObject) w->savedCallbackObject = w->callbackObject;
    if (w->callback) w->savedCallback = w->callback;
    w->callbackObject = 0;
    w->callback = nullptr;
}

// A null callback is ignored and leaves the previous pair in force. The saved pair is not touched.
void RZWidgetIF_SetCallback(RZ_Word object, RZWidgetIF_Callback_f callback) {
    if (!callback) return;
    g_widget.callbackObject = object;
    g_widget.callback = callback;
}

// Clears the object from both slots, so that neither a later answer nor RestoreAndCall can call
// into it once it is gone.
void RZWidgetIF_ForgetCallbacks(RZ_Word object) {
    RZWidgetIF* w = &g_widget;
    if (w->callbackObject == object) {
        w->callbackObject = 0;
        w->callback = nullptr;
    }
    if (w->savedCallbackObject == object) {
        w->savedCallbackObject = 0;
        w->savedCallback = nullptr;
    }
}

// Pulls the options one at a time from the request's nextItem and flattens them into a stream,
// which is then handed to the select list. The title changes owner on the way: it is freed here
// when nothing is shown, and belongs to the stream once the head element has been added.
void RZWidgetIF_ShowSelectList(RZ_FBox_SelectListRequest* request, RZ_Word object, RZWidgetIF_Callback_f callback) {
    if (!request || !request->nextItem) return;
    RZWidgetIF* w = &g_widget;
    SelectList* list = SelectList_Instance();
    RZ_FBox_SelectListFrame* root = &request->root;
    // The end index counts only in the root frame; in a nested frame it does not finish the list.
    auto ended = [&] { return request->current == root && root->index == RZ_FBOX_SELECTLIST_END; };
    // One list at a time: a request while one is open shows nothing.
    if (!list || list->stream) {
        RZ_Mem_Free(request->title);
        request->title = nullptr;
        return;
    }
    // The first item is fetched before anything is installed, so an empty select box leaves the
    // current callback and kind as they were.
    RZ_Status_t status = request->nextItem(request, reinterpret_cast<void*>(object));
    if (ended()) {
        RZ_Mem_Free(request->title);
        request->title = nullptr;
        return;
    }
    RZWidgetIF_SetCallback(object, callback);
    w->kind = RZWIDGETIF_KIND_SELECT;
    SelectListStream* s = SelectListStream_New();
    bool ok = s && SelectListStream_Add(s, SELECTLIST_HEAD, 0, ooc_ptr(request->title));
    if (ok) request->title = nullptr;
    // Counts the groups still open. A group holding two options gives head 0, group 1, option 2,
    // end 3, option 4, end 5, group end 6, stream end 7, so the options answer with the indexes 2
    // and 4.
    unsigned depth = 0;
    // A failing status ends the reading but not the request: the entries collected so far are
    // still shown.
    while (ok && status == RZ_STAT_SUCCESS && !ended()) {
        RZ_FBox_SelectListFrame* f = request->current;
        if (request->endOfGroup) {
            // An end of group with no group open is skipped, since an extra end element would
            // close the stream too early.
            if (depth > 0) {
                --depth;
                ok = SelectListStream_Add(s, SELECTLIST_END, 0, 0);
            }
        } else {
            RZ_Ucs2* text = f->text;
            // The text is taken out of the frame, so the frame no longer refers to a string that
            // the stream is about to own.
            f->text = nullptr;
            if (f->isOption == 1) {
                ok = SelectListStream_Add(s, SELECTLIST_OPTION, f->selected, ooc_ptr(text)) &&
                     SelectListStream_Add(s, SELECTLIST_END, 0, 0);
            } else {
                ok = SelectListStream_Add(s, SELECTLIST_GROUP, 0, ooc_ptr(text));
                if (ok) ++depth;
            }
            if (!ok) RZ_Mem_Free(text);
        }
        if (ok) status = request->nextItem(request, reinterpret_cast<void*>(object));
    }
    // Closes groups left open when reading stopped early, so the ends balance before the one that
    // ends the stream.
    for (; ok && depth > 0; --depth) ok = SelectListStream_Add(s, SELECTLIST_END, 0, 0);
    if (ok) ok = SelectListStream_Add(s, SELECTLIST_END, 0, 0);
    if (!ok) {
        RZ_Mem_Free(request->title);
        request->title = nullptr;
        SelectListStream_Delete(s);
        w->kind = 0;
        return;
    }
    // A set stream also marks the list as busy, which the test at the top relies on. SelectAnswer
    // reads the chosen text from it, so it has to stay until the last answer has been given.
    list->stream = s;
    list->startIndex = 0;
    list->owner = w;
    list->multiple = request->multiple;
    list->reopen = 0;
    LoseFocus();
    ooc_send0(list, SELECTLIST_SHOW);
}
