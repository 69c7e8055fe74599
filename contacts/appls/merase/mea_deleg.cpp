// meaApplication: erasing every entry of one memory.
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "mea_deleg.h"
#include "panel_app.h"
#include "pb_protocol.h"
#include "sec_msg.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_phonenum.h"

namespace {

using App = meaApplication;
// Valid only while g stays the first member of meaApplication, so that both pointers have the same
// address.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

bool g_single = false;

// Internal events: the construction's wait, then the replies by state.
enum : std::uint16_t {
    kEvWait = 1,
    kEvMemStat = 2,
    kEvRecovery = 3,
    kEvCodeOk = 4,
    kEvCodeRefused = 5,
    kEvNoteEnded = 6,
    kEvWaitExit = 7,
    kEvWaitBack = 8,
};

constexpr std::uint16_t kTxtBusy = 2231, kTxtEmpty = 2491, kTxtFailed = 928, kTxtSimFailed = 2532;
constexpr std::uint16_t kTxtErased = 2377, kTxtFdnErased = 1895, kTxtWait = 1746, kTxtFdnWait = 1896;
constexpr std::uint16_t kTxtWaitKey = 2746, kTxtBackNote = 932;
constexpr std::uint16_t kTxtYes = 2731, kTxtNo = 2765;
constexpr OocWord kAnimPhone = 0x80000063, kAnimSim = 0x80000064, kAnimDone = 0x800000B7;

// A null message is passed over and no reply will follow, so a caller that must react to a refused
// request tests it first, as Erase does.
void Send(App* a, std::uint8_t resource, std::uint8_t* msg) {
    if (msg) CM_ComMgr_SendToResource(resource, a, msg);
}

void Note(App* a, char kind, const AttrWord* attrs) {
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(mea_note_kind(kind)), ooc_ptr(attrs), 0);
}
// The first word of an attribute list counts the list's words, itself included: 3 here for count,
// tag and text. The list is built in the instance, so it outlives this call.
void TextNote(App* a, char kind, const void* text) {
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(text);
    Note(a, kind, a->note_attrs);
}

// The result to the owner once; the instance ends with it.
void Report(App* a) {
    // Read again by kEvRecovery, which ends the instance without a second result when this is set.
    a->reported = 1;
    GenApp_Finish(&a->g, MEA_RESULT, a->result);
}

// Recovery state 0 for the phone memory; its reply ends the flow.
void SendRecoveryDone(App* a) {
    // Must be 0 before the reply comes. After a SIM or fixed dialling erase it still holds the 3
    // that Prepare stored, and kEvRecovery would take the reply as the go-ahead for another erase.
    a->recovery_state = 0;
    a->g.state = MEA_SETTING_RECOVERY;
    Send(a, CFRAME_RES_PHONEBOOK, MEA_CreateRecoveryReq(0));
}

void Start(App* a, const MeaStart* start) {
    // The record is kept by pointer and read again up to the erase reply, so it has to stay valid
    // until the owner has the result.
    a->params = start;
    a->result = static_cast<std::uint8_t>(MEA_RESULT_NOTHING);
    if (!start) return Report(a);
    a->g.state = MEA_CHECKING_MEMORY;
    Send(a, CFRAME_RES_PHONEBOOK, MEA_CreateMemStatReq(start->memory));
}

// Puts the question through a separate delegate, whose CONFQ_DELEG_ANSWER comes back to Answer. If
// the delegate can't be created, nothing is erased and the owner gets MEA_RESULT_NOTHING.
void Confirm(App* a) {
    std::memset(&a->query_params, 0, sizeof a->query_params);
    a->query_params.question = a->params->question;
    a->query_params.first = TEXT_ID(kTxtYes);
    a->query_params.second = TEXT_ID(kTxtNo);
    a->query_deleg = confq_delegApplication_create(0, a);
    a->g.state = MEA_CONFIRMING;
    if (!a->query_deleg) {
        a->result = static_cast<std::uint8_t>(MEA_RESULT_NOTHING);
        return Report(a);
    }
    ooc_send(a->query_deleg, CONFQ_DELEG_QUESTION, ooc_ptr(&a->query_params), 0, 0);
}

