// Received message routing's tests of a TPDU: SIM data download, the
// application port header elements and the smart messaging text header
// "//SCK", the message codes, code matching of registrations and the
// matching of registered originator addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sms_server_rx_tpdu.h"
#include "sms_srv_internal.h"

namespace {

using rxt::Bytes;

std::uint8_t PortTest(const Bytes& tpdu, std::uint8_t mode) {
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[tpdu.empty() ? 1 : tpdu.size()]);
    if (!tpdu.empty()) std::memcpy(exact.get(), tpdu.data(), tpdu.size());
    return sms_srv_port_test(tpdu.size(), exact.get(), mode);
}

std::uint8_t Ports(const rxt::Deliver& d) { return PortTest(rxt::Tpdu(d), SMS_SRV_PORT_TEST_PORTS); }

TEST(SmsSrvPortTest, SmartMessagingTextHeader) {
    const struct {
        const char* text;
        bool port;
    } cases[] = {
        {"//SCK5F rest", true},
        {"//SCK5FG rest", false},
        {"//SCK5F", false},
        {"//SCK0123456789 x", true},
        {"//SCK0123456789", false},
        {"//SCK012345678 x", false},
        {"//SCKLabcd x", true},
        {"//SCKL158A0000 x", false},
        {"//SCKL158A000000000A x", true},
        {"//SCKL12G4 x", false},
        {"//sck5F x", false},
        {"/SCK5F x", false},
        {"//SCK", false},
        {"Hello", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Ports(rxt::TextDeliver(c.text)), c.port ? 38 : 0) << c.text;
    // Behind a concatenation header, after its fill bits.
    EXPECT_EQ(Ports(rxt::HeaderTextDeliver({0x00, 0x03, 0x07, 0x02, 0x01}, "//SCK5F x")), 38);
    EXPECT_EQ(Ports(rxt::HeaderTextDeliver({0x00, 0x03, 0x07, 0x02, 0x01}, "//SCK5FG")), 0);
    // In 8-bit data the same bytes are no text header.
    EXPECT_EQ(Ports(rxt::OctetDeliver({}, rxt::Text("//SCK5F x"))), 0);
    // A header that does not fit the user data: no text is read behind it.
    rxt::Deliver unfit = rxt::HeaderTextDeliver({0x00, 0x03, 0x07, 0x02, 0x01}, "//SCK5F x");
    unfit.udl = 6;  // 6 septets: fewer bits than the header's 48
    EXPECT_EQ(Ports(unfit), 0);
}

TEST(SmsSrvPortTest, ApplicationPortElements) {
    const struct {
        const char* what;
        Bytes elements;
        bool port;
    } cases[] = {
        {"16-bit ports", {0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}, true},
        {"8-bit ports", {0x04, 0x02, 0xF5, 0xF5}, true},
        {"element 9", {0x09, 0x01, 0x00}, true},
        {"concatenation only", {0x00, 0x03, 0x07, 0x02, 0x01}, false},
        {"concatenation, then ports", {0x00, 0x03, 0x07, 0x02, 0x01, 0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}, true},
        {"port element passing the header", {0x00, 0x03, 0x07, 0x02, 0x01, 0x05, 0x09, 0x0B}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ports(rxt::OctetDeliver(c.elements, {1, 2, 3})), c.port ? 38 : 0) << c.what;
        EXPECT_EQ(Ports(rxt::HeaderTextDeliver(c.elements, "no header here")), c.port ? 38 : 0) << c.what << ", 7-bit";
    }
    // The header without UDHI is user data.
    rxt::Deliver no_udhi = rxt::OctetDeliver({0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}, {1});
    no_udhi.first &= ~0x40;
    EXPECT_EQ(Ports(no_udhi), 0);
    // UDHL beyond TP-UDL.
    rxt::Deliver unfit = rxt::OctetDeliver({0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}, {});
    unfit.udl = 6;
    EXPECT_EQ(Ports(unfit), 0);
    // No user data at all.
    rxt::Deliver none;
    none.first |= 0x40;
    EXPECT_EQ(Ports(none), 0);
}

TEST(SmsSrvPortTest, StatusReportUserData) {
    rxt::Report r;
    r.pi = {0x06};
    r.dcs = 0x00;
    r.udl = 9;
    r.ud = rxt::Pack(rxt::Text("//SCK5F x"));
    EXPECT_EQ(PortTest(rxt::Tpdu(r), SMS_SRV_PORT_TEST_PORTS), 38);
    // Without TP-DCS indicated the user data are not looked at.
    rxt::Report no_dcs = r;
    no_dcs.pi = {0x04};
    EXPECT_EQ(PortTest(rxt::Tpdu(no_dcs), SMS_SRV_PORT_TEST_PORTS), 0);
    rxt::Report ports;
    ports.first |= 0x40;
    ports.pi = {0x06};
    ports.dcs = 0x04;
    ports.ud = {0x06, 0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0, 0x99};
    ports.udl = static_cast<std::uint8_t>(ports.ud.size());
    EXPECT_EQ(PortTest(rxt::Tpdu(ports), SMS_SRV_PORT_TEST_PORTS), 38);
}

TEST(SmsSrvPortTest, SimDataDownload) {
    auto download = [](std::uint8_t pid, std::uint8_t dcs) {
        rxt::Deliver d = rxt::OctetDeliver({}, {0xD1, 0x02, 0x03});
        d.pid = pid;
        d.dcs = dcs;
        return PortTest(rxt::Tpdu(d), SMS_SRV_PORT_TEST_DOWNLOAD);
    };
    EXPECT_EQ(download(0x7F, 0x16), 9);
    EXPECT_EQ(download(0x7F, 0xF6), 9);
    EXPECT_EQ(download(0x7F, 0x12), 9);
    EXPECT_EQ(download(0x7F, 0xF2), 9);
    EXPECT_EQ(download(0x7F, 0x11), 0);
    EXPECT_EQ(download(0x7F, 0x04), 0);
    EXPECT_EQ(download(0x7E, 0x16), 0);
    rxt::Report r;
    r.pi = {0x01};
    r.pid = 0x7F;
    EXPECT_EQ(PortTest(rxt::Tpdu(r), SMS_SRV_PORT_TEST_DOWNLOAD), 9);
    r.pi = {0x02};
    r.dcs = 0x7F;
    EXPECT_EQ(PortTest(rxt::Tpdu(r), SMS_SRV_PORT_TEST_DOWNLOAD), 0);
    // The download test does not look at ports, nor the port test at
    // downloads.
    rxt::Deliver d = rxt::OctetDeliver({0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}, {1});
    d.pid = 0x7F;
    d.dcs = 0x16;
    EXPECT_EQ(PortTest(rxt::Tpdu(d), SMS_SRV_PORT_TEST_DOWNLOAD), 9);
    EXPECT_EQ(PortTest(rxt::Tpdu(d), SMS_SRV_PORT_TEST_PORTS), 38);
}

TEST(SmsSrvPortTest, ReadOnlyWithinTheTpdu) {
    // Every prefix of TPDUs with headers and texts, each in a buffer of
    // exactly its bytes (the sanitizer watches).
    rxt::Report r;
    r.first |= 0x40;
    r.pi = {0x87, 0x07};
    r.pid = 0x7F;
    r.dcs = 0x00;
    r.ud = rxt::Pack(rxt::Text("//SCKL0123456789ABCD x"));
    r.udl = 22;
    const Bytes sources[] = {rxt::Tpdu(rxt::HeaderTextDeliver({0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}, "//SCK5F")),
                             rxt::Tpdu(rxt::TextDeliver("//SCK0123456789 x")), rxt::Tpdu(r)};
    for (const Bytes& full : sources) {
        for (std::size_t n = 0; n <= full.size(); ++n) {
            const Bytes part(full.begin(), full.begin() + static_cast<long>(n));
            PortTest(part, SMS_SRV_PORT_TEST_DOWNLOAD);
            PortTest(part, SMS_SRV_PORT_TEST_PORTS);
        }
    }
    // The text parse on its own: user data shorter than TP-UDL says.
    const Bytes text = rxt::Pack(rxt::Text("//SCK5F x"));
    for (std::size_t n = 0; n <= text.size(); ++n) {
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[n ? n : 1]);
        if (n) std::memcpy(exact.get(), text.data(), n);
        EXPECT_EQ(sms_srv_sck_header_parse(0x00, 9, false, exact.get(), n), n >= 7) << n;
        sms_srv_sck_header_parse(0x00, 255, true, exact.get(), n);
    }
}

