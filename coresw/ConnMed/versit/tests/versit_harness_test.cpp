// The harness around the versit server: its test objects are in place, what
// reaches them is recorded once and freed, and its OBEX and WDP builders
// and readers agree with the real codecs.
#include "versit_harness.h"

#include <cstring>

#include "cm_commgr.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "obex_headers.h"
#include "os_mem.h"
#include "wdp_messages.h"
#include "zn.h"

namespace {

using vsh::Bytes;
using vsh::Who;

// The fixed names of the parties' resources lead to objects of this task.
void PartiesRegistered() {
    vsh::start();
    for (const std::uint8_t resource : {0x36, 0x26, 0x03, 0x13, 0x19, 0x15}) {
        const zn_address a = zn_name_query(resource);
        ASSERT_NE(a, 0) << "resource " << int(resource);
        void* o = CM_ComMgr_ObjectByAddress(a);
        ASSERT_NE(o, nullptr) << "resource " << int(resource);
        EXPECT_NE(CM_ComMgr_Record(o), nullptr) << "resource " << int(resource);
    }
    EXPECT_NE(CM_ComMgr_Record(CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, 0x63))), nullptr);
}
TEST(VersitHarness, PartiesRegistered) { EXPECT_EQ(vsh::run(PartiesRegistered), 0); }

// An indication of resource 0x5D reaches the application once, marked as an
// indication; nothing else records it and its block is freed.
void IndicationRecorded() {
    vsh::start();
    vsh::settle();
    const std::uint32_t blocks = kt::live_blocks();
    vsh::indicate(0x5D, {0, 0x04, 7, 8, 9});
    vsh::settle();
    const auto app = vsh::received(Who::App);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].payload, (Bytes{0, 0x04, 7, 8, 9}));
    EXPECT_EQ(app[0].key, 0x5D04);
    EXPECT_EQ(app[0].resource, 0x5D);
    EXPECT_TRUE(app[0].indication);
    for (Who w : {Who::Obex, Who::Wdp, Who::Phonebook, Who::Calendar, Who::Time})
        EXPECT_TRUE(vsh::received(w).empty());
    vsh::clear_all();
    EXPECT_EQ(kt::live_blocks(), blocks);
}
TEST(VersitHarness, IndicationRecorded) { EXPECT_EQ(vsh::run(IndicationRecorded), 0); }

// Requests the versit server leaves unanswered (a "not identified" notice,
// an id it does not serve, a message cut short, a phonebook answer before
// the stores exist) give no message to any party, and the task goes on.
void UnansweredRequest() {
    vsh::start();
    vsh::app_send({1, 0xF0, 1});
    vsh::app_send({2, 0x7F, 0});
    vsh::app_send({3});
    vsh::send(0x03, {1, 0x08});
    vsh::settle();
    for (Who w : {Who::Obex, Who::Wdp, Who::Phonebook, Who::Calendar, Who::Time, Who::App, Who::State})
        EXPECT_TRUE(vsh::received(w).empty());
}
TEST(VersitHarness, UnansweredRequest) { EXPECT_EQ(vsh::run(UnansweredRequest), 0); }

