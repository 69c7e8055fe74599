// The cell broadcast routing dialog: the routing requests, the pages turned
// into page records, the class-0 note and the end.
#include "cb_dlg.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "sm_runtime.h"
#include "sms_msg.h"
#include "text.h"

namespace {

struct CbDlg {
    // Has to stay the first member: Of() casts a GenApp pointer straight to the whole dialog.
    GenApp g;
    SM_StateStackN<2> stack;
    // Kept only as a note of what was handed over. The owner may have freed it already, so it is
    // not read or freed here once sent.
    CB_PAGE_RECORD* page;      // the last page record given to the owner (the owner's)
    ucs2_char* shown_text;     // the owner's text of the shown note; null for none or our own
    // Freeing releases whatever is still here, so the field has to be cleared as soon as a message
    // belongs to someone else.
    std::uint8_t* request;     // the routing request being sent, or the page indication handled
    text_param* note_block;    // the shown note's text parameter; null: no note shown
};

bool g_single = false;

// The note service's notification that a note has closed.
constexpr std::uint16_t kNoteClosed = 0x41;

void Trace(const char* text) { std::fprintf(stderr, "CB_DLG : %s\n", text); }

CbDlg* Of(void* o) { return static_cast<CbDlg*>(o); }
CbDlg* Of(GenApp* a) { return reinterpret_cast<CbDlg*>(a); }

const PANEL_DEFINITION* InformationNote() { return &NOTE_NOTICE; }

// ---- The note ----

bool NoteShown(const CbDlg* d) { return d->note_block != nullptr; }

// Shows `text` (the owner's block when `owned`, else a text id) unless a
// note is up; an owned text not shown is freed.
void OfferNote(CbDlg* d, ucs2_char* text, bool owned) {
    // The first note wins. The dialog has already taken over an owned text, so dropping the note
    // means freeing the text here.
    if (NoteShown(d)) {
        if (owned) SM_Free(text);
        return;
    }
    d->note_block = SM_AllocZeroed<text_param>();
    if (!d->note_block) {
        Trace("no memory for the note");
        if (owned) SM_Free(text);
        return;
    }
    *d->note_block = text_param_make(text);
    // Only an owned text is remembered for freeing; a text id is not a memory block and must not
    // reach SM_Free.
    d->shown_text = owned ? text : nullptr;
    ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(InformationNote()), ooc_ptr(d->note_block), 0);
}

// NoteShown goes by note_block, and Freeing comes here again after Notified or Terminate, so the
// dialog counts on both fields being null afterwards.
void FreeNote(CbDlg* d) {
    SM_Free(d->note_block);
    SM_Free(d->shown_text);
}

// ---- Ends ----

void EndNow(CbDlg* d) {
    d->g.state = CB_DLG_ST_IDLE;
    GenApp_End(&d->g);
}

// The reply to a routing request (or its failure to be sent): after the
// final routing the end follows, once a shown note has closed.
void RoutingDone(CbDlg* d, bool ok) {
    // The note is offered before the return point is looked at, so that the NoteShown test below
    // also sees this one and a failed final routing waits for it.
    if (!ok) OfferNote(d, const_cast<ucs2_char*>(TEXT_ID(CB_DLG_TXT_NOT_DONE)), false);
    // The return point pushed by SendRouting tells which kind of routing this reply ends: an
    // ordinary one makes the dialog ready again, the final one leads to the end.
    const std::uint16_t back = GenApp_Pop(&d->g);
    if (back == CB_DLG_RET_READY) {
        d->g.state = CB_DLG_ST_READY;
        return;
    }
    if (back != CB_DLG_RET_END) {
        Trace("routing reply without a routing; ready again");
        d->g.state = CB_DLG_ST_READY;
        return;
    }
    // While a note is open this entry stays on the stack, and Notified pops it when the note
    // closes. Without a note it is popped again a few lines down and the dialog ends at once.
    GenApp_Push(&d->g, CB_DLG_RET_END_PENDING);
    if (NoteShown(d)) {
        d->g.state = CB_DLG_ST_NOTE_END;
        return;
    }
    GenApp_Pop(&d->g);
    EndNow(d);
}

