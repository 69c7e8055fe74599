// The bottom of the infrared stack without a running kernel: SIR framing
// against an outside FCS, the decoder's limits, the FIFO buffers, the MIR
// frame check, the speed table and the HAL's driver choice at register level.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fifo_buffer.h"
#include "host/fatal.h"
#include "irda_hal.h"
#include "irda_sir.h"
#include "irlap_codec.h"
#include "kavo_irda_line.h"
#include "kavo_ports.h"
#include "os_mem.h"
#include "simulation.h"

namespace irda_phy_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Phone memory without the kernel, and the ASIC in clock mode 1.
class PhoneMemory : public ::testing::Environment {
public:
    // Runs once, before the first test, and not again between tests. A test that stores another
    // system type therefore has to put 1 back, as the speed test does. The FIFO tests draw on the
    // block sets and heaps set up here.
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        kavo_system_type_store(1);
    }
};
// Registered while the statics are initialised, so it is in place before the tests run. GoogleTest
// owns the object and deletes it.
const auto* const kMemory = ::testing::AddGlobalTestEnvironment(new PhoneMemory);

Bytes Encode(const Bytes& data, std::uint8_t extra_bofs = 0) {
    // Room for the worst case: the extra BOFs, BOF and EOF, data and FCS with every byte escaped
    // to two, and one spare byte. For 514 bytes of 0xC0 that is 2 + 2 * 516 + 1 = 1035. The result
    // is then cut to the length the encoder reports.
    Bytes out(extra_bofs + 2 + 2 * (data.size() + 2) + 1);
    const std::uint16_t n =
        sir_frame_encode(extra_bofs, data.data(), out.data(), static_cast<std::uint16_t>(data.size()));
    out.resize(n);
    return out;
}

Bytes Decode(const Bytes& raw, std::uint16_t capacity = IRDA_DECODE_CAPACITY) {
    // The fill value 0xEE makes a byte that the decoder counts but does not write stand out in a
    // comparison. A refused frame has length 0 and so comes back as an empty vector, which is what
    // the tables below expect for it.
    Bytes out(capacity + 1, 0xEE);
    const std::uint16_t n = sir_frame_decode(raw.data(), capacity, out.data(), static_cast<std::uint16_t>(raw.size()));
    out.resize(n);
    return out;
}

// Removes the transparency between BOF and EOF of one encoded frame.
Bytes Unescape(const Bytes& framed) {
    // Needs a frame that holds both a BOF and an EOF, since the loops stop only at these. The FCS
    // stays in the result as its last two bytes.
    Bytes out;
    std::size_t i = 0;
    while (framed[i] != SIR_BOF) ++i;
    for (++i; framed[i] != SIR_EOF; ++i) {
        // The inner ++i moves on to the changed byte, so 7D E0 gives the single byte 0xC0 and the
        // loop goes on behind the pair.
        out.push_back(framed[i] == SIR_ESC ? static_cast<std::uint8_t>(framed[++i] ^ 0x20) : framed[i]);
    }
    return out;
}

// The x-25 CRC (RFC 1662's FCS-16, complemented) of Debian's python3-crcmod.
std::uint16_t Crcmod(const Bytes& data) {
    // The data goes into the command line as hex digits only, so no byte value can upset the
    // shell's quoting.
    std::string hex;
    char two[3];
    for (std::uint8_t b : data) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    const std::string cmd = "/usr/bin/python3 -c \"import crcmod.predefined as p; print(p.mkCrcFun('x-25')(bytes.fromhex('" +
                            hex + "')))\"";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return 0;
    // 0x10000 cannot be a 16-bit CRC, so it marks a missing answer: if python3 or crcmod fails,
    // the check below reports that instead of a plain FCS mismatch.
    unsigned value = 0x10000;
    if (std::fscanf(p, "%u", &value) != 1) value = 0x10000;
    pclose(p);
    EXPECT_LT(value, 0x10000u) << "python3-crcmod did not answer";
    return static_cast<std::uint16_t>(value);
}

