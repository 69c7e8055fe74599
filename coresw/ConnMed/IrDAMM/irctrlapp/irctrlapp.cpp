// irctrlappApplication: the messages it takes become its own events
// (0x8464 to 0x8469), handled by state; PanelApp's handling frees the
// messages afterwards.
#include "irctrlapp.h"

#include <cstring>
#include <iterator>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "indicators.h"
#include "irda_mm.h"
#include "kmf_msg.h"
#include "text.h"

namespace {

using A = irctrlappApplication;

// The one instance lives in static storage. g_created tells whether it exists, and
// irctrlappApplication_create can build it again in the same place.
A g_app;
bool g_created = false;
IrctrlStartSender g_start_sender = irda_mm_start_request_send;

A* Self(void* o) { return static_cast<A*>(o); }
void Trace(const char* text) { SimTraceWritef("IRCTRL : %s\n", text); }

// ---- Notes, the indicator, the menu server ----

void Note(A* a, std::uint16_t text) {
    // The started text gets the wait note, the already-started text the notice, and any other text
    // the warning.
    const PANEL_DEFINITION* kind = &NOTE_WARNING;
    if (text == IRCTRL_TXT_STARTED) kind = &NOTE_WAIT;
    else if (text == IRCTRL_TXT_ALREADY) kind = &NOTE_NOTICE;
    // The parameter is kept in the object because its address is sent; the next note overwrites
    // it.
    a->note = text_param_make(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(&a->note), 0);
}

// The label "IR" in the bar's right group, left of the alarm clock's bell
// (the group fills from the right edge by place: the clock's time has 3,
// its am/pm mark 2, the bell 4), a small gap after it; steady or blinking.
const ucs2_char kIndicatorText[] = {'I', 'R', 0};
constexpr std::uint16_t kGroupAttr = 0xC006, kOrderAttr = 0xC02D, kRightGroup = 2, kOrder = 5, kGap = 2;
// The leading 9 counts itself and the eight words after it, where text and font take two words
// each. An attribute added here raises the count, and the list below needs the same change.
const AttrWord kLinkUp[] = {9,
                            attr_short(ATTR_BLINK, 0),
                            attr_short(kGroupAttr, kRightGroup),
                            attr_short(kOrderAttr, kOrder),
                            attr_short(ATTR_MARGIN_RIGHT, kGap),
                            attr_long(ATTR_TEXT),
                            ooc_ptr(kIndicatorText),
                            attr_long(ATTR_TEXT_FONTSPEC),
                            reinterpret_cast<AttrWord>(&indicator_bar_font)};
const AttrWord kLinkDown[] = {9,
                              attr_short(ATTR_BLINK, 1),
                              attr_short(kGroupAttr, kRightGroup),
                              attr_short(kOrderAttr, kOrder),
                              attr_short(ATTR_MARGIN_RIGHT, kGap),
                              attr_long(ATTR_TEXT),
                              ooc_ptr(kIndicatorText),
                              attr_long(ATTR_TEXT_FONTSPEC),
                              reinterpret_cast<AttrWord>(&indicator_bar_font)};

void IndicatorShow(A* a, bool link_up) {
    ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(irctrl_indicator()), ooc_ptr(irctrl_indicator_value(link_up)), 0);
}
void IndicatorRemove(A* a) { ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(irctrl_indicator()), 0, 0); }

