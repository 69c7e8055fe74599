// What the booted TLS test's checks share: the certificates and TLS peers
// made in the run, the WIM server's task, the display against the goldens.
// One boot serves every check; they run in the order main gives.
#pragma once

#include <functional>
#include <sstream>
#include <string>

namespace tls_test {

constexpr int kWaitMs = 60000;

std::string Env(const char* name);

// The folder of the run's certificates, keys and the peers' files.
extern std::string g_dir;

// Runs `call` on APPL_PROT_TASK (the WIM and SSL servers' task); false when
// it did not run in time.
bool OnWimTask(std::function<void()> call);
// The display equals the golden `name` of the TLS test's goldens.
bool DisplayShows(std::ostringstream& problems, const char* name);

// ---- The checks of the other files ----
// The WIM card's part of a secure connection (jvm_tls_card.cpp).
void CheckWimCardRefused(std::ostringstream& problems);

}  // namespace tls_test
