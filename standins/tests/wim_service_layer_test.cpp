// The WIM service layer's time as the WIM interface's decoders and tables
// use it.
#include <gtest/gtest.h>

#include "WimServiceLayer.h"

TEST(WimServiceLayer, DatesAsSecondsSince1970) {
    // The last two dates pass 2147483647 and would turn negative in a signed 32-bit count. The
    // leap day is 951782400 at midnight plus 45015 for 12:30:15.
    struct Case {
        std::uint16_t year;
        std::uint8_t month, day, hour, minute, second;
        std::uint32_t seconds;
    } const cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {2002, 1, 1, 0, 0, 0, WIM_PEMBA_EPOCH_OFFSET},
        {2000, 2, 29, 12, 30, 15, 951827415},
        {2049, 12, 31, 23, 59, 59, 2524607999u},
        {2060, 3, 1, 0, 0, 0, 2845324800u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wim_pemba_time_from_date(c.year, c.month, c.day, c.hour, c.minute, c.second), c.seconds)
            << c.year << "-" << int(c.month) << "-" << int(c.day);
    std::uint32_t out = 0;
    // The time is both returned and written through the pointer, and the two must agree.
    const std::uint32_t now = wim_pemba_time_get(&out);
    EXPECT_EQ(out, now);
    EXPECT_GE(now, WIM_PEMBA_EPOCH_OFFSET);
}