// Decides whether there is anything to ask about. A status is looked at before the count; a status
// other than the three tested here, or a reply with neither status nor count, still leads to the
// question, and the erase reply then tells the outcome. For example, used 0 shows the start
// record's empty_text, used 12 asks.
void MemStat(App* a, const std::uint8_t* payload) {
    const MeaReply r = MEA_ReadReply(payload);
    if (r.has_status) {
        if (r.status == PB_STATUS_RESERVED) {
            // The busy note shares this state with the empty ones, since the end of each is
            // handled alike: result 4 if the note ended with 1, otherwise 2.
            a->g.state = MEA_EMPTY_NOTE;
            return TextNote(a, 'B', TEXT_ID(kTxtBusy));
        }
        if (r.status == 38 || r.status == 39) {
            a->g.state = MEA_EMPTY_NOTE;
            return TextNote(a, 'B', TEXT_ID(kTxtEmpty));
        }
        return Confirm(a);
    }
    if (r.has_used && r.used == 0) {
        a->g.state = MEA_EMPTY_NOTE;
        return TextNote(a, 'B', a->params->empty_text);
    }
    Confirm(a);
}

void Erase(App* a) {
    const std::uint8_t memory = a->params->memory;
    // Built before anything is shown, so that a refused memory reports MEA_RESULT_ERROR without a
    // wait panel having been opened.
    std::uint8_t* req = MEA_CreateEraseAllReq(memory);
    if (!req) {
        a->result = static_cast<std::uint8_t>(MEA_RESULT_ERROR);
        return Report(a);
    }
    const ucs2_char* wait = text_get(TEXT_ID(memory == PB_MEM_FDN ? kTxtFdnWait : kTxtWait), text_current_language);
    // Copies at most 49 characters into the 50 of wait_text; the next line sets the last one to 0,
    // so a longer text is cut but still terminated. The text and the animation are stored before
    // the panel is requested because Fill reads them from the instance.
    ucs2_strncpy(a->wait_text, wait ? wait : TEXT_ID(0), std::size(a->wait_text) - 1);
    a->wait_text[std::size(a->wait_text) - 1] = 0;
    a->wait_animation = memory == PB_MEM_PHONE ? kAnimPhone : kAnimSim;
    Send(a, CFRAME_RES_PHONEBOOK, req);
    // The erase reply and both of the wait panel's keys are acted on in this state only.
    a->g.state = MEA_ERASING;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN, MEA_WAIT_CONTENT, &mea_wait_panel, 0);
}

// Confirmed (and the code given, where asked): the phone memory is marked
// as being erased first.
void Prepare(App* a) {
    // Tells kEvRecovery that the coming reply opens the erase and doesn't close the flow. The
    // other memories skip the request and go straight to Erase.
    a->recovery_state = 3;
    if (a->params->memory == PB_MEM_PHONE) {
        a->g.state = MEA_SETTING_RECOVERY;
        Send(a, CFRAME_RES_PHONEBOOK, MEA_CreateRecoveryReq(3));
        return;
    }
    Erase(a);
}

void Answer(App* a, OocWord answer) {
    a->query_deleg = nullptr;
    a->answer = static_cast<std::uint8_t>(answer);
    // The question's own labels: key A shows `second` (2765, "OK") and
    // goes on, key B shows `first` (2731, "Back") and erases nothing.
    if (answer == CONFQ_KEY_A) {
        a->code_flag = a->params->code;
        // Exactly 1 asks for the code; any other value goes on as if none were wanted. The reply
        // arrives as kEvCodeOk or kEvCodeRefused.
        if (a->code_flag == 1) {
            a->g.state = MEA_CHECKING_CODE;
            std::uint8_t* m = CM_KMFMes_Alloc(4);
            if (m) {
                m[0] = 0;
                m[1] = SEC_CODE_GET_REQ;
                m[2] = SEC_CODE_SECURITY;
                m[3] = 0;
            }
            Send(a, CFRAME_RES_SECURITY, m);
            return;
        }
        return Prepare(a);
    }
    // Reached by key B and by every answer other than key A: 5 becomes MEA_RESULT_EXIT, the rest
    // MEA_RESULT_NOTHING.
    a->result = static_cast<std::uint8_t>(answer == 5 ? MEA_RESULT_EXIT : MEA_RESULT_NOTHING);
    Report(a);
}