// Data whose FCS (complemented, low byte first) holds the byte `wanted`,
// found by counting the last byte up.
Bytes WithFcsByte(std::uint8_t wanted) {
    // The counter fills the last two bytes, low byte first: 0x0102 gives FF 93 02 01. Two free
    // bytes reach every value of a 16-bit CRC, so a match turns up before the loop ends; the
    // caller still asserts that the result is not empty.
    for (unsigned last = 0; last < 65536; ++last) {
        const Bytes d = {0xFF, 0x93, static_cast<std::uint8_t>(last), static_cast<std::uint8_t>(last >> 8)};
        std::uint16_t fcs = SIR_FCS_INIT;
        for (std::uint8_t b : d) fcs = sir_fcs_update(fcs, b);
        // The complement is what goes on the line, so the search has to look at the bytes after
        // it, not at the running value.
        fcs = static_cast<std::uint16_t>(~fcs);
        if ((fcs & 0xFF) == wanted || (fcs >> 8) == wanted) return d;
    }
    return {};
}

}  // namespace

// ---- SIR framing ----

TEST(IrdaSirFraming, EncoderFcsMatchesCrcmodX25) {
    // The third row holds the three special bytes as data; the last one doubles in length on the
    // line because all of its data is escaped.
    const std::vector<Bytes> frames = {
        {0x03, 0x93},
        {0xFF, 0x3F, 0x01, 0x12, 0x34, 0x56, 0x78},
        {0x7D, 0xC0, 0xC1, 0x00, 0xFF},
        Bytes(514, 0xC0),
    };
    for (const Bytes& f : frames) {
        const Bytes framed = Encode(f);
        const Bytes plain = Unescape(framed);
        ASSERT_EQ(plain.size(), f.size() + 2);
        EXPECT_TRUE(std::equal(f.begin(), f.end(), plain.begin()));
        // The low byte is sent first. The shift binds tighter than the OR, so only the second byte
        // moves up by 8.
        const std::uint16_t sent = static_cast<std::uint16_t>(plain[f.size()] | plain[f.size() + 1] << 8);
        EXPECT_EQ(sent, Crcmod(f)) << "frame of " << f.size() << " bytes";
        EXPECT_EQ(Decode(framed), f);
    }
}

TEST(IrdaSirFraming, FcsBytesAreEscapedToo) {
    for (std::uint8_t special : {SIR_ESC, SIR_BOF, SIR_EOF}) {
        const Bytes d = WithFcsByte(special);
        ASSERT_FALSE(d.empty());
        const Bytes framed = Encode(d);
        // Between BOF and EOF no unescaped special byte is left.
        for (std::size_t i = 1; i + 1 < framed.size(); ++i) {
            EXPECT_NE(framed[i], SIR_BOF);
            EXPECT_NE(framed[i], SIR_EOF);
            // The only escape allowed is that of the wanted byte: 7D 5D for 0x7D, 7D E0 for 0xC0,
            // 7D E1 for 0xC1. The inner ++i steps over the changed byte, so it is not examined as
            // a line byte of its own.
            if (framed[i] == SIR_ESC) EXPECT_EQ(framed[++i], special ^ 0x20);
        }
        EXPECT_EQ(Decode(framed), d);
    }
}

TEST(IrdaSirFraming, ExtraBofsLeadTheFrame) {
    const Bytes framed = Encode({0x01, 0x02}, 3);
    EXPECT_EQ(Bytes(framed.begin(), framed.begin() + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xC0}));
    EXPECT_EQ(framed.back(), SIR_EOF);
    EXPECT_EQ(Decode(framed), (Bytes{0x01, 0x02}));
}

