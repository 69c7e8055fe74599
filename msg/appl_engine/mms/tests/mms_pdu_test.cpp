// The MMS PDU: octets written for the field choices and defaults of each
// message type, the decoder's limits (addresses, entries, nesting, value
// sizes) on hand-made PDUs, and round trips of every message kind the
// engine writes or reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine_test_support.h"
#include "os_mem_ready.h"
#include "mms_pdu.h"
#include "mms_pdu_samples.h"
#include "mms_strings.h"
#include "mms_time.h"

namespace mms_pdu_test {
namespace {

using mms_samples::Bytes;
using mms_samples::Text;
using mms_samples::Cat;
using mms_samples::Names;
using mms_samples::Decode;
using mms_samples::Encode;


// Type, transaction id "t1", version 1.0.
Bytes Head(std::uint8_t type) { return Cat({{0x8C, type, 0x98}, Text("t1"), {0x8D, 0x90}}); }

// One multipart entry of a text/plain part with its data.
Bytes TextEntry(const std::string& data) {
    // The entry is the headers length, the data length, the headers and the data; 0x83 as the one
    // header octet is the content type text/plain. "a" becomes 01 01 83 61. The data length is
    // written as a single octet, which works for up to 127 octets.
    return Cat({{0x01, static_cast<std::uint8_t>(data.size()), 0x83}, Bytes(data.begin(), data.end())});
}


std::string BodyOf(MmsPart& part) {
    return std::string(reinterpret_cast<const char*>(part.Body()), part.BodyLength());
}

bool Holds(const Bytes& octets, const Bytes& piece) {
    return std::search(octets.begin(), octets.end(), piece.begin(), piece.end()) != octets.end();
}

// Takes over the raw message of a decode, so it is deleted even when an ASSERT leaves the test
// early. Result and message are independent: a format error may still come with a message.
struct Owned {
    explicit Owned(mms_samples::Decoded d) : result(d.result), message(d.message) {}
    MmsResult result;
    std::unique_ptr<MmsMessage> message;
};

class MmsPdu : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        os_mem_ready_once();
        EngineHeapCase::SetUp();
    }
};

// ---- Writing ----

TEST_F(MmsPdu, ASendRequestWithoutFromGetsTheInsertAddressRightAfterTheVersionAndPersonalIsLeftOut) {
    std::unique_ptr<MmsMessage> m(mms_message_new());
    ASSERT_TRUE(m->SetMessageType(MMS_M_SEND_REQ));
    ASSERT_TRUE(m->SetTransactionId("t1"));
    auto* version = new MmsVersionField;
    // The major number is not set here, yet the version is written as 0x8D 0x90, so a new version
    // field starts with major 1.
    version->SetMinor(0);
    ASSERT_TRUE(m->SetVersion(version));
    ASSERT_TRUE(m->SetMessageClass("personal"));
    ASSERT_TRUE(m->SetHeaderObject("X-Mms-Expiry", mms_samples::TimeValue(false, 0xFFFFFFFFu)));
    ASSERT_TRUE(m->SetHeaderObject("X-Mms-Delivery-Time", mms_samples::TimeValue(false, 0)));
    ASSERT_TRUE(m->SetPriority(0x81));
    ASSERT_TRUE(m->SetHeaderObject("To", mms_samples::Addresses({"a@b"})));
    ASSERT_TRUE(m->SetContentType(mms_samples::Type("text", "plain")));
    ASSERT_TRUE(m->SetBody(reinterpret_cast<const std::uint8_t*>("hi"), 2, MMS_BODY_COPY));
    // After the head come From with length 1 and the insert-address token 0x81, To as 0x97, and
    // text/plain as 0x84 0x83 with the body behind it. Class, expiry, delivery time and priority
    // hold their defaults and leave no octets. The content type has to be last because what
    // follows it is body.
    const Bytes expected = Cat({Head(0x80), {0x89, 0x01, 0x81, 0x97}, Text("a@b"), {0x84, 0x83, 'h', 'i'}});
    EXPECT_EQ(Encode(*m, true).octets, expected);

    // Relative expiry 0xFFFFFFFF, relative delivery time 0 and normal
    // priority are the defaults; their other values are written.
    ASSERT_TRUE(m->SetHeaderObject("X-Mms-Delivery-Time", mms_samples::TimeValue(true, mms_time_from_unix(1000))));
    ASSERT_TRUE(m->SetPriority(0x80));
    ASSERT_TRUE(m->SetMessageClass("Auto"));
    const Bytes written = Encode(*m, true).octets;
    EXPECT_TRUE(Holds(written, {0x8F, 0x80}));
    Owned back(Decode(written));
    ASSERT_EQ(back.result, MMS_OK);
    EXPECT_EQ(back.message->Priority(), 0x80);
    EXPECT_STREQ(back.message->MessageClass(), "Auto");
    ASSERT_NE(back.message->DeliveryTime(), nullptr);
    EXPECT_TRUE(back.message->DeliveryTime()->IsAbsolute());
    EXPECT_EQ(back.message->Expiry(), nullptr);
}

