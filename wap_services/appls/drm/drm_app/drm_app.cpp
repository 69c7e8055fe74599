/*
 * Relays each DRM message offered by the content dispatcher as a new dispatch of its plain
 * content. Messages and panel notifications become events, which SendEvent passes to the handler
 * for the current state. An offer runs through Offer, InReady and HandOn; the dispatcher's reply
 * then leads back to ready, or through the error note first. Only one offer is in hand at a time,
 * and its key and offerWaiting flag last until AnswerWaitingOffer. Handlers set the new state
 * before they act, because an action can raise the next event before it returns.
 */
#include "drm_app.h"

#include <cstring>

#include "drm_unpack.h"
#include "cm_commgr.h"
#include "cont_disp.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "ucs2.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

DrmApp g_app;
// Set once ooc_new has returned; until then DrmApp_Instance gives null.
bool g_created = false;

DrmApp* D(void* o) { return static_cast<DrmApp*>(o); }

// The note: its text and the soft key "OK"; the soft key and the back key
// end it (65).
constexpr std::uint16_t kNoteLayout = 0x180;
constexpr std::uint16_t kNoteTextZone = 111, kNoteKeyZone = 25, kNoteKeyText = 2765;
constexpr std::uint16_t kNoteEnded = 65;
const PanelActionWord kNoteEnd[] = {pa_head(PA_NOTIFY, kNoteEnded, PA_LAST | PA_ONE), 0};
const PANEL_MAP_ENTRY kNoteMap[] = {
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kNoteEnd},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNoteEnd},
    {0, 0, nullptr},
};
// The array is a local static, so the pointer kept in kNoteChildren stays valid after the call.
const AttrWord* NoteKeyAttrs() {
    static const AttrWord a[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kNoteKeyText))};
    return a;
}
const AttrWord* NoteTextAttrs() {
    static const AttrWord a[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(DRM_APP_TEXT_ERROR))};
    return a;
}
const PANEL_CHILD_ENTRY kNoteChildren[] = {
    {1, 0, &ButtonWidget_Class.base, kNoteKeyZone, 0, NoteKeyAttrs(), nullptr, 0},
    {2, 0, &LabelWidget_Class.base, kNoteTextZone | PANEL_ZONE_LAST, 0, NoteTextAttrs(), nullptr, 0},
};

// Reads the four status bytes at offset 4, so the payload needs at least 8 bytes. A null or
// shorter one counts as a failure.
std::uint32_t Status(const std::uint8_t* p) {
    std::uint32_t status = CONT_DISP_UNSPECIFIED_FAILURE;
    if (p && kmf_payload_available(p) >= 8) std::memcpy(&status, p + 4, 4);
    return status;
}

// Reports and returns; the state handlers that call this leave the state as it was.
void Unexpected(const char* file, int line) { host::assert_report("FALSE", file, line); }

// ---- Actions ----

// Without a content dispatcher nothing goes out and the application waits
// for a subscription that never comes: nothing can be offered to it either.
void Subscribe(DrmApp* a) { ContDisp_SubscribeReq(1, a, DRM_APP_CONTENT_TYPE, nullptr, 0); }

// Run on every way into the ready state. The answer is success even after the error note, and
// clearing the flag keeps an offer from being answered twice.
void AnswerWaitingOffer(DrmApp* a) {
    if (!a->offerWaiting) return;
    ContDisp_DispatchResp(a, a->key, CONT_DISP_SUCCESS);
    a->key = 0;
    a->offerWaiting = 0;
}

void ShowNote(DrmApp* a) { ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&drm_app_error_note), 0, 0); }

// Declared early because HandOn raises events, while SendEvent's table needs the handlers defined
// below.
void SendEvent(DrmApp* a, std::uint8_t event);

