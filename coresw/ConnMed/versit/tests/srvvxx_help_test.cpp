// The versit server's requests to the OBEX and WDP servers as the parties'
// test objects receive them, the transaction counters, the readers of
// unpacked indications and the datagram intake.
#include <cstring>
#include <string>
#include <vector>

#include "kernel_harness.h"
#include "kmf_msg.h"
#include "obex_headers.h"
#include "os_mem.h"
#include "srvvxx.h"
#include "srvvxx_help.h"
#include "versit_harness.h"
#include "wdp_messages.h"

namespace {

using vsh::Bytes;
using vsh::Who;

// A missing item reads as an empty string, so it shows up as a text mismatch instead of a null
// access. Zero bytes inside the value are kept, because the whole range is copied.
std::string Text(const vsh::Item* i) { return i ? std::string(i->value.begin(), i->value.end()) : std::string(); }

// A text buffer over `s` (freed by the caller).
VersitBuffer Buffer(const std::string& s) {
    VersitBuffer b{};
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
    // returning a buffer does not allow.
    EXPECT_EQ(versit_buf_init(&b, 2560), 0);
    EXPECT_EQ(versit_buf_append(&b, reinterpret_cast<const std::uint8_t*>(s.data()), s.size()), 0);
    return b;
}

void Start() {
    srvvxx_reset();
    vsh::start();
}

// ---- OBEX requests ----

struct ObexCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; a case that
    // needs a buffer builds and frees it inside its own lambda.
    void (*send)();
    std::uint8_t id;
    bool short_layout;
    std::vector<std::uint8_t> head;  // 8 bytes (4 for the short layout)
    // Compared index by index, so the order in which a request adds its items is tested along with
    // their contents.
    std::vector<std::pair<std::uint8_t, std::string>> items;  // id, value bytes (Length as 4 bytes)
};

// Copies the four bytes as they lie in memory, which puts the low byte first on a little-endian
// host: 1234 is 0x04D2 and becomes D2 04 00 00.
std::string Le32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// 24 bytes (11 + 2 + 9 + 2), the number that the Length item of the put data case has to carry.
const std::string kCardText = "BEGIN:VCARD\r\nEND:VCARD\r\n";

