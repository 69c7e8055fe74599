// The WIM card's part of the secure connections on the booted phone.
#include "jvm_tls_support.h"

namespace tls_test {

// Runs after the https checks, on the same boot and with the same peers
// (g_dir holds the run's CA and server certificates). Left empty here: the
// checks of the card's side of a handshake (a card that refuses the WIM's
// operations) come with the card support.
void CheckWimCardRefused(std::ostringstream&) {}

}  // namespace tls_test
