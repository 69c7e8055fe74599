// OpenOBEX against the phone's OBEX server over the real infrared stack, in
// one boot of the phone OS: the link layer, the stack's tasks, the IrDA
// media module, OBEX_TASK with the server, the info server in CORE_LO_TASK
// and a test task with a local OBEX user that answers what is named under
// /telecom. The test peer discovers the phone, connects IrLAP and TinyTP to
// LSAP 2, and OpenOBEX's client bytes travel as its TinyTP data: Connect
// with the folder-browsing Target, the root folder listing that nobody
// answers, the capability and device information objects, SetPath down and
// up, a Put of 5 KiB to the user, a Put named "../x", Disconnect.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "irda_link_support.h"
#include "irda_mm.h"
#include "irda_peer.h"
#include "irda_scenario_support.h"
#include "kernel_harness.h"
#include "obex_bridge.h"
#include "obex_irda_support.h"
#include "os_hw.h"

namespace {

using irpeer::Bytes;
namespace ob = obexbridge;
using namespace obexirda;

constexpr std::uint32_t kPeerAddress = 0x0BE1C0DE;

// Python's XML parser on `text`: the root's tag, then one line per asked
// path (ElementTree's findall) with the elements' `attr` (or their text).
std::string python_xml(const Bytes& text, const std::string& query) {
    char path[] = "/tmp/obex_xml_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "no temp file";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) return "not written";
    const std::string cmd = "python3 -c \"import sys, xml.etree.ElementTree as E\n"
                            "r = E.parse(sys.argv[1]).getroot()\n"
                            "print(r.tag)\n" +
                            query + "\" " + path + " 2>&1";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
    }
    std::remove(path);
    return out;
}

