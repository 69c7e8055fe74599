// The energy management's UI application: its state machine and the PanelApp
// class around it.
#include "em_ui.h"

#include <cstring>

#include "srvtone.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "sm_runtime.h"

namespace {

// Answers of the energy management server: {transaction, id, status, count,
// sub-blocks of 4 bytes}.
bool ok(const std::uint8_t* p, std::size_t n) { return n >= 4 && p[2] == 1; }
// The first sub-block's id, value1 and value2, or false without one.
bool subblock(const std::uint8_t* p, std::size_t n, std::size_t index, std::uint8_t* id, std::uint8_t* v1,
              std::uint8_t* v2) {
    // Sub-blocks follow the 4-byte header: index 1 starts at byte 8 and needs 12 bytes in all.
    // Both the count in p[3] and the real length must cover it. On false the outputs stay
    // unwritten, so callers test the result before using them.
    const std::size_t at = 4 + 4 * index;
    if (!ok(p, n) || p[3] <= index || n < at + 4) return false;
    *id = p[at];
    *v1 = p[at + 2];
    *v2 = p[at + 3];
    return true;
}

}  // namespace

// The first byte, the transaction, is sent as 0. With two set, only it and the id go out and a and
// b are dropped. The array lives on the stack, so a port must copy it before returning.
void EmUiMachine::send(std::uint8_t resource, std::uint8_t id, std::uint8_t a, std::uint8_t b, bool two) {
    const std::uint8_t bytes[4] = {0, id, a, b};
    port_->request(resource, bytes, two ? 2 : 4);
}
void EmUiMachine::charger_query() { send(EM_UI_RESOURCE_EM, 0x00, 1); }
void EmUiMachine::charging_query() { send(EM_UI_RESOURCE_EM, 0x08, 1); }
void EmUiMachine::bars_query() { send(EM_UI_RESOURCE_EM, 0x0A, 2); }
void EmUiMachine::status_query() { send(EM_UI_RESOURCE_EM, 0x0A, 3); }
void EmUiMachine::call_query() { send(EM_UI_RESOURCE_CALL, 0x20, 0, 0, true); }

// Remembers the machine state in which the panel was asked for, not the panel's number;
// common_tail() compares against it. Callers therefore set state_ first.
void EmUiMachine::open(std::uint8_t panel) {
    panel_state_ = state_;
    port_->panel_request(panel);
}
void EmUiMachine::close() { port_->panel_release(); }

// State 4 waits for the terminal-control answer 0x1565, which step6() takes.
void EmUiMachine::start() {
    first_query_ = true;
    call_flag_ = 12;
    note_flag_ = false;
    state_ = 4;
    send(EM_UI_RESOURCE_MTC, 0x02);
}

// Enters state 2, which waits for the charging answer 0x1709. Panel B is requested only if the
// last open() was made in another state, so coming back from state 9 does not request it again.
void EmUiMachine::common_tail() {
    state_ = 2;
    charging_query();
    if (panel_state_ != state_) open(EM_UI_PANEL_B);
}

// The bars are not sent here: panel_opened() sends them once the panel reports that it is open.
void EmUiMachine::show() {
    state_ = 6;
    open(EM_UI_PANEL_A);
}

