// Widgets without a running phone: data transfer objects, the pixmap
// drawer's placement through a static animation picture, and the icon and
// label layout that centres them against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <list>
#include <string>
#include <vector>

#include "border_api.h"
#include "layout.h"
#include "os_mem.h"
#include "pack_file.h"
#include "test_widgets.h"
#include "text.h"
#include "wgt_anim.h"
#include "wgt_dto.h"
#include "wgt_misc.h"
#include "wgt_phonenum.h"
#include "outdev.h"
#include "SimConfig.h"
#include "pmm.h"
#include "user_setting.h"

namespace {

using pack_test::PackFile;

// ---- Data transfer objects ----

DTO* NewDto(const OocClass& cls, std::uint8_t flags, const void* data, std::uint16_t length, std::uint8_t kind = 0) {
    // Each object built here gets user word 77 from the record and owner 5 from the last argument,
    // which the ring test reads back. The kind goes first in the record and matters only to
    // classes that use it, such as DTOText.
    const DTO_CONSTRUCT record{kind, flags, length, data, 77};
    return static_cast<DTO*>(ooc_new(&cls, nullptr, ooc_ptr(&record), 5));
}

// Data passed with DTO_FLAG_OWNS has to be an OS block, because the object later frees it or hands
// it to a taker who does. The terminator is left out: "abcdef" fills exactly six bytes, so it is
// compared by length.
void* OwnedCopy(const char* text) {
    const std::size_t n = std::strlen(text);
    void* p = os_block_alloc(static_cast<std::uint32_t>(n));
    std::memcpy(p, text, n);
    return p;
}

// The ring does the work of a reference count: an object whose link points to itself is alone, and
// the shared data lives until the last member goes.
TEST(DataTransferObjects, ClonesShareTheDataInARing) {
    DTO* a = NewDto(DTO_Class, DTO_FLAG_OWNS, OwnedCopy("abcdef"), 6);
    EXPECT_EQ(a->type, 0);
    EXPECT_EQ(a->subtype, 0xFF);
    EXPECT_EQ(a->owner, 5);
    EXPECT_EQ(a->user, 77u);
    EXPECT_EQ(a->header_size, sizeof(DTO));
    EXPECT_EQ(a->ring, a);
    // Traced through the links: a alone is a to a, the first clone makes it a to b to a, and the
    // second, also made from a, goes in between as a to c to b to a.
    auto* b = reinterpret_cast<DTO*>(ooc_send0(a, DTO_CLONE));
    auto* c = reinterpret_cast<DTO*>(ooc_send0(a, DTO_CLONE));
    // Each clone goes right after the object it was made from.
    EXPECT_EQ(a->ring, c);
    EXPECT_EQ(c->ring, b);
    EXPECT_EQ(b->ring, a);
    EXPECT_EQ(b->data, a->data);

    // Taking the data of a member that is not alone gives a private copy
    // and deletes that member; the others keep the shared block.
    void* taken = nullptr;
    // The answer is the data length. This call also ends the life of c, so c must not be deleted
    // or read afterwards, and the caller now has to free the block it received.
    EXPECT_EQ(ooc_send1(c, DTO_TAKE_DATA, ooc_ptr(&taken)), 6u);
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken, a->data);
    EXPECT_EQ(std::memcmp(taken, "abcdef", 6), 0);
    os_block_dealloc(taken);
    EXPECT_EQ(a->ring, b);
    EXPECT_EQ(b->ring, a);

    // Deleting one more leaves a alone; taking from it hands over the block.
    const void* shared = a->data;
    ooc_send0(b, OOC_DELETE);
    EXPECT_EQ(a->ring, a);
    // With no other member left there is no need for a copy, so the same address comes back and
    // its ownership passes to the test.
    EXPECT_EQ(ooc_send1(a, DTO_TAKE_DATA, ooc_ptr(&taken)), 6u);
    EXPECT_EQ(taken, shared);
    os_block_dealloc(taken);

    // Data that the object does not own is never freed by it.
    static const char kStatic[] = "xyz";
    DTO* d = NewDto(DTO_Class, 0, kStatic, 3);
    const void* read = nullptr;
    // DTO_GET_DATA only lends the data, unlike DTO_TAKE_DATA, so d still has to be deleted here.
    EXPECT_EQ(ooc_send1(d, DTO_GET_DATA, ooc_ptr(&read)), 3u);
    EXPECT_EQ(read, kStatic);
    ooc_send0(d, OOC_DELETE);
    // A copied record owns a copy of its own, freed by the last member.
    DTO* e = NewDto(DTO_Class, DTO_FLAG_COPY | DTO_FLAG_OWNS, kStatic, 3);
    EXPECT_NE(e->data, static_cast<const void*>(kStatic));
    EXPECT_EQ(std::memcmp(e->data, kStatic, 3), 0);
    // The address is kept aside because e is gone by the time the block is checked. os_block_live
    // is asked about the block rather than the test reading memory that may be freed.
    void* copy = e->data;
    auto* f = reinterpret_cast<DTO*>(ooc_send0(e, DTO_CLONE));
    ooc_send0(e, OOC_DELETE);
    EXPECT_TRUE(os_block_live(copy)) << "a member still shares it";
    ooc_send0(f, OOC_DELETE);
    EXPECT_FALSE(os_block_live(copy));
}

