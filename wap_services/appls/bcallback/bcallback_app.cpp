// bcallbackApplication: a hand-written machine over its state byte; each
// state's step runs when the state is entered.
#include "bcallback_app.h"

#include <cstring>

#include "call_msg.h"
#include "SmsEditorText.h"
#include "wapsett_store.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "rz_browser_application.h"
#include "rzx_mem_ujx.h"
#include "sms_editor.h"
#include "zn.h"

namespace {

// Gets a running data call out of the way and then opens the message editor with the phone numbers
// taken from the browser's page. Start and MessageIn choose a state and then call Step, which
// sends the request or opens the editor that belongs to it; EditorEnded closes the cycle by
// returning to idle. All progress is held in one static object, so one sequence runs at a time and
// an event counts only in the state that waits for it.
constexpr std::uint8_t kCallList = 0x20;
constexpr std::uint8_t kEndCall = 0x08;
// Message keys as MessageIn gets them in a3: the resource in the high byte, the message number in
// the low byte.
constexpr std::uint16_t kCallListAnswer = CALL_RESOURCE << 8 | 0x21;
constexpr std::uint16_t kCallReleased[] = {CALL_RESOURCE << 8 | 0x04, CALL_RESOURCE << 8 | 0x09,
                                           CALL_RESOURCE << 8 | 0x54};
// An active data call of the call list: record bytes 4 and 7.
constexpr std::uint8_t kCallActive = 5, kCallData = 1;

bcallbackApplication g_app;
bool g_created = false;

bcallbackApplication* B(void* o) { return static_cast<bcallbackApplication*>(o); }

// A synchronous event to the browser application; its result.
OocWord ToBrowser(std::uint16_t event) {
    void* object = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, RZ_BROWSER_APPLICATION_OBJECT));
    if (!object) return 0;
    OocWord r = 0;
    // A proxy does not get the event; it is released and the caller sees 0, the same result as
    // with no browser object.
    if (!CL_IsProxy(object)) r = ooc_send0(object, event);
    else ooc_send0(object, CL_RELEASE);
    return r;
}

void ToCallServer(bcallbackApplication* a, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    std::memcpy(m, bytes.begin(), bytes.size());
    CM_ComMgr_SendToResource(CALL_RESOURCE, a, m);
}

// A failed read counts as not circuit-switched, so the start then goes straight to the editor.
bool CircuitSwitched() {
    std::uint8_t bearer = 0;
    if (WapSett_ReadSetState(0, 0xFF, &bearer) != 0) return false;
    return bearer == BCALLBACK_BEARER_CSD || bearer == BCALLBACK_BEARER_CSD_2;
}

// Byte 2 holds the number of calls and the records start at byte 4, so record 1 has its state at 4
// + CALL_SB_STATUS_LEN + 4. The length check up front covers the read of p[2].
bool ActiveDataCall(const std::uint8_t* p, std::uint32_t n) {
    if (n < 4) return false;
    const std::uint32_t count = p[2];
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = 4 + i * CALL_SB_STATUS_LEN;
        if (at + CALL_SB_STATUS_LEN > n) break;  // a short answer lists no more calls
        if (p[at + 4] == kCallActive && p[at + 7] == kCallData) return true;
    }
    return false;
}

