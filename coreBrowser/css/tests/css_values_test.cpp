// Values and declaration blocks: the converters of colours, numbers with
// units and keywords (sizes, weights and widths from the box being
// styled), and blocks applied to boxes with their shorthands and the
// cascade rule (the first value set stays unless the same block set it or
// the new one is !important).
#include <gtest/gtest.h>

#include "css_test_support.h"
#include "rz_css_declaration.h"
#include "rz_css_propval.h"

namespace {

using ct::Dump;

// Gives these tests a name of their own on top of the shared fixture.
class CssValues : public ct::CssTest {};

// Applies a style-attribute block (terminated) to the box.
RZ_Status_t Apply(RZ_LMgr_Box_t* box, const std::string& block, RZ_CSS_Processor_t* processor = nullptr) {
    // The zero byte is part of the parser's input here, unlike in ParseEvents. The parser is gone
    // when the call returns.
    ct::Parser p(ct::Encode(block, 4, true), 4);
    return RZ_CSS_DeclarationListHandle_Apply(&RZ_CSS_DeclarationListHandle, box, &p.parser, processor);
}

// Each call uses a new box, so nothing set by an earlier block can influence the cascade. The
// status of Apply is dropped; a block is judged only by the properties it leaves.
std::string Styled(const std::string& block) {
    RZ_LMgr_Box_t* box = ct::NewBox();
    Apply(box, block);
    const std::string dump = Dump(box);
    RZ_Object_Delete(box);
    return dump;
}

TEST_F(CssValues, ColoursFromHashesAndRgb) {
    struct Case {
        const char* digits;
        int ok;
        RZ_Uint32 rgb;
    };
    // Three digits are doubled one by one, so 0f8 means 00FF88. Two or four digits, a non-hex
    // character and an empty string are refused.
    for (const Case& c : {Case{"0f8", 1, 0x00FF88}, Case{"00ff88", 1, 0x00FF88}, Case{"ABC", 1, 0xAABBCC},
                          Case{"0f", 0, 0}, Case{"0f8a", 0, 0}, Case{"0g8", 0, 0}, Case{"", 0, 0}}) {
        const std::u16string digits = bt::U(c.digits);
        // Starting from a token value shows that a refused colour leaves the value's type alone; a
        // zeroed value could not tell this apart as clearly.
        RZ_LMgr_PropertyValue_t value = RZ_CSS_Value_Token(7);
        EXPECT_EQ(RZ_CSS_PropVal_SetHexColor(&value, bt::P(digits)), c.ok) << c.digits;
        if (c.ok) {
            EXPECT_EQ(value.type, RZ_CSS_ValueType_Color);
            EXPECT_EQ(value.value.bits, c.rgb) << c.digits;
        } else {
            EXPECT_EQ(value.type, RZ_CSS_ValueType_Token);
        }
    }
    struct Rgb {
        const char* arguments;
        int ok;
        RZ_Uint32 rgb;
    };
    // Components are clamped, then cut to whole numbers: 300 becomes FF, 50% of 255 is 127.5 and
    // becomes 7F, 1.9 becomes 1. A missing component, a unit or missing commas make the whole
    // colour fail.
    const Rgb rgbs[] = {
        {"300, 50%, 0)", 1, 0xFF7F00},
        {"-1, 0, 0)", 1, 0x000000},  // below zero is zero
        {"255,255,256)", 1, 0xFFFFFF},
        {"101%, 100%, 0%)", 1, 0xFFFF00},
        {"99999999999, 0, -99999999999)", 1, 0xFF0000},
        {"1.9, 2, 3)", 1, 0x010203},
        {"1, 2)", 0, 0},
        {"1px, 2, 3)", 0, 0},
        {"1 2 3)", 0, 0},
    };
    for (const Rgb& c : rgbs) {
        // The two leading bytes "x " move the arguments to offset 2, where the token below starts.
        // The reader is parked at 1, a place the arguments do not touch, so that a position left
        // changed shows up, for refused colours too.
        ct::Parser p(std::string("x ") + c.arguments + " ;");
        RZ_CSS_LexicalValue_t lexical{};
        lexical.kind = RZ_CSS_TOKEN_RGB;
        RZ_CSS_Token_Init(&lexical.token, p.bytes.data() + 2, static_cast<RZ_Uint32>(p.bytes.size() - 2), 0);
        p.parser.reader.position = 1;
        RZ_LMgr_PropertyValue_t value{};
        EXPECT_EQ(RZ_CSS_PropVal_SetColor(&p.parser, &value, &lexical, nullptr), c.ok) << c.arguments;
        if (c.ok) EXPECT_EQ(value.value.bits, c.rgb) << c.arguments;
        EXPECT_EQ(p.parser.reader.position, 1u) << "the reader is where it was";
    }
}

TEST_F(CssValues, NumbersByUnit) {
    struct Case {
        RZ_Uint16 property;
        RZ_Uint8 kind;
        float number;
        RZ_Uint8 type;
        double value;
    };
    // Pixels are whole numbers cut toward zero (12.7 gives 12, -2.5 gives -2) and held at
    // 2147483647 when too large. A plain number stays a float for width (type 2) but becomes an
    // integer for font weight and marquee loop (type 1), where 2.9 gives 2.
    const Case cases[] = {
        {RZ_CSS_PROP_WIDTH, RZ_CSS_TOKEN_PX, 12.0f, 3, 12},  {RZ_CSS_PROP_WIDTH, RZ_CSS_TOKEN_PX, 12.7f, 3, 12},
        {RZ_CSS_PROP_WIDTH, RZ_CSS_TOKEN_PX, -2.5f, 3, -2},  {RZ_CSS_PROP_WIDTH, RZ_CSS_TOKEN_EM, 1.5f, 4, 1.5f},
        {RZ_CSS_PROP_WIDTH, RZ_CSS_TOKEN_PERCENTAGE, 50, 11, 50}, {RZ_CSS_PROP_WIDTH, RZ_CSS_TOKEN_PC, 2, 10, 2},
        {RZ_CSS_PROP_WIDTH, RZ_CSS_TOKEN_NUMBER, 3, 2, 3},   {RZ_CSS_PROP_FONT_WEIGHT, RZ_CSS_TOKEN_NUMBER, 600, 1, 600},
        {RZ_CSS_PROP_WAP_MARQUEE_LOOP, RZ_CSS_TOKEN_NUMBER, 2.9f, 1, 2},
        {RZ_CSS_PROP_WIDTH, RZ_CSS_TOKEN_PX, 1e20f, 3, 2147483647.0},
    };
    for (const Case& c : cases) {
        RZ_LMgr_PropertyValue_t value{};
        ASSERT_EQ(RZ_CSS_PropVal_SetNumber(c.property, &value, c.kind, c.number), 1);
        EXPECT_EQ(value.type, c.type) << int(c.kind) << " " << c.number;
        // Types 1 and 3 are stored in the integer member and the rest of the table in the float
        // one. The expected column is a double because a float cannot hold 2147483647 exactly.
        if (c.type == 1 || c.type == 3)
            EXPECT_EQ(value.value.integer, static_cast<std::int64_t>(c.value)) << c.number;
        else
            EXPECT_FLOAT_EQ(value.value.number, static_cast<float>(c.value));
    }
    RZ_LMgr_PropertyValue_t value{};
    EXPECT_EQ(RZ_CSS_PropVal_SetNumber(RZ_CSS_PROP_WIDTH, &value, RZ_CSS_TOKEN_STRING, 1), 0);
}

TEST_F(CssValues, KeywordsFromTheBoxBeingStyled) {
    RZ_LMgr_Box_t* parent = ct::NewBox();
    RZ_LMgr_Box_t* box = ct::NewBox(parent);
    struct Case {
        RZ_Uint16 property;
        RZ_Uint16 keyword;
        RZ_Int32 parentSize;    // -1 none
        RZ_Int32 parentWeight;  // -1 none
        const char* value;
    };
    // Relative keywords are worked out from the parent: larger than 16 is 23, bolder than 850 is
    // 950, and smaller than 9 stays 9. With no parent size, x-large is still 23. A keyword with no
    // number for its property, such as larger for a font weight, is kept as a token (type 12).
    const Case cases[] = {
        {RZ_CSS_PROP_FONT_SIZE, RZ_CSS_KW_LARGER, 16, -1, "3:23"},
        {RZ_CSS_PROP_FONT_SIZE, RZ_CSS_KW_SMALLER, 9, -1, "3:9"},
        {RZ_CSS_PROP_FONT_SIZE, RZ_CSS_KW_X_LARGE, -1, -1, "3:23"},
        {RZ_CSS_PROP_FONT_WEIGHT, RZ_CSS_KW_BOLDER, -1, 850, "1:950"},
        {RZ_CSS_PROP_FONT, RZ_CSS_KW_BOLD, -1, -1, "1:700"},
        {RZ_CSS_PROP_COLOR, RZ_CSS_KW_RED, -1, -1, "13:FF0000"},
        {RZ_CSS_PROP_WIDTH, RZ_CSS_KW_MEDIUM, -1, -1, "3:2"},
        {RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_BLOCK, -1, -1, "12:28"},
        {RZ_CSS_PROP_BORDER_STYLE, 55, -1, -1, "12:55"},
        {RZ_CSS_PROP_FONT_WEIGHT, RZ_CSS_KW_LARGER, -1, -1, "12:65"},
    };
    for (const Case& c : cases) {
        // Both properties are cleared first, because -1 in a row means absent and the previous row
        // may have set them.
        RZ_LMgr_Box_RemoveProperty(parent, RZ_CSS_PROP_FONT_SIZE);
        RZ_LMgr_Box_RemoveProperty(parent, RZ_CSS_PROP_FONT_WEIGHT);
        if (c.parentSize >= 0) RZ_LMgr_Box_SetProperty(parent, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_Value_Px(c.parentSize));
        if (c.parentWeight >= 0)
            RZ_LMgr_Box_SetProperty(parent, RZ_CSS_PROP_FONT_WEIGHT, RZ_CSS_Value_Integer(c.parentWeight));
        RZ_LMgr_PropertyValue_t value{};
        EXPECT_EQ(RZ_CSS_PropVal_SetKeyword(c.property, &value, c.keyword, box), 1);
        RZ_LMgr_Box_t* probe = ct::NewBox();
        // Stored under property 1 only so that Dump can print the value, which is why each
        // expected text begins with "1=".
        RZ_LMgr_Box_SetProperty(probe, 1, &value);
        EXPECT_EQ(Dump(probe), std::string("1=") + c.value) << c.property << " " << c.keyword;
        RZ_Object_Delete(probe);
    }
    // The child was appended to this box by NewBox, so it is not deleted separately.
    RZ_Object_Delete(parent);
}

TEST_F(CssValues, BlocksWithShorthandsAndTheCascadeRule) {
    struct Case {
        const char* block;
        const char* dump;
    };
    // Margins use 10 for all sides and 11 to 14 for left, right, top and bottom; padding sides are
    // 6 to 9 in the same order. One margin value stays under 10 until a single side differs, which
    // splits it into four. Three values mean top, both sides, bottom; a fifth is ignored. Errors
    // differ in reach: "color: 12" loses only itself, while "color: #12" ends the block, so a
    // height after it is never set but a width before it stays.
    const Case cases[] = {
        {"color: red; color: blue", "136=13:0000FF"},
        {"margin: 4px", "10=3:4"},
        {"margin: 4px; margin-left: 5px", "11=3:5 12=3:4 13=3:4 14=3:4"},
        {"margin: 1px 2px 3px", "11=3:2 12=3:2 13=3:1 14=3:3"},
        {"padding: 1px 2px", "6=3:2 7=3:2 8=3:1 9=3:1"},
        {"padding: 1px 2px 3px 4px 5px", "6=3:4 7=3:2 8=3:1 9=3:3"},
        // A later declaration of the same block wins over an earlier one.
        {"margin-left: 5px; margin: 4px", "11=3:4 12=3:4 13=3:4 14=3:4"},
        {"width: 50", "18=3:50"},
        {"color: 12; width: 2px", "18=3:2"},
        {"color: #12; width: 3px", ""},
        {"width: 3px; color: #12; height: 4px", "18=3:3"},
        {"border: 2px solid red", "1=13:FF0000 2=12:55 21=3:2"},
        {"border-top: thin dotted navy", "24=3:1 28=13:000080 32=12:55"},
        {"border: inherit", "1=12:39 2=12:39 21=12:39"},
        {"text-decoration: underline blink", "144=1:9"},
        {"text-decoration: none", "144=12:0"},
        {"font: bold 12px italic serif", "129=3:12 130=12:4 131=1:700"},
        {"font: \"Mono Sans\" x-large", "128=15:\"Mono Sans\" 129=3:23"},
        {"font-family: mono", "128=15:\"mono\""},
        {"list-style: square inside", "132=12:8 141=12:70"},
        {"background: #00f none", "19=13:0000FF"},
        {"display: inherit; float: left", "3=12:1 16=12:39"},
        {"margin-bottom: auto; margin-top: auto", "13=12:40"},
        {"COLOR: Red; unknown-thing: 3px; line-height: 1.5", "136=13:FF0000 142=2:1.5"},
        {"font-weight: 600; -wap-marquee-loop: infinite", "51=12:95 131=1:600"},
        {"list-style-image: url(a.png)", ""},  // no processor: the value does not convert, the block ends
    };
    // The block is added to the message because many rows share similar dumps.
    for (const Case& c : cases) EXPECT_EQ(Styled(c.block), c.dump) << c.block;

    // A lower-precedence block keeps what the first set, unless !important.
    RZ_LMgr_Box_t* box = ct::NewBox();
    Apply(box, "color: red; margin: 1px");
    // The colour is already set, and the margin-left is covered by the margin stored under 10, so
    // both are refused. Only width is new and gets in.
    Apply(box, "color: lime; margin-left: 9px; width: 4px");
    EXPECT_EQ(Dump(box), "10=3:1 18=3:4 136=13:FF0000");
    // Now both replace what was there. Setting one side splits the stored margin of 1 into four,
    // of which only the left becomes 9. A space between "!" and "important" is accepted.
    Apply(box, "color: lime !important; margin-left: 9px ! important");
    EXPECT_EQ(Dump(box), "11=3:9 12=3:1 13=3:1 14=3:1 18=3:4 136=13:00FF00");
    RZ_Object_Delete(box);
}

}  // namespace
