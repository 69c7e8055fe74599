// The fuzz entry of the operator files' parsers over chosen inputs and a
// fixed series of random ones; then the parsers' edges directly.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem.h"
#include "upl_service.h"
#include "upl_service_fuzz.h"

namespace upl_service_fuzz_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(UplServiceFuzzEntry, TakesEveryKindOfInput) {
    const Bytes inputs[] = {
        {},
        {0},
        {1},
        {1, 0x43},
        {1, 0x43, 0},
        {1, 0x43, 3, 1, 2},
        {1, 0x43, 2, 1, 2, 0x45},
        {1, 0x43, 2, 1, 2, 0x45, 1, 9},
        {1, 0x43, 255},
        {0, 2, 1, 2, 3},
    };
    for (const Bytes& in : inputs) upl_service_fuzz_one(in.data(), in.size());
    std::mt19937 random(113);
    for (int i = 0; i < 3000; ++i) {
        Bytes in(random() % 200);
        for (auto& b : in) b = static_cast<std::uint8_t>(random());
        if (in.size() > 2 && i % 2) in[2] = static_cast<std::uint8_t>(in[2] % 16);  // names that fit now and then
        upl_service_fuzz_one(in.data(), in.size());
    }
}

TEST(UplServiceParsers, NetworkNameObjectsInsideTheRecord) {
    struct Case {
        Bytes record;
        bool ok;
        Bytes full, short_name;
    };
    const Case cases[] = {
        {{0x43, 2, 0xA1, 0xA2, 0x45, 1, 0xB1}, true, {0xA1, 0xA2}, {0xB1}},
        {{0x43, 2, 0xA1, 0xA2, 0x45, 2, 0xB1}, true, {0xA1, 0xA2}, {}},  // one byte short of the second
        {{0x43, 2, 0xA1, 0xA2, 0x45}, true, {0xA1, 0xA2}, {}},
        {{0x43, 2, 0xA1, 0xA2}, true, {0xA1, 0xA2}, {}},              // exactly the record
        {{0x43, 3, 0xA1, 0xA2}, false, {}, {}},                       // one byte past it
        {{0x43, 0}, true, {}, {}},
        {{0x43}, false, {}, {}},
    };
    for (const Case& c : cases) {
        UplNetworkName name{};
        EXPECT_EQ(upl_network_name_parse(c.record.data(), c.record.size(), &name), c.ok);
        EXPECT_EQ(Bytes(name.full, name.full + name.full_length), c.full);
        EXPECT_EQ(Bytes(name.short_name, name.short_name + name.short_length), c.short_name);
        if (name.full) os_block_dealloc(name.full);
        if (name.short_name) os_block_dealloc(name.short_name);
    }
}

TEST(UplServiceParsers, HomeZoneParametersInHostOrder) {
    Bytes file(UPL_HOME_ZONE_FILE, 0);
    file[0] = 3;
    const std::size_t z2 = 17 + 26;
    file[z2] = 0x5A;
    file[z2 + 1] = 0x12, file[z2 + 2] = 0x34, file[z2 + 3] = 0x56, file[z2 + 4] = 0x78;
    file[z2 + 12] = 0x09;
    file[z2 + 13] = 1;
    file[z2 + 14] = 'N';
    file[z2 + 25] = 'E';
    UplHomeZone hz;
    upl_home_zone_parse(file.data(), file.size(), &hz);
    EXPECT_EQ(hz.zones, 3);
    EXPECT_EQ(hz.zone[1].byte_a, 0x5A);
    EXPECT_EQ(hz.zone[1].x, 0x12345678u);
    EXPECT_EQ(hz.zone[1].radius, 0x09u);
    EXPECT_EQ(hz.zone[1].byte_b, 1);
    EXPECT_EQ(hz.zone[1].name[0], 'N');
    EXPECT_EQ(hz.zone[1].name[11], 'E');
    // Cut before zone 2's byte B: it reads as 0 (zone not in use).
    upl_home_zone_parse(file.data(), z2 + 13, &hz);
    EXPECT_EQ(hz.zone[1].byte_b, 0);
    EXPECT_EQ(hz.zone[1].radius, 0x09u);
    upl_home_zone_parse(file.data(), z2 + 14, &hz);
    EXPECT_EQ(hz.zone[1].byte_b, 1);
}

}  // namespace

}  // namespace upl_service_fuzz_test
