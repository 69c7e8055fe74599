// The box visitor's walk, and access keys: their entries from strings and
// texts, the phone's key tests, matching, and the resolution of conflicts
// between the active boxes of a page.
#include "layout_fixture.h"
#include "rz_wml1x_eventhandler.h"

namespace visitor_test {

namespace {

using namespace lt;

class Visitor : public LayoutTest {};

std::vector<RZ_LMgr_Box_t*> Walk(RZ_LMgr_Box_t* start, RZ_LMgr_Box_t* skipAfter = nullptr) {
    std::vector<RZ_LMgr_Box_t*> out;
    RZ_LMgr_BoxVisitor_t* v = RZ_LMgr_BoxVisitor_New(start);
    RZ_Bool skip = false;
    for (RZ_LMgr_Box_t* b; (b = RZ_LMgr_BoxVisitor_NextBox(v, &skip));) {
        out.push_back(b);
        skip = b == skipAfter;
    }
    EXPECT_EQ(v->currentBox, nullptr);
    EXPECT_EQ(RZ_LMgr_BoxVisitor_NextBox(v, nullptr), start);  // a new walk
    RZ_Object_Delete(v);
    return out;
}

TEST_F(Visitor, PreOrderWithSkips) {
    RZ_LMgr_Box_t* a1 = Text(u"a1");
    RZ_LMgr_Box_t* a2 = Text(u"a2");
    RZ_LMgr_Box_t* a = Container({a1, a2});
    RZ_LMgr_Box_t* b = Text(u"b");
    RZ_LMgr_Box_t* top = Container({a, b});
    Add(root(), {top});
    using V = std::vector<RZ_LMgr_Box_t*>;
    EXPECT_EQ(Walk(top), (V{top, a, a1, a2, b}));
    EXPECT_EQ(Walk(top, a), (V{top, a, b}));
    EXPECT_EQ(Walk(top, top), (V{top}));
    // Rooted inside a larger tree: the walk stays in the subtree.
    EXPECT_EQ(Walk(a), (V{a, a1, a2}));
    EXPECT_EQ(Walk(a1), (V{a1}));
    // Depths.
    RZ_LMgr_BoxVisitor_t v{};
    ASSERT_EQ(RZ_LMgr_BoxVisitor_Initialize(&v, root()), RZ_STAT_SUCCESS);
    std::vector<int> depths;
    while (RZ_LMgr_BoxVisitor_NextBox(&v, nullptr)) depths.push_back(v.depth);
    EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 3, 3, 2}));
    RZ_Object_Terminate(&v);
}

class AccessKeys : public LayoutTest {
protected:
    RZ_LMgr_AccessKey_t* Key(std::initializer_list<std::pair<RZ_Ucs2, bool>> entries) {
        RZ_LMgr_AccessKey_t* key = RZ_Wml1x_AccessKey_New();
        for (const auto& [c, grouped] : entries) EXPECT_EQ(RZ_LMgr_AccessKey_AddKey(key, c, grouped), RZ_STAT_SUCCESS);
        return key;
    }
    RZ_LMgr_Box_t* Active(RZ_LMgr_AccessKey_t* key) {
        RZ_LMgr_Box_t* link = Link({}, NewHandler());
        if (key) RZ_LMgr_Box_SetProperty(link, RZ_CSS_PROP_WAP_ACCESSKEY, RZ_CSS_Value_Object(RZ_CSS_ValueType_AccessKey, key));
        Add(root(), {link});
        return link;
    }
    std::vector<RZ_Uint32> Entries(const RZ_LMgr_AccessKey_t* key) {
        std::vector<RZ_Uint32> out;
        for (RZ_Uint16 i = 0; i < RZ_LMgr_AccessKey_GetEntryCount(key); ++i) out.push_back(RZ_LMgr_AccessKey_GetEntry(key, i));
        return out;
    }
    RZ_ADT_ResizableVector_t* List(std::initializer_list<RZ_LMgr_Box_t*> boxes) {
        RZ_ADT_ResizableVector_t* v = RZ_ADT_ResizableVector_New(sizeof(RZ_LMgr_Box_t*), 0, 2);
        for (RZ_LMgr_Box_t* b : boxes) RZ_ADT_DynamicVector_InsertAt(v, &b, RZ_ADT_VECTOR_LAST);
        lists_.push_back(v);
        return v;
    }
    void TearDown() override {
        for (auto* v : lists_) RZ_Object_Delete(v);
        LayoutTest::TearDown();
    }
    std::vector<RZ_ADT_ResizableVector_t*> lists_;
};

