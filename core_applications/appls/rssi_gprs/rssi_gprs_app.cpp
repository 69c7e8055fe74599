// rssi_gprsApplication: levels from the signal strength, the attach marks,
// the redraw rules of the display state and the indicator panel's life.
#include "rssi_gprs_app.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"

namespace {

// The event handlers other than Construct, Start and MessageIn test for this value and return 0
// without effect until Show has set it, which Start does first.
constexpr std::uint8_t kRunning = 1;
constexpr std::uint8_t kIndicatorPanel = 1;
constexpr std::uint8_t kAttachBlock = 0x2C;
constexpr std::uint8_t kServiceBlock = 0x47;
// Flag bytes of the display state (positions in the indication).
constexpr unsigned kFlagLevel = 19;
// A nonzero byte at one of these positions forces a redraw even when the level is unchanged; the
// level flag counts only together with a changed level.
constexpr unsigned kFlagsRedraw[] = {10, 12, 3};

rssi_gprsApplication g_app;
// Never null: rssi_gprs_ports_use puts the phone's table back when given null, so callers use it
// without a test.
const RssiGprsPorts* g_ports = &rssi_gprs_ports_phone;

rssi_gprsApplication* R(void* o) { return static_cast<rssi_gprsApplication*>(o); }

// The sub-blocks of an indication: their count at byte 3, the first at
// byte 4, each with its type at byte 0 and its length (of the whole
// sub-block) at byte 1. The walk ends at a length of 0 or one that passes
// the payload. Returns the first sub-block of `type` with at least `need`
// bytes, or null.
const std::uint8_t* SubBlock(const std::uint8_t* p, std::uint32_t length, std::uint8_t type, unsigned need,
                             bool first_only) {
    // A null payload arrives here with length 0, so this test also keeps p[3] from being read
    // through null.
    if (length < 4) return nullptr;
    std::uint32_t at = 4;
    for (unsigned n = 0; n < p[3]; ++n) {
        // Both header bytes must lie inside the payload before the length byte is read. With
        // length 4 and a count of 1, at + 2 is 6 and the walk ends.
        if (at + 2 > length) return nullptr;
        const std::uint8_t size = p[at + 1];
        if (size < 2 || at + size > length) return nullptr;
        // The first block of the type decides: if it is shorter than `need` the result is null,
        // and later blocks of the same type are not tried.
        if (p[at] == type) return size >= need ? p + at : nullptr;
        if (first_only) return nullptr;
        // A first block of length 3 at offset 4 puts the next one at 7.
        at += size;
    }
    return nullptr;
}

// Handlers call this after each change as well as at the start; once the indicator panel is the
// wanted one, no second open request is made.
void Show(rssi_gprsApplication* a) {
    a->state = kRunning;
    if (a->wanted == kIndicatorPanel) return;
    SM_PanelRequest(a, SM_REQUEST_OPEN, kIndicatorPanel, &a->panel_state,
                    const_cast<PANEL_DEFINITION*>(&rssi_gprs_panel), RSSI_GPRS_PANEL_ARGUMENT,
                    &a->pending_descriptor, &a->pending_argument, &a->wanted);
}

// Takes the same road as the panel server's answer: the event runs Opened, which sends the marks
// and the level again from the stored fields.
void Redraw(rssi_gprsApplication* a) { ooc_send0(a, PANELAPP_OPENED); }

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    rssi_gprsApplication* a = R(o);
    // The clearing below would wipe the class pointer, so it is kept and put back before the
    // superclass constructor runs. The object's own pointer is saved rather than a constant used,
    // so a derived class stays in place.
    const OocClass* cls = a->base.base.cls;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    ooc_send_super(&rssi_gprsApplication_Class, o, id, a1, a2, a3);
    a->stack = SM_StateStackN<3>{};
    g_ports->register_object(o, static_cast<std::uint16_t>(a2));
    g_ports->subscribe(o);
    return ooc_ptr(o);
}

// The marks start as detached, matching attach 0. The service value is not reset here.
OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    rssi_gprsApplication* a = R(o);
    a->level = 0;
    a->shown_level = 0;
    a->attach = 0;
    a->detached_mark = 1;
    a->attached_mark = 0;
    Show(a);
    return 0;
}

