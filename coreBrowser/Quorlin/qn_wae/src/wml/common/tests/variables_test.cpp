// The interpreter record and its variable store: set-up and reset, setting
// and reading variables, the list operations, the parameter string and the
// substitution context made from the variables.
#include <gtest/gtest.h>

#include "rz_hed_context.h"
#include "rz_object.h"
#include "rzx_memseg_ujx.h"
#include "rzx_string.h"
#include "wml_test_support.h"

namespace variables_test {

namespace {

using namespace wmlt;

class WmlVariables : public WmlTest {};

std::vector<std::string> Names(RZ_Wml_VarList_t* list) {
    std::vector<std::string> names;
    // A null previous entry asks for the first one, which is the head itself, so every expected
    // list begins with "<head>".
    for (RZ_Wml_VarEntry_t* e = RZ_Wml_VarList_Next(list, nullptr); e; e = RZ_Wml_VarList_Next(list, e))
        names.push_back(e->name ? S(e->name) + "=" + (e->value ? S(e->value) : "<none>") : "<head>");
    return names;
}

TEST_F(WmlVariables, InitRefusesMissingTablesAndResetClearsTheRecord) {
    // Each of the four refused calls spoils a single argument of an otherwise usable set, so a
    // failing line points at the check that is gone.
    RZ_Wml_Interp_t other{};
    other.mem_segment_general = RZ_WML_NO_SEGMENT;
    RZ_Wml_Api_t noTimer{&api_.display, nullptr};
    RZ_Wml_Api_t noDisplay{nullptr, &api_.timer};
    EXPECT_EQ(RZ_Wml_Init(nullptr, &api_.api, &api_, 1), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(RZ_Wml_Init(&other, nullptr, &api_, 1), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(RZ_Wml_Init(&other, &noTimer, &api_, 1), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(RZ_Wml_Init(&other, &noDisplay, &api_, 1), RZ_STAT_BAD_INPUT_PARAM);

    // The fixture's record: owner, task type and tables stored, two empty
    // lists in a segment of their own.
    EXPECT_EQ(interp_.browser_app, &api_);
    EXPECT_EQ(interp_.taskType, RZ_WML_TASK_GO);
    EXPECT_EQ(interp_.wml_api, &api_.api);
    EXPECT_EQ(interp_.prevMarker, -1);
    EXPECT_EQ(interp_.mem_segment_card, RZ_WML_NO_SEGMENT);
    EXPECT_NE(interp_.mem_segment_general, RZ_WML_NO_SEGMENT);
    EXPECT_TRUE(RZ_Wml_VarList_IsEmpty(interp_.var_list));
    EXPECT_TRUE(RZ_Wml_VarList_IsEmpty(interp_.param_list));

    // Reset frees the card segment, the pending go and the general segment.
    ASSERT_EQ(Set("x", "1"), RZ_STAT_SUCCESS);
    // The id is kept in a local because Reset overwrites the field, and the check on the segment's
    // blocks further down still needs it.
    const RZ_Uint32 card = RZ_Wml_GetCardSegment(&interp_);
    EXPECT_EQ(RZ_Wml_GetCardSegment(&interp_), card) << "created once";
    // From here the string belongs to the record: Reset releases it, so the test must not free it
    // as well.
    interp_.pendingGoUrl = RZ_Str_CvtFromAscii("a.wml");
    EXPECT_EQ(RZ_Wml_Reset(&interp_), RZ_STAT_SUCCESS);
    EXPECT_EQ(interp_.var_list, nullptr);
    EXPECT_EQ(interp_.pendingGoUrl, nullptr);
    EXPECT_EQ(interp_.mem_segment_general, RZ_WML_NO_SEGMENT);
    EXPECT_EQ(interp_.mem_segment_card, RZ_WML_NO_SEGMENT);
    // Asks the segment allocator itself. A cleared field in the record alone would not show that
    // the memory was given back.
    EXPECT_EQ(RZ_MemSeg_FirstBlockForTest(card), nullptr);
    // A second set-up over the reset record works.
    EXPECT_EQ(RZ_Wml_Init(&interp_, &api_.api, &api_, RZ_WML_TASK_GO), RZ_STAT_SUCCESS);
}

TEST_F(WmlVariables, SetReusesTheValueStorageUntilTheTextGrows) {
    ASSERT_EQ(Set("x", "abc"), RZ_STAT_SUCCESS);
    RZ_Wml_VarEntry_t* entry = RZ_Wml_VarList_Find(interp_.var_list, P(U("x")));
    ASSERT_NE(entry, nullptr);
    // Held only to compare addresses. It is never read through, since the entry moves to another
    // copy once the value grows.
    const RZ_Ucs2* storage = entry->value;
    // One character fits where three were stored, so the pointer stays. The six characters of
    // "longer" do not fit, and the entry gets new storage.
    ASSERT_EQ(Set("x", "z"), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_VarList_Find(interp_.var_list, P(U("x"))), entry) << "one entry for x";
    EXPECT_EQ(entry->value, storage) << "copied in place";
    EXPECT_EQ(Get("x"), "z");
    ASSERT_EQ(Set("x", "longer"), RZ_STAT_SUCCESS);
    EXPECT_NE(entry->value, storage) << "a new copy";
    EXPECT_EQ(Get("x"), "longer");
    EXPECT_EQ(Names(interp_.var_list), (std::vector<std::string>{"<head>", "x=longer"}));
}

TEST_F(WmlVariables, SetLogsAndReportsEveryAssignmentAndRefusesBadNames) {
    EXPECT_EQ(Set("a", "1"), RZ_STAT_SUCCESS);
    EXPECT_EQ(SetNone("b"), RZ_STAT_SUCCESS);
    // A name may be neither empty nor start with a digit; both give the bad-deck status. The null
    // name below is a plain failure instead and stops before the log and the host are reached.
    EXPECT_EQ(Set("9lives", "x"), RZ_STAT_WML_BAD_DECK);
    EXPECT_EQ(Set("", "x"), RZ_STAT_WML_BAD_DECK);
    EXPECT_EQ(RZ_Wml_SetVar(&interp_, nullptr, P(U("x"))), RZ_STAT_FAILURE);
    // The refused names are logged all the same; no name is not.
    EXPECT_EQ(EventLines(), (std::vector<std::string>{"9 a=1", "9 b=<null>", "9 9lives=x", "9 =x"}));
    // The refused names leave no entry, while b keeps one that has a name and no value.
    EXPECT_EQ(Names(interp_.var_list), (std::vector<std::string>{"<head>", "b=<none>", "a=1"})) << "newest first";
    // Every set goes to the host; a missing value as a blank.
    EXPECT_EQ(HostLines(), (std::vector<std::string>{"setVar a=1", "host changed a=1", "setVar b= ", "host changed b= ",
                                                     "setVar 9lives=x", "host changed 9lives=x", "setVar =x",
                                                     "host changed =x"}));
}

TEST_F(WmlVariables, ReportContextVarsClearsThenReportsEach) {
    RZ_HED_Context_t* context = RZ_HED_Context_New();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(Set("a", "1"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Set("b", "2"), RZ_STAT_SUCCESS);
    // Given a context, the call fills it and returns the same pointer; given null, as in the next
    // test, it makes a new one.
    ASSERT_EQ(RZ_Wml_VarContext_FromList(context, interp_.var_list), context);
    // Drops the lines written by the two Set calls, so what follows comes from the report alone.
    HostLines().clear();
    RZ_Wml_ReportContextVars(context);
    EXPECT_EQ(HostLines(), (std::vector<std::string>{"clearVars", "host cleared", "setVar b=2", "host changed b=2",
                                                     "setVar a=1", "host changed a=1"}));
    // And back into a list in the context's order.
    RZ_Wml_VarList_t* list = RZ_Wml_VarList_New(interp_.mem_segment_general);
    // Add puts each new entry at the front, so adding b and then a that way would give a first.
    // The expected list shows that the conversion keeps the context's order instead.
    EXPECT_EQ(RZ_Wml_VarList_FromContext(context, list, interp_.mem_segment_general), RZ_STAT_SUCCESS);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"<head>", "b=2", "a=1"}));
    RZ_Object_Delete(context);
}

TEST_F(WmlVariables, EmptyAndMissingValuesReadAsUnset) {
    ASSERT_EQ(Set("e", ""), RZ_STAT_SUCCESS);
    ASSERT_EQ(SetNone("n"), RZ_STAT_SUCCESS);
    // An empty value, a missing value and an unknown name cannot be told apart by reading.
    // GetValue returns null even for e, whose entry exists.
    EXPECT_EQ(Get("e"), "<unset>");
    EXPECT_EQ(Get("n"), "<unset>");
    EXPECT_EQ(Get("never"), "<unset>");
    EXPECT_EQ(RZ_Wml_VarList_GetValue(interp_.var_list, P(U("e"))), nullptr);

    // The substitution context takes the empty value, not the missing one.
    RZ_HED_Context_t* context = RZ_Wml_VarContext_FromList(nullptr, interp_.var_list);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(RZ_HED_Context_GetCount(context), 1u);
    EXPECT_EQ(S(static_cast<const RZ_Ucs2*>(RZ_HED_Context_GetVariableAt(context, 0)->name.storage)), "e");
    RZ_Object_Delete(context);

    // The entry for e is still in the list although it reads as unset, so the first removal finds
    // it and the second does not.
    EXPECT_TRUE(RZ_Wml_UnsetVar(&interp_, P(U("e"))));
    EXPECT_FALSE(RZ_Wml_UnsetVar(&interp_, P(U("e"))));
}

TEST_F(WmlVariables, ListOperationsKeepTheHeadFirstAndTheOrder) {
    RZ_Wml_VarList_t* list = interp_.param_list;
    const RZ_Uint32 segment = interp_.mem_segment_general;
    // Success is 1 here. Each entry goes in right behind the head, so adding a, b, c gives c, b,
    // a.
    for (const char* name : {"a", "b", "c"}) ASSERT_EQ(RZ_Wml_VarList_Add(list, P(U(name)), P(U(name)), segment), 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"<head>", "c=c", "b=b", "a=a"}));
    EXPECT_EQ(RZ_Wml_VarList_Add(list, nullptr, nullptr, segment), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_Wml_VarList_Add(list, P(U("1x")), nullptr, segment), RZ_STAT_WML_BAD_DECK);

