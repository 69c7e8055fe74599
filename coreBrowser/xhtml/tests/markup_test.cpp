// What content handlers share: the module lookup, the number collector of a
// page (text boxes and input values, never password values, nothing below a
// box it refuses), and the WML input validator over format masks.
#include <gtest/gtest.h>

#include <memory>

#include "fbox_test_liaison.h"
#include "rz_fbox_input.h"
#include "rz_markup_collector.h"
#include "rz_markup_multipart.h"
#include "rz_markup_module.h"
#include "rz_markup_optgroup.h"
#include "rz_wml_format.h"
#include "xhtml_test_support.h"

namespace {

using xt::Page;

class Markup : public xt::XhtmlTest {};

TEST_F(Markup, AModuleWithoutTheTokenGivesNoHandler) {
    Page page("<html><body><p>x</p><table><tr><td>a</td></tr></table></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_DOM_Node_t* p = page.Element("p");
    // The same element is looked up in several modules: the text module knows p, while the tables
    // module and the base module both answer null for it. A null therefore means that this module
    // has no such token, not that the element is unknown everywhere.
    EXPECT_NE(RZ_Markup_WBXMLModule_Lookup(&RZ_XHTML_TextModule, p), nullptr);
    EXPECT_EQ(RZ_Markup_WBXMLModule_Lookup(&RZ_XHTML_BasicTablesModule, p), nullptr);
    EXPECT_EQ(RZ_Markup_WBXMLModule_Lookup(&RZ_Markup_WBXMLModule, p), nullptr);
    EXPECT_NE(RZ_Markup_WBXMLModule_Lookup(&RZ_XHTML_BasicTablesModule, page.Element("td")), nullptr);
    // A text node is no element: no module has it.
    EXPECT_EQ(RZ_Markup_WBXMLModule_Lookup(&RZ_XHTML_TextModule, RZ_DOM_Node_getFirstChild(p)), nullptr);
}

// Runs the collector into a fresh vector and turns the result into plain strings. The status is
// checked with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value. The collected texts belong to the caller, so each one is deleted here after its content
// has been copied.
std::vector<std::string> Collect(RZ_Object_t* collector) {
    RZ_ADT_ResizableVector_t* texts = RZ_ADT_ResizableVector_New(sizeof(RZ_Text_Abstract_t*), 0, 4);
    const RZ_Status_t status =
        RZ_ClassOf<RZ_HED_INumberCollector_Class_t>(collector)->collect(collector, &texts->super);
    EXPECT_EQ(status, RZ_STAT_SUCCESS);
    std::vector<std::string> out;
    for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(texts); ++i) {
        // The vector stores pointers, so ElementAt gives the address of a slot and one more
        // dereference reaches the text.
        auto* text = *static_cast<RZ_Text_Abstract_t**>(RZ_ADT_Vector_ElementAt(texts, i));
        out.push_back(xt::TextOf(text));
        RZ_Object_Delete(text);
    }
    RZ_Object_Delete(texts);
    return out;
}

TEST_F(Markup, ThePagesNumberCollectorGivesItsTexts) {
    Page page("<html><body><p>call 0123</p><div>or 456</div></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_Object_t* collector = RZ_Object_QuerySecondary(page.handler(), &RZ_HED_INumberCollector_Class);
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(Collect(collector), (std::vector<std::string>{"call 0123", "or 456"}));
}

// A collector over a tree of its own whose validity test refuses boxes
// with a `visibility` of hidden.
struct OwnCollector {
    // Must stay the first member: the pointer from RZ_Object_New is used both as an OwnCollector
    // and as the object passed to the RZ_Object calls.
    RZ_Object_Core_t core;
    RZ_Markup_NumberCollector_t aggregate;
    // Borrowed: the test deletes the tree itself, separately from the collector.
    RZ_LMgr_Box_t* tree;
};
// Steps back from the embedded aggregate to the struct around it. This holds only for an aggregate
// that sits inside an OwnCollector; for any other one the subtraction would land in unrelated
// memory.
RZ_LMgr_Box_t* OwnTree(RZ_Markup_NumberCollector_t* c) {
    return reinterpret_cast<OwnCollector*>(reinterpret_cast<RZ_Uint8*>(c) - offsetof(OwnCollector, aggregate))->tree;
}
RZ_Bool NotHidden(RZ_Markup_NumberCollector_t*, RZ_LMgr_Box_t* box) {
    return RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_VISIBILITY, RZ_CSS_KW_VISIBLE) != RZ_CSS_KW_HIDDEN;
}
// Initialised by position. The offset must name the same member that OwnTree subtracts, and the
// last two entries are the hooks through which the collector gets its tree and asks whether a box
// may be entered.
const RZ_Markup_NumberCollector_Class_t kOwnAggregate = {
    {{{RZ_Class(&RZ_Markup_NumberCollector_Class), RZ_Object_Core_QuerySecondary}, offsetof(OwnCollector, aggregate)},
     RZ_Markup_NumberCollector_Interfaces,
     nullptr,
     nullptr},
    OwnTree,
    NotHidden};
// The list ends with a null. Naming the aggregate's class here lets a query on the outer object
// find the number collector interface.
const RZ_Object_Class_t* const kOwnInterfaces[] = {RZ_Class(&kOwnAggregate), nullptr};
// The size covers the whole OwnCollector, so an object made from this class has room for the
// aggregate and the tree pointer behind the core.
const RZ_Object_DynamicClass_t kOwnClass = {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary},
                                             kOwnInterfaces},
                                            sizeof(OwnCollector),
                                            nullptr,
                                            nullptr};

