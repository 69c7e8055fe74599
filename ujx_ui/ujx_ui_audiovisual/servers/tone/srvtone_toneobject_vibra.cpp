// The vibra tone object: pulses the vibra through the accessory server, on
// 40 ticks, off 40, on 40, off 40, on 40, off 200, over and over; with the
// silent-SMS repeat it stops itself after six pulses. It renders a MIDI or
// RMF sound of volume 0 and runs as the vibra companion of another tone
// object. It stays until the accessory server has answered every vibra
// request sent, even when it is deleted before.
#include <cstring>

#include "acc_server.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_fast_trace.h"
#include "SimTrace.h"
#include "srvtone_toneobject.h"

namespace {

constexpr std::uint8_t kTimerUser = 1;
// Values of vibra_state. Switch only moves between on and enabled-off, so a disabled vibra neither
// sends a request nor starts the timer.
constexpr std::uint8_t kDisabled = 0, kOn = 1, kEnabledOff = 2;
// A phase outside 0 to 5: Switch can still turn the vibra off, but it starts no timer, so the
// pattern ends there.
constexpr std::uint8_t kStopped = 0xFF;
// A pulse uses two expiries, one at its end and one at the end of the pause after it, so 12 / 2 =
// 6 pulses. The twelfth expiry ends the second 200-tick pause, and the finish is reported only
// then.
constexpr std::uint8_t kSilentExpiries = 12;
constexpr std::uint16_t kPulseTicks = 40, kPauseTicks = 200;

// cl stays the first member, since srvtone_toneobject_create reads the object as a ConnLayer.
struct Vibra {
    ConnLayer cl;
    void* control;
    void* acc;
    std::uint32_t timer;
    std::uint8_t vibra_state;
    // While the timer runs, odd means the vibra is on and even means it is off.
    std::uint8_t phase;
    // Requests the accessory server has yet to answer; the object must outlive them.
    std::uint8_t outstanding;
    std::uint8_t delete_requested;
    // Expiries left before the object stops itself; 0 lets the pattern run without end.
    std::uint8_t remaining;
    std::uint8_t report;
};

void Notify(Vibra* self, std::uint8_t code, std::uint8_t flag) {
    if (self->control) ooc_send(self->control, SRVTONE_TO_NOTIFY, ooc_ptr(self), code, flag);
}

// Acts only on a real change of side, then arms the timer for the next one. Traced from phase 0:
// on, 40 ticks, phase 1; the off at phase 5 starts 200 ticks and goes back to phase 0. Without an
// accessory server the state and the timer still advance, so the timing and the count of pulses
// hold.
void Switch(Vibra* self, bool on) {
    if (self->vibra_state != (on ? kEnabledOff : kOn)) return;
    if (self->acc) {
        std::uint8_t* m = CM_KMFMes_Alloc(3);
        m[0] = 0;
        m[1] = ACC_VIBRA_CTRL_REQ;
        m[2] = on ? 1 : 0;
        ConnLayer_SendWithResource(self->acc, self, ACC_RESOURCE, m);
        ++self->outstanding;
    } else {
        SimTraceWrite("VIBRA OBJ: no accessory server");
    }
    self->vibra_state = on ? kOn : kEnabledOff;
    if (self->phase <= 4) {
        CM_Timer_Start(self->timer, kPulseTicks);
        ++self->phase;
    } else if (self->phase == 5) {
        CM_Timer_Start(self->timer, kPauseTicks);
        self->phase = 0;
    }
}

// The phase goes first: with kStopped in place, the off switch below sends its request but cannot
// start the timer just stopped.
void Halt(Vibra* self) {
    self->phase = kStopped;
    CM_Timer_Stop(self->timer);
    Switch(self, false);
}

// A resume may come without a block; the count of expiries left is then kept, so a silent-SMS
// alert does not get its six pulses anew. The pattern itself begins again at phase 0.
void Start(Vibra* self, const SrvtonePlayBlock* block, bool resume) {
    trace_task_text("VIBRA OBJ: TO_RESUME_REQ\n");
    self->phase = 0;
    if (block && block->repeat == SRVTONE_REPEAT_SMS_SILENT) {
        trace_task_text("VIBRA OBJ: TONE_REPEAT_SMS_SILENT\n");
        self->remaining = kSilentExpiries;
    }
    Switch(self, true);
    if (resume && self->report) Notify(self, TO_RESUMED_NTF, 1);
}

OocWord Request(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<Vibra*>(o);
    self->control = ooc_as<void>(a1);
    switch (static_cast<std::uint8_t>(a2)) {
    case TO_PLAY_REQ: {
        trace_task_text("VIBRA OBJ: TO_PLAY_REQ\n");
        const auto* block = ooc_as<const SrvtonePlayBlock>(a3);
        if (!block) return 0;
        self->report = block->report_vibra;
        self->vibra_state = block->vibra ? kEnabledOff : kDisabled;
        if (self->report) Notify(self, TO_STARTED_NTF, 1);
        Start(self, block, false);
        return 1;
    }
    case TO_RESUME_REQ:
        Start(self, ooc_as<const SrvtonePlayBlock>(a3), true);
        return 1;
    case TO_STOP_REQ:
        trace_task_text("VIBRA OBJ: TO_STOP_REQ\n");
        trace_task_text("VIBRA OBJ: TO_PAUSE_REQ\n");
        Halt(self);
        if (self->report) {
            // Cleared before the notification, as the control object may delete this object from
            // inside it.
            self->report = 0;
            Notify(self, TO_FINISHED_NTF, 0);
        }
        return 1;
    case TO_PAUSE_REQ:
        trace_task_text("VIBRA OBJ: TO_PAUSE_REQ\n");
        Halt(self);
        if (self->report) Notify(self, TO_PAUSED_NTF, 1);
        return 1;
    case TO_UPDATE_REQ: {
        trace_task_text("VIBRA OBJ: TO_UPDATE_REQ\n");
        const auto* u = ooc_as<const SrvtoneToUpdate>(a3);
        if (!u) return 1;
        if (u->vibra == 0) {
            // Halt needs the state still on to send the off request, so disabling comes after it.
            Halt(self);
            self->vibra_state = kDisabled;
        } else if (u->vibra == 1) {
            self->vibra_state = kEnabledOff;
            self->phase = 0;
            Switch(self, true);
        } else if (u->vibra != 0xFF) {
            host::assert_report("(vibra==0)||(vibra==1)||(vibra==0xFF)", __FILE__, __LINE__);
        }
        return 1;
    }
    case TO_DATA_VIBRA_REQ:
        // Answering 1 tells the tone server that no vibra companion is needed beside this object.
        return 1;
    default:
        return 0;  // add buffer, 7 and unknown codes
    }
}

OocWord Expiry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* self = static_cast<Vibra*>(o);
    if (static_cast<std::uint32_t>(a1) != self->timer) return 0;
    if (self->remaining > 0) {
        trace_task_text("VIBRA OBJ: Counter--\n");
        if (--self->remaining == 0) {
            trace_task_text("VIBRA OBJ: End vibra loop\n");
            Halt(self);
            self->report = 0;
            Notify(self, TO_FINISHED_NTF, 0);
            return 0;
        }
    }
    switch (self->phase) {
    case 1: case 3: case 5:
        Switch(self, false);
        break;
    case 0: case 2: case 4:
        Switch(self, true);
        break;
    default:
        host::assert_report("phase<=5", __FILE__, __LINE__);
        break;
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* self = static_cast<Vibra*>(o);
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    const auto key = static_cast<std::uint16_t>(a3);
    if (key != (ACC_RESOURCE << 8 | ACC_VIBRA_CTRL_RESP)) {
        // Only the accessory server talks to this object.
        host::assert_report("key==ACC_VIBRA_CTRL_RESP", __FILE__, __LINE__);
        return 0;
    }
    trace_task_text("VIBRA OBJ: ACC_VIBRA_CTRL_RESP\n");
    if (self->outstanding > 0) --self->outstanding;
    if (self->delete_requested && self->outstanding == 0) {
        // The answer to the last request completes a delete that was put off; it goes to the base
        // class, past Delete below.
        ooc_send_super(&SRVTONE_ToneObjectVibra_Class, o, OOC_DELETE, 0, 0, 0);
    }
    return 0;
}

// With answers still due, the delete is only noted and MessageIn carries it out, so the object is
// still there when they arrive.
OocWord Delete(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<Vibra*>(o);
    trace_task_text("VIBRA OBJ: Free\n");
    self->delete_requested = 1;
    if (self->outstanding > 0) return 0;
    return ooc_send_super(&SRVTONE_ToneObjectVibra_Class, o, id, a1, a2, a3);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SRVTONE_ToneObjectVibra_Class, o, id, a1, a2, a3);
    trace_task_text("VIBRA OBJ: Init\n");
    auto* self = static_cast<Vibra*>(o);
    self->phase = kStopped;
    // A failed registration leaves without server or timer; srvtone_toneobject_create sees it in
    // app_index and deletes the object.
    if (CM_ComMgr_Register(o, 0, 0) == 0) return ooc_ptr(o);
    CM_ComMgr_SetReady(o);
    self->acc = CM_ComMgr_FindServer(ACC_RESOURCE);
    self->timer = CM_Timer_Create(CM_TIMER_ONESHOT, kTimerUser, o);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    trace_task_text("VIBRA OBJ: Dispose\n");
    auto* self = static_cast<Vibra*>(o);
    if (self->acc) ooc_send0(self->acc, CL_RELEASE);
    self->acc = nullptr;
    if (self->timer) CM_Timer_Delete(self->timer);
    self->timer = 0;
    return ooc_send_super(&SRVTONE_ToneObjectVibra_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},     {OOC_FINALIZE, Finalize},   {OOC_DELETE, Delete},
                            {SRVTONE_TO_REQUEST, Request},  {CL_MESSAGE_IN, MessageIn}, {CM_TIMER_EXPIRY, Expiry},
                            {0, nullptr}};

}  // namespace

// The 6 counts the entries of kEvents without the closing null entry and has to follow when one is
// added.
const OocClass SRVTONE_ToneObjectVibra_Class = {&SRVTONE_ToneObjectVibra_Class, &ConnLayer_Class, kEvents, 6,
                                                sizeof(Vibra), "Vibra Toneobject"};

void* srvtone_toneobject_vibra_create() { return srvtone_toneobject_create(&SRVTONE_ToneObjectVibra_Class); }

std::uint32_t srvtone_toneobject_vibra_timer(const void* object) {
    return object ? static_cast<const Vibra*>(object)->timer : 0;
}
