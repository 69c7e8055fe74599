// The WAP shortcut, the WTA manager application and the warranty display
// on a running UI task with the panel server (the common dialogs'
// harness). In the UI task: recorders in the places of the menu server,
// the idle editor, the start-URL application and the terminal-control
// server (which answers the service-mode request), a peer that sends
// messages under any resource, the tone server, the call and confirmation
// query stand-ins and the warranty server with its record in memory; in the
// driving task: the WTA manager server's object (the WTA manager
// application's cases register their recorder there) and the harness's
// settings store. The test body runs in the driving task; InUi runs in
// the UI task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "object_recorder.h"
#include "ooc.h"
#include "ucs2.h"

namespace svc_test {

constexpr std::uint16_t kWtaServerObject = 0x3D;  // behind resource 0x88, in the driving task

using Seen = object_recorder::Event;
using Message = object_recorder::Message;

enum Who { kMenu, kEditor, kStartUrl, kMtc, kWho };

// Routes, recorders, stand-ins and the warranty record made anew.
void Start();
std::vector<Seen> Events(Who who);
std::vector<Message> Messages(Who who);
void Clear();
// Whether the terminal-control recorder answers the service-mode request.
void MtcAnswers(bool answer);

// A message {bytes} from the peer to `object` under `resource`; UI task.
void SendFrom(std::uint8_t resource, std::uint16_t object, const std::vector<std::uint8_t>& bytes);

// The warranty record (78 bytes) the server reads and writes.
std::vector<std::uint8_t>& WarrantyRecord();
void WarrantyDate(unsigned offset, std::uint8_t month, std::uint16_t year, std::uint8_t flag = 0);

// The menu requests 3 the menu recorder got: {item, slot, text}.
struct MenuText {
    std::uint16_t item;
    std::uint8_t slot;
    const ucs2_char* text;
};
std::vector<MenuText> MenuTexts();
// The menu requests 4 (the item told), in order.
std::vector<std::uint16_t> MenuItemsTold();

// Notes shown: {definition, text id}.
struct Note {
    const void* definition;
    int text;
};
std::vector<Note> Notes();

std::u16string Str(const ucs2_char* s);

}  // namespace svc_test