TEST(DataTransferObjects, TypeTestsSerialisingAndTheTypeName) {
    static const char16_t kText[] = u"hello";
    // The length is in bytes: five 16-bit characters make 10, without the terminator. The chars
    // member holds the same 10.
    auto* t = reinterpret_cast<DTOText*>(NewDto(DTOText_Class, 0, kText, 10, 4));
    EXPECT_EQ(t->base.type, 1);
    EXPECT_EQ(t->kind, 4);
    EXPECT_EQ(t->chars, 10);
    EXPECT_EQ(t->base.header_size, sizeof(DTOText));
    struct Case {
        std::uint16_t event;
        OocWord a1, a2, a3;
        OocWord answer;
    };
    // The rows run in order on one object, so their order counts: matching subtype 3 answers
    // DTO_NO before DTO_SET_SUBTYPE and DTO_YES after it, while 0xFF matches both times. An
    // argument of 0x104 is accepted for kind 4, so the bits above the low byte do not count.
    const Case cases[] = {
        {DTO_CAN_DELIVER, 1, 0, 4, DTO_YES},         {DTO_CAN_DELIVER, 1, 0, 0x104, DTO_YES},
        {DTO_CAN_DELIVER, 1, 0, 3, DTO_NO_KIND},     {DTO_CAN_DELIVER, 2, 0, 4, DTO_UNSUPPORTED},
        {DTO_MATCH, 0, 0xFF, 0, DTO_NO},             {DTO_MATCH, 1, 0xFF, 0, DTO_YES},
        {DTO_MATCH, 1, 3, 0, DTO_NO},                {DTO_SET_SUBTYPE, 3, 0, 0, DTO_YES},
        {DTO_MATCH, 1, 3, 0, DTO_YES},               {DTO_MATCH, 1, 0xFF, 0, DTO_YES},
        {DTO_SET_USER, 9, 0, 0, 0},                  {DTO_SERIAL_SIZE, 0, 0, 0, (sizeof(DTOText) + 10 + 3) / 4 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.event << " " << c.a1 << " " << c.a2 << " " << c.a3);
        EXPECT_EQ(ooc_send(t, c.event, c.a1, c.a2, c.a3), c.answer);
    }
    EXPECT_EQ(t->base.user, 9u);
    // The object names its own size: the DTOText header, then the 10 data bytes, rounded up to a
    // multiple of four. The buffer must be that long before DTO_SERIALISE writes to it.
    std::vector<std::uint8_t> buffer(ooc_send0(t, DTO_SERIAL_SIZE));
    ooc_send1(t, DTO_SERIALISE, ooc_ptr(buffer.data()));
    // The header is written byte for byte, pointers included, so the addresses in a serialised
    // object mean nothing outside this run.
    EXPECT_EQ(std::memcmp(buffer.data(), t, sizeof(DTOText)), 0);
    EXPECT_EQ(std::memcmp(buffer.data() + sizeof(DTOText), kText, 10), 0);

    DTO* plain = NewDto(DTO_Class, 0, kText, 2);
    EXPECT_EQ(ooc_send(plain, DTO_CAN_DELIVER, 1, 0, 0), DTO_UNSUPPORTED);
    // The filler 0xAAAA makes a write beyond the given capacity visible. The capacity counts
    // 16-bit units and includes the terminator.
    std::uint16_t name[4] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
    ooc_send2(plain, DTO_TYPE_NAME, ooc_ptr(name), 4);
    EXPECT_EQ(name[0], u'<');
    EXPECT_EQ(name[1], u'}');
    EXPECT_EQ(name[2], 0);
    std::uint16_t one[2] = {0xAAAA, 0xAAAA};
    ooc_send2(plain, DTO_TYPE_NAME, ooc_ptr(one), 1);
    EXPECT_EQ(one[0], 0) << "capacity 1: only the terminator";
    EXPECT_EQ(one[1], 0xAAAA);
    ooc_send0(plain, OOC_DELETE);
    ooc_send0(t, OOC_DELETE);
}