TEST_F(MmsPdu, ReportAllowedYesIsLeftOutOfResponsesAndNoIsWritten) {
    const Bytes head = Cat({{0x8C, 0x83, 0x98}, Text("T0001notify"), {0x8D, 0x90}});
    // Both rows have the status 0x95 0x81 after the head. Allowed 0x80 stops there, while 0x81
    // adds the report-allowed field as 0x91 0x81, so yes is expressed by leaving the field out.
    struct Case {
        std::uint8_t allowed;
        Bytes expected;
    } cases[] = {
        {0x80, Cat({head, {0x95, 0x81}})},
        {0x81, Cat({head, {0x95, 0x81, 0x91, 0x81}})},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MmsMessage> m(mms_samples::NotifyResponse(c.allowed));
        EXPECT_EQ(Encode(*m, true).octets, c.expected) << int(c.allowed);
    }
    std::unique_ptr<MmsMessage> ack(mms_samples::Acknowledge());
    ASSERT_TRUE(ack->SetReportAllowed(0x80));
    EXPECT_EQ(Encode(*ack, true).octets, Cat({{0x8C, 0x85, 0x98}, Text("T0002ack"), {0x8D, 0x90}}));
}

TEST_F(MmsPdu, ValidationRefusesWhatTheEngineDoesNotSend) {
    struct Case {
        const char* what;
        MmsMessage* (*make)();
    } cases[] = {
        {"m-notifyresp-ind without status",
         [] {
             MmsMessage* m = mms_samples::NotifyResponse(0x81);
             m->RemoveField("X-Mms-Status");
             return m;
         }},
        {"m-notification-ind", [] { return mms_samples::Notification(); }},
        {"m-send-req without addresses",
         [] {
             MmsMessage* m = mms_samples::SendRequest(Bytes{1, 2});
             m->RemoveField("To");
             m->RemoveField("Cc");
             return m;
         }},
        {"m-send-req without content type",
         [] {
             MmsMessage* m = mms_samples::SendRequest(Bytes{1, 2});
             m->RemoveContentType();
             return m;
         }},
        {"m-acknowledge-ind without transaction id",
         [] {
             MmsMessage* m = mms_samples::Acknowledge();
             m->RemoveField("X-Mms-Transaction-Id");
             return m;
         }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MmsMessage> m(c.make());
        std::uint32_t length = 7;
        EXPECT_EQ(mms_pdu_measure(*m, true, length), MMS_ERR_UNKNOWN) << c.what;
        EXPECT_EQ(length, 0u);
        // Far more room than these messages need, so the error comes from validation and a lack of
        // space cannot hide it.
        Bytes room(4096);
        EXPECT_EQ(mms_pdu_encode(*m, room.data(), 4096, true, length), MMS_ERR_UNKNOWN) << c.what;
    }
}

TEST_F(MmsPdu, PartHeadersAreWrittenInTheirPartFormsAndAPartWithoutTypeIsRefused) {
    std::unique_ptr<MmsMessage> m(mms_samples::RetrieveConf(false, 0, 0));
    m->RemoveField("Date");
    auto* part = new MmsPart;
    ASSERT_TRUE(part->SetContentType(mms_samples::Type("image", "jpeg")));
    ASSERT_TRUE(part->SetContentId("<i>"));
    ASSERT_TRUE(part->SetContentLocation("i.jpg"));
    ASSERT_TRUE(part->SetContentDisposition(mms_samples::Disposition("Inline", "i.jpg")));
    ASSERT_TRUE(part->SetContentDuration(7));
    part->SetBody(reinterpret_cast<const std::uint8_t*>("JP"), 2, MMS_BODY_COPY);
    ASSERT_TRUE(m->AppendPart(part));
    // The content id is written behind 0xC0 with an opening quote 0x22 and no closing one. In the
    // disposition the length 8 covers 0x81, 0x86 and the six octets of i.jpg with its zero.
    // Content-Duration goes out by name with its number as text.
    const Bytes headers = Cat({{0x9E, 0xC0, 0x22}, Text("<i>"), {0x8E}, Text("i.jpg"),
                               {0xAE, 0x08, 0x81, 0x86}, Text("i.jpg"), Text("Content-Duration"), Text("7")});
    // One entry: 43 octets of headers and 2 of data, with the two lengths in front. Both lengths
    // stay below 128, so each takes a single octet.
    const Bytes body = Cat({{0x01, static_cast<std::uint8_t>(headers.size()), 0x02}, headers, {'J', 'P'}});
    const Bytes written = Encode(*m, false).octets;
    ASSERT_GE(written.size(), body.size() + 1);
    // multipart/mixed as 0xA3, then the body.
    EXPECT_EQ(Bytes(written.end() - body.size() - 2, written.end()), Cat({{0x84, 0xA3}, body}));

    // The message holds the part by now, but the raw pointer still reaches it. A missing content
    // type is refused even with validation off, since the headers of an entry begin with it.
    part->RemoveContentType();
    std::uint32_t length = 0;
    EXPECT_EQ(mms_pdu_measure(*m, false, length), MMS_ERR_UNKNOWN);
}

// ---- Reading ----

TEST_F(MmsPdu, ElevenToValuesGiveTenAddressesAndASecondFromIsSkipped) {
    Bytes pdu = Head(0x84);
    // The addresses run from +358400 to +3584010. Ten are kept, so index 9 is +358409 and the last
    // one is dropped without an error.
    for (int i = 0; i < 11; ++i) pdu = Cat({pdu, {0x97}, Text("+35840" + std::to_string(i))});
    // Each From has length 5: the octet 0x80 and the four octets of the address with its zero. The
    // first From stays, unlike a field set twice through the setters. The subject behind them
    // shows that reading went on in the right place.
    pdu = Cat({pdu, {0x89, 0x05, 0x80}, Text("a@b"), {0x89, 0x05, 0x80}, Text("c@d"), {0x96}, Text("s")});
    Owned d(Decode(pdu));
    ASSERT_EQ(d.result, MMS_OK);
    ASSERT_NE(d.message->To(), nullptr);
    EXPECT_EQ(d.message->To()->Count(), 10u);
    EXPECT_STREQ(d.message->To()->Entry(9)->GetAddress(), "+358409");
    ASSERT_NE(d.message->From(), nullptr);
    EXPECT_EQ(d.message->From()->Count(), 1u);
    EXPECT_STREQ(d.message->From()->Entry(0)->GetAddress(), "a@b");
    EXPECT_STREQ(d.message->Subject(), "s");

    // Ten in all over To and Cc: the eleventh, a Cc, is skipped.
    Bytes ten = Head(0x84);
    // Five To and five Cc with the same text: equal addresses count one by one, and the limit of
    // ten is shared between the two fields.
    for (int i = 0; i < 10; ++i) ten = Cat({ten, {static_cast<std::uint8_t>(i < 5 ? 0x97 : 0x82)}, Text("x")});
    Owned exact(Decode(Cat({ten})));
    ASSERT_EQ(exact.result, MMS_OK);
    EXPECT_EQ(exact.message->To()->Count() + exact.message->Cc()->Count(), 10u);
    Owned over(Decode(Cat({ten, {0x82}, Text("y")})));
    EXPECT_EQ(over.message->Cc()->Count(), 5u);
}

TEST_F(MmsPdu, ValuesOfTheWrongFormOrSizeAreDroppedAndReadingGoesOn) {
    struct Case {
        const char* what;
        Bytes field;
        const char* missing;
    } cases[] = {
        {"priority 0x85", {0x8F, 0x85}, "X-Mms-Priority"},
        {"message type as text", Cat({{0x8C}, Text("ab")}), nullptr},
        // The time value's length says 5, its content holds 3.
        {"expiry shorter than its length", {0x88, 0x05, 0x81, 0x01, 0x10, 0x00, 0x00}, "X-Mms-Expiry"},
        {"version 0.x", {0x8D, 0x80}, nullptr},
        {"unknown field code", {0xB0, 0x01, 0x02}, nullptr},
        {"unknown field name", Cat({Text("X-Other"), Text("v")}), nullptr},
        {"from with the insert-address token", {0x89, 0x01, 0x81}, "From"},
    };
    for (const Case& c : cases) {
        // Type 0x82 is used because a 0x84 message would be given a default priority, which would
        // hide that the bad one was dropped. The subject "after" is found if the bad field was
        // passed over by its own octets: the expiry with length 5 is skipped together with the two
        // octets that its value 81 01 10 does not use.
        Owned d(Decode(Cat({Head(0x82), c.field, {0x96}, Text("after")})));
        ASSERT_EQ(d.result, MMS_OK) << c.what;
        if (c.missing) EXPECT_EQ(d.message->FindField(c.missing), nullptr) << c.what;
        EXPECT_STREQ(d.message->Subject(), "after") << c.what;
    }
    // The same expiry with its right length is kept.
    Owned right(Decode(Cat({Head(0x84), {0x88, 0x03, 0x81, 0x01, 0x10}})));
    ASSERT_NE(right.message->Expiry(), nullptr);
    EXPECT_EQ(right.message->Expiry()->GetTime(), 0x10u);
}

TEST_F(MmsPdu, TruncatedAndOverlongPdusAreFormatErrorsNeverOverreads) {
    // In "data length beyond the end" the one entry promises 1 octet of headers and 5 of data, but
    // a single octet follows the 0x83. The last case is a body whose count and lengths are true,
    // and it passes.
    struct Case {
        const char* what;
        Bytes pdu;
        MmsResult result;
        // Whether a message is returned at all. The first two cases end before one field is
        // complete and give none; once the head has been read, an error still returns what was
        // gathered.
        bool message;
    } cases[] = {
        {"empty", {}, MMS_ERR_FORMAT, false},
        {"a field code alone", {0x8C}, MMS_ERR_FORMAT, false},
        {"text without its zero", Cat({Head(0x84), {0x96, 'a', 'b'}}), MMS_ERR_FORMAT, true},
        {"value length beyond the end", Cat({Head(0x84), {0x88, 0x1F, 0x20, 0x81}}), MMS_ERR_FORMAT, true},
        {"uintvar of six octets", Cat({Head(0x84), {0x84, 0xA3, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00}}), MMS_ERR_FORMAT,
         true},
        {"entry count without entries", Cat({Head(0x84), {0x84, 0xA3, 0x02}, TextEntry("a")}), MMS_ERR_FORMAT, true},
        {"data length beyond the end", Cat({Head(0x84), {0x84, 0xA3, 0x01, 0x01, 0x05, 0x83, 'a'}}), MMS_ERR_FORMAT,
         true},
        {"headers length beyond the end", Cat({Head(0x84), {0x84, 0xA3, 0x01, 0x09, 0x00, 0x83}}), MMS_ERR_FORMAT,
         true},
        {"octets after the multipart body", Cat({Head(0x84), {0x84, 0xA3, 0x01}, TextEntry("a"), {0x00}}),
         MMS_ERR_FORMAT, true},
        {"a whole multipart body", Cat({Head(0x84), {0x84, 0xA3, 0x01}, TextEntry("a")}), MMS_OK, true},
    };
    for (const Case& c : cases) {
        Owned d(Decode(c.pdu));
        EXPECT_EQ(d.result, c.result) << c.what;
        EXPECT_EQ(d.message != nullptr, c.message) << c.what;
    }
    // Every prefix of a real PDU.
    std::unique_ptr<MmsMessage> m(mms_samples::SendRequest(mms_samples::MakeJpeg(8, 8)));
    const Bytes pdu = Encode(*m, true).octets;
    // Cutting at every length, 0 included, also ends the PDU in the middle of fields. Decode
    // copies the octets into a new block sized for them. A cut between two fields can leave a
    // well-formed shorter PDU, so MMS_OK is allowed too; no other result may turn up.
    for (std::size_t n = 0; n < pdu.size(); ++n) {
        Owned d(Decode(Bytes(pdu.begin(), pdu.begin() + n)));
        EXPECT_TRUE(d.result == MMS_ERR_FORMAT || d.result == MMS_OK) << n;
    }
}

TEST_F(MmsPdu, TextFieldsAfterTheContentTypeAreBody) {
    const Bytes tail = Cat({{0x96}, Text("x")});
    // 0x84 0x83 is the content type text/plain, which ends the header fields. The 0x96 behind it,
    // which would be a subject earlier in the PDU, is now the first of 3 body octets.
    Owned d(Decode(Cat({Head(0x84), {0x84, 0x83}, tail})));
    ASSERT_EQ(d.result, MMS_OK);
    EXPECT_EQ(d.message->Subject(), nullptr);
    ASSERT_EQ(d.message->BodyLength(), tail.size());
    EXPECT_EQ(Bytes(d.message->Body(), d.message->Body() + tail.size()), tail);
    // The body points into the PDU block, so it holds as long as the message keeps that block;
    // Expand makes a copy.
    EXPECT_FALSE(d.message->BodyOwned());
}

TEST_F(MmsPdu, TwentyEntriesAreReadAndTheTwentyFirstEndsTheBodyKeepingTheFirstTwenty) {
    // A count of 21 gives a format error, but the message still has its fields and the first
    // twenty parts. The last of them, at index 19, holds 'a' + 19, which is 't'.
    for (int n : {20, 21}) {
        Bytes pdu = Cat({Head(0x84), {0x84, 0xA3, static_cast<std::uint8_t>(n)}});
        for (int i = 0; i < n; ++i) pdu = Cat({pdu, TextEntry(std::string(1, static_cast<char>('a' + i)))});
        Owned d(Decode(pdu));
        EXPECT_EQ(d.result, n == 20 ? MMS_OK : MMS_ERR_FORMAT) << n;
        ASSERT_NE(d.message, nullptr);
        EXPECT_EQ(d.message->PartCount(), 20u);
        EXPECT_EQ(d.message->PartAt(19)->Body()[0], 't');
        EXPECT_NE(d.message->MessageType(), 0);
    }
    // Nested entries count too: one multipart holding twenty more is 21.
    Bytes inner = {0x14};
    for (int i = 0; i < 20; ++i) inner = Cat({inner, TextEntry("z")});
    const Bytes pdu = Cat({Head(0x84), {0x84, 0xA3, 0x01, 0x01, static_cast<std::uint8_t>(inner.size()), 0xA3}, inner});
    Owned d(Decode(pdu));
    EXPECT_EQ(d.result, MMS_ERR_FORMAT);
    ASSERT_EQ(d.message->PartCount(), 1u);
    ASSERT_NE(d.message->PartAt(0)->AsMultipart(), nullptr);
    // The outer entry is number 1 and the inner ones are 2 to 21, so the last is over the limit
    // and 19 inner parts remain.
    EXPECT_EQ(d.message->PartAt(0)->AsMultipart()->ChildCount(), 19u);
}

TEST_F(MmsPdu, ThreeLevelsOfNestingAreReadAndTheFourthIsDropped) {
    // Level k holds a text part and the multipart of level k + 1.
    auto nested = [](int levels) {
        // nested(0) is a multipart body with the one text "deep"; each further level puts "t" and
        // the former body into a new one. Sizes grow by 8 from 8 octets, so at four levels the
        // longest inner length is 32 and one octet is enough.
        Bytes body = Cat({{0x01}, TextEntry("deep")});
        for (int k = 0; k < levels; ++k) {
            body = Cat({{0x02}, TextEntry("t"), {0x01, static_cast<std::uint8_t>(body.size()), 0xA3}, body});
        }
        return body;
    };
    for (int levels : {3, 4}) {
        Owned d(Decode(Cat({Head(0x84), {0x84, 0xA3}, nested(levels)})));
        ASSERT_EQ(d.result, MMS_OK) << levels;
        // The message body is the first multipart level.
        MmsPart* at = d.message->PartAt(1);
        int depth = 0;
        std::string innermost;
        // Child 0 is the text of a level and child 1 the next multipart; the walk ends where child
        // 1 is missing. With levels = 3 it passes t, t and deep. With 4 it passes t three times,
        // because the multipart holding "deep" would be the fourth under the message body; its
        // loss is no error.
        while (at && at->AsMultipart()) {
            ++depth;
            MmsMultipart* level = at->AsMultipart();
            ASSERT_NE(level->Child(0), nullptr);
            innermost = BodyOf(*level->Child(0));
            at = level->Child(1);
        }
        EXPECT_EQ(depth, 3) << levels;
        EXPECT_EQ(innermost, levels == 3 ? "deep" : "t");
    }
}

TEST_F(MmsPdu, PartHeadersKeepLocationIdDispositionAndDurationOnly) {
    // Of two content ids the second wins, while of two durations the first stays and the 99 is
    // ignored, although its name is in lower case. The coded header 0x8C, X-Extra and the
    // disposition with value 0x85 leave no field, which is why four names remain.
    const Bytes headers = Cat({{0x83, 0xC0, 0x22}, Text("<a>"), {0xC0, 0x22}, Text("<b>"), {0x8C, 0x99},
                               Text("X-Extra"), Text("v"), {0x8E}, Text("a.txt"), {0xAE, 0x02, 0x85, 0x00},
                               Text("Content-Duration"), Text("12"), Text("content-duration"), Text("99")});
    const Bytes pdu = Cat({Head(0x84), {0x84, 0xA3, 0x01, static_cast<std::uint8_t>(headers.size()), 0x01}, headers,
                           {'q'}});
    Owned d(Decode(pdu));
    ASSERT_EQ(d.result, MMS_OK);
    MmsPart* part = d.message->PartAt(0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Names(*part), "Content-Type,Content-Id,Content-Location,Content-Duration");
    EXPECT_STREQ(part->GetContentId(), "<b>");
    std::uint32_t duration = 0;
    EXPECT_EQ(part->GetContentDuration(duration), 1);
    EXPECT_EQ(duration, 12u);
}

TEST_F(MmsPdu, RetrieveConfDefaultsAndTheDeliveryReportKind) {
    // Type, transaction id and version alone make a complete PDU. For type 0x84 the reader adds
    // class, priority, delivery report and read reply when they are missing.
    Owned bare(Decode(Head(0x84)));
    ASSERT_EQ(bare.result, MMS_OK);
    EXPECT_STREQ(bare.message->MessageClass(), "Personal");
    EXPECT_EQ(bare.message->Priority(), 0x81);
    EXPECT_EQ(bare.message->DeliveryReport(), 0x81);
    EXPECT_EQ(bare.message->ReadReply(), 0x81);
    EXPECT_EQ(bare.message->Kind(), MMS_KIND_NEW);

    Owned kept(Decode(Cat({Head(0x84), {0x8F, 0x80, 0x8A, 0x83}})));
    EXPECT_EQ(kept.message->Priority(), 0x80);
    EXPECT_STREQ(kept.message->MessageClass(), "Auto");

    Owned delivery(Decode(Head(0x86)));
    EXPECT_EQ(delivery.message->Kind(), MMS_KIND_DELIVERY_REPORT);
    EXPECT_EQ(delivery.message->FindField("X-Mms-Priority"), nullptr);
}

// ---- Round trips ----

TEST_F(MmsPdu, ASendRequestRoundTripsThroughDecodeDetachAndAFreedBuffer) {
    const Bytes jpeg = mms_samples::MakeJpeg(32, 24);
    ASSERT_GT(jpeg.size(), 100u);
    ASSERT_EQ(jpeg[0], 0xFF);
    ASSERT_EQ(jpeg[1], 0xD8);
    std::unique_ptr<MmsMessage> source(mms_samples::SendRequest(jpeg));
    const Bytes pdu = Encode(*source, true).octets;
    ASSERT_FALSE(pdu.empty());

    Owned d(Decode(pdu));
    ASSERT_EQ(d.result, MMS_OK);
    MmsMessage& m = *d.message;
    ASSERT_EQ(m.Expand(), 1);  // Detach, and the PDU buffer is freed
    EXPECT_EQ(m.Pdu(), nullptr);

    EXPECT_EQ(m.MessageType(), MMS_M_SEND_REQ);
    EXPECT_STREQ(m.TransactionId(), source->TransactionId());
    EXPECT_EQ(m.Version()->Octet(), 0x10);
    ASSERT_NE(m.To(), nullptr);
    ASSERT_EQ(m.To()->Count(), 2u);
    EXPECT_STREQ(m.To()->Entry(0)->GetAddress(), "+358401234567/TYPE=PLMN");
    EXPECT_STREQ(m.To()->Entry(1)->GetAddress(), "alice@example.com");
    ASSERT_EQ(m.Cc()->Count(), 1u);
    EXPECT_STREQ(m.Cc()->Entry(0)->GetAddress(), "+358409876543/TYPE=PLMN");
    const char* charset = nullptr;
    EXPECT_STREQ(m.Subject(&charset), mms_samples::kSendSubject);
    EXPECT_EQ(mms_strcasecmp(charset, "utf-8"), 0);
    EXPECT_STREQ(m.MessageClass(), "Informational");
    EXPECT_EQ(m.Priority(), 0x82);
    EXPECT_EQ(m.DeliveryReport(), 0x80);
    EXPECT_EQ(m.Expiry()->GetTime(), 86400u);
    // The PDU holds From with the insert-address token, which the reader does not turn into a
    // field.
    EXPECT_EQ(m.From(), nullptr);
    ASSERT_NE(m.GetContentType(), nullptr);
    EXPECT_STREQ(m.GetContentType()->GetSubtype(), "related");
    EXPECT_STREQ(m.GetContentType()->Params().Get("Type"), "text/plain");

    ASSERT_EQ(m.PartCount(), 2u);
    MmsPart& text = *m.PartAt(0);
    EXPECT_STREQ(text.GetContentType()->GetType(), "text");
    EXPECT_STREQ(text.GetContentType()->GetSubtype(), "plain");
    EXPECT_EQ(mms_strcasecmp(text.GetContentType()->Params().Get("Charset"), "utf-8"), 0);
    EXPECT_STREQ(text.GetContentId(), "<text1>");
    EXPECT_STREQ(text.GetContentLocation(), "text1.txt");
    EXPECT_EQ(BodyOf(text), mms_samples::kSendText);
    EXPECT_TRUE(text.BodyOwned());
    MmsPart& image = *m.PartAt(1);
    EXPECT_STREQ(image.GetContentType()->GetSubtype(), "jpeg");
    EXPECT_STREQ(image.GetContentId(), "<image1>");
    EXPECT_STREQ(image.GetContentLocation(), "photo.jpg");
    ASSERT_NE(image.GetContentDisposition(), nullptr);
    EXPECT_STREQ(image.GetContentDisposition()->GetDisposition(), "Attachment");
    EXPECT_STREQ(image.GetContentDisposition()->GetFilename(), "photo.jpg");
    EXPECT_EQ(Bytes(image.Body(), image.Body() + image.BodyLength()), jpeg);

    // Holds because the transaction id came through with the rest and the insert-address From,
    // dropped in reading, is added again in writing.
    EXPECT_EQ(Encode(m, true).octets, pdu);
    // multipart/related as 0xB3 and its "Type" parameter with code 0x09.
    EXPECT_TRUE(Holds(pdu, {0x84, 0x03, 0xB3, 0x89, 0x83}));
}

TEST_F(MmsPdu, BothCodesOfMultipartMixedReadAsAMultipartBody) {
    for (std::uint8_t code : {0xA3, 0x8C}) {
        Owned d(Decode(Cat({Head(0x84), {0x84, code, 0x01}, TextEntry("a")})));
        ASSERT_EQ(d.result, MMS_OK) << int(code);
        EXPECT_STREQ(d.message->GetContentType()->GetSubtype(), "mixed");
        EXPECT_EQ(d.message->PartCount(), 1u);
        // Written again, both become 0xA3.
        ASSERT_EQ(d.message->Expand(), 1);
        // After Expand the PDU is gone, so these octets come from the fields and parts and cannot
        // be the received ones handed back.
        EXPECT_TRUE(Holds(Encode(*d.message, false).octets, {0x84, 0xA3, 0x01}));
    }
}

TEST_F(MmsPdu, EveryMessageKindRoundTripsToTheSameFieldsAndOctets) {
    struct Case {
        const char* what;
        MmsMessage* (*make)();
        // False for the last three kinds; ValidationRefusesWhatTheEngineDoesNotSend shows that
        // m-notification-ind would be refused.
        bool validate;
    } cases[] = {
        {"m-notifyresp-ind", [] { return mms_samples::NotifyResponse(0x81); }, true},
        {"m-acknowledge-ind", [] { return mms_samples::Acknowledge(); }, true},
        {"m-notification-ind", [] { return mms_samples::Notification(); }, false},
        {"m-retrieve-conf", [] { return mms_samples::RetrieveConf(true, 3, 50); }, false},
        {"m-delivery-ind", [] { return mms_samples::DeliveryInd(); }, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MmsMessage> source(c.make());
        const Bytes pdu = Encode(*source, c.validate).octets;
        ASSERT_FALSE(pdu.empty()) << c.what;
        Owned d(Decode(pdu));
        ASSERT_EQ(d.result, MMS_OK) << c.what;
        ASSERT_EQ(d.message->Expand(), 1);
        // Equal counts together with each source name found mean that no field was lost or added.
        // m-retrieve-conf passes since it is built with its four defaulted fields; without them
        // the reader would add four.
        ASSERT_EQ(d.message->FieldCount(), source->FieldCount()) << c.what;
        for (std::uint16_t i = 0; i < source->FieldCount(); ++i) {
            EXPECT_NE(d.message->FindField(source->FieldAt(i)->GetName()), nullptr) << c.what << " "
                                                                                     << source->FieldAt(i)->GetName();
        }
        ASSERT_EQ(d.message->PartCount(), source->PartCount()) << c.what;
        for (std::uint32_t i = 0; i < source->PartCount(); ++i) {
            EXPECT_EQ(BodyOf(*d.message->PartAt(i)), BodyOf(*source->PartAt(i))) << c.what;
        }
        EXPECT_EQ(Encode(*d.message, c.validate).octets, pdu) << c.what;
    }
}

TEST_F(MmsPdu, DatesComeBackThroughThePhoneTimeInSummerAndWinter) {
    // One date in summer and one in winter, so that an offset depending on the season would show
    // in one of them.
    for (std::uint32_t unix_time : {mms_samples::kSummerUnix, mms_samples::kWinterUnix}) {
        std::unique_ptr<MmsMessage> m(mms_samples::DeliveryInd());
        ASSERT_TRUE(m->SetDate(mms_time_from_unix(unix_time)));
        const Bytes pdu = Encode(*m, false).octets;
        // The date is 0x85, the length 4 and the Unix time with its highest octet first; the
        // summer value 1719835200 gives 66 82 9A 40.
        const Bytes date = {0x85, 0x04, static_cast<std::uint8_t>(unix_time >> 24),
                            static_cast<std::uint8_t>(unix_time >> 16), static_cast<std::uint8_t>(unix_time >> 8),
                            static_cast<std::uint8_t>(unix_time)};
        EXPECT_TRUE(Holds(pdu, date)) << unix_time;
        Owned d(Decode(pdu));
        std::uint32_t phone = 0;
        ASSERT_TRUE(d.message->GetDate(phone));
        EXPECT_EQ(phone, mms_time_from_unix(unix_time));
        EXPECT_EQ(mms_time_to_unix(phone), unix_time);
    }
}

TEST_F(MmsPdu, ARetrieveConfWithoutClassPriorityAndReportsGainsTheDefaults) {
    std::unique_ptr<MmsMessage> source(mms_samples::RetrieveConf(false, 1, 4));
    Owned d(Decode(Encode(*source, false).octets));
    ASSERT_EQ(d.result, MMS_OK);
    EXPECT_STREQ(d.message->MessageClass(), "Personal");
    EXPECT_EQ(d.message->Priority(), 0x81);
    EXPECT_EQ(d.message->DeliveryReport(), 0x81);
    EXPECT_EQ(d.message->ReadReply(), 0x81);
    EXPECT_EQ(d.message->FieldCount(), source->FieldCount() + 4);
}

TEST_F(MmsPdu, PartsNestedFourDeepLoseTheFourthLevelOnTheWayBack) {
    std::unique_ptr<MmsMessage> source(mms_samples::RetrieveConf(true, 0, 0));
    MmsMultipart* levels[4];
    MmsPartList* into = &source->Parts();
    // Each round hangs a new multipart into the current list and moves on to its children. The
    // text goes in before the next level, so it is child 0 and the next multipart child 1. The
    // pointers in levels do not own anything; the tree under source does.
    for (MmsMultipart*& level : levels) {
        level = new MmsMultipart;
        ASSERT_TRUE(level->SetContentType(mms_samples::Type("multipart", "mixed")));
        auto* text = new MmsPart;
        ASSERT_TRUE(text->SetContentType(mms_samples::Type("text", "plain")));
        text->SetBody(reinterpret_cast<const std::uint8_t*>("t"), 1, MMS_BODY_COPY);
        ASSERT_TRUE(level->AppendChild(text));
        ASSERT_TRUE(into->Append(level));
        into = &level->Children();
    }
    Owned d(Decode(Encode(*source, false).octets));
    ASSERT_EQ(d.result, MMS_OK);
    MmsPart* at = d.message->PartAt(0);
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(at, nullptr) << k;
        ASSERT_NE(at->AsMultipart(), nullptr) << k;
        // The first two levels come back with the text and the next multipart. The third has its
        // text alone, because its multipart would be the fourth level and is dropped while the
        // result stays MMS_OK.
        EXPECT_EQ(at->AsMultipart()->ChildCount(), k < 2 ? 2u : 1u) << k;
        at = at->AsMultipart()->Child(1);
    }
    EXPECT_EQ(at, nullptr);
}

}  // namespace

}  // namespace mms_pdu_test
