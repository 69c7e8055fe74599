// The own numbers' availability from the SIM's service table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ownnum.h"

namespace {

struct ServiceCase {
    const char* what;
    std::vector<std::uint8_t> table;
    bool offered;
};

// Each service takes two bits, four services to a byte. Service nine has index 8, so 8 / 4 = 2
// gives the third byte and 8 % 4 = 0 its lowest two bits, 0x03; service ten has the next two,
// 0x0C.
TEST(OwnnumService, OfferedOnlyWithBothBitsOfServiceNine) {
    const ServiceCase cases[] = {
        {"allocated and activated", {0x00, 0x00, 0x03}, true},
        {"with its neighbours set", {0xFF, 0xFF, 0xFF, 0xFF}, true},
        {"allocated without activated", {0x00, 0x00, 0x01}, false},
        {"activated without allocated", {0x00, 0x00, 0x02}, false},
        {"service ten only", {0x00, 0x00, 0x0C}, false},
        {"the bits in the second byte", {0x00, 0x03, 0x00}, false},
        {"a table without its third byte", {0xFF, 0xFF}, false},
        {"an empty table", {}, false},
    };
    // The length goes along because the short tables end before the third byte.
    for (const auto& c : cases)
        EXPECT_EQ(ownnum_service_offered(c.table.data(), static_cast<std::uint32_t>(c.table.size())), c.offered)
            << c.what;
}

}  // namespace