// ---- Pictures ----

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        PackFile::UseRunDirectoryPack();
        uilayout_set_install(nullptr);
        text_current_language = 1;
    }
    // A test may also call this between its cases. It deletes the widgets but leaves made_ filled,
    // so such a test has to clear made_ itself or the next call would delete them twice.
    void TearDown() override {
        border_list_clear(&borders_);
        for (void* w : made_) ooc_send0(w, OOC_DELETE);
        text_current_language = 1;
    }
    // An animation widget showing a static picture of the size.
    void* Icon(std::uint16_t id, std::uint8_t width, std::uint8_t height, std::uint16_t h_align) {
        // The attribute list below keeps the address of this element, so pictures_ must not grow
        // past its reserved room while widgets exist. The tests reserve eight and make four icons
        // at most.
        pictures_.push_back({kPixels, 0, width, height});
        // The first word counts the whole list, itself included, hence 5. A long attribute is
        // followed by a word with its value, while a short one carries the value in its own word.
        auto& list = lists_.emplace_back(std::vector<AttrWord>{
            5, attr_long(ATTR_ANIM_STATIC), ooc_ptr(&pictures_.back()), attr_short(ATTR_PIX_H_ALIGN, h_align),
            attr_short(ATTR_PIX_V_ALIGN, 1)});
        void* w = test_widget_new(AnimationWidget_Class, id, 0, list.data());
        made_.push_back(w);
        return w;
    }
    void* Label(std::uint16_t id, std::uint8_t width, std::uint8_t height) {
        auto* w = static_cast<TestWidget*>(test_widget_new(TestWidget_Class, id, 0, nullptr));
        // The label's size is dictated by the test, so the expected layout does not depend on a
        // font.
        w->reported_width = width;
        w->reported_height = height;
        made_.push_back(w);
        return w;
    }
    static constexpr std::uint8_t kPixels[16] = {0xFF, 0x81, 0x81, 0x81, 0xFF, 0xFF, 0x81, 0x81,
                                                 0x81, 0xFF, 0xFF, 0x81, 0x81, 0x81, 0xFF, 0xFF};
    BORDER_LIST borders_{};
    std::vector<void*> made_;
    std::vector<std::vector<AttrWord>> lists_;
    std::vector<ANIM_STATIC_PIXMAP> pictures_ = std::vector<ANIM_STATIC_PIXMAP>();
};

TEST_F(Pictures, ThePixmapDrawerAlignsThePictureInItsRectangle) {
    pictures_.reserve(8);
    struct Case {
        std::uint16_t h_align;
        int x;
    };
    // A 5-pixel picture in a 10-pixel rectangle at x = 20.
    const Case cases[] = {{1, 20}, {2, 25}, {3, 20 + 5 - 2}};
    // Alignment 1 puts the picture at the left edge, 20, and 2 at the right, 20 + 10 - 5 = 25.
    // Alignment 3 centres it with each half rounded down separately, 10 / 2 - 5 / 2 = 3, giving
    // 23; halving the difference of 5 would give 22.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h_align);
        void* icon = Icon(1, 5, 8, c.h_align);
        // The rectangle has four rows more than the picture, so y staying at 4 shows that vertical
        // alignment 1 means the top.
        WIDGET_RECT in{20, 4, 10, 12}, out = in;
        const WIDGET_RECT r = *DrawableWidget_Place(icon, &in, &out, 1, nullptr);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, 4);
        EXPECT_EQ(r.width, 5);
        EXPECT_EQ(r.height, 8);
    }
}

// The shorter child moves down by half the difference, (16 - 8) / 2 = 4, and the reported height
// is that of the taller child, 16, not the 20 of the area. One pixel separates icon and label:
// from left to right the label starts at 10 + 1 = 11.
TEST_F(Pictures, OptGroupLayoutCentresTheShorterOfIconAndLabel) {
    pictures_.reserve(8);
    struct Case {
        const char* what;
        int language;
        std::uint8_t icon_height, label_height;
        std::vector<int> icon, label;
        int height;
    };
    // Area {0, 0, 128, 20}; icon 10 wide, label 60 wide.
    const Case cases[] = {
        {"icon shorter, left to right", 1, 8, 16, {0, 4, 10, 8}, {11, 0, 60, 16}, 16},
        {"icon shorter, right to left: at the right edge", 16, 8, 16, {128 - 10 - 1, 4, 10, 8}, {0, 0, 60, 16}, 16},
        {"label shorter, left to right", 1, 16, 8, {0, 0, 10, 16}, {11, 4, 60, 8}, 16},
        // (the animation widget mirrors its alignment 1 in these languages)
        {"label shorter, right to left", 25, 16, 8, {118, 0, 10, 16}, {128 - 60 - 10 - 1, 4, 60, 8}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the borders and widgets of the previous case, so that the border list read below
        // holds this case's entries alone.
        TearDown();
        made_.clear();
        // This has to follow TearDown, which sets the language back to 1, and come before the
        // arrangement that depends on it.
        text_current_language = static_cast<std::uint8_t>(c.language);
        void* icon = Icon(1, 10, c.icon_height, 1);
        void* label = Label(2, 60, c.label_height);
        void* layout = ooc_new(&OptGroupLayout_Class, nullptr, 1, 276);
        const WIDGET_RECT record{0, 0, 128, 20};
        // The layout returns only its own rectangle. Where the children went is recorded in the
        // border list named here, which is what the test reads back.
        const LAYOUT_ARRANGE_CONTEXT context{&borders_, ooc_ptr(&record), nullptr};
        void* children[] = {icon, label};
        const LAYOUT_CHILDREN list{children, 2};
        const WIDGET_RECT area{0, 0, 128, 20};
        const auto* r = reinterpret_cast<const WIDGET_RECT*>(
            ooc_send(layout, LAYOUT_ARRANGE, ooc_ptr(&area), ooc_ptr(&context), ooc_ptr(&list)));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->height, c.height);
        std::vector<std::vector<int>> placed;
        // The list is compared in its own order, so the icon's entry must come before the label's
        // in right-to-left languages too.
        for (const BORDER_ENTRY* e = borders_.first; e; e = e->next) {
            placed.push_back({e->x, e->y, e->width, e->height});
            EXPECT_EQ(e->zone, LAYOUT_ZONE_OPTGROUP);
        }
        EXPECT_EQ(placed, (std::vector<std::vector<int>>{c.icon, c.label}));
        ooc_send0(layout, OOC_DELETE);
    }
}