TEST(SmsSrvRegistrationMatching, MessageCodes) {
    const struct {
        std::uint8_t dcs, code;
    } cases[] = {
        {0x00, 8}, {0x08, 8}, {0x12, 3}, {0xF2, 3}, {0x16, 3}, {0xC0, 9}, {0xC8, 9}, {0xD0, 10},
        {0xE0, 10}, {0x11, 2}, {0xF1, 2}, {0x04, 7}, {0x24, 7}, {0x10, 0}, {0xF0, 0}, {0x13, 1},
        {0xF3, 1}, {0x40, 11}, {0x80, 11},
    };
    for (const auto& c : cases) EXPECT_EQ(sms_srv_port_message_code(c.dcs), c.code) << int(c.dcs);
}

TEST(SmsSrvRegistrationMatching, Codes) {
    const struct {
        std::uint8_t entry_code, entry_type, code, type;
        bool match;
    } cases[] = {
        {0, 0, 0, 0, true},   {1, 0, 1, 0, true},  {1, 0, 1, 1, false}, {1, 6, 1, 1, true},
        {1, 1, 1, 6, true},   {11, 0, 7, 0, true}, {11, 0, 8, 0, true}, {11, 0, 2, 0, true},
        {11, 0, 1, 0, true},  {11, 0, 0, 0, false}, {11, 0, 3, 0, false}, {7, 0, 11, 0, true},
        {0, 0, 11, 0, false}, {11, 0, 11, 0, true}, {0, 0, 1, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sms_srv_port_code_match(c.entry_code, c.entry_type, c.code, c.type), c.match)
            << int(c.entry_code) << "/" << int(c.entry_type) << " " << int(c.code) << "/" << int(c.type);
    }
}

