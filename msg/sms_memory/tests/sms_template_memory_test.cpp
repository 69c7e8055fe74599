// The templates memory on a real permanent memory: the built-in text
// templates and their language texts, status bytes, edits and resets,
// the five user templates of each kind, acceptance and the free place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "anim_format.h"
#include "language_pack.h"
#include "pmm.h"
#include "sms_mem_concat.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "sms_subblock.h"
#include "sms_template_memory.h"
#include "sms_test_support.h"
#include "text_ids.h"
#include "ui_resources.h"
#include "uilayout.h"

namespace sms_template_memory_test {

namespace {

using namespace sms_mem_test;

// A submitted message of ASCII `text` (UCS-2), or without user data.
SmsTpduRecord SubmitTpdu(const std::string& text) {
    SmsTpduRecord r;
    std::memset(&r, 0, sizeof r);
    r.sim_status = SMS_STATUS_NOT_SENT;
    r.kind = SMS_TPDU_SUBMIT;
    r.first_octet = 0x01;
    r.u.submit.dcs = 8;
    std::size_t n = 0;
    for (char c : text) {
        r.u.submit.user_data[n++] = 0;
        r.u.submit.user_data[n++] = static_cast<std::uint8_t>(c);
    }
    r.u.submit.udl = static_cast<std::uint8_t>(n);
    return r;
}

class SmsTemplateMemory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        sms_memory_state()->phone_state = SMS_PHONE_STATE_NORMAL;
        sms_concat_table_construct();
        mm_list_use(list_);
        ooc_new(&PMMTemplateMemory_Class, &tpl_, 0, 0);
    }
    void TearDown() override {
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        sms_memory_state()->phone_state = 0;
        pmm_stop();
    }
    // Reads a location: the result and the text of the message.
    std::pair<OocWord, std::u16string> Read(std::uint16_t location, std::uint8_t* status = nullptr,
                                            std::uint8_t* folder = nullptr) {
        Op op(location);
        ooc_send1(&tpl_, MM_READ, op.handler());
        std::u16string text;
        if (op.h.message && op.h.message->message) {
            auto* t = ooc_as<ucs2_char>(ooc_send0(op.h.message->message, TM_GET_TEXT));
            text = sms_test::Of(t);
            sms_buf_free(t);
            if (status) *status = op.h.message->status;
            if (folder) *folder = op.h.message->folder;
        }
        return {op.h.result, text};
    }
    OocWord Write(std::uint16_t location, const SmsTpduRecord& tpdu) {
        StoredMessage* sm = Stored(tpdu, location, SMS_FOLDER_TEMPLATES, SMS_STATUS_NOT_SENT);
        Op op(ooc_ptr(sm));
        ooc_send1(&tpl_, MM_WRITE, op.handler());
        ooc_send0(sm, OOC_DELETE);
        return op.h.result;
    }

    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    PMMMessageMemory tpl_{};
    void* const list_[2] = {&tpl_, nullptr};
};

TEST_F(SmsTemplateMemory, BuiltInTextTemplatesShowTheirLanguageTexts) {
    std::uint8_t status = 0, folder = 0;
    const auto [result, text] = Read(3, &status, &folder);
    EXPECT_EQ(result, MM_RESULT_DONE);
    EXPECT_EQ(text, texts_[0x0A8C].substr(0, SMS_HEADER_TEXT_CHARS));
    EXPECT_EQ(status, SMS_STATUS_NOT_SENT);
    EXPECT_EQ(folder, SMS_FOLDER_TEMPLATES);
    EXPECT_EQ(Read(10).second, texts_[0x0A8A].substr(0, SMS_HEADER_TEXT_CHARS));
    sms_memory_state()->phone_state = 0;
    const auto [other_result, other_text] = Read(3);
    EXPECT_EQ(other_result, MM_RESULT_DONE);
    EXPECT_EQ(other_text, u"");
    // A user location without a record is empty.
    EXPECT_EQ(Read(21).first, MM_RESULT_EMPTY);

    SmsMessageHeader h{};
    h.location = 4;
    ooc_send1(&tpl_, MM_READ_HEADER, ooc_ptr(&h));
    EXPECT_EQ(h.status, SMS_STATUS_NOT_SENT);
    EXPECT_EQ(h.folder, SMS_FOLDER_TEMPLATES);
    EXPECT_EQ(h.type, SMS_TYPE_SUBMIT);
    h = SmsMessageHeader{};
    h.location = 12;
    ooc_send1(&tpl_, MM_READ_HEADER, ooc_ptr(&h));
    EXPECT_EQ(h.type, SMS_TYPE_PICTURE);
}

// The folder's name and the text templates are the phone's texts: none of
// them may be one of our own ids, whose texts are other ones.
TEST_F(SmsTemplateMemory, LanguageTextsAreNoneOfTheOwnIds) {
    EXPECT_FALSE(text_id_is_own(SMS_TEMPLATE_FOLDER_TEXT));
    EXPECT_EQ(texts_[SMS_TEMPLATE_FOLDER_TEXT], u"Templates");
    for (std::uint16_t id : SMS_TEMPLATE_TEXT_IDS) EXPECT_FALSE(text_id_is_own(id)) << id;
    EXPECT_EQ(Read(1).second, u"Please call me.");
    EXPECT_EQ(Read(10).second, u"Meet me at ");
}