// The first head byte is the transaction id: with the counters preset to 0 and 50, type 1 gives 1,
// type 2 gives 51 and type 0 gives 0. The second is the message id, and in the 8-byte layout the
// last is the item count. The file names are built with length 10 for nine characters, so their
// terminating zero is part of the value. Both connect cases pass device 5 and object 6, but the
// head shows them just for the connection over the pipe.
const ObexCase kObexCases[] = {
    {"new infrared connection", [] { srvvxx_obex_connect_req(1, 0, 5, 6); }, 0x01, false,
     {1, 0x01, 0x14, 0, 0, 0, 0, 0}, {}},
    {"connection over the peer's pipe", [] { srvvxx_obex_connect_req(2, 1, 5, 6); }, 0x01, false,
     {51, 0x01, 0x19, 5, 6, 0, 0, 0}, {}},
    {"disconnect", [] { srvvxx_obex_disconnect(1, 9); }, 0x07, true, {1, 0x07, 9, 0}, {}},
    {"disconnect response", [] { srvvxx_obex_disc_ind_resp(0, 9); }, 0x0B, true, {0, 0x0B, 9, 0}, {}},
    {"put headers of a card", [] { srvvxx_obex_put_headers_req(1, 9, 1234); }, 0x0D, false,
     {1, 0x0D, 9, 0, 0, 0, 0, 2}, {{0x01, std::string("Velto.vcf", 10)}, {0xC3, Le32(1234)}}},
    {"put headers of a note", [] { srvvxx_obex_put_headers_req(2, 9, 77); }, 0x0D, false,
     {51, 0x0D, 9, 0, 0, 0, 0, 2}, {{0x01, std::string("Velto.vcs", 10)}, {0xC3, Le32(77)}}},
    {"put data, last part",
     [] {
         VersitBuffer b = Buffer(kCardText);
         // The final flag 1 is expected in head byte 3, while the text still travels as a Body
         // item (0x48) and not as End-of-Body, even in the last part.
         srvvxx_obex_put_data_req(1, 9, &b, 1);
         // The buffer is freed before the test takes the message, so the request must carry its
         // own copy of the text.
         versit_buf_free(&b);
     },
     0x0F, false, {1, 0x0F, 9, 1, 0, 0, 0, 2}, {{0xC3, Le32(24)}, {0x48, kCardText}}},
    {"put response", [] { srvvxx_obex_put_ind_resp(2, 4); }, 0x12, false, {51, 0x12, 4, 0, 0, 0, 0, 0}, {}},
    {"put data response", [] { srvvxx_obex_put_data_resp(1, 4, 117); }, 0x14, false,
     {1, 0x14, 4, 117, 0, 0, 0, 0}, {}},
    {"get response", [] { srvvxx_obex_get_ind_resp(0, 4); }, 0x1C, false, {0, 0x1C, 4, 0, 0, 0, 0, 0}, {}},
    {"get data with a body",
     [] {
         VersitBuffer b = Buffer(kCardText);
         // Here head byte 3 is the final flag and byte 4 the status (0 and 120), and the body
         // comes without the Length item that put data has.
         srvvxx_obex_get_data_resp(1, 4, &b, 120, 0);
         versit_buf_free(&b);
     },
     0x1E, false, {1, 0x1E, 4, 0, 120, 0, 0, 1}, {{0x48, kCardText}}},
    {"get data without buffer (vCard)", [] { srvvxx_obex_get_data_resp(1, 4, nullptr, 121, 1); }, 0x1E, false,
     {1, 0x1E, 4, 1, 121, 0, 0, 0}, {}},
    {"get data without buffer", [] { srvvxx_obex_get_data_resp(2, 4, nullptr, 128, 1); }, 0x1E, false,
     {51, 0x1E, 4, 1, 128, 0, 0, 0}, {}},
    {"abort", [] { srvvxx_obex_abort_req(2, 4); }, 0x20, true, {51, 0x20, 4, 0}, {}},
    {"set path refused without name", [] { srvvxx_obex_setpath_resp(0, 4, nullptr, 0); }, 0x25, false,
     {0, 0x25, 4, 0, 0, 0, 0, 0}, {}},
};

void ObexRequests() {
    Start();
    for (const ObexCase& c : kObexCases) {
        SCOPED_TRACE(c.what);
        // Each case alone from fresh counters: its transaction id is the first.
        srvvxx_trans_vcard = 0;
        srvvxx_trans_vcal = 50;
        c.send();
        // A message key is the resource in the high byte and the message id in the low one: id
        // 0x0D is looked up as 0x360D.
        const auto r = vsh::take_key(Who::Obex, static_cast<std::uint16_t>(0x3600 | c.id));
        // ASSERT leaves the function at once, which keeps the accesses through r below from
        // touching an empty optional.
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->indication);
        EXPECT_EQ(r->resource, 0x36);
        const vsh::ObexSent s = vsh::obex_unpack(*r);
        const std::size_t head = c.short_layout ? 4 : 8;
        EXPECT_EQ(Bytes(s.head, s.head + head), c.head);
        // The counts must agree before the loop, which indexes the received items by the expected
        // count.
        ASSERT_EQ(s.items.size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(s.items[i].id, c.items[i].first);
            EXPECT_EQ(Text(&s.items[i]), c.items[i].second);
        }
    }
    vsh::settle();
    // Each case took one message out, so anything left here is a request that was sent twice or an
    // extra one.
    EXPECT_TRUE(vsh::received(Who::Obex).empty());
}
TEST(SrvvxxHelp, ObexRequestsAsTheServerReceivesThem) { EXPECT_EQ(vsh::run(ObexRequests), 0); }

