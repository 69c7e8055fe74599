// ujx2_ui_emerg_delegApplication: the emergency call delegate. Its return
// stack holds one mark: 1 once an emergency call was handed to Dial GSM
// Common, which the end of that call pops to collect keys again.
#include "emerg_deleg.h"

#include <cstdio>
#include <cstring>

#include "call_msg.h"
#include "cm_commgr.h"
#include "dial_gsm.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "zn.h"

namespace {

// The key collector paints nothing of its own (layout 0): the requester's
// screen stays while it takes the keys, reporting every digit, star, hash
// and soft, send and navigation key with its code. The number panel shows
// the number found (command 0x91) on its value line with "Call" over the
// send key, and reports the send key, a digit with its code, and the
// others.
#define EMERG_KEY_ACTIONS(name, key)                                                                   \
    const PanelActionWord kCollect##name[] = {pa_head(PA_NOTIFY, PNL_LIB_MSG_KEY_PRESSED, PA_LAST | PA_ONE), \
                                              key};                                                    \
    const PanelActionWord kNumber##name[] = {pa_head(PA_NOTIFY, PNL_NUMBER_KEYPRESS, PA_LAST | PA_TWO), 0, key};
// Each use yields two action arrays. The collecting one carries the key as the first argument of
// its notification, the number panel's one puts 0 first and the key second. That is why Notified
// reads a2 while collecting and a3 while a number is shown.
EMERG_KEY_ACTIONS(0, '0')
EMERG_KEY_ACTIONS(1, '1')
EMERG_KEY_ACTIONS(2, '2')
EMERG_KEY_ACTIONS(3, '3')
EMERG_KEY_ACTIONS(4, '4')
EMERG_KEY_ACTIONS(5, '5')
EMERG_KEY_ACTIONS(6, '6')
EMERG_KEY_ACTIONS(7, '7')
EMERG_KEY_ACTIONS(8, '8')
EMERG_KEY_ACTIONS(9, '9')
EMERG_KEY_ACTIONS(Star, '*')
EMERG_KEY_ACTIONS(Hash, '#')
EMERG_KEY_ACTIONS(Left, 0xE003)
EMERG_KEY_ACTIONS(Right, 0xE004)
EMERG_KEY_ACTIONS(Send, 0xE005)
#undef EMERG_KEY_ACTIONS
const PanelActionWord kSend[] = {pa_head(PA_NOTIFY, PNL_SEND_KEYPRESS, PA_LAST | PA_NONE)};
// Star, hash and the two navigation keys share this action on the number panel. It carries no key
// code, because Notified answers all four alike by dropping the number and starting a new
// collection.
const PanelActionWord kDummy[] = {pa_head(PA_NOTIFY, PNL_DUMMY_KEYPRESS, PA_LAST | PA_NONE)};

constexpr std::uint16_t Press(std::uint16_t key) { return static_cast<std::uint16_t>(key | UI_KEY_PRESS); }

