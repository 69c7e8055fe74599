// The MMS details dialog: the header lines of a message (sender,
// recipients, date and time, subject, size, class) with names from the
// phonebook, shown as one text (text modes) or handed back to the starter
// (header modes).
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

class MessageReference;
class MmsMessage;

// Start block of 0x8910 (copied).
struct MmsDetailsStart {
    MessageReference* reference;  // or none
    MmsMessage* message;          // or none
    std::uint16_t mode;           // 1 to 13: text modes 1-5, 12, 13; header modes 6-11
};

// Header lines returned with 0x8912 (the texts then belong to the starter).
struct MmsDetailsHeader {
    ucs2_char* sender;
    ucs2_char* recipients;
    ucs2_char* reserved[2];
    ucs2_char* date;
    ucs2_char* subject;
};

constexpr std::uint16_t MMS_DETAILS_START = 0x8910;
// To the starter: the details code (0 back, 1 exit, 2 deleted).
constexpr std::uint16_t MMS_DETAILS_CODE = 0x8911;
// To the starter: a pointer to the MmsDetailsHeader (header modes).
constexpr std::uint16_t MMS_DETAILS_HEADER = 0x8912;
// To the starter: the dialog has closed.
constexpr std::uint16_t MMS_DETAILS_CLOSED = 0x8913;

// Any number of instances; the first argument is not used.
void* mms_details_delegApplication_create(OocWord unused, void* owner);
