// The SIM card server's start as the phone makes it: the server's create
// function with the services in their slots and the GSM library's home PLMN
// source named; the name services as the network server asks them, read
// from the raw service table the card's start-up keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gsm_lib.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_server.h"
#include "sim_start.h"
#include "srv_harness.h"
#include "upl_files.h"

namespace sim_start_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

class SimStart : public srvt::SrvTest {
protected:
    void TearDown() override {
        gsm_home_plmn_source_set(nullptr);
        SrvTest::TearDown();
    }
};

// Each request reaches the service of its function: the card data, code,
// common and plain services answer it with the route's answer id, only the
// plain one as unknown.
TEST_F(SimStart, TheCreateFunctionInstallsTheServicesAndNamesTheHomePlmnSource) {
    gsm_home_plmn_source_set(nullptr);
    const std::uint8_t home[3] = {0x62, 0xF2, 0x20};
    const std::uint8_t imsi[9] = {0x08, 0x29, 0x26, 0x20, 0x21, 0x43, 0x65, 0x87, 0x09};  // 262 02 ...
    sim_cache_fill(sim_cache_record()->items.imsi, imsi, sizeof imsi, SIM_VA_IMSI, 0);
    EXPECT_EQ(gsm_plmn_is_home(home), 0) << "no source before the server's start";

    SIM_Server_create(SIM_SRV_OBJECT);
    server = sim_srv_server();
    EXPECT_EQ(gsm_plmn_is_home(home), 1) << "the data cache's home PLMN";
    Event(SIM_EVT_INIT, UI_SIM_INIT_OK);
    Message(0x15, {0, 0xC0, 0, 4});
    ASSERT_EQ(server->state, SIM_SRV_STATE_READY);

    struct Case {
        const char* service;
        Bytes request;
        std::uint8_t answer_id;
        bool plain;
    };
    const Case cases[] = {
        {"SimImsi", {1, 0x1D, 0x2D, 0}, 0x1E, false},
        {"PINCodeReq", {2, 0x09, 0x01, 0}, 0x0A, false},
        {"CommonPCN", {3, 0x33, 0x3E, 0}, 0x34, false},
        {"SimPlmn", {4, 0x33, 0x13, 0}, 0x34, false},
        {"APDU", {5, 0xBE, 0x51, 0}, 0xBF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        Request(c.request);
        const Bytes reply = NextReply();
        ASSERT_GE(reply.size(), 4u);
        EXPECT_EQ(reply[0], c.request[0]);
        EXPECT_EQ(reply[1], c.answer_id);
        EXPECT_EQ(reply[3] == SIM_SRV_STATUS_UNKNOWN, c.plain) << "status " << int(reply[3]);
    }
}

// Services 51 (PLMN network name) and 52 (operator PLMN list) from the raw
// service table: both allocated and activated, within the bytes read.
TEST(SimNameServices, ServicesFiftyOneAndFiftyTwoOfTheRawServiceTable) {
    struct Case {
        const char* name;
        Bytes table;
        int available;
    };
    const Bytes twelve(12, 0xFF);
    const auto with = [&](std::uint8_t byte13) {
        Bytes b = twelve;
        b.push_back(byte13);
        return b;
    };
    const Case cases[] = {
        {"12 bytes read: services 1 to 48 only", twelve, 0},
        {"13 bytes, 51 and 52 allocated and activated", with(0xF0), 1},
        {"51 alone", with(0x30), 0},
        {"52 alone", with(0xC0), 0},
        {"both allocated, not activated", with(0x50), 0},
        {"both activated, not allocated", with(0xA0), 0},
        {"49 and 50 only", with(0x0F), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        upl_files_reset();
        ASSERT_TRUE(upl_ef_parse(0x6F38, c.table.data(), c.table.size()));
        EXPECT_EQ(sim_name_services_available(), c.available);
    }
    upl_files_reset();
    EXPECT_EQ(sim_name_services_available(), 0) << "no service table read";
}

}  // namespace

}  // namespace sim_start_test