const PANEL_MAP_ENTRY kCollectMap[] = {
    {Press('0'), UI_KIND_EVENT, kCollect0},       {Press('1'), UI_KIND_EVENT, kCollect1},
    {Press('2'), UI_KIND_EVENT, kCollect2},       {Press('3'), UI_KIND_EVENT, kCollect3},
    {Press('4'), UI_KIND_EVENT, kCollect4},       {Press('5'), UI_KIND_EVENT, kCollect5},
    {Press('6'), UI_KIND_EVENT, kCollect6},       {Press('7'), UI_KIND_EVENT, kCollect7},
    {Press('8'), UI_KIND_EVENT, kCollect8},       {Press('9'), UI_KIND_EVENT, kCollect9},
    {Press('*'), UI_KIND_EVENT, kCollectStar},    {Press('#'), UI_KIND_EVENT, kCollectHash},
    {Press(0xE003), UI_KIND_EVENT, kCollectLeft}, {Press(0xE004), UI_KIND_EVENT, kCollectRight},
    {Press(0xE005), UI_KIND_EVENT | PANEL_MAP_LAST, kCollectSend},
    {0, 0, nullptr},
};
constexpr std::uint16_t kNumberLayout = 0x1C0;
constexpr std::uint16_t kChildNumber = 2, kChildCall = 21;
// Run by EMERG_NUMBER_CMD_SET, which Opened sends with the found number. The child id here must
// stay the one that kNumberChildren gives the label, or the number does not reach it.
const PanelActionWord kSetNumber[] = {
    pa_head(kChildNumber, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PANEL_MAP_ENTRY kNumberMap[] = {
    {EMERG_NUMBER_CMD_SET, UI_KIND_COMMAND, kSetNumber},
    {Press('0'), UI_KIND_EVENT, kNumber0},   {Press('1'), UI_KIND_EVENT, kNumber1},
    {Press('2'), UI_KIND_EVENT, kNumber2},   {Press('3'), UI_KIND_EVENT, kNumber3},
    {Press('4'), UI_KIND_EVENT, kNumber4},   {Press('5'), UI_KIND_EVENT, kNumber5},
    {Press('6'), UI_KIND_EVENT, kNumber6},   {Press('7'), UI_KIND_EVENT, kNumber7},
    {Press('8'), UI_KIND_EVENT, kNumber8},   {Press('9'), UI_KIND_EVENT, kNumber9},
    {Press('*'), UI_KIND_EVENT, kDummy},     {Press('#'), UI_KIND_EVENT, kDummy},
    {Press(0xE003), UI_KIND_EVENT, kDummy},  {Press(0xE004), UI_KIND_EVENT, kDummy},
    {Press(0xE005), UI_KIND_EVENT | PANEL_MAP_LAST, kSend},
    {0, 0, nullptr},
};

const ucs2_char kNoNumber[] = {0};
const ucs2_char kCall[] = {'C', 'a', 'l', 'l', 0};
const AttrWord kNumberAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kNoNumber)};
const AttrWord kCallAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kCall)};
const PANEL_CHILD_ENTRY kNumberChildren[] = {
    {kChildNumber, 0, &LabelWidget_Class.base, 0x02, 0, kNumberAttrs, nullptr, 0},
    {kChildCall, 0, &ButtonWidget_Class.base, 21 | PANEL_ZONE_LAST, 0, kCallAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION key_collect_panel = {nullptr, kCollectMap, 0};
const PANEL_DEFINITION emerg_number_panel = {kNumberChildren, kNumberMap, kNumberLayout};

namespace {

using D = ujx2_ui_emerg_delegApplication;

// The one live delegate. Initialize refuses a second while it is set, Free clears it, and
// ReleaseOrTerminate compares against it to learn whether its object survived a callback.
D* g_current = nullptr;

D* Self(void* o) { return static_cast<D*>(o); }

void Trace(const char* text) { std::fprintf(stderr, "EMERG_DELEG : %s\n", text); }

constexpr std::uint16_t kHandedOver = 1;
// The most characters a found number may have (the six keys checked).
constexpr unsigned kNumberMax = EMERG_KEYS;

// ---- Panels ----

void PanelRequest(D* d, const PANEL_DEFINITION* panel, std::uint8_t owner) {
    // The owner is the state the panel belongs to, so CheckResponse and Opened can tell from
    // panel_owner which of the two panels was asked for. The pending fields are the delegate's own
    // storage, which Closed hands to SM_PanelClosed again.
    SM_PanelRequest(d, SM_REQUEST_OPEN_ANEW, owner, &d->panel_state, const_cast<PANEL_DEFINITION*>(panel), 0,
                    &d->pending_descriptor, &d->pending_argument, &d->panel_owner);
}

void PanelRelease(D* d) {
    SM_PanelRequest(d, SM_REQUEST_GIVE_UP, 0, &d->panel_state, nullptr, 0, &d->pending_descriptor,
                    &d->pending_argument, &d->panel_owner);
}

// ---- Actions ----

void InitNumberBuffer(D* d) {
    // The buffer is null before Activate and after a failed allocation there, so each function
    // that touches the keys tests for it.
    if (!d->keys) return;
    for (unsigned i = 0; i < EMERG_KEYS; ++i) d->keys[i] = EMERG_NO_KEY;
}

// Shifts the history one place towards the oldest key and puts the new one last. After 1, 1, 2 on
// a fresh buffer the last three entries are '1', '1', '2' and the first three are still
// EMERG_NO_KEY; a seventh key pushes the first one out.
void UpdateBuffer(D* d, std::uint16_t key) {
    if (!d->keys) return;
    std::memmove(d->keys, d->keys + 1, (EMERG_KEYS - 1) * sizeof d->keys[0]);
    d->keys[EMERG_KEYS - 1] = key;
}

void DeallocNumber(D* d) { SM_Free(d->number); }

void FreeKeys(D* d) { SM_Free(d->keys); }

// UI_EMERG_DELEG_NBR_CHECK_REQ: the six keys, oldest first, big-endian,
// zeros after a zero code; the last byte asks for a number at the end.
void SendCheck(D* d) {
    std::uint8_t* m = CM_KMFMes_Alloc(EMERG_CHECK_REQ_LEN);
    if (!m) {
        Trace("no memory for the check");
        return;
    }
    std::memset(m, 0, EMERG_CHECK_REQ_LEN);
    m[0] = 0;
    m[1] = UI_EMERG_DELEG_NBR_CHECK_REQ;
    m[2] = EMERG_KEYS;
    bool zero = false;
    // Key i takes bytes 3 + 2i and 4 + 2i, high byte first: the newest key (i = 5), if it is '1'
    // (0x0031), gives 0x00 in byte 13 and 0x31 in byte 14. Once a zero code is met the remaining
    // keys are sent as zeros, and without a key buffer all of them are.
    for (unsigned i = 0; i < EMERG_KEYS; ++i) {
        const std::uint16_t k = d->keys && !zero ? d->keys[i] : 0;
        if (k == 0) zero = true;
        m[3 + 2 * i] = static_cast<std::uint8_t>(k >> 8);
        m[4 + 2 * i] = static_cast<std::uint8_t>(k);
    }
    m[EMERG_CHECK_REQ_LEN - 1] = 1;
    d->check_request = m;
    if (CM_ComMgr_SendToResource(CALL_RESOURCE, d, m) < 0) Trace("no call server for the check");
    d->check_request = nullptr;
}

// Leaves the key history alone, so the caller decides whether collection goes on from the earlier
// keys or starts afresh after InitNumberBuffer.
void CollectKeys(D* d) {
    d->state = EMERG_WAIT_KEYPRESS;
    PanelRequest(d, &key_collect_panel, EMERG_WAIT_KEYPRESS);
}

// A delegate started through ujx2_ui_emerg_deleg_start_entry has no requester, and its status
// reports are dropped here.
void ToRequester(D* d, std::uint8_t status) {
    if (d->requester) ooc_send(d->requester, EmergDeleg_CallStatus, status, 0, 0);
}

// DialCommonDone in Wait_for_Create_Call_Resp, and the end of a call.
void CallOver(D* d) {
    // The pop consumes the mark that Dial pushed, so one handed-over call restarts the collection
    // once. A further end event for the same call finds no mark and changes nothing.
    if (SM_StatePop(d->stack.stack()) == kHandedOver) {
        InitNumberBuffer(d);
        CollectKeys(d);
    }
}

void Dial(D* d) {
    SM_StatePush(d->stack.stack(), kHandedOver);
    d->dial_requester = d;
    ucs2_char* number = d->number;
    // The string leaves the delegate here and belongs to this function until it is freed below.
    // Were it still in d->number, a DeallocNumber run during the send would free it as well.
    d->number = nullptr;
    d->call_status = EMERG_STATUS_HANDED_OVER;
    PanelRelease(d);
    // The state first: Dial GSM Common may answer inside the send.
    d->state = EMERG_WAIT_CREATE;
    auto* r = static_cast<dial_request*>(os_block_alloc(sizeof(dial_request)));
    void* common = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, DIAL_GSM_COMMON_OBJECT));
    if (r && common && number) {
        *r = dial_request{nullptr, number, DIAL_CALL_KIND_VOICE, 0, d->dial_requester};
        // The request and the number exist only for the length of this send; both are freed as
        // soon as it returns.
        ooc_send(common, DIAL_COMMON_DIAL, ooc_ptr(r), 0, 0);
    } else {
        Trace("the emergency call cannot be handed over");
    }
    // Only the locals are used from here on, since the send may have run handlers that changed the
    // delegate's state or ended it.
    if (r) os_block_dealloc(r);
    if (number) os_block_dealloc(number);
}

void End(D* d);

// ---- Check response ----

// Reads the found number into a new string; false when the answer finds
// none or does not hold what it counts.
bool CheckIfEmergencyNumber(D* d, const std::uint8_t* p, std::uint32_t n) {
    // The result stays 0 unless a number was both read and stored. A failed allocation therefore
    // counts as no number found, and the caller goes back to collecting keys.
    d->check_result = 0;
    // The number is read into a local array first, so the one held in d->number is replaced only
    // when a complete new one has been allocated. The extra element is for the terminator.
    ucs2_char found[kNumberMax + 1];
    const std::uint32_t count = ujx2_ui_emerg_deleg_number_read(p, n, found, kNumberMax + 1);
    if (count == 0) {
        if (n >= 4 && p[2] != 0) Trace("a check answer that does not hold its number, dropped");
        return false;
    }
    // One character more than the count, for the terminator that the reader wrote: a three-digit
    // number takes four characters.
    auto* number = static_cast<ucs2_char*>(os_block_alloc((count + 1) * sizeof(ucs2_char)));
    if (!number) return false;
    std::memcpy(number, found, (count + 1) * sizeof(ucs2_char));
    DeallocNumber(d);
    d->number = number;
    d->check_result = 1;
    return true;
}

void CheckResponse(D* d, const std::uint8_t* p, std::uint32_t n) {
    if (CheckIfEmergencyNumber(d, p, n)) {
        d->state = EMERG_WAIT_PRESSING_CALL;
        // PanelRefresh: a number panel already shown takes the new number.
        ooc_send0(d, PANELAPP_OPENED);
        // When a digit was pressed on the number panel, that panel is still the owner while the
        // check runs, and the new number is only filled in. Coming from the key collector, the
        // number panel has to be requested.
        if (d->panel_owner != EMERG_WAIT_PRESSING_CALL) PanelRequest(d, &emerg_number_panel, EMERG_WAIT_PRESSING_CALL);
        return;
    }
    // The key buffer is not cleared here, which lets a number build up over several checks. If 1
    // and then 11 are not found, the next key 2 is checked together with both earlier ones, as
    // 112.
    PanelRelease(d);
    CollectKeys(d);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ujx2_ui_emerg_delegApplication_Class, o, id, a1, a2, a3);
    D* d = Self(o);
    // Initialize stored the requester before construction, and the memset below would wipe it, so
    // it is carried across in a local.
    void* requester = d->requester;
    // Clears the delegate's own fields only. The PanelApp part at the front has just been set up
    // by the base constructor and must keep its contents.
    std::memset(reinterpret_cast<std::uint8_t*>(d) + sizeof(PanelApp), 0, sizeof(D) - sizeof(PanelApp));
    d->requester = requester;
    d->stack = SM_StateStackN<2>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // These two arrays are static because the communication manager is given their address, and
    // they have to remain valid after the constructor returns.
    static const std::uint16_t kIndications[] = {0xFFFF, CALL_RESOURCE << 8 | CALL_CREATE_INITIATED_IND,
                                                 CALL_RESOURCE << 8 | CALL_RELEASE_RESP,
                                                 CALL_RESOURCE << 8 | CALL_TERMINATED_RESP, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_ComMgr_SetReady(o);
    d->state = EMERG_WAIT_ACTIVATION;
    return ooc_ptr(o);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // The high byte of a3 names the sending resource. Call server messages are consumed entirely
    // here; the rest go to the base class untouched, and it then deals with the payload.
    if (p && (key >> 8) == CALL_RESOURCE) {
        const std::uint32_t n = kmf_payload_available(p);
        // The delegate may end inside what it sends itself: the message is
        // freed here, not by the base handler.
        if (n >= 2) {
            // Byte 1 is the message id, hence the length test before it. The call indications are
            // turned into the delegate's own events, whose handlers check the state themselves.
            switch (p[1]) {
            case CALL_CREATE_INITIATED_IND: ooc_send0(o, Call_Created_Initiated_Ind); break;
            case CALL_RELEASE_RESP: ooc_send0(o, Call_Release_Resp); break;
            case CALL_TERMINATED_RESP: ooc_send0(o, Call_Terminate_Resp); break;
            case UI_EMERG_DELEG_NBR_CHECK_RESP:
                // An answer that arrives in another state, for example after the delegate was told
                // to end, is ignored and only freed. The sender of a check must therefore set this
                // state before calling SendCheck.
                if (d->state == EMERG_WAIT_CALL_RESPONSE) {
                    d->check_response = p;
                    CheckResponse(d, p, n);
                    d->check_response = nullptr;
                }
                break;
            default: break;
            }
        }
        CM_KMFMes_Free(p);
        return 0;
    }
    return ooc_send_super(&ujx2_ui_emerg_delegApplication_Class, o, id, a1, a2, a3);
}

OocWord Activate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    // Activation counts once. A repeated event would otherwise clear the keys and request the
    // collecting panel in the middle of a check or a call.
    if (d->state != EMERG_WAIT_ACTIVATION) return 0;
    if (!d->keys) d->keys = SM_AllocZeroed<std::uint16_t>(EMERG_KEYS);
    InitNumberBuffer(d);
    CollectKeys(d);
    return 0;
}