    // Takes the oldest entry off the tail without freeing it: its name is still readable and the
    // same entry is linked in again below.
    RZ_Wml_VarEntry_t* last = RZ_Wml_VarList_PopLast(list);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(S(last->name), "a");
    RZ_Wml_VarList_PushFront(list, last);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"<head>", "a=a", "c=c", "b=b"}));

    // CopyValue hands the value pointer to the entry of that name.
    ASSERT_EQ(Set("c", "old"), RZ_STAT_SUCCESS);
    // This entry lives in the parameter list and holds c=c, while the variable list holds c=old.
    // The call looks up the variable by the entry's name and overwrites its value.
    RZ_Wml_VarEntry_t* pending = RZ_Wml_VarList_Find(list, P(U("c")));
    EXPECT_TRUE(RZ_Wml_VarList_CopyValue(interp_.var_list, pending));
    EXPECT_EQ(Get("c"), "c");
    // No variable is called a, and the call does not create one; it just reports false.
    EXPECT_FALSE(RZ_Wml_VarList_CopyValue(interp_.var_list, RZ_Wml_VarList_Find(list, P(U("a")))));

    // Move keeps the order in the new segment and empties the source.
    const RZ_Uint32 other = RZ_MemSeg_Initialize();
    RZ_Wml_VarList_t* moved = RZ_Wml_VarList_Move(list, other);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(RZ_Wml_VarList_IsEmpty(list));
    // One variable was handed a value from the list just moved. Clearing the variables before
    // reading the moved list shows that its texts do not depend on them.
    RZ_Wml_VarList_Clear(interp_.var_list);
    EXPECT_EQ(Names(moved), (std::vector<std::string>{"<head>", "a=a", "c=c", "b=b"}));
    EXPECT_TRUE(RZ_Wml_VarList_Remove(moved, P(U("c"))));
    EXPECT_FALSE(RZ_Wml_VarList_Remove(moved, P(U("c"))));
    EXPECT_EQ(Names(moved), (std::vector<std::string>{"<head>", "a=a", "b=b"}));
    // The moved list lives in this segment and goes with it, so it must not be touched afterwards.
    RZ_MemSeg_FreeSegment(other);
    // The source keeps its head after the move. PopLast must answer null there and never hand out
    // the head.
    EXPECT_EQ(RZ_Wml_VarList_PopLast(list), nullptr);
}

