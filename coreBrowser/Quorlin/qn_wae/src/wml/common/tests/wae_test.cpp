// The WAE user-agent context: registrations, the script-busy check, the
// dialogs, the error texts, the WAP stack tables, the event log and the
// user agent's URL loads through a document root whose loader client
// records what it is asked to load.
#include <gtest/gtest.h>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "rz_wml_scrproxy.h"
#include "rz_hed_contenthandler.h"
#include "rz_hed_documentroot.h"
#include "rz_wae.h"
#include "rz_wmlscript_contenthandler.h"
#include "rzx_ctx_ujx.h"
#include "rzx_nvpair.h"
#include "test_loader_client.h"
#include "wml_test_support.h"

namespace wae_test {

namespace {

using namespace wmlt;

class WaeContext : public WmlTest {};

TEST_F(WaeContext, LifeCycleAndRegistrations) {
    RZ_Wae_Context_t* wae = RZ_Wae_New();
    ASSERT_NE(wae, nullptr);
    EXPECT_EQ(wae->wml, nullptr);
    EXPECT_EQ(wae->evLogApi, nullptr);
    EXPECT_EQ(RZ_Wae_Validate(wae), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wae_SetWml(wae, &interp_), RZ_STAT_SUCCESS);
    EXPECT_EQ(wae->wml, &interp_);
    EXPECT_EQ(RZ_Wae_ClearWml(wae), RZ_STAT_SUCCESS);
    EXPECT_EQ(wae->wml, nullptr);
    // Any address will do, because the setters only store the pointer and the getter returns it.
    // Nothing may log through this context while the int is registered.
    const int table = 0;
    EXPECT_EQ(RZ_Wae_SetEvLogApi(wae, &table), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wae_GetEvLogApi(wae), &table);
    EXPECT_EQ(RZ_Wae_SetErrorApi(wae, &table), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wae_SetLoadProgApi(wae, &table), RZ_STAT_SUCCESS);
    // Starts with non-zero words so that the check sees Init clear them; the OR below is 0 only if
    // both are.
    RZ_Wae_Transaction_t transaction{{7, 8}};
    EXPECT_EQ(RZ_Wml_Transaction_Init(&transaction), RZ_STAT_SUCCESS);
    EXPECT_EQ(transaction.words[0] | transaction.words[1], 0u);

    // Deleting the context resets its current interpreter (the record stays
    // its handler's) and deletes the registered proxy.
    ASSERT_EQ(Set("x", "1"), RZ_STAT_SUCCESS);
    RZ_Wae_SetWml(wae, &interp_);
    // The context takes over the proxy here, so the test does not delete it, unlike the next test,
    // which unregisters its proxy first.
    RZ_Wae_SetScriptProxy(wae, RZ_ScrProxy_New());
    EXPECT_EQ(RZ_Wae_Delete(wae), RZ_STAT_SUCCESS);
    EXPECT_EQ(interp_.var_list, nullptr);
    EXPECT_EQ(interp_.mem_segment_general, RZ_WML_NO_SEGMENT);
    EXPECT_EQ(RZ_Wae_Delete(nullptr), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_Wae_GetScriptProxy(nullptr), nullptr);
}

TEST_F(WaeContext, ScriptBusyOnlyWhileTheRegisteredProxyRuns) {
    // The busy check takes no argument and finds the proxy through this current context, so the
    // fixture's own context is the one to register it with.
    EXPECT_EQ(RZ_Wae_Get(), &wae_);
    EXPECT_EQ(RZ_Wae_CheckScriptBusy(), RZ_STAT_SUCCESS) << "no proxy";
    RZ_ScrProxy_t* proxy = RZ_ScrProxy_New();
    ASSERT_NE(proxy, nullptr);
    RZ_Wae_SetScriptProxy(&wae_, proxy);
    EXPECT_EQ(RZ_Wae_CheckScriptBusy(), RZ_STAT_SUCCESS) << "idle";
    // Set by hand, so the running state is reached without executing a script.
    proxy->state = 2;  // running
    EXPECT_EQ(RZ_Wae_CheckScriptBusy(), RZ_STAT_WML_SCRIPT_BUSY);
    // Only unregisters: the proxy still has its running state and is still the test's to delete,
    // yet the check no longer sees it.
    RZ_Wae_ClearScriptProxy(&wae_);
    EXPECT_EQ(RZ_Wae_CheckScriptBusy(), RZ_STAT_SUCCESS);
    RZ_ScrProxy_Delete(proxy);
}

TEST_F(WaeContext, DeckVersionAndDialogsWithoutATable) {
    RZ_Uint8 version = 0;
    EXPECT_EQ(RZ_Wae_GetDeckVersion(&interp_, &version), RZ_STAT_FAILURE) << "no decoder";
    EXPECT_EQ(RZ_Wae_GetDeckVersion(nullptr, &version), RZ_STAT_FAILURE);
    ASSERT_NE(LoadCompiled("<wml><card><p>v</p></card></wml>"), nullptr);
    EXPECT_EQ(RZ_Wae_GetDeckVersion(&interp_, &version), RZ_STAT_SUCCESS);
    EXPECT_EQ(version, 3);

    // A missing table has a status of its own, and a null context, as in the third call, is
    // answered in the same way.
    EXPECT_EQ(RZ_Wae_DialogPrompt(&wae_, nullptr, nullptr, nullptr), RZ_STAT_WML_NO_DIALOG_TABLE);
    EXPECT_EQ(RZ_Wae_DialogListSelect(&wae_, nullptr, nullptr, nullptr), RZ_STAT_WML_NO_DIALOG_TABLE);
    EXPECT_EQ(RZ_Wae_DialogInputPrompt(nullptr, nullptr, nullptr, nullptr), RZ_STAT_WML_NO_DIALOG_TABLE);
    // Lambdas without captures convert to the plain function pointers the table needs; a static
    // can be used in them without being captured.
    static int calls = 0;
    const RZ_Wae_GenDlgApi_t table = {
        [](void*, void*, RZ_Wae_DialogCallback_f) { return ++calls, RZ_STAT_FAILURE; },
        [](void*, void*, RZ_Wae_DialogCallback_f) { return calls += 10, RZ_STAT_FAILURE; },
        [](void*, void*, RZ_Wae_DialogCallback_f) { return calls += 100, RZ_STAT_FAILURE; }};
    wae_.genDlgApi = &table;
    // The table's entries all return failure, but the wrappers report success: they say that an
    // entry was called, not how it ended.
    EXPECT_EQ(RZ_Wae_DialogListSelect(&wae_, nullptr, nullptr, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wae_DialogPrompt(&wae_, nullptr, nullptr, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wae_DialogInputPrompt(&wae_, nullptr, nullptr, nullptr), RZ_STAT_SUCCESS);
    // The entries add 1, 10 and 100, so three calls that sum to 111 mean each entry ran once.
    EXPECT_EQ(calls, 111);
    // The table is local to this test while the context belongs to the fixture, so the pointer
    // must be cleared before returning.
    wae_.genDlgApi = nullptr;
}

TEST_F(WaeContext, ErrorTextIds) {
    struct Case {
        RZ_Int32 code;
        RZ_Uint16 text;
    };
    // Codes without the top bit and codes with it are looked up separately: 1 gives 3096, while
    // 0x80000001 gives 0.
    const Case cases[] = {
        {static_cast<RZ_Int32>(0x80000000u), 0},  // no error
        {10, 3083},  {17, 3084},  {143, 3084}, {26, 3075},  {29, 3090}, {142, 3088},
        {144, 3088}, {148, 3201}, {145, 3096}, {0, 3096},   {1, 3096},
        // Loader errors: the Java UI helpers' table, without the top bit.
        {RZ_Wae_MakeLoaderError(0x12, 0x34, 0x10000000), 0x0C07},
        {static_cast<RZ_Int32>(0x80000001u), 0},
        {static_cast<RZ_Int32>(0x80000002u), 0x0C0B},
        {static_cast<RZ_Int32>(0x80000046u), 0x04D0},
    };
    for (const Case& c : cases) EXPECT_EQ(RZ_Wae_GetErrorTextId(c.code), c.text) << c.code;
    // HTTP statuses: the low 16 bits.
    EXPECT_EQ(RZ_Wae_GetHttpStatusTextId(0x80000000u | 404), 0x0C09);
    // A bare status works like one with the top bit set: 0x80000000 with 404 is 0x80000194, whose
    // low half is 0x0194, again 404.
    EXPECT_EQ(RZ_Wae_GetHttpStatusTextId(500), 0x0C11);
    EXPECT_EQ(RZ_Wae_GetHttpStatusTextId(200), 0x0C19);

    // The parts are packed as top bit, kind, class and byte: 0x80000000, 0x30000000, 0xAB shifted
    // by 8 and 0xCD together give 0xB000ABCD.
    const RZ_Int32 code = RZ_Wae_MakeLoaderError(0xAB, 0xCD, 0x30000000);
    EXPECT_EQ(static_cast<RZ_Uint32>(code), 0xB000ABCDu);
    RZ_Uint8 errorClass = 0, byte = 0;
    RZ_Uint32 kind = 0;
    RZ_Wae_SplitLoaderError(code, &errorClass, &byte, &kind);
    EXPECT_EQ(errorClass, 0xAB);
    EXPECT_EQ(byte, 0xCD);
    // The kind comes back without the top bit that packing added: 0xB0000000 becomes 0x30000000.
    EXPECT_EQ(kind, 0x30000000u);
}

TEST_F(WaeContext, WapStackErrorTables) {
    const RZ_Ucs2* text = nullptr;
    // A known pair returns its text id and leaves the pointer null. An unknown pair returns 0 and
    // points to a message built from the bytes, so callers have to look at both results.
    EXPECT_EQ(RZ_Wae_GetErrorIndText(0x21, 0xE1, &text), 3078);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(RZ_Wae_GetErrorIndText(0x80, 0x02, &text), 3074);
    EXPECT_EQ(RZ_Wae_GetErrorIndText(0x42, 0x81, &text), 3094) << "any first byte";
    // Differs from the first lookup only in the second byte, E2 instead of E1, and that is enough
    // to miss.
    EXPECT_EQ(RZ_Wae_GetErrorIndText(0x21, 0xE2, &text), 0);
    EXPECT_EQ(S(text), "Unknown Error Ind (x21, xE2)");
    EXPECT_EQ(RZ_Wae_GetAbortText(0x01, 0x0A, &text), 0);
    EXPECT_EQ(S(text), "Unknown abort (x01, x0A)");
    EXPECT_EQ(RZ_Wae_GetHttpErrorText(0x44, &text), 3081);
    EXPECT_EQ(RZ_Wae_GetHttpErrorText(0x4E, &text), 3075);
    EXPECT_EQ(RZ_Wae_GetHttpErrorText(0x45, &text), 0);
    EXPECT_EQ(S(text), "Unknown HTTP error (x45)");
    // A third byte of 0 leaves the first two to decide. With 7 the same pair is no longer found,
    // and the message still names just the first two bytes.
    EXPECT_EQ(RZ_Wae_GetIcmpText(0x03, 0x00, 0, &text), 3089);
    EXPECT_EQ(RZ_Wae_GetIcmpText(0x03, 0x00, 0x07, &text), 0) << "a third byte given must match";
    EXPECT_EQ(S(text), "Unknown ICMP/WCMP (x03, x00)");
}

TEST_F(WaeContext, EventLogCallsTheEntryOfTheEventWithItsArguments) {
    const std::u16string url = U("http://h.test/");
    // The event passes its text as a machine word holding the address, so the string must stay
    // alive during the call.
    RZ_EvLog_Log(RecordingEventLog(), 5, reinterpret_cast<RZ_Word>(P(url)));
    RZ_EvLog_Log(nullptr, 3);  // the WAE context's table
    RZ_EvLog_Log(nullptr, 2, RZ_Word{1}, RZ_Word{2}, RZ_Word{3});
    RZ_EvLog_Log(nullptr, 0);
    // Events 0 and 13 add no line to the expected three.
    RZ_EvLog_Log(nullptr, 13, RZ_Word{1});
    EXPECT_EQ(EventLines(), (std::vector<std::string>{"5 http://h.test/", "3", "2 1 2 3"}));
    // Empty entries and no table log nothing.
    const RZ_EvLog_Table_t empty = {};
    RZ_EvLog_Log(&empty, 9, RZ_Word{0}, RZ_Word{0});
    wae_.evLogApi = nullptr;
    RZ_EvLog_Log(nullptr, 9, RZ_Word{0}, RZ_Word{0});
    // Still the three lines from before, so neither of the last two calls was recorded.
    EXPECT_EQ(EventLines().size(), 3u);
}

// The user agent's loads, started at a document root whose loader hands
// them to a recording client.
class WmlUrlLoad : public WmlTest {
protected:
    // The base fixture comes first, then the root, whose loader the client is attached to, then
    // the handler, which is created with the root's node.
    void SetUp() override {
        WmlTest::SetUp();
        root_ = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
        ASSERT_NE(root_, nullptr);
        client_ = ht::UseTestLoaderClient(root_->loader);
        ASSERT_NE(client_, nullptr);
        handler_ = static_cast<RZ_HED_ContentHandler_t*>(
            RZ_Object_New(&RZ_HED_ContentHandler_Class, static_cast<RZ_HED_DocumentNode_t*>(&root_->super)));
        ASSERT_NE(handler_, nullptr);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the handler goes before the root it was made on. The null
        // checks matter because TearDown also runs after an assertion in SetUp has failed and left
        // later members unset.
        if (handler_) RZ_Object_Delete(handler_);
        if (root_) RZ_Object_Delete(root_);
        WmlTest::TearDown();
    }
    RZ_HED_DocumentRoot_t* root_ = nullptr;
    // Not deleted in TearDown; the fixture only borrows it.
    ht::TestLoaderClient* client_ = nullptr;
    RZ_HED_ContentHandler_t* handler_ = nullptr;
};

// Builds a list in two passes over the same pairs: the first adds up the sizes, then the storage
// is allocated once, and the second fills it. Both passes must see the same pairs. The iterator is
// rewound at the end so that a reader begins with the first pair. The caller deletes the list.
RZ_NVPair_t* Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    RZ_NVPair_t* list = RZ_NVPair_New();
    for (const auto& [n, v] : pairs) RZ_NVPair_CalSize(list, P(U(n)), P(U(v)));
    RZ_NVPair_AllocStorage(list);
    for (const auto& [n, v] : pairs) RZ_NVPair_Add(list, P(U(n)), P(U(v)));
    RZ_NVPair_ResetIter(list);
    return list;
}

TEST_F(WmlUrlLoad, PostFieldsBecomeTheQueryOfAGet) {
    RZ_NVPair_t* fields = Pairs({{"a", "1"}, {"b", "2"}});
    const std::u16string url = U("http://h.test/d.wml");
    EXPECT_EQ(RZ_Wml_UrlLoad(handler_, P(url), fields, 1), RZ_STAT_SUCCESS);
    // The load does not take over the fields. They can go before the recorded URL is read, since
    // the query has already been built from them.
    RZ_NVPair_Delete(fields);
    const std::vector<ht::TestLoad> loads = ht::Started(root_->loader);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].url, "http://h.test/d.wml?a=1&b=2");
    EXPECT_EQ(loads[0].reason, 5);
    // Method 0 is the GET here; the form test below expects 1 for a POST.
    EXPECT_EQ(loads[0].method, 0);
    EXPECT_EQ(loads[0].cacheMode, 1u);
    // The key is simply the address of the script handler's class record, which makes it unique
    // without a separate number.
    EXPECT_EQ(RZ_Wml_ScriptChildKey(), reinterpret_cast<RZ_Word>(&RZ_WmlScript_ContentHandler_Class));
}

TEST_F(WmlUrlLoad, AnEmptyFieldListLoadsTheUrlAsItIs) {
    RZ_NVPair_t* none = RZ_NVPair_New();
    const std::u16string url = U("http://h.test/e.wml");
    EXPECT_EQ(RZ_Wml_UrlLoad(handler_, P(url), none, 0), RZ_STAT_SUCCESS);
    RZ_NVPair_Delete(none);
    const std::vector<ht::TestLoad> loads = ht::Started(root_->loader);
    ASSERT_EQ(loads.size(), 1u);
    // No question mark is added when there are no fields, even though a list was passed.
    EXPECT_EQ(loads[0].url, "http://h.test/e.wml");
}

TEST_F(WmlUrlLoad, FormLoadPostsTheFields) {
    RZ_NVPair_t* fields = Pairs({{"a", "1"}, {"b", "x y"}});
    const std::u16string url = U("http://h.test/form");
    // The third value is the method, 1 for POST. The fields travel in the request itself, so the
    // URL is expected back unchanged.
    RZ_Wml_FormLoadRequest_t form{handler_, P(url), 1, nullptr, nullptr, nullptr, fields, nullptr, 0};
    EXPECT_EQ(RZ_Wml_FormLoad(&form), RZ_STAT_SUCCESS);
    RZ_NVPair_Delete(fields);
    const std::vector<ht::TestLoad> loads = ht::Started(root_->loader);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].url, "http://h.test/form");
    EXPECT_EQ(loads[0].method, 1) << "POST";
    EXPECT_EQ(loads[0].reason, 5);
}