// The new text is handed over to the box and not deleted here, unlike the value texts in the test
// below, which the caller deletes after setting them.
RZ_LMgr_Box_t* Text(const char* s) {
    return reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_TextBox_New(0, xt::NewText(s)));
}

TEST_F(Markup, InputValuesButNeverPasswordsAndNothingBelowARefusedBox) {
    auto* own = static_cast<OwnCollector*>(RZ_Object_New(&kOwnClass));
    ASSERT_NE(own, nullptr);
    RZ_LMgr_ContainerBox_t* root = RZ_LMgr_ContainerBox_New(0);
    RZ_LMgr_ContainerBox_t* hidden = RZ_LMgr_ContainerBox_New(0);
    // Only the container is marked hidden, not the text box inside it. That "secret 999" is
    // missing from the result thus shows that the walk stops at a refused box instead of testing
    // each text alone.
    RZ_LMgr_Box_SetProperty(&hidden->super, RZ_CSS_PROP_VISIBILITY, RZ_CSS_Value_Token(RZ_CSS_KW_HIDDEN));
    RZ_LMgr_ContainerBox_AddChild(hidden, Text("secret 999"));
    fboxtest::Liaison liaison;
    // The entries 1 and 2 match the ids given to the two input boxes below.
    liaison[1].isString = true;
    liaison[2].isString = true;
    RZ_FBox_InputBox_t* input = RZ_FBox_InputBox_New(0, nullptr, fboxtest::Id(1), liaison.get(), 0, nullptr);
    RZ_FBox_InputBox_t* secret = RZ_FBox_PasswordBox_New(0, nullptr, fboxtest::Id(2), liaison.get(), 0, nullptr);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(secret, nullptr);
    RZ_Text_Abstract_t* numberText = xt::NewText("555 1234");
    RZ_Text_Abstract_t* passwordText = xt::NewText("pin 1111");
    RZ_FBox_InputBox_SetValueText(input, numberText);
    RZ_FBox_InputBox_SetValueText(secret, passwordText);
    RZ_Object_Delete(numberText);
    RZ_Object_Delete(passwordText);
    RZ_LMgr_ContainerBox_AddChild(root, reinterpret_cast<RZ_LMgr_Box_t*>(input));
    RZ_LMgr_ContainerBox_AddChild(root, reinterpret_cast<RZ_LMgr_Box_t*>(secret));
    RZ_LMgr_ContainerBox_AddChild(root, &hidden->super);
    RZ_LMgr_ContainerBox_AddChild(root, Text("tel 42"));
    // OwnTree returns this pointer, so it has to be set before anything is collected.
    own->tree = &root->super;
    RZ_Object_t* collector = RZ_Object_QuerySecondary(own, &RZ_HED_INumberCollector_Class);
    ASSERT_NE(collector, nullptr);
    // Values come in tree order, input values and text boxes mixed: the input first, then the text
    // after the skipped password and hidden boxes.
    EXPECT_EQ(Collect(collector), (std::vector<std::string>{"555 1234", "tel 42"}));
    RZ_Object_Delete(root);
    RZ_Object_Delete(own);
}

