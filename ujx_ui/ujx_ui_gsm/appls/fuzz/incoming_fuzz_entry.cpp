/*
 * Offers the same bytes to each of the incoming call's readers and checks that what they report
 * fits inside the input.
 */
#include "incoming_fuzz_entry.h"

#include <cstdlib>

#include "incoming_parse.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// An empty part may sit right at the end of the input.
bool Inside(const std::uint8_t* p, std::size_t n, const std::uint8_t* data, std::size_t size) {
    return p >= data && p + n <= data + size;
}

}  // namespace

int incoming_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const auto len = static_cast<std::uint32_t>(size);
    IncomingCallWire w{};
    if (incoming_call_wire_read(data, len, &w)) {
        Check(Inside(w.number, 2u * w.number_length, data, size));
        Check(Inside(w.name, 2u * w.name_length, data, size));
        Check(w.group <= 5);
    }
    IncomingCallList l{};
    if (incoming_call_list_read(data, len, &l)) {
        // A head of 4 bytes and 212 for each call: two calls need 428.
        Check(4u + 212u * l.listed <= size);
        Check(l.incoming <= l.listed && l.waiting <= l.listed);
    }
    std::uint16_t sb_size = 0;
    if (const std::uint8_t* sb = incoming_picture_find(data, len, &sb_size)) {
        Check(Inside(sb, sb_size, data, size));
        std::uint8_t width = 0, height = 0;
        const std::uint8_t* rows = nullptr;
        // One bit per pixel, rounded up to whole bytes: 10 by 5 is 50 bits, so 7 bytes.
        if (incoming_picture_read(sb, sb_size, &width, &height, &rows))
            Check(Inside(rows, (static_cast<std::size_t>(width) * height + 7) / 8, data, size));
    }
    unsigned taken = 0;
    incoming_profile_read(data, len, &taken, [](void* c, std::uint8_t, std::uint8_t) { ++*static_cast<unsigned*>(c); });
    // Each entry passed to the callback must account for nine bytes, so 26 bytes allow two at
    // most.
    Check(taken <= size / 9);
    return 0;
}
