// Stand-in for the selection list of the SMS applications
// (mslist_delegApplication; the real one comes later): a caller creates it
// for itself and starts it with 0x9AB0 and a list block that stays the
// caller's (the list keeps a pointer to it while it lives). It answers its
// caller with 0x9AB1 and a new MsListAnswer that the caller frees, as a
// test scripts it: at once with the scripted answer, or held until the test
// answers. After answering it frees itself; DLG_TERMINATE frees it without
// an answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

constexpr unsigned MSLIST_ITEMS = 32;

// The list block of 0x9AB0 (the text words pointer-sized).
struct MsListBlock {
    std::uint32_t current;                  // the item the list opens on
    std::uint32_t count;                    // items shown
    std::uint32_t mask;                     // bit i: item i selected
    std::uint32_t one;                      // 1
    const ucs2_char* items[MSLIST_ITEMS];   // item texts (text ids or strings)
    const ucs2_char* title;                 // text id or string
    OocWord zero;
    const ucs2_char* text;                  // a text id (the soft key)
    std::uint8_t item_flags[MSLIST_ITEMS];
    std::uint8_t last;
};

// The answer record of 0x9AB1: a phone memory block the caller frees.
struct MsListAnswer {
    std::uint32_t index;  // the item acted on
    std::uint32_t mask;   // the selection as the list shows it
    std::uint8_t kind;    // MSLIST_KIND_*
};

constexpr std::uint16_t MSLIST_DELEG_START = 0x9AB0;
constexpr std::uint16_t MSLIST_DELEG_ANSWER = 0x9AB1;
// Answer kinds: cancelled (1, 2), closed without an answer (3), the item
// at the index chosen (4).
constexpr std::uint8_t MSLIST_KIND_CANCELLED = 1;
constexpr std::uint8_t MSLIST_KIND_CANCELLED_2 = 2;
constexpr std::uint8_t MSLIST_KIND_CLOSED = 3;
constexpr std::uint8_t MSLIST_KIND_CHOSEN = 4;

void* mslist_delegApplication_create(OocWord unused, void* owner);

// ---- Test hooks ----
// With `hold`, started lists wait for mslist_deleg_answer; without, they
// answer `answer` at once (by default: kind 3, closed).
void mslist_deleg_script(bool hold, const MsListAnswer& answer = MsListAnswer{0, 0, MSLIST_KIND_CLOSED});
// Answers the open list (in the UI task); false when none is open.
bool mslist_deleg_answer(const MsListAnswer& answer);
// The block of the open (or last) list as it was when started.
struct MsListShown {
    std::uint32_t current = 0, count = 0, mask = 0, one = 0;
    std::vector<std::u16string> items;  // `count` texts ("#n" for text id n)
    std::u16string title, text;
    OocWord zero = 0;
    std::vector<std::uint8_t> item_flags;
    std::uint8_t last = 0;
};
MsListShown mslist_deleg_last();
// The block of the open list as it is now (its owner may have changed it).
bool mslist_deleg_open_block(MsListShown* out);
int mslist_deleg_started();
// Lists alive (created and not yet freed); forgetting the script and counts.
int mslist_deleg_alive();
bool mslist_deleg_open();
void mslist_deleg_reset();