// The user has left the wait (end key, or the back note ended): the owner
// hears 4 now; once the erase has been answered the phone memory's
// recovery state goes back to 0 before the instance ends.
void Leave(App* a) {
    GenApp_ReleasePanel(&a->g);
    a->result = static_cast<std::uint8_t>(MEA_RESULT_EXIT);
    // With the reply already in, the result waits for the recovery reply, and Report sends it
    // then. Otherwise the owner is told directly, without GenApp_Finish, because the instance must
    // live on in MEA_ERASING to receive the erase reply.
    if (a->erase_replied) return SendRecoveryDone(a);
    a->reported = 1;
    ooc_send(a->g.owner, MEA_RESULT, a->result, 0, 0);
}

void EraseReply(App* a, const std::uint8_t* payload) {
    GenApp_ReleasePanel(&a->g);
    a->erase_replied = 1;
    // The back note is still showing. When it ends, Leave finds erase_replied set and finishes the
    // flow, so the outcome is dropped here.
    if (a->back_pressed) return;
    // Must come before params is read: the owner already has its result and need not keep the
    // start record any longer.
    if (a->reported) return SendRecoveryDone(a);
    const MeaReply r = MEA_ReadReply(payload);
    const bool phone = a->params->memory == PB_MEM_PHONE;
    a->g.state = MEA_RESULT_NOTE;
    if (r.has_status) {
        a->result = static_cast<std::uint8_t>(MEA_RESULT_NOTHING);
        // 36 also lies in the range of the next test, so this line has to come first: 36 gives the
        // empty note, while 34, 35 and 37 give the failure note.
        if (r.status == 36 || r.status == 38 || r.status == 39) return TextNote(a, 'B', TEXT_ID(kTxtEmpty));
        if (r.status >= 34 && r.status <= 37) return TextNote(a, 'C', TEXT_ID(phone ? kTxtFailed : kTxtSimFailed));
        return TextNote(a, 'B', TEXT_ID(kTxtBusy));
    }
    a->result = static_cast<std::uint8_t>(MEA_RESULT_ERASED);
    // Either list below has seven words and fills note_attrs exactly; a further attribute needs a
    // larger array.
    AttrWord* l = a->note_attrs;
    if (a->params->memory == PB_MEM_FDN) {
        const AttrWord list[] = {7, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtFdnErased)), attr_long(0x3021), 3000,
                                 attr_long(0x3018), kAnimDone};
        std::memcpy(l, list, sizeof list);
    } else {
        const AttrWord list[] = {7, attr_long(0x3018), kAnimDone, attr_long(0x3021), 3000, attr_long(ATTR_TEXT),
                                 ooc_ptr(TEXT_ID(kTxtErased))};
        std::memcpy(l, list, sizeof list);
    }
    Note(a, 'B', l);
}

// The events made from replies carry no state check here where kRoutes already ties them to one
// state. The start, the answer, the wait keys and the erase reply can come in other states, so
// they are checked.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    App* a = Self(g);
    switch (event) {
    case kEvWait: g->state = MEA_CREATED; return;
    case MEA_START:
        if (g->state == MEA_CREATED) Start(a, ooc_as<const MeaStart>(x1));
        return;
    case kEvMemStat: return MemStat(a, ooc_as<const std::uint8_t>(x1));
    case CONFQ_DELEG_ANSWER:
        if (g->state == MEA_CONFIRMING) Answer(a, x1);
        return;
    case kEvCodeOk: return Prepare(a);
    case kEvCodeRefused: {
        const std::uint8_t* m = ooc_as<const std::uint8_t>(x1);
        // The third byte is read only when x2, the length, says there is one.
        const bool exit = x2 >= 3 && m[2] == 15;
        a->result = static_cast<std::uint8_t>(exit ? MEA_RESULT_EXIT : MEA_RESULT_NOTHING);
        return Report(a);
    }
    case kEvRecovery:
        // Both recovery replies arrive here. 3 was the mark before the erase; 0 closes the flow,
        // and then either the owner has been told already and the instance just ends, or the
        // stored result goes out now.
        if (a->recovery_state == 3) {
            a->recovery_state = 0;
            return Erase(a);
        }
        if (a->reported) return GenApp_End(g);
        return Report(a);
    case MEA_EV_ERASE_REPLY:
        if (g->state == MEA_ERASING) EraseReply(a, ooc_as<const std::uint8_t>(x1));
        return;
    case kEvWaitExit:
        if (g->state == MEA_ERASING && !a->back_pressed && !a->reported) Leave(a);
        return;
    case kEvWaitBack:
        if (g->state != MEA_ERASING || a->back_pressed || a->reported) return;
        GenApp_ReleasePanel(g);
        // Back doesn't cancel the erase. The state stays MEA_ERASING, and this flag makes
        // EraseReply and both wait keys hold off until the note has ended.
        a->back_pressed = 1;
        return TextNote(a, 'B', TEXT_ID(kTxtBackNote));
    case kEvNoteEnded:
        a->note_value = static_cast<std::uint8_t>(x1);
        if (g->state == MEA_EMPTY_NOTE) {
            a->result = static_cast<std::uint8_t>(x1 == 1 ? MEA_RESULT_EXIT : MEA_RESULT_NOTHING);
            return Report(a);
        }
        if (g->state == MEA_RESULT_NOTE) {
            // Leaving during the outcome's note replaces even MEA_RESULT_ERASED with
            // MEA_RESULT_EXIT.
            if (x1 == 1) a->result = static_cast<std::uint8_t>(MEA_RESULT_EXIT);
            return SendRecoveryDone(a);
        }
        if (g->state == MEA_ERASING && a->back_pressed) {
            // Cleared before Leave, or a reply arriving later would return early in EraseReply and
            // the recovery request and the end of the instance would never follow.
            a->back_pressed = 0;
            return Leave(a);
        }
        return;
    default: return;
    }
}

