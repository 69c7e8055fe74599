/*
 * Runs one input through the network name parser or the home zone parser and aborts when the
 * result disagrees with the input's bytes. Ready sets up the memory once, before either parser
 * runs, and the buffers of a parsed name are given back within the same input.
 */
#include "upl_service_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "os_mem.h"
#include "upl_service.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void Ready() {
    static bool done = false;
    if (done) return;
    done = true;
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
}

}  // namespace

int upl_service_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Ready();
    if (size < 1 || size > 1024) return 0;
    const std::uint8_t* bytes = data + 1;
    const std::size_t n = size - 1;
    if (data[0] & 1) {
        UplNetworkName name{};
        const bool ok = upl_network_name_parse(bytes, n, &name);
        // What was kept lies inside the record, in the record's order.
        Check(ok || (!name.full && !name.short_name && !name.full_length && !name.short_length));
        if (ok) {
            Check(2u + name.full_length <= n);
            Check(name.full_length == 0 || std::memcmp(name.full, bytes + 2, name.full_length) == 0);
            if (name.short_length) {
                // A full name of 5 bytes puts the short name's head at 7 and its text at 9; a
                // short length of 3 then needs n to be at least 12.
                const std::size_t at = 2u + name.full_length;
                Check(at + 2 + name.short_length <= n);
                Check(std::memcmp(name.short_name, bytes + at + 2, name.short_length) == 0);
            }
        }
        if (name.full) os_block_dealloc(name.full);
        if (name.short_name) os_block_dealloc(name.short_name);
    } else {
        UplHomeZone hz;
        // The non-zero fill exposes a field that the parser leaves unwritten.
        std::memset(&hz, 0xEE, sizeof hz);
        upl_home_zone_parse(bytes, n, &hz);
        // Bytes beyond the input read as 0.
        if (n < 1) Check(hz.zones == 0);
        for (unsigned z = 0; z < 4; ++z)
            if (n < 17 + 26 * z + 14) Check(hz.zone[z].byte_b == 0);
    }
    return 0;
}
