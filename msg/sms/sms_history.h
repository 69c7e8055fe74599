// The text collector of the SMS history area: the part texts of recent
// messages, collected under their concatenation references and rendered
// newest first into one text, a line prefix per direction, a placeholder
// for missing parts; what no longer fits is dropped. A plain library owned
// by the history application, run in its task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

// Line prefixes by direction (text ids) and the placeholder of a missing part.
constexpr std::uint16_t SMS_HISTORY_TEXT_PREFIX_1 = 413;  // direction 1
constexpr std::uint16_t SMS_HISTORY_TEXT_PREFIX_2 = 414;  // direction 2
constexpr std::uint16_t SMS_HISTORY_TEXT_MISSING = 2654;
constexpr std::size_t SMS_HISTORY_RENDER_MAX = 50;  // entries rendered at most
constexpr std::size_t SMS_HISTORY_DROPPED_RING = 10;

// Option and flag bit 0: entries were dropped for lack of room (set only
// when the option asks for it).
constexpr std::uint8_t SMS_HISTORY_DROPPED = 0x01;

// Results of sms_history_add.
constexpr int SMS_HISTORY_REFUSED = 0;
constexpr int SMS_HISTORY_NEW = 1;
constexpr int SMS_HISTORY_JOINED = 2;

// One message: allocated with the header and one text pointer per part.
struct SmsHistoryEntry {
    std::uint32_t size;        // bytes of the block
    SmsHistoryEntry* next;     // older entry
    std::uint16_t reference;   // concatenation reference, 0 for a single message
    std::uint8_t direction;
    std::uint8_t parts;
    std::uint16_t length;      // characters of the collected part texts
    std::uint16_t gaps;        // runs of missing parts (a missing first part counts)
    ucs2_char* texts[1];       // parts 1 to n: owned texts, null while missing (the block holds n slots)
};

struct SmsHistory {
    SmsHistoryEntry* head;  // newest first
    std::uint8_t flags;     // SMS_HISTORY_DROPPED
    std::uint8_t option;    // SMS_HISTORY_DROPPED: set the flag when dropping
    std::uint16_t dropped[SMS_HISTORY_DROPPED_RING];  // references of multi-part messages dropped
    std::uint8_t dropped_next;  // next position in the ring
};

// A new empty history with the option byte; null when no memory.
SmsHistory* sms_history_new(std::uint8_t option);
// Frees every entry with its texts, then the history; null does nothing.
void sms_history_free(SmsHistory* history);

// Adds the text (an owned phone memory block, os_block_alloc, zero-
// terminated UCS-2) of part `part` of `parts` of a message with the
// reference and direction; the text becomes the history's, also when it is
// refused (then it is freed). Gives SMS_HISTORY_NEW when a new entry was
// made, SMS_HISTORY_JOINED when the text joined the entry of its reference,
// SMS_HISTORY_REFUSED when the slot is taken, the part count differs from
// the entry's, the reference was dropped before, or the part number is not
// one of 1 to `parts`. `entry_parts` (may be null) receives the part count
// of the entry (0 when none).
int sms_history_add(SmsHistory* history, std::uint16_t reference, std::uint8_t direction, std::uint8_t part,
                    std::uint8_t parts, ucs2_char* text, std::uint8_t* entry_parts = nullptr);

// Renders the entries, newest first, at most 50, into `buffer` of `max`
// characters (the terminating 0 included); the entries that were not
// written are dropped. True.
bool sms_history_render(SmsHistory* history, ucs2_char* buffer, std::size_t max);

// ---- An entry handed to the history view ----
// One message for the history view (0x8861), which takes it over with its
// text. Both are phone memory blocks (os_block_alloc), so that the text
// may go on into sms_history_add; the sender frees an entry that it could
// not hand over with sms_history_entry_free.
enum : std::uint8_t { SMS_HISTORY_RECEIVED = 1, SMS_HISTORY_SENT = 2 };
struct SmsHistoryViewEntry {
    std::uint16_t reference;    // concatenation reference, 0 for a single message
    std::uint8_t shown_now;     // 1, or 0 when the view was showing as it came
    std::uint8_t parts;         // part count, at least 1
    std::uint8_t position;      // the first part's number (3 * group + 1, + the first present)
    std::uint8_t direction;     // SMS_HISTORY_RECEIVED or SMS_HISTORY_SENT
    ucs2_char* text;            // owned; may be null
    // The view's texts when shown now (text ids), else null.
    const ucs2_char* title;
    const ucs2_char* middle;
    const ucs2_char* soft_key;
};
// Frees the entry with its text; null does nothing.
void sms_history_entry_free(SmsHistoryViewEntry* entry);
