// The WDP server over short messages on running tasks, through the real SMS
// server in CS_MAIN_TASK to the network simulation and back (received
// messages come from SMS_TASK as the network sends them; what the network
// got is read from SMS_TASK's primitives): push reception through the WSP
// server, reassembly, WCMP in delivery reports, text headers, segmentation,
// retries, port choice and receive states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "appl_prot_harness.h"
#include "coding.h"
#include "hcodec.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_mem_msg.h"
#include "sms_memory_server.h"
#include "sms_road_support.h"
#include "sms_sim.h"
#include "wdp_core.h"
#include "wdp_messages.h"
#include "wdp_sms.h"
#include "wsp_server.h"

namespace wdp_sms_test {

namespace {

using apt::c1;
using apt::c2;
using apt::key_count;
using apt::msg;
using apt::send;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kPushInd = WSP_RESOURCE << 8 | WSP_PUSH_IND;
constexpr std::uint16_t kSendReq = SMS_RESOURCE << 8 | SMS_SEND_REQ;
constexpr std::uint16_t kWdp = WDP_RESOURCE << 8;
// The network simulation answers a submit after 20 ticks in place of its
// 600 (the retries' 400 ticks stay the WDP server's own); its result of RP
// cause 38 (network out of order) refuses one.
constexpr std::uint16_t kAnswerTicks = 20;
constexpr std::uint8_t kNetworkOutOfOrder = 0x26;

SmsAddress Number(const char* digits) {
    SmsAddress a{};
    a.length = static_cast<std::uint8_t>(code_number_to_address(a.bytes, digits));
    a.bytes[1] = CODE_TON_INTERNATIONAL;
    return a;
}

// A service centre as the network names it: octet count, type of number,
// semi-octets.
SmsAddress CentreOf(const char* number) {
    const Bytes b = sms_road::Centre(number);
    SmsAddress a{};
    a.length = static_cast<std::uint8_t>(std::min(b.size(), sizeof a.bytes));
    std::memcpy(a.bytes, b.data(), a.length);
    return a;
}

// A received 8-bit message with the user data header elements and data.
WdpShortMessage Sms8(const Bytes& header, const Bytes& data) {
    WdpShortMessage m{};
    m.firstOctet = header.empty() ? 0x04 : 0x44;
    m.dcs = 0xF5;
    m.party = Number("358401234567");
    m.centre = CentreOf("+358405202000");
    const std::uint8_t timeStamp[7] = {0x42, 0x10, 0x51, 0x21, 0x43, 0x65, 0x80};
    std::memcpy(m.timeStamp, timeStamp, 7);
    Bytes ud;
    if (!header.empty()) {
        ud.push_back(static_cast<std::uint8_t>(header.size()));
        ud.insert(ud.end(), header.begin(), header.end());
    }
    ud.insert(ud.end(), data.begin(), data.end());
    m.octets = m.characters = static_cast<std::uint8_t>(ud.size());
    if (!ud.empty()) std::memcpy(m.userData, ud.data(), ud.size());
    return m;
}

// A received 7-bit text without a user data header.
WdpShortMessage Sms7(const std::string& text) {
    WdpShortMessage m = Sms8({}, {});
    m.firstOctet = 0x04;
    m.dcs = 0x00;
    m.characters = static_cast<std::uint8_t>(text.size());
    m.octets = static_cast<std::uint8_t>(
        code_gsm7_pack(m.userData, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size())));
    return m;
}

Bytes Ports(std::uint16_t destination, std::uint16_t source) {
    return {0x05, 4, static_cast<std::uint8_t>(destination >> 8), static_cast<std::uint8_t>(destination),
            static_cast<std::uint8_t>(source >> 8), static_cast<std::uint8_t>(source)};
}
Bytes Concat(std::uint8_t reference, std::uint8_t total, std::uint8_t sequence) {
    return {0x00, 3, reference, total, sequence};
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The SMS-DELIVER of a received message.
Bytes Tpdu(const WdpShortMessage& m) {
    Bytes t = {m.firstOctet};
    t.insert(t.end(), m.party.bytes, m.party.bytes + m.party.length);
    t.push_back(m.pid);
    t.push_back(m.dcs);
    t.insert(t.end(), m.timeStamp, m.timeStamp + 7);
    t.push_back(m.characters);
    t.insert(t.end(), m.userData, m.userData + m.octets);
    return t;
}

// The delivery reports the network got, and the last of them.
std::vector<sms_road::Report> Reports() { return sms_road::Reports(); }
sms_road::Report LastReport() {
    const auto all = Reports();
    return all.empty() ? sms_road::Report{} : all.back();
}

// The WCMP message a delivery report carries (empty: none).
Bytes Wcmp(const sms_road::Report& report) {
    const Bytes& data = report.user_data;
    if (data.size() < 3) return {};
    EXPECT_EQ(data[1], 0x09);  // the WCMP element
    return Bytes(data.begin() + 3, data.begin() + static_cast<long>(std::min<std::size_t>(data.size(), 3u + data[2])));
}

// The network delivers the message; returns once it got the phone's
// delivery report.
void Inject(const WdpShortMessage& m) {
    const std::size_t before = Reports().size();
    sms_road::Deliver(Tpdu(m), Bytes(m.centre.bytes, m.centre.bytes + m.centre.length));
    ASSERT_TRUE(apt::poll([before] { return Reports().size() == before + 1; }));
}

// The send requests the SMS server got from `from` on (the link layer's
// trace).
std::vector<sms_road::Traffic> Requests(std::size_t from = 0) {
    auto all = sms_road::TrafficOf(kSendReq, true);
    all.erase(all.begin(), all.begin() + static_cast<long>(std::min(from, all.size())));
    return all;
}

std::uint16_t Be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }

// Binds a handle for `client` (port 0: any); the OK answer.
Bytes Bind(apt::Client& client, std::uint16_t port, std::uint8_t options = 0) {
    WDP_HandleReqRecord r{};
    r.mode = 1;
    r.params[2] = options;
    r.params[3] = static_cast<std::uint8_t>(port >> 8);
    r.params[4] = static_cast<std::uint8_t>(port);
    const std::size_t before = key_count(client.got, kWdp | WDP_HANDLE_OK_RESP);
    send(&client, WDP_RESOURCE, wdp_handle_req_pack(WDP_HANDLE_REQ, &r));
    EXPECT_TRUE(apt::pump([&] { return key_count(client.got, kWdp | WDP_HANDLE_OK_RESP) == before + 1; }));
    return client.got.back().bytes;
}

// Sends a datagram from c1 on its handle to port 0x23F4 of a number,
// from port 0xC002; the handle is bound on first use.
void SendDatagram(std::uint8_t coding, const Bytes& data) {
    static std::uint8_t handle = 0;
    if (!handle) {
        WDP_HandleReqRecord b{};
        b.mode = 1;
        const std::uint8_t params[5] = {0x23, 0xF4, 0, 0xC0, 0x02};
        std::memcpy(b.params, params, sizeof params);
        const SmsAddress destination = Number("358401234567"), centre = Number("358405202000");
        std::memcpy(b.field12, destination.bytes, destination.length);
        b.addressLen = centre.length;
        std::memcpy(b.address, centre.bytes, centre.length);
        const std::size_t before = key_count(c1.got, kWdp | WDP_HANDLE_OK_RESP);
        send(&c1, WDP_RESOURCE, wdp_handle_req_pack(WDP_HANDLE_REQ, &b));
        ASSERT_TRUE(apt::pump([&] { return key_count(c1.got, kWdp | WDP_HANDLE_OK_RESP) == before + 1; }));
        handle = c1.got.back().bytes[2];
    }
    WDP_SendRecord r{};
    r.form = handle;
    r.byte3 = coding;
    r.dataLength = static_cast<std::uint16_t>(data.size());
    r.data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(data.size())));
    std::memcpy(r.data, data.data(), data.size());
    send(&c1, WDP_RESOURCE, wdp_unitdata_inline_req_pack(WDP_UNITDATA_INLINE_REQ, &r));
}

