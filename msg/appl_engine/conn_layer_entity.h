// The framework object of an engine server: it registers the server's
// object number (and resource) with the running task's communication
// manager and turns the framework events it receives into calls on its
// EngineServer. Every handler returns 0 to the framework, whatever the
// engine did.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "ooc.h"

class EngineServer;

struct ConnLayerEntity {
    ConnLayer base;
    // The server this object belongs to; deleted on finalise.
    EngineServer* server;
};

// "ConnLayerEntity", base ConnLayer. Made with the new event (0xC003) and
// the arguments (0, object number, EngineServer).
extern const OocClass ConnLayerEntity_Class;
