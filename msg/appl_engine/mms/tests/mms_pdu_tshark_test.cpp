// The PDUs against tshark's MMS dissector: two PDUs of our encoder and two
// written here by hand, each the body of an HTTP 200 response of type
// "application/vnd.wap.mms-message" on TCP port 80, in one capture made by
// text2pcap and read by one tshark run. Our PDUs must show there the fields
// we wrote; the hand-made ones must decode here to the fields tshark shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "mms_pdu_samples.h"
#include "mms_tshark.h"
#include "mms_time.h"
#include "os_mem_ready.h"

namespace mms_pdu_tshark_test {
namespace {

using mms_samples::Bytes;
using mms_samples::Text;
using mms_samples::Cat;
using mms_tshark::CodeOf;
using mms_tshark::Dissect;
using mms_tshark::Dump;
using mms_tshark::Section;
using mms_tshark::ValueOf;
using mms_tshark::ValuesOf;


// Splits v into four octets, highest first, as the date fields of the hand-made PDUs need:
// 0x12345678 becomes 12 34 56 78. The length octet 0x04 in front of it is written by the caller.
Bytes Be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// Renders a Unix time in UTC the way tshark prints the Date field, such as "Jan  5, 2024
// 08:00:00"; %e pads a one-digit day with a space. Callers compare it as a prefix, so whatever
// tshark prints after the seconds does not matter.
std::string UtcText(std::uint32_t unix_time) {
    const std::time_t t = unix_time;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%b %e, %Y %H:%M:%S", &tm);
    return text;
}

class MmsPduTshark : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        // The memory setup comes before the base SetUp, which therefore finds it done.
        os_mem_ready_once();
        EngineHeapCase::SetUp();
    }
};