TEST_F(SmsTemplateMemory, EditAndResetOfABuiltInTemplate) {
    ASSERT_EQ(Write(4, SubmitTpdu("my text")), MM_RESULT_DONE);
    EXPECT_EQ(Read(4).second, u"my text");
    std::uint32_t size = 0;
    EXPECT_EQ(pmm_record_size_get(SMS_PMM_TEMPLATES, 3, &size), PMM_OK);
    ASSERT_EQ(Write(4, SubmitTpdu("")), MM_RESULT_DONE);
    EXPECT_NE(pmm_record_size_get(SMS_PMM_TEMPLATES, 3, &size), PMM_OK);
    EXPECT_EQ(Read(4).second, texts_[0x0A8D].substr(0, SMS_HEADER_TEXT_CHARS));
    // Erasing a template never edited changes nothing and succeeds.
    Op erase(6);
    ooc_send1(&tpl_, MM_ERASE, erase.handler());
    EXPECT_EQ(erase.h.result, MM_RESULT_DONE);
    EXPECT_EQ(Read(6).first, MM_RESULT_DONE);
}

TEST_F(SmsTemplateMemory, FiveUserTemplatesOfEachKind) {
    for (std::uint16_t l = 21; l <= 25; ++l) ASSERT_EQ(Write(l, SubmitTpdu("user")), MM_RESULT_DONE) << l;
    EXPECT_EQ(Write(26, SubmitTpdu("sixth")), MM_RESULT_FULL);
    // A picture template is still taken.
    SmsTpduRecord dummy{};
    StoredMessage* sm = Stored(dummy, 27, SMS_FOLDER_TEMPLATES, SMS_STATUS_NOT_SENT);
    const std::uint8_t picture[8] = {SMS_RECORD_PICTURE, 1, 0, 8, SMS_SB_PICTURE, 0, 0, 4};
    ooc_send1(sm, SM_SET_TEXT_MESSAGE, ooc_ptr(sms_message_class_create(picture, sizeof picture)));
    Op op(ooc_ptr(sm));
    ooc_send1(&tpl_, MM_WRITE, op.handler());
    EXPECT_EQ(op.h.result, MM_RESULT_DONE);
    ooc_send0(sm, OOC_DELETE);
}

