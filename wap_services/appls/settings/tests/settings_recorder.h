// Test objects of the settings applications' tests: recorders in the
// places of the objects the applications reach (the menu server, the idle
// editor, the browser's options list and application, the service inbox
// settings) that keep every event and message they are sent, and the UI
// task's routes for them, the applications, the SIM server's place, the
// content dispatcher and its test producer; the SIM server in its place,
// or a recorder that holds its answers. UI task only, but for the copies.
#pragma once

#include <cstdint>
#include <vector>

#include "cont_disp_test_support.h"
#include "object_recorder.h"
#include "ooc.h"

namespace settings_test {

using Event = object_recorder::Event;
using Message = object_recorder::Message;

enum Who { kMenu, kEditor, kOptionsList, kBrowser, kInboxSettings, kNvd, kWho, kSim = kWho };

// Routes the objects to the running task and registers the recorders
// there (the menu server's with its resource, the non-volatile data
// server's as the sender of its indications); clears what they kept.
void Setup();
// The content dispatcher started anew in the running task, with a new test
// producer (cdt::kTestProducer) that hands the documents on.
void StartDispatcher();
cdt::Client& Producer();
void* Object(Who who);
std::vector<Event> Events(Who who);
std::vector<std::uint16_t> EventIds(Who who);
std::vector<Message> Messages(Who who);
void Clear();

// A message from `who` to an object of this device: key (resource << 8 |
// byte 1 of the payload).
void SendFrom(Who who, std::uint8_t resource, std::uint16_t object, const std::vector<std::uint8_t>& payload);

// The SIM server's place (object 0x32, resource 9) held by the recorder kSim
// (in the SIM server's place when it is there): the requests sent to the SIM
// server reach it and are kept, none is answered.
void SimServerHold();
// The SIM server itself in its place (the recorder kSim gone), ready, with
// the card's EF IMSI (9 bytes: the length, then the identity) in the data
// cache as the card's start-up leaves it: it answers the requests of the
// card data it serves. There is no upper layer: what the server would send
// it is dropped.
void SimServerReady(const std::uint8_t* ef_imsi);

// The text ids of the notes that reached the notes service, in order.
std::vector<int> NoteTexts();
// The same with their panel definitions.
struct Note {
    int text;
    const void* definition;
};
std::vector<Note> Notes();

}  // namespace settings_test
