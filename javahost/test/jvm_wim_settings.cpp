// The browser's security settings on the booted phone: the certificate
// settings of the WIM manager.

#include "jvm_wim_support.h"

namespace wim_test {

void SecuritySettingsPrepare() {}

void CheckSecuritySettings(std::ostringstream&) {}

}  // namespace wim_test