TEST_F(SmsTemplateMemory, AcceptanceFoldersAndTheFreePlace) {
    const struct {
        std::uint8_t id, folder;
        OocWord want;
    } cases[] = {{0, 5, 1}, {0, 2, 0}, {1, 5, 0}, {2, 5, 1}, {0, 255, 1}, {2, 3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ooc_send(&tpl_, MM_ACCEPTS, c.id, c.folder, 0), c.want) << int(c.id) << "/" << int(c.folder);
    SmsSelection sel{1, 0, SMS_TYPE_ANY, SMS_FOLDER_TEMPLATES};
    ASSERT_EQ(ooc_send2(&tpl_, MM_FIND_NEXT, ooc_ptr(&sel), 0), 1u);
    EXPECT_EQ(sel.location, 21);
    // Every built-in text template is a message of the folder.
    SmsSelection any{1, SMS_MASK_ANY, SMS_TYPE_SUBMIT, SMS_FOLDER_TEMPLATES};
    int found = 0;
    while (ooc_send2(&tpl_, MM_FIND_NEXT, ooc_ptr(&any), 0) == 1) {
        ++found;
        ++any.location;
    }
    EXPECT_EQ(found, 10);
    std::uint32_t time = 0;
    std::uint16_t location = 0;
    EXPECT_EQ(ooc_send(&tpl_, MM_FIND_OLDEST, ooc_ptr(&time), ooc_ptr(&location), 5), 0u);
}

// The built-in picture templates come from the layout data's animations:
// the generated pack of the run directory is loaded as the phone loads it.
class SmsTemplatePictures : public SmsTemplateMemory {
protected:
    void SetUp() override {
        SmsTemplateMemory::SetUp();
        const char* home = std::getenv("R740_HOME");
        SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        ppm_unload_for_test();
        ASSERT_EQ(uilayout_animations_load(1), 1);
    }
    void TearDown() override {
        uilayout_animation_test_table_set(nullptr);
        SmsTemplateMemory::TearDown();
    }
    // The record of the message at a location, empty when there is none.
    std::vector<std::uint8_t> Record(std::uint16_t location) {
        Op op(location);
        ooc_send1(&tpl_, MM_READ, op.handler());
        if (op.h.result != MM_RESULT_DONE || !op.h.message || !op.h.message->message) return {};
        const auto* m = static_cast<const SmsKindMessage*>(op.h.message->message);
        const std::uint32_t length = static_cast<std::uint32_t>(m->record[2] << 8 | m->record[3]);
        return {m->record, m->record + length};
    }
};

TEST_F(SmsTemplatePictures, LocationsGiveTheirPicturesOfTheLayoutData) {
    // Location 15 is picture 5, the sun: 72 x 28, one bit a pixel in rows.
    const std::vector<std::uint8_t> r = Record(15);
    ASSERT_EQ(r.size(), 268u);  // 252 bytes of bitmap and the 16-byte head
    const std::uint8_t head[16] = {SMS_RECORD_PICTURE, 1, 0x01, 0x0C, SMS_SB_PICTURE, 0, 0x01, 0x08,
                                   2, 5, 0, 1, 72, 28, 0, 252};
    EXPECT_TRUE(std::equal(head, head + 16, r.begin()));
    const ppmgen::Picture sun = ppmgen::template_picture(5);
    EXPECT_TRUE(std::equal(sun.resource.begin() + 8, sun.resource.end(), r.begin() + 16));
    // The sun's disc is in the middle (row 14, column 36: bit 3 of byte 4),
    // the corners are clear.
    EXPECT_EQ(r[16 + 14 * 9 + 4] & 0x08, 0x08);
    EXPECT_EQ(r[16], 0);
    EXPECT_EQ(r[16 + 251], 0);
    // Every picture location has its picture; each picture is another.
    for (std::uint16_t location = 11; location <= 20; ++location) {
        const std::vector<std::uint8_t> got = Record(location);
        ASSERT_EQ(got.size(), 268u) << location;
        EXPECT_EQ(got[9], location - 10) << location;
        const ppmgen::Picture want = ppmgen::template_picture(location - 10);
        EXPECT_TRUE(std::equal(want.resource.begin() + 8, want.resource.end(), got.begin() + 16)) << location;
        if (location > 11) EXPECT_NE(got, Record(location - 1)) << location;
    }
    // The header and the display text of a picture template.
    Op op(15);
    ooc_send1(&tpl_, MM_READ, op.handler());
    ASSERT_NE(op.h.message, nullptr);
    ucs2_char name[32] = {};
    ooc_send2(op.h.message->message, TM_GET_DISPLAY_TEXT, ooc_ptr(name), 32);
    EXPECT_EQ(sms_test::Of(name), u"Picture 5");
    // Not in the normal phone state: the empty picture record.
    sms_memory_state()->phone_state = 0;
    const std::vector<std::uint8_t> empty = Record(15);
    EXPECT_EQ(empty, (std::vector<std::uint8_t>{SMS_RECORD_PICTURE, 0, 0, 4}));
}

// A picture the layout data holds in another form: vertical one-bit data
// become rows; a compressed one gives no template; of rows no more than the
// picture's own bytes are taken.
TEST_F(SmsTemplatePictures, OtherFormsOfThePicture) {
    ppmgen::Bytes vertical = {8, 0, 8, 0, 8, 0, 0, 0};  // 8 x 8, type 0
    for (int x = 0; x < 8; ++x) vertical.push_back(x == 2 ? 0xFF : 0x01);  // column 2 and the top row
    ppmgen::Bytes compressed = vertical;
    compressed[6] = 1;
    // 16 x 2 rows whose size field claims 0x400 bytes: only its 4 are taken.
    const ppmgen::Bytes oversized = {16, 0, 2, 0, 0x00, 0x04, 0, 5, 0x81, 0x42, 0x24, 0x18};
    const std::vector<ppmgen::Picture> pictures = {{vertical, {}}, {compressed, {}}, {oversized, {}}};
    const std::vector<ppmgen::Animation> animations = {
        {SMS_TEMPLATE_ANIMATION_FIRST, {{anim_format::kOpEnd, 0, 0xFFFF, 0}}},
        {SMS_TEMPLATE_ANIMATION_FIRST + 1, {{anim_format::kOpEnd, 1, 0xFFFF, 0}}},
        {SMS_TEMPLATE_ANIMATION_FIRST + 3, {{anim_format::kOpEnd, 2, 0xFFFF, 0}}},
    };
    const ppmgen::Bytes table = ppmgen::animation_table(animations, pictures);
    uilayout_animation_test_table_set(table.data());
    const std::vector<std::uint8_t> r = Record(11);
    ASSERT_EQ(r.size(), 24u);
    EXPECT_EQ(r[12], 8);
    EXPECT_EQ(r[13], 8);
    EXPECT_EQ(r[15], 8);
    const std::uint8_t rows[8] = {0xFF, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    EXPECT_TRUE(std::equal(rows, rows + 8, r.begin() + 16));
    EXPECT_TRUE(Record(12).empty());  // compressed
    const std::vector<std::uint8_t> rows2 = Record(14);
    ASSERT_EQ(rows2.size(), 20u);
    EXPECT_EQ(rows2[15], 4);
    EXPECT_EQ(std::vector<std::uint8_t>(rows2.begin() + 16, rows2.end()), (std::vector<std::uint8_t>{0x81, 0x42, 0x24, 0x18}));
    // Location 13's animation is in the pack's table, which the test table
    // stands before: it is found there.
    EXPECT_EQ(Record(13).size(), 268u);
}

}  // namespace

}  // namespace sms_template_memory_test