TEST(SmsSrvRegistrationMatching, OriginatorAddresses) {
    const struct {
        const char* what;
        Bytes registered, originator;
        bool match;
    } cases[] = {
        {"national with trunk prefix, international originator", rxt::Address("07700900123", 0x81),
         rxt::Address("447700900123", 0x91), true},
        {"national, other last digits", rxt::Address("07700900124", 0x81), rxt::Address("447700900123", 0x91),
         false},
        {"national equal", rxt::Address("7700900123", 0x81), rxt::Address("7700900123", 0x81), true},
        {"national, trailing bytes of the originator", rxt::Address("00900123", 0x81),
         rxt::Address("447700900123", 0x91), true},
        {"national longer than the originator", rxt::Address("0447700900123", 0x81), rxt::Address("900123", 0x91),
         false},
        {"international equal", rxt::Address("447700900123", 0x91), rxt::Address("447700900123", 0x91), true},
        {"international, the originator a prefix", rxt::Address("447700900123", 0x91), rxt::Address("4477", 0x91),
         true},
        {"international, other number", rxt::Address("447700900123", 0x91), rxt::Address("447700900124", 0x91),
         false},
        {"international, the originator longer", rxt::Address("4477", 0x91), rxt::Address("447700900123", 0x91),
         false},
        {"one digit", rxt::Address("4", 0x81), rxt::Address("4", 0x81), true},
        {"another numbering", rxt::Address("7700900123", 0xA1), rxt::Address("7700900123", 0xA1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sms_srv_port_address_match(c.registered.data(), c.registered.size(), c.originator.data(),
                                             c.originator.size()),
                  c.match)
            << c.what;
    }
    // Addresses whose digit counts pass their bytes do not match.
    const Bytes r = {20, 0x81, 0x21}, o = rxt::Address("447700900123", 0x91);
    EXPECT_FALSE(sms_srv_port_address_match(r.data(), r.size(), o.data(), o.size()));
    EXPECT_FALSE(sms_srv_port_address_match(o.data(), o.size(), r.data(), r.size()));
    EXPECT_FALSE(sms_srv_port_address_match(o.data(), 1, o.data(), o.size()));
}

}  // namespace