// The user data lengths (octets, TP-UDL) of the submitted messages.
std::vector<std::pair<int, int>> Sizes(const std::vector<sms_road::Submit>& submits) {
    std::vector<std::pair<int, int>> out;
    for (const sms_road::Submit& s : submits) out.emplace_back(static_cast<int>(s.user_data.size()), s.udl);
    return out;
}

void PushWithoutClient() {
    // A push while no client is registered at the WSP server is freed.
    ASSERT_TRUE(apt::settle());
    const std::uint32_t base = apt::live_blocks();
    WDP_UnitdataRecord r{};
    r.dataLength = 5;
    r.data = static_cast<std::uint8_t*>(os_block_alloc(5));
    const std::uint8_t pdu[5] = {1, 6, 1, 0x83, 'x'};
    std::memcpy(r.data, pdu, 5);
    apt::send_as(&c2, WSP_RESOURCE, WDP_RESOURCE, wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &r));
    ASSERT_TRUE(apt::settle());
    EXPECT_EQ(key_count(c1.got, kPushInd) + key_count(c2.got, kPushInd), 0u);
    EXPECT_EQ(apt::live_blocks(), base);
}

void UnboundPortAndWcmp() {
    // No handle for port 2948 yet: WCMP destination unreachable (51, port
    // unreachable 4) in the report, not again for the same message.
    const WdpShortMessage m = Sms8(Ports(2948, 9200), {1, 6, 0});
    Inject(m);
    Bytes wcmp = Wcmp(LastReport());
    ASSERT_GE(wcmp.size(), 6u);
    EXPECT_EQ(wcmp[0], 51);
    EXPECT_EQ(wcmp[1], 4);
    EXPECT_EQ(Be16(wcmp, 2), 2948);
    EXPECT_EQ(Be16(wcmp, 4), 9200);
    Inject(m);
    EXPECT_TRUE(Wcmp(LastReport()).empty());

    // 24 segments are too many: WCMP message too big (60, 0).
    Inject(Sms8(Ports(2948, 9200) + Concat(7, 24, 1), {1, 2, 3}));
    wcmp = Wcmp(LastReport());
    ASSERT_GE(wcmp.size(), 2u);
    EXPECT_EQ(wcmp[0], 60);
    EXPECT_EQ(wcmp[1], 0);

    // An echo request comes back as an echo reply with its identifier,
    // sequence number and data.
    Inject(Sms8({0x09, 9, 178, 0, 0x12, 0x34, 0x00, 0x07, 'p', 'n', 'g'}, {}));
    EXPECT_EQ(Wcmp(LastReport()), (Bytes{179, 0, 0x12, 0x34, 0x00, 0x07, 'p', 'n', 'g'}));
}