// Kill may free the delegate before this returns, so a caller must not touch d afterwards.
void End(D* d) {
    DeallocNumber(d);
    FreeKeys(d);
    d->state = EMERG_ENDING;
    ooc_send0(d, ujx2_ui_emerg_deleg_Kill);
}

OocWord Deactivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state == EMERG_ENDING || d->state == EMERG_WAIT_DIAL_THEN_DIE) return 0;
    // With a call handed over the delegate cannot go yet, because Dial GSM Common still reports
    // back to it. It stays until DialDone ends it. In this state the set-up, release and terminate
    // handlers no longer match, so the requester gets no further status.
    if (d->state == EMERG_WAIT_RELEASE || d->state == EMERG_WAIT_CREATE) {
        d->state = EMERG_WAIT_DIAL_THEN_DIE;
        return 0;
    }
    End(d);
    return 0;
}

OocWord CreatedInitiated(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state != EMERG_WAIT_CREATE) return 0;
    d->call_status = EMERG_STATUS_SET_UP;
    d->state = EMERG_WAIT_RELEASE;
    ToRequester(d, EMERG_STATUS_SET_UP);
    return 0;
}

void ReleaseOrTerminate(D* d) {
    d->call_status = d->release_or_terminate == 0 ? EMERG_STATUS_RELEASED : EMERG_STATUS_TERMINATED;
    // The state changes before the report so that a requester which deactivates the delegate from
    // inside it gets an immediate End. With EMERG_WAIT_RELEASE still set, Deactivate would wait
    // for a dial answer instead.
    d->state = EMERG_WAIT_KEYPRESS;
    ToRequester(d, d->call_status);
    // The requester may have ended the delegate meanwhile.
    if (g_current != d || d->state != EMERG_WAIT_KEYPRESS) return;
    CallOver(d);
}

