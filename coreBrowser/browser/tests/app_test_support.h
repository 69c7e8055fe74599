// Pieces of the browser application's cases on the running UI task:
// recording servers (menu server, light server, panel server) that keep the
// payloads they get, and a recording phone object that keeps the events it
// is sent.
#pragma once

#include <cstdint>
#include <vector>

#include "StandinServer.h"

namespace bapp {

struct Payload {
    std::uint16_t key;
    std::vector<std::uint8_t> bytes;
};

// A server registered under (number, resource) whose messages are kept.
struct RecordingServer {
    StandinServer server;
    std::vector<Payload> got;
};
void recording_server_create(RecordingServer* memory, std::uint16_t number, std::uint8_t resource);

struct Event {
    std::uint16_t id;
    OocWord a1, a2, a3;
};

// A registered object of the UI task that keeps every event sent to it.
struct RecordingObject {
    ConnLayer cl;
    std::vector<Event>* events;
};
void recording_object_create(RecordingObject* memory, std::uint16_t number, std::vector<Event>* events);

// Panel-server record messages (0x01) a recording panel server got:
// {code, a, b}.
struct PanelCommand {
    std::uint16_t code;
    OocWord a, b;
};
std::vector<PanelCommand> panel_commands(const RecordingServer& panelServer);

}  // namespace bapp