// Sends the request in the request field (taken over) with byte 3 cleared.
void SendRouting(CbDlg* d, std::uint16_t back) {
    std::uint8_t* m = d->request;
    // The message is handed on below; left in the field, it would be freed a second time in
    // Freeing.
    d->request = nullptr;
    // Return point and state are set before the send, because a failed send goes straight to
    // RoutingDone, which pops that return point.
    GenApp_Push(&d->g, back);
    d->g.state = CB_DLG_ST_ROUTING;
    // Writing byte 3 needs a message of at least 4 bytes, which Routing checks before it comes
    // here.
    m[3] = 0;
    if (CM_ComMgr_SendToResource(CB_DLG_SMS_RESOURCE, d, m) != 0) {
        Trace("the routing request could not be sent");
        RoutingDone(d, false);
    }
}

// ---- Events ----

extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    OocWord r = GenApp_Construct(o, &kKind, a1, a2, a3);
    // Set after the generic construction so that it has the last word on the state. Until
    // CB_DLG_START arrives, routing requests are turned away.
    Of(o)->g.state = CB_DLG_ST_STARTING;
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    CbDlg* d = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    // The key holds the resource in its high byte and the message in its low byte, here 0x020C. A
    // reply that comes outside the routing state is not acted on, as there is no return point to
    // pop.
    if (key == (CB_DLG_SMS_RESOURCE << 8 | CB_ROUTING_RESP) && d->g.state == CB_DLG_ST_ROUTING) {
        // Status byte 2 is read only when 3 bytes are there; a missing or short reply counts as a
        // refusal.
        const bool ok = payload && kmf_payload_available(payload) >= 3 && payload[2] == 0;
        if (!ok) Trace("the SMS server refused the routing (or its reply is too short)");
        RoutingDone(d, ok);
    } else if (key == CB_PAGE_IND_KEY && payload) {
        ooc_send(o, CB_DLG_PAGE_IND, ooc_ptr(payload), 0, 0);
    }
    // The superclass gets the message in either case, after this class has finished reading the
    // payload.
    return ooc_send_super(&CbDlg_Class, o, id, a1, a2, a3);
}

OocWord PageInd(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CbDlg* d = Of(o);
    d->request = reinterpret_cast<std::uint8_t*>(a1);
    // The record is built from the indication, which stays the framework's. The request field is
    // cleared right after, so that Freeing cannot release that message.
    CB_PAGE_RECORD* page = d->request ? cb_page_record_from_ind(d->request) : nullptr;
    d->request = nullptr;  // the indication stays the framework's
    if (!page) {
        Trace("a page indication without a page dropped");
        return 0;
    }
    d->page = page;
    if (d->g.owner) {
        ooc_send(d->g.owner, CB_DLG_PAGE, ooc_ptr(page), 0, 0);
    } else {
        // With no owner to take the record over, the dialog has to free it itself.
        sms_buf_free(page);
        d->page = nullptr;
    }
    return 0;
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CbDlg* d = Of(o);
    // A repeated start, or one during a routing, changes nothing.
    if (d->g.state == CB_DLG_ST_STARTING) d->g.state = CB_DLG_ST_READY;
    return 0;
}

OocWord Routing(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CbDlg* d = Of(o);
    auto* m = reinterpret_cast<std::uint8_t*>(a1);
    if (!m) return 0;
    if (d->g.state != CB_DLG_ST_READY || kmf_payload_available(m) < 4) {
        Trace("a routing request out of turn (or too short) dropped");
        // The sender has given the message away whether it is accepted or not, so a refused one is
        // freed here.
        CM_KMFMes_Free(m);
        return 0;
    }
    d->request = m;
    SendRouting(d, CB_DLG_RET_READY);
    return 0;
}

