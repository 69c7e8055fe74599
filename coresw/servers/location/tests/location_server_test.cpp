// The location server in a server task; the test's network server (object
// 0x4F, resource 0x0A) sends it locate requests and answers its measurement
// and stop requests, the test's monitor (0x38) takes the counter updates.
#include <gtest/gtest.h>

#include "location_server.h"
#include "server_scenario.h"

namespace {

using srvt::Bytes;
using srvt::kMonitor;
using srvt::kNetwork;

const CM_StartEntry kStart[] = {{LOCATION_SERVER_OBJECT, 1, LocationServer_create}, {0, 0, nullptr}};

// A positioning instruction: method flags, exponent n, bytes 8 and 9.
Bytes instruction(std::uint8_t n, std::uint8_t flag4 = 0, std::uint8_t flag5 = 0) {
    return {0x05, 0x2A, 0, 10, flag4, flag5, n, 0, 0xAA, 0xBB};
}
// A request-side assistance sub-block (16-bit id) and its network form.
Bytes assist(std::uint16_t id, std::uint8_t fill) {
    return {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 6, fill, fill};
}
Bytes net_block(std::uint8_t id, std::uint8_t fill) { return {id, 0, 0, 6, fill, fill}; }

Bytes message(std::uint8_t tid, std::uint8_t id, std::initializer_list<Bytes> blocks) {
    Bytes b = {tid, id, 0, static_cast<std::uint8_t>(blocks.size())};
    for (const Bytes& s : blocks) b.insert(b.end(), s.begin(), s.end());
    return b;
}
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void locate(const Bytes& request) { srvt::send(ZN_LOCATION, request, kNetwork); }
void from_network(const Bytes& m) { srvt::send(ZN_LOCATION, m, kNetwork, LS_NETWORK_RESOURCE); }

Bytes counter(std::uint16_t id) {
    return {0, 0x0E, 0x61, 1, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 8, 0, 0, 1, 0, 0};
}

// The next message to the network server: its key and bytes.
Bytes to_network(std::uint16_t key) {
    const srvt::Got g = srvt::next_to(kNetwork);
    EXPECT_EQ(g.key, key);
    EXPECT_EQ(g.from, LOCATION_SERVER_OBJECT);
    return g.bytes;
}
Bytes counted() {
    const srvt::Got g = srvt::next_to(kMonitor);
    EXPECT_EQ(g.key, 0x380E);
    return g.bytes;
}
Bytes error(std::uint8_t tid, std::uint8_t cause) { return {tid, 0x45, 0, 1, 0x05, 0x29, 0, 8, cause, 0, 0, 0}; }

void script() {
    // n = 3 with three kept assistance sub-blocks: byte 3 is 8 and the
    // three kept sub-blocks follow.
    from_network(message(1, LS_NET_ASSISTANCE_NTF, {net_block(31, 1), net_block(32, 2), net_block(33, 3)}));
    locate(message(5, LS_GSM_LOCATE_REQ, {instruction(3)}));
    EXPECT_EQ(to_network(0x0A2D), cat(cat(cat(Bytes{5, 0x2D, 0, 8, 0xAA, 0xBB, 0, 3}, net_block(31, 1)),
                                          net_block(32, 2)), net_block(33, 3)));
    EXPECT_EQ(counted(), counter(LS_COUNT_REQUESTS));
    EXPECT_EQ(ls_view().eotd_state, LS_EOTD_RUNNING);
    // Its results, each id widened.
    from_network(message(5, LS_NET_MEAS_RESP, {{0x23, 0, 0, 6, 1, 2}, {0x25, 0, 0, 5, 9}}));
    EXPECT_EQ(to_network(0x5445), (Bytes{5, 0x45, 0, 2, 0x05, 0x24, 0, 6, 1, 2, 0x05, 0x26, 0, 5, 9}));
    EXPECT_EQ(counted(), counter(LS_COUNT_RESULTS));
    EXPECT_EQ(ls_view().eotd_state, LS_EOTD_IDLE);

    // The kept data went with the first request: n = 8 gives 0 and only the
    // request's own sub-block (as 32). Error information is counted and
    // still answered with all sub-blocks.
    locate(message(6, LS_GSM_LOCATE_REQ, {assist(LS_SB_GSM_EOTD_MEAS_ASTNC, 7), instruction(8)}));
    EXPECT_EQ(to_network(0x0A2D), cat(Bytes{6, 0x2D, 0, 0, 0xAA, 0xBB, 0, 1}, net_block(32, 7)));
    EXPECT_EQ(counted(), counter(LS_COUNT_REQUESTS));
    from_network(message(6, LS_NET_MEAS_RESP, {{0x28, 0, 0, 8, 1, 0, 0, 0}, {0x24, 0, 0, 4}}));
    EXPECT_EQ(to_network(0x5445), (Bytes{6, 0x45, 0, 2, 0x05, 0x29, 0, 8, 1, 0, 0, 0, 0x05, 0x25, 0, 4}));
    EXPECT_EQ(counted(), counter(LS_COUNT_ERRORS));

    // Sub-block 32 from the request, 31 from the kept data, not a second 32.
    from_network(message(2, LS_NET_ASSISTANCE_NTF, {net_block(31, 4), net_block(32, 5)}));
    locate(message(7, LS_GSM_LOCATE_REQ, {assist(LS_SB_GSM_EOTD_MEAS_ASTNC, 6), instruction(0)}));
    EXPECT_EQ(to_network(0x0A2D), cat(cat(Bytes{7, 0x2D, 0, 1, 0xAA, 0xBB, 0, 2}, net_block(32, 6)), net_block(31, 4)));
    EXPECT_EQ(counted(), counter(LS_COUNT_REQUESTS));
    from_network(message(7, LS_NET_MEAS_RESP, {}));
    EXPECT_EQ(to_network(0x5445), (Bytes{7, 0x45, 0, 0}));
    EXPECT_EQ(counted(), counter(LS_COUNT_RESULTS));

    // Kept data is unused once its lifetime (shortened to 20 ticks) is over.
    ls_assistance_ticks_set(20);
    {
        // The clock stands still until the data is seen kept.
        kt::ClockHold hold;
        from_network(message(3, LS_NET_ASSISTANCE_NTF, {net_block(33, 8)}));
        EXPECT_TRUE(ls_view().assistance_kept);
    }
    srvt::wait_ticks(40);
    EXPECT_FALSE(ls_view().assistance_kept);
    locate(message(8, LS_GSM_LOCATE_REQ, {instruction(1)}));
    EXPECT_EQ(to_network(0x0A2D), (Bytes{8, 0x2D, 0, 2, 0xAA, 0xBB, 0, 0}));
    EXPECT_EQ(counted(), counter(LS_COUNT_REQUESTS));
    from_network(message(8, LS_NET_MEAS_RESP, {}));
    EXPECT_EQ(to_network(0x5445), (Bytes{8, 0x45, 0, 0}));
    EXPECT_EQ(counted(), counter(LS_COUNT_RESULTS));
    ls_assistance_ticks_set(0);

    // Stop and replace: A runs; B stops it; C replaces B (cause 0xFF with
    // B's transaction); the stop and A's results come; C runs.
    locate(message(20, LS_GSM_LOCATE_REQ, {instruction(0)}));
    EXPECT_EQ(to_network(0x0A2D)[0], 20);
    EXPECT_EQ(counted(), counter(LS_COUNT_REQUESTS));
    locate(message(21, LS_GSM_LOCATE_REQ, {instruction(0)}));
    EXPECT_EQ(to_network(0x0A2F), (Bytes{20, 0x2F, 0, 0}));
    EXPECT_EQ(counted(), counter(LS_COUNT_REQUESTS));
    EXPECT_EQ(ls_view().stop_state, LS_STOP_OUT);
    locate(message(22, LS_GSM_LOCATE_REQ, {instruction(0)}));
    EXPECT_EQ(to_network(0x5445), error(21, 0xFF));
    EXPECT_EQ(counted(), counter(LS_COUNT_REQUESTS));
    EXPECT_EQ(counted(), counter(LS_COUNT_ERRORS));
    from_network({20, LS_NET_STOP_RESP, 0, 0});
    EXPECT_EQ(ls_view().stop_state, LS_STOP_CONFIRMED);
    from_network(message(20, LS_NET_MEAS_RESP, {{0x24, 0, 0, 4}}));
    EXPECT_EQ(to_network(0x5445), (Bytes{20, 0x45, 0, 1, 0x05, 0x25, 0, 4}));
    EXPECT_EQ(counted(), counter(LS_COUNT_RESULTS));
    EXPECT_EQ(to_network(0x0A2D), (Bytes{22, 0x2D, 0, 1, 0xAA, 0xBB, 0, 0}));
    EXPECT_EQ(ls_view().stop_state, LS_STOP_NONE);
    EXPECT_EQ(ls_view().eotd_state, LS_EOTD_RUNNING);
    from_network(message(22, LS_NET_MEAS_RESP, {}));
    EXPECT_EQ(to_network(0x5445), (Bytes{22, 0x45, 0, 0}));
    EXPECT_EQ(counted(), counter(LS_COUNT_RESULTS));

    // Requests answered at once, nothing sent to the network.
    const struct {
        const char* name;
        Bytes request;
        Bytes reply;
    } cases[] = {
        {"no positioning instruction", message(30, LS_GSM_LOCATE_REQ, {assist(LS_SB_GSM_EOTD_REF_BTS_ASTNC, 1)}),
         error(30, 0)},
        {"method flag in byte 4", message(31, LS_GSM_LOCATE_REQ, {instruction(0, 1, 0)}), error(31, 7)},
        {"method flag in byte 5", message(32, LS_GSM_LOCATE_REQ, {instruction(0, 0, 1)}), error(32, 7)},
        {"a count past the payload", {33, 0x44, 0, 2, 0x05, 0x2A, 0, 10, 0, 0, 0, 0, 0xAA, 0xBB}, error(33, 0)},
        {"a sub-block longer than the payload", {34, 0x44, 0, 1, 0x05, 0x2A, 0, 20, 0, 0, 0, 0, 0xAA, 0xBB},
         error(34, 0)},
        {"an instruction too short for its bytes", {35, 0x44, 0, 1, 0x05, 0x2A, 0, 6, 0, 0}, error(35, 0)},
        {"no count", {36, 0x44}, error(36, 0)},
    };
    for (const auto& c : cases) {
        locate(c.request);
        EXPECT_EQ(to_network(0x5445), c.reply) << c.name;
    }
    // Traced only, then the not-identified answer to anything else.
    from_network({40, LS_NET_LOCATION_IND, 0, 0});
    srvt::send(ZN_LOCATION, {41, 0xF0, 0x02}, srvt::kClient, 0x32);
    srvt::send(ZN_LOCATION, {42, 0x01, 0x00}, srvt::kClient, 0x32);
    srvt::send(ZN_LOCATION, {43, 0x77, 0x05});
    const srvt::Got g = srvt::next_to(srvt::kClient);
    EXPECT_EQ(g.key, 0x54F0);
    EXPECT_EQ(g.bytes, (Bytes{43, 0xF0, 0x01, 0x77, 0, 0x05, 0, 0}));
    EXPECT_TRUE(srvt::pending().empty());
    EXPECT_EQ(ls_view().method_count, 1);
    EXPECT_EQ(ls_view().methods[0].method, LS_MS_ASSISTED_EOTD);
}

TEST(LocationServer, LocateRequestsThroughATestNetworkServer) { EXPECT_EQ(srvt::run(kStart, script), 0); }

TEST(LocationServer, MethodTableHoldsThreeWithTheirLocationTypes) {
    ls_construct();
    const struct {
        std::uint8_t method, type, state, result;
    } cases[] = {{1, 1, 2, 0}, {1, 0, 2, 1}, {2, 0, 1, 1}, {3, 1, 1, 1}, {4, 0, 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(ls_method_update(c.method, c.type, c.state), c.result) << +c.method;
    EXPECT_EQ(ls_method_remove(1), 1);
    const LocationView v = ls_view();
    ASSERT_EQ(v.method_count, 2);
    EXPECT_EQ(v.methods[0].method, 3);  // the last moved into the slot
    EXPECT_EQ(v.methods[1].method, 2);
    EXPECT_EQ(ls_method_remove(1), 0);
    ls_finalise();
    EXPECT_EQ(ls_view().method_count, 0);
}

}  // namespace
