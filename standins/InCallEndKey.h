// Stand-in for the in-call end-key application, which receives the panel
// server's message 0x0E55 unchanged; it records the message keys and frees
// the messages. Deleted by the issue that builds the call applications.
#pragma once

#include <cstdint>
#include <vector>

// The application object.
void* incall_endkey_app_get();

// ---- Test view ----
std::vector<std::uint16_t> incall_endkey_keys_seen();