OocWord Released(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state != EMERG_WAIT_RELEASE) return 0;
    d->release_or_terminate = 0;
    ReleaseOrTerminate(d);
    return 0;
}

OocWord Terminated(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state != EMERG_WAIT_RELEASE) return 0;
    d->release_or_terminate = 1;
    ReleaseOrTerminate(d);
    return 0;
}

// In EMERG_WAIT_CREATE the dialling finished before the call server reported a call set up, so
// collection restarts without a status to the requester. In EMERG_WAIT_DIAL_THEN_DIE it is the
// answer a postponed Deactivate waited for. In other states it has no effect.
OocWord DialDone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state == EMERG_WAIT_CREATE) {
        CallOver(d);
    } else if (d->state == EMERG_WAIT_DIAL_THEN_DIE) {
        if (SM_StatePop(d->stack.stack()) == kHandedOver) End(d);
    }
    return 0;
}

// Keys count in two states only: while collecting and while a found number is shown. During a
// check, a call or the ending neither branch matches, and the key is dropped without entering the
// history.
OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Self(o);
    const auto code = static_cast<std::uint16_t>(a1);
    if (d->state == EMERG_WAIT_KEYPRESS && code == PNL_LIB_MSG_KEY_PRESSED) {
        d->last_key = static_cast<std::uint16_t>(a2);
        // A key of this group breaks the sequence: the history is emptied, no check is sent and
        // the collector stays open. After 1, 1, hash, 2 the buffer holds just the 2.
        if (ujx2_ui_emerg_deleg_KeyPressType_Act(d->last_key)) {
            InitNumberBuffer(d);
            return 0;
        }
        UpdateBuffer(d, d->last_key);
        d->state = EMERG_WAIT_CALL_RESPONSE;
        SendCheck(d);
    } else if (d->state == EMERG_WAIT_PRESSING_CALL) {
        switch (code) {
        case PNL_SEND_KEYPRESS: Dial(d); break;
        case PNL_NUMBER_KEYPRESS:
            d->last_key = static_cast<std::uint16_t>(a3);
            // The shown number no longer matches the keys once another digit is pressed. The digit
            // joins the same history, so 3 after a found 112 has 1, 1, 2, 3 checked as the newest
            // keys.
            DeallocNumber(d);
            UpdateBuffer(d, d->last_key);
            d->state = EMERG_WAIT_CALL_RESPONSE;
            SendCheck(d);
            break;
        case PNL_DUMMY_KEYPRESS:
            DeallocNumber(d);
            InitNumberBuffer(d);
            CollectKeys(d);
            break;
        default: break;
        }
    }
    return 0;
}