void Fill(GenApp* g, std::uint8_t content) {
    if (content != MEA_WAIT_CONTENT) return;
    App* a = Self(g);
    ooc_send(a, PANELAPP_COMMAND, MEA_WAIT_CMD_KEY, ooc_ptr(TEXT_ID(kTxtWaitKey)), 0);
    PanelApp_SendPanelCommand(a, MEA_WAIT_CMD_ANIMATION, a->wait_animation, 0, 0);
    PanelApp_SendPanelCommand(a, MEA_WAIT_CMD_TEXT, ooc_ptr(a->wait_text), 0, 0);
}

void Notified(GenApp* g, std::uint16_t code, OocWord, OocWord) {
    if (g->panel_owner != MEA_WAIT_CONTENT) return;
    if (code == MEA_WAIT_NTF_EXIT) GenApp_Dispatch(g, kEvWaitExit);
    if (code == MEA_WAIT_NTF_BACK) GenApp_Dispatch(g, kEvWaitBack);
}

// The note's end comes whether a panel of the delegate's own is open or
// not.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    if (static_cast<std::uint16_t>(code) == MEA_NTF_NOTE_ENDED) {
        // A 1 in either value counts as leaving: (0, 1) is passed on as 1, (7, 0) as 7.
        GenApp_Dispatch(GenApp_Of(o), kEvNoteEnded, v1 == 1 || v2 == 1 ? 1 : v1);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

// A reply becomes an event only in the state of its row. The erase reply is let through in any
// state, and Dispatch does the filtering. The zero row ends the table.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_MEMORY_STATUS_RESP), MEA_CHECKING_MEMORY, kEvMemStat},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_RECOVERY_STATE_SET_RESP), MEA_SETTING_RECOVERY, kEvRecovery},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_ERASE_RESP), CFRAME_ANY_STATE, MEA_EV_ERASE_REPLY},
    {CFrameKey(CFRAME_RES_SECURITY, SEC_CODE_GET_DONE_RESP), MEA_CHECKING_CODE, kEvCodeOk},
    {CFrameKey(CFRAME_RES_SECURITY, SEC_CODE_GET_ERROR_RESP), MEA_CHECKING_CODE, kEvCodeRefused},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&meaApplication_Class, &g_single, 0, 0, /*timer=*/false, nullptr, kEvWait, SM_PANEL_OPEN_RELEASABLE, Dispatch,
     Fill, Notified, nullptr, nullptr},
    kRoutes, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {MEA_START, CFrame_Event},
    {CONFQ_DELEG_ANSWER, CFrame_Event},
    {MEA_EV_ERASE_REPLY, CFrame_Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing zero row: ten rows, nine events.
const OocClass meaApplication_Class = {&meaApplication_Class, &PanelApp_Class, kEvents,
                                       static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(meaApplication),
                                       "meaApplication"};

void* meaApplication_create(OocWord object, void* owner) {
    return CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}