// The set path answer carries the caller's Name item and leaves it the
// caller's.
void SetPathName() {
    Start();
    // Counted before the Name's value is allocated, so the comparison at the end covers that block
    // as well as those of the request.
    const std::uint32_t blocks = kt::live_blocks();
    ObexHeaderItem name{};
    name.id = 0x01;
    name.value = static_cast<std::uint8_t*>(os_block_alloc(12));
    ASSERT_NE(name.value, nullptr);
    std::memcpy(name.value, "/telecom/pb", 12);
    name.value_length = 12;
    obex_item_size(&name);
    srvvxx_obex_setpath_resp(0, 3, &name, 1);
    const vsh::ObexSent s = vsh::obex_next(0x25);
    // A non-zero accept appears as 0xDB in head byte 3, whereas the refused case in the table
    // above expects 0 there. The last byte counts the one Name item.
    EXPECT_EQ(Bytes(s.head, s.head + 8), (Bytes{0, 0x25, 3, 0xDB, 0, 0, 0, 1}));
    EXPECT_EQ(Text(s.find(0x01)), std::string("/telecom/pb", 12));
    // Still the caller's: readable, and freed here once.
    EXPECT_EQ(std::memcmp(name.value, "/telecom/pb", 12), 0);
    obex_item_free(&name);
    // Messages still under way may hold blocks, so the system has to come to rest before the count
    // is compared.
    vsh::settle();
    EXPECT_EQ(kt::live_blocks(), blocks);
}
TEST(SrvvxxHelp, SetPathAnswerLeavesTheNameTheCallers) { EXPECT_EQ(vsh::run(SetPathName), 0); }

// ---- Transaction counters ----

void Counters() {
    Start();
    srvvxx_trans_vcard = 0;
    srvvxx_trans_vcal = 50;
    // Both counters are stepped in turn, which also shows that they do not disturb each other; the
    // last round gives 50 and 100.
    for (unsigned i = 1; i <= 50; ++i) {
        ASSERT_EQ(srvvxx_trans_next(SRVVXX_TYPE_VCARD), i);
        ASSERT_EQ(srvvxx_trans_next(SRVVXX_TYPE_VCAL), 50 + i);
    }
    // The 51st request of each store, as the OBEX server sees it.
    srvvxx_obex_put_ind_resp(SRVVXX_TYPE_VCARD, 1);
    // The wrap goes to 0 and not back to the first id 1, so later rounds have 51 values (0 to 50)
    // where the first had 50. The vCalendar counter does the same with 50 to 100.
    EXPECT_EQ(vsh::obex_next(0x12).head[0], 0);
    srvvxx_obex_put_ind_resp(SRVVXX_TYPE_VCAL, 1);
    EXPECT_EQ(vsh::obex_next(0x12).head[0], 50);
    EXPECT_EQ(srvvxx_trans_next(SRVVXX_TYPE_VCARD), 1);
    EXPECT_EQ(srvvxx_trans_next(SRVVXX_TYPE_VCAL), 51);
    // Other types leave both counters alone.
    EXPECT_EQ(srvvxx_trans_next(SRVVXX_TYPE_ROOT), 0);
    EXPECT_EQ(srvvxx_trans_next(3), 0);
    // Still the values of the last two store calls: had type 0 or 3 stepped a counter, it would be
    // past 1 or 51 here.
    EXPECT_EQ(srvvxx_trans_vcard, 1);
    EXPECT_EQ(srvvxx_trans_vcal, 51);
}
TEST(SrvvxxHelp, TransactionCountersWrap) { EXPECT_EQ(vsh::run(Counters), 0); }

// ---- Readers of an unpacked indication ----

ObexHeaderItem Item(std::uint8_t id, const std::string& value) {
    ObexHeaderItem i{};
    i.id = id;
    // The item borrows the string's bytes and owns nothing: the string has to live for as long as
    // the value is read, and the item must not be given to obex_item_free. The cast merely fits
    // the field's type.
    i.value = reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data()));
    i.value_length = static_cast<std::uint16_t>(value.size());
    return i;
}