// The last step of every ending, reached from Kill or Closed once the panel helper reports the
// end. The single-instance pointer is cleared first and OOC_DELETE comes last, because d is not
// valid after it.
void Free(D* d) {
    DeallocNumber(d);
    FreeKeys(d);
    if (g_current == d) g_current = nullptr;
    // app_index holds this value from Initialize until a registration replaces it, so an object
    // that was never registered is not unregistered.
    if (d->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    ooc_send0(d, OOC_DELETE);
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    // Also entered by CheckResponse's own PANELAPP_OPENED, as a refresh. The number is sent only
    // when the helper answers that the panel is to be filled.
    if (SM_PanelOpened(d, &d->panel_state) != SM_Next::fill) return 0;
    // The key collector has nothing to fill in. The number can also be gone already, if a key
    // dropped it or Dial took it before the panel opened.
    if (d->panel_owner == EMERG_WAIT_PRESSING_CALL && d->number)
        PanelApp_SendPanelCommand1(d, EMERG_NUMBER_CMD_SET, ooc_ptr(d->number));
    d->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (SM_PanelClosed(d, &d->panel_state, &d->pending_descriptor, &d->pending_argument) == SM_Next::end) Free(d);
    return 0;
}

// Setting EMERG_ENDING first makes the key, call and check handlers ignore whatever still arrives.
// If the panel helper does not report the end at once, Closed frees the delegate later.
OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    d->state = EMERG_ENDING;
    if (SM_EndRequested(d, &d->panel_state) == SM_Next::end) Free(d);
    return 0;
}