// The menu server takes {transaction, 0x06, 0, 0}: it reads nothing past
// the id but drops a request shorter than four bytes.
void TellMenu(A* a) {
    void* server = CM_ComMgr_FindServer(IRCTRL_MENU_RESOURCE);
    if (!server) {
        Trace("no menu server");
        return;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (m) {
        m[0] = 0, m[1] = IRCTRL_MENU_LEAVE, m[2] = 0, m[3] = 0;
        ooc_send2(server, CL_SEND_REQUEST, ooc_ptr(a), ooc_ptr(m));
    } else {
        Trace("no memory for the menu server's request");
    }
    // Reached whether or not a request could be allocated, so the server found above is released
    // on both paths.
    ooc_send0(server, CL_RELEASE);
}

std::uint8_t UseValue(const A* a) { return a->use_record[2]; }

// ---- Switching on, the start reply, the link status ----

void SwitchOn(A* a) {
    // A blocked use value is settled here without a request, so there is no reply to wait for, and
    // the menu server is not told.
    if (UseValue(a) == IRCTRL_USE_BLOCKED) {
        Note(a, IRCTRL_TXT_BLOCKED);
        a->state = IRCTRL_READY;
        return;
    }
    // Only a request that went out leads to IRCTRL_WAIT_START, the one state in which StartReplyEv
    // takes a reply. A failed send goes back to IRCTRL_READY, so that a later switch-on is served.
    if (g_start_sender(a, 1, IRDA_MM_MEDIA, 0) != 0) {
        Trace("the start request was not sent");
        Note(a, IRCTRL_TXT_FAILED);
        TellMenu(a);
        a->state = IRCTRL_READY;
        return;
    }
    a->state = IRCTRL_WAIT_START;
}

void StartReply(A* a, std::uint8_t result) {
    switch (result) {
    case IRCTRL_START_DONE:
        Note(a, IRCTRL_TXT_STARTED);
        TellMenu(a);
        break;
    case IRCTRL_START_ALREADY:
        Note(a, IRCTRL_TXT_ALREADY);
        TellMenu(a);
        break;
    default:
        // A refusal is shown as blocked only while the link status is not reset and the use value
        // is the blocked one. UseValueEv also takes values during IRCTRL_WAIT_START, so one that
        // came after the request counts here. Other refusals and unknown results are shown as
        // failed.
        if (result == IRCTRL_START_REFUSED && a->status != IRCTRL_STATUS_RESET && UseValue(a) == IRCTRL_USE_BLOCKED) {
            Note(a, IRCTRL_TXT_BLOCKED);
            break;
        }
        Note(a, IRCTRL_TXT_FAILED);
        TellMenu(a);
        break;
    }
    a->state = IRCTRL_READY;
}

void LinkStatus(A* a, const std::uint8_t* p) {
    // Bytes 2 and 4 can be read because irctrl_message_read passes this key on only with 5 bytes
    // or more. A status for another service than the media one changes nothing.
    if (p[2] != IRDA_MM_MEDIA) return;
    switch (p[4]) {
    case IRDA_STATUS_LINK_UP:
        a->status = IRCTRL_STATUS_LINK_UP;
        IndicatorShow(a, true);
        break;
    case IRDA_STATUS_LINK_DOWN:
        a->status = IRCTRL_STATUS_LINK_DOWN;
        IndicatorShow(a, false);
        break;
    case IRDA_STATUS_RESET:
        a->status = IRCTRL_STATUS_RESET;
        IndicatorRemove(a);
        break;
    default: return;
    }
    a->state = IRCTRL_READY;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class constructs first, then only the bytes behind PanelApp are cleared, so what it
    // set up stays. This needs PanelApp at the very start of the object, and the state has to be
    // set after the clearing.
    ooc_send_super(&irctrlappApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->state = IRCTRL_CREATED;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // MessageIn also reads IRCTRL_KEY_MENU and IRCTRL_KEY_ACC_READ, which are not in this list;
    // the latter answers the request made in Start. The lists are static, so they outlive this
    // call.
    static const std::uint16_t kIndications[] = {0xFFFF,
                                                 IRCTRL_KEY_ACC_MODE,
                                                 IRCTRL_KEY_SEQUENCE_IND,
                                                 IRCTRL_KEY_START_REPLY,
                                                 IRCTRL_KEY_LINK_STATUS,
                                                 IRCTRL_KEY_4A06,
                                                 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    a->status = IRCTRL_STATUS_RESET;
    a->use_record[2] = 0;
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    if (m) {
        m[0] = 0, m[1] = IRCTRL_ACC_MODE_READ_REQ, m[2] = 0;
        if (CM_ComMgr_SendToResource(IRCTRL_ACC_RESOURCE, a, m) < 0) Trace("no accessory server");
    } else {
        Trace("no memory for the accessory request");
    }
    // Until the accessory server's answer moves the state to IRCTRL_READY, the handlers for use
    // value, switch-on, link status, 4A06 and start reply all ignore their events.
    a->state = IRCTRL_WAIT_ACC;
    return ooc_send_super(&irctrlappApplication_Class, o, id, a1, a2, a3);
}

// Reads the message, sends the resulting event to the object itself and passes the message on to
// the base class at the end. That order matters: the base class frees the payload, and the start
// reply and link status handlers still read it. A message too short or with an unknown key raises
// no event but goes to the base class all the same.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    const IrctrlMessage m = irctrl_message_read(key, p, n);
    if (m.too_short) {
        SimTraceWritef("IRCTRL : message %04X of %u bytes too short, dropped\n", key, static_cast<unsigned>(n));
    } else {
        a->message = p;
        if (m.acc_answer && a->state == IRCTRL_WAIT_ACC) {
            // A cable already on the port at the start blocks as one
            // plugged in later does.
            a->use_record[2] = m.use_value;
            a->state = IRCTRL_READY;
        }
        switch (m.event) {
        case IRCTRL_EV_SWITCH_ON:
        case IRCTRL_EV_MENU_ON: ooc_send0(o, m.event); break;
        case IRCTRL_EV_USE_VALUE: {
            // Laid out like the payload, with the use value at index 2 where UseValue looks for
            // it. It lives on the stack, so the handler has to copy it, as UseValueEv does.
            const std::uint8_t record[4] = {0, 0, m.use_value, 0};
            ooc_send1(o, m.event, ooc_ptr(record));
            break;
        }
        case IRCTRL_EV_VALUE_4A: ooc_send1(o, m.event, m.value); break;
        case IRCTRL_EV_START_REPLY:
        case IRCTRL_EV_LINK_STATUS: ooc_send1(o, m.event, a2); break;
        default: break;
        }
        a->message = nullptr;  // PanelApp's handling frees it
    }
    return ooc_send_super(&irctrlappApplication_Class, o, id, a1, a2, a3);
}

OocWord UseValueEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Copies the full size of use_record, so the sender must supply at least that many bytes.
    A* a = Self(o);
    if ((a->state == IRCTRL_WAIT_START || a->state == IRCTRL_READY) && a1)
        std::memcpy(a->use_record, ooc_as<const std::uint8_t>(a1), sizeof a->use_record);
    return 0;
}

OocWord SwitchOnEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state == IRCTRL_READY) SwitchOn(a);
    return 0;
}