// An answer counts only in the state that waits for it; in another state it is dropped. The
// terminal state 0x15C0 is taken in every state.
void EmUiMachine::message(std::uint16_t key, const std::uint8_t* p, std::size_t n) {
    switch (key) {
        case 0x15C0:  // terminal-control state indication: step 5
            if (n >= 3) mtc_state_ = p[2];
            break;
        case 0x1565:
            if (state_ == 4) step6(p, n);
            break;
        case 0x0107: call_event(105, 123); break;
        case 0x0105: call_event(104, 121); break;
        case 0x0109: call_event(112, 122); break;
        case 0x0104: call_event(106, 124); break;
        // The mask is big-endian: bytes 2 and 3 of 0x00 0x04 give 4. Panels A and C are given up
        // before step33() picks the next state.
        case 0x1721:
            if (n < 4) break;
            if (state_ == 6 || state_ == 11) close();
            if (state_ == 1 || state_ == 6 || state_ == 9 || state_ == 11 || state_ == 12) {
                mask_ = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
                step33();
            }
            break;
        case 0x1701:
            if (state_ == 1) step32(p, n);
            break;
        case 0x1709:
            if (state_ == 2) step36(p, n);
            break;
        // Both the bars and the status query use id 0x0A and are answered by 0x170B, so the state
        // tells them apart: 5 waits for bars, 10 for status.
        case 0x170B:
            if (state_ == 5) step12(p, n);
            else if (state_ == 10) step47(p, n);
            break;
        // State 7 is a call query made from state 6, state 8 one made from state 9. The codes 111
        // and 125 tell step26() and step25() that the answer is in; an answer without a third byte
        // counts as 0.
        case 0x0121:
            if (state_ == 7 || state_ == 8) {
                call_answer_ = n >= 3 ? p[2] : 0;
                if (state_ == 7) {
                    ch_ = 111;
                    step26();
                } else {
                    ch_ = 125;
                    step25();
                }
            }
            break;
        default: break;
    }
}

// Each call event has one code for state 6 and one for state 9. For example 0x0105 in state 6
// closes the panel and gives 104, which makes step26() query the call; 0x0107 gives 105, which
// sets the flag to 12 and shows the bars at once.
void EmUiMachine::call_event(std::uint8_t in_six, std::uint8_t in_nine) {
    if (state_ == 6) {
        close();
        ch_ = in_six;
        step26();
    } else if (state_ == 9) {
        ch_ = in_nine;
        step25();
    }
}

// Start-up mode 2 asks for the charger first; other modes go straight to the charging query. A
// short answer leaves the terminal state as it was.
void EmUiMachine::step6(const std::uint8_t* p, std::size_t n) {
    if (n >= 4) mtc_state_ = p[3];
    startup_mode_ = port_->startup_mode();
    if (startup_mode_ == 2) {
        state_ = 1;
        charger_query();
    } else {
        common_tail();
    }
}

void EmUiMachine::step32(const std::uint8_t* p, std::size_t n) {
    std::uint8_t id, value, unused;
    if (!subblock(p, n, 0, &id, &value, &unused)) {
        show();
        return;
    }
    // The tone sounds only while the call flag is 12, not after a call answer of 1 has set it to
    // 11.
    if (value == 1 && call_flag_ == 12) port_->charger_tone();
    if (value != 1 && mtc_state_ == 2) {
        state_ = 11;
        open(EM_UI_PANEL_C);
        return;
    }
    // Mode 2 is used up by the first answer that gets here: it becomes 13, so a later charger
    // answer shows the bars instead of starting the charging query again.
    if (startup_mode_ != 2) {
        show();
    } else {
        startup_mode_ = 13;
        common_tail();
    }
}

// Turns the charging indicator into an action for code(). The default 18 also covers a short
// answer, a sub-block id other than 19 and an unknown indicator.
void EmUiMachine::step36(const std::uint8_t* p, std::size_t n) {
    std::uint8_t id = 0, indicator = 0, unused;
    std::uint8_t c = 18;
    if (subblock(p, n, 0, &id, &indicator, &unused) && id == 19) {
        switch (indicator) {
            // On the first answer after the start this leads to the battery status query (19)
            // instead of the stop handling (18).
            case 1:
                note_flag_ = false;
                c = first_query_ ? 19 : 18;
                first_query_ = false;
                break;
            // The charging note (20) appears once per charge: note_flag_ stays set until indicator
            // 1, 4 or 5 clears it. If the first answer is 2, the flag is set without a note, and a
            // following 2 gives 14 again.
            case 2:
                if (mtc_state_ == 2 || first_query_) {
                    note_flag_ = true;
                    c = 14;
                } else if (call_flag_ == 12 && !note_flag_) {
                    note_flag_ = true;
                    c = 20;
                } else {
                    note_flag_ = true;
                    c = 14;
                }
                break;
            case 3:
                note_flag_ = true;
                c = 14;
                break;
            case 4:
                note_flag_ = false;
                c = mtc_state_ == 2 ? 17 : 16;
                break;
            case 5:
                note_flag_ = false;
                if (mtc_state_ == 2) c = 15;
                else if (first_query_) c = 17;
                else c = call_flag_ == 12 ? 21 : 17;
                break;
            default: break;
        }
    }
    // Cleared after the switch because cases 2 and 5 still read it, and cleared for an unusable
    // answer too, so only the first answer gets the special treatment.
    first_query_ = false;
    code(c);
}