// The final null entry is a terminator and not an event; the class below leaves it out of its
// count, giving 12 handlers.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {Activate_Emergency_Delegate, Activate},
    {Deactivate_Emergency_Delegate, Deactivate},
    {Call_Created_Initiated_Ind, CreatedInitiated},
    {Call_Release_Resp, Released},
    {Call_Terminate_Resp, Terminated},
    {DialCommonDone, DialDone},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {ujx2_ui_emerg_deleg_Kill, Kill},
    {0, nullptr},
};

}  // namespace

const OocClass ujx2_ui_emerg_delegApplication_Class = {
    &ujx2_ui_emerg_delegApplication_Class, &PanelApp_Class, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
    sizeof(ujx2_ui_emerg_delegApplication), "ujx2_ui_emerg_delegApplication"};

// Layout of the answer: byte 2 is non-zero when a number was found, byte 3 counts its characters,
// and two bytes per character follow from byte 4, high byte first. Returns 0 with an empty string
// for anything unusable, or 0 with out untouched when an argument is null or capacity is 0.
std::uint32_t ujx2_ui_emerg_deleg_number_read(const std::uint8_t* p, std::uint32_t n, ucs2_char* out,
                                              std::uint32_t capacity) {
    if (!p || !out || capacity == 0) return 0;
    out[0] = 0;
    if (n < 4 || p[2] == 0) return 0;
    const std::uint32_t count = p[3];
    // The count comes from the message, so it is checked against the limit, the caller's array and
    // the bytes present before any copying. A count of 3 needs a capacity of at least 4 and a
    // payload of at least 4 + 6 = 10 bytes.
    if (count == 0 || count > kNumberMax || count + 1 > capacity || 4 + 2 * count > n) return 0;
    for (std::uint32_t i = 0; i < count; ++i) out[i] = static_cast<ucs2_char>(p[4 + 2 * i] << 8 | p[5 + 2 * i]);
    out[count] = 0;
    return count;
}

