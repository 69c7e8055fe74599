// The form boxes' shared operations: fitting texts with "...", the input
// format literals, the widest a box may be, the box font's character size,
// the document root through the liaison kinds, and the form images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "fbox_test_liaison.h"
#include "layout_test_support.h"
#include "rz_fbox_checkbox.h"
#include "rz_fbox_select.h"
#include "rz_fbox_utils.h"
#include "rz_image_simple.h"

namespace utils_test {

namespace {

using fboxtest::Id;

// A device context that measures '.' 1 pixel wide, 'i' 2, 'W' 10 and every
// other character as the layout tests' context does (6).
RZ_Status_t NarrowExtent(RZ_GDI_DC*, RZ_Text_Abstract_t* text, RZ_Word, RZ_Uint8, RZ_GDI_Extent_t* extent) {
    // Summed in 32 bits and narrowed once at the end.
    RZ_Int32 width = 0;
    for (RZ_Text_Length_t i = 0; i < text->characterCount; ++i) {
        const RZ_Uint32 c = RZ_Text_GetCharacterAt(text, i);
        width += c == '.' ? 1 : c == 'i' ? 2 : c == 'W' ? 10 : lt::kCharWidth;
    }
    extent->width = static_cast<RZ_Int16>(width);
    // A text without characters has no height either.
    extent->height = text->characterCount ? lt::kCharHeight : 0;
    return RZ_STAT_SUCCESS;
}
// Copies the layout tests' class and replaces the measuring alone, so everything else behaves the
// same. The copy is static because device contexts made from it refer to it for as long as they
// live.
const RZ_GDI_DeviceContext_Class_t* NarrowDCClass() {
    static const RZ_GDI_DeviceContext_Class_t cls = [] {
        RZ_GDI_DeviceContext_Class_t c = lt::kTestDCClass;
        c.getTextExtent = NarrowExtent;
        return c;
    }();
    return &cls;
}

class FormUtils : public bt::BrowserLeakTest {};

// maxWidth is in pixels. expected is the number of characters kept, without the "..." itself.
struct TruncateCase {
    const char16_t* text;
    RZ_Int16 maxWidth;
    bool narrow;
    bool fromEnd;
    RZ_Uint16 expected;
};

// Each expectation follows from three steps: find the first character that overflows, go back
// three from it, then add characters as long as they fit together with "...". The count reached by
// going back is taken without measuring it with "...", so the result can be slightly wider than
// asked.
TEST_F(FormUtils, TruncateTextCountsWhatFitsWithRoomForTheEllipsis) {
    // Without an 'i' or a 'W' every letter is 6 wide in both contexts, and only the dots differ.
    const std::u16string twenty = u"abcdefghjklmnopqrstu";  // no narrow letters
    // The 'W' and 'i' pair at 20 pixels: from the start the third W overflows (30), going back
    // gives 0, and one W with narrow dots (13) fits while two (23) do not. From the end the
    // seventh character overflows (30), going back gives 4, five with dots (13) fit and six (23)
    // do not.
    const TruncateCase cases[] = {
        {u"abcde", 30, false, false, 5},   // fits exactly
        {u"abcde", 29, false, false, 2},   // one pixel short: back three, "ab..." is 30 > 29
        {twenty.c_str(), 120, false, false, 20},
        {twenty.c_str(), 119, false, false, 17},
        // First overflow at 11 characters (66 > 62): 9 with "..." do not fit.
        {twenty.c_str(), 62, false, false, 8},
        // With a narrow "..." 9 with it fit (57), 10 do not (63).
        {twenty.c_str(), 62, true, false, 9},
        // From the end the last characters are measured.
        {u"WWWWWiiiii", 20, true, false, 1},
        {u"WWWWWiiiii", 20, true, true, 5},
        // Not even one character with "...".
        {u"abc", 2, false, false, 0},
        // Overflow at 3: back to none, and 1 with "..." (24) does not fit.
        {u"abcdef", 17, false, false, 0},
        // Overflow at 4: back to 1, taken without "..." being measured.
        {u"abcdef", 23, false, false, 1},
        {u"abcdef", 29, false, false, 2},
        {u"", 10, false, false, 0},
    };
    lt::TestDC* fixed = lt::NewTestDC();
    auto* narrow = static_cast<lt::TestDC*>(RZ_Object_New(NarrowDCClass()));
    ASSERT_TRUE(fixed && narrow);
    for (const TruncateCase& c : cases) {
        RZ_Text_Abstract_t* text = fboxtest::NewText(c.text);
        ASSERT_NE(text, nullptr);
        // No case expects this value, so a call that leaves the count unwritten fails.
        RZ_Uint16 count = 0xFFFF;
        const auto n = static_cast<RZ_Uint16>(std::u16string(c.text).size());
        EXPECT_EQ(RZ_FBox_FormBoxUtils_TruncateText(c.narrow ? &narrow->super : &fixed->super, text, n, c.maxWidth,
                                                    &count, c.fromEnd),
                  RZ_STAT_SUCCESS);
        EXPECT_EQ(count, c.expected) << bt::S(std::u16string(c.text)) << " in " << c.maxWidth
                                     << (c.narrow ? " narrow" : "") << (c.fromEnd ? " from the end" : "");
        RZ_Object_Delete(text);
    }
    RZ_Object_Delete(fixed);
    RZ_Object_Delete(narrow);
}

// ---- Input formats ----

std::u16string Apply(const char16_t* format, const char16_t* typed, RZ_Uint16 count, std::u16string* rest = nullptr) {
    // One zeroed unit more than the count, so the result is terminated even when all of count is
    // used or nothing is written.
    std::vector<RZ_Ucs2> buffer(static_cast<std::size_t>(count) + 1, 0);
    const RZ_Ucs2* left = RZ_FBox_FormBoxUtils_ApplyFormat(reinterpret_cast<const RZ_Ucs2*>(format),
                                                          reinterpret_cast<const RZ_Ucs2*>(typed), buffer.data(), count);
    // The returned pointer stands in the typed text at the first character not used, so the rest
    // is empty when all of it was placed.
    if (rest) *rest = left ? std::u16string(reinterpret_cast<const char16_t*>(left)) : u"<null>";
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()));
}