void PushInSegments() {
    // The push client registers; a Push PDU arrives in three 8-bit segments,
    // out of order, and reaches it with its headers and body.
    std::uint8_t* reg = msg(WSP_INIT_PUSH_RECEIVE_REQ, {0, 0});
    const std::uint16_t port = 2948;
    std::memcpy(reg + 2, &port, 2);
    send(&c1, WSP_RESOURCE, reg);
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, WSP_RESOURCE << 8 | WSP_INIT_PUSH_RECEIVE_RESP) == 1; }));
    ASSERT_TRUE(apt::settle());

    std::uint8_t headers[64];
    std::uint32_t headersLength = sizeof headers;
    ASSERT_EQ(HC_EncodeHeaders("Content-Type: application/vnd.wap.sic\r\nX-Wap-Application-Id: 4\r\n", nullptr, 0, 0,
                               headers, &headersLength),
              0u);
    Bytes pdu = {0x25, 0x06, static_cast<std::uint8_t>(headersLength)};
    pdu.insert(pdu.end(), headers, headers + headersLength);
    Bytes body(300);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
    pdu = pdu + body;
    const auto part = [&](unsigned k) {
        const std::size_t from = (k - 1) * 128;
        return Bytes(pdu.begin() + static_cast<long>(from),
                     pdu.begin() + static_cast<long>(std::min(pdu.size(), from + 128)));
    };
    for (unsigned k : {3u, 1u, 2u}) {
        Inject(Sms8(Ports(2948, 9200) + Concat(0x41, 3, static_cast<std::uint8_t>(k)), part(k)));
        EXPECT_TRUE(Wcmp(LastReport()).empty());
        EXPECT_EQ(LastReport().cause, 0);  // positive
    }
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, kPushInd) == 1; }));
    WSPPushInd ind{};
    std::memcpy(&ind, c1.got.back().bytes.data(), sizeof ind);
    ASSERT_EQ(ind.headersLen, headersLength);
    ASSERT_EQ(ind.bodyLength, body.size());
    EXPECT_EQ(Bytes(ind.body, ind.body + ind.bodyLength), body);
    char text[256];
    std::uint32_t textLength = sizeof text;
    EXPECT_EQ(HC_DecodeHeaders(ind.headers, ind.headersLen, 32, nullptr, 0, 0, text, &textLength), 0u);
    EXPECT_EQ(std::string(text, textLength),
              "Content-Type: application/vnd.wap.sic\r\nX-Wap-Application-Id: 4\r\n");
    os_block_dealloc(ind.headers);
    os_block_dealloc(ind.body);
}

