// Test helpers of the CSS engine: sheets held as bytes, a listener that
// records the grammar's events, documents converted from page text and
// parsed by the markup library with the elements found by path, boxes whose
// property lists are dumped as text, and a content handler under a
// document root whose change reports are counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "root_test_support.h"
#include "rz_hed_domhelper.h"
#include "cxml_test_support.h"
#include "rz_css_parser.h"
#include "rz_css_processor.h"
#include "rz_dom.h"
#include "rz_lmgr.h"
#include "test_loader_client.h"

namespace ct {

using Bytes = std::vector<std::uint8_t>;

// Text as bytes of an encoding (UCS-2 in the machine's order unless
// `bigEndian`), with a NUL at the end when asked.
Bytes Encode(const std::string& utf8, std::uint32_t encoding, bool nul = false, bool bigEndian = false);
inline Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A reader or parser over bytes that outlive it.
struct Reader {
    explicit Reader(const std::string& text, std::uint32_t encoding = 4) : bytes(Ascii(text)) { Init(encoding); }
    explicit Reader(Bytes b, std::uint32_t encoding) : bytes(std::move(b)) { Init(encoding); }
    void Init(std::uint32_t encoding);
    std::string Token(const RZ_CSS_Token_t& token) const;  // its text decoded, as UTF-8
    Bytes bytes;
    RZ_CSS_Reader_t reader{};
};
struct Parser {
    explicit Parser(const std::string& text, std::uint32_t encoding = 4) : bytes(Ascii(text)) { Init(encoding); }
    explicit Parser(Bytes b, std::uint32_t encoding) : bytes(std::move(b)) { Init(encoding); }
    ~Parser() { RZ_Object_Terminate(&parser); }
    void Init(std::uint32_t encoding);
    std::string Token(const RZ_CSS_Token_t& token) const;
    Bytes bytes;
    RZ_CSS_TextParser_t parser{};
};

// A token's text decoded as UTF-8 ("<null>" when it does not decode).
std::string TokenText(const RZ_CSS_Token_t& token, std::uint32_t encoding);
std::string Utf8(const RZ_Ucs2* text);

// Records "selector <text> | <element> | <specificity>" and "import <url>".
struct Recorder {
    RZ_CSS_EventListener_t super;
    std::vector<std::string>* events;
};
extern const RZ_CSS_EventListener_Class_t kRecorderClass;
// The events of a whole sheet.
std::vector<std::string> ParseEvents(const std::string& sheet, RZ_Status_t* status = nullptr);
// The selector's text from its start to the "," or "{" that ends it, white
// space runs folded.
std::string SelectorText(const RZ_Uint8* start, const RZ_Uint8* end, std::uint32_t encoding);

// A parsed page: its DOM and its elements in document order.
class Page {
public:
    explicit Page(const std::string& html);
    ~Page();
    RZ_DOM_Node_t* document() const { return document_; }
    // The n-th element (0-based) with the tag name in document order.
    RZ_DOM_Node_t* Element(const std::string& name, int index = 0) const;
    // Every element in document order.
    std::vector<RZ_DOM_Node_t*> Elements() const;
    static std::string Name(RZ_DOM_Node_t* element);
    // The element's text children joined (the text of a style element).
    static std::string Text(RZ_DOM_Node_t* element);

private:
    std::string text_;
    RZ_DOM_DocumentHandle handle_{};
    RZ_DOM_Node_t* document_ = nullptr;
};

// The XHTML helper: entities of the XHTML entity set replaced.
RZ_HED_DomHelper_t* Helper();

// A box's own properties, "token=type:value" in token order (colours in
// hex, floats with one decimal, objects by their text or "image").
std::string Dump(RZ_LMgr_Box_t* box);
RZ_LMgr_Box_t* NewBox(RZ_LMgr_Box_t* parent = nullptr);  // a container box appended to the parent

// A document root with a content handler of its own under it, whose
// node-changed reports are counted; the handler's request URL resolves
// relative URLs.
struct TestHandler {
    RZ_HED_ContentHandler_t super;
    int changes;
};
extern const RZ_HED_ContentHandler_Class_t kTestHandlerClass;
struct Document {
    explicit Document(const std::string& url = "http://example.test/dir/page.html");
    ~Document();
    RZ_HED_Loader_t* loader() const { return root->loader; }
    // The running load of a URL (UTF-8), 0 when none.
    RZ_Uint16 Load(const std::string& url) const;
    // The content type as text and as its WSP code.
    RZ_Status_t Answer(const std::string& url, const std::string& body, const std::string& contentType = "text/css",
                       RZ_Uint32 statusCode = 0x20, RZ_Uint16 contentTypeCode = 61);
    RZ_HED_DocumentRoot_t* root = nullptr;
    TestHandler* handler = nullptr;
    RZ_CSS_Processor_t* processor = nullptr;  // owned
    ht::TestLoaderClient* client = nullptr;   // the root's loader's
};

// The browser test with the dictionaries registered.
class CssTest : public cxt::MarkupTest {};

}  // namespace ct
