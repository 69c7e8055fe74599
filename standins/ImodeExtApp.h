// Stand-in for the phone book and call extensions of pages (object 0xE0 of
// the UI task; the WAP service applications come later): it records the
// numbers it is given, dials nothing and frees what it takes over; of a
// mailto record it keeps the recipient, copy recipient, body and other
// parameter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint16_t IMODE_EXT_APP_OBJECT = 0xE0;
constexpr std::uint16_t IMODE_EXT_ADD_PHONEBOOK = 0x43E0;  // (name, number taken over, extra)
constexpr std::uint16_t IMODE_EXT_MAILTO = 0x43E1;         // (mailto record taken over)
constexpr std::uint16_t IMODE_EXT_CALL = 0x43E2;           // (number taken over)

struct ImodeExtRequest {
    std::uint16_t id;
    std::string number, name, extra;  // UTF-8
    std::string to, cc, body, other;    // of a mailto record (UTF-8)
};

// The UI task's start-table entry.
void ImodeExtApp_Create(std::uint16_t object);
// The requests received, in order; the test clears them.
std::vector<ImodeExtRequest> ImodeExtApp_Requests();
void ImodeExtApp_ClearRequests();
