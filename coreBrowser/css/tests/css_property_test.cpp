// The style vocabulary: the property and keyword tables and their lookups,
// the colour keywords, and the keywords that become sizes, weights and
// border widths (from the box being styled where they are relative).
#include <gtest/gtest.h>

#include "layout_fixture.h"
#include "rz_css_property.h"

namespace css_property_test {

namespace {

using namespace lt;

const RZ_Ucs2* W(const std::u16string& s) { return reinterpret_cast<const RZ_Ucs2*>(s.c_str()); }

TEST(CssTables, CountsAndOrderOfTheConstantTables) {
    EXPECT_EQ(RZ_CSS_PropertyTable_Class.propertyCount, 72u);
    EXPECT_EQ(RZ_CSS_PropertyTable_Class.keywordCount, 93u);
    EXPECT_EQ(RZ_CSS_TokenToInt_Class.fontSizeCount, 7u);
    EXPECT_EQ(RZ_CSS_TokenToInt_Class.borderWidthCount, 3u);
    EXPECT_EQ(RZ_CSS_TokenToInt_Class.fontSizes[3].token, RZ_CSS_KW_MEDIUM);
    // Every property of the table is found by its name and by its token.
    for (RZ_Uint32 i = 0; i < RZ_CSS_PropertyTable_Class.propertyCount; ++i) {
        const RZ_CSS_PropertyEntry& e = RZ_CSS_PropertyTable_Class.properties[i];
        EXPECT_EQ(RZ_CSS_PropertyTable_GetPropertyEntry(&RZ_CSS_PropertyTable, W(e.name)), &e);
        EXPECT_EQ(RZ_CSS_PropertyTable_GetPropertyEntryByToken(&RZ_CSS_PropertyTable, static_cast<RZ_Uint16>(e.token)),
                  &e);
    }
}

TEST(CssTables, NamesMatchWholeWithoutLetterCase) {
    struct Case {
        std::u16string name;
        RZ_Uint32 token;  // 0xFFFF: none
        RZ_Uint32 mask;
    };
    const Case cases[] = {
        {u"FONT-SIZE", 129, 0x0FF8}, {u"font-siz", 0xFFFF, 0},      {u"font-sizes", 0xFFFF, 0},
        {u"Margin-Bottom", 14, 0x0FF8}, {u"margin-top", 13, 0x1FF8}, {u"font-weight", 131, 0x0002},
        {u"list-style-image", 133, 0x11000}, {u"-WAP-ACCESSKEY", 43, 0x4000}, {u"", 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        const RZ_CSS_PropertyEntry* e = RZ_CSS_PropertyTable_GetPropertyEntry(&RZ_CSS_PropertyTable, W(c.name));
        if (c.token == 0xFFFF) {
            EXPECT_EQ(e, nullptr) << bt::S(c.name);
            continue;
        }
        ASSERT_NE(e, nullptr) << bt::S(c.name);
        EXPECT_EQ(e->token, c.token);
        EXPECT_EQ(e->typeMask, c.mask);
    }
    // Internal properties have no entry.
    for (RZ_Uint16 token : {39, 40, 42, 46, 47, 56, 59, 147, 149})
        EXPECT_EQ(RZ_CSS_PropertyTable_GetPropertyEntryByToken(&RZ_CSS_PropertyTable, token), nullptr) << token;
    EXPECT_EQ(RZ_CSS_PropertyTable_GetPropertyEntry(&RZ_CSS_PropertyTable, nullptr), nullptr);
}

TEST(CssTables, KeywordsShareTokens) {
    struct Case {
        std::u16string name;
        RZ_Status_t status;
        RZ_Uint16 token;
    };
    const Case cases[] = {{u"dashed", 1, 55},  {u"SOLID", 1, 55},     {u"outset", 1, 55},   {u"none", 1, 0},
                          {u"justify", 1, 106}, {u"-wap-marquee", 1, 31}, {u"false", 1, 104}, {u"list-item", 1, 30},
                          {u"dash", 20, 0},    {u"nonex", 20, 0}};
    for (const Case& c : cases) {
        RZ_Uint16 token = 0xBEEF;
        EXPECT_EQ(RZ_CSS_PropertyTable_GetKeywordToken(&RZ_CSS_PropertyTable, W(c.name), &token), c.status)
            << bt::S(c.name);
        if (c.status == RZ_STAT_SUCCESS) EXPECT_EQ(token, c.token) << bt::S(c.name);
        else EXPECT_EQ(token, 0xBEEF);
    }
}

TEST(CssTables, ColourKeywordsAndBorderWidths) {
    EXPECT_EQ(RZ_CSS_TokenToInt_GetColor(RZ_CSS_KW_RED), 0xFF0000);
    EXPECT_EQ(RZ_CSS_TokenToInt_GetColor(RZ_CSS_KW_AQUA), 0x00FFFF);
    EXPECT_EQ(RZ_CSS_TokenToInt_GetColor(RZ_CSS_KW_SILVER), 0xC0C0C0);
    EXPECT_EQ(RZ_CSS_TokenToInt_GetColor(RZ_CSS_KW_YELLOW), 0xFFFF00);
    EXPECT_EQ(RZ_CSS_TokenToInt_GetColor(RZ_CSS_KW_AQUA - 1), -1);
    EXPECT_EQ(RZ_CSS_TokenToInt_GetColor(RZ_CSS_KW_YELLOW + 1), -1);
    EXPECT_EQ(RZ_CSS_TokenToInt_GetBorderWidth(&RZ_CSS_TokenToInt, RZ_CSS_KW_THIN), 1);
    EXPECT_EQ(RZ_CSS_TokenToInt_GetBorderWidth(&RZ_CSS_TokenToInt, RZ_CSS_KW_MEDIUM), 2);
    EXPECT_EQ(RZ_CSS_TokenToInt_GetBorderWidth(&RZ_CSS_TokenToInt, RZ_CSS_KW_THICK), 3);
    EXPECT_EQ(RZ_CSS_TokenToInt_GetBorderWidth(&RZ_CSS_TokenToInt, RZ_CSS_KW_LARGE), -1);
}

class CssRelativeKeywords : public LayoutTest {};

TEST_F(CssRelativeKeywords, FontSizeStepsFromTheBoxsSize) {
    RZ_LMgr_Box_t* parent = Flow();
    RZ_LMgr_Box_t* box = Text(u"x");
    Add(parent, {box});
    Add(root(), {parent});
    struct Case {
        RZ_Int32 size;  // -1: none
        RZ_Uint16 keyword;
        RZ_Int32 expected;
    };
    const Case cases[] = {{-1, RZ_CSS_KW_LARGER, 16}, {-1, RZ_CSS_KW_SMALLER, 9}, {12, RZ_CSS_KW_LARGER, 16},
                          {16, RZ_CSS_KW_LARGER, 23}, {9, RZ_CSS_KW_SMALLER, 9},  {9, RZ_CSS_KW_LARGER, 9},
                          {23, RZ_CSS_KW_LARGER, 23}, {14, RZ_CSS_KW_SMALLER, 9}, {15, RZ_CSS_KW_SMALLER, 12}, {-1, RZ_CSS_KW_X_LARGE, 23},
                          {-1, RZ_CSS_KW_MEDIUM, 12}, {-1, RZ_CSS_KW_BOLD, -1}};
    for (const Case& c : cases) {
        RZ_LMgr_Box_RemoveProperty(parent, RZ_CSS_PROP_FONT_SIZE);
        if (c.size >= 0) Px(parent, RZ_CSS_PROP_FONT_SIZE, c.size);
        EXPECT_EQ(RZ_CSS_TokenToInt_GetFontSize(&RZ_CSS_TokenToInt, c.keyword, box), c.expected)
            << c.size << " " << c.keyword;
    }
}

TEST_F(CssRelativeKeywords, FontWeightStepsFromTheParentsWeight) {
    RZ_LMgr_Box_t* parent = Flow();
    RZ_LMgr_Box_t* box = Text(u"x");
    Add(parent, {box});
    Add(root(), {parent});
    struct Case {
        RZ_Int32 weight;  // -1: none up the tree
        RZ_Uint16 keyword;
        RZ_Int32 expected;
    };
    const Case cases[] = {
        {800, RZ_CSS_KW_BOLDER, 900},  {900, RZ_CSS_KW_BOLDER, 900},   {850, RZ_CSS_KW_BOLDER, 950},
        {200, RZ_CSS_KW_LIGHTER, 100}, {100, RZ_CSS_KW_LIGHTER, 100},  {150, RZ_CSS_KW_LIGHTER, 50},
        // No weight up the tree: the step starts from 400, not from 0.
        {-1, RZ_CSS_KW_BOLDER, 500},   {-1, RZ_CSS_KW_LIGHTER, 300},   {-1, RZ_CSS_KW_NORMAL, 400},
        {-1, RZ_CSS_KW_BOLD, 700},     {-1, RZ_CSS_KW_LARGER, -1},
    };
    for (const Case& c : cases) {
        RZ_LMgr_Box_RemoveProperty(parent, RZ_CSS_PROP_FONT_WEIGHT);
        if (c.weight >= 0) Int(parent, RZ_CSS_PROP_FONT_WEIGHT, c.weight);
        EXPECT_EQ(RZ_CSS_TokenToInt_GetFontWeight(c.keyword, box), c.expected) << c.weight << " " << c.keyword;
    }
    // The weight is inherited from further up, and the box's own weight is
    // not the one stepped from.
    Int(root(), RZ_CSS_PROP_FONT_WEIGHT, 600);
    Int(box, RZ_CSS_PROP_FONT_WEIGHT, 100);
    EXPECT_EQ(RZ_CSS_TokenToInt_GetFontWeight(RZ_CSS_KW_BOLDER, box), 700);
    // A box without parent steps from 400.
    RZ_LMgr_Box_t* alone = Text(u"y");
    EXPECT_EQ(RZ_CSS_TokenToInt_GetFontWeight(RZ_CSS_KW_LIGHTER, alone), 300);
    RZ_Object_Delete(alone);
}

TEST(CssValues, ValueRecordsAreWholeAndObjectTypesAreKnown) {
    EXPECT_EQ(sizeof(RZ_LMgr_PropertyValue_t), 2 * sizeof(void*));
    const RZ_LMgr_PropertyValue_t px = RZ_CSS_Value_Px(-7);
    EXPECT_EQ(px.type, RZ_CSS_ValueType_Px);
    EXPECT_EQ(px.value.integer, -7);
    const RZ_LMgr_PropertyValue_t colour = RZ_CSS_Value_Color(0x12345678);
    EXPECT_EQ(colour.value.bits, 0x345678u);
    for (RZ_Uint8 t = 1; t <= 17; ++t) {
        EXPECT_EQ(RZ_CSS_IsObjectType(t), t >= 14) << int(t);
        EXPECT_EQ(RZ_CSS_IsObjectType(static_cast<RZ_Uint8>(t | RZ_CSS_VALUE_NOT_OWNED)), t >= 14) << int(t);
    }
    for (RZ_Uint16 token : {128, 136, 143, 144, 149}) EXPECT_TRUE(RZ_CSS_IsInheritedProperty(token)) << token;
    for (RZ_Uint16 token : {0, 16, 19, 60, 127}) EXPECT_FALSE(RZ_CSS_IsInheritedProperty(token)) << token;
}

}  // namespace

}  // namespace css_property_test