OocWord LinkStatusEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    // A status that arrives in another state, such as while a start reply is awaited, is dropped
    // and not kept for later.
    if (a->state == IRCTRL_READY && a1) LinkStatus(a, ooc_as<const std::uint8_t>(a1));
    return 0;
}

OocWord Value4aEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != IRCTRL_READY) return 0;
    // The value is stored even when it is not the switch-on one; outside IRCTRL_READY it is
    // neither stored nor acted on.
    a->value_4a = static_cast<std::uint16_t>(a1);
    if (a->value_4a == IRCTRL_VALUE_SWITCH_ON) SwitchOn(a);
    return 0;
}

OocWord StartReplyEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    // A reply nobody waits for is ignored. Byte 3 is the result, within the 4 bytes this key must
    // have.
    if (a->state == IRCTRL_WAIT_START && a1) StartReply(a, ooc_as<const std::uint8_t>(a1)[3]);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {IRCTRL_EV_USE_VALUE, UseValueEv},
    {IRCTRL_EV_SWITCH_ON, SwitchOnEv},
    {IRCTRL_EV_MENU_ON, SwitchOnEv},
    {IRCTRL_EV_LINK_STATUS, LinkStatusEv},
    {IRCTRL_EV_VALUE_4A, Value4aEv},
    {IRCTRL_EV_START_REPLY, StartReplyEv},
    {0, nullptr},
};
// The closing null entry is not counted, here or in the class below. An event added to the table
// needs this number raised as well.
static_assert(std::size(kEvents) - 1 == 9);

}  // namespace

const OocClass irctrlappApplication_Class = {&irctrlappApplication_Class, &PanelApp_Class, kEvents,
                                             static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                             sizeof(irctrlappApplication), "irctrlappApplication"};

void irctrlappApplication_create(std::uint16_t object) {
    // A second call does nothing while the object still has its record with the communication
    // manager. If that record is gone, the object is cleared and built anew.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Has to come after the clearing and before ooc_new, since Construct registers the object.
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&irctrlappApplication_Class, &g_app, object, 0);
    // It takes messages from now on; its start comes from its start-up
    // group.
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

irctrlappApplication* irctrlappApplication_get() { return g_created ? &g_app : nullptr; }

void irctrlappApplication_destroy() {
    if (!g_created) return;
    // Unregisters only an object that still has a record. The storage stays, but
    // irctrlappApplication_get returns null from here on.
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}

// Null puts the media module's own sender back, so g_start_sender can be called without a check.
void irctrl_start_sender_set(IrctrlStartSender send) { g_start_sender = send ? send : irda_mm_start_request_send; }

const PANEL_CHILD_ENTRY* irctrl_indicator() { return indicator_descriptor(IRCTRL_INDICATOR_ID); }
const AttrWord* irctrl_indicator_value(bool link_up) { return link_up ? kLinkUp : kLinkDown; }
