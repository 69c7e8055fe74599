// The SIM server's services of the user's access codes: PIN, PIN2 and their
// unblocking codes PUK and PUK2, one request object and one answer object
// per code. A request object parks the request in the server's request
// queue under the internal answer it waits for and sends the upper layer the
// code request; the answer object takes the request back and answers it.
// The state queries are answered at once from the data cache.
//
// Requests (resource 9; byte 2 the service type, 0x01 the first code, 0x02
// the second; codes are zero-terminated digit strings in fields of 9 bytes):
//   0x01 verify           code at 4                         answer 0x02
//   0x03 change           old code at 4, new code at 13     answer 0x04
//   0x05 enable/disable   byte 4 (1 enables), code at 5     answer 0x06
//   0x07 unblock          unblocking code at 4, new at 13   answer 0x08
//   0x09 code state       none                              answer 0x0A
// Every answer is 4 bytes: transaction id, answer id, service type, status.
// A request whose code field does not hold its terminator within the
// message (and within the field's 9 bytes) is answered 0xFA unread.
// Requests are wiped before they are freed: they carry codes.
#pragma once

#include <cstdint>

#include "ooc.h"

extern const OocClass PINCodeReq_Class;
extern const OocClass PINCodeResp_Class;
extern const OocClass PIN2CodeReq_Class;
extern const OocClass PIN2CodeResp_Class;
extern const OocClass PUKCodeReq_Class;
extern const OocClass PUKCodeResp_Class;
extern const OocClass PUK2CodeReq_Class;
extern const OocClass PUK2CodeResp_Class;

// Installs the eight classes in their slots of the SIM server; they take
// effect at the server's next construction.
void srv_chv_install();

// The code requests to the upper layer: by default sim_upl_code_send and
// sim_upl_code_change_send (sim_msg.h). Each returns 1 when sent.
struct SrvChvUpl {
    int (*code)(std::uint16_t id, const char* code) = nullptr;
    int (*code_change)(std::uint16_t id, const char* old_code, const char* new_code) = nullptr;
};
// Null, or a null member: the default.
void srv_chv_upl_set(const SrvChvUpl* senders);