// Codes 16, 20 and 21 show a note and then run 17 or 14, so the recursion is one level deep.
void EmUiMachine::code(std::uint8_t c) {
    switch (c) {
        case 14:
            port_->panel_command(EM_UI_CMD_CHARGING, 0);
            state_ = 9;
            break;
        case 15:
            state_ = 11;
            open(EM_UI_PANEL_C);
            break;
        case 16:
            port_->note(EM_UI_NOTE_INFO, EM_UI_TEXT_FULL);
            code(17);
            break;
        case 17:
            state_ = 5;
            bars_query();
            break;
        // The stop command goes out before the panel is given up. Terminal state 2 then asks for
        // the charger again; otherwise the bars are fetched and step12() shows them.
        case 18:
            port_->panel_command(EM_UI_CMD_STOPPED, 0);
            close();
            if (mtc_state_ == 2) {
                state_ = 1;
                charger_query();
            } else {
                state_ = 5;
                bars_query();
            }
            break;
        case 19:
            state_ = 10;
            status_query();
            break;
        case 20:
            port_->note(EM_UI_NOTE_INFO, EM_UI_TEXT_CHARGING);
            code(14);
            break;
        case 21:
            port_->note(EM_UI_NOTE_WARNING, EM_UI_TEXT_NOT_POSSIBLE);
            code(17);
            break;
        default: break;
    }
}

// An unusable answer keeps the last bar count, and the panel is shown either way.
void EmUiMachine::step12(const std::uint8_t* p, std::size_t n) {
    std::uint8_t id, total, bars;
    if (subblock(p, n, 0, &id, &total, &bars) && id == 22) bars_ = bars;
    show();
}

// The lowest of the three bits wins: mask 5 has bits 1 and 4 and queries the charger. A mask with
// none of them, such as 2, changes nothing here.
void EmUiMachine::step33() {
    if (mask_ & 1) {
        state_ = 1;
        charger_query();
    } else if (mask_ & 4) {
        common_tail();
    } else if (mask_ & 8) {
        state_ = 10;
        status_query();
    }
}

// Expects the battery status (id 21) first and the bars (id 22) second; the bars are read only if
// the first sub-block fits. The notes appear only in terminal state 1.
void EmUiMachine::step47(const std::uint8_t* p, std::size_t n) {
    std::uint8_t id, status, unused;
    if (subblock(p, n, 0, &id, &status, &unused) && id == 21) {
        if (mtc_state_ == 1) {
            if (status == 2 || status == 4) port_->note(EM_UI_NOTE_WARNING, EM_UI_TEXT_LOW);
            else if (status == 3) port_->note(EM_UI_NOTE_WARNING, EM_UI_TEXT_EMPTY);
        }
        std::uint8_t total, bars;
        // At most 7 bars are kept here, so 9 becomes 7.
        if (subblock(p, n, 1, &id, &total, &bars) && id == 22) bars_ = bars > 7 ? 7 : bars;
    }
    // note_flag_ holds what the last charging answer said: when set, the machine returns to the
    // charging query instead of the bars.
    if (!note_flag_) show();
    else common_tail();
}