OocWord RoutingFinal(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CbDlg* d = Of(o);
    if (d->g.state != CB_DLG_ST_READY) {
        Trace("a final routing out of turn ignored");
        return 0;
    }
    d->request = cb_routing_off_build();
    if (!d->request) {
        Trace("no memory for the final routing");
        // Plays the part of a final routing that was sent and failed: RoutingDone finds the return
        // point it expects, shows the note and ends the dialog once the note has closed.
        GenApp_Push(&d->g, CB_DLG_RET_END);
        d->g.state = CB_DLG_ST_ROUTING;
        RoutingDone(d, false);
        return 0;
    }
    SendRouting(d, CB_DLG_RET_END);
    return 0;
}

OocWord Note(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CbDlg* d = Of(o);
    auto* text = reinterpret_cast<ucs2_char*>(a1);
    if (!text) return 0;
    OfferNote(d, text, true);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    CbDlg* d = Of(o);
    // Only the low 16 bits hold the notification. Others, and a closing when no note of this
    // dialog is up, go to the generic handler.
    if ((a1 & 0xFFFF) != kNoteClosed || !NoteShown(d)) return GenApp_PanelNotified(o, id, a1, a2, a3);
    FreeNote(d);
    // In this state the end was only waiting for the note. In the others the dialog carries on and
    // can show its next note.
    if (d->g.state == CB_DLG_ST_NOTE_END) {
        GenApp_Pop(&d->g);
        EndNow(d);
    }
    return 0;
}

OocWord Terminate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    CbDlg* d = Of(o);
    // With the state idle first, a closing reported during the withdrawal below cannot take the
    // NOTE_END branch of Notified and start a second end.
    d->g.state = CB_DLG_ST_IDLE;
    if (NoteShown(d)) {
        // The note service reads the text until the note is gone.
        ooc_send(d, PANELAPP_NOTE_3, ooc_ptr(InformationNote()), 0, 0);
        FreeNote(d);
    }
    return GenApp_Terminate(o, id, a1, a2, a3);
}

// The event handlers above carry out their steps directly, so there is nothing left to dispatch.
void Dispatch(GenApp*, std::uint16_t, OocWord, OocWord, OocWord) {}

// The owner hears of the end last, when the dialog has let go of its note and request. The page
// record is only forgotten, as it belongs to the owner.
void Freeing(GenApp* a) {
    CbDlg* d = Of(a);
    FreeNote(d);
    if (d->request) CM_KMFMes_Free(d->request);
    d->request = nullptr;
    d->page = nullptr;
    if (d->g.owner) ooc_send0(d->g.owner, CB_DLG_ENDED);
}

const std::uint16_t kIndications[] = {0xFFFF, CB_PAGE_IND_KEY, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {CL_MESSAGE_IN, MessageIn},
                            {PANELAPP_OPENED, GenApp_PanelOpened},
                            {PANELAPP_NOTIFIED, Notified},
                            {PANELAPP_CLOSED, GenApp_PanelClosed},
                            {GEN_APP_TERMINATE, Terminate},
                            {CB_DLG_PAGE_IND, PageInd},
                            {CB_DLG_START, Start},
                            {CB_DLG_ROUTING, Routing},
                            {CB_DLG_ROUTING_FINAL, RoutingFinal},
                            {CB_DLG_NOTE, Note},
                            {0, nullptr}};

// The offset and the depth 2 describe the `stack` member of CbDlg and have to change together with
// it.
const GenAppKind kKind = {&CbDlg_Class,
                          &g_single,
                          offsetof(CbDlg, stack),
                          2,
                          false,
                          kSubscriptions,
                          0,
                          SM_PANEL_OPEN_RELEASABLE,
                          Dispatch,
                          nullptr,
                          nullptr,
                          nullptr,
                          Freeing};

}  // namespace

const OocClass CbDlg_Class = {&CbDlg_Class, &PanelApp_Class, kEvents, 1, sizeof(CbDlg), "cb_dlgApplication"};

void* cb_dlgApplication_create(unsigned long object, void* owner) {
    return GenApp_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}

std::uint8_t cb_dlg_state(const void* dialog) { return static_cast<const CbDlg*>(dialog)->g.state; }
bool cb_dlg_note_shown(const void* dialog) { return NoteShown(static_cast<const CbDlg*>(dialog)); }
