// Recorders for the WAP applications' tests: test objects registered at the
// object numbers of the servers and applications an application under test
// reaches, keeping every event and message they are sent (the messages'
// payloads copied, the messages freed). A fixture gives each recorder a
// slot number of its own and may add a reply to a message or an answer to
// an event. Also the UI task's routes for the objects under test and the
// notes that reached the notes service.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

namespace object_recorder {

constexpr int kSlots = 8;

struct Event {
    std::uint16_t id;
    OocWord a1, a2, a3;
};
struct Message {
    std::uint16_t key;
    std::vector<std::uint8_t> payload;
};

// Called after a message to the recorder of `slot` is kept and before it is
// freed; `sender` is the message's sender (0 when none).
using MessageHook = void (*)(int slot, void* self, OocWord sender, const std::uint8_t* payload, std::uint32_t size);
// Called after an event to the recorder of `slot` is kept; its result is the
// event's.
using EventHook = OocWord (*)(int slot, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
void SetHooks(MessageHook message, EventHook event);

// Registers the recorder of `slot` at `object` (with `resource`, 0 for
// none) and makes it ready; the result is CM_ComMgr_Register's.
std::uint16_t Register(int slot, std::uint16_t object, std::uint8_t resource);
void* Object(int slot);
std::vector<Event> Events(int slot);
std::vector<std::uint16_t> EventIds(int slot);
std::vector<Message> Messages(int slot);
// Forgets what every recorder kept and what the service recorder saw.
void Clear();

// A message {payload} from `sender` to an object of this device under
// `resource`.
void SendFrom(void* sender, std::uint8_t resource, std::uint16_t object, const std::vector<std::uint8_t>& payload);

// Answers a request a recorded object took from `sender` (a message
// hook's arguments) with `answer`, whose first byte becomes the request's
// transaction byte; nothing for an empty answer or no sender.
void Reply(void* self, OocWord sender, const std::uint8_t* request, std::vector<std::uint8_t> answer);

// The routes of the objects (0 to 0x13F): Routes copies the current ones
// and gives the table to change, UseRoutes makes the table the phone's.
std::uint8_t* Routes();
void UseRoutes();
constexpr std::uint16_t kRoutes = 0x140;

// The notes that reached the notes service to be shown or changed (not
// those taken down), in order: their panel definitions, their text ids (-1
// for a string) and texts.
struct Note {
    const void* definition;
    int text;
    const std::uint16_t* string;
};
std::vector<Note> Notes();
// Their text ids alone, 0 for a string.
std::vector<std::uint16_t> NoteTextIds();

}  // namespace object_recorder
