// Stand-in for WTA_Ui_Wizard, the object that carries out the WTA server's
// UI requests for the WTA manager application (its machines come with the
// WTA services). It takes what the application hands it and records it:
// 0xC008 (sender, message) for a UI request, whose sender reference (a
// duplicate the application made) it keeps until a test releases it or
// the wizard is deleted; 0xC007 (sender, message, key) for any other WTA
// message; the panel and dialog events 0x7226, 0x7227, 0x7228 and 0x9085.
// It frees every message it takes. Its default handler is the WTA classes'
// `wta_null_handler`.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

extern const OocClass WTA_Ui_Wizard_Class;

// The WTA classes' shared default handler: nothing, result 0.
OocWord wta_null_handler(void* object, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

// A new wizard (a phone memory block) for `owner`; deleted with 0xC005.
void* WTA_Ui_Wizard_new(void* owner);

// ---- Test view (UI task) ----
struct WtaWizardSeen {
    std::uint16_t event;
    OocWord a1, a2, a3;          // as received (a message pointer is gone after it)
    std::uint16_t key;            // 0xC007: the key; 0xC008: 0x880A
    std::vector<std::uint8_t> payload;  // the message's bytes, for 0xC007 and 0xC008
};
std::vector<WtaWizardSeen> wta_ui_wizard_standin_seen();
// The sender references kept, oldest first.
std::vector<void*> wta_ui_wizard_standin_held();
// The wizard of the last WTA_Ui_Wizard_new, until it is deleted.
void* wta_ui_wizard_standin_current();
// Releases the kept references (0xC00B) and forgets them.
void wta_ui_wizard_standin_release();
void wta_ui_wizard_standin_reset();