void TextHeaderAndReceiveStates() {
    // "//SCKL23F4 hello" delivers "hello" to port 0x23F4.
    const Bytes ok = Bind(c2, 0x23F4);
    const std::uint8_t handle = ok[2];
    EXPECT_EQ(Be16(ok, 5), 0x23F4);
    Inject(Sms7("//SCKL23F4 hello"));
    ASSERT_TRUE(apt::pump([] { return key_count(c2.got, kWdp | WDP_UNITDATA_IND) == 1; }));
    WDP_UnitdataRecord u{};
    const Bytes& ind = c2.got.back().bytes;
    ASSERT_NE(wdp_unitdata_ind_unpack(ind.data(), ind.size(), &u), nullptr);
    EXPECT_EQ(u.handle, handle);
    EXPECT_EQ(u.coding, WDP_CODING_7BIT);
    ASSERT_EQ(u.dataLength, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(u.data), 5), "hello");
    os_block_dealloc(u.data);

    // Marked full: a message is refused with cause 22 (and the client told);
    // unmarking tells the SMS server that memory is available, and the
    // server, which had the network told of the full memory, tells the
    // network (RP-SMMA) and answers that it is done.
    const std::size_t smma = sms_road::Primitives(SMS_LL_MEMORY_AVAILABLE).size();
    send(&c2, WDP_RESOURCE, msg(WDP_HANDLE_MARK_REQ, {handle, WDP_RECV_FULL}));
    ASSERT_TRUE(apt::pump([] { return key_count(c2.got, kWdp | WDP_HANDLE_MARK_RESP) == 1; }));
    Inject(Sms7("//SCKL23F4 again"));
    EXPECT_EQ(LastReport().cause, 22);
    ASSERT_TRUE(apt::pump([] { return key_count(c2.got, kWdp | WDP_UNITDATA_ERROR_IND) == 1; }));
    EXPECT_EQ(c2.got.back().bytes[6], 10);
    send(&c2, WDP_RESOURCE, msg(WDP_HANDLE_UNMARK_REQ, {handle}));
    ASSERT_TRUE(apt::pump([] { return key_count(c2.got, kWdp | WDP_HANDLE_UNMARK_RESP) == 1; }));
    EXPECT_EQ(c2.got.back().bytes[4], 0);
    constexpr std::uint16_t kAvailableResp = SMS_RESOURCE << 8 | SMS_MEMORY_AVAILABLE_RESP;
    ASSERT_TRUE(apt::poll([] { return !sms_road::TrafficOf(kAvailableResp, false).empty(); }));
    EXPECT_EQ(sms_road::TrafficOf(SMS_RESOURCE << 8 | SMS_MEMORY_AVAILABLE, true).size(), 1u);
    EXPECT_EQ(sms_road::Primitives(SMS_LL_MEMORY_AVAILABLE).size(), smma + 1);
    EXPECT_EQ(sms_road::TrafficOf(kAvailableResp, false).back().bytes.at(2), 0);

    // A WCMP port-unreachable about a datagram sent from 0x23F4 reaches the
    // handle's client as an error indication; it is not answered by WCMP.
    const std::size_t errors = key_count(c2.got, kWdp | WDP_UNITDATA_ERROR_IND);
    Inject(Sms8({0x09, 10, 51, 4, 0x0B, 0x84, 0x23, 0xF4, 0, 0, 0, 0}, {}));
    EXPECT_TRUE(Wcmp(LastReport()).empty());
    ASSERT_TRUE(apt::pump([errors] { return key_count(c2.got, kWdp | WDP_UNITDATA_ERROR_IND) == errors + 1; }));
    EXPECT_EQ(c2.got.back().bytes[6], 51);

    // Binds without a port get the highest free ports from 65000 down.
    EXPECT_EQ(Be16(Bind(c2, 0), 5), 65000);
    EXPECT_EQ(Be16(Bind(c2, 0), 5), 64999);
}

