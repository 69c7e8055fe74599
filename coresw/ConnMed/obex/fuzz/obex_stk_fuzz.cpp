/*
 * Runs the packet layer's receive side on a fresh fake session for each input. The first byte sets
 * the session up, the rest is cut into blocks that are received in order, and the packets the
 * session collected are then checked. Phone memory has to be set up once beforehand.
 */
#include "obex_stk_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "obex_stk_fake.h"
#include "os_mem.h"

void obex_stk_fuzz_init() {
    os_block_init(os_block_set_table);
    os_heap_init();
}

unsigned obex_stk_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const std::uint8_t kProcedures[16] = {0, 2, 2, 2, 0, 1, 3, 4, 5, 6, 9, 10, 2, 6, 9, 0};
    // Counted outside the inner scope, so that the session is destroyed before the second count
    // and its own blocks do not show as left behind.
    const std::size_t before = os_live_blocks_for_test().size();
    unsigned sent = 0;
    {
        obex_stk_fake::Session s;
        const std::uint8_t mode = data[0];
        obex_stk_reset(s.stk(), kProcedures[mode & 15]);
        s.stk()->folder_browsing = (mode >> 4) & 1;
        if (mode & 0x20) s.set_folder(u"/telecom");
        if (mode & 0x40) s.stk()->max_packet = 255;
        if (mode & 0x80) s.kmf()->final = 1;
        std::size_t at = 1;
        while (at < size) {
            std::size_t n = data[at++];
            // A length byte at the very end of the input leaves n at 0: an empty block is still
            // received, from a one-byte buffer.
            if (n == 0 || n > size - at) n = size - at;
            // A block of exactly its size, so that a read past it shows.
            std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[n ? n : 1]);
            if (n) std::memcpy(block.get(), data + at, n);
            obex_stk_receive(s.stk(), block.get(), static_cast<std::uint32_t>(n));
            at += n;
        }
        for (const auto& p : s.sent) {
            // The length field is high byte first in bytes 1 and 2 and covers the whole packet:
            // 0x00 0x03 fits a packet of 3 bytes.
            if (p.size() < 3 || static_cast<std::size_t>(p[1] << 8 | p[2]) != p.size()) std::abort();
        }
        sent = static_cast<unsigned>(s.sent.size());
    }
    if (os_live_blocks_for_test().size() != before) std::abort();
    return sent;
}
