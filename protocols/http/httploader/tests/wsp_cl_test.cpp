// The connectionless WSP layer's Push PDU unpacking and uintvars, and the
// identifying bytes of the not-identified answer.
#include <gtest/gtest.h>

#include <vector>

#include "os_mem.h"
#include "wap_stack_config.h"
#include "wsp_cl.h"

namespace wsp_cl_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks three pieces of the WSP layer with tables of byte sequences: the Push PDU unpacker, the
// uintvar decoder beneath its header length, and the two bytes that describe an unrecognised
// message. Each test walks its table and compares what the call returns or writes with the
// expected row. The block pools and heaps are set up anew before each test, since the unpacker
// hands back blocks that the test must release.
class WspClTest : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
};

TEST_F(WspClTest, PushPduCases) {
    const struct {
        Bytes pdu;
        std::uint32_t result;
        Bytes headers, data;
    } cases[] = {
        {{0x01, 0x06, 0x00}, 0, {}, {}},                                  // a push of nothing
        {{0x01, 0x06, 0x05, 0x03, 'a', 'b', 'c'}, WSP_PDU_INVALID, {}, {}},  // headers longer than the rest
        {{0x01, 0x06, 0x81}, WSP_PDU_INVALID, {}, {}},                    // ends inside the uintvar
        {{0x01}, WSP_PDU_INVALID, {}, {}},
        {{0x01, 0x06}, WSP_PDU_INVALID, {}, {}},
        {{0x01, 0x06, 0x02, 0xC4, 0xAF, 'h', 'i'}, 0, {0xC4, 0xAF}, {'h', 'i'}},
        {{0x01, 0x06, 0x81, 0x00, 'x'}, WSP_PDU_INVALID, {}, {}},          // 128 header bytes missing
        // Five continuing bytes read as 0: the body starts at the first.
        {{0x01, 0x06, 0x80, 0x80, 0x80, 0x80, 0x80, 'z'}, 0, {}, {0x80, 0x80, 0x80, 0x80, 0x80, 'z'}},
    };
    for (const auto& c : cases) {
        // Zeroed first, so a rejected PDU can be compared too: null pointers with zero lengths
        // give empty vectors.
        WSPPduPush push{};
        EXPECT_EQ(WSPPduPush::UNPACK(c.pdu.data(), &push, static_cast<std::uint32_t>(c.pdu.size())), c.result);
        EXPECT_EQ(Bytes(push.headers, push.headers + push.headersLen), c.headers);
        EXPECT_EQ(Bytes(push.data, push.data + push.dataLen), c.data);
        EXPECT_EQ(push.headers == nullptr, push.headersLen == 0);
        // The caller owns both blocks; they go back only after the comparisons that read them.
        if (push.headers) os_block_dealloc(push.headers);
        if (push.data) os_block_dealloc(push.data);
    }
}

// Seven bits per byte, high bit meaning more follow: 0x81 0x00 is 1 * 128 + 0 = 128. A read count
// of 0 covers both a cut-off value and one that runs past five bytes.
TEST_F(WspClTest, Uintvars) {
    const struct {
        Bytes bytes;
        std::uint32_t read, value;
    } cases[] = {{{0x00}, 1, 0}, {{0x7F}, 1, 127}, {{0x81, 0x00}, 2, 128}, {{0xFF, 0x7F}, 2, 16383},
                 {{0x81}, 0, 0}, {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0, 0}};
    for (const auto& c : cases) {
        std::uint32_t value = 0;
        EXPECT_EQ(WSP_DecodeUintvar(c.bytes.data(), &value, c.bytes.data() + c.bytes.size()), c.read);
        if (c.read) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(WspClTest, NotIdentifiedBytes) {
    const struct {
        Bytes request;
        Bytes bytes;
    } cases[] = {
        {{0, 0x40, 7}, {0, 0}},
        {{0, 0xF0, 0x33}, {0, 0x33}},
        {{0, 0xF1, 0x34}, {0, 0x34}},
        {{0, 0xF2, 0xF2, 0xF2, 0x05}, {2, 0x05}},
        {{0, 0xF2, 0xF2}, {1, 0}},  // the message ends
        {{0, 0xF3, 9}, {0, 0}},
        {{0}, {0, 0}},
    };
    for (const auto& c : cases) {
        // Filled with 9s so that an output byte left unwritten shows up, even for the one-byte
        // request.
        std::uint8_t out[2] = {9, 9};
        // The first output byte counts the 0xF2 bytes after the first one: F2 F2 F2 05 gives 2,
        // then 05.
        wap_stack_not_identified_bytes(c.request.data(), static_cast<std::uint32_t>(c.request.size()), out);
        EXPECT_EQ(Bytes(out, out + 2), c.bytes);
    }
}

}  // namespace

}  // namespace wsp_cl_test