// The messages the SMS memory holds, in every memory, as its status reply
// (0x09: result, count, then a memory-status sub-block per memory) counts
// them.
std::size_t Stored() {
    constexpr std::uint16_t kStatus = SMS_MEMORY_RESOURCE << 8 | SMS_MEM_STATUS_RESP;
    const std::size_t before = key_count(c1.got, kStatus);
    send(&c1, SMS_MEMORY_RESOURCE, msg(SMS_MEM_STATUS_REQ, {}, SMS_MEM_SHORT_LENGTH));
    if (!apt::pump([before] { return key_count(c1.got, kStatus) == before + 1; })) {
        ADD_FAILURE() << "the SMS memory did not answer its status";
        return 0;
    }
    const auto got = std::find_if(c1.got.rbegin(), c1.got.rend(), [](const apt::Got& g) { return g.key == kStatus; });
    const Bytes& b = got->bytes;
    EXPECT_GE(b.size(), SMS_MEM_SHORT_LENGTH + 2 * SMS_MEM_STATUS_SB_LENGTH);
    EXPECT_EQ(b.at(2), SMS_MEM_DONE);
    std::size_t n = 0;
    for (std::size_t at = SMS_MEM_SHORT_LENGTH, i = 0; i < b.at(3) && at + SMS_MEM_STATUS_SB_LENGTH <= b.size();
         ++i, at += SMS_MEM_STATUS_SB_LENGTH)
        n += static_cast<std::size_t>(b[at + 6] << 8 | b[at + 7]);
    return n;
}

// Hands the WDP server a received message as the SMS server routes one,
// and returns once its delivery report has reached the SMS server.
void HandOver(const WdpShortMessage& m) {
    const std::size_t before = sms_road::TrafficOf(SMS_RESOURCE << 8 | SMS_DELIVERY_REPORT, true).size();
    apt::send_as(&c2, WDP_RESOURCE, SMS_RESOURCE, sms_received_pack(0, m));
    ASSERT_TRUE(apt::poll([before] {
        return sms_road::TrafficOf(SMS_RESOURCE << 8 | SMS_DELIVERY_REPORT, true).size() == before + 1;
    }));
}

void TextHeaders() {
    // Text headers among the leading "//" words, 8-bit ports after "//SCK",
    // and business cards; the header word and its blank are removed. The SMS
    // server routes only a text that begins with a "//SCK" header and its
    // blank to the WDP server; it stores the others in the inbox. The WDP
    // server's reading of those is seen on the routed message as the server
    // would build it, handed to the WDP server by the test.
    Bind(c2, 0xF4);
    Bind(c2, 5501);
    const struct {
        const char* text;
        bool routed;            // by the SMS server to the WDP server
        const char* delivered;  // by the WDP server; null: no port, not delivered
    } cases[] = {
        {"//SCKF4 hi", true, "hi"},
        {"//abc //SCKL23F4 word", false, "//abc word"},
        {"//SCKL23F4", false, ""},  // no blank after the header
        {"Business Card N:x", false, "Business Card N:x"},
        {"//SCKL23G4 x", false, nullptr},   // not hexadecimal
        {"//SCKL23F40 x", false, nullptr},  // five digits
        {"hello //SCKL23F4", false, nullptr},
    };
    for (const auto& c : cases) {
        const std::size_t before = key_count(c2.got, kWdp | WDP_UNITDATA_IND);
        const std::size_t stored = Stored();
        Inject(Sms7(c.text));
        EXPECT_EQ(LastReport().cause, 0) << c.text;
        EXPECT_TRUE(Wcmp(LastReport()).empty()) << c.text;
        ASSERT_TRUE(apt::settle());
        EXPECT_EQ(Stored(), stored + (c.routed ? 0 : 1)) << c.text << ": stored in the inbox";
        ASSERT_EQ(key_count(c2.got, kWdp | WDP_UNITDATA_IND), before + (c.routed && c.delivered ? 1 : 0)) << c.text;
        if (!c.routed) {
            HandOver(Sms7(c.text));
            ASSERT_TRUE(apt::settle());
            ASSERT_EQ(key_count(c2.got, kWdp | WDP_UNITDATA_IND), before + (c.delivered ? 1 : 0)) << c.text;
        }
        if (!c.delivered) continue;
        const auto got = std::find_if(c2.got.rbegin(), c2.got.rend(),
                                      [](const apt::Got& g) { return g.key == (kWdp | WDP_UNITDATA_IND); });
        WDP_UnitdataRecord u{};
        ASSERT_NE(wdp_unitdata_ind_unpack(got->bytes.data(), got->bytes.size(), &u), nullptr);
        EXPECT_EQ(u.data ? std::string(reinterpret_cast<char*>(u.data), u.dataLength) : "", c.delivered) << c.text;
        if (u.data) os_block_dealloc(u.data);
    }
}

