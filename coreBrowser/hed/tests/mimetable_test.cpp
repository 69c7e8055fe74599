// The MIME table: the first row of a code decides, only page handlers take
// top-level responses, and codes without a row find no handler.
#include <gtest/gtest.h>

#include <cstdarg>

#include "BrowserMimeTable.h"
#include "rz_imagech_contenthandler.h"
#include "rz_vcontent_ujxvcontenthandler.h"
#include "rz_wae.h"
#include "rz_wml1x_contenthandler.h"
#include "rzx_ctx_ujx.h"
#include "rz_wmlscript_contenthandler.h"
#include "hed_test_support.h"
#include "rz_hed_mimetable.h"
#include "rz_xhtml_contenthandler.h"

namespace mimetable_test {

namespace {

// Stands in for a real content handler. The node base must stay the first member, because the
// object is built and passed around as a document node and cast back to Handler to read the
// request it was constructed with.
struct Handler {
    RZ_HED_DocumentNode_t super;
    RZ_HED_UrlRequest_t* request;
};

// The base constructor runs first because it takes its own arguments from the shared list; the
// next one left is the request, passed as a word. Reading it earlier would pick up a base argument
// instead.
RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_DocumentNode_Construct(object, args);
    reinterpret_cast<Handler*>(object)->request = reinterpret_cast<RZ_HED_UrlRequest_t*>(va_arg(*args, RZ_Word));
    return status;
}
// Fails construction without touching the object or the arguments, so a row can match and still
// yield no handler.
RZ_Status_t Refuse(RZ_Object_t*, va_list*) { return RZ_STAT_OUT_OF_MEMORY; }
// Clears the out parameter before failing, so a caller never sees a stale tree pointer.
RZ_Status_t NoTree(RZ_HED_DocumentNode_t*, RZ_LMgr_Box_t** tree) {
    *tree = nullptr;
    return RZ_STAT_FAILURE;
}
RZ_Status_t Done(RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

// Builds a class that keeps the base node's behaviour except for construction, the tree and the
// Done slot. The instance size is that of Handler, not of the base; otherwise Construct would
// write the request past the end of the object.
#define HANDLER_CLASS(name, construct)                                                                      \
    const RZ_HED_DocumentNode_Class_t name = {                                                              \
        {{{RZ_Class(&RZ_HED_DocumentNode_Class), RZ_Object_Core_QuerySecondary}, nullptr}, sizeof(Handler), \
         construct, nullptr},                                                                               \
        RZ_HED_DocumentNode_Cancel, RZ_HED_DocumentNode_AttachChild, RZ_HED_DocumentNode_Initialize,       \
        RZ_HED_DocumentNode_NodeChanged, NoTree, RZ_HED_DocumentNode_HandleEvent,                          \
        RZ_HED_DocumentNode_HandleError, RZ_HED_DocumentNode_Suspend, RZ_HED_DocumentNode_Resume, Done,    \
        RZ_HED_DocumentNode_ProcessingComplete}
// The first three classes behave alike and differ only in address, which is how the tests tell
// which row was chosen.
HANDLER_CLASS(kPage, Construct);
HANDLER_CLASS(kImage, Construct);
HANDLER_CLASS(kScript, Construct);
HANDLER_CLASS(kBroken, Refuse);

// Code 0x02 has two rows on purpose: the page row comes first and hides the script row. The 0x40
// row is marked top-level, so a top-level request gets as far as the failing constructor.
const RZ_HED_MimeRow_t kRows[] = {{0x21, &kImage, 0}, {0x20, &kImage, 0}, {0x02, &kPage, 1}, {0x08, &kPage, 1},
                                  {0x15, &kScript, 0}, {0x02, &kScript, 0}, {0x40, &kBroken, 1}};
const RZ_HED_MimeTable_Class_t kTableClass = {
    {RZ_Class(&RZ_HED_MimeTable_Class), RZ_Object_Core_QuerySecondary},
    RZ_HED_MimeTable_FindHandler,
    sizeof kRows / sizeof kRows[0],
    kRows,
    nullptr};
// The table object holds nothing but its class pointer; the rows and their count live in the
// class.
const RZ_Object_t kTable = {RZ_Class(&kTableClass)};

class HedMimeTable : public bt::BrowserLeakTest {};

TEST_F(HedMimeTable, TopLevelResponsesFindOnlyPageHandlers) {
    struct Case {
        RZ_Uint16 code;
        RZ_Uint8 reason;
        const RZ_HED_DocumentNode_Class_t* expected;  // null: none
    };
    // Reasons 1 and 2 are top-level loads, 7 an embedded one. For example, 0x15 with reason 1
    // matches the script row, whose top-level mark is 0, so the result is null; with reason 7 the
    // same row gives kScript.
    const Case cases[] = {
        {0x20, 1, nullptr},  // a top-level PNG goes to the dispatcher
        {0x20, 7, &kImage},  // an embedded one gets an image handler
        {0x21, 7, &kImage},
        {0x02, 1, &kPage},
        {0x02, 7, &kPage},  // the first row of a code decides
        {0x08, 2, &kPage},
        {0x15, 1, nullptr},  // a top-level script
        {0x15, 7, &kScript},
        {0x03, 7, nullptr},  // text/plain has no row
        {0x03, 1, nullptr},
        {0x40, 1, nullptr},  // the handler cannot be made
    };
    for (const Case& c : cases) {
        RZ_Text_Abstract_t* url = ht::NewText("http://h/x");
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, c.reason, 0);
        RZ_Object_Delete(url);
        RZ_HED_DocumentNode_t* handler = RZ_HED_MimeTable_GetContentHandler(&kTable, nullptr, c.code, request);
        if (c.expected) {
            ASSERT_NE(handler, nullptr) << c.code << " reason " << int(c.reason);
            EXPECT_EQ(handler->core.objClass, RZ_Class(c.expected)) << c.code;
            // The cast holds because each class in kRows that can be constructed has the size of
            // Handler. It also proves that the request reached the constructor in the expected
            // argument position.
            EXPECT_EQ(reinterpret_cast<Handler*>(handler)->request, request);
        } else {
            EXPECT_EQ(handler, nullptr) << c.code << " reason " << int(c.reason);
        }
        // Also reached with null when no handler was expected. The handler goes before the request
        // because it still holds a plain pointer to it.
        RZ_Object_Delete(handler);
        RZ_Object_Delete(request);
    }
}

// The browser's own table: its rows in lookup order, the pages (XHTML and
// HTML, WML decks) the only handlers of top-level responses; a WML deck and
// an embedded vCard get their handlers.
TEST_F(HedMimeTable, TheBrowsersTableInItsOrder) {
    // Rows store a pointer to the node class, which sits at a different depth in each handler
    // class, so every expected pointer is taken at that level to compare by address.
    const auto* image = &RZ_ImageCH_ContentHandler_Class.node;
    const auto* xhtml = reinterpret_cast<const RZ_HED_DocumentNode_Class_t*>(&RZ_XHTML_ContentHandler_Class);
    const auto* wml = &RZ_Wml1x_ContentHandler_Class.composite.handler.node;
    const auto* script = &RZ_WmlScript_ContentHandler_Class.node;
    const auto* vcontent = &RZ_VContent_UJXVContentHandler_Class.node;
    const RZ_HED_MimeRow_t expected[] = {
        {0x21, image, 0}, {0x1D, image, 0},  {0x1E, image, 0},  {0x20, image, 0},    {0x3C, xhtml, 1},
        {0x3B, xhtml, 1}, {0x45, xhtml, 1},  {0x29, xhtml, 1},  {0x02, xhtml, 1},    {0x08, wml, 1},
        {0x14, wml, 1},   {0x15, script, 0}, {0x07, vcontent, 0}, {0x06, vcontent, 0}};
    // Stops the test on a different count, since the loop below indexes the browser's rows by the
    // length of the expected list.
    ASSERT_EQ(RZ_Browser_MimeTable_Class.rowCount, sizeof expected / sizeof expected[0]);
    for (std::size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        const RZ_HED_MimeRow_t& row = RZ_Browser_MimeTable_Class.rows[i];
        EXPECT_EQ(row.contentType, expected[i].contentType) << i;
        EXPECT_EQ(row.handlerClass, expected[i].handlerClass) << i;
        EXPECT_EQ(row.topLevel, expected[i].topLevel) << i;
    }
    struct Case {
        RZ_Uint16 code;
        RZ_Uint8 reason;
        const RZ_HED_DocumentNode_Class_t* expected;  // null: none
    };
    // The vCard code 0x07 appears with both reasons: its row has top-level mark 0, so reason 7
    // finds the handler and reason 1 finds none.
    const Case cases[] = {{0x08, 1, wml}, {0x14, 2, wml}, {0x07, 7, vcontent}, {0x07, 1, nullptr}, {0x06, 1, nullptr}};
    // A WML handler becomes the WAE context's current interpreter.
    RZ_Wae_Context_t wae{};
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, &wae);
    // Taken once the context is set, so that what the setup leaves in place counts as part of the
    // baseline and not as a leak of the cases.
    TakeBaseline();
    for (const Case& c : cases) {
        RZ_Text_Abstract_t* url = ht::NewText("http://h/x");
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, c.reason, 0);
        RZ_Object_Delete(url);
        RZ_HED_DocumentNode_t* handler =
            RZ_HED_MimeTable_GetContentHandler(&RZ_Browser_MimeTable, nullptr, c.code, request);
        if (c.expected) {
            ASSERT_NE(handler, nullptr) << c.code << " reason " << int(c.reason);
            EXPECT_EQ(handler->core.objClass, RZ_Class(c.expected)) << c.code;
        } else {
            EXPECT_EQ(handler, nullptr) << c.code << " reason " << int(c.reason);
        }
        RZ_Object_Delete(handler);
        RZ_Object_Delete(request);
    }
    // The context is a local of this test, so the pointer must be withdrawn before it goes out of
    // scope.
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
}

}  // namespace

}  // namespace mimetable_test

#undef HANDLER_CLASS
