// The card reader server in a server task, asked by a client of another task
// through the framework.
#include <gtest/gtest.h>

#include "cardread_server.h"
#include "server_scenario.h"

namespace {

using srvt::Bytes;

const CM_StartEntry kStart[] = {{CARDREAD_SERVER_OBJECT, 1, cardread_create}, {0, 0, nullptr}};

void script() {
    // The 0x4F answer is 264 bytes whatever the request's length.
    Bytes o(264, 0);
    o[0] = 3;
    o[1] = 0xBF;
    o[2] = 0x4F;
    o[3] = 0x41;
    const struct {
        const char* name;
        Bytes request;
        Bytes reply;  // empty: none
    } cases[] = {
        {"service Q", {7, 0xBE, 0x51}, {7, 0xBF, 0x51, 0x42, 0x99}},
        {"service P with more bytes", {5, 0xBE, 0x50, 1, 2, 3, 4, 5, 6}, {5, 0xBF, 0x50, 0x41, 0, 0, 0, 0}},
        {"service O", {3, 0xBE, 0x4F}, o},
        {"service 0x52", {9, 0xBE, 0x52}, {}},
        {"key 0x4C01", {10, 0x01, 0x51}, {}},
        {"a request without a service type", {11, 0xBE}, {}},
    };
    for (const auto& c : cases) {
        srvt::send(CARDREAD_SERVER_RESOURCE, c.request);
        if (c.reply.empty()) continue;
        const srvt::Got g = srvt::next();
        EXPECT_EQ(g.key, CARDREAD_SERVER_RESOURCE << 8 | 0xBF) << c.name;
        EXPECT_EQ(g.from, CARDREAD_SERVER_OBJECT) << c.name;
        EXPECT_EQ(g.bytes, c.reply) << c.name;
    }
    // The ones without a reply came in between and got none; every request
    // is freed.
    const std::uint32_t before = srvt::live_blocks();
    srvt::send(CARDREAD_SERVER_RESOURCE, {11, 0xBE, 0x52});
    srvt::send(CARDREAD_SERVER_RESOURCE, {12, 0xBE, 0x51});
    EXPECT_EQ(srvt::next().bytes, (Bytes{12, 0xBF, 0x51, 0x42, 0x99}));
    EXPECT_TRUE(srvt::pending().empty());
    EXPECT_EQ(srvt::live_blocks(), before);
}

TEST(CardReaderServer, FixedAnswersPerServiceTypeAndNoneForTheRest) { EXPECT_EQ(srvt::run(kStart, script), 0); }

}  // namespace
