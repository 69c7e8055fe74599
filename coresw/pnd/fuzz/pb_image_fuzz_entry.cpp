// The fuzz entry over stored record images (pb_image_fuzz_entry.h).
#include "pb_image_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os_mem.h"
#include "pb_record.h"

namespace {

// Aborting turns a broken rule into a crash, which a fuzzer records together with its input.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "pb_image_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

int pb_image_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::size_t live_before = os_live_blocks_for_test().size();
    {
        // Exactly the image's bytes, so that a read past them is caught.
        std::vector<std::uint8_t> image(data, data + size);
        Record* record = pb_record_new(PB_RECORD_SLOTS, 5);
        // The result is ignored because arbitrary bytes may be refused. The checks below apply to
        // whatever fields the record holds afterwards.
        pb_record_image_read(image.empty() ? nullptr : image.data(), image.size(), record);
        if (record->count > PB_RECORD_SLOTS) fail("more fields than slots");
        std::uint8_t first[PB_RECORD_IMAGE_MAX];
        std::uint16_t length = 0;
        if (pb_record_image_build(record, first, &length)) {
            if (length > PB_RECORD_IMAGE_MAX || first[0] != record->count) fail("image count or length");
            // The copy has exactly the written length. Reading from the larger array instead would
            // hide a read past the image's end.
            const std::vector<std::uint8_t> exact(first, first + length);
            Record* back = pb_record_new(PB_RECORD_SLOTS, 5);
            if (!pb_record_image_read(exact.data(), exact.size(), back)) fail("written image does not read");
            std::uint8_t second[PB_RECORD_IMAGE_MAX];
            std::uint16_t length2 = 0;
            // The second image must match the first in length and in every byte, not just in its
            // field count.
            if (!pb_record_image_build(back, second, &length2) || length2 != length ||
                std::memcmp(first, second, length) != 0)
                fail("image changes on reading back");
            pb_record_delete(back);
        }
        pb_record_delete(record);
    }
    // Both records are deleted by now, so a differing count means that reading, building or
    // deleting left a block behind or freed one too many.
    if (os_live_blocks_for_test().size() != live_before) fail("blocks left");
    return 0;
}