TEST(IrdaSirFraming, DecoderCases) {
    const Bytes two = Encode({0x21, 0x43});  // BOF, 2 data, FCS, EOF: 6 bytes
    // The cases below rely on this size: it proves that nothing was escaped, so index 3 is the
    // first FCS byte and four bytes lie between BOF and EOF.
    ASSERT_EQ(two.size(), 6u);
    Bytes several_bofs = {0xFF, 0xC0, 0xC0, 0xC0};
    // Starts behind the BOF of the good frame, as three are already there.
    several_bofs.insert(several_bofs.end(), two.begin() + 1, two.end());
    Bytes bad_fcs = two;
    bad_fcs[3] ^= 0x01;
    struct Case {
        const char* name;
        Bytes raw;
        std::uint16_t capacity;
        Bytes expected;
    } cases[] = {
        {"6-byte frame", two, IRDA_DECODE_CAPACITY, {0x21, 0x43}},
        {"5 bytes", Bytes(two.begin(), two.begin() + 5), IRDA_DECODE_CAPACITY, {}},
        {"several leading BOFs", several_bofs, IRDA_DECODE_CAPACITY, {0x21, 0x43}},
        {"bad FCS", bad_fcs, IRDA_DECODE_CAPACITY, {}},
        {"no BOF", Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, IRDA_DECODE_CAPACITY, {}},
        {"only BOFs", Bytes(8, 0xC0), IRDA_DECODE_CAPACITY, {}},
        // Data and FCS are 4 bytes: a capacity of 4 takes them, 3 does not.
        {"capacity at the limit", two, 4, {0x21, 0x43}},
        {"capacity one short", two, 3, {}},
        {"escape before the EOF", Bytes{0xC0, 0x01, 0x02, 0x03, 0x04, 0x7D, 0xC1}, IRDA_DECODE_CAPACITY, {}},
    };
    // An empty expectation stands for a decoder result of 0, whatever the reason for the refusal.
    for (const Case& c : cases) EXPECT_EQ(Decode(c.raw, c.capacity), c.expected) << c.name;
}

TEST(IrdaSirFraming, DecoderLeavesTheEofUninspected) {
    // The DMA length may end on a pad rather than the EOF: the last byte is
    // never part of the frame.
    Bytes framed = Encode({0x05, 0x06, 0x07});
    // The FCS already proves the frame, so overwriting 0xC1 must change nothing. The decoder finds
    // the end from the length it is given.
    framed.back() = 0x00;
    EXPECT_EQ(Decode(framed), (Bytes{0x05, 0x06, 0x07}));
}

// ---- Speed table ----

TEST(IrdaSirSpeed, TableRowsAndFallbackTo9600) {
    // Codes 64 and 1 have no row of their own and get the divisor and register values of code 2.
    // Only code 32 sets the high-speed flag.
    struct Case {
        std::uint8_t code;
        std::uint16_t divisor;
        std::uint16_t a, b;
        std::uint8_t high;
    } cases[] = {
        {2, 0x40A9, 5, 2, 0},  {4, 0xA054, 5, 5, 0},   {8, 0x602A, 5, 11, 0}, {16, 0x401C, 5, 17, 0},
        {32, 0x200E, 19, 34, 1}, {64, 0x40A9, 5, 2, 0}, {1, 0x40A9, 5, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sir_speed_select(c.code), c.divisor) << int(c.code);
        EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kRegisterA), c.a) << int(c.code);
        EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kRegisterB), c.b) << int(c.code);
        EXPECT_EQ(irda_phy_high_speed_get(), c.high) << int(c.code);
        // The code is remembered even where the values fell back: after code 64 this still reads
        // 64. That differs from the unknown clock mode below, where the stored code changes as
        // well.
        EXPECT_EQ(sir_speed_code_get(), c.code);
    }
    // A clock mode without a row of its own (1 to 4 use the one row) falls
    // back to 9600 bit/s and forgets the code.
    kavo_system_type_store(5);
    EXPECT_EQ(sir_speed_select(SIR_SPEED_115200), 0x40A9);
    EXPECT_EQ(sir_speed_code_get(), SIR_SPEED_9600);
    EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kRegisterA), 5);
    EXPECT_EQ(simulation_reg_read16(kavo_irda_uart::kRegisterB), 2);
    // Mode 4 is the last one that shares the row, so the same request gives the fast divisor
    // again.
    kavo_system_type_store(4);
    EXPECT_EQ(sir_speed_select(SIR_SPEED_115200), 0x200E);
    // Back to the mode of the test environment, which is not set up again for later tests.
    kavo_system_type_store(1);
}