// Checks lengths and turns each message into an event of the object itself, so the handlers read
// the payload without checks of their own. The superclass gets every message afterwards, known key
// or not.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t length = p ? kmf_payload_available(p) : 0;
    switch (key) {
        case RSSI_GPRS_KEY_SIGNAL:
            // Signal reads byte 2, so three bytes are the least it can take.
            if (length >= 3) ooc_send(o, RSSI_GPRS_EV_SIGNAL, a2, length, 0);
            break;
        case RSSI_GPRS_KEY_ATTACH: {
            // Without a sub-block of the attach state the phone counts as
            // not attached.
            const std::uint8_t* b = SubBlock(p, length, kAttachBlock, 3, false);
            ooc_send(o, RSSI_GPRS_EV_ATTACH, b && b[2] == 2 ? 1 : 0, 0, 0);
            break;
        }
        case RSSI_GPRS_KEY_SERVICE:
            if (length < 4) break;
            // A count of 0 sets service 1. Otherwise only the first sub-block is looked at, and if
            // it has another type or fewer than 6 bytes no event is sent and the service value
            // stays.
            if (p[3] == 0) {
                ooc_send(o, RSSI_GPRS_EV_SERVICE, 1, 0, 0);
            } else if (const std::uint8_t* b = SubBlock(p, length, kServiceBlock, 6, true)) {
                // High byte first: 0x1E, 0x01 gives 0x1E01 and service 1; 0x1E, 0x00 gives service
                // 0; other values give 2, which Attach treats like 1 because it tests only for
                // nonzero.
                const unsigned v = static_cast<unsigned>(b[4] << 8 | b[5]);
                ooc_send(o, RSSI_GPRS_EV_SERVICE, v == 0x1E01 ? 1 : v == 0x1E00 ? 0 : 2, 0, 0);
            }
            break;
        case RSSI_GPRS_KEY_DISPLAY:
            if (length >= RSSI_GPRS_DISPLAY_BYTES) ooc_send(o, RSSI_GPRS_EV_DISPLAY, a2, 0, 0);
            break;
        case RSSI_GPRS_KEY_ATTACH_REPLY: ooc_send0(o, RSSI_GPRS_EV_ATTACH_REPLY); break;
        case RSSI_GPRS_KEY_SERVICE_REPLY: ooc_send0(o, RSSI_GPRS_EV_SERVICE_REPLY); break;
        default: break;
    }
    return ooc_send_super(&rssi_gprsApplication_Class, o, id, a1, a2, a3);
}

OocWord Service(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    rssi_gprsApplication* a = R(o);
    if (a->state != kRunning) return 0;
    a->service = static_cast<std::uint8_t>(a1);
    Show(a);
    return 0;
}

// The attach state is kept in every case, but the marks follow it only while service is nonzero.
// They change as a pair, so exactly one of them is 1 after Start.
OocWord Attach(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    rssi_gprsApplication* a = R(o);
    if (a->state != kRunning) return 0;
    a->attach = static_cast<std::uint8_t>(a1);
    if (a->service != 0) {
        if (a->attach == 1 && a->attached_mark == 0) {
            a->attached_mark = 1;
            a->detached_mark = 0;
        } else if (a->attach == 0 && a->detached_mark == 0) {
            a->detached_mark = 1;
            a->attached_mark = 0;
        }
        Redraw(a);
    }
    Show(a);
    return 0;
}

// A level change without its display flag is held back, not lost. With level 4, shown level 2 and
// all flags 0 nothing is drawn; a later display state with byte 19 set finds the two still
// different and draws 4.
void RedrawTest(rssi_gprsApplication* a) {
    bool redraw = a->level != a->shown_level && a->display[kFlagLevel] != 0;
    for (unsigned at : kFlagsRedraw) redraw = redraw || a->display[at] != 0;
    if (redraw) {
        // Must come before the redraw, because Opened sends shown_level and not level.
        a->shown_level = a->level;
        Redraw(a);
    }
    Show(a);
}

OocWord Display(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    rssi_gprsApplication* a = R(o);
    if (a->state != kRunning) return 0;
    // Copies a fixed size, relying on MessageIn's length check. The copy stays for later signal
    // indications, which are tested against the same flags.
    std::memcpy(a->display, reinterpret_cast<const std::uint8_t*>(a1), RSSI_GPRS_DISPLAY_BYTES);
    RedrawTest(a);
    return 0;
}