void RemoteOnly() {
    // A handle with option bit 3 takes datagrams only from its remote port
    // and number; numbers match digit by digit from the end over the
    // shorter one. With option bit 1 a datagram comes with its ports,
    // originator, service centre and time stamp.
    WDP_HandleReqRecord b{};
    b.mode = 1;
    const std::uint8_t params[5] = {0x23, 0xF0, WDP_OPT_REMOTE_ONLY | WDP_OPT_ORIGIN, 0x24, 0x00};
    std::memcpy(b.params, params, sizeof params);
    const SmsAddress remote = Number("358401234567");
    std::memcpy(b.field12, remote.bytes, remote.length);
    const std::size_t bound = key_count(c2.got, kWdp | WDP_HANDLE_OK_RESP);
    send(&c2, WDP_RESOURCE, wdp_handle_req_pack(WDP_HANDLE_REQ, &b));
    ASSERT_TRUE(apt::pump([bound] { return key_count(c2.got, kWdp | WDP_HANDLE_OK_RESP) == bound + 1; }));
    const struct {
        const char* from;
        std::uint16_t sourcePort;
        bool delivered;
    } cases[] = {
        {"358401234567", 0x23F0, true},
        {"401234567", 0x23F0, true},       // national, without the country code
        {"358401234568", 0x23F0, false},   // another number
        {"0401234567", 0x23F0, false},     // a trunk prefix is a digit of its own
        {"358401234567", 0x23F1, false},   // another port
    };
    for (const auto& c : cases) {
        const std::size_t before = key_count(c2.got, kWdp | WDP_UNITDATA_IND);
        WdpShortMessage m = Sms8(Ports(0x2400, c.sourcePort), {'x'});
        m.party = Number(c.from);
        Inject(m);
        EXPECT_EQ(LastReport().cause, 0) << c.from;
        ASSERT_TRUE(apt::settle());
        ASSERT_EQ(key_count(c2.got, kWdp | WDP_UNITDATA_IND), before + (c.delivered ? 1 : 0)) << c.from;
        if (!c.delivered) continue;
        const auto got = std::find_if(c2.got.rbegin(), c2.got.rend(),
                                      [](const apt::Got& g) { return g.key == (kWdp | WDP_UNITDATA_IND); });
        WDP_UnitdataRecord u{};
        ASSERT_NE(wdp_unitdata_ind_unpack(got->bytes.data(), got->bytes.size(), &u), nullptr);
        EXPECT_EQ(Bytes(u.data, u.data + u.dataLength), Bytes{'x'});
        os_block_dealloc(u.data);
        EXPECT_EQ(u.hasAddress, 1);
        EXPECT_EQ(Bytes(u.six, u.six + 5), (Bytes{1, 0x23, 0xF0, 0x24, 0x00}));
        EXPECT_EQ(Bytes(u.address, u.address + u.addressLen), Bytes(m.party.bytes, m.party.bytes + m.party.length));
        EXPECT_EQ(Bytes(u.field12, u.field12 + m.centre.length), Bytes(m.centre.bytes, m.centre.bytes + m.centre.length));
        EXPECT_EQ(Bytes(u.extra, u.extra + u.extraLen), (Bytes{0x50, 7} + Bytes(m.timeStamp, m.timeStamp + 7)));
    }
}

