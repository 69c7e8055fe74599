// Stand-in for the tune player of the audio subsystem: the class
// SRVTONE_TunePlayer, whose construct registers the object under its number
// without a resource and which answers every message as an object that is
// not there. Deleted when the audio subsystem lands.
#pragma once

#include <cstdint>

#include "ooc.h"

extern const OocClass SRVTONE_TunePlayer_Class;

// Test view: the last tune player constructed and its object number; null
// before one.
const void* srvtone_tuneplayer_standin_object(std::uint16_t* number);
