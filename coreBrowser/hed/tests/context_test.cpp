// Variable contexts: order, replacement, the limit of 50 names, removal,
// clearing and the visitor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hed_test_support.h"
#include "rz_hed_context.h"

namespace context_test {

namespace {

// The base fixture checks at its end that no memory stays in use, so each test deletes the
// contexts it makes and terminates the visitors it set up.
class HedContext : public bt::BrowserLeakTest {
protected:
    static std::string Of(const RZ_String_t* s) {
        return s && s->storage ? std::string(static_cast<const char*>(s->storage)) : "<none>";
    }
    // Both string structs end with this call, yet the tests read the variables back later: the
    // context must not keep pointers to the structs themselves.
    RZ_Status_t Set(RZ_HED_Context_t* context, const char* name, const char* value) {
        RZ_String_t n{}, v{};
        RZ_String_initialize(&n, name, RZ_CHARSET_US_ASCII);
        RZ_String_initialize(&v, value, RZ_CHARSET_US_ASCII);
        return RZ_HED_Context_SetVariable(context, &n, &v);
    }
    std::string Get(RZ_HED_Context_t* context, const char* name) {
        RZ_String_t n{};
        RZ_String_initialize(&n, name, RZ_CHARSET_US_ASCII);
        return Of(RZ_HED_Context_GetValue(context, &n));
    }
    // Joins each pair as "name=value" in visiting order, so one vector comparison checks order,
    // values and count together.
    std::vector<std::string> Names(RZ_HED_Context_t* context) {
        std::vector<std::string> out;
        RZ_HED_ContextVisitor_t visitor;
        // EXPECT and not ASSERT: gtest's fatal assertions return without a value, which does not
        // compile in a function that returns a vector.
        EXPECT_EQ(RZ_HED_ContextVisitor_Initialize(&visitor, context), RZ_STAT_SUCCESS);
        while (RZ_HED_Variable_t* v = RZ_HED_ContextVisitor_Next(&visitor)) out.push_back(Of(&v->name) + "=" + Of(&v->value));
        // The visitor lives on the stack, so it is terminated and not deleted.
        RZ_Object_Terminate(&visitor);
        return out;
    }
};

TEST_F(HedContext, SettingAgainKeepsThePlaceAndReplacesTheValue) {
    RZ_HED_Context_t* context = RZ_HED_Context_New();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(Set(context, "a", "1"), RZ_STAT_SUCCESS);
    EXPECT_EQ(Set(context, "b", "2"), RZ_STAT_SUCCESS);
    EXPECT_EQ(Set(context, "c", "3"), RZ_STAT_SUCCESS);
    EXPECT_EQ(Set(context, "a", "4"), RZ_STAT_SUCCESS);
    EXPECT_EQ(Names(context), (std::vector<std::string>{"a=4", "b=2", "c=3"}));
    EXPECT_EQ(Get(context, "never"), "<none>");
    EXPECT_EQ(Set(context, "e", ""), RZ_STAT_SUCCESS) << "an empty value is a value";
    // The names are a, b, c and e: setting "a" twice took one place, and looking up "never" added
    // none.
    EXPECT_EQ(RZ_HED_Context_GetCount(context), 4u);
    EXPECT_EQ(RZ_HED_Context_RemoveVariableAt(context, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(Of(&RZ_HED_Context_GetVariableAt(context, 0)->name), "b");
    // Removing index 0 moved the others down to b=0, c=1, e=2, so 3, valid before the removal, is
    // now one too far.
    EXPECT_EQ(RZ_HED_Context_RemoveVariableAt(context, 3), RZ_STAT_FAILURE) << "past the end";
    EXPECT_EQ(RZ_HED_Context_Clear(context), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_Context_GetCount(context), 0u);
    RZ_Object_Delete(context);
}

TEST_F(HedContext, TheFiftyFirstNameIsRefused) {
    RZ_HED_Context_t* context = RZ_HED_Context_New();
    std::vector<std::string> names;
    for (int i = 0; i < 51; ++i) names.push_back("v" + std::to_string(i));
    // Fills v0 to v48. ASSERT stops at the first refusal, because the checks at the limit mean
    // nothing unless exactly 49 names are in.
    for (int i = 0; i < 49; ++i) ASSERT_EQ(Set(context, names[i].c_str(), "x"), RZ_STAT_SUCCESS);
    EXPECT_EQ(Set(context, names[49].c_str(), "x"), RZ_STAT_SUCCESS) << "the 50th";
    EXPECT_EQ(Set(context, names[50].c_str(), "x"), RZ_STAT_FAILURE) << "the 51st";
    EXPECT_EQ(RZ_HED_Context_GetCount(context), 50u);
    EXPECT_EQ(Get(context, names[50].c_str()), "<none>");
    // The limit counts names and not calls: with 50 stored, v7 needs no new place, so its value
    // can still be replaced.
    EXPECT_EQ(Set(context, names[7].c_str(), "new"), RZ_STAT_SUCCESS) << "a known name still changes";
    EXPECT_EQ(Get(context, names[7].c_str()), "new");
    RZ_Object_Delete(context);
}

TEST_F(HedContext, NullContextsAndTheVisitorOnOtherObjects) {
    EXPECT_EQ(Set(nullptr, "a", "1"), RZ_STAT_FAILURE);
    EXPECT_EQ(Get(nullptr, "a"), "<none>");
    EXPECT_EQ(RZ_HED_Context_GetVariableAt(nullptr, 0), nullptr);
    EXPECT_EQ(RZ_HED_Context_RemoveVariableAt(nullptr, 0), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_HED_Context_GetCount(nullptr), 0u);
    // Clearing a null context succeeds, unlike setting or removing on one, which fail.
    EXPECT_EQ(RZ_HED_Context_Clear(nullptr), RZ_STAT_SUCCESS);
    RZ_HED_ContextVisitor_t visitor;
    EXPECT_NE(RZ_HED_ContextVisitor_Initialize(&visitor, nullptr), RZ_STAT_SUCCESS);

    // Variables set during a visit are visited too.
    RZ_HED_Context_t* context = RZ_HED_Context_New();
    Set(context, "a", "1");
    // The same struct is set up again after the failed attempt, with no Terminate between, since
    // that attempt gave no usable visitor.
    ASSERT_EQ(RZ_HED_ContextVisitor_Initialize(&visitor, context), RZ_STAT_SUCCESS);
    EXPECT_NE(RZ_HED_ContextVisitor_Next(&visitor), nullptr);
    Set(context, "b", "2");
    EXPECT_NE(RZ_HED_ContextVisitor_Next(&visitor), nullptr);
    // The first step gave "a", the second "b", which was added after the visit began; the visitor
    // reads the live context and not a copy taken at the start.
    EXPECT_EQ(RZ_HED_ContextVisitor_Next(&visitor), nullptr);
    RZ_Object_Terminate(&visitor);
    RZ_Object_Delete(context);
}

}  // namespace

}  // namespace context_test