// The OBEX builders' messages read back through the real unpackers.
void ObexBuildersRoundTrip() {
    const Bytes std_msg = vsh::obex_std(0x0D, 3,
                                        {vsh::name_item("pb.vcf"), vsh::name_ucs2_item("pb.vcf"),
                                         vsh::type_item("text/x-vcard"),
                                         vsh::body_item("BEGIN:VCARD"), vsh::length_item(70000),
                                         vsh::body_item("END", true)},
                                        1, 2, 3, 4);
    ObexStdRec rec{};
    ASSERT_TRUE(obex_std_unpack(std_msg.data(), static_cast<std::uint32_t>(std_msg.size()), &rec));
    EXPECT_EQ(rec.head[1], 0x0D);
    EXPECT_EQ(rec.head[2], 3);
    EXPECT_EQ(rec.head[3], 1);
    EXPECT_EQ(rec.head[6], 4);
    ASSERT_EQ(obex_rec_count(&rec), 6);
    // The Name as the OBEX server hands it: bytes with the zero, then UCS-2.
    EXPECT_EQ(rec.items[0].id, 0x01);
    EXPECT_EQ(Bytes(rec.items[0].value, rec.items[0].value + rec.items[0].value_length),
              (Bytes{'p', 'b', '.', 'v', 'c', 'f', 0}));
    EXPECT_EQ(rec.items[1].id, OBEX_ITEM_NAME_UCS2);
    EXPECT_EQ(rec.items[1].value_length, 14);
    obex_items_free(rec.items, 6);

    vsh::Received r;
    r.payload = std_msg;
    const vsh::ObexSent s = vsh::obex_unpack(r);
    EXPECT_EQ(s.text(0x01), "pb.vcf");
    EXPECT_EQ(s.text(OBEX_ITEM_NAME_UCS2), "pb.vcf");
    EXPECT_EQ(s.text(0x42), std::string("text/x-vcard") + '\0');
    EXPECT_EQ(s.text(0x48), "BEGIN:VCARD");
    EXPECT_EQ(s.text(0x49), "END");
    ASSERT_NE(s.find(0xC3), nullptr);
    std::uint32_t length = 0;
    std::memcpy(&length, s.find(0xC3)->value.data(), 4);
    EXPECT_EQ(length, 70000u);
    EXPECT_EQ(s.find(0x4A), nullptr);

    const Bytes short_msg = vsh::obex_short(0x07, 4);
    r.payload = short_msg;
    const vsh::ObexSent sh = vsh::obex_unpack(r);
    EXPECT_EQ(sh.head[1], 0x07);
    EXPECT_EQ(sh.head[2], 4);
    EXPECT_TRUE(sh.items.empty());

    const Bytes connect = vsh::obex_connect(0x03, 2, 0xA0);
    ObexConnectRec c{};
    ASSERT_TRUE(obex_connect_unpack(connect.data(), static_cast<std::uint32_t>(connect.size()), &c));
    EXPECT_EQ(c.message, 0x03);
    EXPECT_EQ(c.session, 2);
    EXPECT_EQ(c.result, 0xA0);
    obex_items_free(c.items, c.count);
}
TEST(VersitHarness, ObexBuildersRoundTrip) { EXPECT_EQ(vsh::run(ObexBuildersRoundTrip), 0); }

// A unitdata request to the WDP object is read with its data, and its data
// block is freed on arrival.
void WdpRequestRead() {
    vsh::start();
    vsh::settle();
    const std::uint32_t blocks = kt::live_blocks();
    void* app = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, 0x63));
    ASSERT_NE(app, nullptr);
    WDP_SendRecord s{};
    s.tid = 5;
    s.form = vsh::handle_of(1);
    s.dataLength = 5;
    s.data = static_cast<std::uint8_t*>(os_block_alloc(5));
    ASSERT_NE(s.data, nullptr);
    std::memcpy(s.data, "BEGIN", 5);
    s.form = vsh::handle_of(1);
    // The short form: the handle names the port.
    std::uint8_t* m = wdp_unitdata_req_pack(WDP_UNITDATA_REQ, &s);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CM_ComMgr_SendToResource(WDP_RESOURCE, app, m), 0);
    const auto r = vsh::take_key(Who::Wdp, 0x2607);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->indication);
    const vsh::WdpSent w = vsh::wdp_sent(*r);
    EXPECT_EQ(w.data, "BEGIN");
    EXPECT_EQ(w.port, 9205);
    vsh::settle();
    EXPECT_EQ(kt::live_blocks(), blocks);
}
TEST(VersitHarness, WdpRequestRead) { EXPECT_EQ(vsh::run(WdpRequestRead), 0); }

}  // namespace
