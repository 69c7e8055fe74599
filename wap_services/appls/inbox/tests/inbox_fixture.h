// The service inbox's applications on a running UI task with the panel
// server (the common dialogs' harness): the inbox server over the inbox
// store, the tone server, the confirmation query stand-in, recorders in the
// places of the browser application (0x56), the start-URL application
// (0x58), the browser settings (0x67) and the browser's menu interface. The test body runs in the driving task; InUi runs in the UI
// task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inbox_server.h"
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

// The stand-ins reset, the store emptied, the recorders and the server
// registered, the inbox made anew.
void Start();

// Records as the server makes them (phone blocks; an empty string is none).
struct InboxSiFields {
    std::uint8_t action;
    std::u16string text, href, siId;
    InboxDate created, expires;
};
struct InboxSlFields {
    std::uint8_t action;
    std::u16string url;
    InboxDate date;
};
InboxSi* SiNew(const InboxSiFields& fields);
InboxSl* SlNew(const InboxSlFields& fields);
// Into the store (from the driving task): the record's index.
std::uint16_t StoreSi(const InboxSiFields& fields, bool isNew);
std::uint16_t StoreSl(const InboxSlFields& fields, bool isNew);
// The texts of the stored SIs in list order.
std::vector<std::u16string> StoredSiTexts();
// Indications in the server's name (run in the UI task): a new message (the
// record passes to the receiver), and opening the inbox.
void IndicateNew(void* record, std::uint16_t storeFull, std::uint8_t stored, std::uint8_t isSl);
void IndicateOpen();
// What the server was sent, and the links the start-URL application was
// asked to open.
std::vector<InboxRequestSeen> Requests();
std::vector<std::u16string> StartUrls();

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
