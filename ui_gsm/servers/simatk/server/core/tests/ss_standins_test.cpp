// What the modules call: the SS server's SS strings (on the dial string
// parser's SS records) and the SMS message library's cell broadcast
// alphabet of a coding scheme.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ss_server.h"
#include "sms_alphabet.h"
#include "gsm_dial_string.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

struct Parsed {
    std::uint8_t result;
    bool record;
    SsRequest r;
};

Parsed Parse(const std::string& s) {
    SsRequest* r = nullptr;
    Parsed p{gsm_dial_string_parse(s.c_str(), &r), r != nullptr, {}};
    if (r) {
        p.r = *r;
        os_block_dealloc(r);
    }
    return p;
}

TEST(SsStringBuild, FromParsedRecordsBackToTheirStrings) {
    for (const char* s : {"**21*+4420*11#", "*#43#", "*#300#", "**61*0201**5#", "*33*1234*11#", "#002#",
                          "*03*330*1111*2222*2222#"}) {
        const Parsed p = Parse(s);
        ASSERT_TRUE(p.record) << s;
        char* built = ss_string_build(&p.r);
        ASSERT_NE(built, nullptr) << s;
        EXPECT_EQ(std::string(built), s);
        os_block_dealloc(built);
    }
}

TEST(CbDcsAlphabet, CodingGroups) {
    struct Row {
        std::uint8_t dcs, alphabet;
    };
    const Row rows[] = {{0x00, 0}, {0x0F, 0}, {0x10, 1}, {0x11, 3}, {0x12, 0}, {0x20, 0}, {0x40, 0}, {0x44, 4},
                        {0x48, 2}, {0x4C, 0}, {0x60, 5}, {0x64, 6}, {0x68, 7}, {0x94, 0}, {0xE0, 0}, {0xF0, 0},
                        {0xF4, 4}, {0xF8, 0}};
    for (const Row& r : rows) EXPECT_EQ(cb_dcs_alphabet(r.dcs), r.alphabet) << std::hex << int(r.dcs);
}

}  // namespace
