// What the booted WIM test's checks share: the site on 127.0.0.1, the host
// side through JNI, and the WIM manager's state and notes read on the UI
// task. One boot serves every check; they run in the order main gives.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "jvm_driver.h"

namespace wim_test {

constexpr int kWaitMs = 60000;

std::string Env(const char* name);

// "http://127.0.0.1:PORT/", empty when the site did not start; the hashed
// CA certificate the site serves as ca.hsh.
extern std::string g_base;
extern std::string g_hashed;

// The host's log heard `what` since `mark` (bounded wait).
bool Heard(std::ostringstream& problems, int mark, const std::string& what);
// The display equals the golden `name` of the WIM test's goldens.
bool DisplayShows(std::ostringstream& problems, const char* name);
// The host opens the site's page `name` and it loads.
bool Open(std::ostringstream& problems, const std::string& name);
// Runs `call` on the UI task; false when it did not run in time.
bool OnUiTask(std::function<void()> call);

// The WIM manager's state (0xFFFF when unreadable), how many notes it has
// shown and the last one's text id (0 for none).
std::uint32_t ManagerState();
std::size_t ManagerNotes();
std::uint16_t LastNote();

template <class Pred>
bool WaitFor(Pred done) {
    return JvmWaitFor(done, kWaitMs);
}

// The manager's last note is `note`: held on the display while it is
// compared with `golden`, then its time run out from inside the phone.
bool NoteShown(std::ostringstream& problems, std::uint16_t note, const char* golden);

// ---- The checks of the other files ----
// Crypto.signText with a certificate of the user's on the card.
void CheckSignCard(std::ostringstream& problems);
// The browser's security settings: the certificate list, details, delete.
void CheckSecuritySettings(std::ostringstream& problems);
// What the security settings need before the phone starts (its menu tree).
void SecuritySettingsPrepare();

}  // namespace wim_test
