// IF Wta: carries the browser's WTA requests (WTAI URLs) to the WTA manager
// server (resource 0x88) with its owner, the browser application, as sender;
// the server's answers come back through the application and set a WML
// variable of the current deck.
#pragma once

#include <cstdint>

#include "ooc.h"

struct IfWta {
    const OocClass* cls;
    void* owner;  // the browser application
};

extern const OocClass IfWta_Class;

constexpr std::uint8_t IFWTA_RESOURCE = 0x88;
constexpr std::uint8_t IFWTA_MSG_REQUEST = 4;
constexpr std::uint16_t IFWTA_KEY_ANSWER = 0x8806;
constexpr std::uint16_t IFWTA_KEY_LIBRARY_ANSWER = 0x8807;

// Events: 0xC007 (URL text or none) sends a request: 0 when sent, 1 without
// text or when no server took it; 0xC008 (sender, answer, key) is an answer.
constexpr std::uint16_t IFWTA_REQUEST = 0xC007;
constexpr std::uint16_t IFWTA_ANSWER = 0xC008;
