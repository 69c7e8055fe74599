// The checks of the booted voice mail, picture message, cell info and
// message settings test, run in order on one boot (jvm_voicemail_test.cpp
// holds the start and the order).
#pragma once

#include <sstream>

namespace jvm_voicemail_test {

// Voice message indications, the reader and the mailbox number
// (jvm_voicemail_test.cpp).
void CheckVoiceIndication(std::ostringstream& problems);

// A picture message by datagram, the cell info display and the message
// engine settings (jvm_voicemail_more.cpp).
void CheckPictureMessage(std::ostringstream& problems);
void CheckCellInfo(std::ostringstream& problems);
void CheckMessageSettings(std::ostringstream& problems);

}  // namespace jvm_voicemail_test