TEST_F(WmlUrlLoad, FormLoadOfAGetAppendsTheFields) {
    RZ_NVPair_t* fields = Pairs({{"a", "1"}, {"b", "x y"}});
    const std::u16string url = U("http://h.test/get");
    RZ_Wml_FormLoadRequest_t form{handler_, P(url), 0, nullptr, nullptr, nullptr, fields, nullptr, 0};
    EXPECT_EQ(RZ_Wml_FormLoad(&form), RZ_STAT_SUCCESS);
    RZ_NVPair_Delete(fields);
    const std::vector<ht::TestLoad> loads = ht::Started(root_->loader);
    ASSERT_EQ(loads.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // It stops after "b=x" and leaves open how the space in "x y" is written.
    EXPECT_EQ(loads[0].url.rfind("http://h.test/get?a=1&b=x", 0), 0u) << loads[0].url;
    EXPECT_EQ(loads[0].method, 0);
}

TEST_F(WmlUrlLoad, HistoryPrevLoadOnOneEntryStartsNothing) {
    EXPECT_EQ(RZ_Wml_HistoryPrevLoad(handler_), RZ_STAT_FAILURE) << "no entry";
    RZ_HED_HistoryStack_t* stack = RZ_HED_DocumentRoot_GetHistoryStack(&root_->super);
    for (const char* url : {"http://h.test/1", "http://h.test/2"}) {
        const std::u16string text = U(url);
        RZ_Text_Abstract_t* t = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(P(text)), text.size(), RZ_TEXT_TERMINATED);
        RZ_HED_HistoryEntry_t* entry =
            RZ_HED_HistoryEntry_New(RZ_HED_UrlRequest_New(t, 0, nullptr, nullptr, 0, 0), RZ_HED_UrlResponse_New(t));
        // The test drops its text as soon as request and response are made. The entry must still
        // know its URL later, when the load of the first page is checked.
        RZ_Object_Delete(t);
        ASSERT_EQ(RZ_HED_HistoryStack_PushEntry(stack, entry), RZ_STAT_SUCCESS);
        // With a single entry there is nothing to go back to, so the call must fail without asking
        // the loader for anything.
        if (std::string(url) == "http://h.test/1") {
            EXPECT_EQ(RZ_Wml_HistoryPrevLoad(handler_), RZ_STAT_FAILURE) << "one entry";
            EXPECT_TRUE(ht::Started(root_->loader).empty());
        }
    }
    // The second push made entry 1 current, so going back loads entry 0. The load carries reason 6
    // and cache mode 2, where the URL load above has 5 and 1.
    EXPECT_EQ(RZ_Wml_HistoryPrevLoad(handler_), RZ_STAT_SUCCESS);
    const std::vector<ht::TestLoad> loads = ht::Started(root_->loader);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].url, "http://h.test/1");
    EXPECT_EQ(loads[0].reason, 6);
    EXPECT_EQ(loads[0].cacheMode, 2u);
    // The stack has already moved to the earlier entry, although the recording client has only
    // noted the request.
    EXPECT_EQ(stack->currentIndex, 0);
}

}  // namespace

}  // namespace wae_test