TEST_F(Markup, TheWmlValidatorChecksItsMask) {
    auto validate = [](RZ_Markup_WmlValidator_t* v, const char* value) {
        RZ_Text_Abstract_t* text = value ? xt::NewText(value) : nullptr;
        const RZ_Status_t status = RZ_ClassOf<RZ_FBox_Validator_Class_t>(v)->validate(&v->super, text);
        if (text) RZ_Object_Delete(text);
        return status;
    };
    RZ_Text_Abstract_t* mask = xt::NewText("NNN");
    RZ_Markup_WmlValidator_t* v = RZ_Markup_WmlValidator_New(mask, 7, 1);
    // The mask goes before the first validation, so the validator must not depend on the caller
    // keeping it.
    RZ_Object_Delete(mask);
    ASSERT_NE(v, nullptr);
    // The 7 passed in does not survive, whereas the 2 given to the second validator below is
    // reported back unchanged.
    EXPECT_EQ(v->requiredMode, 0u);
    EXPECT_EQ(validate(v, "123"), RZ_STAT_SUCCESS);
    EXPECT_EQ(validate(v, "12"), RZ_STAT_FBOX_INVALID_INPUT);
    EXPECT_EQ(validate(v, "12a"), RZ_STAT_FBOX_INVALID_INPUT);
    const RZ_Ucs2* format = nullptr;
    // Starts at a value that is not expected back, so reading 0 shows that getFormat wrote it.
    RZ_Uint32 mode = 9;
    RZ_ClassOf<RZ_FBox_Validator_Class_t>(v)->getFormat(&v->super, &format, &mode);
    EXPECT_EQ(bt::S(format), "NNN");
    EXPECT_EQ(mode, 0u);
    RZ_Object_Delete(v);
    // An ill-formed mask: no format, every value accepted.
    mask = xt::NewText("NN*");
    v = RZ_Markup_WmlValidator_New(mask, 2, 1);
    RZ_Object_Delete(mask);
    RZ_ClassOf<RZ_FBox_Validator_Class_t>(v)->getFormat(&v->super, &format, &mode);
    // The variable still held the first validator's format before the call, so null here proves
    // that getFormat overwrites it.
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(validate(v, "abc"), RZ_STAT_SUCCESS);
    RZ_Object_Delete(v);
}

