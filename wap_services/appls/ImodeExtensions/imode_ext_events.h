// The events by which the browser hands page links to the phone's call, mail
// and phonebook extensions (ImodeExtApp, object 0x64 of the UI task). A
// sender of the browser includes only this.
#pragma once

#include <cstdint>

constexpr std::uint16_t IMODE_EXT_APP_OBJECT = 0x64;

// (name, number, e-mail address): offer to save them; the three UCS-2
// strings (phone memory, each may be null) pass to the application.
constexpr std::uint16_t IMODE_EXT_ADD_PHONEBOOK = 0x43E0;
// (mailto record, RZ_HED_MailtoRecord_t): open the e-mail editor; the
// record passes to the application.
constexpr std::uint16_t IMODE_EXT_MAILTO = 0x43E1;
// (UCS-2 link text: a number, then DTMF segments after "w" or "p"): call
// it; the text passes to the application.
constexpr std::uint16_t IMODE_EXT_CALL = 0x43E2;
// (value): handed on to the browser application as its resume event.
constexpr std::uint16_t IMODE_EXT_VALUE = 0x43E3;