// ---- FIFO buffers ----

TEST(IrdaFifo, LimitedBufferCutsIntoFrames) {
    fifo_buffer* b = fifo_buffer_create(10);
    // The limit of 10 includes the header byte, which leaves 9 bytes of data per entry: 20 bytes
    // become 9, 9 and 2, with entry lengths 10, 10 and 3.
    fifo_buffer_configure(b, FIFO_OPT_HEADER_SPACE, 1);
    Bytes data(20);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
    fifo_buffer_append(b, data.data(), 20);
    EXPECT_EQ(fifo_buffer_count(b, FIFO_COUNT_ENTRIES), 3u);
    const std::size_t pieces[] = {9, 9, 2};
    std::size_t at = 0;
    for (std::size_t piece : pieces) {
        std::uint16_t length = 0;
        std::uint8_t* p = fifo_buffer_peek(b, &length);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(length, piece + 1);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(Bytes(p + 1, p + length), Bytes(data.begin() + at, data.begin() + at + piece));
        at += piece;
        // Peek handed out a copy, so the test has to free it. That does not touch the entry, which
        // goes only with the remove below.
        os_block_dealloc(p);
        fifo_buffer_remove(b);
    }
    EXPECT_EQ(fifo_buffer_count(b, FIFO_COUNT_ENTRIES), 0u);
    fifo_buffer_destroy(&b);
    EXPECT_EQ(b, nullptr);
}

TEST(IrdaFifo, CountModes) {
    fifo_buffer* b = fifo_buffer_create(0);
    // The header space counts as stored bytes: 11 + 5 = 16. A limit of 0 leaves the data in one
    // entry, and a mode other than the two named ones counts 0.
    fifo_buffer_configure(b, FIFO_OPT_HEADER_SPACE, 11);
    std::uint8_t five[5] = {1, 2, 3, 4, 5};
    fifo_buffer_append(b, five, 5);
    struct Case {
        std::uint8_t mode;
        std::uint32_t expected;
    } cases[] = {{FIFO_COUNT_ENTRIES, 1}, {FIFO_COUNT_BYTES, 16}, {2, 0}, {255, 0}};
    for (const Case& c : cases) EXPECT_EQ(fifo_buffer_count(b, c.mode), c.expected) << int(c.mode);
    EXPECT_EQ(fifo_buffer_count(nullptr, FIFO_COUNT_ENTRIES), 0u);
    fifo_buffer_destroy(&b);
}