// ---- Key detector, absorb and empty widgets ----

struct KeyCase {
    std::uint16_t code;
    // Becomes the first byte of the key record, which the table code -1 looks at.
    std::uint8_t replace;
    OocWord type;
    // The answer of WGT_KEY, independent of whether the parent is told: a long press of '7' is
    // reported but not consumed.
    OocWord consumed;
    bool reported;
};

// The table takes the place of an attribute list in the constructor. It carries no count, and each
// table in these tests closes with an all-zero entry.
void CheckKeys(const KEYDET_ENTRY* table, const std::vector<KeyCase>& cases) {
    std::vector<UI_EVENT_REC> seen;
    ReportSink sink{&ReportSink_Class, &seen};
    void* w = test_widget_new(KeyDetectorWidget_Class, 9, 0, reinterpret_cast<const AttrWord*>(table));
    // Notifications go to the parent, and the sink collects them in seen. Both are locals, so the
    // widget is deleted before they go out of scope.
    static_cast<CoreWidget*>(w)->parent = &sink;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " replace " << int(c.replace) << " type " << c.type);
        seen.clear();
        const WGT_KEY_RECORD key{c.replace, 0, c.code};
        EXPECT_EQ(ooc_send(w, WGT_KEY, ooc_ptr(&key), 0, c.type), c.consumed);
        // The size is asserted first because the checks below index seen[0]. The kind of a
        // notification is the widget's id, 9 here, and its first argument is the key code.
        ASSERT_EQ(seen.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(seen[0].code, KEYDET_NOTIFY);
            EXPECT_EQ(seen[0].kind, 9);
            EXPECT_EQ(seen[0].a, c.code);
        }
    }
    ooc_send0(w, OOC_DELETE);
}

TEST(KeyDetector, ReportsAndConsumesTheKeysOfItsTable) {
    // Every key pressed is reported and consumed, not a long press; 0xE001
    // is silenced; '7' takes long presses and repeats without consuming.
    static const KEYDET_ENTRY kTable[] = {{-3, 1, 0, 1, 1}, {0xE001, 1, 0, 0, 0}, {'7', 2, 1, 1, 0}, {0, 0, 0, 0, 0}};
    // A key with an entry of its own follows that entry even though the catch-all -3 stands
    // earlier in the table: a press of '7' is neither reported nor consumed. In these tables the
    // reported keys have 1 in the fourth member and the consumed ones 1 in the fifth.
    CheckKeys(kTable, {{'5', 0, WGT_KEY_PRESS, 1, true},
                       {'5', 0, WGT_KEY_LONG, 0, false},
                       {'5', 0, WGT_KEY_REPEAT, 0, false},
                       {'5', 0, WGT_KEY_RELEASE, 0, false},
                       {0xE001, 0, WGT_KEY_PRESS, 0, false},
                       {'5' | UI_KEY_OTHER, 0, WGT_KEY_PRESS, 0, false},
                       {'7', 0, WGT_KEY_PRESS, 0, false},
                       {'7', 0, WGT_KEY_LONG, 0, true},
                       {'7', 0, WGT_KEY_REPEAT, 0, true}});
    // -1: only keys whose record's first byte is 0 or 1; -2 acts as -3.
    static const KEYDET_ENTRY kFirstByte[] = {{-1, 1, 0, 1, 0}, {0, 0, 0, 0, 0}};
    // The same digit passes with first byte 0 and 1 and fails with 2, so the byte alone decides
    // here. The last member of the entry is 0, hence no key is consumed.
    CheckKeys(kFirstByte, {{'1', 0, WGT_KEY_PRESS, 0, true}, {'1', 1, WGT_KEY_PRESS, 0, true},
                           {'1', 2, WGT_KEY_PRESS, 0, false}});
    static const KEYDET_ENTRY kAny[] = {{-2, 1, 0, 1, 1}, {0, 0, 0, 0, 0}};
    // First byte 2, which -1 turned away, is accepted by -2, and so is a code outside the digits.
    CheckKeys(kAny, {{'1', 2, WGT_KEY_PRESS, 1, true}, {0xE086, 0, WGT_KEY_PRESS, 1, true}});
    // Another first code: that key only.
    static const KEYDET_ENTRY kOne[] = {{'9', 1, 0, 1, 1}, {0, 0, 0, 0, 0}};
    CheckKeys(kOne, {{'9', 0, WGT_KEY_PRESS, 1, true}, {'8', 0, WGT_KEY_PRESS, 0, false}});
}

