// Received message routing's tests of a TPDU: SIM data download, the
// application port header elements and the smart messaging text header
// "//SCK", the message codes, code matching of registrations and the
// matching of registered originator addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "sms_server_rx_phone.h"
#include "sms_server_rx_tpdu.h"
#include "sms_srv_internal.h"
#include "sms_store_records.h"

namespace sms_server_ports_test {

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

// ---- On the running phone ----

namespace {

using sms_fx::Key;

std::vector<sms_fx::Got> Since(const std::vector<sms_fx::Got>& all, std::size_t from) {
    return std::vector<sms_fx::Got>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
}

// Waits until the port receiver (the WDP server's place) got a message of
// `id` after `from` of its messages; it, or an empty one.
sms_fx::Got AwaitPort(std::size_t from, std::uint8_t id) {
    sms_fx::Got found{};
    kt::wait_until(
        [&] {
            for (const sms_fx::Got& g : Since(sms_fx::PortKept(), from))
                if (g.bytes.size() > 1 && g.bytes[1] == id) {
                    found = g;
                    return true;
                }
            return false;
        },
        sms_fx::kWaitMs);
    if (found.bytes.empty()) ADD_FAILURE() << "the port receiver got no 0x" << std::hex << int(id);
    return found;
}

// A registration request 0x06: operation, kind, type and data.
Bytes Registration(std::uint8_t tid, std::uint8_t operation, std::uint8_t kind, std::uint8_t type, const Bytes& data) {
    Bytes r = {tid, SMS_PORT_REG_REQ, operation, 1, 0x00, 0, kind, type, 0, 0, 0, 1, 0x82, 0,
               static_cast<std::uint8_t>(data.size()), 0};
    r.insert(r.end(), data.begin(), data.end());
    while (r.size() % 4) r.push_back(0);
    return r;
}

std::uint8_t Register(const Bytes& request) {
    const Bytes answer = sms_fx::Ask(request, SMS_PORT_REG_RESP);
    return answer.size() > 2 ? answer[2] : 0xEE;
}

// A registration request handed to the server as another object (the port
// receiver's number) sent it; its answer goes to that object.
void RegisterAsPortObject(const Bytes& request) {
    sms_fx::InCs([request] {
        void* proxy = CM_ComMgr_ObjectByAddress(zn_address_make(0, sms_fx::kPortObject));
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        SMS_Server_receive(SMS_Server_object(), proxy, m, Key(SMS_PORT_REG_REQ));
        ooc_send0(proxy, CL_RELEASE);
    });
}

std::uint16_t ListLength() { return sms_fx::InServer([](SMS_Server* s) { return s->ctx.ports.list_length; }); }

// The text header "//SCK5F " sends a message to the WDP server, "G" in
// place of the space does not; a user data header port (IEI 0x05) does
// without a text header. The receiver's answer makes the delivery report,
// and the network's answer the routed message result.
void PortsBody() {
    rxp::Up();
    std::size_t port = sms_fx::PortKept().size(), reports = rxp::Reports().size();
    sms_fx::Deliver(rxt::Tpdu(rxt::TextDeliver("//SCK5F abc")));
    const sms_fx::Got routed = AwaitPort(port, SMS_RECEIVED);
    ASSERT_GE(routed.bytes.size(), 4u + 16);
    EXPECT_EQ(routed.key, Key(SMS_RECEIVED));
    EXPECT_EQ(routed.bytes[3], 1);
    EXPECT_EQ(routed.bytes[4], SMS_SB_DELIVER);
    const sms_fx::Got result = AwaitPort(port, SMS_ROUTED_RESULT);
    EXPECT_EQ(result.bytes, (Bytes{0, SMS_ROUTED_RESULT, 0, 0}));
    EXPECT_EQ(rxp::AwaitReport(reports + 1).value, 0);
    ASSERT_TRUE(rxp::Idle());
    EXPECT_TRUE(rxp::Writes().empty());

    port = sms_fx::PortKept().size();
    sms_fx::Deliver(rxt::Tpdu(rxt::TextDeliver("//SCK5FGabc")));
    ASSERT_TRUE(rxp::AwaitWrites(1));
    ASSERT_TRUE(rxp::Idle());
    EXPECT_EQ(sms_fx::PortKept().size(), port) << "stored, not routed";

    sms_fx::Deliver(rxt::Tpdu(rxt::OctetDeliver({0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}, {0x01, 0x06})));
    EXPECT_EQ(AwaitPort(port, SMS_RECEIVED).bytes.at(4), SMS_SB_DELIVER);
    ASSERT_TRUE(rxp::Idle());
    EXPECT_EQ(rxp::Writes().size(), 1u);
}

TEST(SmsSrvRouting, PortAddressedMessagesGoToTheWdpServer) { EXPECT_EQ(sms_fx::Run(PortsBody), 0); }

// A raw SMS test file holding a DELIVER with a port header reaches the WDP
// server; its answer sets the DELIVER-REPORT's cause (and content), the
// network's answer to that the result status.
void RawFileBody() {
    rxp::Up();
    const Bytes tpdu = rxt::Tpdu(rxt::OctetDeliver({0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}, {0xAA, 0xBB}));
    // Rejected with 111: the network answers 0xC89 with 111, status 3.
    sms_fx::PortAnswerSet({0, SMS_DELIVERY_REPORT, 1, 111, 0, 0, 0, 0});
    std::size_t port = sms_fx::PortKept().size(), reports = rxp::Reports().size();
    rxp::TestFile("port_deliver.raw", rxp::AsString(tpdu));
    const sms_fx::Got routed = AwaitPort(port, SMS_RECEIVED);
    ASSERT_GE(routed.bytes.size(), 4u);
    EXPECT_EQ(rxp::SubBlockAt(routed.bytes, 4).at(4), 0x04) << "TP-DCS";
    EXPECT_EQ(rxp::AwaitReport(reports + 1).value, 111);
    EXPECT_EQ(AwaitPort(port, SMS_ROUTED_RESULT).bytes, (Bytes{0, SMS_ROUTED_RESULT, 3, 0}));
    ASSERT_TRUE(rxp::Idle());

    // Accepted with a report: its TPDU made of the report sub-block.
    sms_fx::PortAnswerSet({0, SMS_DELIVERY_REPORT, 0, 0, 0, 0, 0, 1,
                           /* report */ SMS_SB_REPORT, 24, 0x00, 0x00, 0, 0, 0, 2,
                           SMS_SB_PARAM_INDICATOR, 4, 1, 0x06,
                           SMS_SB_CODING, 12, 0x00, 0x04, SMS_SB_USER_DATA, 8, 2, 2, 0x12, 0x34, 0, 0});
    port = sms_fx::PortKept().size();
    rxp::TestFile("port_deliver2.raw", rxp::AsString(tpdu));
    AwaitPort(port, SMS_RECEIVED);
    const sms_fx::Primitive report = rxp::AwaitReport(reports + 2);
    EXPECT_EQ(report.value, 0);
    EXPECT_EQ(rxp::ReportTpdu(report), (Bytes{0x00, 0x06, 0x04, 2, 0x12, 0x34}));
    EXPECT_EQ(AwaitPort(port, SMS_ROUTED_RESULT).bytes, (Bytes{0, SMS_ROUTED_RESULT, 0, 0}));
    ASSERT_TRUE(rxp::Idle());
    EXPECT_TRUE(rxp::Writes().empty());
}

TEST(SmsSrvRouting, ARawTestFileWithAPortHeaderReachesTheWdpServer) { EXPECT_EQ(sms_fx::Run(RawFileBody), 0); }

// A class 2 message with TP-PID 0x7F is the SIM card's (data download): the
// SIM server's answer (the test card has no download service: cause 0x5F)
// becomes the report. A class 2 message of another TP-PID is stored on
// the card's memory.
void SimDownloadBody() {
    rxp::Up();
    const std::size_t port = sms_fx::PortKept().size(), reports = rxp::Reports().size();
    rxt::Deliver d = rxt::OctetDeliver({}, {0x01, 0x02, 0x03}, 0x16);
    d.pid = 0x7F;
    sms_fx::Deliver(rxt::Tpdu(d));
    EXPECT_EQ(rxp::AwaitReport(reports + 1).value, 0x5F);
    // The network answers that report; the routed transaction ends.
    ASSERT_TRUE(rxp::Idle());
    EXPECT_TRUE(rxp::Writes().empty());
    EXPECT_EQ(sms_fx::PortKept().size(), port);

    d.pid = 0x00;
    sms_fx::Deliver(rxt::Tpdu(d));
    ASSERT_TRUE(rxp::AwaitWrites(1));
    ASSERT_TRUE(rxp::Idle());
    EXPECT_EQ(rxp::Writes()[0][2], SMS_MEMORY_SIM);
}

TEST(SmsSrvRouting, ClassTwoWithPid7FGoesToTheSimCard) { EXPECT_EQ(sms_fx::Run(SimDownloadBody), 0); }

// Port registrations: by code (a client of code 11 gets an 8-bit message
// of code 7 without class), refused when invalid or another object holds
// the code, replaced by the same client, removed; by originator, a national
// number with its trunk prefix matching an international originator.
void RegistrationsBody() {
    rxp::Up();
    // Invalid ones: another code, kind 4 of another type, data passing the
    // payload, another type.
    EXPECT_EQ(Register(Registration(1, 1, 0, 0, {5})), SMS_PORT_INVALID);
    EXPECT_EQ(Register(Registration(2, 1, 4, 1, rxt::Address("123", 0x81))), SMS_PORT_INVALID);
    EXPECT_EQ(Register(Registration(3, 1, 0, 2, {11})), SMS_PORT_INVALID);
    Bytes passing = Registration(4, 1, 0, 0, {11});
    passing[SMS_PORT_REG_DATA_LENGTH] = 40;
    EXPECT_EQ(Register(passing), SMS_PORT_INVALID);
    EXPECT_EQ(ListLength(), 0);

    EXPECT_EQ(Register(Registration(0x10, 1, 0, 0, {11})), SMS_PORT_DONE);
    const std::uint16_t one = ListLength();
    EXPECT_EQ(one, 12);
    // Again by the same client: replaced.
    EXPECT_EQ(Register(Registration(0x11, 1, 0, 0, {11})), SMS_PORT_DONE);
    EXPECT_EQ(ListLength(), one);
    // Code 1 by another object meets the client's 11: refused.
    const std::size_t port = sms_fx::PortKept().size();
    RegisterAsPortObject(Registration(0x12, 1, 0, 0, {1}));
    EXPECT_EQ(AwaitPort(port, SMS_PORT_REG_RESP).bytes, (Bytes{0x12, SMS_PORT_REG_RESP, SMS_PORT_TAKEN, 0}));
    EXPECT_EQ(ListLength(), one);

    // An 8-bit message without class (code 7) reaches the client, with the
    // transaction id of the last registration request.
    std::size_t kept = sms_fx::Kept().size(), reports = rxp::Reports().size();
    sms_fx::Deliver(rxt::Tpdu(rxt::OctetDeliver({}, {0xC0, 0xFF, 0xEE})));
    auto got = sms_fx::Until(kept, Key(SMS_RECEIVED));
    const sms_fx::Got* routed = sms_fx::Find(got, Key(SMS_RECEIVED));
    ASSERT_NE(routed, nullptr);
    EXPECT_EQ(routed->bytes[0], 0x12);
    // The client's answer: rejected with 111.
    kept = sms_fx::Kept().size();
    sms_fx::Send({0x77, SMS_DELIVERY_REPORT, 1, 111, 0, 0, 0, 0});
    EXPECT_EQ(rxp::AwaitReport(reports + 1).value, 111);
    got = sms_fx::Until(kept, Key(SMS_ROUTED_RESULT));
    const sms_fx::Got* result = sms_fx::Find(got, Key(SMS_ROUTED_RESULT));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->bytes, (Bytes{0x77, SMS_ROUTED_RESULT, 3, 0}));
    ASSERT_TRUE(rxp::Idle());

