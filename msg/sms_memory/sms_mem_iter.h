// The SMS store's iterators: over the memories that take a memory id and
// folder (SMSMemoryIter), over the locations of one combined numbering
// (SMSMemoryFindIter), over the messages matching a selection
// (SMSMemoryCritIter, SMSMemoryBrowseIter), over the stored messages a new
// message replaces or refers to (SMSMemorySearchIter), and over the parts
// of a concatenated message (SMSMemoryConcatIter). Every iterator answers
// IT_NEXT with one memory and one location at a time.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "sms_mem_concat.h"
#include "sms_store_records.h"

constexpr std::uint16_t IT_NEXT = 0x3180;           // (out memory or none, out location or none): 1 or 0 at the end
constexpr std::uint16_t IT_STEP = 0x3181;           // (header or none)
constexpr std::uint16_t IT_RESET = 0x3182;          // base (location); criteria (mask, type); search (message)
constexpr std::uint16_t IT_GET_MEMORY = 0x3183;
constexpr std::uint16_t IT_GET_SELECTOR = 0x3184;
constexpr std::uint16_t IT_GET_FOLDER = 0x3185;
constexpr std::uint16_t IT_GET_POSITION = 0x3186;    // (out position, out location)
constexpr std::uint16_t IT_GET_POSITION_IN = 0x3187; // (memory id, folder)
constexpr std::uint16_t IT_SKIP_MEMORY = 0x3188;

constexpr std::uint16_t CI_SET_PARTS = 0x3182;       // (SmsConcatParts, folder)
constexpr std::uint16_t CI_GET_MEMORY_ID = 0x3183;   // (part index 0 to 2)
constexpr std::uint16_t CI_GET_LOCATION = 0x3185;    // (part index 0 to 2)
constexpr std::uint16_t CI_GET_CURSOR = 0x3186;

struct SMSMemoryIter {
    OocObject base;
    void* const* current;  // the entry of the memory list; null before the first step
    std::uint16_t location;
    std::uint16_t passed;  // places of the accepted memories left behind
    std::uint8_t folder;
    std::uint8_t selector;  // memory id, or 255 for every memory without asking
    std::uint8_t accepted;
};

struct SMSMemoryCritIter {
    SMSMemoryIter it;
    std::uint16_t count;
    SmsSelection selection;
};

struct SMSMemorySearchIter {
    SMSMemoryCritIter crit;
    void* message;              // the new message, not owned
    SmsMessageHeader* header;   // owned
};

struct SMSMemoryBrowseIter {
    SMSMemoryCritIter crit;
    SmsMessageHeader* header;   // owned
};

struct SMSMemoryConcatIter {
    SMSMemoryIter it;
    std::uint16_t locations[SMS_CONCAT_SLOTS];  // 0: no part
    std::uint8_t memories[SMS_CONCAT_SLOTS];
    std::uint8_t folder;
    std::uint8_t cursor;  // the next part to deliver, 0 to 3
};

extern const OocClass SMSMemoryIter_Class;
extern const OocClass SMSMemoryFindIter_Class;
extern const OocClass SMSMemoryCritIter_Class;
extern const OocClass SMSMemorySearchIter_Class;
extern const OocClass SMSMemoryBrowseIter_Class;
extern const OocClass SMSMemoryConcatIter_Class;

// A new iterator of `cls` (null without memory); ended with the framework's
// delete event.
inline void* sms_iter_new(const OocClass* cls, std::uint8_t selector, std::uint8_t folder) {
    return ooc_new(cls, nullptr, selector, folder);
}
