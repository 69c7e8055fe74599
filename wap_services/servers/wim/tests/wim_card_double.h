// A scripted double of the WIM interface's card path (wimi_wm_card.h) for
// the tests whose cases need answers the card cannot give: a busy WIM
// context, memory running out for sessions or event records, a core status
// chosen by the case. Operation records, their list and event records are
// real blocks; the card work answers as the test sets and notes its calls
// in its call record. A program that compiles it names
// wim_card_base, not wim_card; it defines every symbol of the real card
// path, so the real card path's object is never taken into the program
// (phone_start still brings its library to the link line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wimi_wm_card.h"

struct WimiCardAnswers {
    bool sessionFree = true;       // false: the WIM context is busy
    std::uint8_t sessionError = 0;  // the error byte new sessions carry
    std::uint8_t appOpen = 0;
    std::uint8_t slotClose = 0;
    std::uint8_t cont = 1;
    std::uint8_t refToPath = 0;
    std::uint8_t select = 0;
    std::uint8_t objectIndex = 3;
    std::uint8_t changeStatus = 0;
    std::uint8_t changeAllowed = 1;
    std::uint8_t writeStart = 0;
    std::uint8_t deleteStart = 0;
    std::uint8_t timerSet = 0;
    std::uint8_t keyFind = 0;
    std::uint8_t keyCount = 1;
    std::uint8_t keyIndex = 2;
    std::uint8_t appSelect = 0;
    std::uint8_t keyInfo = 0;
    std::vector<std::uint8_t> keyId{0xA1, 0xA2, 0xA3, 0xA4};
    std::uint16_t keyFlags = 0x0012;
    int eventsLeft = -1;  // event records before the allocator fails (-1: never)
};
void wimi_card_double_set(const WimiCardAnswers& answers);
// Card answers received: {slot, status, length}.
struct WimiCardSeen {
    std::uint8_t slot;
    std::uint8_t status;
    std::uint16_t length;
};
std::vector<WimiCardSeen> wimi_card_double_responses();
// The card path's calls in order ("card_session_new", "card_app_open 0",
// ...).
std::vector<std::string> wimi_card_double_calls();
// Power-on state: default answers, nothing recorded, no list.
void wimi_card_double_reset();
