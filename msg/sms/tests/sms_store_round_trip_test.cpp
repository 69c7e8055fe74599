// A message on its way into the store and back: the record's chain in the
// store form (the sub-block codec), behind the fixed fields of a write
// request to the memory server, taken in by the server's unpacking, and read
// back into a record, for a received and an own message, 7-bit and UCS-2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_store_records.h"
#include "sms_subblock.h"

namespace sms_store_round_trip_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::u16string AsText(const ucs2_char* p) {
    std::u16string t;
    if (p)
        for (; *p; ++p) t.push_back(static_cast<char16_t>(*p));
    return t;
}

void Put(ucs2_char* field, const std::u16string& t) {
    for (std::size_t i = 0; i < t.size(); ++i) field[i] = t[i];
    field[t.size()] = 0;
}

ucs2_char* NewText(const std::u16string& t) {
    auto* p = static_cast<ucs2_char*>(sms_buf_alloc((t.size() + 1) * sizeof(ucs2_char)));
    Put(p, t);
    return p;
}

TEST(SmsStoreRoundTrip, ARecordThroughAWriteRequestAndTheServersUnpackingKeepsItsFields) {
    struct Case {
        const char* what;
        std::uint8_t kind, first_octet, dcs;
        std::u16string text;
    };
    const Case cases[] = {
        {"a received 7-bit message", SMS_KIND_DELIVER, 0x04, 0x00, u"Meet at 8? {ok} 10\u20AC"},
        {"a received UCS-2 message", SMS_KIND_DELIVER, 0x04, 0x08, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"an own message", SMS_KIND_SUBMIT, 0x01, 0x00, u"On my way"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmsMessage* msg = sms_msg_new();
        msg->kind = c.kind;
        msg->first_octet = c.first_octet;
        msg->pid = 0;
        msg->dcs = c.dcs;
        if (c.kind == SMS_KIND_DELIVER) {
            msg->year = 2026, msg->month = 12, msg->day = 30;
            msg->hour = 17, msg->minute = 45, msg->second = 12;
        }
        Put(msg->address, u"+447700900123");
        Put(msg->smsc_address, u"+447785016005");
        msg->text = NewText(c.text);

        std::uint16_t length = 0;
        std::uint8_t* chain = nullptr;
        ASSERT_TRUE(sms_msg_build_subblocks(msg, 0, &length, &chain, SMS_BUILD_STORE, 0));
        Bytes wire = {0x11, SMS_MEM_WRITE_REQ, SMS_MEMORY_PHONE, 2, 0, 0, 3, 1};
        wire.insert(wire.end(), chain, chain + length);
        sms_buf_free(chain);

        Bytes record(sms_mem_msg_request_length(wire.data(), wire.size(), SMS_MEM_WRITE_REQ));
        ASSERT_EQ(record.size(), wire.size());
        ASSERT_TRUE(sms_mem_msg_unpack(wire.data(), wire.size(), SMS_MEM_WRITE_REQ, record.data(), record.size()));
        const auto* req = reinterpret_cast<const SmsMemWriteReq*>(record.data());
        ASSERT_EQ(req->count, 1);
        SmsMessage* back = sms_msg_parse_subblocks(record.data() + sizeof(SmsMemWriteReq),
                                                   static_cast<std::uint32_t>(record.size() - sizeof(SmsMemWriteReq)),
                                                   req->count);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->kind, msg->kind);
        EXPECT_EQ(back->first_octet & 0x03, msg->first_octet & 0x03);
        EXPECT_EQ(back->pid, msg->pid);
        EXPECT_EQ(back->dcs, msg->dcs);
        EXPECT_EQ(AsText(back->text), c.text);
        EXPECT_EQ(AsText(back->address), u"+447700900123");
        EXPECT_EQ(AsText(back->smsc_address), u"+447785016005");
        EXPECT_EQ(back->year, msg->year);
        EXPECT_EQ(back->month, msg->month);
        EXPECT_EQ(back->day, msg->day);
        EXPECT_EQ(back->hour, msg->hour);
        EXPECT_EQ(back->minute, msg->minute);
        EXPECT_EQ(back->second, msg->second);
        EXPECT_EQ(back->part_count, 0);
        sms_msg_free(back);
        sms_msg_free(msg);
    }
}

}  // namespace

}  // namespace sms_store_round_trip_test