TEST(IrdaFifo, PeekCopiesUnlessReadWithoutCopy) {
    fifo_buffer* b = fifo_buffer_create(0);
    std::uint8_t data[3] = {7, 8, 9};
    fifo_buffer_append(b, data, 3);
    std::uint16_t n1 = 0, n2 = 0;
    std::uint8_t* first = fifo_buffer_peek(b, &n1);
    std::uint8_t* second = fifo_buffer_peek(b, &n2);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);  // independent copies
    first[0] = 0x55;
    EXPECT_EQ(second[0], 7);
    EXPECT_NE(first, data);  // the appended data was copied too
    os_block_dealloc(first);
    os_block_dealloc(second);
    // Read after both copies are freed, so the drop checked below can come only from the remove.
    const std::uint32_t live = os_block_set_stats_get(0).allocated;
    fifo_buffer_remove(b);  // releases the stored block and the entry
    EXPECT_LT(os_block_set_stats_get(0).allocated, live);

    // Switched while the buffer is empty, so no entry is handled under both settings.
    fifo_buffer_configure(b, FIFO_OPT_READ_NO_COPY, 1);
    fifo_buffer_append(b, data, 3);
    std::uint8_t* own1 = fifo_buffer_peek(b, &n1);
    std::uint8_t* own2 = fifo_buffer_peek(b, &n2);
    EXPECT_EQ(own1, own2);  // the entry's own block
    fifo_buffer_remove(b);  // leaves the block to the reader
    // Read after the entry is gone: the block must still hold the data, and the reader now has to
    // free it exactly once.
    EXPECT_EQ(own1[2], 9);
    os_block_dealloc(own1);
    fifo_buffer_destroy(&b);
}

// Read without copy, an entry's block is the reader's once peeked; entries
// nobody read are the buffer's, and flushing or destroying it releases them.
TEST(IrdaFifo, UnreadEntriesAreReleasedWithTheBuffer) {
    // Taken before the buffer exists, so the equality at the end shows that no block is left over
    // from the flushed, removed or destroyed entries.
    const std::uint32_t before = os_block_set_stats_get(0).allocated;
    fifo_buffer* b = fifo_buffer_create(0);
    fifo_buffer_configure(b, FIFO_OPT_READ_NO_COPY, 1);
    std::uint8_t data[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) fifo_buffer_append(b, data, 3);
    std::uint16_t n = 0;
    std::uint8_t* read = fifo_buffer_peek(b, &n);  // the head is handed out
    // Two of the three entries were never peeked and are released here, while the head's block
    // must survive for its reader.
    fifo_buffer_flush(b);
    EXPECT_EQ(fifo_buffer_count(b, FIFO_COUNT_ENTRIES), 0u);
    EXPECT_EQ(read[1], 2) << "the peeked block is left to its reader";
    os_block_dealloc(read);
    fifo_buffer_append(b, data, 3);
    fifo_buffer_remove(b);  // removed unread
    fifo_buffer_append(b, data, 3);
    fifo_buffer_destroy(&b);  // destroyed unread
    EXPECT_EQ(os_block_set_stats_get(0).allocated, before);
}

TEST(IrdaFifo, StoreWithoutCopyKeepsThePointer) {
    fifo_buffer* b = fifo_buffer_create(0);
    fifo_buffer_configure(b, FIFO_OPT_STORE_NO_COPY, 1);
    fifo_buffer_configure(b, FIFO_OPT_READ_NO_COPY, 1);
    // The block comes from the phone's pool because the pointer itself passes through the buffer
    // and is freed with os_block_dealloc at the end. The peek makes it the reader's, so the remove
    // must not free it.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(4));
    fifo_buffer_append(b, block, 4);
    std::uint16_t n = 0;
    EXPECT_EQ(fifo_buffer_peek(b, &n), block);
    EXPECT_EQ(n, 4);
    fifo_buffer_remove(b);
    os_block_dealloc(block);
    fifo_buffer_destroy(&b);
}

TEST(IrdaFifo, EmptyAndMissingBuffers) {
    // Preset to 99 to show that a peek with nothing to give writes the length as 0 and does not
    // leave it alone.
    std::uint16_t n = 99;
    EXPECT_EQ(fifo_buffer_peek(nullptr, &n), nullptr);
    EXPECT_EQ(n, 0);
    fifo_buffer_append(nullptr, nullptr, 3);
    fifo_buffer_remove(nullptr);
    fifo_buffer_flush(nullptr);
    fifo_buffer_configure(nullptr, FIFO_OPT_HEADER_SPACE, 1);
    fifo_buffer* b = fifo_buffer_create(0);
    n = 99;
    EXPECT_EQ(fifo_buffer_peek(b, &n), nullptr);
    EXPECT_EQ(n, 0);
    fifo_buffer_remove(b);
    EXPECT_EQ(fifo_buffer_count(b, FIFO_COUNT_ENTRIES), 0u);
    fifo_buffer_destroy(&b);
    fifo_buffer_destroy(&b);  // an empty cell
}