void Segmentation() {
    // 133 bytes go in one message of 140 octets; 134 need two (128 and 6
    // bytes of data); 300 seven-bit characters go in 146, 146 and 8.
    const struct {
        std::uint8_t coding;
        std::size_t length;
        std::vector<std::pair<int, int>> sizes;
    } cases[] = {
        {WDP_CODING_8BIT, 133, {{140, 140}}},
        {WDP_CODING_8BIT, 134, {{140, 140}, {18, 18}}},
        {WDP_CODING_7BIT, 300, {{140, 160}, {140, 160}, {20, 22}}},
    };
    sms_road::AnswerAfter(kAnswerTicks);
    for (const auto& c : cases) {
        const std::size_t from = sms_road::Submits().size();
        const std::size_t sent = key_count(c1.got, kWdp | WDP_UNITDATA_SENT_IND);
        SendDatagram(c.coding, Bytes(c.length, 'a'));
        ASSERT_TRUE(apt::pump([sent] { return key_count(c1.got, kWdp | WDP_UNITDATA_SENT_IND) == sent + 1; }));
        std::vector<sms_road::Submit> submits = sms_road::Submits();
        submits.erase(submits.begin(), submits.begin() + static_cast<long>(from));
        EXPECT_EQ(Sizes(submits), c.sizes) << c.length;
        for (std::size_t k = 0; k < submits.size() && c.sizes.size() > 1; ++k) {
            const sms_road::Submit& m = submits[k];
            EXPECT_EQ(m.first_octet, 0x51);
            // The header: ports 0x23F4 from 0xC002, then the segment numbers.
            ASSERT_GE(m.user_data.size(), 12u);
            const Bytes header(m.user_data.begin(), m.user_data.begin() + 12);
            EXPECT_EQ(Bytes(header.begin() + 1, header.begin() + 7), Ports(0x23F4, 0xC002));
            EXPECT_EQ(header[10], c.sizes.size());
            EXPECT_EQ(header[11], k + 1);
            EXPECT_EQ(m.more, k + 1 < submits.size() ? 1 : 0);  // more messages to send
        }
    }
    // 2,811 bytes are refused with reason 1.
    SendDatagram(WDP_CODING_8BIT, Bytes(2811, 'b'));
    ASSERT_TRUE(apt::pump([] { return key_count(c1.got, kWdp | WDP_UNITDATA_FAIL_RESP) == 1; }));
    EXPECT_EQ(c1.got.back().bytes[3], 1);
}

void Retries() {
    // A short message the network refuses three times (RP cause 38), 400
    // ticks apart, ends the datagram with WDP_UNITDATA_ERROR_IND; the next
    // datagram starts.
    const std::size_t from = Requests().size();
    sms_road::AnswerAfter(kAnswerTicks);
    sms_road::FailNext(3, kNetworkOutOfOrder);
    SendDatagram(WDP_CODING_8BIT, {1});
    SendDatagram(WDP_CODING_8BIT, {2});
    const std::size_t sent = key_count(c1.got, kWdp | WDP_UNITDATA_SENT_IND);
    ASSERT_TRUE(apt::pump([sent] { return key_count(c1.got, kWdp | WDP_UNITDATA_SENT_IND) == sent + 1; }));
    ASSERT_EQ(key_count(c1.got, kWdp | WDP_UNITDATA_ERROR_IND), 1u);
    std::vector<apt::Got> order;
    for (const apt::Got& g : c1.got) {
        if (g.key == (kWdp | WDP_UNITDATA_ERROR_IND) || g.key == (kWdp | WDP_UNITDATA_SENT_IND)) order.push_back(g);
    }
    ASSERT_GE(order.size(), 2u);
    const apt::Got& error = order[order.size() - 2];
    EXPECT_EQ(error.key, kWdp | WDP_UNITDATA_ERROR_IND);
    EXPECT_EQ(error.bytes[6], 3);    // the failure code
    EXPECT_EQ(error.bytes[8], 163);  // class 1, value 38
    const std::vector<sms_road::Traffic> seen = Requests(from);
    ASSERT_EQ(seen.size(), 4u);
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(seen[k].bytes[SMS_TX_REPEATED], 1);  // repeated
        EXPECT_GE(seen[k].tick - seen[k - 1].tick, 400u);
    }
    EXPECT_EQ(seen[3].bytes[SMS_TX_REPEATED], 0);
    // Each went to the network; the server answered the three refusals
    // with the network's cause, the last with its reference.
    const auto results = sms_road::TrafficOf(SMS_RESOURCE << 8 | SMS_SEND_RESULT, false);
    ASSERT_GE(results.size(), 4u);
    for (std::size_t k = results.size() - 4; k < results.size() - 1; ++k) {
        EXPECT_EQ(results[k].bytes[SMS_RESULT_CLASS], SMS_CAUSE_KIND_NETWORK);
        EXPECT_EQ(results[k].bytes[SMS_RESULT_VALUE], kNetworkOutOfOrder);
    }
    EXPECT_EQ(results.back().bytes[SMS_RESULT_CLASS], SMS_CAUSE_KIND_SERVER);
    EXPECT_EQ(results.back().bytes[SMS_RESULT_VALUE], SMS_CAUSE_SENT);
}