// The decoder is never run on the encoder's output here, so an error that both shared could not
// cancel itself out.
TEST_F(MmsPduTshark, OurPdusDissectThereAndTheirFieldsDecodeHere) {
    std::unique_ptr<MmsMessage> send(mms_samples::SendRequest(mms_samples::MakeJpeg(16, 16)));
    std::unique_ptr<MmsMessage> notification(mms_samples::Notification());
    const Bytes send_pdu = mms_samples::Encode(*send, true).octets;
    const Bytes notification_pdu = mms_samples::Encode(*notification, false).octets;
    const Bytes retrieve_pdu =
        Cat({{0x8C, 0x84, 0x98}, Text("R1"), {0x8D, 0x90, 0x8B}, Text("id-1@host"), {0x85, 0x04},
             Be32(mms_samples::kSummerUnix), {0x89, 0x07, 0x80}, Text("a@b.c"), {0x97}, Text("+3584/TYPE=PLMN"),
             {0x96}, Text("Summer"), {0x8A, 0x81, 0x8F, 0x82, 0x86, 0x80, 0x90, 0x81, 0x84, 0x83, 'H', 'i'}});
    // Has no transaction id: this PDU names its message by the Message-Id (0x8B). The closing
    // 0x95, 0x81 is the status.
    const Bytes delivery_pdu = Cat({{0x8C, 0x86, 0x8D, 0x90, 0x8B}, Text("id-1@host"), {0x97}, Text("+3584/TYPE=PLMN"),
                                    {0x85, 0x04}, Be32(mms_samples::kWinterUnix), {0x95, 0x81}});
    const std::vector<Section> sections = Dissect({send_pdu, notification_pdu, retrieve_pdu, delivery_pdu});
    // The sections are indexed below in the order of the PDUs given to Dissect, so a missing one
    // must stop the test here.
    ASSERT_EQ(sections.size(), 4u);

    // Our m-send-req there.
    const Section& s = sections[0];
    EXPECT_EQ(CodeOf(ValueOf(s, "X-Mms-Message-Type")), 0x80) << Dump(s);
    EXPECT_EQ(ValueOf(s, "X-Mms-Transaction-ID"), send->TransactionId()) << Dump(s);
    EXPECT_EQ(ValueOf(s, "X-Mms-MMS-Version"), "1.0") << Dump(s);
    // The encoder writes an insert-address token instead of a sender, and this is tshark's text
    // for it.
    EXPECT_EQ(ValueOf(s, "From"), "<insert address>") << Dump(s);
    EXPECT_EQ(ValuesOf(s, "To"), (std::vector<std::string>{"+358401234567/TYPE=PLMN", "alice@example.com"})) << Dump(s);
    EXPECT_EQ(ValueOf(s, "Cc"), "+358409876543/TYPE=PLMN") << Dump(s);
    // tshark shows the subject's octets as ASCII: each octet above 0x7F
    // as a replacement character, whatever the charset.
    std::string subject;
    for (const char* c = mms_samples::kSendSubject; *c; ++c) {
        // One replacement character per octet, not per letter: a two-octet UTF-8 letter such as C3
        // A9 becomes two of them.
        subject += static_cast<unsigned char>(*c) < 0x80 ? std::string(1, *c) : std::string("\xEF\xBF\xBD");
    }
    EXPECT_EQ(ValueOf(s, "Subject"), subject) << Dump(s);
    EXPECT_EQ(CodeOf(ValueOf(s, "X-Mms-Message-Class")), 0x82) << Dump(s);
    // rfind with position 0 is a starts-with test: the value has to begin with 86400, one day in
    // seconds, and the text after the number is ignored.
    EXPECT_EQ(ValueOf(s, "X-Mms-Expiry").rfind("86400", 0), 0u) << Dump(s);
    EXPECT_EQ(CodeOf(ValueOf(s, "X-Mms-Priority")), 0x82) << Dump(s);
    EXPECT_EQ(ValueOf(s, "Content-Type"), "application/vnd.wap.multipart.related") << Dump(s);

    // Our m-notification-ind there.
    const Section& n = sections[1];
    EXPECT_EQ(CodeOf(ValueOf(n, "X-Mms-Message-Type")), 0x82) << Dump(n);
    EXPECT_EQ(ValueOf(n, "X-Mms-Transaction-ID"), notification->TransactionId()) << Dump(n);
    EXPECT_EQ(ValueOf(n, "X-Mms-MMS-Version"), "1.0") << Dump(n);
    EXPECT_EQ(ValueOf(n, "From"), "+358401112223/TYPE=PLMN") << Dump(n);
    EXPECT_EQ(ValueOf(n, "Subject"), "Holiday photos") << Dump(n);
    EXPECT_EQ(CodeOf(ValueOf(n, "X-Mms-Message-Class")), 0x80) << Dump(n);
    EXPECT_EQ(ValueOf(n, "X-Mms-Message-Size"), "30720") << Dump(n);
    EXPECT_EQ(ValueOf(n, "X-Mms-Expiry").rfind("172800", 0), 0u) << Dump(n);
    EXPECT_EQ(ValueOf(n, "X-Mms-Content-Location"), "http://127.0.0.1:8002/mms/N7Gq2x9") << Dump(n);

    // The hand-made m-retrieve-conf here, against tshark's fields.
    const Section& r = sections[2];
    mms_samples::Decoded decoded = mms_samples::Decode(retrieve_pdu);
    // Takes ownership before the result is checked, so that a message is freed even when the
    // assertion leaves the test.
    std::unique_ptr<MmsMessage> retrieve(decoded.message);
    ASSERT_EQ(decoded.result, MMS_OK);
    EXPECT_EQ(retrieve->MessageType(), CodeOf(ValueOf(r, "X-Mms-Message-Type"))) << Dump(r);
    EXPECT_EQ(retrieve->TransactionId(), ValueOf(r, "X-Mms-Transaction-ID")) << Dump(r);
    EXPECT_EQ(ValueOf(r, "X-Mms-MMS-Version"), "1.0") << Dump(r);
    // The version octet 0x90 without its top bit: major 1 in the upper bits, minor 0 in the lower
    // four.
    EXPECT_EQ(retrieve->Version()->Octet(), 0x10);
    EXPECT_EQ(retrieve->MessageId(), ValueOf(r, "Message-Id")) << Dump(r);
    std::uint32_t date = 0;
    ASSERT_TRUE(retrieve->GetDate(date));
    // GetDate's value is converted by mms_time_to_unix before it is formatted, since UtcText takes
    // a Unix time.
    EXPECT_EQ(ValueOf(r, "Date").rfind(UtcText(mms_time_to_unix(date)), 0), 0u) << Dump(r);
    ASSERT_NE(retrieve->From(), nullptr);
    EXPECT_EQ(retrieve->From()->Entry(0)->GetAddress(), ValueOf(r, "From")) << Dump(r);
    ASSERT_NE(retrieve->To(), nullptr);
    EXPECT_EQ(retrieve->To()->Entry(0)->GetAddress(), ValueOf(r, "To")) << Dump(r);
    EXPECT_EQ(retrieve->Subject(), ValueOf(r, "Subject")) << Dump(r);
    // MessageClass gives the class as a name while tshark adds the code behind it, so the code
    // 0x81 from the PDU is appended here.
    EXPECT_EQ(std::string(retrieve->MessageClass()) + " (0x81)", ValueOf(r, "X-Mms-Message-Class")) << Dump(r);
    EXPECT_EQ(retrieve->Priority(), CodeOf(ValueOf(r, "X-Mms-Priority"))) << Dump(r);
    EXPECT_EQ(retrieve->DeliveryReport(), CodeOf(ValueOf(r, "X-Mms-Delivery-Report"))) << Dump(r);
    // tshark names field 0x10 after its later name.
    EXPECT_EQ(retrieve->ReadReply(), CodeOf(ValueOf(r, "X-Mms-Read-Report"))) << Dump(r);
    ASSERT_NE(retrieve->GetContentType(), nullptr);
    EXPECT_EQ(std::string(retrieve->GetContentType()->GetType()) + "/" + retrieve->GetContentType()->GetSubtype(),
              ValueOf(r, "Content-Type"))
        << Dump(r);
    EXPECT_EQ(retrieve->BodyLength(), 2u);

    // The hand-made m-delivery-ind here.
    const Section& d = sections[3];
    // The earlier message already belongs to retrieve, so overwriting decoded loses nothing.
    decoded = mms_samples::Decode(delivery_pdu);
    std::unique_ptr<MmsMessage> delivery(decoded.message);
    ASSERT_EQ(decoded.result, MMS_OK);
    EXPECT_EQ(delivery->MessageType(), CodeOf(ValueOf(d, "X-Mms-Message-Type"))) << Dump(d);
    EXPECT_EQ(delivery->Kind(), MMS_KIND_DELIVERY_REPORT);
    EXPECT_EQ(ValueOf(d, "X-Mms-MMS-Version"), "1.0") << Dump(d);
    EXPECT_EQ(delivery->MessageId(), ValueOf(d, "Message-Id")) << Dump(d);
    EXPECT_EQ(delivery->To()->Entry(0)->GetAddress(), ValueOf(d, "To")) << Dump(d);
    ASSERT_TRUE(delivery->GetDate(date));
    EXPECT_EQ(ValueOf(d, "Date").rfind(UtcText(mms_time_to_unix(date)), 0), 0u) << Dump(d);
    EXPECT_EQ(delivery->Status(), CodeOf(ValueOf(d, "Status"))) << Dump(d);
}

}  // namespace

}  // namespace mms_pdu_tshark_test