TEST_F(Markup, FormatMasks) {
    struct Case {
        const char* mask;
        const char* value;
        // With 0 the mask decides about an empty value, so "*N" accepts it; with 2 an empty value
        // is refused even there.
        RZ_Uint32 emptyOk;
        // When true, a value that stops short of the mask passes: "12" is accepted for "NNN".
        bool partial;
        bool accepted;
    };
    // A number before a letter is an upper limit: "3N" takes "1" and "123" but not "1234". In
    // "N2N" one digit is required and up to two may follow. A star takes any count, none included,
    // so "A*a" matches both "H" and "Hello". A backslash makes the next character literal.
    // Ill-formed masks such as "NN*", "0N", "**N" and "NQ" accept whatever is typed.
    const Case cases[] = {
        {"NNN", "123", 0, false, true},  {"NNN", "12", 0, false, false},  {"NNN", "12", 0, true, true},
        {"NNN", "1234", 0, false, false}, {"NNN", "12a", 0, false, false}, {"3N", "1", 0, false, true},
        {"3N", "123", 0, false, true},   {"3N", "1234", 0, false, false}, {"3N", "1a", 0, false, false},
        {"3N", "", 0, false, false},     {"*N", "", 0, false, true},      {"*N", "", 2, false, false},
        {"*N", "0815", 0, false, true},  {"*N", "08x", 0, false, false},  {"A*a", "Hello", 0, false, true},
        {"A*a", "H", 0, false, true},    {"A*a", "hello", 0, false, false}, {"A*a", "H3", 0, false, false},
        {"\\(NNN\\)", "(123)", 0, false, true}, {"\\(NNN\\)", "[123)", 0, false, false},
        {"N2N", "1", 0, false, true},    {"N2N", "123", 0, false, true},  {"N2N", "1234", 0, false, false},
        {"NN*", "", 0, false, true},     {"2N3N", "xyz", 0, false, true}, {"0N", "x", 0, false, true},
        {"**N", "x", 0, false, true},    {"NQ", "x", 0, false, true},     {"", "", 2, false, false},
        {"", "", 0, false, true},        {"A", "1", 0, false, false},     {"A", "-", 0, false, true},
        {"a", "B", 0, false, false},     {"n", "q", 0, false, false},     {"n", "+", 0, false, true},
        {"M", " ", 0, false, true},      {"M", "\t", 0, false, true},     {"M", "\x1B", 0, false, false},
    };
    for (const Case& c : cases) {
        const std::u16string mask = bt::U(c.mask), value = bt::U(c.value);
        EXPECT_EQ(RZ_Wml_ValidateInput(bt::P(value), bt::P(mask), c.emptyOk, c.partial, 0) != 0, c.accepted)
            << c.mask << " / " << c.value;
    }
}

