// Stand-in for the Java download list dialog (LinkDelegApplication; the
// Java downloads come later): created with its owner, it records the
// request of its event 0x74D0 and its closing (0x8460); the test ends it,
// which sends 0x74D3 (the exit value) and then 0x74D5 (deleted) to the
// owner.
#pragma once

#include <cstdint>
#include <string>

// The eight bytes of the request on the phone; here the title (a text id
// or a UCS-2 text) pointer-sized: the category mask, the start flag, the
// options kind mask and a spare byte.
struct LinkDelegRequest {
    const std::uint16_t* text;
    std::uint8_t first;
    std::uint8_t second;
    std::uint8_t options;
    std::uint8_t spare;
};

constexpr std::uint16_t LINK_DELEG_OPEN = 0x74D0;
constexpr std::uint16_t LINK_DELEG_EXIT = 0x74D3;
constexpr std::uint16_t LINK_DELEG_ENDED = 0x74D5;
constexpr std::uint16_t LINK_DELEG_CLOSE = 0x8460;

// The dialog object (one at a time), or null.
void* LinkDelegApplication_Create(void* owner);

// ---- Test view ----
struct LinkDelegSeen {
    unsigned created = 0, closed = 0;
    std::u16string text;  // "#n" for a text id
    std::uint8_t first = 0, second = 0, options = 0;
    bool open = false;
};
LinkDelegSeen& link_deleg_standin_seen();
// Ends the open dialog: 0x74D3 (exit value 1) and 0x74D5 to its owner.
void link_deleg_standin_end();
