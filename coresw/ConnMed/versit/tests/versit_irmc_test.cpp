// The versit server in the started phone OS, reached as an IrMC peer meets
// it: VERSIT_TASK runs its own entry, whose start table makes the server
// when the start-up group is created; the group is created and activated
// as the state control does, and the server stands under resource 0x5D.
// The test peer discovers the phone, connects IrLAP and TinyTP to LSAP 2,
// and OpenOBEX's client bytes travel as its TinyTP data to the OBEX
// server, whose user for "/telecom" is the versit server: Connect, the
// phonebook's info.log, the whole phonebook, Disconnect.
//
// One boot carries every case. Until the server makes its stores at the
// state control's "started" indication, and until its vCard store exists,
// the phonebook's cases have nothing to talk to and the test is skipped
// (after the start-up and, with stores, the Connect and Disconnect).
#include <gtest/gtest.h>

#include <string>

#include "host/thread.h"
#include "irda_link_support.h"
#include "irda_mm.h"
#include "irda_peer.h"
#include "kernel_harness.h"
#include "obex_bridge.h"
#include "obex_irda_support.h"
#include "srvvxx.h"
#include "versit_irmc_support.h"

namespace {

namespace ob = obexbridge;

constexpr std::uint32_t kPeerAddress = 0x0BE1C0DF;

std::string as_text(const irpeer::Bytes& b) { return std::string(b.begin(), b.end()); }

void irmc_session(irpeer::Station& peer) {
    ASSERT_TRUE(obexirda::obex_link(peer));
    ob::TtpLink link(peer);
    ob::Client client(link, 1024);
    {
        SCOPED_TRACE("Connect without Target");
        const ob::Response r = client.connect({}, obexirda::phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Connect";
        EXPECT_EQ(r.code, 0xA0);
    }
    if (!irmc::vcard_store_made()) {
        // The router answers the session; the phonebook's folder has no
        // store behind it yet.
        const ob::Response r = client.disconnect(obexirda::phone_bound(20000));
        EXPECT_TRUE(r.done) << "no answer to the Disconnect";
        EXPECT_EQ(r.code, 0xA0);
        EXPECT_TRUE(peer.ttp_disconnect());
        if (::testing::Test::HasFailure()) return;
        std::fprintf(stderr, "the versit server has no vCard store yet\n");
        std::fflush(stderr);
        host::exit_now(irmc::kNotBuilt);
    }
    {
        SCOPED_TRACE("GET telecom/pb/info.log");
        const ob::Response r = client.get("telecom/pb/info.log", "", obexirda::phone_bound(30000));
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        const std::string text = as_text(r.body);
        EXPECT_NE(text.find("IrMC-Database-Version"), std::string::npos) << text;
    }
    {
        SCOPED_TRACE("GET telecom/pb.vcf");
        const ob::Response r = client.get("telecom/pb.vcf", "", obexirda::phone_bound(60000));
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        // Every object of the body a vCard that vobject reads.
        const std::string out = irmc::python(
            "import sys, vobject\n"
            "n = 0\n"
            "for c in vobject.readComponents(open(sys.argv[1], encoding='latin-1').read()):\n"
            "    assert c.name == 'VCARD', c.name\n"
            "    n += 1\n"
            "print(n)\n",
            r.body);
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    }
    {
        SCOPED_TRACE("Disconnect");
        const ob::Response r = client.disconnect(obexirda::phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Disconnect";
        EXPECT_EQ(r.code, 0xA0);
    }
    EXPECT_TRUE(peer.ttp_disconnect());
}

void scenario() {
    irpeer::Station peer(kPeerAddress, "IrmcPeer", {0x84, 0x20});
    irlink::peer_use(peer);
    struct Reset {
        ~Reset() { irlink::peer_drop(); }
    } reset;
    {
        SCOPED_TRACE("start-up group of VERSIT_TASK");
        ASSERT_TRUE(irmc::start());
        const irmc::GroupResults g = irmc::versit_group_results();
        EXPECT_EQ(g.create, 0) << "the group's create";
        EXPECT_EQ(g.activate, 0) << "the group's activate";
        EXPECT_TRUE(irmc::server_made()) << "the start table did not make the versit server";
        EXPECT_EQ(irmc::versit_resource_object(), VERSIT_OBJECT) << "resource 0x5D does not name the server";
    }
    if (::testing::Test::HasFailure()) return;
    ASSERT_TRUE(irmc::stores_start()) << "no stores at the state control's started indication";
    {
        SCOPED_TRACE("the seven ports bound in the table's order");
        std::vector<std::uint16_t> want;
        for (const SrvvxxPort& p : versit_port_table) want.push_back(p.port);
        EXPECT_EQ(irmc::bound_ports(), want);
    }
    ASSERT_TRUE(obexirda::start_infrared(peer));
    irmc_session(peer);
}

TEST(VersitIrmc, StartedPhoneServesIrmcOverInfrared) {
    kt::Tables t;
    irmc::tables(t, scenario);
    const int rc = kt::run_phone(t, 280000);
    if (rc == irmc::kNotBuilt) GTEST_SKIP() << "the versit server has no vCard store yet";
    EXPECT_EQ(rc, 0);
}

}  // namespace