    // Unregistered (the entry's exact form): the next such message is
    // stored.
    EXPECT_EQ(Register(Registration(0x13, 0, 0, 0, {11})), SMS_PORT_DONE);
    EXPECT_EQ(ListLength(), 0);
    sms_fx::Deliver(rxt::Tpdu(rxt::OctetDeliver({}, {0xC0})));
    ASSERT_TRUE(rxp::AwaitWrites(1));
    ASSERT_TRUE(rxp::Idle());

    // By originator: 0 7700 900123 (national) for +44 7700 900123.
    EXPECT_EQ(Register(Registration(0x14, 1, 4, 0, rxt::Address("07700900123", 0x81))), SMS_PORT_DONE);
    kept = sms_fx::Kept().size();
    sms_fx::Deliver(rxt::Tpdu(rxt::TextDeliver("from home")));
    got = sms_fx::Until(kept, Key(SMS_RECEIVED));
    routed = sms_fx::Find(got, Key(SMS_RECEIVED));
    ASSERT_NE(routed, nullptr);
    EXPECT_EQ(routed->bytes[0], 0x14);
    sms_fx::Send({0x78, SMS_DELIVERY_REPORT, 0, 0, 0, 0, 0, 0});
    got = sms_fx::Until(kept, Key(SMS_ROUTED_RESULT));
    ASSERT_NE(sms_fx::Find(got, Key(SMS_ROUTED_RESULT)), nullptr);
    EXPECT_EQ(sms_fx::Find(got, Key(SMS_ROUTED_RESULT))->bytes, (Bytes{0x78, SMS_ROUTED_RESULT, 0, 0}));
    ASSERT_TRUE(rxp::Idle());
    // Another originator is not the client's.
    rxt::Deliver other = rxt::TextDeliver("not home");
    other.originator = rxt::Address("447700900124", 0x91);
    sms_fx::Deliver(rxt::Tpdu(other));
    ASSERT_TRUE(rxp::AwaitWrites(2));
    ASSERT_TRUE(rxp::Idle());
}

TEST(SmsSrvRouting, PortRegistrations) { EXPECT_EQ(sms_fx::Run(RegistrationsBody), 0); }

// A receiver that is gone (0xC8B) loses its registrations and the network
// is not answered; a network cause 0xC0 to the report removes them too
// (status 1); an answer from another object than the receiver is told that
// no routing of its runs, and the receiver's own is still waited for.
void ReceiverLossBody() {
    rxp::Up();
    EXPECT_EQ(Register(Registration(0x20, 1, 0, 6, {11})), SMS_PORT_DONE);
    std::size_t kept = sms_fx::Kept().size(), reports = rxp::Reports().size();
    sms_fx::Deliver(rxt::Tpdu(rxt::OctetDeliver({}, {1})));
    sms_fx::Until(kept, Key(SMS_RECEIVED));
    sms_fx::Plain(0xC8B);
    ASSERT_TRUE(rxp::Idle());
    EXPECT_EQ(ListLength(), 0);
    EXPECT_EQ(rxp::Reports().size(), reports);

    EXPECT_EQ(Register(Registration(0x21, 1, 0, 6, {11})), SMS_PORT_DONE);
    kept = sms_fx::Kept().size();
    sms_fx::Deliver(rxt::Tpdu(rxt::OctetDeliver({}, {2})));
    sms_fx::Until(kept, Key(SMS_RECEIVED));
    // Another object answers first.
    const std::size_t port = sms_fx::PortKept().size();
    sms_fx::InCs([] {
        void* proxy = CM_ComMgr_ObjectByAddress(zn_address_make(0, sms_fx::kPortObject));
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        const std::uint8_t answer[8] = {0x66, SMS_DELIVERY_REPORT, 1, 0xD3, 0, 0, 0, 0};
        std::memcpy(m, answer, 8);
        SMS_Server_receive(SMS_Server_object(), proxy, m, Key(SMS_DELIVERY_REPORT));
        ooc_send0(proxy, CL_RELEASE);
    });
    EXPECT_EQ(AwaitPort(port, SMS_ROUTED_RESULT).bytes, (Bytes{0x66, SMS_ROUTED_RESULT, 0, 0}));
    EXPECT_EQ(rxp::Reports().size(), reports);
    EXPECT_EQ(sms_fx::InServer([](SMS_Server* s) {
        for (const SmsSrvSlot& slot : s->slots)
            if (!slot.free && slot.state == SMS_ST_WAIT_RECEIVER) return true;
        return false;
    }), true);
    // The receiver rejects with cause 0xC0; the network's answer with it
    // (0xC89) is handed over as status 1.
    kept = sms_fx::Kept().size();
    sms_fx::Send({0x79, SMS_DELIVERY_REPORT, 1, 0xC0, 0, 0, 0, 0});
    EXPECT_EQ(rxp::AwaitReport(reports + 1).value, 0xC0);
    const auto got = sms_fx::Until(kept, Key(SMS_ROUTED_RESULT));
    ASSERT_NE(sms_fx::Find(got, Key(SMS_ROUTED_RESULT)), nullptr);
    EXPECT_EQ(sms_fx::Find(got, Key(SMS_ROUTED_RESULT))->bytes, (Bytes{0x79, SMS_ROUTED_RESULT, 1, 0}));
    ASSERT_TRUE(rxp::Idle());
    EXPECT_EQ(ListLength(), 0);
}

TEST(SmsSrvRouting, ALostReceiverLosesItsRegistrations) { EXPECT_EQ(sms_fx::Run(ReceiverLossBody), 0); }

}  // namespace

}  // namespace sms_server_ports_test