// The plain content of the received message, under the message's name, to
// the content dispatcher; its answer (0x4906) goes on.
void HandOn(DrmApp* a) {
    CM_SourceId plain{0, CM_SOURCE_NONE};
    bool unpacked = false;
    if (a->pIncomingSource) {
        if (CM_Fragment* f = CM_Source_GetFragment(a->pIncomingSource)) {
            std::uint32_t count = 0;
            const std::uint8_t* bytes = CM_Fragment_Read(f, 0, &count);
            unpacked = bytes && DrmMsgParser_Unpack(bytes, count, &plain);
            // The fragment can go here because DrmMsgParser_Unpack has copied the part into a
            // block of its own.
            CM_Fragment_Dealloc(f);
        }
    }
    ucs2_char* name = nullptr;
    if (unpacked) {
        // The name is copied now because the incoming source is deleted further down, before the
        // new dispatch is sent.
        if (const auto* given = reinterpret_cast<const ucs2_char*>(
                ooc_send1(a->pIncomingSource, CM_SOURCE_GET_REQUEST, CONTDISP_KEY_NAME))) {
            const std::uint32_t size = ucs2_strsize(given);
            name = static_cast<ucs2_char*>(os_block_alloc(size));
            std::memcpy(name, given, size);
        }
        // The unpacker left the content parked; creating a source from its id takes it back, so
        // that the name can be added.
        a->pOutgoingSource = CM_Source_Create(&plain);
    }
    if (a->pOutgoingSource) {
        if (name) CM_Source_PostRequest(a->pOutgoingSource, CONTDISP_KEY_NAME, reinterpret_cast<SimWord>(name));
    } else if (name) {
        // With no source to take the name record, the block is still ours to free.
        os_block_dealloc(name);
    }
    if (a->pIncomingSource) ooc_send0(a->pIncomingSource, OOC_DELETE);
    a->pIncomingSource = nullptr;
    if (!a->pOutgoingSource) return SendEvent(a, DRM_EV_FAILED);
    // From here on the content is reached through this id alone, so the id is copied and the
    // pointer dropped.
    const CM_SourceId id = *CM_Source_Park(a->pOutgoingSource);
    a->pOutgoingSource = nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(CONTDISP_DISPATCH_FIXED);
    std::memset(m, 0, CONTDISP_DISPATCH_FIXED);
    m[0] = 1;
    m[1] = CONT_DISP_DISPATCH_REQ;
    std::memcpy(m + 4, &id.number, 4);
    std::memcpy(m + 8, &id.category, 4);
    // A result of 0 leaves the application in the handing-on state until CONTDISP_DISPATCH_RESP
    // arrives.
    if (CM_ComMgr_SendToResource(CONTDISP_RESOURCE, a, m) != 0) {
        // No dispatcher: the content goes and the user is told.
        if (CM_Source* s = CM_Source_Create(&id)) ooc_send0(s, OOC_DELETE);
        SendEvent(a, DRM_EV_FAILED);
    }
}

// ---- The state machine: one handler per state ----

void InIdle(DrmApp* a, std::uint8_t event) {
    if (event != DRM_EV_START) return Unexpected(__FILE__, __LINE__);
    a->state = DRM_APP_SUBSCRIBING;
    Subscribe(a);
}

void InSubscribing(DrmApp* a, std::uint8_t event) {
    if (event != DRM_EV_SUBSCRIBED) return Unexpected(__FILE__, __LINE__);
    a->state = DRM_APP_READY;
    AnswerWaitingOffer(a);
}

void InReady(DrmApp* a, std::uint8_t event) {
    if (event != DRM_EV_OFFER) return Unexpected(__FILE__, __LINE__);
    // This must come before HandOn, which can raise DRM_EV_FAILED before it returns; in the ready
    // state that event would only be reported and no note shown.
    a->state = DRM_APP_HANDING_ON;
    HandOn(a);
}

void InHandingOn(DrmApp* a, std::uint8_t event) {
    if (event == DRM_EV_DISPATCHED) {
        a->state = DRM_APP_READY;
        AnswerWaitingOffer(a);
    } else if (event == DRM_EV_FAILED) {
        // The offer stays unanswered while the note is up; InNote answers it.
        a->state = DRM_APP_NOTE;
        ShowNote(a);
    } else {
        Unexpected(__FILE__, __LINE__);
    }
}

void InNote(DrmApp* a, std::uint8_t event) {
    if (event != DRM_EV_NOTE_CLOSED) return Unexpected(__FILE__, __LINE__);
    a->state = DRM_APP_READY;
    AnswerWaitingOffer(a);
}

