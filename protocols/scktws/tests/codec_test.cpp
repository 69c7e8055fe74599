// The socket protocol's codec: every served message and every answer packed
// and unpacked again, with the layouts' sizes and bytes; short payloads are
// refused without reading past them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sckt_messages.h"

namespace {

// Sets up the block pools and both heaps once, before the first test runs, since the pack and
// unpack functions take their messages and records from them.
class CodecEnv : public ::testing::Environment {
public:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
};
// Registered while the globals are initialised, ahead of the test run. GoogleTest takes ownership
// of the object, so it is not deleted here.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new CodecEnv);

using Bytes = std::vector<std::uint8_t>;

// Takes ownership of a packed message: copies its bytes out and frees it, so the tests can compare
// plain vectors. A null message is reported and gives an empty vector, which lets the comparisons
// after it fail instead of crashing.
Bytes Take(std::uint8_t* m) {
    EXPECT_NE(m, nullptr);
    if (!m) return {};
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

ScktAddress Address(std::uint16_t port, std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    // Zeroed first, so the address bytes past the fourth go out as zeros and can be written into
    // the expected wire bytes.
    ScktAddress x{};
    x.family = SCKT_AF_INET;
    x.length = 6;
    x.port = port;
    x.address[0] = a;
    x.address[1] = b;
    x.address[2] = c;
    x.address[3] = d;
    return x;
}

// Every proper prefix of a message is refused.
template <class F>
void ShortPrefixesRefused(const Bytes& wire, F unpack, const char* what) {
    for (std::size_t n = 0; n < wire.size(); ++n) {
        // Each prefix is a vector of its own with exactly n bytes, not a shorter view of the whole
        // message, so a memory checker can notice a read past the end. A 6-byte message is tried
        // with lengths 0 to 5.
        Bytes cut(wire.begin(), wire.begin() + static_cast<long>(n));
        EXPECT_NE(unpack(cut.data(), cut.size()), SCKT_UNPACK_OK) << what << " cut to " << n;
    }
}

// One row of the round trip: pack must give exactly the wire bytes, and unpacking those must give
// a record whose description equals the text in record.
struct FixedCase {
    const char* name;
    // Returns a message the caller has to free, which Take does.
    std::function<std::uint8_t*()> pack;
    Bytes wire;
    std::function<ScktUnpack(const std::uint8_t*, std::size_t, std::string*)> unpack;  // describes the record
    std::string record;
};

TEST(SocketCodec, FixedLayoutsRoundTrip) {
    // Port 8080 is 0x1F90 and shows up in the expected bytes as 0x1F, 0x90, high byte first.
    const ScktAddress peer = Address(8080, 10, 1, 2, 3);
    const auto describe_addr = [](const ScktAddressMsg& m) {
        return std::to_string(m.tid) + "/" + std::to_string(m.socket) + "/" + std::to_string(m.status) + "/" +
               std::to_string(m.address.port) + "/" + std::to_string(m.address.address[0]) + "." +
               std::to_string(m.address.address[3]);
    };
    // In each expected payload the first byte is the transaction number (tid) and the second the
    // message id, for example 7 and 30 for SCKT_SOCKET_REQ.
    const FixedCase cases[] = {
        {"SCKT_SOCKET_REQ", [] { ScktSocketReq r{7, 4, 1, 6, 2}; return sckt_socket_req_pack(SCKT_SOCKET_REQ, &r); },
         {7, 30, 4, 1, 6, 2},
         [](const std::uint8_t* p, std::size_t n, std::string* d) {
             // The record's second field, 4, is left out of the description and checked only as
             // the third wire byte.
             ScktSocketReq r;
             const ScktUnpack u = sckt_socket_req_unpack(p, n, &r);
             *d = std::to_string(r.tid) + "/" + std::to_string(r.type) + "/" + std::to_string(r.protocol) + "/" +
                  std::to_string(r.link);
             return u;
         },
         "7/1/6/2"},
        {"SCKT_SOCKET_RESP", [] { ScktStatusResp r{7, 0, 3}; return sckt_socket_resp_pack(SCKT_SOCKET_RESP, &r); },
         {7, 31, 0, 3},
         [](const std::uint8_t* p, std::size_t n, std::string* d) {
             ScktStatusResp r;
             const ScktUnpack u = sckt_socket_resp_unpack(p, n, &r);
             *d = std::to_string(r.status) + "/" + std::to_string(r.object);
             return u;
         },
         "0/3"},
        {"SCKT_CLOSENWKLINK_RESP",
         [] { ScktStatusResp r{5, 0x16, 0}; return sckt_closenwklink_resp_pack(SCKT_CLOSENWKLINK_RESP, &r); },
         {5, 41, 0x16},
         [](const std::uint8_t* p, std::size_t n, std::string* d) {
             // The same record type as the socket answer, but this layout ends after the status: 3
             // bytes, with the object not sent. Status 0x16 reads back as 22.
             ScktStatusResp r;
             const ScktUnpack u = sckt_closenwklink_resp_unpack(p, n, &r);
             *d = std::to_string(r.status);
             return u;
         },
         "22"},
        {"SCKT_CLOSE_REQ", [] { ScktObjectMsg r{9, 4}; return sckt_close_req_pack(SCKT_CLOSE_REQ, &r); },
         {9, 3, 4},
         [](const std::uint8_t* p, std::size_t n, std::string* d) {
             ScktObjectMsg r;
             const ScktUnpack u = sckt_close_req_unpack(p, n, &r);
             *d = std::to_string(r.object);
             return u;
         },
         "4"},
        {"SCKT_PPP_AUTHENTICATION_NTF",
         [] { ScktObjectMsg r{9, 2}; return sckt_ppp_authentication_ntf_pack(SCKT_PPP_AUTHENTICATION_NTF, &r); },
         {9, 20, 2, 0},
         [](const std::uint8_t* p, std::size_t n, std::string* d) {
             // One byte longer than the close request built from the same record type: a zero
             // follows the object.
             ScktObjectMsg r;
             const ScktUnpack u = sckt_ppp_authentication_ntf_unpack(p, n, &r);
             *d = std::to_string(r.object);
             return u;
         },
         "2"},
        {"SCKT_CONNECT_REQ",
         [&] { ScktAddressMsg r{1, 2, 0, peer}; return sckt_connect_req_pack(SCKT_CONNECT_REQ, &r); },
         {1, 6, 2, 0, 4, 6, 0x1F, 0x90, 10, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         [&](const std::uint8_t* p, std::size_t n, std::string* d) {
             // The address takes 20 of the 24 bytes: family, length, two for the port and 16 for
             // the address, of which IPv4 fills the first four.
             ScktAddressMsg r;
             const ScktUnpack u = sckt_connect_req_unpack(p, n, &r);
             *d = describe_addr(r);
             return u;
         },
         "1/2/0/8080/10.3"},
        {"SCKT_GETSOCKNAME_RESP",
         [&] { ScktAddressMsg r{1, 2, 0x14, peer}; return sckt_getsockname_resp_pack(SCKT_GETSOCKNAME_RESP, &r); },
         {1, 13, 2, 0x14, 4, 6, 0x1F, 0x90, 10, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         [&](const std::uint8_t* p, std::size_t n, std::string* d) {
             // Differs from the connect request only in the message id and in a status that is not
             // zero: 0x14 goes out as the fourth byte and reads back as 20.
             ScktAddressMsg r;
             const ScktUnpack u = sckt_getsockname_resp_unpack(p, n, &r);
             *d = describe_addr(r);
             return u;
         },
         "1/2/20/8080/10.3"},
        {"SCKT_RECV_REQ", [] { ScktRecvReq r{3, 1, 2, 0x1234, 5}; return sckt_recv_req_pack(SCKT_RECV_REQ, &r); },
         {3, 21, 1, 2, 0x34, 0x12, 5, 0},
         [](const std::uint8_t* p, std::size_t n, std::string* d) {
             // Here the 16-bit value goes low byte first, unlike the port and the option fields:
             // 0x1234 is sent as 0x34, 0x12 and reads back as 4660.
             ScktRecvReq r;
             const ScktUnpack u = sckt_recv_req_unpack(p, n, &r);
             *d = std::to_string(r.socket) + "/" + std::to_string(r.flags) + "/" + std::to_string(r.value1);
             return u;
         },
         "1/2/4660"},
        {"SCKT_GETSOCKOPT_REQ",
         [] { ScktSockOpt r{3, 1, 0, 0xFFFF, 0x1005, 0}; return sckt_getsockopt_req_pack(SCKT_GETSOCKOPT_REQ, &r); },
         {3, 15, 1, 0, 0xFF, 0xFF, 0x10, 0x05},
         [](const std::uint8_t* p, std::size_t n, std::string* d) {
             // Level and name go high byte first: 0x1005 is sent as 0x10, 0x05 and reads back as
             // 4101.
             ScktSockOpt r;
             const ScktUnpack u = sckt_getsockopt_req_unpack(p, n, &r);
             *d = std::to_string(r.socket) + "/" + std::to_string(r.level) + "/" + std::to_string(r.name);
             return u;
         },
         "1/65535/4101"},
        {"SCKT_SETSOCKOPT_REQ",
         [] {
             // This layout puts level and name ahead of the socket, and the value fills four
             // bytes, high byte first: 0x0102 is sent as 0, 0, 1, 2 and reads back as 258.
             ScktSockOpt r{3, 1, 0, 0xFFFF, 0x1005, 0x0102};
             return sckt_setsockopt_req_pack(SCKT_SETSOCKOPT_REQ, &r);
         },
         {3, 27, 0xFF, 0xFF, 0x10, 0x05, 1, 0, 0, 0, 1, 2},
         [](const std::uint8_t* p, std::size_t n, std::string* d) {
             // This unpack function hands back a record in a block of its own, which the caller
             // frees. The test for null matters for the cut payloads of ShortPrefixesRefused,
             // which run through the same function.
             ScktSockOpt* r = nullptr;
             const ScktUnpack u = sckt_setsockopt_req_unpack(p, n, &r);
             if (r) *d = std::to_string(r->socket) + "/" + std::to_string(r->name) + "/" + std::to_string(r->value);
             os_block_dealloc(r);
             return u;
         },
         "1/4101/258"},
        {"SCKT_GETSOCKOPT_RESP",
         [] { ScktSockOpt r{3, 1, 1, 6, 7, 0}; return sckt_getsockopt_resp_pack(SCKT_GETSOCKOPT_RESP, &r); },
         {3, 16, 1, 1, 0, 6, 0, 7, 0, 0, 0, 0},
         [](const std::uint8_t* p, std::size_t n, std::string* d) {
             // Status and socket are both 1 here; the description shows the status, followed by
             // level 6 and name 7.
             ScktSockOpt* r = nullptr;
             const ScktUnpack u = sckt_getsockopt_resp_unpack(p, n, &r);
             if (r) *d = std::to_string(r->status) + "/" + std::to_string(r->level) + "/" + std::to_string(r->name);
             os_block_dealloc(r);
             return u;
         },
         "1/6/7"},
        {"SCKT_CLOSENWKLINK_REQ",
         [] { ScktCloseLinkReq r{4, 2, {0xFD, 0, 9}}; return sckt_closenwklink_req_pack(SCKT_CLOSENWKLINK_REQ, &r); },
         {4, 40, 2, 0xFD, 0, 9},
         [](const std::uint8_t* p, std::size_t n, std::string* d) {
             // The three extra bytes travel as they are; 0xFD reads back as 253.
             ScktCloseLinkReq* r = nullptr;
             const ScktUnpack u = sckt_closenwklink_req_unpack(p, n, &r);
             if (r) *d = std::to_string(r->link) + "/" + std::to_string(r->extra[0]);
             os_block_dealloc(r);
             return u;
         },
         "2/253"},
    };
    for (const FixedCase& c : cases) {
        const Bytes wire = Take(c.pack());
        // Comparing with fixed bytes catches a mistake made alike in pack and unpack, which a
        // round trip alone would let through.
        EXPECT_EQ(wire, c.wire) << c.name;
        std::string record;
        EXPECT_EQ(c.unpack(wire.data(), wire.size(), &record), SCKT_UNPACK_OK) << c.name;
        EXPECT_EQ(record, c.record) << c.name;
        // The description is thrown away here, as only the result of the unpacking counts for a
        // cut payload.
        ShortPrefixesRefused(wire, [&](const std::uint8_t* p, std::size_t n) {
            std::string ignored;
            return c.unpack(p, n, &ignored);
        }, c.name);
    }
}

struct DataCase {
    const char* name;
    std::uint8_t id;
    std::uint8_t flags;
    std::uint16_t length;  // data length (the echo length of the answers)
    std::size_t size;      // payload bytes
};

TEST(SocketCodec, DataMessagesInlineAndByReference) {
    // With SCKT_FLAG_REFERENCE the payload holds the pointer and not the data, so the expected
    // sizes follow the pointer size of the build: 8 + 8 = 16 for a send request on a 64-bit host,
    // whatever the data length.
    constexpr std::size_t kRef = sizeof(void*);
    // The fixed parts can be read from the sizes: 8 bytes for SEND_REQ and RECV_RESP, 28 for
    // SENDTO_REQ, 32 for RECVFROM_RESP. Five inline bytes make these 13, 33 and 37. An answer that
    // echoes data has 12 bytes before the echo, so three inline bytes give 15.
    const DataCase cases[] = {
        {"SEND_REQ empty", SCKT_SEND_REQ, 0, 0, 8},
        {"SEND_REQ inline", SCKT_SEND_REQ, 0, 5, 13},
        {"SEND_REQ reference", SCKT_SEND_REQ, SCKT_FLAG_REFERENCE, 5, 8 + kRef},
        {"SEND_RESP", SCKT_SEND_RESP, 0, 0, 16},
        {"SEND_RESP echo inline", SCKT_SEND_RESP, SCKT_FLAG_ECHO, 3, 15},
        {"SENDTO_RESP echo reference", SCKT_SENDTO_RESP, SCKT_FLAG_ECHO | SCKT_FLAG_REFERENCE, 3, 12 + kRef},
        {"SENDTO_REQ inline", SCKT_SENDTO_REQ, 0, 5, 33},
        {"SENDTO_REQ reference", SCKT_SENDTO_REQ, SCKT_FLAG_REFERENCE, 5, 28 + kRef},
        {"RECV_RESP inline", SCKT_RECV_RESP, 2, 5, 13},
        {"RECV_RESP reference", SCKT_RECV_RESP, SCKT_FLAG_REFERENCE, 5, 8 + kRef},
        {"RECV_RESP reference, nothing", SCKT_RECV_RESP, SCKT_FLAG_REFERENCE, 0, 8 + kRef},
        {"RECVFROM_RESP inline", SCKT_RECVFROM_RESP, 0, 5, 37},
        {"RECVFROM_RESP reference", SCKT_RECVFROM_RESP, SCKT_FLAG_REFERENCE, 5, 32 + kRef},
    };
    for (const DataCase& c : cases) {
        // In the two send answers the row's length is that of the echoed data. The length field
        // then carries 100, which must not be taken for the number of bytes that follow.
        const bool answer = c.id == SCKT_SEND_RESP || c.id == SCKT_SENDTO_RESP;
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(8));
        // The block holds more than any row sends, so a pack that copied the whole block instead
        // of the stated length would show in the size.
        std::memcpy(block, "abcdefgh", 8);
        ScktDataMsg m{};
        m.tid = 0x42;
        m.socket = 3;
        m.status = 6;
        m.flags = c.flags;
        m.link = 2;
        m.length = answer ? 100 : c.length;
        m.echo_length = answer ? c.length : 0;
        m.address = Address(53, 127, 0, 0, 1);
        m.data = c.length ? block : nullptr;
        const Bytes wire = Take(sckt_data_msg_pack(c.id, &m));
        EXPECT_EQ(wire.size(), c.size) << c.name;
        // The size function must agree with what the packer really produced, since both are
        // checked against the same number.
        EXPECT_EQ(sckt_data_msg_size(c.id, c.flags, m.length, m.echo_length), c.size) << c.name;

        ScktDataMsg r;
        ASSERT_EQ(sckt_data_msg_unpack(wire.data(), wire.size(), &r), SCKT_UNPACK_OK) << c.name;
        EXPECT_EQ(r.tid, 0x42) << c.name;
        EXPECT_EQ(r.flags, c.flags) << c.name;
        EXPECT_EQ(r.length, m.length) << c.name;
        // The two requests are left out, so a status is expected back only from the answers.
        if (c.id != SCKT_SEND_REQ && c.id != SCKT_SENDTO_REQ) {
            EXPECT_EQ(r.status, 6) << c.name;
        }
        EXPECT_EQ(r.socket, 3) << c.name;
        // Only these two layouts are expected to bring an address back; for the others the
        // record's address is not looked at.
        if (c.id == SCKT_RECVFROM_RESP || c.id == SCKT_SENDTO_REQ) {
            EXPECT_EQ(r.address.port, 53) << c.name;
            EXPECT_EQ(r.address.address[0], 127) << c.name;
        }
        if (c.id == SCKT_RECVFROM_RESP) {
            EXPECT_EQ(r.link, 2) << c.name;
        }
        // No data means a null pointer, also in the row that sets the reference flag with length
        // 0.
        if (c.length == 0) {
            EXPECT_EQ(r.data, nullptr) << c.name;
        } else if (c.flags & SCKT_FLAG_REFERENCE) {
            EXPECT_EQ(r.data, block) << c.name;  // taken over as it is
        } else {
            ASSERT_NE(r.data, nullptr) << c.name;
            // Inline data must arrive in a new block, which is freed here. In the reference case
            // r.data is the sender's own block, and freeing it here as well would release it
            // twice.
            EXPECT_NE(r.data, block) << c.name;
            EXPECT_EQ(std::memcmp(r.data, "abcdefgh", c.length), 0) << c.name;
            os_block_dealloc(r.data);
        }
        os_block_dealloc(block);
        ShortPrefixesRefused(wire, [](const std::uint8_t* p, std::size_t n) {
            ScktDataMsg x;
            const ScktUnpack u = sckt_data_msg_unpack(p, n, &x);
            if (u == SCKT_UNPACK_OK) os_block_dealloc(x.data);
            return u;
        }, c.name);
    }
}

// A link request's sub-blocks, built as the HTTP network interface builds
// them.
Bytes PhoneNumber(std::uint8_t type, const std::string& digits) {
    // Packs two digits to an octet, the first in the low half, and fills an odd end with 0xF:
    // "4930123" becomes 0x94, 0x03, 0x21, 0xF3.
    Bytes octets;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int lo = digits[i] - '0';
        const int hi = i + 1 < digits.size() ? digits[i + 1] - '0' : 0xF;
        octets.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    // The third byte counts the type octet and the digit octets, 5 for the four octets of
    // "4930123". The second byte is filled in once the size is known.
    Bytes sb = {SCKT_SB_PHONE_NUMBER, 0, static_cast<std::uint8_t>(octets.size() + 1), type};
    sb.insert(sb.end(), octets.begin(), octets.end());
    // Counts the whole sub-block with its id and length bytes, 8 in the same example, which is the
    // distance to the next sub-block.
    sb[1] = static_cast<std::uint8_t>(sb.size());
    return sb;
}

// Sends the sub-blocks through pack, unpack and the request reader and puts what was read into one
// text: the number or APN, then " prompt" and " bcs" with the application number where they are
// set. read_ok receives the reader's own result, apart from that of the unpacking.
std::string IdentOf(const Bytes& sub, std::uint8_t count_a, std::uint8_t count_b, bool* read_ok = nullptr) {
    // The size must be passed in here, as the record is created with room for just that many
    // sub-block bytes.
    ScktLinkMsg* m = sckt_link_msg_new(static_cast<std::uint16_t>(sub.size()));
    m->count_a = count_a;
    m->count_b = count_b;
    m->sub_length = static_cast<std::uint16_t>(sub.size());
    std::memcpy(m->sub, sub.data(), sub.size());
    const Bytes wire = Take(sckt_link_msg_pack(SCKT_OPENNWKLINK_REQ, m));
    os_block_dealloc(m);
    ScktLinkMsg* r = nullptr;
    EXPECT_EQ(sckt_link_msg_unpack(SCKT_OPENNWKLINK_REQ, wire.data(), wire.size(), &r), SCKT_UNPACK_OK);
    // Matches none of the expected texts, so a refused payload also fails the caller's comparison.
    if (!r) return "?";
    ScktLinkRequest req;
    const bool ok = sckt_link_request_read(r, &req);
    if (read_ok) *read_ok = ok;
    os_block_dealloc(r);
    return std::string(reinterpret_cast<const char*>(req.ident), req.ident_length) + (req.prompt ? " prompt" : "") +
           (req.bcs ? " bcs" + std::to_string(req.bcs_app) : "");
}

TEST(SocketCodec, LinkRequestsAndTheirSubBlocks) {
    // 9 is the length of the whole sub-block and 6 that of the text "apn.xy".
    const Bytes apn = {SCKT_SB_PDP_PARAMETERS, 9, 6, 'a', 'p', 'n', '.', 'x', 'y'};
    // Placed ahead of the number in the first case: the reader has to use the length byte, 8, to
    // get past it to the number.
    const Bytes mode46 = {46, 8, 1, 2, 3, 4, 5, 6};
    Bytes skipped = mode46;
    // Type 0x91 gives the number a leading "+" in the result; the numbers of type 0x81 come out
    // without one.
    Bytes intl = PhoneNumber(0x91, "4930123");
    skipped.insert(skipped.end(), intl.begin(), intl.end());
    Bytes with_apn = PhoneNumber(0x81, "555");
    with_apn.insert(with_apn.end(), apn.begin(), apn.end());
    // Carries no text, and the expected result is " prompt" with nothing in front of it.
    const Bytes prompt = {SCKT_SB_PPP_AUTH, 5, 0x81, 0, 0};
    const Bytes bcs = {SCKT_SB_BCS_CLIENT_INFO, 4, 7, 0};
    Bytes both = prompt;
    both.insert(both.end(), bcs.begin(), bcs.end());
    // The members a and b are the message's two counts: the case with a number and an APN has one
    // sub-block under each, the others have all theirs under the first.
    const struct {
        const char* name;
        Bytes sub;
        std::uint8_t a, b;
        std::string ident;
    } cases[] = {
        {"sub-block 46 stepped over", skipped, 2, 0, "+4930123"},
        {"21 digits cut to 20", PhoneNumber(0x81, "123456789012345678901"), 1, 0, "12345678901234567890"},
        {"the APN after the number wins", with_apn, 1, 1, "apn.xy"},
        {"prompt and BCS", both, 2, 0, " prompt bcs7"},
    };
    for (const auto& c : cases) EXPECT_EQ(IdentOf(c.sub, c.a, c.b), c.ident) << c.name;

    // A number whose length octet runs past its sub-block cannot be read.
    Bytes bad = PhoneNumber(0x81, "12");
    // For "12" the length octet was 2, one for the type and one for the digits. With 9 it points
    // past the 5-byte sub-block, while the sub-block's own length stays right. So the payload
    // still unpacks and it is the reader that has to refuse it.
    bad[2] = 9;
    // Starts as true, so the check below holds only if the reader's refusal was really passed
    // back.
    bool ok = true;
    IdentOf(bad, 1, 0, &ok);
    EXPECT_FALSE(ok);

    // A sub-block that runs past the payload, or of length below 2, is refused.
    for (const Bytes& wire : {Bytes{1, 38, 2, 1, 0, 0, 0, 0, 5, 9, 1}, Bytes{1, 38, 2, 1, 0, 0, 0, 0, 5, 1}}) {
        // The sub-blocks start at byte 8. The first payload's claims 9 bytes where 3 are left; the
        // second's claims 1, less than its id and length bytes take up.
        ScktLinkMsg* r = nullptr;
        EXPECT_EQ(sckt_link_msg_unpack(SCKT_OPENNWKLINK_REQ, wire.data(), wire.size(), &r), SCKT_UNPACK_SHORT);
        // A refusal must not leave a record behind, since nothing here would free it.
        EXPECT_EQ(r, nullptr);
    }
}

TEST(SocketCodec, LinkAnswersAndIndications) {
    // SCKT_OPENNWKLINK_RESP with its one sub-block; SCKT_NETWORKSTATUS_IND;
    // SCKT_PPP_AUTHENTICATION_REQ with a PPP parameter block in the request.
    ScktLinkMsg* resp = sckt_link_msg_new(4);
    resp->tid = 1;
    resp->status = 0x80;
    resp->link = 2;
    resp->marker = 0xFE;
    resp->count_a = 1;
    resp->sub_length = 4;
    const std::uint8_t sub44[4] = {SCKT_SB_BCS_CONTEXT, 4, 2, 0};
    std::memcpy(resp->sub, sub44, 4);
    // Eight fixed bytes, the last of them the sub-block count, then the sub-block with its id 44
    // and its whole length 4.
    EXPECT_EQ(Take(sckt_link_msg_pack(SCKT_OPENNWKLINK_RESP, resp)), (Bytes{1, 39, 0x80, 2, 0xFE, 0, 0, 1, 44, 4, 2, 0}));
    // Count and length are cleared together, because they describe the same sub-blocks; only the
    // eight fixed bytes remain.
    resp->count_a = 0;
    resp->sub_length = 0;
    EXPECT_EQ(Take(sckt_link_msg_pack(SCKT_OPENNWKLINK_RESP, resp)).size(), 8u);
    os_block_dealloc(resp);

    // Can live on the stack, unlike the answer above, because this indication carries no
    // sub-blocks and needs no extra room behind the record.
    ScktLinkMsg ind{};
    ind.tid = 3;
    ind.bearer = 2;
    ind.status = 0x8F;
    ind.link = 2;
    ind.link_copy = 2;
    ind.marker = 0xFE;
    ind.protocol = 6;
    ind.context = 9;
    const Bytes wire = Take(sckt_link_msg_pack(SCKT_NETWORKSTATUS_IND, &ind));
    // Always 12 bytes with nothing variable, and link_copy is sent in addition to link. The last
    // two bytes are the protocol, 6, and the context, 9.
    EXPECT_EQ(wire, (Bytes{3, 42, 2, 0x8F, 0, 2, 0, 0, 2, 0xFE, 6, 9}));
    ScktLinkMsg* back = nullptr;
    ASSERT_EQ(sckt_link_msg_unpack(SCKT_NETWORKSTATUS_IND, wire.data(), wire.size(), &back), SCKT_UNPACK_OK);
    EXPECT_EQ(back->status, 0x8F);
    EXPECT_EQ(back->link_copy, 2);
    EXPECT_EQ(back->context, 9);
    os_block_dealloc(back);

    // The two 16-bit PPP parameters are host order in the record.
    const Bytes ppp = {1, 38, 0, 1, 0, 0, 0, 0, SCKT_SB_PPP_PARAMETERS, 8, 0, 0, 0x00, 0x04, 0x05, 0xDC};
    ScktLinkMsg* req = nullptr;
    ASSERT_EQ(sckt_link_msg_unpack(SCKT_OPENNWKLINK_REQ, ppp.data(), ppp.size(), &req), SCKT_UNPACK_OK);
    std::uint16_t options, mru;
    // The values lie inside a byte array, so they are copied out and not read through a 16-bit
    // pointer, which might be misaligned. On the wire they are high byte first: 0x05, 0xDC is
    // 1500.
    std::memcpy(&options, req->sub + 4, 2);
    std::memcpy(&mru, req->sub + 6, 2);
    EXPECT_EQ(options, 4);
    EXPECT_EQ(mru, 1500);
    // Packing must turn both values back to wire order, or these bytes would differ from the ones
    // that came in.
    EXPECT_EQ(Take(sckt_link_msg_pack(SCKT_OPENNWKLINK_REQ, req)), ppp);
    os_block_dealloc(req);

    // This message has only four fixed bytes, so its sub-block starts at byte 4 and not at byte 8
    // as in the link request. Its length byte, 7, is also the sub_length expected below.
    const Bytes auth = {5, 18, 2, 1, SCKT_SB_PPP_AUTH, 7, 1, 1, 1, 'u', 'p'};
    ScktLinkMsg* a = nullptr;
    ASSERT_EQ(sckt_link_msg_unpack(SCKT_PPP_AUTHENTICATION_REQ, auth.data(), auth.size(), &a), SCKT_UNPACK_OK);
    EXPECT_EQ(a->link, 2);
    EXPECT_EQ(a->sub_length, 7);
    EXPECT_EQ(Take(sckt_link_msg_pack(SCKT_PPP_AUTHENTICATION_REQ, a)), auth);
    os_block_dealloc(a);
}

TEST(SocketCodec, NameLookupRequestAndAnswers) {
    ScktHostReq q{6, 1, const_cast<char*>("localhost")};
    const Bytes wire = Take(sckt_gethostbyname_req_pack(SCKT_GETHOSTBYNAME_REQ, &q));
    // Three fixed bytes, the nine letters of "localhost" and the ending zero.
    EXPECT_EQ(wire.size(), 3u + 9 + 1);
    ScktHostReq* r = nullptr;
    ASSERT_EQ(sckt_gethostbyname_req_unpack(wire.data(), wire.size(), &r), SCKT_UNPACK_OK);
    EXPECT_STREQ(r->name, "localhost");
    // Lookup requests have a free function of their own; the other unpacked records in these tests
    // go back through os_block_dealloc.
    sckt_gethostbyname_req_free(r);
    const Bytes empty = {6, 47, 1, 0};
    ASSERT_EQ(sckt_gethostbyname_req_unpack(empty.data(), empty.size(), &r), SCKT_UNPACK_OK);
    // A name of no characters comes back as null and not as an empty text, so users of the record
    // have to test the pointer.
    EXPECT_EQ(r->name, nullptr);
    sckt_gethostbyname_req_free(r);
    const Bytes unended = {6, 47, 1, 'a', 'b'};
    // The name has to end inside the payload; without the zero byte the message counts as cut
    // short.
    EXPECT_EQ(sckt_gethostbyname_req_unpack(unended.data(), unended.size(), &r), SCKT_UNPACK_SHORT);

    // A failed lookup is 7 bytes; one address, no alias, a one-letter name 16.
    ScktHostEntry failed{6, 0x20, 0, 0, nullptr, nullptr, nullptr};
    EXPECT_EQ(Take(sckt_gethostbyname_resp_pack(SCKT_GETHOSTBYNAME_RESP, &failed)), (Bytes{6, 48, 0x20, 0, 0, 0, 0}));
    const std::uint8_t ip[4] = {127, 0, 0, 1};
    // Address and alias lists end with a null pointer, and a null list, as passed for the aliases
    // below, stands for none.
    const std::uint8_t* one[] = {ip, nullptr};
    ScktHostEntry* e = sckt_host_entry_new(4, one, nullptr, "h");
    e->tid = 6;
    e->family = SCKT_AF_INET;
    const Bytes answer = Take(sckt_gethostbyname_resp_pack(SCKT_GETHOSTBYNAME_RESP, e));
    // After the address come four zero bytes that end the address list and one that ends the empty
    // alias list, then the name with its own zero: 16 bytes in all.
    EXPECT_EQ(answer, (Bytes{6, 48, 0, 4, 4, 127, 0, 0, 1, 0, 0, 0, 0, 0, 'h', 0}));
    os_block_dealloc(e);

    // Two addresses, two aliases: unpacked into one block and packed back.
    const std::uint8_t ip2[4] = {10, 0, 0, 2};
    const std::uint8_t* two[] = {ip, ip2, nullptr};
    const char* aliases[] = {"a1", "alias2", nullptr};
    e = sckt_host_entry_new(4, two, aliases, "host.example");
    e->tid = 1;
    e->family = SCKT_AF_INET;
    const Bytes full = Take(sckt_gethostbyname_resp_pack(SCKT_GETHOSTBYNAME_RESP, e));
    // Freed before the answer is unpacked, so what is read back can come only from the packed
    // bytes.
    os_block_dealloc(e);
    ScktHostEntry* back = nullptr;
    ASSERT_EQ(sckt_gethostbyname_resp_unpack(full.data(), full.size(), &back), SCKT_UNPACK_OK);
    ASSERT_NE(back->addresses[1], nullptr);
    EXPECT_EQ(back->addresses[1][0], 10);
    // Two addresses went in, so the third entry must be the null end of the list. The aliases are
    // checked in the same way.
    EXPECT_EQ(back->addresses[2], nullptr);
    EXPECT_STREQ(back->aliases[1], "alias2");
    EXPECT_EQ(back->aliases[2], nullptr);
    EXPECT_STREQ(back->name, "host.example");
    // Comparing the repacked bytes also covers what was not looked at one by one, such as the
    // first address and the first alias.
    EXPECT_EQ(Take(sckt_gethostbyname_resp_pack(SCKT_GETHOSTBYNAME_RESP, back)), full);
    os_block_dealloc(back);
    ShortPrefixesRefused(full, [](const std::uint8_t* p, std::size_t n) {
        ScktHostEntry* x = nullptr;
        const ScktUnpack u = sckt_gethostbyname_resp_unpack(p, n, &x);
        os_block_dealloc(x);
        return u;
    }, "SCKT_GETHOSTBYNAME_RESP");
}

}  // namespace