void Readers() {
    Start();
    // The explicit lengths 16 and 22 are one more than the visible characters, so that these two
    // values include their terminating zero.
    const std::string name("/telecom/pb.vcf", 16), body = "BEGIN", end = "END", type("x-obex/folder-listing", 22);
    ObexHeaderItem items[] = {Item(0xC3, "\4\0\0\0"), Item(0x49, end), Item(0x01, name), Item(0x48, body),
                              Item(0x42, type)};
    ObexStdRec rec{};
    // Head byte 7 is the item count that the readers go by, so it has to match the array.
    rec.head[7] = 5;
    rec.items = items;
    // End-of-Body stands at index 1 and Body at index 3, so position decides and not a preference
    // for one id.
    EXPECT_EQ(srvvxx_obex_body_find(&rec), &items[1]);  // Body or End of Body, the first
    EXPECT_EQ(srvvxx_obex_item_find(&rec, 0x48), &items[3]);
    EXPECT_EQ(srvvxx_obex_item_find(&rec, 0x05), nullptr);
    // The array still has five items, but with a count of 1 just the 0xC3 item may be seen.
    rec.head[7] = 1;  // the count bounds the search
    EXPECT_EQ(srvvxx_obex_body_find(&rec), nullptr);
    EXPECT_EQ(srvvxx_obex_item_find(&rec, 0x01), nullptr);
    EXPECT_EQ(srvvxx_obex_body_find(nullptr), nullptr);

    struct NameCase {
        std::string value;
        const char* text;
    };
    for (const NameCase& c : {NameCase{name, "/telecom/pb.vcf"}, NameCase{std::string("ab\0cd", 5), "ab"},
                              NameCase{"abc", "abc"}, NameCase{"", ""}}) {
        const ObexHeaderItem i = Item(0x01, c.value);
        // The value "abc" has no zero of its own, so the reader has to add one, and "ab\0cd" ends
        // at its inner zero. An empty value gives an empty text, which is distinct from the null
        // returned for a missing item.
        char* t = srvvxx_obex_name_text(&i);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t, c.text);
        os_block_dealloc(t);
    }
    EXPECT_EQ(srvvxx_obex_name_text(nullptr), nullptr);

    struct TypeCase {
        std::string value;
        bool listing;
    };
    for (const TypeCase& c : {TypeCase{type, true}, TypeCase{"x-obex/folder-listing", true},
                              TypeCase{"x-obex/folder-listinG", false}, TypeCase{"x-obex/folder", false},
                              TypeCase{std::string("x-obex/folder\0", 14), false}, TypeCase{"", false},
                              TypeCase{"x-obex/folder-listing2", false}, TypeCase{"text/x-vcard", false}}) {
        SCOPED_TRACE(c.value);
        const ObexHeaderItem i = Item(0x42, c.value);
        // The listing type matches with its terminating zero (22 bytes) or without it (21). A
        // comparison over the item's length alone would also accept the empty value and the
        // beginning "x-obex/folder", so these two cases pin down that shorter values are refused.
        EXPECT_EQ(srvvxx_obex_is_folder_listing(&i), c.listing);
    }
    EXPECT_FALSE(srvvxx_obex_is_folder_listing(nullptr));
}
TEST(SrvvxxHelp, IndicationReaders) { EXPECT_EQ(vsh::run(Readers), 0); }

// ---- WDP ----

void Bind() {
    Start();
    srvvxx_wdp_bind_req(0x23, 0xF4);
    const auto r = vsh::take_key(Who::Wdp, 0x2601);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->payload.size(), 54u);
    // The port goes out high byte first in bytes 6 and 7: 0x23 and 0xF4 are port 9204.
    EXPECT_EQ(Bytes(r->payload.begin(), r->payload.begin() + 8), (Bytes{1, 0x01, 1, 0, 0, 1, 0x23, 0xF4}));
    EXPECT_EQ(Bytes(r->payload.begin() + 8, r->payload.end()), Bytes(46, 0));

    std::uint8_t* m = CM_KMFMes_Alloc(3);
    ASSERT_NE(m, nullptr);
    m[0] = 0, m[1] = 2, m[2] = 0x47;
    std::uint8_t handle = 0;
    srvvxx_wdp_handle_get(m, &handle);
    EXPECT_EQ(handle, 0x47);
    // Shortening the message leaves 0x47 in memory behind the new end, so a reader that ignored
    // the length would still return it.
    CM_KMFMes_SetLength(m, 2);  // cut short: the handle is not read
    handle = 0;
    srvvxx_wdp_handle_get(m, &handle);
    EXPECT_EQ(handle, 0);
    CM_KMFMes_Free(m);
}
TEST(SrvvxxHelp, BindRequestAndHandle) { EXPECT_EQ(vsh::run(Bind), 0); }

