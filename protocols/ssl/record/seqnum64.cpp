/*
 * Keeps an eight-byte big-endian counter; a trailing 00 FF increments to 01 00.
 */
#include "seqnum64.h"

#include <cstring>

std::uint8_t* SeqNum64_Clear(std::uint8_t* counter) {
    std::memset(counter, 0, 8);
    return counter;
}

void SeqNum64_Increment(std::uint8_t* counter) {
    for (int i = 7; i >= 0; --i) {
        if (++counter[i] != 0) return;
    }
}
