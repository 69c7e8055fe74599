/*
 * Builds messages with known contents and turns them into octets and back, so that tests can
 * compare against values they foresee. The message builders start from mms_message_new_request or
 * Bare, add fields made by the small field builders and return a raw pointer that the caller
 * deletes. Encode measures, writes and checks the room, while Decode copies octets into a phone
 * memory block and hands it to mms_pdu_decode. Failed steps are reported through EXPECT_TRUE, so a
 * builder goes on after one and still returns its message.
 */
#include "mms_pdu_samples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "mms_time.h"
#include "os_mem_ready.h"

namespace mms_samples {

Bytes Text(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string Names(MmsPart& part) {
    std::string names;
    for (std::uint16_t i = 0; i < part.FieldCount(); ++i) {
        if (!names.empty()) names += ",";
        names += part.FieldAt(i)->GetName();
    }
    return names;
}

Encoded Encode(MmsMessage& message, bool validate) {
    // Starts at a value that no sample's size comes near, so a call that leaves the length unset
    // is noticed.
    std::uint32_t measured = 0xA5A5A5A5u;
    const MmsResult r = mms_pdu_measure(message, validate, measured);
    if (r != MMS_OK) {
        EXPECT_EQ(measured, 0u);
        return {r, {}};
    }
    Bytes exact(measured);
    std::uint32_t written = 0xA5A5A5A5u;
    EXPECT_EQ(mms_pdu_encode(message, exact.data(), measured, validate, written), MMS_OK);
    EXPECT_EQ(written, measured) << "the measure differs from the octets written";
    if (measured > 0) {
        // Room of one octet less must end in MMS_ERR_SPACE with a written length of 0, which
        // proves that the encoder watches its room instead of relying on the measure. For a
        // measure of 40 the room is 39.
        Bytes short_room(measured - 1);
        std::uint32_t short_written = 0xA5A5A5A5u;
        EXPECT_EQ(mms_pdu_encode(message, short_room.data(), measured - 1, validate, short_written), MMS_ERR_SPACE);
        EXPECT_EQ(short_written, 0u);
    }
    return {MMS_OK, exact};
}

Decoded Decode(const Bytes& octets) {
    os_mem_ready_once();
    // An empty input still gets a block of 1 octet, while the length passed on stays 0, so the
    // decoder meets a valid pointer with nothing to read. Other input gets a block of its exact
    // size.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(octets.empty() ? 1 : octets.size())));
    EXPECT_NE(block, nullptr);
    if (!octets.empty()) std::memcpy(block, octets.data(), octets.size());
    MmsMessage* message = nullptr;
    // The block is handed over and not freed here. Even a format error can come with a message
    // holding what was read so far, so the caller deletes it whatever the result.
    const MmsResult r = mms_pdu_decode(block, static_cast<std::uint32_t>(octets.size()), message);
    return {r, message};
}

MmsAddressField* Addresses(std::initializer_list<const char*> addresses) {
    auto* field = new MmsAddressField;
    for (const char* text : addresses) {
        auto* entry = new MmsAddress;
        EXPECT_TRUE(entry->SetAddress(text));
        EXPECT_TRUE(field->Append(entry));
    }
    return field;
}

MmsFromField* FromAddress(const char* address) {
    auto* field = new MmsFromField;
    auto* entry = new MmsAddress;
    EXPECT_TRUE(entry->SetAddress(address));
    EXPECT_TRUE(field->Append(entry));
    return field;
}

MmsContentTypeField* Type(const char* type, const char* subtype) {
    auto* field = new MmsContentTypeField;
    EXPECT_TRUE(field->SetType(type));
    EXPECT_TRUE(field->SetSubtype(subtype, true));
    return field;
}

MmsContentDispositionField* Disposition(const char* name, const char* filename) {
    auto* field = new MmsContentDispositionField;
    EXPECT_TRUE(field->SetDisposition(name, true));
    if (filename) EXPECT_TRUE(field->SetFilename(filename, true));
    return field;
}

MmsTimeField* TimeValue(bool absolute, std::uint32_t value) {
    auto* field = new MmsTimeField;
    field->Set(absolute, value);
    return field;
}

const char* const kSendText = "Hello from the phone \xE2\x98\xBA";
// The literal is split because a hex escape runs on over the hex digits that follow it, and the e
// after \x9F would be read as one of them.
const char* const kSendSubject = "Gr\xC3\xBC\xC3\x9F" "e aus Helsinki";

// mms_message_new_request sets the type, a fresh transaction id and the version, so two messages
// built here differ in their octets. Tests rely on the text part at index 0 and the image at index
// 1.
MmsMessage* SendRequest(const Bytes& jpeg) {
    MmsMessage* m = mms_message_new_request();
    EXPECT_NE(m, nullptr);
    EXPECT_TRUE(m->SetHeaderObject("To", Addresses({"+358401234567/TYPE=PLMN", "alice@example.com"})));
    EXPECT_TRUE(m->SetHeaderObject("Cc", Addresses({"+358409876543/TYPE=PLMN"})));
    EXPECT_TRUE(m->SetSubject(kSendSubject, "utf-8"));
    EXPECT_TRUE(m->SetMessageClass("Informational"));
    EXPECT_TRUE(m->SetHeaderObject("X-Mms-Expiry", TimeValue(false, 86400)));
    EXPECT_TRUE(m->SetPriority(0x82));
    EXPECT_TRUE(m->SetDeliveryReport(0x80));

    MmsContentTypeField* related = Type("multipart", "related");
    EXPECT_TRUE(related->Params().Set("Type", "text/plain", true, true));
    EXPECT_TRUE(m->SetContentType(related));

    auto* text = new MmsPart;
    MmsContentTypeField* plain = Type("text", "plain");
    EXPECT_TRUE(plain->Params().Set("Charset", "utf-8", true, true));
    EXPECT_TRUE(text->SetContentType(plain));
    EXPECT_TRUE(text->SetContentId("<text1>"));
    EXPECT_TRUE(text->SetContentLocation("text1.txt"));
    // The length is in octets without the closing zero: 21 ASCII characters and one three-octet
    // character make 24.
    EXPECT_TRUE(text->SetBody(reinterpret_cast<const std::uint8_t*>(kSendText), std::strlen(kSendText), MMS_BODY_COPY));
    EXPECT_TRUE(m->AppendPart(text));

    auto* image = new MmsPart;
    EXPECT_TRUE(image->SetContentType(Type("image", "jpeg")));
    EXPECT_TRUE(image->SetContentId("<image1>"));
    EXPECT_TRUE(image->SetContentLocation("photo.jpg"));
    EXPECT_TRUE(image->SetContentDisposition(Disposition("Attachment", "photo.jpg")));
    EXPECT_TRUE(image->SetBody(jpeg.data(), static_cast<std::uint32_t>(jpeg.size()), MMS_BODY_COPY));
    EXPECT_TRUE(m->AppendPart(image));
    return m;
}

namespace {

// Gives the fields that the builders below share. A null transaction leaves that field out, as
// DeliveryInd does.
MmsMessage* Bare(std::uint8_t type, const char* transaction) {
    MmsMessage* m = mms_message_new();
    EXPECT_TRUE(m->SetMessageType(type));
    if (transaction) EXPECT_TRUE(m->SetTransactionId(transaction));
    auto* version = new MmsVersionField;
    EXPECT_TRUE(version->SetMajor(1));
    EXPECT_TRUE(version->SetMinor(0));
    EXPECT_TRUE(m->SetVersion(version));
    return m;
}

}  // namespace

MmsMessage* NotifyResponse(std::uint8_t report_allowed) {
    MmsMessage* m = Bare(MMS_M_NOTIFYRESP_IND, "T0001notify");
    EXPECT_TRUE(m->SetStatus(0x81));
    EXPECT_TRUE(m->SetReportAllowed(report_allowed));
    return m;
}

MmsMessage* Acknowledge() {
    MmsMessage* m = Bare(MMS_M_ACKNOWLEDGE_IND, "T0002ack");
    EXPECT_TRUE(m->SetReportAllowed(0x81));
    return m;
}

MmsMessage* Notification() {
    MmsMessage* m = Bare(MMS_M_NOTIFICATION_IND, "N7Gq2x9");
    EXPECT_TRUE(m->SetHeaderObject("From", FromAddress("+358401112223/TYPE=PLMN")));
    EXPECT_TRUE(m->SetSubject("Holiday photos", nullptr));
    EXPECT_TRUE(m->SetMessageClass("Personal"));
    EXPECT_TRUE(m->SetMessageSize(30720));
    EXPECT_TRUE(m->SetHeaderObject("X-Mms-Expiry", TimeValue(false, 172800)));
    EXPECT_TRUE(m->SetContentLocation("http://127.0.0.1:8002/mms/N7Gq2x9"));
    return m;
}

MmsMessage* RetrieveConf(bool with_four, std::uint32_t parts, std::uint32_t part_size) {
    MmsMessage* m = Bare(MMS_M_RETRIEVE_CONF, "R5511");
    EXPECT_TRUE(m->SetMessageId("msg-0042@127.0.0.1"));
    EXPECT_TRUE(m->SetHeaderObject("From", FromAddress("+358401112223/TYPE=PLMN")));
    EXPECT_TRUE(m->SetHeaderObject("To", Addresses({"+358401234567/TYPE=PLMN"})));
    EXPECT_TRUE(m->SetSubject("Summer", nullptr));
    EXPECT_TRUE(m->SetDate(mms_time_from_unix(kSummerUnix)));
    // Without these four the decoder fills in defaults, so the decoded message has four more
    // fields than the source.
    if (with_four) {
        EXPECT_TRUE(m->SetMessageClass("Advertisement"));
        EXPECT_TRUE(m->SetPriority(0x82));
        EXPECT_TRUE(m->SetDeliveryReport(0x80));
        EXPECT_TRUE(m->SetReadReply(0x80));
    }
    EXPECT_TRUE(m->SetContentType(Type("multipart", "mixed")));
    for (std::uint32_t i = 0; i < parts; ++i) {
        auto* part = new MmsPart;
        EXPECT_TRUE(part->SetContentType(Type("text", "plain")));
        char location[32];
        std::snprintf(location, sizeof location, "part%u.txt", static_cast<unsigned>(i));
        EXPECT_TRUE(part->SetContentLocation(location));
        std::vector<std::uint8_t> body(part_size);
        // Neighbouring parts start at different letters, so swapped parts show: part 0 begins abc,
        // part 1 begins bcd, and after z comes a again.
        for (std::uint32_t k = 0; k < part_size; ++k) body[k] = static_cast<std::uint8_t>('a' + (i + k) % 26);
        EXPECT_TRUE(part->SetBody(body.data(), part_size, MMS_BODY_COPY));
        EXPECT_TRUE(m->AppendPart(part));
    }
    return m;
}

MmsMessage* DeliveryInd() {
    MmsMessage* m = Bare(MMS_M_DELIVERY_IND, nullptr);
    EXPECT_TRUE(m->SetDate(mms_time_from_unix(kWinterUnix)));
    EXPECT_TRUE(m->SetMessageId("msg-0042@127.0.0.1"));
    EXPECT_TRUE(m->SetHeaderObject("To", Addresses({"+358401234567/TYPE=PLMN"})));
    EXPECT_TRUE(m->SetStatus(0x81));
    return m;
}

std::vector<Bytes> SamplePdus() {
    std::vector<Bytes> pdus;
    const Bytes jpeg = MakeJpeg(16, 8);
    // Encoded without validation, because validation refuses kinds such as m-notification-ind.
    // Each message is deleted as soon as its octets are taken. The send request has a new id in
    // each call, so its octets are not the same every time.
    for (MmsMessage* m : {SendRequest(jpeg), NotifyResponse(0x81), Acknowledge(), Notification(),
                          RetrieveConf(true, 3, 40), RetrieveConf(false, 1, 5), DeliveryInd()}) {
        pdus.push_back(Encode(*m, false).octets);
        delete m;
    }
    return pdus;
}

}  // namespace mms_samples