TEST(KeyDetector, AnswersTheOptionAndTimingQueries) {
    static const KEYDET_ENTRY kTable[] = {{-3, 1, 0, 1, 1}, {0xE001, 1, 0, 0, 0}, {'7', 2, 1, 1, 0}, {0, 0, 0, 0, 0}};
    void* w = test_widget_new(KeyDetectorWidget_Class, 9, 0, reinterpret_cast<const AttrWord*>(kTable));
    struct Case {
        std::uint16_t code;
        OocWord option;
        std::uint8_t option_byte;
        OocWord timing;
        std::vector<int> timing_record;
    };
    // '5' falls under the -3 entry and answers its option 1. Only '7', the entry that takes long
    // presses, answers the timing query, with 40 ticks and repeats on.
    const Case cases[] = {{'5', 1, 1, 0, {0, 0, 0}}, {0xE001, 0, 0, 0, {0, 0, 0}}, {'7', 0, 0, 1, {0, 40, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::uint8_t byte = 0xAA;
        // The query takes the address of a pointer to the byte, not the address of the byte
        // itself.
        std::uint8_t* where = &byte;
        EXPECT_EQ(ooc_send2(w, WGT_KEY_OPTION, c.code, ooc_ptr(&where)), c.option);
        EXPECT_EQ(byte, c.option_byte);
        // The starting values differ from every expected one, so the zeros for '5' and 0xE001 show
        // that the record is written even when the answer is 0.
        WGT_KEY_TIMING_REC timing{9, 9, 9};
        EXPECT_EQ(ooc_send2(w, WGT_KEY_TIMING, c.code, ooc_ptr(&timing)), c.timing);
        EXPECT_EQ((std::vector<int>{timing.flag, timing.ticks, timing.repeats}), c.timing_record);
    }
    ooc_send0(w, OOC_DELETE);
}

TEST(BehaviourWidgets, AbsorbFlagAndEmptyRectangle) {
    static const AttrWord kOn[] = {2, attr_short(ATTR_ABSORB, 1)};
    void* on = test_widget_new(AbsorbWidget_Class, 1, 0, kOn);
    void* off = test_widget_new(AbsorbWidget_Class, 2, 0, nullptr);
    EXPECT_EQ(ooc_send0(on, ABSORB_QUERY), 1u);
    EXPECT_EQ(ooc_send0(off, ABSORB_QUERY), 0u);
    // The class declares the attribute whether or not the widget was given a value for it.
    EXPECT_EQ(ooc_send1(off, WGT_DECLARES, ATTR_ABSORB), 1u);
    void* empty = test_widget_new(WidgetEmpty_Class, 3, 0, nullptr);
    const WIDGET_RECT r{3, 4, 50, 6};
    // Comparing addresses shows that the empty widget hands back the caller's rectangle itself and
    // not an equal one of its own.
    EXPECT_EQ(ooc_send(empty, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), 0), ooc_ptr(&r));
    for (void* w : {on, off, empty}) ooc_send0(w, OOC_DELETE);
}

// ---- Phone number widget ----

class PhoneNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        PackFile::UseRunDirectoryPack();
        uilayout_set_install(nullptr);
        text_current_language = 1;
    }
    void TearDown() override {
        for (void* w : made_) ooc_send0(w, OOC_DELETE);
        text_current_language = 1;
    }
    PhoneNumberWidget* Make(const std::u16string& text, std::vector<AttrWord> attributes = {}) {
        // The widget is given a pointer to these characters. A std::list does not move its
        // elements, whereas a growing vector would, and a short string keeps its characters inside
        // the moved object.
        texts_.push_back(text);
        auto& list = lists_.emplace_back();
        list.push_back(0);
        list.push_back(attr_long(ATTR_TEXT));
        list.push_back(reinterpret_cast<AttrWord>(texts_.back().c_str()));
        list.insert(list.end(), attributes.begin(), attributes.end());
        // The count is known only once the extra attributes are in: one short attribute gives 4,
        // made of the count, the text id, the pointer and the attribute.
        list[0] = static_cast<AttrWord>(list.size());
        auto* w = static_cast<PhoneNumberWidget*>(test_widget_new(PhoneNumberWidget_Class, 7, 0, list.data()));
        w->base.core.parent = &sink_;
        made_.push_back(w);
        return w;
    }
    WIDGET_RECT Draw(PhoneNumberWidget* w, WIDGET_RECT r) {
        // Clearing first means that Codes afterwards lists what this draw reported and nothing
        // from the commands sent before it.
        seen_.clear();
        // The answer is a pointer that may lead to the parameter r, so the rectangle is copied out
        // before r goes away.
        return *reinterpret_cast<const WIDGET_RECT*>(ooc_send(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), 0));
    }
    std::vector<std::uint16_t> Codes() const {
        std::vector<std::uint16_t> out;
        for (const UI_EVENT_REC& r : seen_) out.push_back(r.code);
        return out;
    }
    // Reads what the view shows, which may differ from the text given to the widget. It needs a
    // view, so Draw has to come first. The visible characters start at the second element, and
    // length leaves out the first.
    static std::u16string Shown(const PhoneNumberWidget* w) {
        const txl_source* s = w->text.view->text->source;
        return std::u16string(reinterpret_cast<const char16_t*>(s->chars + 1), s->length);
    }
    std::list<std::u16string> texts_;
    std::vector<std::vector<AttrWord>> lists_;
    std::vector<void*> made_;
    std::vector<UI_EVENT_REC> seen_;
    // Holds the address of seen_, so both live in the fixture and are still there when TearDown
    // deletes the widgets.
    ReportSink sink_{&ReportSink_Class, &seen_};
};