// count limits the characters written, not those read: "(123)" with a count of 2 gives "12".
std::u16string Strip(const char16_t* format, const char16_t* value, RZ_Uint16 count) {
    std::vector<RZ_Ucs2> buffer(static_cast<std::size_t>(count) + 1, 0);
    RZ_FBox_FormBoxUtils_StripFormat(reinterpret_cast<const RZ_Ucs2*>(format), reinterpret_cast<const RZ_Ucs2*>(value),
                                     buffer.data(), count);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()));
}

// Takes null as well, which counts as no literals.
RZ_Uint16 Literals(const char16_t* format) {
    return RZ_FBox_FormBoxUtils_CountFormatLiterals(reinterpret_cast<const RZ_Ucs2*>(format));
}

// In a format a backslash makes the next character a literal, which is inserted when applying and
// skipped when stripping. Any other character stands for one typed character.
TEST_F(FormUtils, FormatLiteralsAreCountedInsertedAndRemoved) {
    EXPECT_EQ(Literals(nullptr), 0);
    EXPECT_EQ(Literals(u""), 0);
    EXPECT_EQ(Literals(u"\\(NNN\\)"), 2);
    EXPECT_EQ(Literals(u"NNNN"), 0);
    EXPECT_EQ(Literals(u"\\\\N"), 1);    // a doubled backslash is one literal backslash
    EXPECT_EQ(Literals(u"NN\\"), 0);     // a trailing backslash is an ordinary character
    EXPECT_EQ(Literals(u"NN\\-NN"), 1);

    struct ApplyCase {
        const char16_t* format;
        const char16_t* typed;
        RZ_Uint16 count;
        const char16_t* expected;
        const char16_t* rest;
    };
    // The walk ends as soon as the typed text or the count runs out. For "12" in the second
    // bracket case the opening bracket and both digits are written, then the third N finds nothing
    // typed, so the closing bracket is never reached.
    const ApplyCase applies[] = {
        {u"\\(NNN\\)", u"123", 5, u"(123)", u""},
        {u"NNN", u"1234", 4, u"1234", u""},         // one a format character, then the rest
        {u"\\(NNN\\)", u"12", 5, u"(12", u""},       // ends where the typed characters do
        {u"\\(NNN\\)", u"123", 3, u"(12", u"3"},     // the buffer's count ends it too
        {u"NN\\-NN", u"5678", 5, u"56-78", u""},
        {u"N\\", u"12", 2, u"12", u""},              // the trailing backslash takes a typed character
        {u"\\\\N", u"7", 2, u"\\7", u""},
        {u"", u"12", 2, u"", u"12"},                 // no format: nothing written
    };
    for (const ApplyCase& c : applies) {
        std::u16string rest;
        EXPECT_EQ(Apply(c.format, c.typed, c.count, &rest), c.expected) << bt::S(std::u16string(c.format));
        EXPECT_EQ(rest, c.rest) << bt::S(std::u16string(c.format));
    }
    std::u16string rest;
    // A null format acts like an empty one: nothing is written and all the typed text is left
    // over.
    EXPECT_EQ(Apply(nullptr, u"12", 2, &rest), u"");
    EXPECT_EQ(rest, u"12");

    struct StripCase {
        const char16_t* format;
        const char16_t* value;
        RZ_Uint16 count;
        const char16_t* expected;
    };
    // Stripping accepts a value shorter than its format, such as one without the closing bracket.
    // A value longer than its format keeps its tail, but with an empty format nothing is copied at
    // all.
    const StripCase strips[] = {
        {u"\\(NNN\\)", u"(123)", 3, u"123"},
        {u"NNNN", u"1234", 4, u"1234"},
        {u"NN\\-NN", u"56-78", 4, u"5678"},
        {u"\\(NNN\\)", u"(12", 3, u"12"},
        {u"\\(NNN\\)", u"(123)", 2, u"12"},
        {u"NN", u"1234", 4, u"1234"},            // the value's rest after the format
        {u"N\\", u"12", 2, u"12"},
        {u"", u"12", 2, u""},
    };
    for (const StripCase& c : strips)
        EXPECT_EQ(Strip(c.format, c.value, c.count), c.expected) << bt::S(std::u16string(c.format));
    // A null value strips to an empty text.
    EXPECT_EQ(Strip(u"NN", nullptr, 2), u"");
}

