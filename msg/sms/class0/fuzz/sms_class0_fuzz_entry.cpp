// The fuzz entry of the class-0 application's readers (sms_class0_fuzz_entry.h).
#include "sms_class0_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "os_mem.h"
#include "sms_class0.h"
#include "sms_msg.h"
#include "sms_subblock.h"

namespace {

// Cuts the fuzz input into chunks, passes each to the write-answer reader when the low bit of its
// first byte is set and to the indication reader otherwise, and aborts when a result disagrees
// with a check made here on the raw bytes. The live block count taken before the first chunk has
// to match the count after the last.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sms_class0_fuzz: %s\n", what);
    std::abort();
}

void Indication(const std::vector<std::uint8_t>& in) {
    std::uint8_t* sb = smsclass0_class0_subblock(in.data(), static_cast<std::uint32_t>(in.size()));
    if (!sb) return;
    // The size test comes first, so that bytes 7, 8 and 12 exist when they are read. 13 bytes of
    // input allow a copy of at most 5.
    if (in.size() < 13 || in[7] != 1 || in[8] != 0 || sb[1] > in.size() - 8) Fail("a copy beyond the indication");
    const std::uint8_t dcs = in[12];
    // The first mask lets 0x10 and 0x3C pass and stops 0x11; the second accepts just 0xF0 and
    // 0xF4.
    if ((dcs & 0xD3) != 0x10 && (dcs & 0xFB) != 0xF0) Fail("a copy of a message not of class 0");
    if (std::memcmp(sb, in.data() + 8, sb[1]) != 0) Fail("a copy that differs from the sub-block");
    SmsMessage* m = sms_msg_parse_subblocks(sb, sb[1], 1);
    sms_msg_free(m);
    sms_buf_free(sb);
}

void Answer(const std::vector<std::uint8_t>& in) {
    std::uint8_t status = 0xAA;
    const bool read = smsclass0_write_status(in.data(), static_cast<std::uint32_t>(in.size()), &status);
    if (read != (in.size() >= 3)) Fail("a status read from an answer too short, or none from a long one");
    if (read && status != in[2]) Fail("the status is not byte 2");
}

}  // namespace

int sms_class0_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::size_t before = os_live_blocks_for_test().size();
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t kind = data[at];
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        // A copy of its own, so that a read past the chunk is seen.
        std::vector<std::uint8_t> in(data + at + 2, data + at + 2 + n);
        at += 2 + n;
        if (kind & 1) Answer(in);
        else Indication(in);
    }
    if (os_live_blocks_for_test().size() != before) Fail("blocks left behind");
    return 0;
}