TEST_F(WmlVariables, ParamStringSplitsIntoPairs) {
    struct Case {
        const char* text;
        RZ_Status_t status;
        std::vector<std::string> pairs;
    };
    // Every pair needs exactly one equals sign, and its value may be empty. A trailing ampersand
    // opens a pair that never comes, which fails the whole string. The last row is well formed,
    // but its name starts with a digit and so gets the bad-deck status.
    const Case cases[] = {
        {"a=1&b=2", RZ_STAT_SUCCESS, {"a=1", "b=2"}},
        {"a=", RZ_STAT_SUCCESS, {"a="}},
        {"", RZ_STAT_FAILURE, {}},
        {"a", RZ_STAT_FAILURE, {}},
        {"a=1=2", RZ_STAT_FAILURE, {}},
        {"a=1&", RZ_STAT_FAILURE, {}},
        {"1a=1", RZ_STAT_WML_BAD_DECK, {}},
    };
    for (const Case& c : cases) {
        // The odd start value makes an unset count visible. On failure the pairs pointer stays
        // null, which keeps the loop below from trusting the count.
        RZ_Uint32 count = 99;
        RZ_Wml_Param_t* pairs = nullptr;
        EXPECT_EQ(RZ_Wml_ParseParamString(P(U(c.text)), &count, interp_.mem_segment_general, &pairs), c.status)
            << c.text;
        std::vector<std::string> got;
        for (RZ_Uint32 i = 0; pairs && i < count; ++i) got.push_back(S(pairs[i].name) + "=" + S(pairs[i].value));
        EXPECT_EQ(got, c.pairs) << c.text;
    }
}