void OwnAddressPart() {
    // A request without a handle carries its own address part, laid out as
    // the address part of the server's data indications: {1, source port,
    // destination port, option byte}, the service centre in the 12-byte
    // field (octet count, type, semi-octets), the destination as the
    // address (digit count, type, semi-octets). Without a centre it is
    // refused with reason 6, without a destination with reason 7.
    const SmsAddress destination = Number("0123456"), centre = CentreOf("+447700900123");
    const struct {
        const char* name;
        bool centre, destination;
        std::uint8_t refusal;  // 0: sent
    } cases[] = {
        {"centre and destination", true, true, 0},
        {"no centre", false, true, 6},
        {"no destination", true, false, 7},
    };
    sms_road::AnswerAfter(kAnswerTicks);
    for (const auto& c : cases) {
        const std::size_t from = sms_road::Submits().size();
        const std::size_t sent = key_count(c1.got, kWdp | WDP_UNITDATA_SENT_IND);
        const std::size_t refused = key_count(c1.got, kWdp | WDP_UNITDATA_FAIL_RESP);
        WDP_SendRecord r{};
        r.form = 0;
        r.byte3 = WDP_CODING_8BIT;
        r.dataLength = 3;
        r.data = static_cast<std::uint8_t*>(os_block_alloc(3));
        std::memcpy(r.data, "pic", 3);
        const std::uint8_t six[6] = {1, 0xC0, 0x02, 0x15, 0x8A, 0};
        std::memcpy(r.six, six, sizeof six);
        if (c.centre) std::memcpy(r.field12, centre.bytes, centre.length);
        if (c.destination) {
            r.addressLen = destination.length;
            std::memcpy(r.address, destination.bytes, destination.length);
        }
        send(&c1, WDP_RESOURCE, wdp_unitdata_req_pack(WDP_UNITDATA_REQ, &r));
        if (c.refusal) {
            ASSERT_TRUE(apt::pump([refused] { return key_count(c1.got, kWdp | WDP_UNITDATA_FAIL_RESP) == refused + 1; }))
                << c.name;
            EXPECT_EQ(c1.got.back().bytes[3], c.refusal) << c.name;
            ASSERT_TRUE(apt::settle());
            EXPECT_EQ(sms_road::Submits().size(), from) << c.name;
            continue;
        }
        ASSERT_TRUE(apt::pump([sent] { return key_count(c1.got, kWdp | WDP_UNITDATA_SENT_IND) == sent + 1; }))
            << c.name;
        std::vector<sms_road::Submit> submits = sms_road::Submits();
        submits.erase(submits.begin(), submits.begin() + static_cast<long>(from));
        ASSERT_EQ(submits.size(), 1u) << c.name;
        const sms_road::Submit& m = submits[0];
        EXPECT_EQ(m.destination, Bytes(destination.bytes, destination.bytes + destination.length)) << c.name;
        EXPECT_EQ(m.centre, Bytes(centre.bytes, centre.bytes + centre.length)) << c.name;
        EXPECT_EQ(m.validity, Bytes{167}) << c.name;
        const Bytes userData = Bytes{6} + Ports(0x158A, 0xC002) + Bytes{'p', 'i', 'c'};
        EXPECT_EQ(m.user_data, userData) << c.name;
    }
}

void Scenario() {
    PushWithoutClient();
    UnboundPortAndWcmp();
    PushInSegments();
    TextHeaderAndReceiveStates();
    TextHeaders();
    RemoteOnly();
    Segmentation();
    Retries();
    OwnAddressPart();
}

TEST(WdpOverSms, PushReassemblyWcmpSegmentationAndRetries) { EXPECT_EQ(apt::run(Scenario), 0); }

}  // namespace

}  // namespace wdp_sms_test