// A unitdata indication (message 14) as the WDP server sends it, its data in
// a new block.
std::uint8_t* Unitdata(std::uint8_t handle, const std::string& data, std::uint8_t coding) {
    WDP_UnitdataRecord u{};
    u.handle = handle;
    u.coding = coding;
    u.dataLength = static_cast<std::uint16_t>(data.size());
    // Empty data keeps the null pointer and length 0 of the zeroed record, so such an indication
    // has no block to free.
    if (!data.empty()) {
        u.data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(data.size())));
        if (!u.data) return nullptr;
        std::memcpy(u.data, data.data(), data.size());
    }
    std::uint8_t* m = wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &u);
    // Once packed, the block belongs with the indication and is freed by whoever reads it; if
    // packing fails nobody else knows it, so it is freed here.
    if (!m && u.data) os_block_dealloc(u.data);
    return m;
}

void DataGet() {
    Start();
    struct Case {
        const char* what;
        std::string data;
        std::uint8_t coding;
        int result;
        std::string appended;
    };
    // The length is given because the first byte is zero. In the GSM default alphabet 00, 01, 02
    // and 11 are @, the pound sign, $ and the underscore; the pound sign comes out as the single
    // byte A3. The same six bytes with coding 0 must arrive unchanged.
    const std::string gsm("\x00\x01\x02Hi\x11", 6);
    const Case cases[] = {
        {"2559 bytes taken", std::string(2559, 'a'), 0, 0, std::string(2559, 'a')},
        {"2560 bytes refused", std::string(2560, 'b'), 0, 1, ""},
        {"GSM coding converted", gsm, 1, 0, "@\xA3$Hi_"},
        {"other coding as it is", gsm, 0, 0, gsm},
        {"empty", "", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t blocks = kt::live_blocks();
        VersitBuffer b{};
        ASSERT_EQ(versit_buf_init(&b, 100), 0);
        // The leading "x" tells appending from overwriting, and in the refused case it must be all
        // that the buffer holds.
        ASSERT_EQ(versit_buf_append(&b, reinterpret_cast<const std::uint8_t*>("x"), 1), 0);
        std::uint8_t* m = Unitdata(0x44, c.data, c.coding);
        ASSERT_NE(m, nullptr);
        std::uint8_t handle = 0;
        EXPECT_EQ(srvvxx_wdp_data_get(m, &b, &handle), c.result);
        // The handle is expected for the refused 2560 bytes too, so a caller learns the port even
        // when it gets no data.
        EXPECT_EQ(handle, 0x44);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.length), "x" + c.appended);
        // A second read of the same indication finds no block to free again.
        if (!c.data.empty()) EXPECT_EQ(srvvxx_wdp_data_get(m, &b, &handle), 1);
        CM_KMFMes_Free(m);
        versit_buf_free(&b);
        // The data block is gone in every case.
        EXPECT_EQ(kt::live_blocks(), blocks);
    }

    // Cut short before its data reference: refused, nothing read past it.
    std::uint8_t* m = Unitdata(0x44, "", 0);
    ASSERT_NE(m, nullptr);
    CM_KMFMes_SetLength(m, 7);
    // Never initialised with versit_buf_init, just zeroed: nothing is appended to it, so it needs
    // no free.
    VersitBuffer b{};
    std::uint8_t handle = 0;
    EXPECT_EQ(srvvxx_wdp_data_get(m, &b, &handle), 1);
    EXPECT_EQ(b.length, 0);
    CM_KMFMes_Free(m);
}
TEST(SrvvxxHelp, UnitdataIntakeLimitAndCoding) { EXPECT_EQ(vsh::run(DataGet), 0); }

