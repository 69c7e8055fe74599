// The idle editor service (EditorApp, object 0x72): what other objects of
// the UI task call directly.
#pragma once

#include <cstdint>

// The label (a text id) of the idle screen's soft key 0xE004.
void editor_set_soft_key_label(std::uint32_t text);
