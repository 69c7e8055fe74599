/*
 * Turns WML text into WBXML, feeds decks to a document root through the test loader, and reads the
 * resulting state back as plain strings that tests can compare. SetUp puts the dictionaries, the
 * host bridge and the WAE context in place before it makes the root, and TearDown takes them away
 * in an order that keeps the context alive until the root is gone. Between the two, Open starts a
 * load, AnswerLast answers it and Page picks up the handler it produced. The lines of HostReports
 * are shared by the whole process, so SetUp clears them for each test.
 */
#include "wml1x_test_support.h"

#include "rz_htmlp_parser.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include "SimHostBridge.h"
#include "root_test_support.h"
#include "rz_hed_context.h"
#include "rz_htmlp_towbxml.h"
#include "rzx_buffer.h"
#include "rz_lmgr_container.h"
#include "rz_lmgr_image.h"
#include "rz_lmgr_text.h"
#include "rz_system_timer_ujx.h"
#include "rz_wbxml_dictionary.h"
#include "rz_wml1x_display.h"
#include "rz_wml_decoder.h"
#include "rz_wml_interp.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace w1t {

std::string WmlDocument(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" "
           "\"http://www.wapforum.org/DTD/wml13.dtd\">\n" +
           body;
}

std::string Compile(const std::string& wml) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/wml1x_testXXXXXX";
    if (!mkdtemp(folder)) return "";
    const std::string in = std::string(folder) + "/deck.wml";
    const std::string out = std::string(folder) + "/deck.wmlc";
    {
        // The inner block closes the stream, which flushes the deck to disk before the tool reads
        // it.
        std::ofstream file(in, std::ios::binary);
        file << wml;
    }
    const std::string command = "xml2wbxml -k -v 1.3 -o " + out + " " + in + " >/dev/null 2>&1";
    std::string bytes;
    // A missing tool also gives a nonzero result here, so the caller gets an empty string just as
    // for a deck the tool refuses.
    if (std::system(command.c_str()) == 0) {
        std::ifstream file(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Both files go before the folder, because rmdir only removes an empty one. Removing an output
    // that was never written does no harm.
    std::remove(in.c_str());
    std::remove(out.c_str());
    ::rmdir(folder);
    return bytes;
}

std::string Convert(const std::string& wml) {
    std::string text = wml;
    // The buffer borrows the storage of text, a writable copy of the constant argument, so text
    // has to live until the converter returns.
    RZ_Buffer input{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(text.size()),
                    reinterpret_cast<std::uint8_t*>(text.data())};
    RZ_Buffer* out = nullptr;
    RZ_Uint32 line = 0;
    if (RZ_HTMLP_ToWbxml(&input, 106, &out, &line, RZ_WML_PUBLIC_ID_13, RZ_HTMLP_WML_ELEMENT_COUNT, RZ_HTMLP_WmlElements) != RZ_STAT_SUCCESS ||
        !out)
        return "";
    // The length is given because WBXML can hold zero bytes, which would end a plain C string
    // early. The bytes are copied before the converter's buffer is freed.
    std::string bytes(reinterpret_cast<const char*>(out->data), out->length);
    RZ_Buffer_Free(out);
    return bytes;
}

RZ_Text_Abstract_t* NewText(const std::string& utf8) {
    const std::u16string u = bt::U(utf8);
    // RZ_TEXT_COPY is needed because u is a local string that is gone once this function returns.
    return RZ_Text_UCS2_New(const_cast<char16_t*>(u.c_str()), u.size(), RZ_TEXT_COPY);
}

std::string Utf8(const RZ_Ucs2* text) { return text ? bt::S(text) : "-"; }

std::string TextUtf8(RZ_Text_Abstract_t* text) {
    if (!text) return "-";
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* chars =
        RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    const std::string out = chars ? bt::S(chars) : "-";
    if (mustFree) RZ_Mem_Free(chars);
    return out;
}

std::string Var(RZ_Wml_Interp_t* interp, const char* name) {
    RZ_Ucs2* value = nullptr;
    const RZ_Status_t got = RZ_Wml_GetVar(interp, bt::P(bt::U(name)), &value);
    // A variable set to the empty text also reads "-", so a test cannot tell it from an unset one
    // through this function. The value is freed on the failure path too, which is why it starts as
    // null.
    const std::string out = got == RZ_STAT_SUCCESS && value && *value ? bt::S(value) : "-";
    RZ_Mem_Free(value);
    return out;
}

void SetVar(RZ_Wml_Interp_t* interp, const char* name, const char* value) {
    // The converted strings are temporaries that live to the end of this statement, so they last
    // through the call.
    RZ_Wml_SetVar(interp, bt::P(bt::U(name)), bt::P(bt::U(value)));
}

std::string CardName(RZ_Wml_Interp_t* interp) {
    RZ_Ucs2* name = nullptr;
    // The order of the tests matters: the interpreter and its decoder are checked before the
    // decoder is asked. A failed read and a missing name both give "-".
    if (!interp || !interp->decoder || RZ_Wml_Decoder_GetCardName(interp->decoder, &name) != RZ_STAT_SUCCESS ||
        !name) {
        RZ_Mem_Free(name);
        return "-";
    }
    const std::string out = bt::S(name);
    RZ_Mem_Free(name);
    return out;
}

std::vector<std::string> ContextVars(RZ_HED_Context_t* context) {
    std::vector<std::string> out;
    if (!context) return out;
    for (RZ_Uint32 i = 0; i < RZ_HED_Context_GetCount(context); ++i) {
        RZ_HED_Variable_t* v = RZ_HED_Context_GetVariableAt(context, i);
        // A variable without value storage prints as "n=" and not as "n=-", which is what Utf8
        // alone would make of the null.
        out.push_back(Utf8(static_cast<const RZ_Ucs2*>(v->name.storage)) + "=" +
                      (v->value.storage ? Utf8(static_cast<const RZ_Ucs2*>(v->value.storage)) : ""));
    }
    return out;
}

namespace {

// The first class that matches names the line. The parent's line is pushed before the children are
// visited, which gives the pre-order that BoxWalk promises.
void Walk(RZ_LMgr_Box_t* box, std::vector<std::string>& out) {
    std::string line;
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ImageBox_Class)) {
        line = "image";
    } else if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_TextBox_Class)) {
        line = "text " + TextUtf8(RZ_LMgr_AbstractTextBox_GetText(reinterpret_cast<RZ_LMgr_AbstractTextBox_t*>(box)));
    } else if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) {
        line = "container";
    } else {
        line = "box";
    }
    RZ_Int32 id = -1;
    // A box without the element id property keeps just its class name, so "container" and
    // "container 3" are different results.
    if (RZ_LMgr_Box_GetPropertyValue(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer, &id) ==
        RZ_STAT_SUCCESS)
        line += " " + std::to_string(id);
    out.push_back(line);
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return;
    auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container); ++i)
        Walk(RZ_LMgr_ContainerBox_GetChild(container, i), out);
}

}  // namespace

