// The service numbers' reading of the SIM server's and the phonebook's
// replies.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sdn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A service-table reply {0, 0x14, 0x11, status, table} with `table`.
Bytes Reply(const Bytes& table) {
    // Four header bytes precede the table, so table[4] lands at payload byte 8.
    Bytes r{0, 0x14, 0x11, 0x01};
    r.insert(r.end(), table.begin(), table.end());
    return r;
}

TEST(SdnService, OfferedOnlyWithBothBitsOfServiceEighteen) {
    struct Case {
        const char* what;
        Bytes table;
        bool offered;
    };
    // Service 18 is the second of the four services in table byte 4, hence mask 0x0C. Either bit
    // alone must fail, and so must the same bits one byte later. Eight table bytes make a 12-byte
    // reply that just holds payload bytes 8 to 11; seven make 11 and are refused.
    const Case cases[] = {
        {"allocated and activated", {0, 0, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0, 0}, true},
        {"with its neighbours set", Bytes(12, 0xFF), true},
        {"allocated without activated", {0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0}, false},
        {"activated without allocated", {0, 0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0}, false},
        {"service seventeen only", {0, 0, 0, 0, 0x03, 0, 0, 0, 0, 0, 0, 0}, false},
        {"the bits in the next byte", {0, 0, 0, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0}, false},
        {"the test card's table", {0xFF, 0x33, 0xC3, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        // The word at payload bytes 8 to 11 must be whole.
        {"eight table bytes", {0, 0, 0, 0, 0x0C, 0, 0, 0}, true},
        {"seven table bytes", {0, 0, 0, 0, 0x0C, 0, 0}, false},
        {"no table", {}, false},
    };
    for (const Case& c : cases) {
        const Bytes r = Reply(c.table);
        EXPECT_EQ(sdn_service_offered(r.data(), static_cast<std::uint32_t>(r.size())), c.offered) << c.what;
    }
    // The length given would be enough, so the refusal comes from the null pointer.
    EXPECT_FALSE(sdn_service_offered(nullptr, 16));
}

// The CPHS information reply {0, 0x30, 0x3F, status, flags, two words}
// and the profile reply {0, 0x32, 0x3B, status, flags, 40 bytes}.
Bytes Cphs(std::uint8_t selector, std::uint8_t status, std::uint32_t second, unsigned size = 16) {
    Bytes r(size, 0);
    r[1] = 0x30;
    r[2] = selector;
    r[3] = status;
    // Writes the second word at bytes 12 to 15, lowest byte first, and drops bytes beyond `size`.
    // With size 15 the value 0x03 still stands whole in byte 12, so that case fails on length
    // only.
    for (unsigned i = 0; i < 4 && 12 + i < size; ++i) r[12 + i] = static_cast<std::uint8_t>(second >> (8 * i));
    return r;
}
Bytes Profile(std::uint8_t selector, std::uint8_t status, std::uint32_t word, unsigned size = 52) {
    Bytes r(size, 0);
    r[1] = 0x32;
    r[2] = selector;
    r[3] = status;
    // The tested word lies at bytes 24 to 27, lowest byte first: 0xFFFFFFDF becomes DF FF FF FF.
    for (unsigned i = 0; i < 4 && 24 + i < size; ++i) r[24 + i] = static_cast<std::uint8_t>(word >> (8 * i));
    return r;
}

TEST(SdnService, CustomerServiceProfile) {
    struct Case {
        const char* what;
        Bytes reply;
        bool yes;
    };
    // The profile is wanted only when bits 0 and 1 are both set. The failed, wrong-selector and
    // short cases keep 0x03, so each is refused for its one defect.
    const Case info[] = {
        {"both bits", Cphs(0x3F, 1, 0x03), true},
        {"bit 0 only", Cphs(0x3F, 1, 0x01), false},
        {"bit 1 only", Cphs(0x3F, 1, 0x02), false},
        {"failed", Cphs(0x3F, 0, 0x03), false},
        {"another selector", Cphs(0x3E, 1, 0x03), false},
        {"without its last byte", Cphs(0x3F, 1, 0x03, 15), false},
    };
    for (const Case& c : info)
        EXPECT_EQ(sdn_cphs_wants_profile(c.reply.data(), static_cast<std::uint32_t>(c.reply.size())), c.yes) << c.what;
    // The sense is inverted: a clear bit 5 bars messages. 0xFFFFFFDF has every other bit set,
    // showing that they don't matter. The refused cases besides "bit 5 set" carry a zero word,
    // which would otherwise give true. A reply cut to 28 bytes still holds the word; 27 does not.
    const Case profile[] = {
        {"bit 5 clear", Profile(0x3B, 1, 0xFFFFFFDF), true},
        {"bit 5 set", Profile(0x3B, 1, 0x20), false},
        {"failed", Profile(0x3B, 0, 0), false},
        {"another selector", Profile(0x3F, 1, 0), false},
        {"the word whole", Profile(0x3B, 1, 0, 28), true},
        {"without the word's last byte", Profile(0x3B, 1, 0, 27), false},
    };
    for (const Case& c : profile)
        EXPECT_EQ(sdn_profile_bars_messages(c.reply.data(), static_cast<std::uint32_t>(c.reply.size())), c.yes)
            << c.what;
}

}  // namespace
