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

// A GET of the root folder's listing built with the harness's Name and Type
// reaches the root handler: accepted, then the whole listing in one answer.
void RootListing() {
    vsh::start();
    vsh::start_stores();
    std::vector<vsh::Item> items = vsh::name_items("/telecom");
    items.push_back(vsh::type_item("x-obex/folder-listing"));
    vsh::obex(vsh::obex_std(0x1B, 1, items));
    const vsh::ObexSent accepted = vsh::obex_next(0x1C);
    EXPECT_EQ(accepted.head[2], 1);
    vsh::obex(vsh::obex_std(0x1D, 1));
    const vsh::ObexSent data = vsh::obex_next(0x1E);
    EXPECT_EQ(data.head[2], 1);
    const vsh::Item* body = data.find(0x49) ? data.find(0x49) : data.find(0x48);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->value.size(), 319u);
}
TEST(VersitHarnessServer, RootListing) { EXPECT_EQ(vsh::run(RootListing), 0); }

}  // namespace