TEST_F(PhoneNumbers, AttributesDefaultsAndTruncationModes) {
    PhoneNumberWidget* w = Make(u"123");
    struct Case {
        std::uint16_t id;
        OocWord value;
    };
    const Case defaults[] = {{ATTR_TEXT_LINE_GAP, 2}, {ATTR_TEXT_TRUNCATION, 0}, {ATTR_TEXT_ALIGN, 2},
                             {ATTR_TEXT_BOTTOM_UP, 1}, {ATTR_TEXT_LINE_MODE, 0}, {ATTR_TEXT_VIEW_OPTION, 0},
                             {ATTR_TEXT_BOTTOM_ALIGN, 0}, {0xC01D, 0}, {0xC01E, 0}};
    for (const Case& c : defaults) EXPECT_EQ(widget_attribute(w, c.id), c.value) << std::hex << c.id;
    // Flags come back as their masked bits.
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_TEXT_BOTTOM_ALIGN, 1);
    // A flag set with 1 reads back as its bit in the flag word, here 0x40, so callers should test
    // for nonzero rather than for 1.
    EXPECT_EQ(widget_attribute(w, ATTR_TEXT_BOTTOM_ALIGN), 0x40u);
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_TEXT_REPORT_END, 1);
    EXPECT_EQ(widget_attribute(w, ATTR_TEXT_REPORT_END), 8u);
    // The report-end flag is cleared by a reload.
    ooc_send0(w, WGT_RELOAD);
    EXPECT_EQ(widget_attribute(w, ATTR_TEXT_REPORT_END), 0u);
    // Modes 1 and 3 set the line-mode bit, 2 clears it, 0 leaves it.
    const std::vector<std::pair<int, OocWord>> modes = {{1, 1}, {0, 1}, {2, 0}, {3, 1}};
    // The order matters: mode 0 comes right after mode 1 so that a kept bit shows as 1, and mode 3
    // comes after 2 so that it has a cleared bit to set.
    for (const auto& [mode, bit] : modes) {
        ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_TEXT_TRUNCATION, mode);
        EXPECT_EQ(widget_attribute(w, ATTR_TEXT_LINE_MODE), bit) << mode;
    }
    // 0x7250 reports {id, value} as notification 49.
    seen_.clear();
    // The value is the default line gap of 2, which nothing above has changed.
    ooc_send1(w, WGT_REPORT_ATTRIBUTE, ATTR_TEXT_LINE_GAP);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].code, 49);
    EXPECT_EQ(seen_[0].a, ATTR_TEXT_LINE_GAP);
    EXPECT_EQ(seen_[0].b, 2u);
}

TEST_F(PhoneNumbers, AlignmentMirrorsInRightToLeftLanguages) {
    struct Case {
        int language;
        std::uint16_t alignment;
        bool right;
    };
    // Alignments 1 and 2 swap sides in languages 16 and 25, while 5 and 6 hold to the left and
    // right in the languages tried.
    const Case cases[] = {{1, 1, false}, {1, 2, true},  {16, 1, true}, {16, 2, false}, {25, 1, true},
                          {1, 5, false}, {16, 5, false}, {1, 6, true}, {16, 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.alignment);
        text_current_language = static_cast<std::uint8_t>(c.language);
        PhoneNumberWidget* w = Make(u"123", {attr_short(ATTR_TEXT_ALIGN, c.alignment)});
        const WIDGET_RECT r = Draw(w, {10, 20, 100, 16});
        ASSERT_GT(r.width, 0);
        // The number must be narrower than the rectangle or both alignments would give the same x.
        // The right edge is 10 + 100 = 110, so a right-aligned number starts at 110 less its
        // width.
        EXPECT_LT(r.width, 100);
        EXPECT_EQ(r.x, c.right ? 110 - r.width : 10);
    }
}

