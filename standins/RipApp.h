// Stand-in for the screen context reporter RipApp (Tools and utility
// applications): the panel server hands it each change log (message 0x0E2F),
// and it answers with the screen area indication 0x0E54 in the panel
// server's name with 50 flags: byte 20 always, bytes 19 and 24 too when the
// idle screen's application (EditorApp) is in front, byte 40 too when the SIM
// toolkit application (object 0xC9) is, or those a test set. Its refresh wish (events 0x7400 and 0x7401) is whatever a test
// sets. Deleted by the issue that builds the tools applications.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

// The static RipApp object of the UI task.
void* RipApp_object();

// ---- Test view ----
struct RipAppLog {
    struct Entry {
        OocWord owner;
        const void* cls;
        const void* widget;
    };
    std::vector<Entry> entries;  // up to the first entry without a class
};
// Change logs received, oldest first (the most recent 64).
std::vector<RipAppLog> rip_app_logs();
unsigned long rip_app_log_count();
// Sets the refresh wish that 0x7400 answers.
void rip_app_refresh_set(int wanted);
// The screen area flags the next indications carry: bytes n (2 to 51 of the
// indication) listed are 1, the others 0 (an empty list: all 0).
void rip_app_flags_set(const std::vector<unsigned>& bytes);
// The next indications carry the flags from the logs again (what a test set
// with rip_app_flags_set is dropped); the logs, the refresh wish and the
// idle screen's soft notifications stay as they are.
void rip_app_flags_clear();
// Whether the idle screen takes soft notifications: while it is in front,
// or a soft notification lies over it, the indications carry byte 27 too;
// other screens are reported as the logs show them.
void rip_app_idle_notifies_set(bool notifies);
// Back to the start: no logs, no refresh wish, the flags from the logs, the
// idle screen without soft notifications.
void rip_app_reset();
