// The fuzz entry of the picture message receiver's datagram path
// (sms_gms_fuzz_entry.h).
#include "sms_gms_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_gms.h"
#include "sms_msg.h"
#include "text.h"
#include "wdp_messages.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sms_gms_fuzz: %s\n", what);
    std::abort();
}

// The reader keeps its own offset for the reference, kDataReferenceAt, also 8. The two must stay
// equal, or the pointer is planted in bytes the reader does not take it from.
constexpr std::size_t kReferenceAt = 8;
constexpr std::size_t kFormatAt = 5;

// Runs for a dropped indication too: the reader zeroes the record first, so its lengths are then 0
// and it holds no bitmap.
void Check(const PictureMessage& p, std::uint8_t result) {
    if (result != SMSGMS_NOT_PICTURE && result != SMSGMS_PICTURE && result != SMSGMS_UNSUPPORTED &&
        result != SMSGMS_DROPPED)
        Fail("a result that is none of the four");
    const SmsPictureContent& c = p.content;
    if (p.originator_length > sizeof p.originator) Fail("an originator beyond its field");
    if (c.text_length > (c.text_coding == 8 ? SMS_PICTURE_UCS2_TEXT_MAX : SMS_PICTURE_TEXT_MAX))
        Fail("a text beyond its field");
    if (c.name_length > SMS_PICTURE_NAME_MAX || c.tone_length > SMS_PICTURE_TONE_MAX)
        Fail("unsupported data beyond its field");
    if (c.bitmap) {
        if (result != SMSGMS_PICTURE) Fail("a bitmap kept for a datagram that is no picture message");
        if (c.width == 0 || c.height == 0 || c.width > 72 || c.height > 28) Fail("a bitmap of an impossible size");
        // One bit a pixel, rounded up to whole bytes: 72 x 28 is 2016 pixels in 252 bytes, and 9 x
        // 1 takes (9 + 7) / 8 = 2.
        if (c.bitmap_size != (c.width * c.height + 7) / 8) Fail("a bitmap size that is not its pixels'");
        if (os_block_requested_size(c.bitmap) < c.bitmap_size) Fail("a bitmap block shorter than its size");
    }
}

}  // namespace

int sms_gms_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The language's texts are loaded once, on first use, and kept.
    static const bool texts = [] {
        // Must run before the live blocks are counted: texts loaded later in the run would stay
        // and look like blocks left behind.
        text_get(TEXT_ID(SMSGMS_TXT_NOT_PICTURE), text_current_language);
        return true;
    }();
    (void)texts;
    const std::size_t before = os_live_blocks_for_test().size();
    const std::uint8_t flags = data[0];
    // A block length beyond the input is cut: with size 10 and data[1] at 200, n is 8 and the
    // indication is empty.
    std::size_t n = std::min<std::size_t>(data[1], size - 2);
    std::vector<std::uint8_t> datagram(data + 2, data + 2 + n);
    if (flags & 4) {
        static const char kDigits[] = "0123456789ABCDEF";
        std::vector<std::uint8_t> hex;
        for (std::uint8_t b : datagram) {
            hex.push_back(static_cast<std::uint8_t>(kDigits[b >> 4]));
            hex.push_back(static_cast<std::uint8_t>(kDigits[b & 15]));
        }
        datagram = hex;
    }
    // A copy of its own, so that a read past the indication is seen.
    std::vector<std::uint8_t> ind(data + 2 + n, data + size);
    void* block = nullptr;
    // A real address that os_block_alloc did not hand out, so the reader has to refuse it by
    // looking it up.
    static std::uint8_t not_a_block[64];
    // Both branches overwrite the reference bytes, so the reader does not get a pointer made of
    // input bytes. A shorter indication has no room for a whole one.
    if (ind.size() >= kReferenceAt + WDP_REF) {
        if (flags & 1) {
            void* p = not_a_block;
            std::memcpy(ind.data() + kReferenceAt, &p, WDP_REF);
        } else {
            // An empty datagram still gets a block of one byte, so that its release can be checked
            // as well.
            block = os_block_alloc(static_cast<std::uint32_t>(datagram.empty() ? 1 : datagram.size()));
            if (!block) Fail("no memory for the datagram");
            if (!datagram.empty()) std::memcpy(block, datagram.data(), datagram.size());
            std::memcpy(ind.data() + kReferenceAt, &block, WDP_REF);
        }
    }
    if ((flags & 2) && ind.size() > kFormatAt) ind[kFormatAt] = SMSGMS_FORMAT_HEX;

    PictureMessage p;
    const std::uint8_t result = smsgms_datagram_read(ind.data(), static_cast<std::uint32_t>(ind.size()), &p);
    // Holds for every result, dropped included, because the read takes the block over in each
    // case.
    if (block && os_block_known(block)) Fail("the datagram's block outlives the read");
    Check(p, result);
    if (result != SMSGMS_DROPPED) {
        SmsMessage* m = smsgms_message_build(&p, result);
        if (!m) Fail("no message built");
        if (m->picture && (result != SMSGMS_PICTURE || m->picture_length != p.content.bitmap_size))
            Fail("a bitmap stored that is not the datagram's");
        std::uint8_t* request = smsgms_store_request(m);
        if (request) {
            if (request[1] != 0x00 || request[7] != 1) Fail("a write request of another form");
            CM_KMFMes_Free(request);
        }
        sms_msg_free(m);
    }
    // Frees a bitmap that no message took. The request, the message and this record must all be
    // gone before the blocks are counted again.
    smsgms_picture_clear(&p);
    if (os_live_blocks_for_test().size() != before) Fail("blocks left behind");
    return 0;
}