// Code 104 puts off the decision until the call answer arrives; other codes decide at once and
// show the bars.
void EmUiMachine::step26() {
    if (ch_ == 104) {
        state_ = 7;
        call_query();
        return;
    }
    // ch_ must be tested too, because call_answer_ keeps the value of an earlier answer.
    call_flag_ = (ch_ == 111 && call_answer_ == 1) ? 11 : 12;
    show();
}

// The same decision for state 9. It touches no panel and returns to state 9.
void EmUiMachine::step25() {
    if (ch_ == 121) {
        state_ = 8;
        call_query();
        return;
    }
    call_flag_ = (ch_ == 125 && call_answer_ == 1) ? 11 : 12;
    state_ = 9;
}

void EmUiMachine::panel_opened(std::uint8_t panel) {
    if (panel == EM_UI_PANEL_A) port_->panel_command(EM_UI_CMD_BARS, bars_);
}

// State 12 has no panel requested and waits for the next 0x1721.
void EmUiMachine::panel_notified(std::uint16_t notification) {
    if (state_ == 11 && notification == EM_UI_NOTIFY_C_DONE) {  // step 29
        close();
        state_ = 12;
    }
}

// ---- The PanelApp class ----

struct em_app_uiApplication {
    // Must stay the first member: the framework hands the object over as an untyped pointer, which
    // U() casts straight to this struct.
    PanelApp base;
    EmUiMachine* machine;
    EmUiPort* port;
    std::uint8_t panel_state;  // the panel life cycle (sm_runtime.h)
    std::uint8_t wanted;       // the panel asked for last, until it is given up
    void* saved_descriptor;
    OocWord saved_parent;
};

namespace {

std::uint8_t (*g_startup_mode)() = nullptr;

// The note records of the generated UI data: a language text each.
struct EmUiNote {
    std::uint16_t text;
};
// The address of a record is sent with the note, so the records need static storage.
constexpr EmUiNote kNotes[] = {{EM_UI_TEXT_CHARGING}, {EM_UI_TEXT_EMPTY}, {EM_UI_TEXT_FULL}, {EM_UI_TEXT_LOW},
                               {EM_UI_TEXT_NOT_POSSIBLE}};

class AppPort : public EmUiPort {
public:
    explicit AppPort(em_app_uiApplication* app) : app_(app) {}
    // Copies the bytes into a framework message, since the machine's buffer is gone after the
    // call. If none can be allocated, nothing is sent.
    void request(std::uint8_t resource, const std::uint8_t* bytes, std::size_t length) override {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length));
        if (!m) return;
        std::memcpy(m, bytes, length);
        CM_ComMgr_SendToResource(resource, app_, m);
    }
    void charger_tone() override {
        const TonePlayReq r = {0, 18, 8, 0, 0, 255, 0, 0, 0, 0, nullptr};
        if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r)) CM_ComMgr_SendToResource(EM_UI_RESOURCE_TONE, app_, m);
    }
    // A text without a record in kNotes sends no note.
    void note(std::uint8_t style, std::uint16_t text) override {
        for (const EmUiNote& n : kNotes)
            if (n.text == text) ooc_send(app_, PANELAPP_NOTE_1, style, ooc_ptr(&n), 0);
    }
    // Each panel replaces the one open; the panels carry no descriptor of
    // their own yet.
    void panel_request(std::uint8_t panel) override {
        SM_PanelRequest(app_, SM_REQUEST_OPEN_ANEW, panel, &app_->panel_state, nullptr, 0, &app_->saved_descriptor,
                        &app_->saved_parent, &app_->wanted);
    }
    void panel_release() override {
        SM_PanelRequest(app_, SM_REQUEST_GIVE_UP, 0, &app_->panel_state, nullptr, 0, &app_->saved_descriptor,
                        &app_->saved_parent, &app_->wanted);
    }
    void panel_command(std::uint16_t code, std::uint32_t value) override {
        PanelApp_SendPanelCommand1(app_, code, value);
    }
    std::uint8_t startup_mode() override { return g_startup_mode ? g_startup_mode() : 1; }

private:
    em_app_uiApplication* app_;
};