TEST_F(Markup, AnOptionGroupRecordReachesThePanelRewritten) {
    struct Case {
        UI_EVENT_REC record;
        UI_EVENT_REC reaches;
    };
    // For a first value of 67 the second becomes 0x302A, and the third becomes 256 or 0 depending
    // on whether the second was 1 or 0; the old 5 is lost. A record starting with 68 passes
    // through untouched.
    const Case cases[] = {
        {{67, 1, 5, 6, 7}, {67, 0x302A, 256, 6, 7}},
        {{67, 0, 5, 6, 7}, {67, 0x302A, 0, 6, 7}},
        {{68, 1, 5, 6, 7}, {68, 1, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // A disabled panel of the class: the panel's handler takes the
        // record and does nothing with it.
        alignas(Panel) std::uint8_t memory[sizeof(Panel)] = {};
        auto* panel = reinterpret_cast<Panel*>(memory);
        // No constructor runs on the zeroed memory, so the class pointer is set by hand; the
        // message is dispatched through it.
        panel->base.core.cls = &OptGroup_Class.base;
        // A copy, because the handler rewrites the record in place and the table is const.
        UI_EVENT_REC record = c.record;
        ooc_send(panel, PANEL_HANDLE_EVENT, ooc_ptr(&record), 0, 0);
        EXPECT_EQ(record.code, c.reaches.code);
        EXPECT_EQ(record.kind, c.reaches.kind);
        EXPECT_EQ(record.a, c.reaches.a);
        EXPECT_EQ(record.b, c.reaches.b);
    }
    // The class adds no fields to Panel, which is why a bare Panel can serve as its instance
    // above.
    EXPECT_EQ(OptGroup_Class.base.size, sizeof(Panel));
    EXPECT_EQ(OptGroup_Class.base.super, &Panel_Class.base);
}

}  // namespace

// ---- The multipart/form-data body ----

namespace {

// Builds a pair list for the multipart functions and owns all of it: nodes, list, pairs and value
// bytes. Names are not copied, so they must outlive the object; the tests pass literals.
struct Pairs {
    HTTP_List* list = HTTP_List_New();
    std::vector<RZ_FormData_Pair_t*> pairs;
    // Each string lives in its own allocation because the pairs point into its bytes. Held
    // directly in the vector, short strings would move when it grows and leave those pointers
    // dangling.
    std::vector<std::unique_ptr<std::string>> values;
    void Add(const char* name, const std::string& value, bool hasValue = true) {
        values.push_back(std::make_unique<std::string>(value));
        auto* pair = new RZ_FormData_Pair_t{
            const_cast<char*>(name), hasValue ? reinterpret_cast<std::uint8_t*>(values.back()->data()) : nullptr,
            static_cast<std::uint32_t>(value.size())};
        pairs.push_back(pair);
        HTTP_List_Append(list, HTTP_List_NewNode(pair));
    }
    ~Pairs() {
        HTTP_List_IterReset(list);
        for (HTTP_ListNode* node = list->head; node;) {
            // Read before the node is deleted, since the node cannot be followed afterwards.
            HTTP_ListNode* next = node->next;
            HTTP_List_DeleteNode(node);
            node = next;
        }
        HTTP_List_Delete(list);
        for (RZ_FormData_Pair_t* pair : pairs) delete pair;
    }
};

// Copies by length, not up to a zero byte, so UCS-2 bodies compare whole. A null buffer becomes a
// marker text, which makes the comparison fail readably instead of crashing.
std::string BodyOf(HTTP_Buffer* buffer) {
    return buffer ? std::string(reinterpret_cast<const char*>(buffer->data), buffer->length) : "<null>";
}

}  // namespace

TEST_F(Markup, MultipartBodiesLineByLine) {
    {
        Pairs p;
        p.Add("a", "1");
        HTTP_Buffer* body = RZ_Markup_Multipart_createBody(p.list, "XyZ", 106);
        EXPECT_EQ(BodyOf(body), "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n"
                                "Content-Type: text/plain; Charset=UTF-8\r\n\r\n1\r\n--XyZ--\r\n");
        ASSERT_NE(body, nullptr);
        // 7 for the opening boundary line, 42 and 41 for the two headers, 2 for the blank line, 3
        // for the value with its line end and 9 for the closing boundary: 104.
        EXPECT_EQ(body->length, 104u);
        EXPECT_EQ(body->owned, 1);
        EXPECT_EQ(RZ_Markup_Multipart_getBodySize(p.list, "XyZ", 106), 104u);
        RZ_Markup_Multipart_deleteBody(body);
    }
    {
        Pairs none;
        HTTP_Buffer* body = RZ_Markup_Multipart_createBody(none.list, "XyZ", 106);
        // An empty list still yields the closing boundary line, 9 bytes long.
        EXPECT_EQ(BodyOf(body), "--XyZ--\r\n");
        EXPECT_EQ(RZ_Markup_Multipart_getBodySize(none.list, "XyZ", 106), 9u);
        RZ_Markup_Multipart_deleteBody(body);
    }
    // The charsets' names; a big-endian UCS-2 value keeps its zero bytes; the
    // list ends at a pair without a value.
    struct Case {
        std::uint16_t mib;
        const char* label;
    } cases[] = {{3, "US-ASCII"}, {4, "ISO-8859-1"}, {17, "ISO-8859-1"}, {106, "UTF-8"}, {1000, "ISO-10646-UCS-2"}};
    for (const Case& c : cases) {
        Pairs p;
        // The explicit length is needed: built from the literal alone, the string would end at its
        // leading zero byte.
        p.Add("n", std::string("\0x\0y", 4));
        p.Add("stop", "", false);
        // This pair has a value, yet it must not show up in the body, because the pair before it
        // has already ended the list.
        p.Add("after", "z");
        HTTP_Buffer* body = RZ_Markup_Multipart_createBody(p.list, "B", c.mib);
        EXPECT_EQ(BodyOf(body), std::string("--B\r\nContent-Disposition: form-data; name=\"n\"\r\nContent-Type: text/plain; Charset=") +
                                    c.label + "\r\n\r\n" + std::string("\0x\0y", 4) + "\r\n--B--\r\n")
            << c.mib;
        char* name = RZ_Markup_Multipart_getCharsetName(c.mib);
        EXPECT_STREQ(name, c.label);
        // The name is the caller's to release, and it is freed through the address of the pointer,
        // so the comparison has to come first.
        HTTP_Mem_Free(&name);
        RZ_Markup_Multipart_deleteBody(body);
    }
    RZ_Markup_Multipart_deleteBody(nullptr);
    // A null list gives no body at all, in contrast to the empty list above.
    EXPECT_EQ(RZ_Markup_Multipart_createBody(nullptr, nullptr, 106), nullptr);
}
