/*
 * Drives the running SMS editor by sending it the events its text editor, the SMS server and the
 * sender would send. Sent builds on Close and SentHere on Sent, each checking the wait state
 * first.
 */
#include "sms_editor_driver.h"

#include <cstring>

#include "cm_connlayer.h"
#include "edit_app.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "sms_editor.h"
#include "os_mem.h"
#include "sms_requests.h"
#include "sms_sender.h"

namespace sms_editor_driver {
namespace {

bool Close(OocWord value) {
    void* e = smsmo_instance();
    if (!e || smsmo_wait() != SMSMO_WAIT_EDITING) return false;
    // Fetched before the event, since handling it may replace the delegate or end the editor.
    void* editor = smsmo_delegate(SMSMO_DELEG_EDITOR);
    ooc_send(e, EDIT_DELEG_ENDED, value, 0, 0);
    if (editor) ooc_send0(editor, SMSMO_DELETE);
    return true;
}

}  // namespace

void* Open() { return smsmo_instance(); }

std::u16string Text() {
    std::u16string s;
    for (const ucs2_char* t = smsmo_text_buffer(); t && *t && s.size() < SMSMO_TEXT_UNITS; ++t) s.push_back(*t);
    return s;
}

bool Back() { return Close(1); }
bool Exit() { return Close(2); }

bool Sent() {
    if (!Close(3)) return false;
    void* e = smsmo_instance();
    if (e && smsmo_wait() == SMSMO_WAIT_READ_SEND_SET) {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t failed[4] = {0, 0x15, 1, 0};
        std::memcpy(m, failed, sizeof failed);
        // The message number 0x15 goes in the low byte, below the server's resource number, and
        // matches the block's second octet.
        ooc_send(e, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(SMS_SRV_RESOURCE << 8 | 0x15));
    }
    // Looked up again because the events above may have ended the editor.
    e = smsmo_instance();
    return e && smsmo_wait() == SMSMO_WAIT_SENDING && smsmo_delegate(SMSMO_DELEG_SENDER) != nullptr;
}

bool SentHere() {
    if (!Sent()) return false;
    void* e = smsmo_instance();
    // Told to end as by an owner that goes: the sender forgets the editor.
    ooc_send0(smsmo_delegate(SMSMO_DELEG_SENDER), SMSSEND_DELETE);
    // Allocated rather than local, because the record is handed over with the event and not freed
    // here.
    auto* r = static_cast<SmsSendResult*>(os_block_alloc(sizeof(SmsSendResult)));
    *r = SmsSendResult{SMSSEND_SENT, 0, 0};
    ooc_send1(e, SMSSEND_RESULT_PLAIN, ooc_ptr(r));
    return true;
}

}  // namespace sms_editor_driver
