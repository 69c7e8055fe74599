// Outgoing MMS messages built through the message functions and read back,
// in memory and through the PDU they encode to: tshark reads that PDU and
// the engine's decoder gives the parts back to the part accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "engine_test_support.h"
#include "mms_header_fields.h"
#include "mms_message.h"
#include "mms_message_interface.h"
#include "mms_part.h"
#include "mms_pdu.h"
#include "mms_tshark.h"
#include "msg_engine_interface.h"
#include "os.h"
#include "os_mem_ready.h"
#include "ui_text_support.h"

namespace mms_message_interface_test {
namespace {

using ui_test::Take;
using ui_test::U;
using ui_test::W;
std::string S(const char* p) { return p ? p : "<none>"; }

// Engine-heap data of the given bytes (the message takes it over).
std::uint8_t* Data(const std::string& bytes) {
    auto* p = static_cast<std::uint8_t*>(engine_alloc(bytes.size()));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

std::vector<std::string> MediaTypes(MmsMessage* m) {
    std::vector<std::string> out;
    MmsPartList* parts = mms_part_multipart(mms_msg_root_part(m));
    for (std::uint32_t i = 0; i < mms_multipart_count(parts); ++i) {
        MmsContentTypeField* type = mms_part_content_type_get(mms_multipart_part(parts, i));
        out.push_back(S(mms_content_type_type(type)) + "/" + S(mms_content_type_subtype(type)));
    }
    return out;
}

class MmsMessageFunctions : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        os_mem_ready_once();
        EngineHeapCase::SetUp();
        m = mms_msg_new();
        ASSERT_NE(m, nullptr);
    }
    void TearDown() override {
        mms_msg_delete(m);
        EngineHeapCase::TearDown();
    }
    MmsMessage* m = nullptr;
};

TEST_F(MmsMessageFunctions, ANewMessageIsAPersonalMultipartSendRequestWithoutReport) {
    EXPECT_EQ(m->MessageType(), MMS_M_SEND_REQ);
    ASSERT_NE(m->TransactionId(), nullptr);
    EXPECT_EQ(std::strlen(m->TransactionId()), MMS_REQUEST_ID_LENGTH - 1);
    EXPECT_EQ(Take(mms_msg_class_get(m)), u"personal");
    EXPECT_EQ(m->DeliveryReport(), 0x81);
    MmsContentTypeField* type = mms_part_content_type_get(m);
    EXPECT_TRUE(mms_content_type_is_multipart(type));
    EXPECT_EQ(S(mms_content_type_subtype(type)), "mixed");
    EXPECT_EQ(mms_multipart_count(mms_part_multipart(m)), 0u);
    EXPECT_FALSE(mms_msg_has_text(m) || mms_msg_has_image(m) || mms_msg_has_audio(m) || mms_msg_has_video(m));
    EXPECT_EQ(mms_msg_text_remove(m), 0u);
    EXPECT_EQ(mms_msg_status_get(m), 0);
    std::uint32_t date = 7;
    EXPECT_FALSE(mms_msg_date_get(m, &date));
    EXPECT_EQ(date, 0u);

    EXPECT_TRUE(mms_msg_delivery_report_set(m, 1));
    EXPECT_EQ(m->DeliveryReport(), 0x80);
    EXPECT_TRUE(mms_msg_delivery_report_set(m, 2));
    EXPECT_EQ(m->DeliveryReport(), 0x81);
}

// Image, then video, then text and audio: video, image, audio, text; each
// media part replaces the first one of its type.
TEST_F(MmsMessageFunctions, PartsTakeTheirPlacesByMediaType) {
    std::uint32_t size = mms_msg_image_set(m, "png", W(u"a.png"), Data("PNG1"), 4);
    EXPECT_GT(size, 0u);
    const std::uint32_t with_image = size;
    EXPECT_GT(mms_msg_video_set(m, "3gpp", W(u"clip.3gp"), 12, Data("VID"), 3), with_image);
    EXPECT_GT(mms_msg_text_set(m, W(u"Hallo"), 100), 0u);
    EXPECT_GT(mms_msg_audio_set(m, "amr", W(u"tune.amr"), 7, Data("AMR!"), 4), 0u);
    EXPECT_EQ(MediaTypes(m), (std::vector<std::string>{"video/3gpp", "image/png", "audio/amr", "text/plain"}));

    // An audio clip without a text part goes to the end; a second image
    // replaces the first at the front.
    EXPECT_GT(mms_msg_text_remove(m), 0u);
    EXPECT_GT(mms_msg_audio_set(m, "midi", W(u"b.mid"), 3, Data("MThd"), 4), 0u);
    EXPECT_GT(mms_msg_image_set(m, "jpeg", W(u"b.jpg"), Data("JPEG"), 4), 0u);
    EXPECT_EQ(MediaTypes(m), (std::vector<std::string>{"image/jpeg", "video/3gpp", "audio/midi"}));
    EXPECT_EQ(mms_msg_part_index(m, "AUDIO"), 2);
    EXPECT_EQ(mms_msg_part_index(m, "text"), -1);
    EXPECT_EQ(Take(mms_msg_image_name_get(m)), u"b.jpg");
    EXPECT_EQ(Take(mms_msg_audio_name_get(m)), u"b.mid");
    EXPECT_EQ(Take(mms_msg_video_name_get(m)), u"clip.3gp");

    MmsPart* audio = mms_multipart_part(mms_part_multipart(m), 2);
    std::uint32_t duration = 0;
    EXPECT_TRUE(mms_part_duration_get(audio, &duration));
    EXPECT_EQ(duration, 3u);
    ASSERT_EQ(mms_part_body_length_get(audio), 4u);
    EXPECT_EQ(std::memcmp(mms_part_body_get(audio), "MThd", 4), 0);
    EXPECT_FALSE(mms_part_duration_get(mms_multipart_part(mms_part_multipart(m), 0), &duration));
    EXPECT_EQ(duration, 0u);

    EXPECT_GT(mms_msg_video_remove(m), 0u);
    EXPECT_EQ(mms_msg_video_remove(m), 0u);
    EXPECT_FALSE(mms_msg_has_video(m));
}

TEST_F(MmsMessageFunctions, TheTextIsOnePartOfUtf8) {
    EXPECT_GT(mms_msg_text_set(m, W(u"erste"), 100), 0u);
    EXPECT_GT(mms_msg_text_set(m, W(u"zweite Grüße"), 100), 0u);
    ASSERT_EQ(MediaTypes(m), std::vector<std::string>{"text/plain"});
    MmsPart* text = mms_multipart_part(mms_part_multipart(m), 0);
    EXPECT_EQ(S(mms_content_type_param(mms_part_content_type_get(text), "charset")), "UTF-8");
    const std::string utf8 = "zweite Gr\xC3\xBC\xC3\x9F" "e";
    ASSERT_EQ(mms_part_body_length_get(text), utf8.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mms_part_body_get(text)), utf8.size()), utf8);
    EXPECT_EQ(Take(mms_msg_text_get(m)), u"zweite Grüße");

    // The bound in bytes of the text: 4 bytes are its first two units.
    EXPECT_GT(mms_msg_text_set(m, W(u"abcdef"), 4), 0u);
    EXPECT_EQ(Take(mms_msg_text_get(m)), u"ab");
    // An empty text changes nothing.
    EXPECT_EQ(mms_msg_text_set(m, W(u""), 100), 0u);
    EXPECT_EQ(mms_msg_text_set(m, nullptr, 100), 0u);
    EXPECT_EQ(Take(mms_msg_text_get(m)), u"ab");
}

