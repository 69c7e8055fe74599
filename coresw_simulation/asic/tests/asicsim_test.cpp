// The ASIC register database.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SimOS.h"
#include "asicsim.h"
#include "host/fatal.h"

namespace {

// Exercises the register database on its own, without any block behind it. The fixture initialises
// the database and empties two records: the handlers append each call to calls, and trace_cb
// appends to trace_texts. A test registers addresses with a handler and a mask, makes an access
// and then compares the records. Access types are plain numbers here: type 4 is a write and is
// selected by mask bit 0x20, type 8 is a read and is selected by mask bit 0x400.
struct Call {
    int handler;
    std::uint32_t type;
    std::uint32_t value;
    SimWord user;
    std::uint32_t previous;
};
std::vector<Call> calls;

// Returns 3 so that a test can see the value arrive as the previous argument of the next handler
// in the chain.
std::uint32_t handler_a(std::uint32_t type, AsicsimAddress, std::uint32_t* value, SimWord user,
                        std::uint32_t previous) {
    calls.push_back({1, type, *value, user, previous});
    return 3;
}
// Ends the chain: handlers registered after it do not run for that access, and the access itself
// returns ASICSIM_STOP.
std::uint32_t handler_stop(std::uint32_t type, AsicsimAddress, std::uint32_t* value, SimWord user,
                           std::uint32_t previous) {
    calls.push_back({2, type, *value, user, previous});
    return ASICSIM_STOP;
}
std::uint32_t handler_c(std::uint32_t type, AsicsimAddress, std::uint32_t* value, SimWord user,
                        std::uint32_t previous) {
    calls.push_back({3, type, *value, user, previous});
    return 0;
}

std::vector<std::string> trace_texts;
void trace_cb(std::uint32_t type, const char* name, AsicsimAddress, std::uint32_t* value) {
    trace_texts.push_back(std::string(name) + ":" + std::to_string(type) + ":" + std::to_string(*value));
}

class Asicsim : public ::testing::Test {
protected:
    void SetUp() override {
        asicsim_init();
        calls.clear();
        trace_texts.clear();
    }
};

TEST_F(Asicsim, StartsEmptyAndDoublesWhenFull) {
    EXPECT_EQ(asicsim_count(), 0u);
    EXPECT_EQ(asicsim_capacity(), 100u);
    std::uint32_t v = 1;
    EXPECT_EQ(asicsim_access(4, 0x1000, &v), ASICSIM_UNKNOWN);
    // Added in descending order: the array stays sorted for the lookup.
    for (int i = 0; i < 101; ++i) {
        // The addresses run downwards from 0x1190 for R0 to 0x10C8 for R100. The 101st register
        // exceeds the first capacity of 100, which then becomes 200.
        const AsicsimAddress a = 0x1000 + 2 * static_cast<AsicsimAddress>(200 - i);
        ASSERT_EQ(asicsim_register_add(a, ("R" + std::to_string(i)).c_str(), ASICSIM_FLAG_16BIT, 0x20, handler_c, 0),
                  ASICSIM_OK);
    }
    EXPECT_EQ(asicsim_count(), 101u);
    EXPECT_EQ(asicsim_capacity(), 200u);
    for (int i = 0; i < 101; ++i) {
        const AsicsimAddress a = 0x1000 + 2 * static_cast<AsicsimAddress>(200 - i);
        ASSERT_NE(asicsim_find(a), nullptr) << i;
        EXPECT_EQ(asicsim_find(a)->name, "R" + std::to_string(i));
    }
    // R7 was added at 200 - 7 = 193 steps of two bytes above 0x1000. A name that is not found
    // gives address 0.
    EXPECT_EQ(asicsim_find_by_name("R7"), 0x1000u + 2 * 193);
    EXPECT_EQ(asicsim_find_by_name("nothing"), 0u);
}

TEST_F(Asicsim, RegisteringAgainChecksNameAndWidth) {
    ASSERT_EQ(asicsim_register_add(0x20, "REG", ASICSIM_FLAG_8BIT, 0x20, handler_a, 1), ASICSIM_OK);
    EXPECT_EQ(asicsim_find(0x20)->width, 1);
    // Compared as a difference, so reports made by earlier tests do not matter.
    const unsigned long asserts = host::assert_report_count();
    testing::internal::CaptureStdout();
    asicsim_register_add(0x20, "OTHER", ASICSIM_FLAG_16BIT, 0x20, handler_c, 2);
    // Text still in the stdio buffer has to reach the capture before it is read.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Register names don't match.\n"), std::string::npos);
    EXPECT_NE(out.find("Invalid register width.\n"), std::string::npos);
    EXPECT_EQ(host::assert_report_count() - asserts, 2u);
    // The second registration joins the existing record and does not add another one.
    EXPECT_EQ(asicsim_count(), 1u);
}

TEST_F(Asicsim, ChainRunsByMaskAndStops) {
    const AsicsimAddress a = 0x40;
    // The second handler has only the read bit, so a write passes over it and goes from handler_a
    // straight to handler_c.
    asicsim_register_add(a, "CHAIN", ASICSIM_FLAG_16BIT, 0x20 | 0x400, handler_a, 11);
    asicsim_register_add(a, "CHAIN", ASICSIM_FLAG_16BIT, 0x400, handler_stop, 12);
    asicsim_register_add(a, "CHAIN", ASICSIM_FLAG_16BIT, 0x20 | 0x400, handler_c, 13);

    std::uint32_t v = 7;
    EXPECT_EQ(asicsim_access(4, a, &v), 0u);  // write: handler_a, then handler_c
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].handler, 1);
    // The first handler of a chain gets 0 as the previous result; handler_c then gets the 3 that
    // handler_a returned.
    EXPECT_EQ(calls[0].previous, 0u);
    EXPECT_EQ(calls[0].user, 11u);
    EXPECT_EQ(calls[1].handler, 3);
    EXPECT_EQ(calls[1].previous, 3u);

    calls.clear();
    EXPECT_EQ(asicsim_access(8, a, &v), ASICSIM_STOP);  // read: the second handler stops the chain
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].handler, 2);

    calls.clear();
    EXPECT_EQ(asicsim_access(9, a, &v), 0u);  // a type without mask bits runs nothing
    EXPECT_TRUE(calls.empty());

    SimWord user = 0;
    // A handler's user word is looked up by address and function together, so 12 comes back and
    // not the 11 or 13 of its neighbours.
    EXPECT_EQ(asicsim_handler_data_get(a, handler_stop, &user), ASICSIM_OK);
    EXPECT_EQ(user, 12u);
    EXPECT_EQ(asicsim_handler_data_set(a, handler_stop, 99), ASICSIM_OK);
    EXPECT_EQ(asicsim_handler_data_get(a, handler_stop, &user), ASICSIM_OK);
    EXPECT_EQ(user, 99u);
    EXPECT_EQ(asicsim_handler_remove(a, handler_stop), ASICSIM_OK);
    EXPECT_EQ(asicsim_handler_remove(a, handler_stop), ASICSIM_UNKNOWN);
    EXPECT_EQ(asicsim_handler_data_get(0x42, handler_a, &user), ASICSIM_UNKNOWN);

    calls.clear();
    asicsim_access(8, a, &v);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(asicsim_handlers_free(a), ASICSIM_OK);
    calls.clear();
    // With its handlers freed the register still exists, so the access returns 0 and not
    // ASICSIM_UNKNOWN.
    EXPECT_EQ(asicsim_access(8, a, &v), 0u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Asicsim, CommandsWriteAndSwitchTheTrace) {
    const AsicsimAddress a = 0x80;
    asicsim_register_add(a, "CMD", ASICSIM_FLAG_16BIT, 0x20, handler_a, 0);
    // The two-character command runs no handler, while "123" arrives as a write of decimal 123.
    asicsim_command(a, "12", 2);
    EXPECT_TRUE(calls.empty());
    asicsim_command(a, "123", 3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].type, 4u);
    EXPECT_EQ(calls[0].value, 123u);

    asicsim_command(a, "trace on", 8);
    EXPECT_TRUE(asicsim_find(a)->trace);
    EXPECT_EQ(asicsim_find(a)->trace_callback, asicsim_kavo_trace);
    asicsim_command(a, "trace off", 9);
    EXPECT_FALSE(asicsim_find(a)->trace);
    asicsim_command(a, "xyzzy", 5);
    // Still the one call from "123": neither the trace commands nor the unknown word reached the
    // handler.
    EXPECT_EQ(calls.size(), 1u);

    // Setting a callback is enough to trace again, although "trace off" came before. The text is
    // name, type and value.
    EXPECT_EQ(asicsim_trace_set(a, trace_cb), ASICSIM_OK);
    std::uint32_t v = 5;
    asicsim_access(4, a, &v);
    ASSERT_EQ(trace_texts.size(), 1u);
    EXPECT_EQ(trace_texts[0], "CMD:4:5");
    EXPECT_EQ(asicsim_trace_clear(0x82), ASICSIM_UNKNOWN);
}

TEST_F(Asicsim, RegisterPortCarriesTheAddress) {
    const AsicsimAddress a = 0x100;
    asicsim_register_add(a, "BLK.REG[3]", ASICSIM_FLAG_16BIT | ASICSIM_FLAG_PORT, 0x20, handler_a, 0);
    const AsicsimRegister* r = asicsim_find(a);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->port, 0);
    SimWord parameter = 0;
    // The port's hardware parameter is the register's address, which leads from a port back to its
    // register.
    ASSERT_EQ(OSResourceQueryParameter(SIM_RESOURCE_HW, r->port, &parameter), SIM_OK);
    EXPECT_EQ(parameter, a);
    // The runtime never fills an input port: a change reads one zero byte and
    // is ignored.
    asicsim_interrupt(r->port);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
