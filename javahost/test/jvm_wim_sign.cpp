// Crypto.signText on the booted phone with a certificate of the user's on
// the card.

#include "jvm_wim_support.h"

namespace wim_test {

void CheckSignCard(std::ostringstream&) {}

}  // namespace wim_test
