// The harness with the real versit server: the stores' start binds the
// seven ports one after another in the port table's order, and the server
// answers the application's version query.
#include "versit_harness.h"

#include <cstring>

#include "srvvxx.h"

namespace {

using vsh::Who;

// Every port bound, in table order; nothing more is asked afterwards.
void AllPortsBound() {
    vsh::start();
    vsh::start_stores(7);
    const auto ports = vsh::bind_ports();
    ASSERT_EQ(ports.size(), SRVVXX_PORTS);
    for (unsigned i = 0; i < SRVVXX_PORTS; ++i) EXPECT_EQ(ports[i], versit_port_table[i].port) << "index " << i;
    vsh::settle();
    EXPECT_FALSE(vsh::take_key(Who::Wdp, 0x2601, 0));
}
TEST(VersitHarnessServer, AllPortsBound) { EXPECT_EQ(vsh::run(AllPortsBound), 0); }

// A refused bind (the fourth here) ends the binding.
void RefusedBindStops() {
    vsh::start();
    vsh::start_stores(3);
    const auto ports = vsh::bind_ports();
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[3], versit_port_table[3].port);
    vsh::settle();
    EXPECT_FALSE(vsh::take_key(Who::Wdp, 0x2601, 0));
}
TEST(VersitHarnessServer, RefusedBindStops) { EXPECT_EQ(vsh::run(RefusedBindStops), 0); }

// The version query of the application reaches the server through the
// harness and its answer comes back to the application alone.
void VersionAnswered() {
    vsh::start();
    vsh::app_send({0x21, 0xF0, 2});
    const auto r = vsh::take_key(Who::App, 0x5DF0);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->indication);
    ASSERT_EQ(r->payload.size(), 137u);
    EXPECT_EQ(r->payload[0], 0x21);
    EXPECT_EQ(r->payload[2], 3);
    EXPECT_EQ(r->payload[9], 41);
    EXPECT_EQ(std::memcmp(r->payload.data() + 10, srvvxx_banner, 41), 0);
    vsh::settle();
    for (Who w : {Who::Obex, Who::Wdp, Who::Phonebook, Who::Calendar, Who::Time, Who::State})
        EXPECT_TRUE(vsh::received(w).empty());
}
TEST(VersitHarnessServer, VersionAnswered) { EXPECT_EQ(vsh::run(VersionAnswered), 0); }

}  // namespace