em_app_uiApplication* U(void* o) { return static_cast<em_app_uiApplication*>(o); }

// The six keys between 0xFFFF and 0 are those message() handles without a query of its own;
// answers such as 0x1709 are not listed.
const std::uint16_t kIndications[] = {0xFFFF, 0x0104, 0x0105, 0x0107, 0x0109, 0x1721, 0x15C0, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

// The parent class is constructed first. The port comes before the machine, which keeps a pointer
// to it but does not own it.
OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&em_app_uiApplication_Class, o, id, a1, a2, a3);
    em_app_uiApplication* app = U(o);
    app->port = new AppPort(app);
    app->machine = new EmUiMachine(app->port);
    app->panel_state = SM_PANEL_NONE;
    app->wanted = 0;
    app->saved_descriptor = nullptr;
    app->saved_parent = 0;
    return ooc_ptr(o);
}

// Also runs when registration failed, hence the index test. The machine goes before the port it
// points to, and the parent class is finalized last.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    em_app_uiApplication* app = U(o);
    if (app->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    delete app->machine;
    delete app->port;
    app->machine = nullptr;
    app->port = nullptr;
    return ooc_send_super(&em_app_uiApplication_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    U(o)->machine->start();
    return 0;
}

// a2 is the payload and a3 the key. The machine reads the payload before the parent class gets the
// message; a null payload skips only the machine.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    if (payload) U(o)->machine->message(static_cast<std::uint16_t>(a3), payload, kmf_payload_available(payload));
    return ooc_send_super(&em_app_uiApplication_Class, o, id, a1, a2, a3);
}

// The machine fills the panel only when the life cycle asks for it, and only then is the panel
// marked replaceable.
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    em_app_uiApplication* app = U(o);
    if (SM_PanelOpened(o, &app->panel_state) == SM_Next::fill) {
        app->machine->panel_opened(app->wanted);
        app->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    }
    return 0;
}

// The parent class handles the closing before the life cycle moves on.
OocWord Closed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    em_app_uiApplication* app = U(o);
    ooc_send_super(&em_app_uiApplication_Class, o, id, a1, a2, a3);
    SM_PanelClosed(o, &app->panel_state, &app->saved_descriptor, &app->saved_parent);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    U(o)->machine->panel_notified(static_cast<std::uint16_t>(a1));
    return ooc_send_super(&em_app_uiApplication_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize}, {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn}, {PANELAPP_OPENED, Opened}, {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},        {0, nullptr},
};

// The single instance; em_ui_create() resets it before constructing.
em_app_uiApplication g_app;

}  // namespace

// The 7 counts the handlers in kEvents without the end entry, so the two must change together.
const OocClass em_app_uiApplication_Class = {&em_app_uiApplication_Class, &PanelApp_Class, kEvents, 7,
                                             sizeof(em_app_uiApplication), "em_app_uiApplication"};

std::uint8_t em_ui_panel_state(const em_app_uiApplication* app) { return app->panel_state; }
std::uint8_t em_ui_wanted_panel(const em_app_uiApplication* app) { return app->wanted; }

// The class pointer must be set before the first send, which dispatches through it, and the index
// before Finalize could test it. CL_START comes last because it already sends a request in the
// application's name.
em_app_uiApplication* em_ui_create(std::uint16_t object, std::uint8_t (*startup_mode)()) {
    g_startup_mode = startup_mode;
    g_app = em_app_uiApplication{};
    g_app.base.base.cls = &em_app_uiApplication_Class;
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_send(&g_app, OOC_CONSTRUCT, ooc_ptr(&g_app), 0, 0);
    // On failure, Finalize frees the machine and port that Construct made.
    if (CM_ComMgr_Register(&g_app, object, 0) == 0) {
        ooc_send0(&g_app, OOC_FINALIZE);
        return nullptr;
    }
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
    ooc_send0(&g_app, CL_START);
    return &g_app;
}

EmUiMachine* em_ui_machine(em_app_uiApplication* app) { return app ? app->machine : nullptr; }
