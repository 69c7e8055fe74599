/*
 * Drives form controls with arbitrary page bytes and verifies the requests that come out. Run
 * opens a page, initializes it and builds its boxes, then Exercise calls the liaison slots for
 * each control it visits. Submitting leaves requests at the document root, and Check reads them
 * back afterwards, picking one of three format readers by method and content type. A request that
 * fails its reader aborts the process, which is how a fuzzer learns of it.
 */
#include "forms_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "http_list.h"
#include "rz_hed_header.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_xhtml_formliaison.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "xhtml_fuzz_page.h"

namespace {

using xhtml_fuzz::Url;

// The result is plain ASCII with one byte for each UCS-2 unit: a unit of 0x80 or above becomes a
// question mark. The buffer is freed only when the call says that it was made for the caller.
std::string Utf8(RZ_Text_Abstract_t* text) {
    std::string out;
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* chars = RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count,
                                                    &mustFree);
    for (RZ_Text_Length_t i = 0; chars && i < count; ++i) out += chars[i] < 0x80 ? static_cast<char>(chars[i]) : '?';
    if (mustFree) RZ_Mem_Free(chars);
    return out;
}

bool Hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// name=value pairs joined by "&", every other byte an unreserved one or a
// %XX escape.
bool ReadsAsPairs(const std::string& text) {
    // Empty text stands for no pairs at all and passes.
    if (text.empty()) return true;
    std::size_t start = 0;
    // The comparison includes the end so that a trailing separator is caught: "a=1&" leaves start
    // at 4, equal to the size, and the empty last pair is refused. For "a=1" start becomes 4 with
    // a size of 3 and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos || eq == 0) return false;
        for (std::size_t i = 0; i < pair.size(); ++i) {
            const char c = pair[i];
            // Only the first equals sign is the separator; a second one, as in "a=b=c", falls
            // through to the refusal below.
            if (i == eq) continue;
            if (c == '%') {
                // An escape needs both digits inside the same pair: in "a=%41" the percent sign is
                // at 2 and the last digit at 4, just below the size of 5.
                if (i + 2 >= pair.size() || !Hex(pair[i + 1]) || !Hex(pair[i + 2])) return false;
                i += 2;
            } else if (c == '=' || c == '&' || static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

// Printable ASCII without blanks, every "%" starting an escape.
bool ReadsAsEscaped(const std::string& url) {
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c < 0x21 || c > 0x7E) return false;
        // The two digits need not be skipped, as they are printable and pass the range test on
        // their own turn.
        if (c == '%' && (i + 2 >= url.size() || !Hex(url[i + 1]) || !Hex(url[i + 2]))) return false;
    }
    return true;
}

// "--" boundary CR LF parts, each with its disposition, then "--" boundary "--" CR LF.
bool ReadsAsMultipart(const std::string& body, const std::string& contentType) {
    const std::string key = "boundary=";
    const std::size_t at = contentType.find(key);
    if (at == std::string::npos) return false;
    // The boundary is taken to be everything up to the end of the string, so the caller must have
    // stripped the line ending and no parameter may follow it.
    const std::string boundary = contentType.substr(at + key.size());
    const std::string close = "--" + boundary + "--\r\n";
    // The size test also protects the subtractions below, which are unsigned and would wrap for a
    // body shorter than the closing line.
    if (body.size() < close.size() || body.compare(body.size() - close.size(), close.size(), close) != 0) return false;
    const std::string open = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"";
    std::size_t pos = 0;
    while (pos < body.size() - close.size()) {
        if (body.compare(pos, open.size(), open) != 0) return false;
        const std::size_t next = body.find("\r\n--" + boundary, pos + open.size());
        if (next == std::string::npos) return false;
        // Skips only the CR LF, so that pos stands on the dashes of the next delimiter. After the
        // last part that is the closing line, where the loop ends; a body that is nothing but the
        // closing line passes with no parts.
        pos = next + 2;
    }
    return pos == body.size() - close.size();
}

// Counts over all inputs and both character sets, and is raised before the verdict.
std::size_t g_checked = 0;

void Check(RZ_HED_UrlRequest_t* request) {
    ++g_checked;
    const std::string url = Utf8(RZ_HED_UrlRequest_GetUrl(request));
    // The Content-Type line as the request carries it.
    HTTP_Headers* list = nullptr;
    if (request->header) RZ_HED_Header_GetHeaderList(request->header, &list);
    const HTTP_Buffer* line = list ? HTTP_Headers_Find(list, "Content-Type") : nullptr;
    std::string contentType = line ? std::string(reinterpret_cast<const char*>(line->data), line->length) : "";
    // Cuts off the header name. Without a colon find returns npos, adding 1 wraps to 0, and
    // nothing is erased.
    if (line) contentType.erase(0, contentType.find(':') + 1);
    while (!contentType.empty() && contentType.front() == ' ') contentType.erase(0, 1);
    while (!contentType.empty() && (contentType.back() == '\r' || contentType.back() == '\n')) contentType.pop_back();
    std::string body;
    if (request->body) body.assign(reinterpret_cast<const char*>(request->body->data), request->body->length);
    bool ok = true;
    // For method 0 only the URL is examined. Otherwise the content type selects the reader, and a
    // request without one is read as pairs.
    if (RZ_HED_UrlRequest_GetMethod(request) == 0) {
        // The action's own query may come first; the escaped pairs follow it.
        ok = ReadsAsEscaped(url);
    } else if (contentType.rfind("multipart/form-data", 0) == 0) {
        ok = ReadsAsMultipart(body, contentType);
    } else {
        ok = ReadsAsPairs(body);
    }
    if (!ok) std::abort();
}

void Exercise(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node) {
    RZ_FBox_FormLiaison_t* l = &liaison->super;
    const RZ_FBox_FormLiaison_Class_t* slots = RZ_FBox_FormLiaison_ClassOf(l);
    slots->initStringValue(l, node, 8);
    // The value holds characters that have a meaning in the formats being checked. Left unescaped
    // in a pair body, the percent sign followed by a quotation mark would already be refused.
    RZ_Text_Abstract_t* text = Url("x&y=z%\"\r\n");
    // The liaison takes the text over only on success; after a failure it is still ours to delete.
    if (text && slots->setStringValue(l, node, text) != RZ_STAT_SUCCESS) RZ_Object_Delete(text);
    slots->validateStringValue(l, node, nullptr);
    RZ_Text_Abstract_t* value = nullptr;
    // Only for an option is the returned text the caller's to delete; for other kinds it is left
    // alone.
    if (slots->getStringValue(l, node, &value) == RZ_STAT_SUCCESS && value &&
        RZ_XHTML_FormLiaison_GetControlKind(liaison, node) == RZ_XHTML_CONTROL_OPTION)
        RZ_Object_Delete(value);
    const RZ_Uint8 on = 1;
    slots->setBoolValue(l, node, &on);
    slots->toggleBoolValue(l, node);
    RZ_Uint8 state = 0;
    slots->getBoolValue(l, node, &state);
    slots->isMultiple(l, node);
    slots->isInitiallySelected(l, node);
    slots->getInitialBoolValue(l, node);
    slots->initBoolValue(l, node);
    slots->submit(l, node);
}

void Run(const std::uint8_t* data, std::size_t size, RZ_Uint16 charset) {
    const xhtml_fuzz::Page page = xhtml_fuzz::PageOpen("http://fuzz.test/dir/form.html", data, size, charset);
    if (!page.root) return;
    RZ_HED_DocumentRoot_t* root = page.root;
    RZ_XHTML_ContentHandler_t* handler = page.handler;
    RZ_HED_UrlResponse_t* response = page.response;
    RZ_HED_DocumentNode_t* node = &handler->super.super.super;
    RZ_LMgr_Box_t* tree = nullptr;
    // The order matters: the control set is looked at only after the page has been initialized and
    // its boxes built.
    if (RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->initialize(node, response) == RZ_STAT_SUCCESS &&
        RZ_HED_DocumentNode_CallGetBoxTree(node, &tree) == RZ_STAT_SUCCESS &&
        handler->controlSet) {
        auto* set = reinterpret_cast<RZ_XHTML_ControlSet_t*>(handler->controlSet);
        const RZ_Uint16 count = RZ_XHTML_ControlSet_GetCount(set);
        std::vector<RZ_XHTML_FormLiaison_t*> forms;
        // The cap of 64 controls bounds the time that one input can take.
        for (RZ_Uint16 i = 0; i < count && i < 64; ++i) {
            RZ_DOM_Node_t* control = RZ_XHTML_ControlSet_GetNode(set, i);
            auto* liaison = reinterpret_cast<RZ_XHTML_FormLiaison_t*>(RZ_XHTML_ContentHandler_GetFormLiaison(handler, control));
            if (!liaison) continue;
            Exercise(liaison, control);
            // Controls can share a liaison, so each one is kept once: three controls of one form
            // are exercised three times but add a single entry.
            bool seen = false;
            for (RZ_XHTML_FormLiaison_t* f : forms) seen = seen || f == liaison;
            if (!seen) forms.push_back(liaison);
        }
        for (RZ_XHTML_FormLiaison_t* liaison : forms) {
            const RZ_FBox_FormLiaison_Class_t* slots = RZ_FBox_FormLiaison_ClassOf(&liaison->super);
            // Submits without a control, first with the values left by Exercise and then again
            // after the reset.
            slots->submit(&liaison->super, nullptr);
            slots->reset(&liaison->super);
            slots->submit(&liaison->super, nullptr);
        }
        // The requests must be read before the root is deleted below.
        for (const hr::RootLoad& load : hr::Loads(root)) Check(load.request);
        if (root->pendingRequest) Check(root->pendingRequest);
    }
    RZ_Object_Delete(root);
}

}  // namespace

void xhtml_forms_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Bytes from 0x80 up decode differently in the two character sets, so one input gives two
    // different pages.
    Run(data, size, 4);
    Run(data, size, 106);
}

std::size_t xhtml_forms_fuzz_checked() { return g_checked; }