OocWord Signal(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    rssi_gprsApplication* a = R(o);
    if (a->state != kRunning) return 0;
    a->signal_ind = reinterpret_cast<const std::uint8_t*>(a1);
    a->level = rssi_gprs_level(a->signal_ind[2]);
    // The pointer leads into the message's payload, so it is dropped as soon as the level is
    // taken.
    a->signal_ind = nullptr;
    RedrawTest(a);
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Runs for the panel server's answer and for Redraw alike. The commands go out only when
// SM_PanelOpened asks for the panel to be filled and the indicator panel is the wanted one.
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    rssi_gprsApplication* a = R(o);
    if (a->state != kRunning) return 0;
    if (SM_PanelOpened(a, &a->panel_state) == SM_Next::fill && a->wanted == kIndicatorPanel) {
        g_ports->command(a, RSSI_GPRS_CMD_ATTACHED, 0, a->attached_mark, 0);
        g_ports->command(a, RSSI_GPRS_CMD_DETACHED, 0, a->detached_mark, 0);
        g_ports->command(a, RSSI_GPRS_CMD_LEVEL, a->shown_level, 0, 0);
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    rssi_gprsApplication* a = R(o);
    if (a->state != kRunning) return 0;
    // Hands over the same pending fields that Show gave to the open request.
    SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},     {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},     {RSSI_GPRS_EV_SERVICE, Service},
    {RSSI_GPRS_EV_ATTACH, Attach},  {RSSI_GPRS_EV_DISPLAY, Display},
    {RSSI_GPRS_EV_SIGNAL, Signal},  {RSSI_GPRS_EV_ATTACH_REPLY, Nothing},
    {RSSI_GPRS_EV_SERVICE_REPLY, Nothing}, {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},      {0, nullptr},
};

// ---- The phone's environment ----

const std::uint16_t kIndications[] = {0xFFFF,
                                      RSSI_GPRS_KEY_SERVICE,
                                      RSSI_GPRS_KEY_DISPLAY,
                                      RSSI_GPRS_KEY_ATTACH,
                                      RSSI_GPRS_KEY_SIGNAL,
                                      0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

std::uint16_t PhoneRegister(void* o, std::uint16_t number) { return CM_ComMgr_Register(o, number, 0); }
void PhoneSubscribe(void* o) { CM_ComMgr_SetSubscriptions(o, kSubscriptions); }

}  // namespace

const RssiGprsPorts rssi_gprs_ports_phone = {PhoneRegister, PhoneSubscribe, PanelApp_SendPanelCommand};
void rssi_gprs_ports_use(const RssiGprsPorts* ports) { g_ports = ports ? ports : &rssi_gprs_ports_phone; }

// The 11 counts the handlers without the closing null entry; it must change when an event is added
// to or removed from the table.
const OocClass rssi_gprsApplication_Class = {&rssi_gprsApplication_Class, &PanelApp_Class, kEvents, 11,
                                             sizeof(rssi_gprsApplication), "rssi_gprsApplication"};

// Upper bounds are inclusive: 17 gives level 1, 18 gives 2, 99 gives 6, and 100 up to 255 give 7.
// Only strength 0 gives level 0.
std::uint8_t rssi_gprs_level(std::uint8_t strength) {
    if (strength == 0) return 0;
    if (strength <= 17) return 1;
    if (strength <= 33) return 2;
    if (strength <= 50) return 3;
    if (strength <= 66) return 4;
    if (strength <= 83) return 5;
    if (strength <= 99) return 6;
    return 7;
}

// One instance for the phone's life: a second creation of its group finds
// it registered and leaves it as it is.
void rssi_gprsApplication_create(std::uint16_t object) {
    // Before the first creation the static object is all zero, so the class test fails and it is
    // constructed. An instance whose index says not registered is constructed anew, which clears
    // its state.
    if (g_app.base.base.cls == &rssi_gprsApplication_Class &&
        g_app.base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX)
        return;
    ooc_new(&rssi_gprsApplication_Class, &g_app, object, 0);
}

rssi_gprsApplication* rssi_gprsApplication_get() { return &g_app; }
