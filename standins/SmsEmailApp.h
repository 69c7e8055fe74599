// Stand-in for the SMS applications' e-mail text message editor
// (smsemailApplication): 0x8830 with the mail data records the address and
// the message it would open with (copies: the message may go once the
// editor has it); the editor stays until a test ends it, then hands the
// mail data back to its owner with 0x8832 and goes. It sends nothing.
// Deleted by the issue that builds the SMS applications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "sms_msg.h"
#include "ucs2.h"

// (mail data): the address stays the owner's until 0x8832 hands it back;
// the message is copied at once.
constexpr std::uint16_t SMSEMAIL_OPEN = 0x8830;
// (mail data) to the owner, to be freed there.
constexpr std::uint16_t SMSEMAIL_ENDED = 0x8832;

struct SMSEMAIL_MAIL {
    ucs2_char* address;   // null: none
    SmsMessage* message;  // null: an empty message
};

void* smsemailApplication_create(OocWord memory, void* owner);

// ---- Test view ----
struct SmsEmailSeen {
    std::u16string address;
    bool hasMessage;
    std::uint8_t pid;       // the message's protocol identifier
    std::u16string text;    // the message's text
};
std::vector<SmsEmailSeen> smsemail_standin_opened();
// Ends the open editor: 0x8832 to its owner; false when none is open. The
// UI task's.
bool smsemail_standin_end();
int smsemail_standin_alive();
void smsemail_standin_reset();