std::string line_of(const std::string& text, unsigned index) {
    std::size_t at = 0;
    for (unsigned i = 0; i < index; ++i) {
        at = text.find('\n', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    const std::size_t end = text.find('\n', at);
    return end == std::string::npos ? std::string{} : text.substr(at, end - at);
}

std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

void obex_session(irpeer::Station& peer, const std::string& version_text, const std::string& serial) {
    ASSERT_TRUE(obex_link(peer));

    ob::TtpLink link(peer);
    ob::Client client(link, 1024);

    {
        SCOPED_TRACE("Connect with the folder-browsing Target");
        const std::size_t before = seen().size();
        const ob::Response r = client.connect(ob::kFolderBrowsing, phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Connect";
        EXPECT_EQ(r.code, 0xA0);
        const ob::Header* who = r.find(0x4A);
        ASSERT_NE(who, nullptr) << "no Who";
        EXPECT_EQ(who->bytes, ob::kFolderBrowsing);
        const ob::Header* id = r.find(0xCB);
        ASSERT_NE(id, nullptr) << "no Connection Id";
        EXPECT_NE(id->u32, 0u);
        // The user was told, with the service code of kind 0 (20).
        const auto ind = wait_seen(0x3604, before, 1000);
        ASSERT_TRUE(ind);
        EXPECT_EQ(ind->payload[3], 20);
        // The Connection Id is the session's id.
        EXPECT_EQ(id->u32, ind->payload[2]);
    }
    {
        SCOPED_TRACE("root folder listing, nobody answering");
        const std::size_t before = seen().size();
        const ob::Response r = client.get("", "x-obex/folder-listing", phone_bound(20000));
        const std::uint32_t answered = os_hw_time_ms_get();
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        // The user saw the Get and did not answer; the listing came 50
        // ticks (250 ms) after.
        const auto ind = wait_seen(0x361B, before, 1000);
        ASSERT_TRUE(ind) << "the user was not asked";
        EXPECT_GE(answered - ind->at_ms, 250u);
        EXPECT_EQ(r.body.size(), 188u);
        const std::string xml = python_xml(r.body, "for f in r.findall('folder'): print(f.get('name'), f.get('user-perm'))");
        EXPECT_EQ(xml, "folder-listing\ntelecom R\n");
    }
    const std::string version = line_of(version_text, 0).substr(0, 19);
    const std::string model = line_of(version_text, 2).substr(0, 7);
    // Something to compare: the info server's texts are not empty.
    ASSERT_FALSE(version.empty());
    ASSERT_FALSE(model.empty());
    ASSERT_FALSE(serial.empty());
    {
        SCOPED_TRACE("capability object");
        const ob::Response r = client.get("", "x-obex/capability", phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        const std::string xml =
            python_xml(r.body, "g = r.find('General')\nprint(g.findtext('Model'))\nprint(g.findtext('SN'))\n"
                              "print(g.find('SW').get('Version'))");
        EXPECT_EQ(xml, "Capability\n" + model + "\n" + serial + "\n" + version + "\n") << as_text(r.body);
    }
    {
        SCOPED_TRACE("device information");
        const ob::Response r = client.get("/telecom/devinfo.txt", "", phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        const std::string text = as_text(r.body);
        EXPECT_NE(text.find("MANU:Velto\r\nMOD:" + model + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\r\nSW-VERSION:" + version + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\r\nSN:" + serial + "\r\n"), std::string::npos) << text;
    }
    {
        SCOPED_TRACE("SetPath down and back up");
        std::size_t before = seen().size();
        ob::Response r = client.setpath("telecom", true, 0x02, phone_bound(20000));
        ASSERT_TRUE(r.done);
        EXPECT_EQ(r.code, 0xA0);
        const auto ind = wait_seen(0x3624, before, 1000);
        ASSERT_TRUE(ind) << "the user was not asked";
        EXPECT_EQ(name_of(items_of(ind->payload, 8)), "/telecom");
        // Back up: the user is asked for the root and does not answer; the
        // server takes the root after 50 ticks (250 ms).
        before = seen().size();
        r = client.setpath("", false, 0x03, phone_bound(20000));
        const std::uint32_t answered = os_hw_time_ms_get();
        ASSERT_TRUE(r.done);
        EXPECT_EQ(r.code, 0xA0);
        const auto up = wait_seen(0x3624, before, 1000);
        ASSERT_TRUE(up) << "the user was not asked";
        EXPECT_EQ(name_of(items_of(up->payload, 8)), "/");
        EXPECT_GE(answered - up->at_ms, 250u);
    }
    {
        SCOPED_TRACE("Put of 5 KiB to the user");
        Bytes body(5 * 1024);
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>('a' + i % 23);
        put_body_clear();
        const std::size_t before = seen().size();
        const ob::Response r = client.put("/telecom/note.txt", "text/plain", body, phone_bound(60000));
        ASSERT_TRUE(r.done) << "no answer to the Put";
        EXPECT_EQ(r.code, 0xA0);
        unsigned puts = 0, data = 0, last = 0;
        const auto all = seen();
        for (std::size_t i = before; i < all.size(); ++i) {
            const Seen& s = all[i];
            if (s.key == 0x3611) {
                ++puts;
                EXPECT_EQ(name_of(items_of(s.payload, 8)), "/telecom/note.txt");
                EXPECT_EQ(data, 0u) << "put data before the put indication";
            }
            if (s.key == 0x3613) {
                ++data;
                last = s.payload[3];
            }
        }
        EXPECT_EQ(puts, 1u);
        EXPECT_GE(data, 5u) << "5 KiB in packets of at most 1024 bytes";
        EXPECT_EQ(last, 1u) << "the last part not marked";
        EXPECT_EQ(put_body(), body);
    }
    {
        SCOPED_TRACE("Put named ../x");
        const std::size_t before = seen().size();
        const ob::Response r = client.put("../x", "text/plain", Bytes(10, 'x'), phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Put";
        EXPECT_EQ(r.code, 0xC3);
        EXPECT_FALSE(wait_seen(0x3611, before, 1)) << "the user saw the climbing name";
    }
    {
        SCOPED_TRACE("Disconnect");
        const std::size_t before = seen().size();
        const ob::Response r = client.disconnect(phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Disconnect";
        EXPECT_EQ(r.code, 0xA0);
        EXPECT_TRUE(wait_seen(0x360A, before, 1000)) << "the user was not told";
    }
    EXPECT_TRUE(peer.ttp_disconnect());
    EXPECT_TRUE(irlink::wait_polling([] { return irlink::slot().state == IRDA_SLOT_FREE; }));
}

void scenario() {
    irpeer::Station peer(kPeerAddress, "ObexPeer", {0x84, 0x20});
    irlink::peer_use(peer);
    struct Reset {
        ~Reset() { irlink::peer_drop(); }
    } reset;
    ASSERT_TRUE(start());
    // What the info server gives, asked as the OBEX server asks it.
    const std::string version_text = info_version_text();
    const std::string serial = info_serial_text();
    ASSERT_TRUE(start_infrared(peer));
    obex_session(peer, version_text, serial);
}

TEST(ObexIrdaScenario, OpenObexClientAgainstThePhoneOverTheInfraredStack) {
    kt::Tables t;
    obexirda::tables(t, scenario);
    EXPECT_EQ(kt::run_phone(t, 280000), 0);
}

}  // namespace
