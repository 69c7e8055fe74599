// The service inbox's applications on a running UI task with the panel
// server (the common dialogs' harness): the inbox server, tone server and
// confirmation query stand-ins, recorders in the places of the browser
// application (0x56), the browser settings (0x67) and the browser's menu
// interface. The test body runs in the driving task; InUi runs in the UI
// task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "InboxServer.h"
#include "dialog_harness.h"
#include "opt_app.h"
#include "ooc.h"
#include "ucs2.h"

namespace inbox_test {

struct Seen {
    std::uint16_t event;
    OocWord a1, a2, a3;
};
// Events the browser application, the browser settings and the menu
// interface were sent.
extern std::vector<Seen> g_browser, g_settings, g_menu;

// The stand-ins reset, the recorders and the server registered, the inbox
// made anew.
void Start();

std::u16string Str(const ucs2_char* s);
std::u16string Text(std::uint16_t id);  // the English text of an id
bool IsText(const void* p, std::uint16_t id);

// The service requests a UI service received: {code, a1, a2, a3} of
// PANEL_MSG_SERVICE, for the soft notifications and the notes.
struct Service {
    std::uint16_t code;
    OocWord a1, a2, a3;
};
std::vector<Service> SoftNotifications();
std::vector<Service> Notes();
// The text id a note's parameter block names (0 none).
std::uint16_t NoteText(const Service& s);

// Waits until the open options list of the inbox is on screen; its request
// as the dialog holds it (null when none came).
const OptListDelegStart* ListShown();
bool ViewerShown();
// Waits until no dialog lives.
bool DialogsGone();

}  // namespace inbox_test