// The caller must set a->state first, because only that byte selects the work. Idle has no step.
void Step(bcallbackApplication* a) {
    switch (a->state) {
        case BCALLBACK_CHECKING_CALLS: ToCallServer(a, {0, kCallList}); break;
        case BCALLBACK_ENDING_CALL: ToCallServer(a, {0, kEndCall, 0x7C, 0x85}); break;
        case BCALLBACK_EDITOR_OPEN: {
            a->editor = smsmoApplication_create(0, a);
            // With no editor there is no end event to wait for, so going idle here is what lets
            // the next start through.
            if (!a->editor) {
                a->state = BCALLBACK_IDLE;
                break;
            }
            // The page's phone numbers, converted for the editor, as its
            // text (the editor copies it).
            auto* text = ooc_as<RZ_Ucs2>(ToBrowser(RZ_BROWSER_EV_PHONE_NUMBERS));
            // The two texts have different owners: the browser's goes back through RZ_Mem_Free
            // once it is converted, the converted one through os_block_dealloc after the editor
            // has taken it.
            ucs2_char* converted = sms_msg_editor_text(text);
            if (text) RZ_Mem_Free(text);
            ooc_send1(a->editor, SMSMO_WRITE_TEXT, ooc_ptr(converted));
            if (converted) os_block_dealloc(converted);
            break;
        }
        default: break;
    }
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    bcallbackApplication* a = B(o);
    ooc_send_super(&bcallbackApplication_Class, o, id, a1, a2, a3);
    a->state = BCALLBACK_IDLE;
    a->editor = nullptr;
    // Lists the same three keys that MessageIn accepts as a release; a key added to one place is
    // needed in the other.
    static const std::uint16_t kIndications[] = {0xFFFF, kCallReleased[0], kCallReleased[1], kCallReleased[2], 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

// The result 1 means that the start was accepted, not that an editor is open: Step may already
// have gone back to idle. Bearer 1 leads to the call check, bearer 3 directly to the editor.
OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    bcallbackApplication* a = B(o);
    if (a->state != BCALLBACK_IDLE) return 0;  // busy: a second start is ignored
    ToBrowser(RZ_BROWSER_EV_LOSE_FOCUS_2);
    a->state = CircuitSwitched() ? BCALLBACK_CHECKING_CALLS : BCALLBACK_EDITOR_OPEN;
    Step(a);
    return 1;
}

// A message is consumed, and its payload freed, only in the state that waits for it; everything
// else goes on to the superclass with the payload untouched.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    bcallbackApplication* a = B(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const bool released = key == kCallReleased[0] || key == kCallReleased[1] || key == kCallReleased[2];
    if (p && key == kCallListAnswer && a->state == BCALLBACK_CHECKING_CALLS) {
        // The list has to be evaluated before the free below, as ActiveDataCall reads the payload
        // itself.
        a->state = ActiveDataCall(p, kmf_payload_available(p)) ? BCALLBACK_ENDING_CALL : BCALLBACK_EDITOR_OPEN;
        CM_KMFMes_Free(p);
        Step(a);
        return 0;
    }
    if (p && released && a->state == BCALLBACK_ENDING_CALL) {
        a->state = BCALLBACK_EDITOR_OPEN;
        CM_KMFMes_Free(p);
        Step(a);
        return 0;
    }
    return ooc_send_super(&bcallbackApplication_Class, o, id, a1, a2, a3);
}

// Serves all three ways the editor can end. The editor pointer is only dropped here, not deleted.
OocWord EditorEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    bcallbackApplication* a = B(o);
    if (a->state != BCALLBACK_EDITOR_OPEN) {
        host::assert_report("FALSE", __FILE__, __LINE__);
        return 0;
    }
    ToBrowser(RZ_BROWSER_EV_GAIN_FOCUS);
    a->editor = nullptr;
    a->state = BCALLBACK_IDLE;
    return 1;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},        {BCALLBACK_APP_START, Start},      {CL_MESSAGE_IN, MessageIn},
    {SMSMO_BACK, EditorEnded},         {SMSMO_EXIT, EditorEnded},         {SMSMO_RESULT, EditorEnded},
    {0, nullptr},
};

}  // namespace

// The 6 is the number of handlers in kEvents without the terminator and has to follow any change
// there.
const OocClass bcallbackApplication_Class = {&bcallbackApplication_Class, &PanelApp_Class, kEvents, 6,
                                             sizeof(bcallbackApplication), "bcallbackApplication"};

void bcallbackApplication_create(std::uint16_t object) {
    // g_created is tested first, so the manager is asked only about an object that was built once.
    // An object it no longer records is cleared and built again.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Must come between the memset, which leaves 0 here, and ooc_new, whose constructor registers
    // the object.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&bcallbackApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

// Never null, even before the object has been created.
bcallbackApplication* bcallbackApplication_get() { return &g_app; }