TEST(IrdaFifo, ProgrammingErrorsAreReported) {
    struct Case {
        const char* name;
        std::uint16_t max_frame;
        std::uint8_t option1;
        std::uint16_t value1;
        std::uint8_t option2;
        std::uint16_t value2;
        // Reports from both configure calls together. The removed option reports for the value 1
        // but not for 0 or 2, so rows that use it with 0 as their second call add nothing. A
        // header as large as the frame is still accepted; one byte more gives two reports.
        unsigned reports;
    } cases[] = {
        {"removed option with 1", 0, FIFO_OPT_REMOVED, 1, FIFO_OPT_REMOVED, 0, 1},
        {"removed option with 0", 0, FIFO_OPT_REMOVED, 0, FIFO_OPT_REMOVED, 2, 0},
        {"no copy after header space 11", 0, FIFO_OPT_HEADER_SPACE, 11, FIFO_OPT_STORE_NO_COPY, 1, 1},
        {"header larger than frame", 10, FIFO_OPT_HEADER_SPACE, 11, FIFO_OPT_REMOVED, 0, 2},
        {"header equal to frame", 10, FIFO_OPT_HEADER_SPACE, 10, FIFO_OPT_REMOVED, 0, 0},
        {"limited and no copy", 10, FIFO_OPT_STORE_NO_COPY, 1, FIFO_OPT_REMOVED, 0, 2},
    };
    for (const Case& c : cases) {
        fifo_buffer* b = fifo_buffer_create(c.max_frame);
        // The counter runs on through the whole program, so only the difference belongs to this
        // case.
        const unsigned long before = host::assert_report_count();
        fifo_buffer_configure(b, c.option1, c.value1);
        fifo_buffer_configure(b, c.option2, c.value2);
        EXPECT_EQ(host::assert_report_count() - before, c.reports) << c.name;
        fifo_buffer_destroy(&b);
    }
}

// ---- MIR frame check ----

TEST(IrdaMir, FcsCheckCases) {
    // Builds a frame by hand with the same CRC steps as SIR but without BOF, EOF or escapes: 3
    // data bytes and the complemented FCS, low byte first, 5 bytes in all.
    Bytes good = {0x03, 0x11, 0x22};
    std::uint16_t fcs = SIR_FCS_INIT;
    for (std::uint8_t b : good) fcs = sir_fcs_update(fcs, b);
    fcs = static_cast<std::uint16_t>(~fcs);
    good.push_back(static_cast<std::uint8_t>(fcs));
    good.push_back(static_cast<std::uint8_t>(fcs >> 8));
    Bytes bad = good;
    bad[1] ^= 0x80;
    struct Case {
        const char* name;
        Bytes src;
        std::uint16_t capacity;
        // The data length without the FCS, or 0 for a refused frame. The capacity has to cover the
        // FCS as well: 5 takes the 5-byte frame, 4 does not, although only 3 bytes are reported.
        std::uint16_t expected;
    } cases[] = {
        {"good", good, 522, 3},   {"capacity equal to the length", good, 5, 3},
        {"capacity one short", good, 4, 0}, {"bad FCS", bad, 522, 0},
        {"one byte", Bytes{0x01}, 522, 0},
    };
    for (const Case& c : cases) {
        Bytes dst(c.src.size() + 1);
        EXPECT_EQ(irda_mir_fcs_check(c.src.data(), c.capacity, dst.data(), static_cast<std::uint16_t>(c.src.size())),
                  c.expected)
            << c.name;
    }
}

}  // namespace irda_phy_test