void SendEvent(DrmApp* a, std::uint8_t event) {
    // Indexed by the DRM_APP_ state values, so the order must match them: state 3,
    // DRM_APP_HANDING_ON, calls InHandingOn.
    static void (*const kStates[])(DrmApp*, std::uint8_t) = {InIdle, InSubscribing, InReady, InHandingOn, InNote};
    if (a->state >= std::size(kStates)) return Unexpected(__FILE__, __LINE__);
    kStates[a->state](a, event);
}

// An offer: its source taken back and kept with its key, unless another is
// in hand (then it is refused at once, so the dispatcher is not left
// waiting).
void Offer(DrmApp* a, const std::uint8_t* p) {
    ContDispDispatchIndMsg m;
    if (!ContDispDispatchIndMsg::UNPACK(p, &m)) return;
    const CM_SourceId id = *m.sourceId;
    // Taken back before the check, so that a refused offer's content can be deleted as well.
    CM_Source* s = CM_Source_Create(&id);
    if (a->state != DRM_APP_READY || a->offerWaiting) {
        Unexpected(__FILE__, __LINE__);
        if (s) ooc_send0(s, OOC_DELETE);
        // Answers with the new offer's own key. If key 5 is being handled and key 6 arrives, 6 is
        // refused and a->key stays 5.
        ContDisp_DispatchResp(a, m.key, CONT_DISP_UNSPECIFIED_FAILURE);
        return;
    }
    a->pIncomingSource = s;
    // Key and flag are stored before the event is sent, so that whatever follows from it finds the
    // offer to answer.
    a->key = m.key;
    a->offerWaiting = 1;
    SendEvent(a, DRM_EV_OFFER);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DrmApp* a = D(o);
    // The memset below would wipe the class pointer, so it is saved here and put back before the
    // superclass constructor runs.
    const OocClass* cls = a->base.base.cls;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    a->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_send_super(&DrmApp_Class, o, id, a1, a2, a3);
    a->state = DRM_APP_IDLE;
    // a2 carries the object number given to DrmApp_Create.
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SendEvent(D(o), DRM_EV_START);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Only the low 16 bits hold the notification compared here; any other notification goes to the
    // superclass.
    if ((a1 & 0xFFFF) == kNoteEnded) {
        SendEvent(D(o), DRM_EV_NOTE_CLOSED);
        return 0;
    }
    return ooc_send_super(&DrmApp_Class, o, id, a1, a2, a3);
}

// Payloads of the message types handled here are freed at the end, after their status or offer has
// been read. Other types go to the superclass with the payload untouched, so it must not be freed
// here.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DrmApp* a = D(o);
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    switch (static_cast<std::uint16_t>(a3)) {
    case CONTDISP_SUBSCRIBE_RESP:
        if (Status(p) == CONT_DISP_SUCCESS) {
            SendEvent(a, DRM_EV_SUBSCRIBED);
        } else {
            Unexpected(__FILE__, __LINE__);
        }
        break;
    case CONTDISP_DISPATCH_RESP:
        // Any status but success, an unreadable one included, leads to the error note.
        SendEvent(a, Status(p) == CONT_DISP_SUCCESS ? DRM_EV_DISPATCHED : DRM_EV_FAILED);
        break;
    case CONTDISP_DISPATCH_IND:
        Offer(a, p);
        break;
    case CONTDISP_DISPATCH_IND_ACK:
        break;
    default:
        return ooc_send_super(&DrmApp_Class, o, id, a1, a2, a3);
    }
    if (p) CM_KMFMes_Free(p);
    return 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&DrmApp_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},         {CL_START, Start},
                            {CL_MESSAGE_IN, MessageIn}, {PANELAPP_NOTIFIED, Notified}, {0, nullptr}};

}  // namespace

// The 5 equals the number of handlers in kEvents without the closing null entry.
const OocClass DrmApp_Class = {&DrmApp_Class, &PanelApp_Class, kEvents, 5, sizeof(DrmApp), "DrmApp"};
const PANEL_DEFINITION drm_app_error_note = {kNoteChildren, kNoteMap, kNoteLayout};

void DrmApp_Create(std::uint16_t object) {
    // A repeated call does nothing while the instance still has its record at the communication
    // manager; without one the object is constructed again.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    g_app.base.base.cls = &DrmApp_Class;
    ooc_new(&DrmApp_Class, &g_app, object, 0);
    g_created = true;
}

DrmApp* DrmApp_Instance() { return g_created ? &g_app : nullptr; }
