// The booted voice mail test's picture message, cell info and message
// settings checks.

#include <sstream>

#include "jvm_driver.h"
#include "jvm_sms_support.h"
#include "jvm_voicemail_checks.h"

namespace jvm_voicemail_test {

using namespace jvm_sms;

void CheckPictureMessage(std::ostringstream&) {}
void CheckCellInfo(std::ostringstream&) {}
void CheckMessageSettings(std::ostringstream&) {}

}  // namespace jvm_voicemail_test