// True for the keys that cannot be part of a number: the listed function key codes, star (0x2A)
// and hash (0x23). Notified clears the history on them while collecting.
bool ujx2_ui_emerg_deleg_KeyPressType_Act(std::uint16_t key) {
    switch (key) {
    case 0xE003: case 0xE004: case 0xE005: case 0xE006: case 0xE007: case 0xE008:
    case 0xE00C: case 0xE00D: case 0xE00E: case 0x2A: case 0x23:
        return true;
    default: return false;
    }
}

void* ujx2_ui_emerg_deleg_Initialize(std::uint16_t object, void* requester) {
    if (g_current) return nullptr;
    auto* d = static_cast<D*>(os_block_alloc(sizeof(D)));
    if (!d) return nullptr;
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    // Set before construction so that Free can tell whether the object was registered.
    d->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    d->requester = requester;
    // Published before ooc_new, so code that runs during construction already finds the delegate
    // through ujx2_ui_emerg_deleg_current.
    g_current = d;
    ooc_new(&ujx2_ui_emerg_delegApplication_Class, d, object, 0);
    return d;
}

// Creating the delegate does not open a panel. It waits in EMERG_WAIT_ACTIVATION until
// Activate_Emergency_Delegate is sent to it.
void* ujx2_ui_emerg_deleg_start(std::uint16_t object, void* requester) {
    return ujx2_ui_emerg_deleg_Initialize(object, requester);
}

void ujx2_ui_emerg_deleg_start_entry(std::uint16_t object) { ujx2_ui_emerg_deleg_start(object, nullptr); }

ujx2_ui_emerg_delegApplication* ujx2_ui_emerg_deleg_current() { return g_current; }