TEST_F(WmlVariables, FiftyValuedVariablesAreReplacedAndFiftyOneAreNot) {
    // Both names exist in both rounds, so a reference left standing in the second round is due to
    // the number of variables and not to a missing one.
    const std::string deck = "<wml><card id=\"c\" title=\"$(v1)-$(v50)\"><p>x</p></card></wml>";
    for (int count : {50, 51}) {
        // Starts each round from an empty store, so that the number of variables is exactly 50 or
        // 51.
        RZ_Wml_VarList_Clear(interp_.var_list);
        for (int i = 1; i <= count; ++i)
            ASSERT_EQ(Set("v" + std::to_string(i), std::to_string(i)), RZ_STAT_SUCCESS);
        ASSERT_NE(LoadText(deck), nullptr);
        RZ_Ucs2* title = nullptr;
        ASSERT_EQ(RZ_Wml_Decoder_GetCardTitle(interp_.decoder, interp_.var_list, &title), RZ_STAT_SUCCESS);
        if (count == 50)
            EXPECT_EQ(Take(title), "1-50");
        else
            EXPECT_EQ(Take(title), "$(v1)-$(v50)") << "no reference is replaced";
    }
}

TEST_F(WmlVariables, ElementIndexFindsTheFirstRecordOfAnId) {
    EXPECT_EQ(RZ_Wml_ElementIndex(&interp_, 0), -1) << "no table";
    EXPECT_EQ(RZ_Wml_ElementIndex(nullptr, 0), -1);
    // Id 3 occurs twice, at positions 0 and 2, and the search must return 0. The null at the end
    // of the table stops the search for the absent id 4.
    RZ_Wml_Element_t a{3, nullptr}, b{5, nullptr}, c{3, nullptr};
    RZ_Wml_Element_t* table[] = {&a, &b, &c, nullptr};
    interp_.elementTable = table;
    EXPECT_EQ(RZ_Wml_ElementIndex(&interp_, 3), 0);
    EXPECT_EQ(RZ_Wml_ElementIndex(&interp_, 5), 1);
    EXPECT_EQ(RZ_Wml_ElementIndex(&interp_, 4), -1);
    // The table is a local array, so the record must let go of it before the test returns.
    interp_.elementTable = nullptr;
}

TEST_F(WmlVariables, StringListIteratesJoinsAndFinds) {
    const RZ_Uint32 segment = RZ_Wml_GetCardSegment(&interp_);
    RZ_Wml_List_t* list = RZ_Wml_List_New(segment);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(RZ_Wml_List_First(list), nullptr);
    EXPECT_EQ(RZ_Wml_List_Count(list), 0u);
    // Each text is copied into the list's own segment before it is appended, so list and texts end
    // together.
    for (const char* text : {"a", "bc", "d"})
        ASSERT_EQ(RZ_Wml_List_Append(list, RZ_Str_SegNewcpy(P(U(text)), segment)), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_List_Count(list), 3u);
    std::vector<std::string> seen;
    // Next takes only the list, so the position is kept inside it: two walks over one list cannot
    // overlap, and IsLast speaks of the item just returned.
    for (void* t = RZ_Wml_List_First(list); t; t = RZ_Wml_List_Next(list)) {
        seen.push_back(S(static_cast<RZ_Ucs2*>(t)) + (RZ_Wml_List_IsLast(list) ? "!" : ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "bc", "d!"}));
    EXPECT_TRUE(RZ_Wml_List_Contains(list, P(U("bc"))));
    // Whole texts are compared; being the start of "bc" is not enough.
    EXPECT_FALSE(RZ_Wml_List_Contains(list, P(U("b"))));
    // Join is not told the size of the buffer, so the caller must provide room: "a;bc;d" takes 6
    // characters and the terminator, 7 of the 16.
    RZ_Ucs2 joined[16];
    RZ_Wml_List_Join(joined, list);
    EXPECT_EQ(S(joined), "a;bc;d");
    EXPECT_EQ(RZ_Wml_FreeCardSegment(&interp_), RZ_STAT_SUCCESS);
}

}  // namespace

}  // namespace variables_test