std::vector<std::string> BoxWalk(RZ_LMgr_Box_t* tree) {
    std::vector<std::string> out;
    if (tree) Walk(tree, out);
    return out;
}

namespace {

// A document listener that answers every report with 1 (and calls an error
// report's callback), so that the root tells the page when its loads end.
RZ_Status_t Nothing(RZ_Object_t*, RZ_HED_DocumentRoot_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t LoadComplete(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint16, RZ_Uint32) { return RZ_STAT_SUCCESS; }
RZ_Status_t LoadingState(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint8) { return RZ_STAT_SUCCESS; }
RZ_Status_t Report(RZ_Object_t*, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass, RZ_Uint32 errorCode,
                   RZ_HED_ErrorCallback_f callback) {
    return callback ? callback(root, errorClass, errorCode) : RZ_STAT_SUCCESS;
}
RZ_Status_t Fragment(RZ_Object_t*, RZ_LMgr_Box_t*, RZ_Text_Abstract_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t Notify(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Int32) { return RZ_STAT_SUCCESS; }
RZ_Status_t Cookies(RZ_Object_t*, RZ_Word) { return RZ_STAT_SUCCESS; }
// The functions are matched to the listener's slots by position alone. Nothing fills both the
// first and the third slot, so an entry moved or left out would shift those after it.
const RZ_HED_IDocumentListener_Class_t kListenerClass = {
    {{RZ_Class(&RZ_HED_IDocumentListener_Class), RZ_Object_Core_QuerySecondary}, 0},
    Nothing, LoadComplete, Nothing, LoadingState, Report, Fragment, Notify, Cookies};
// One listener serves the roots of all tests. It keeps no state, so there is nothing to reset
// between them.
RZ_Object_t g_listener = {RZ_Class(&kListenerClass)};

// The host bridge: the WML context reports become lines.
int QueuePush(SimHostCallback callback, SimHostRecord* record) {
    if (callback == SimHostCallback::ContextVariablesCleared) HostReports().push_back("host cleared");
    if (callback == SimHostCallback::ContextVariableChanged) {
        // The record has this type only for a changed variable, so the cast stays inside the
        // check.
        const auto* change = static_cast<const SimContextVarRecord*>(record);
        HostReports().push_back("host changed " + change->name + "=" + change->value);
    }
    // The record belongs to this function, so it is deleted for every kind of callback, also for
    // those that leave no line. It must come after the lines above have read it.
    delete record;
    return 0;
}

}  // namespace

std::vector<std::string>& HostReports() {
    static std::vector<std::string> lines;
    return lines;
}

void Wml1xTest::SetUp() {
    bt::BrowserTest::SetUp();
    RZ_WBXML_Dictionary_registerBrowserDictionaries();
    HostReports().clear();
    // Static, so that the registered address stays valid after SetUp returns. It is SimHost's
    // bridge with only queuePush replaced; the other entries keep working as they were.
    static const SimHostBridge bridge = [] {
        SimHostBridge b = SimHost();
        b.queuePush = QueuePush;
        return b;
    }();
    SimHostBridgeRegister(&bridge);
    RZ_System_UJXTimer_ResetForTest();
    RZ_System_UJXTimer_SetNoFrameworkForTest(true);
    wae_ = RZ_Wae_New();
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, wae_);
    RZ_HED_AppServices_Calls().clear();
    root_ = hr::NewRoot();
    // When this fails, the test body is skipped but TearDown still runs, which is why TearDown
    // checks root_ for null.
    ASSERT_NE(root_, nullptr);
    RZ_HED_DocumentRoot_SetDocumentListener(root_, &g_listener);
}

// The root is deleted while the WAE context is still in the table, so whatever the root owns can
// still find it. The table entry is then cleared before the context itself is freed, which leaves
// no stale pointer behind.
void Wml1xTest::TearDown() {
    if (root_) {
        hr::DropLoads(root_);
        RZ_Object_Delete(root_);
        root_ = nullptr;
    }
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
    RZ_Wae_Delete(wae_);
    RZ_System_UJXTimer_SetNoFrameworkForTest(false);
    SimHostBridgeRegister(nullptr);
    bt::BrowserTest::TearDown();
}

// With two loads running, the second in the list is answered and the first stays running. With
// none, nothing is sent and RZ_STAT_NOT_FOUND comes back.
RZ_Status_t Wml1xTest::AnswerLast(const std::string& body, RZ_Uint16 contentType,
                                  const std::string& contentTypeText) {
    const std::vector<ht::LoaderLoad> loads = ht::Running(root_->loader);
    if (loads.empty()) return RZ_STAT_NOT_FOUND;
    ht::LoaderAnswer answer;
    answer.body = body;
    answer.contentType = contentType;
    answer.contentTypeText = contentTypeText;
    return ht::Answer(root_->loader, loads.back().transactionId, answer);
}

RZ_Wml1x_ContentHandler_t* Wml1xTest::Open(const std::string& url, const std::string& body, RZ_Uint16 contentType,
                                          RZ_Uint8 reason) {
    RZ_Text_Abstract_t* text = NewText(url);
    const RZ_Status_t started = RZ_HED_DocumentRoot_StartLoad(root_, &root_->super, text, reason, 0);
    // The text stays the caller's after StartLoad, so it is deleted here whether or not the load
    // started.
    RZ_Object_Delete(text);
    if (started != RZ_STAT_SUCCESS) return nullptr;
    AnswerLast(body, contentType, contentType == kWmlc ? "application/vnd.wap.wmlc" : "text/vnd.wap.wml");
    // Page reads what the root holds now. If the answer brought no new page, that can be the
    // handler of an earlier Open, so a non-null result alone does not prove that this deck was
    // loaded.
    return Page();
}

RZ_Wml1x_ContentHandler_t* Wml1xTest::Page() {
    RZ_HED_DocumentNode_t* child = root_->childNode;
    // The class is checked before the cast because the root's child may be a page of another kind,
    // which gives null.
    return RZ_Object_IsInstanceOf(child, &RZ_Wml1x_ContentHandler_Class)
               ? reinterpret_cast<RZ_Wml1x_ContentHandler_t*>(child)
               : nullptr;
}

RZ_HED_Context_t* Wml1xTest::Context(RZ_Uint8 id) {
    return static_cast<RZ_HED_Context_t*>(RZ_HED_DocumentRoot_GetContext(root_, id));
}

}  // namespace w1t