TEST_F(PhoneNumbers, ScrollCommandsReportMovesAndEnds) {
    // A long number over three lines of a narrow rectangle.
    PhoneNumberWidget* w = Make(u"1234567890123456789012345678901234567890123456789012345678901234567890");
    const WIDGET_RECT rect{0, 0, 40, 40};
    Draw(w, rect);
    const OocWord start = widget_attribute(w, ATTR_TEXT_SCROLL);
    struct Step {
        std::uint16_t event;
        std::vector<std::uint16_t> codes;
        bool moved;
    };
    // Line up at the start: 36 and 39; a line down moves (38); page up
    // back at the start moves and shows the start (36, 38), a second one
    // cannot move (36, 39).
    const Step steps[] = {{PHONENUM_LINE_UP, {PHONENUM_NOTIFY_START, PHONENUM_NOTIFY_AT_START}, false},
                          {PHONENUM_LINE_DOWN, {PHONENUM_NOTIFY_MOVED}, true},
                          {PHONENUM_PAGE_UP, {PHONENUM_NOTIFY_START, PHONENUM_NOTIFY_MOVED}, true},
                          {PHONENUM_PAGE_UP, {PHONENUM_NOTIFY_START, PHONENUM_NOTIFY_AT_START}, false}};
    // Each step starts where the one before left the window, so the rows cannot be reordered. A
    // command takes effect in the draw that follows, which is why the position is compared only
    // after Draw.
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << st.event);
        const OocWord before = widget_attribute(w, ATTR_TEXT_SCROLL);
        ooc_send0(w, st.event);
        Draw(w, rect);
        EXPECT_EQ(Codes(), st.codes);
        EXPECT_EQ(widget_attribute(w, ATTR_TEXT_SCROLL) != before, st.moved);
    }
    // Two events before a draw run only the second.
    ooc_send0(w, PHONENUM_LINE_DOWN);
    ooc_send0(w, PHONENUM_TO_START);
    Draw(w, rect);
    // Only PHONENUM_NOTIFY_START arrives. Had the line down run as well, PHONENUM_NOTIFY_MOVED
    // would be among the codes.
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{PHONENUM_NOTIFY_START}));
    EXPECT_EQ(widget_attribute(w, ATTR_TEXT_SCROLL), start);
    // Without 0xC013 the events are dropped.
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_ACTIVE, 0);
    ooc_send0(w, PHONENUM_LINE_DOWN);
    Draw(w, rect);
    EXPECT_TRUE(Codes().empty());
}

// Line-down moves a long number one line a command (38), each move
// shown by the next draw, until its end is shown: then 37 with the move
// that brought it in, and 37 and 40 for a line-down that cannot move.
TEST_F(PhoneNumbers, LineDownMovesToTheEndWithItsNotifications) {
    PhoneNumberWidget* w = Make(u"1234567890123456789012345678901234567890123456789012345678901234567890");
    const WIDGET_RECT rect{0, 0, 40, 40};
    Draw(w, rect);
    std::vector<std::vector<std::uint16_t>> steps;
    // Holds one entry more than steps: positions[i] is the scroll before step i and positions[i +
    // 1] the scroll after it.
    std::vector<OocWord> positions{widget_attribute(w, ATTR_TEXT_SCROLL)};
    for (int i = 0; i < 40; ++i) {
        ooc_send0(w, PHONENUM_LINE_DOWN);
        Draw(w, rect);
        steps.push_back(Codes());
        positions.push_back(widget_attribute(w, ATTR_TEXT_SCROLL));
        // A command that leaves the position unchanged means the end was reached, and that step is
        // still recorded as the last one.
        if (positions.back() == positions[positions.size() - 2]) break;
    }
    ASSERT_GE(steps.size(), 4u);
    // Fewer than 40 steps proves that the loop stopped at the end of the text and not at its
    // limit. The lower bound of 4 leaves plain moves to check before the last two steps.
    ASSERT_LT(steps.size(), 40u);
    // Written as i + 2 to avoid subtracting from an unsigned size. With six steps, 0 to 3 are
    // plain moves, step 4 brings in the end and step 5 cannot move.
    for (std::size_t i = 0; i + 2 < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i], (std::vector<std::uint16_t>{PHONENUM_NOTIFY_MOVED}));
        EXPECT_NE(positions[i + 1], positions[i]);
    }
    EXPECT_EQ(steps[steps.size() - 2], (std::vector<std::uint16_t>{PHONENUM_NOTIFY_END, PHONENUM_NOTIFY_MOVED}));
    EXPECT_EQ(steps.back(), (std::vector<std::uint16_t>{PHONENUM_NOTIFY_END, PHONENUM_NOTIFY_AT_END}));
    // A draw without a command keeps the window where the moves left it.
    Draw(w, rect);
    EXPECT_EQ(widget_attribute(w, ATTR_TEXT_SCROLL), positions.back());
    // A text changed where it stands is laid out anew.
    std::u16string& stored = texts_.back();
    // The last digit goes from 0 to 9 in place, so the length and the address the widget holds
    // stay the same and only the content can reveal the change.
    stored[stored.size() - 1] = u'9';
    Draw(w, rect);
    EXPECT_EQ(Shown(w), stored);
}

