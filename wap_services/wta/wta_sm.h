// The table-driven state machines of the WTA objects (the WTAI library, the
// telephony controller, the UI wizard) and the small UCS-2 string helpers
// they share, the packed string list of the WTA messages among them.
//
// A machine is a static record {current state, table, context}; a table is
// a list of {state id, handler} ended by an entry with a null handler. A
// handler gets the owning object, the machine's context, the event kind and
// three arguments and returns the next state or WTA_SM_STAY.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint32_t WTA_SM_STAY = 0xFFFF;

// Event kinds.
enum : std::uint32_t {
    WTA_SM_REQUEST = 0,  // a request: a is a reference or index, b and c its data
    WTA_SM_ENTRY = 1,    // the state was entered; no arguments
    WTA_SM_MESSAGE = 2,  // a KMF message: a the sender, b the payload, c the key
    WTA_SM_EVENT = 3,    // a framework event: a its id, b and c its arguments
};

using WtaSmHandler = std::uint32_t (*)(void* owner, void* context, std::uint32_t kind, OocWord a, OocWord b,
                                       OocWord c);

struct WtaStateEntry {
    std::uint32_t state;
    WtaSmHandler handler;  // null ends the table
};

struct WtaStateMachine {
    std::uint32_t state;  // 0 is the idle state
    const WtaStateEntry* table;
    void* context;
};

// The handler of a state; null when the table has none.
WtaSmHandler wta_sm_find_handler(const WtaStateEntry* table, std::uint32_t state);
// Runs the event on the current state, then follows the states it returns
// (each new state gets WTA_SM_ENTRY) until a handler stays or returns the
// state it is in. Returns the machine's state afterwards.
std::uint32_t wta_sm_run(void* owner, WtaStateMachine* machine, std::uint32_t kind, OocWord a, OocWord b, OocWord c);
// Clears *consumed, then runs the event on each machine of the null-ended
// list whose state is not 0, in order, until *consumed is non-zero (a
// handler that takes the event sets it through its owner).
void wta_sm_broadcast(std::uint8_t* consumed, WtaStateMachine* const* machines, std::uint32_t kind, void* owner,
                      OocWord a, OocWord b, OocWord c);

// The default handler of every WTA class: nothing, result 0.
OocWord wta_null_handler(void* object, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

// ---- UCS-2 helpers ----

// Compare with A-Z folded to a-z: the difference of the first differing
// characters, 0 when equal (at most n characters for the second).
int ucs2_stricmp(const ucs2_char* a, const ucs2_char* b);
int ucs2_strnicmp(const ucs2_char* a, const ucs2_char* b, std::uint32_t n);
// The first character of s that is in set; null when none.
const ucs2_char* wta_ucs2_strpbrk(const ucs2_char* s, const ucs2_char* set);
// The character of the two hex digits (0-9, A-F, a-f) high and low; -1 when
// either is not a hex digit.
int wta_url_unescape_char(ucs2_char high, ucs2_char low);
// An allocated copy (os_block_alloc) of a string; null for null or without
// memory.
ucs2_char* wta_ucs2_dup(const ucs2_char* s);
// An allocated copy of the language text `id`; null when the text is missing.
ucs2_char* wta_text_dup(std::uint16_t id);
// An allocated copy of the format text `id` filled with `argument` (%S).
ucs2_char* wta_text_format_dup(std::uint16_t id, const ucs2_char* argument);
// Frees the non-null entries of an array of n blocks, then the array.
void wta_ptr_array_free(void** array, std::uint32_t n);
// Frees a null-ended list of strings and the list (null is allowed).
void wtai_string_list_free(ucs2_char** list);
// The number of strings of a null-ended list (0 for null).
std::uint32_t wtai_string_list_count(ucs2_char* const* list);
// "WTAI: <text>\r\n" on the task trace, cut to a 40-byte line.
void wtai_trace(const char* text);

// ---- Packed string list ----
// An unsigned 16-bit count, then the strings one after another, each UCS-2
// with its terminator; every 16-bit value in host byte order, at any
// alignment.

// 2 plus 2 x length + 2 per string.
std::size_t ucs2_list_packed_size(const std::uint16_t* const* strings, unsigned count);
// Packs them at `out` (ucs2_list_packed_size bytes); returns the bytes written.
std::size_t ucs2_list_pack(std::uint8_t* out, const std::uint16_t* const* strings, unsigned count);
// The count of a packed list of `length` bytes; -1 when shorter than 2.
int ucs2_list_count(const std::uint8_t* in, std::size_t length);
// Unpacks a list of `length` bytes into `out`, which has room for max + 1
// entries: when the list holds at most `max` strings, each within the length
// and terminated, out[0..count-1] get allocated copies (os_block_alloc),
// out[count] is null and the count is returned. Otherwise (or without
// memory) -1, and no copy is left allocated.
int ucs2_list_unpack(const std::uint8_t* in, std::size_t length, ucs2_char** out, unsigned max);