void DataSend() {
    Start();
    WDP_SendRecord r;
    // Filling the record with 0xEE first makes a field that the init call leaves out show up,
    // where fresh memory might be zero by chance.
    std::memset(static_cast<void*>(&r), 0xEE, sizeof r);
    srvvxx_wdp_record_init(&r);
    EXPECT_EQ(r.six[0], 1);
    EXPECT_EQ(r.tid, 0);
    EXPECT_EQ(r.form, 0);
    EXPECT_EQ(r.dataLength, 0);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.addressLen, 0);
    const std::string card = "BEGIN:VCARD\r\nEND:VCARD\r\n";
    r.data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(card.size())));
    ASSERT_NE(r.data, nullptr);
    std::memcpy(r.data, card.data(), card.size());
    r.dataLength = static_cast<std::uint16_t>(card.size());
    // The destination port is split high byte first, 9204 into 0x23 and 0xF4, and the receiving
    // side has to put it together again.
    r.six[3] = 9204 >> 8;
    r.six[4] = 9204 & 0xFF;
    srvvxx_wdp_data_send(&r);
    const auto got = vsh::take_key(Who::Wdp, 0x2607);
    ASSERT_TRUE(got.has_value());
    const vsh::WdpSent s = vsh::wdp_sent(*got);
    EXPECT_EQ(s.port, 9204);
    EXPECT_EQ(s.data, card);
    EXPECT_EQ(got->payload[0], 0);
    EXPECT_EQ(got->payload[2], 0);
    EXPECT_EQ(got->payload[8 + WDP_REF], 1);  // the address part's first byte
}
TEST(SrvvxxHelp, UnitdataRequest) { EXPECT_EQ(vsh::run(DataSend), 0); }

// Holds and releases of a store's bound ports: {handle, kind} in order.
std::vector<Bytes> Sent(std::uint8_t id) {
    vsh::settle();
    std::vector<Bytes> out;
    for (const vsh::Received& r : vsh::received(Who::Wdp))
        if (r.key == (0x2600 | id)) out.push_back(r.payload);
    // Drops everything the WDP side received, whatever its id. A test therefore has to collect its
    // holds before it sends releases, or the second call would find nothing.
    vsh::clear(Who::Wdp);
    return out;
}

void HoldRelease() {
    Start();
    for (std::uint8_t type : {1, 2}) {
        srvvxx_wdp_ports_hold(type);
        srvvxx_wdp_ports_release(type);
    }
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Wdp).empty()) << "before any bind";

    vsh::start_stores(3);  // indices 0, 1, 2 bound
    vsh::clear(Who::Wdp);
    using vsh::handle_of;
    srvvxx_wdp_ports_hold(1);
    // Type 1 holds the ports at indices 0 and 2 and type 2 the one at index 1, so a store's ports
    // are not a continuous range. Indices from 3 on are not bound yet and must be left out.
    EXPECT_EQ(Sent(15), (std::vector<Bytes>{{0, 15, handle_of(0), 1}, {0, 15, handle_of(2), 1}}));
    srvvxx_wdp_ports_hold(2);
    EXPECT_EQ(Sent(15), (std::vector<Bytes>{{0, 15, handle_of(1), 1}}));
    srvvxx_wdp_ports_release(1);
    const auto released = Sent(17);
    // Guards the indexing below; with two messages, i selects port index 0 and then 2.
    ASSERT_EQ(released.size(), 2u);
    for (std::size_t i = 0; i < released.size(); ++i) {
        // A release is one byte shorter than a hold: it ends after the handle and has no kind
        // byte.
        EXPECT_EQ(released[i].size(), 3u);
        EXPECT_EQ(released[i][1], 17);
        EXPECT_EQ(released[i][2], handle_of(i == 0 ? 0 : 2));
    }
}
TEST(SrvvxxHelp, HoldAndReleaseCoverTheBoundPorts) { EXPECT_EQ(vsh::run(HoldRelease), 0); }

void HoldAll() {
    Start();
    vsh::start_stores(7);
    vsh::clear(Who::Wdp);
    using vsh::handle_of;
    srvvxx_wdp_ports_hold(1);
    // With all seven ports bound the split is complete: indices 0, 2, 3 and 4 belong to type 1 and
    // 1, 5 and 6 to type 2. The messages must come in table order.
    EXPECT_EQ(Sent(15), (std::vector<Bytes>{{0, 15, handle_of(0), 1},
                                            {0, 15, handle_of(2), 1},
                                            {0, 15, handle_of(3), 1},
                                            {0, 15, handle_of(4), 1}}));
    srvvxx_wdp_ports_release(2);
    const auto released = Sent(17);
    ASSERT_EQ(released.size(), 3u);
    EXPECT_EQ(released[0][2], handle_of(1));
    EXPECT_EQ(released[1][2], handle_of(5));
    EXPECT_EQ(released[2][2], handle_of(6));
}
TEST(SrvvxxHelp, HoldAndReleaseOfAllPorts) { EXPECT_EQ(vsh::run(HoldAll), 0); }

}  // namespace