// ---- Sizes in a tree ----

class FormUtilsInTree : public FormUtils {
protected:
    // The tree is made after the base class is set up and deleted before it is taken down, so its
    // memory lies wholly within the base fixture's span.
    void SetUp() override {
        FormUtils::SetUp();
        lt::MakeTree(&tree_);
        ASSERT_NE(tree_.root, nullptr);
    }
    void TearDown() override {
        lt::DeleteTree(&tree_);
        FormUtils::TearDown();
    }
    // The tests do not delete the box: once added, it goes with the tree in TearDown.
    RZ_FBox_FormBox_t* AddCheckBox(std::uintptr_t control) {
        auto* box = reinterpret_cast<RZ_FBox_FormBox_t*>(RZ_FBox_CheckBox_New(1, nullptr, Id(control), liaison_.get()));
        lt::Add(lt::RootOf(&tree_), {&box->super.super});
        return box;
    }
    lt::Tree tree_;
    fboxtest::Liaison liaison_;
};

// The width is the display's 120 less margins, borders and padding on both sides.
TEST_F(FormUtilsInTree, TheMaxWidthIsTheDisplayLessTheBoxEdges) {
    RZ_FBox_FormBox_t* box = AddCheckBox(1);
    RZ_LMgr_Box_t* b = &box->super.super;
    EXPECT_EQ(RZ_FBox_FormBoxUtils_GetMaxWidth(b), 120);
    lt::Px(b, RZ_CSS_PROP_BORDER_WIDTH, 1);
    // In CSS a border without a style has no width, so the width set above counts only together
    // with this.
    lt::Kw(b, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    lt::Px(b, RZ_CSS_PROP_PADDING_LEFT, 2);
    lt::Kw(b, RZ_CSS_PROP_MARGIN_LEFT, RZ_CSS_KW_AUTO);  // counts 0
    lt::Px(b, RZ_CSS_PROP_MARGIN_RIGHT, 3);
    // Two borders of 1, the left padding of 2 and the right margin of 3 leave 113.
    EXPECT_EQ(RZ_FBox_FormBoxUtils_GetMaxWidth(b), 120 - 2 - 2 - 3);
    // Edges wider than the display give 0, not a negative width.
    lt::Px(b, RZ_CSS_PROP_MARGIN_RIGHT, 200);
    EXPECT_EQ(RZ_FBox_FormBoxUtils_GetMaxWidth(b), 0);
}

// Measuring has to select the box's font into the shared device context, so the old one must be
// selected again or later drawing would use the wrong font.
TEST_F(FormUtilsInTree, TheCharSizeIsTheExtentOfMInTheBoxFontAndTheFontIsPutBack) {
    RZ_FBox_FormBox_t* box = AddCheckBox(1);
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    RZ_GDI_Font_t* before = RZ_GDI_DeviceContext_GetFont(&tree_.dc->super);
    RZ_LMgr_Size_t extent{};
    EXPECT_EQ(RZ_FBox_FormBoxUtils_GetCharSize(box->skin, &extent), RZ_STAT_SUCCESS);
    EXPECT_EQ(extent.width, lt::kCharWidth);
    EXPECT_EQ(extent.height, lt::kCharHeight);
    // Compares the pointers: it has to be the same font object, not merely an equal one.
    EXPECT_EQ(RZ_GDI_DeviceContext_GetFont(&tree_.dc->super), before);
}

// ---- The document root ----

void* g_root = nullptr;
void* RootOfLiaison(RZ_FBox_FormLiaison_t*) { return g_root; }
// A copy with an address of its own. Registering it gives no root to liaisons that carry
// TestLiaison_Class itself.
const RZ_FBox_FormLiaison_Class_t* RootLiaisonClass() {
    static const RZ_FBox_FormLiaison_Class_t cls = fboxtest::TestLiaison_Class;
    return &cls;
}

TEST_F(FormUtilsInTree, TheDocumentRootComesFromTheLiaisonsKind) {
    RZ_FBox_FormBox_t* box = AddCheckBox(1);
    int root = 0;
    g_root = &root;
    // A liaison of no registered kind has none.
    RZ_FBox_FormLiaison_t other{{RZ_Class(&RZ_FBox_FormLiaison_Class)}, nullptr};
    // Points the box at a liaison on the stack, so the fixture's one has to be back before this
    // test returns and the tree is deleted. The assignment further down does that.
    box->formLiaison = &other;
    EXPECT_EQ(RZ_FBox_FormBoxUtils_GetDocumentRoot(box), nullptr);
    // Changes the liaison's class to the one about to be registered; the lookup goes by that
    // class.
    liaison_.get()->core.objClass = RZ_Class(RootLiaisonClass());
    box->formLiaison = liaison_.get();
    const RZ_FBox_LiaisonKind_t kind{RootLiaisonClass(), RootOfLiaison, nullptr};
    RZ_FBox_RegisterLiaisonKind(&kind);
    EXPECT_EQ(RZ_FBox_FormBoxUtils_GetDocumentRoot(box), &root);
    // root is a local of this test, so a later call of the root function must not find its
    // address.
    g_root = nullptr;
}

// ---- Form images ----

std::vector<RZ_Uint16> Rows(RZ_Image_AbstractImage_t* image) {
    const auto* simple = reinterpret_cast<const RZ_Image_Simple_t*>(image);
    std::vector<RZ_Uint16> rows;
    for (int r = 0; r < simple->height; ++r)
        rows.push_back(static_cast<RZ_Uint16>(simple->data[2 * r] << 8 | simple->data[2 * r + 1]));
    return rows;
}

// The picture depends on the box's class, the focus and the checked state, so all eight
// combinations of two kinds and two flags are listed.
TEST_F(FormUtilsInTree, FormImagesAreTheBitmapsOfFocusAndStateByKindOfBox) {
    RZ_FBox_FormBox_t* check = AddCheckBox(1);
    auto* radio = reinterpret_cast<RZ_FBox_FormBox_t*>(RZ_FBox_RadioBox_New(1, nullptr, Id(2), liaison_.get()));
    lt::Add(lt::RootOf(&tree_), {&radio->super.super});

    struct ImageCase {
        RZ_FBox_FormBox_t* box;
        RZ_Uint8 focus;
        RZ_Uint8 checked;
        std::vector<RZ_Uint16> rows;
    };
    const ImageCase cases[] = {
        {check, 1, 1, {0x0000, 0x7F80, 0x5280, 0x5E80, 0x4C80, 0x4C80, 0x5E80, 0x5280, 0x7F80, 0x0000}},
        {check, 0, 1, {0xFFC0, 0x8040, 0xAD40, 0xA140, 0xB340, 0xB340, 0xA140, 0xAD40, 0x8040, 0xFFC0}},
        {check, 1, 0, {0x0000, 0x7F80, 0x4080, 0x4080, 0x4080, 0x4080, 0x4080, 0x4080, 0x7F80, 0x0000}},
        {check, 0, 0, {0xFFC0, 0x8040, 0xBF40, 0xBF40, 0xBF40, 0xBF40, 0xBF40, 0xBF40, 0x8040, 0xFFC0}},
        {radio, 1, 1, {0x0000, 0x1E00, 0x2100, 0x4C80, 0x5E80, 0x5E80, 0x4C80, 0x2100, 0x1E00, 0x0000}},
        {radio, 0, 1, {0xFFC0, 0xE1C0, 0xDEC0, 0xB340, 0xA140, 0xA140, 0xB340, 0xDEC0, 0xE1C0, 0xFFC0}},
        // The focused unchecked radio button: the third radio row.
        {radio, 1, 0, {0x0000, 0x1E00, 0x2100, 0x4080, 0x4080, 0x4080, 0x4080, 0x2100, 0x1E00, 0x0000}},
        {radio, 0, 0, {0xFFC0, 0xE1C0, 0xDEC0, 0xBF40, 0xBF40, 0xBF40, 0xBF40, 0xDEC0, 0xE1C0, 0xFFC0}},
    };
    for (const ImageCase& c : cases) {
        // The test does not delete the picture: it belongs to the image tables, and a second
        // request returns the same object, as the pointer comparison below relies on.
        RZ_Image_AbstractImage_t* image = RZ_FBox_FormImages_GetImage(&RZ_FBox_UJXFormImages, c.focus, c.checked, c.box);
        ASSERT_NE(image, nullptr);
        // Must hold before Rows or the cast below, which read the fields of a simple image
        // directly.
        ASSERT_TRUE(RZ_Object_IsInstanceOf(image, &RZ_Image_Simple_Class));
        const auto* simple = reinterpret_cast<const RZ_Image_Simple_t*>(image);
        EXPECT_EQ(simple->width, 10);
        EXPECT_EQ(simple->height, 10);
        EXPECT_EQ(simple->depth, 1u);
        EXPECT_EQ(simple->transparent, 1u);
        EXPECT_EQ(Rows(image), c.rows) << (c.box == radio ? "radio" : "check") << int(c.focus) << int(c.checked);
    }
    // The third entry of the radio table is that picture.
    const auto* cls = RZ_ClassOf<RZ_FBox_UJXFormImages_Class_t>(&RZ_FBox_UJXFormImages);
    ASSERT_EQ(cls->radioButtons.count, 4);
    EXPECT_EQ(cls->radioButtons.entries[2].image, RZ_FBox_FormImages_GetImage(&RZ_FBox_UJXFormImages, 1, 0, radio));
    // An option shows a check box when several options of its list may be
    // on, else a radio button.
    for (const bool multiple : {true, false}) {
        // Set before the option is made, so the option and the image lookup see the same answer
        // from the liaison.
        liaison_[3].multiple = multiple;
        // The option is not added to the tree, so the test has to delete it. The text handed over
        // here goes with it.
        RZ_FBox_OptionBox_t* option = RZ_FBox_OptionBox_New(1, nullptr, Id(3), liaison_.get(), fboxtest::NewText(u"o"));
        ASSERT_NE(option, nullptr);
        const auto* table = multiple ? &cls->checkBoxes : &cls->radioButtons;
        // Focused and unchecked is entry 2 in both tables, so only the choice of table is being
        // tested.
        EXPECT_EQ(RZ_FBox_FormImages_GetImage(&RZ_FBox_UJXFormImages, 1, 0,
                                              reinterpret_cast<RZ_FBox_FormBox_t*>(option)),
                  table->entries[2].image)
            << multiple;
        RZ_Object_Delete(option);
    }
    // Any other box has none.
    EXPECT_EQ(RZ_FBox_FormImages_GetImage(&RZ_FBox_UJXFormImages, 0, 0,
                                          reinterpret_cast<RZ_FBox_FormBox_t*>(lt::RootOf(&tree_))),
              nullptr);
}

}  // namespace

}  // namespace utils_test