TEST_F(PhoneNumbers, ScrollPositionsPast255AreKept) {
    std::u16string digits;
    for (int i = 0; i < 400; ++i) digits.push_back(static_cast<char16_t>(u'0' + i % 10));
    // With ATTR_TEXT_BOTTOM_UP at 0 the view opens at the end of the text, while the default of 1
    // used in the tests above opens at its start.
    PhoneNumberWidget* w = Make(digits, {attr_short(ATTR_TEXT_BOTTOM_UP, 0)});
    const WIDGET_RECT rect{0, 0, 60, 40};
    // The number view opens at the end of the text.
    Draw(w, rect);
    const OocWord end = widget_attribute(w, ATTR_TEXT_SCROLL);
    // Makes sure the case is a real one: a position of 300 squeezed into a byte would come back as
    // 44 on the next draw.
    EXPECT_GT(end, 255u);
    Draw(w, rect);
    EXPECT_EQ(widget_attribute(w, ATTR_TEXT_SCROLL), end);
}

TEST_F(PhoneNumbers, ViewOption1GroupsWhileTheSettingIsOn) {
    struct Case {
        std::uint16_t option;
        std::uint8_t setting;
        std::u16string shown;
    };
    // A settings store of the test's own, variant 1 selected.
    std::string folder = (std::filesystem::temp_directory_path() / "r740-pn-XXXXXX").string();
    // mkdtemp writes the unique name into the string itself, so folder holds the real path from
    // here on.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    // The property is set before pmm_init so that the store starts in the test's folder.
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
    pmm_init();
    ASSERT_TRUE(pmm_started());
    ASSERT_EQ(user_setting_set(1), 0);
    const Case cases[] = {{1, 1, u"212 555 1234"}, {1, 0, u"2125551234"}, {0, 1, u"2125551234"}};
    // Grouping needs both the option and the setting. The spaces exist only in the view: ten
    // digits are shown as twelve characters while the widget's text keeps ten.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " " << int(c.setting));
        ASSERT_EQ(user_setting_field_set(13, 0, 0, c.setting), 0);
        PhoneNumberWidget* w = Make(u"2125551234", {attr_short(ATTR_TEXT_VIEW_OPTION, c.option)});
        Draw(w, {0, 0, 128, 16});
        // Shown follows this pointer, so a missing view has to end the test here.
        ASSERT_NE(w->text.view, nullptr);
        EXPECT_EQ(Shown(w), c.shown);
    }
    // The store is stopped before its folder is deleted, and the property is emptied so that later
    // tests do not find a path that is gone.
    pmm_stop();
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST_F(PhoneNumbers, NothingIsDrawnWithoutTextOrRoom) {
    PhoneNumberWidget* w = Make(u"5551234");
    const WIDGET_RECT r = Draw(w, {5, 6, 100, 3});
    // Three rows are too few for a line of text. The answer keeps the position and has no size.
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{5, 6, 0, 0}));
    // The next rectangle is 30 high, so the missing text is the only reason left for an empty
    // result.
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_TEXT, 0);
    const WIDGET_RECT none = Draw(w, {5, 6, 100, 30});
    EXPECT_EQ(none.width, 0);
}

// ---- OutDev ----

TEST_F(PhoneNumbers, MeasureGlyphsBoxesTheFirstGlyphs) {
    const gdi_font_record* font = nullptr;
    ASSERT_EQ(font_find_by_name("velto_12", "light", &font), FONT_FOUND);
    // The expected widths are built from single glyph advances, so the test holds whatever the
    // metrics of the font are.
    const auto advance = [&](std::uint16_t ch) {
        GDI_GLYPH g{};
        font_get_glyph(font, &g, ch);
        return gdi_glyph_advance(g);
    };
    GDI_GLYPH space{}, five{}, q{};
    font_get_glyph(font, &space, ' ');
    font_get_glyph(font, &five, '5');
    font_get_glyph(font, &q, 'q');
    static const std::uint16_t kText[] = {'5', 'q', '5', 0};
    static const std::uint16_t kEmpty[] = {0};
    struct Case {
        const std::uint16_t* text;
        std::uint16_t count;
        int width;
        int ascent;
        int descent;
    };
    // Widths add up, but ascent and descent are each the largest on their own, so the box can be
    // taller than either glyph. A count of 9 stops at the terminator after three glyphs, and a
    // count of 0 or an empty text is measured as one space.
    const Case cases[] = {
        {kText, 1, advance('5'), five.ascent, five.height - five.ascent},
        {kText, 2, advance('5') + advance('q'), std::max(five.ascent, q.ascent),
         std::max(five.height - five.ascent, q.height - q.ascent)},
        {kText, 9, 2 * advance('5') + advance('q'), std::max(five.ascent, q.ascent),
         std::max(five.height - five.ascent, q.height - q.ascent)},
        {kText, 0, advance(' '), space.ascent, space.height - space.ascent},
        {kEmpty, 3, advance(' '), space.ascent, space.height - space.ascent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        OUTDEV_GLYPH_BOX box{9, 9, 9};
        OutDev_MeasureGlyphs(font, &box, c.text, c.count);
        EXPECT_EQ((std::vector<int>{box.width, box.ascent, box.descent}), (std::vector<int>{c.width, c.ascent, c.descent}));
    }
}

}  // namespace
