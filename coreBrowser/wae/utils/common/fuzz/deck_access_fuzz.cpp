// libFuzzer target: the access check and the meta scan of a loaded deck.
// The input holds the deck's URL, the previous page's URL and the access
// element's domain and path, then meta attribute values (split at bytes
// 0x01; an empty domain or path is left out). The deck is written as WML
// text, converted to WBXML by the browser's converter and read through the
// WML decoder; the previous page is the entry before the deck's on a
// document root's history. The result must be one of the check's answers
// and every string read must be given back.
#include <cstdlib>
#include <string>
#include <vector>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "SimBrowserManager.h"
#include "browser_fuzz_support.h"
#include "rz_cxml_string.h"
#include "rz_hed_contenthandler.h"
#include "rz_hed_documentroot.h"
#include "rz_htmlp_parser.h"
#include "rz_htmlp_towbxml.h"
#include "rz_text.h"
#include "rz_wbxml_dictionary.h"
#include "rz_wml_decoder.h"
#include "rz_wml_interp.h"
#include "rzx_mem_ujx.h"
#include "rzx_wml_access.h"

namespace {

const RZ_Wml_DisplayApi_t kDisplay = {};
const RZ_Wml_TimerApi_t kTimer = {};
const RZ_Wml_Api_t kApi = {&kDisplay, &kTimer};

// The text as an attribute value: markup characters left out.
std::string Value(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '"' && c != '<' && c != '>' && c != '&' && c != '$') out += c;
    return out;
}

void Push(RZ_HED_HistoryStack_t* stack, const std::string& url) {
    const std::u16string units(url.begin(), url.end());
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<char16_t*>(units.c_str()),
                                                static_cast<RZ_Text_Length_t>(units.size()), RZ_TEXT_TERMINATED);
    if (!text) return;
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, 0, 0);
    RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(text);
    RZ_Object_Delete(text);
    if (!request || !response) {
        if (request) RZ_Object_Delete(request);
        if (response) RZ_Object_Delete(response);
        return;
    }
    RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryEntry_New(request, response);
    if (entry && RZ_HED_HistoryStack_PushEntry(stack, entry) != RZ_STAT_SUCCESS) {
        RZ_HED_HistoryEntry_Reserve(entry);
        RZ_HED_HistoryEntry_Release(entry);
    }
}

}  // namespace

// What stays for the process: the phone's browser, which the document root
// tells of its history, and the dictionaries.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    browser_fuzz::Start();
    SimBrowserManagerGet()->AddBrowser(0);
    RZ_WBXML_Dictionary_registerBrowserDictionaries();
    return 0;
}

namespace {

// A document root and its page for one input.
struct Page {
    RZ_HED_DocumentRoot_t* root = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
    RZ_HED_ContentHandler_t* handler =
        root ? static_cast<RZ_HED_ContentHandler_t*>(
                   RZ_Object_New(&RZ_HED_ContentHandler_Class, static_cast<RZ_HED_DocumentNode_t*>(&root->super)))
             : nullptr;
    ~Page() {
        if (handler) RZ_Object_Delete(handler);
        if (root) RZ_Object_Delete(root);
    }
};

// One input on a document root and page of its own.
void RunOne(const std::uint8_t* data, std::size_t size) {
    Page page;
    RZ_HED_DocumentRoot_t* root = page.root;
    RZ_HED_ContentHandler_t* handler = page.handler;
    if (!root || !handler) return;
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0x01) {
            fields.emplace_back();
        } else {
            fields.back() += static_cast<char>(data[i] ? data[i] : ' ');
        }
    }
    fields.resize(std::max<std::size_t>(fields.size(), 4));
    std::string head = "<access";
    if (!fields[2].empty()) head += " domain=\"" + Value(fields[2]) + "\"";
    if (!fields[3].empty()) head += " path=\"" + Value(fields[3]) + "\"";
    head += "/>";
    const char* const kMetaAttributes[] = {"http-equiv", "name", "content", "scheme"};
    for (std::size_t i = 4; i < fields.size(); i += 4) {
        head += "<meta";
        for (std::size_t k = 0; k < 4 && i + k < fields.size(); ++k)
            if (!fields[i + k].empty()) head += std::string(" ") + kMetaAttributes[k] + "=\"" + Value(fields[i + k]) + "\"";
        head += "/>";
    }
    std::string text = "<wml><head>" + head + "</head><card id=\"c\"><p>x</p></card></wml>";

    const std::uint32_t before = browser_fuzz::LiveBlocks();
    RZ_Buffer input{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(text.size()),
                    reinterpret_cast<std::uint8_t*>(text.data())};
    RZ_Buffer* wbxml = nullptr;
    RZ_Uint32 line = 0;
    if (RZ_HTMLP_ToWbxml(&input, RZ_CHARSET_UTF_8, &wbxml, &line, RZ_WML_PUBLIC_ID_13, RZ_HTMLP_WML_ELEMENT_COUNT,
                         RZ_HTMLP_WmlElements) != RZ_STAT_SUCCESS ||
        !wbxml) {
        if (browser_fuzz::LiveBlocks() != before) std::abort();
        return;
    }
    RZ_Wml_Interp_t interp{};
    interp.mem_segment_general = RZ_WML_NO_SEGMENT;
    interp.mem_segment_card = RZ_WML_NO_SEGMENT;
    if (RZ_Wml_Init(&interp, &kApi, handler, RZ_WML_TASK_GO) != RZ_STAT_SUCCESS) std::abort();
    interp.decoder = RZ_Wml_Decoder_New();
    if (!interp.decoder) std::abort();
    // Text the converter took may still make no deck (a string that is no
    // UTF-8, say): refused as a bad deck, and nothing of it stays.
    if (RZ_Wml_Decoder_SetDeck(interp.decoder, wbxml, RZ_CHARSET_UTF_8, 1) != RZ_STAT_SUCCESS) {
        RZ_Wml_Reset(&interp);
        return;
    }
    RZ_HED_HistoryStack_t* stack = RZ_HED_DocumentRoot_GetHistoryStack(&root->super);
    if (!fields[1].empty()) Push(stack, fields[1]);
    Push(stack, fields[0].empty() ? std::string("x") : fields[0]);

    const std::u16string deck = browser_fuzz::Units(reinterpret_cast<const std::uint8_t*>(fields[0].data()),
                                                    fields[0].size());
    const RZ_Status_t status = RZ_Wml_CheckDeckAccess(&interp, browser_fuzz::P(deck));
    if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE && status != RZ_STAT_OUT_OF_MEMORY &&
        status != RZ_STAT_BAD_URL)
        std::abort();
    if (RZ_Wml_ScanDeckMeta(&interp) != RZ_STAT_SUCCESS) std::abort();
    RZ_Wml_Reset(&interp);
    RZ_HED_HistoryStack_DeleteAll(stack);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size > 2048) return 0;
    const std::uint32_t outside = browser_fuzz::LiveBlocks();
    RunOne(data, size);
    // The first input makes the tables that stay (memory segments).
    static bool first = true;
    if (!first && browser_fuzz::LiveBlocks() != outside) std::abort();
    first = false;
    return 0;
}