// A part's name is 8-bit: every unit outside 0x20..0x7E is an underscore.
TEST_F(MmsMessageFunctions, PartNamesAreMadeEightBit) {
    const struct {
        std::u16string name;
        const char* ascii;
    } cases[] = {
        {u"caf\u00e9.jpg", "caf_.jpg"},
        {u" ~", " ~"},
        {u"\u001fa\u007f", "_a_"},
        {u"\u4e2d\u6587.png", "__.png"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        char* ascii = mms_ascii_from_ucs2(W(c.name));
        EXPECT_EQ(S(ascii), c.ascii);
        engine_free(ascii);
    }
    EXPECT_EQ(mms_ascii_from_ucs2(nullptr), nullptr);

    ASSERT_GT(mms_msg_image_set(m, "jpeg", W(u"caf\u00e9.jpg"), Data("JPEG"), 4), 0u);
    MmsPart* image = mms_multipart_part(mms_part_multipart(m), 0);
    EXPECT_EQ(S(image->GetContentLocation()), "caf_.jpg");
    MmsContentDispositionField* disposition = mms_part_disposition_get(image);
    ASSERT_NE(disposition, nullptr);
    EXPECT_EQ(S(disposition->GetDisposition()), "inline");
    EXPECT_EQ(S(disposition->GetFilename()), "caf_.jpg");
    MmsContentTypeField* type = mms_part_content_type_get(image);
    EXPECT_EQ(S(mms_content_type_param(type, "filename")), "caf_.jpg");
    EXPECT_EQ(S(mms_content_type_param(type, "name")), "caf_.jpg");
    EXPECT_EQ(Take(mms_part_name_get(image)), u"caf_.jpg");
    EXPECT_EQ(Take(mms_part_location_get(image)), u"caf_.jpg");

    // The name's sources in their order.
    ASSERT_TRUE(image->RemoveContentDisposition());
    ASSERT_TRUE(type->Params().Set("filename", "f.jpg", true, true));
    EXPECT_EQ(Take(mms_part_name_get(image)), u"f.jpg");
    ASSERT_TRUE(type->Params().Remove(0));
    EXPECT_EQ(S(type->Params().NameAt(0)), "name");
    ASSERT_TRUE(type->Params().Set("name", "n.jpg", true, true));
    EXPECT_EQ(Take(mms_part_name_get(image)), u"n.jpg");
    ASSERT_TRUE(type->Params().Remove(0));
    EXPECT_EQ(Take(mms_part_name_get(image)), u"caf_.jpg");
}

TEST_F(MmsMessageFunctions, SubjectsAreUtf8WithACharsetOnlyBeyondAscii) {
    const struct {
        std::u16string subject;
        const char* stored;
        const char* charset;
    } cases[] = {
        {u"Hello", "Hello", nullptr},
        {u"caf\u00e9", "caf\xC3\xA9", "UTF-8"},
        {u"tab\there", "tab\there", "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_TRUE(mms_msg_subject_set(m, W(c.subject)));
        const char* charset = "x";
        EXPECT_EQ(S(m->Subject(&charset)), c.stored);
        EXPECT_EQ(S(charset), S(c.charset));
        EXPECT_EQ(Take(mms_msg_subject_get(m)), c.subject);
    }
    // At most 512 characters are kept.
    const std::u16string long_subject(600, u'\u00e9');
    EXPECT_TRUE(mms_msg_subject_set(m, W(long_subject)));
    EXPECT_EQ(Take(mms_msg_subject_get(m)), long_subject.substr(0, 512));
}

TEST_F(MmsMessageFunctions, AddressesAreListsOfUcs2Texts) {
    EXPECT_EQ(mms_msg_to_get(m), nullptr);
    EXPECT_EQ(mms_msg_from_get(m), nullptr);
    EXPECT_TRUE(mms_msg_to_set(m, W(u"+358401234567/TYPE=PLMN")));
    ucs2_char** to = mms_msg_to_get(m);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(U(to[0]), u"+358401234567/TYPE=PLMN");
    EXPECT_EQ(to[1], nullptr);
    mms_text_list_free(to);

    const std::u16string list[] = {u"anna@example.org", u"jos\u00e9@example.org", u""};
    const ucs2_char* addresses[] = {W(list[0]), W(list[1]), W(list[2]), nullptr};
    EXPECT_TRUE(mms_msg_to_list_set(m, addresses));
    ASSERT_EQ(m->To()->Count(), 2u) << "the empty address is left out";
    EXPECT_EQ(m->To()->Entry(0)->GetCharset(), nullptr);
    EXPECT_EQ(S(m->To()->Entry(1)->GetCharset()), "UTF-8");
    to = mms_msg_to_get(m);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(U(to[0]), list[0]);
    EXPECT_EQ(U(to[1]), list[1]);
    EXPECT_EQ(to[2], nullptr);
    mms_text_list_free(to);
    mms_text_list_free(nullptr);

    EXPECT_TRUE(mms_msg_cc_set(m, W(u"0401234567/TYPE=PLMN")));
    EXPECT_TRUE(mms_msg_from_set(m, W(u"+358409876543/TYPE=PLMN")));
    to = mms_msg_cc_get(m);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(U(to[0]), u"0401234567/TYPE=PLMN");
    mms_text_list_free(to);
    EXPECT_EQ(Take(mms_msg_from_get(m)), u"+358409876543/TYPE=PLMN");

    // A list of which nothing can be added leaves no header.
    const ucs2_char* nothing[] = {W(list[2]), nullptr};
    EXPECT_FALSE(mms_msg_cc_list_set(m, nothing));
    EXPECT_EQ(m->Cc(), nullptr);
    EXPECT_FALSE(mms_msg_to_set(m, W(u"")));
    EXPECT_NE(m->To(), nullptr) << "a failed set keeps the header";

    // A decoded address is an 8-bit text that ends in one 0 byte, whatever
    // its charset: one of 16-bit units is read inside its own bytes (the
    // leak check's heap bounds hold the case to it), an odd byte left out.
    auto* wide = new MmsAddressField;
    auto* entry = new MmsAddress;
    ASSERT_TRUE(entry->SetAddress("+49"));
    ASSERT_TRUE(entry->SetCharset("UTF-16BE"));
    ASSERT_TRUE(wide->Append(entry));
    ASSERT_TRUE(m->SetHeaderObject("Cc", wide));
    to = mms_msg_cc_get(m);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(U(to[0]), u"\u2B34") << "the two units' bytes, the odd third left out";
    mms_text_list_free(to);

    // An entry without text reads as an empty text.
    auto* field = new MmsAddressField;
    ASSERT_TRUE(field->Append(new MmsAddress));
    ASSERT_TRUE(m->SetHeaderObject("Cc", field));
    to = mms_msg_cc_get(m);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(U(to[0]), u"");
    mms_text_list_free(to);
}

// Builders given no message free the data they were handed (the leak check
// holds the case to it); a message that is not multipart has no parts.
TEST_F(MmsMessageFunctions, FailuresFreeTheCallersData) {
    EXPECT_EQ(mms_msg_image_set(nullptr, "png", W(u"a"), Data("x"), 1), 0u);
    EXPECT_EQ(mms_msg_audio_set(nullptr, "amr", W(u"a"), 1, Data("x"), 1), 0u);
    EXPECT_EQ(mms_msg_video_set(nullptr, "3gpp", W(u"a"), 1, Data("x"), 1), 0u);
    // A part without a name cannot be named: nothing is added.
    EXPECT_EQ(mms_msg_image_set(m, "png", nullptr, Data("x"), 1), 0u);
    EXPECT_FALSE(mms_msg_has_image(m));
    EXPECT_EQ(mms_msg_part_add(nullptr, new MmsPart, -1), 0u);

    MmsMessage* plain = mms_message_new_request();
    ASSERT_NE(plain, nullptr);
    ASSERT_GT(mms_msg_part_add(plain, new MmsPart, -1), 0u);
    EXPECT_EQ(mms_msg_part_index(plain, "text"), -1);
    EXPECT_EQ(mms_part_multipart(plain), nullptr);
    mms_msg_delete(plain);
    mms_msg_delete(nullptr);
}

// The PDU of a built message: tshark reads its headers and the parts in
// their order; decoded again, the part accessors give back what was set.
TEST_F(MmsMessageFunctions, TheBuiltMessageEncodesAndReadsBack) {
    ASSERT_GT(mms_msg_image_set(m, "png", W(u"caf\u00e9.png"), Data("\x89PNG\r\n\x1A\n"), 8), 0u);
    ASSERT_GT(mms_msg_text_set(m, W(u"Bis morgen"), 200), 0u);
    ASSERT_GT(mms_msg_audio_set(m, "amr", W(u"gru\u00df.amr"), 5, Data("#!AMR\n"), 6), 0u);
    ASSERT_TRUE(mms_msg_to_set(m, W(u"+358401234567/TYPE=PLMN")));
    ASSERT_TRUE(mms_msg_subject_set(m, W(u"Gr\u00fc\u00dfe")));
    const std::uint32_t size = mms_msg_encoded_size(m);
    std::uint8_t* pdu = nullptr;
    std::uint32_t length = 0;
    ASSERT_EQ(int(m->TakeEncoded(pdu, length)), int(MMS_OK));
    EXPECT_EQ(length, size);
    const mms_tshark::Bytes bytes(pdu, pdu + length);

    std::vector<std::vector<std::string>> trees;
    const std::vector<mms_tshark::Section> sections = mms_tshark::Dissect({bytes}, &trees);
    ASSERT_EQ(sections.size(), 1u);
    // (The class "personal" is the request's default, left out of the PDU.)
    EXPECT_EQ(mms_tshark::CodeOf(mms_tshark::ValueOf(sections[0], "X-Mms-Delivery-Report")), 0x81)
        << mms_tshark::Dump(sections[0]);
    EXPECT_EQ(mms_tshark::ValueOf(sections[0], "To"), "+358401234567/TYPE=PLMN");
    std::string tree;
    for (const std::string& line : trees[0]) tree += line + "\n";
    const std::size_t image = tree.find("image/png"), audio = tree.find("audio/amr"), text = tree.find("text/plain");
    ASSERT_NE(image, std::string::npos) << tree;
    ASSERT_NE(audio, std::string::npos) << tree;
    ASSERT_NE(text, std::string::npos) << tree;
    EXPECT_LT(image, audio) << tree;
    EXPECT_LT(audio, text) << tree;
    EXPECT_NE(tree.find("caf_.png"), std::string::npos) << tree;

    MmsMessage* decoded = nullptr;
    ASSERT_EQ(mms_pdu_decode(pdu, length, decoded), MMS_OK);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(MediaTypes(decoded), (std::vector<std::string>{"image/png", "audio/amr", "text/plain"}));
    EXPECT_EQ(Take(mms_msg_text_get(decoded)), u"Bis morgen");
    EXPECT_EQ(Take(mms_msg_subject_get(decoded)), u"Grüße");
    EXPECT_EQ(Take(mms_msg_image_name_get(decoded)), u"caf_.png");
    EXPECT_EQ(Take(mms_part_name_get(mms_multipart_part(mms_part_multipart(decoded), 1))), u"gru_.amr");
    ucs2_char** to = mms_msg_to_get(decoded);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(U(to[0]), u"+358401234567/TYPE=PLMN");
    mms_text_list_free(to);
    std::uint32_t duration = 0;
    EXPECT_TRUE(mms_part_duration_get(mms_multipart_part(mms_part_multipart(decoded), 1), &duration));
    EXPECT_EQ(duration, 5u);
    EXPECT_EQ(mms_msg_expand(decoded), 1);
    EXPECT_EQ(Take(mms_msg_text_get(decoded)), u"Bis morgen");
    mms_msg_delete(decoded);
}

}  // namespace

}  // namespace mms_message_interface_test