TEST_F(AccessKeys, EntriesFromStringsAndTexts) {
    RZ_LMgr_AccessKey_t* key = RZ_Wml1x_AccessKey_New();
    struct Case {
        std::u16string text;
        RZ_Status_t status;
    };
    const Case cases[] = {{u" 5", RZ_STAT_SUCCESS}, {u"12", RZ_STAT_BAD_INPUT_PARAM}, {u"x", RZ_STAT_BAD_INPUT_PARAM},
                          {u"*", RZ_STAT_SUCCESS},  {u"#", RZ_STAT_SUCCESS},         {u"", RZ_STAT_BAD_INPUT_PARAM},
                          {u"  ", RZ_STAT_BAD_INPUT_PARAM}, {u" 7 ", RZ_STAT_SUCCESS}};
    for (const Case& c : cases) EXPECT_EQ(RZ_LMgr_AccessKey_AddString(key, bt::P(c.text), false), c.status) << bt::S(c.text);
    EXPECT_EQ(RZ_LMgr_AccessKey_AddString(key, nullptr, false), RZ_STAT_NULL_PARAM);
    RZ_Text_Abstract_t* text = NewText(u"9");
    EXPECT_EQ(RZ_LMgr_AccessKey_AddText(key, text), RZ_STAT_SUCCESS);
    RZ_Object_Delete(text);
    EXPECT_EQ(Entries(key), (std::vector<RZ_Uint32>{'5', '*', '#', '7', '9'}));
    // "*" is a key but never fires on the phone.
    EXPECT_TRUE(RZ_LMgr_AccessKey_Matches(key, '5', false));
    EXPECT_FALSE(RZ_LMgr_AccessKey_Matches(key, '*', false));
    EXPECT_FALSE(RZ_LMgr_AccessKey_Matches(key, '#', false));
    EXPECT_FALSE(RZ_LMgr_AccessKey_Matches(key, '5', true));
    EXPECT_FALSE(RZ_LMgr_AccessKey_Matches(key, '6', false));
    // Grouping marks the previous entry.
    EXPECT_EQ(RZ_LMgr_AccessKey_AddKey(key, '8', true), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_LMgr_AccessKey_GetEntry(key, 4), '9' | RZ_LMGR_ACCESSKEY_GROUPED);
    EXPECT_TRUE(RZ_LMgr_AccessKey_Matches(key, '9', false));
    key->label = NewText(u"label");
    RZ_Object_Delete(key);
}

TEST_F(AccessKeys, TheLaterOfTwoLinksWithOneKeyLosesIt) {
    RZ_LMgr_AccessKey_t* k1 = Key({{'1', false}});
    RZ_LMgr_AccessKey_t* k2 = Key({{'1', false}});
    RZ_LMgr_Box_t* first = Active(k1);
    Active(k2);
    EXPECT_TRUE(RZ_LMgr_AccessKey_ResolveConflicts(k1, &List({})->super));
    EXPECT_FALSE(RZ_LMgr_AccessKey_ResolveConflicts(k2, &List({first})->super));
    EXPECT_TRUE(Entries(k2).empty());
    EXPECT_EQ(Entries(k1), (std::vector<RZ_Uint32>{'1'}));
}

TEST_F(AccessKeys, TakenEntriesGoAndTheFirstGroupStays) {
    RZ_LMgr_Box_t* earlier = Active(Key({{'1', false}}));
    RZ_LMgr_Box_t* none = Active(nullptr);
    // Entries 1 and 2, 1 taken earlier: 2 is kept and answers.
    RZ_LMgr_AccessKey_t* k = Key({{'1', false}, {'2', false}});
    EXPECT_TRUE(RZ_LMgr_AccessKey_ResolveConflicts(k, &List({none, earlier})->super));
    EXPECT_EQ(Entries(k), (std::vector<RZ_Uint32>{'2'}));
    EXPECT_TRUE(RZ_LMgr_AccessKey_Matches(k, '2', false));
    // 1 grouped with 2, then 3; nothing taken: 1 and 2 stay, 3 goes.
    RZ_LMgr_AccessKey_t* g = Key({{'1', false}, {'2', true}, {'3', false}});
    EXPECT_TRUE(RZ_LMgr_AccessKey_ResolveConflicts(g, &List({})->super));
    EXPECT_EQ(Entries(g), (std::vector<RZ_Uint32>{'1' | RZ_LMGR_ACCESSKEY_GROUPED, '2'}));
    RZ_Object_Delete(k);
    RZ_Object_Delete(g);
    // A key without entries resolves to false.
    RZ_LMgr_AccessKey_t* empty = RZ_Wml1x_AccessKey_New();
    EXPECT_FALSE(RZ_LMgr_AccessKey_ResolveConflicts(empty, &List({earlier})->super));
    RZ_Object_Delete(empty);
}

TEST_F(AccessKeys, TheSecondPartOfASplitLinkSharesTheKey) {
    RZ_LMgr_AccessKey_t* shared = Key({{'4', false}});
    RZ_LMgr_Box_t* first = Active(shared);
    RZ_LMgr_Box_t* second = RZ_LMgr_Box_Clone(first);
    Add(root(), {second});
    EXPECT_FALSE(RZ_LMgr_AccessKey_ResolveConflicts(shared, &List({first})->super));
    EXPECT_EQ(Entries(shared), (std::vector<RZ_Uint32>{'4'}));
}

}  // namespace

}  // namespace visitor_test
