// Test objects of the engine, text-message and text setting applications'
// tests: recorders in the places of the menu server, the browser
// application and the stored-text server (resource 0x7A) that keep every
// event and message they are sent, the call server's stand-in, and the UI
// task's routes for them and the applications. UI task only, but for the
// copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "object_recorder.h"
#include "ooc.h"

namespace eng_test {

using Event = object_recorder::Event;
using Message = object_recorder::Message;

enum Who { kMenu, kBrowser, kStore, kWho };
constexpr std::uint8_t kStoreResource = 0x7A;

// Routes the objects to the running task, registers the recorders and the
// call server's stand-in there; clears what they kept.
void Setup();
// Setup once in a phone's run; later only Clear and the call server's
// stand-in reset.
void Begin();
void* Object(Who who);
std::vector<std::uint16_t> EventIds(Who who);
std::vector<Message> Messages(Who who);
void Clear();
// The page text the browser's recorder answers 0x4224 with (a new copy on
// the browser's heap each time).
void SetPageText(const std::u16string& text);

// A message from `who` to an object of this device: key (resource << 8 |
// byte 1 of the payload).
void SendFrom(Who who, std::uint8_t resource, std::uint16_t object, const std::vector<std::uint8_t>& payload);

// The notes that reached the notes service, in order: their text ids (-1
// for a string) and strings.
struct Note {
    int text;
    std::u16string string;
};
std::vector<Note> Notes();

}  // namespace eng_test
