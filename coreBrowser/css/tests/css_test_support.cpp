/*
 * Feeds sheets, pages and boxes to the CSS engine and turns what comes back into strings and
 * counters that a test can compare with literals. Sheet text goes through a parser with a
 * recording listener, whose callbacks cut out each selector with a second reader and append one
 * line per event. Page text becomes a DOM tree that lives as long as its Page object. A Document
 * builds a root, a handler and a processor in that order, and takes them down in reverse because
 * the later ones point at the earlier. Most failures are reported with EXPECT, so execution
 * carries on after them.
 */
#include "rz_xhtml_entityset.h"
#include "css_test_support.h"

#include <cstring>
#include <sstream>

#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_htmlp_parser.h"
#include "rz_lmgr_container.h"
#include "rz_text.h"
#include "rzx_mem_ujx.h"

namespace ct {

// Encoding 1000 writes two bytes per UTF-16 unit, encoding 4 one byte, and other values pass the
// UTF-8 bytes through unchanged. For U+00E9 that gives E9 00 (or 00 E9 with bigEndian), E9, and C3
// A9. bigEndian has no effect outside encoding 1000.
Bytes Encode(const std::string& utf8, std::uint32_t encoding, bool nul, bool bigEndian) {
    Bytes out;
    if (encoding == 1000) {
        const std::u16string wide = bt::U(utf8);
        for (char16_t c : wide) {
            const auto high = static_cast<std::uint8_t>(c >> 8), low = static_cast<std::uint8_t>(c & 0xFF);
            if (bigEndian) {
                out.push_back(high);
                out.push_back(low);
            } else {
                out.push_back(low);
                out.push_back(high);
            }
        }
        // The terminator is as wide as a character, hence two zero bytes here and one in the other
        // encodings.
        if (nul) out.insert(out.end(), {0, 0});
        return out;
    }
    if (encoding == 4) {
        // The cast keeps the low eight bits, so only characters up to U+00FF survive: U+20AC would
        // come out as AC.
        for (char16_t c : bt::U(utf8)) out.push_back(static_cast<std::uint8_t>(c));
    } else {
        out.assign(utf8.begin(), utf8.end());
    }
    if (nul) out.push_back(0);
    return out;
}

std::string Utf8(const RZ_Ucs2* text) { return bt::S(text); }

// The decoded string is allocated for the caller, so it is copied and freed here. A null result
// becomes visible text, which makes a comparison fail with a readable message.
std::string TokenText(const RZ_CSS_Token_t& token, std::uint32_t encoding) {
    RZ_Ucs2* text = RZ_CSS_Token_GetString(&token, encoding);
    if (!text) return "<null>";
    std::string out = Utf8(text);
    RZ_Mem_Free(text);
    return out;
}

// The reader works on the storage of bytes itself, so that vector must not be resized or replaced
// afterwards. The length counts a terminator if the vector holds one.
void Reader::Init(std::uint32_t encoding) {
    EXPECT_EQ(RZ_CSS_Reader_Initialize(&reader, bytes.data(), static_cast<RZ_Uint32>(bytes.size()), encoding),
              RZ_STAT_SUCCESS);
}
std::string Reader::Token(const RZ_CSS_Token_t& token) const { return TokenText(token, reader.encoding); }

void Parser::Init(std::uint32_t encoding) {
    EXPECT_EQ(RZ_CSS_TextParser_Initialize(&parser, bytes.data(), static_cast<RZ_Uint32>(bytes.size()), encoding),
              RZ_STAT_SUCCESS);
}
std::string Parser::Token(const RZ_CSS_Token_t& token) const { return TokenText(token, parser.reader.encoding); }

std::string SelectorText(const RZ_Uint8* start, const RZ_Uint8* end, std::uint32_t encoding) {
    // Read tokens through a reader up to the "," or "{" that ends the
    // selector, so that strings and escapes are passed over whole.
    RZ_CSS_Reader_t reader{};
    RZ_CSS_Reader_Initialize(&reader, const_cast<RZ_Uint8*>(start), static_cast<RZ_Uint32>(end - start), encoding);
    std::string text;
    bool blank = false;
    for (;;) {
        // Noted before the token is fetched, so that the slice from here to the reader's later
        // position covers the token's whole source text.
        const RZ_Uint32 at = reader.position;
        RZ_CSS_Token_t token{};
        const RZ_Uint8 kind = RZ_CSS_Reader_GetNextToken(&reader, &token);
        if (kind == RZ_CSS_TOKEN_EOF || kind == RZ_CSS_TOKEN_COMMA || kind == RZ_CSS_TOKEN_LBRACE) break;
        // A blank is only remembered here and written before the next token. Leading and trailing
        // space therefore vanish and runs shrink to one: "  a   b ," gives "a b".
        if (kind == RZ_CSS_TOKEN_SPACE) {
            blank = true;
            continue;
        }
        // A delimiter can be reported without the reader having moved. One character is then
        // consumed by hand, otherwise the loop would meet the same delimiter forever.
        if (kind == RZ_CSS_TOKEN_DELIM && reader.position == at) {
            RZ_Ucs2 c = 0;
            RZ_CSS_Reader_ReadChar(&reader, &c);
            token.storage = const_cast<RZ_Uint8*>(start) + at;
            // For names, minus signs and digits the first call only tells the kind; ReadName then
            // moves the reader past the whole name, so the slice below does not stop short.
            token.length = reader.position - at;
        } else if (kind == RZ_CSS_TOKEN_NAME || kind == RZ_CSS_TOKEN_MINUS || kind == RZ_CSS_TOKEN_DIGIT) {
            RZ_CSS_Reader_ReadName(&reader, &token);
        }
        if (blank && !text.empty()) text += ' ';
        blank = false;
        // A string is written from its decoded token with double quotes put around it, while other
        // tokens are written as the source slice starting at "at".
        if (kind == RZ_CSS_TOKEN_STRING)
            text += "\"" + TokenText(token, encoding) + "\"";
        else
            text += TokenText(RZ_CSS_Token_t{const_cast<RZ_Uint8*>(start) + at, reader.position - at, 0}, encoding);
    }
    return text;
}

namespace {

// The cast from listener to Recorder holds because super is the first member. The text arrives
// without a length, so strlen needs a zero byte after the sheet, which ParseEvents supplies.
RZ_Status_t RecordSelector(RZ_CSS_EventListener_t* listener, RZ_Uint8* selectorText, const RZ_CSS_Token_t* element,
                           RZ_Uint32 specificity) {
    auto* recorder = reinterpret_cast<Recorder*>(listener);
    // The text runs to the buffer's end at most; the reader stops it at the
    // selector's end.
    const RZ_Uint8* end = selectorText + std::strlen(reinterpret_cast<const char*>(selectorText));
    // A selector without an element token is logged with "-" in the middle field, so that the line
    // keeps its three parts.
    recorder->events->push_back("selector " + SelectorText(selectorText, end, listener->encoding) + " | " +
                                (RZ_CSS_Token_IsEmpty(element) ? "-" : TokenText(*element, listener->encoding)) +
                                " | " + std::to_string(specificity));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RecordImport(RZ_CSS_EventListener_t* listener, const RZ_CSS_Token_t* url) {
    auto* recorder = reinterpret_cast<Recorder*>(listener);
    recorder->events->push_back("import " + TokenText(*url, listener->encoding));
    return RZ_STAT_SUCCESS;
}

}  // namespace

// The initializer is positional, so the callbacks must stay in the order of the listener class.
// Only selectors and imports leave a line; the other three slots do nothing. The instance size is
// that of Recorder, not of its base.
const RZ_CSS_EventListener_Class_t kRecorderClass = {
    {{{RZ_Class(&RZ_CSS_EventListener_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(Recorder),
     nullptr,
     nullptr},
    RZ_CSS_EventListener_Nothing,
    RZ_CSS_EventListener_Nothing,
    RecordSelector,
    RecordImport,
    RZ_CSS_EventListener_Nothing};

// The recorder lives on the stack and writes into the local vector through a pointer, so it must
// not be used after this call. Passing null for status drops the parse result.
std::vector<std::string> ParseEvents(const std::string& sheet, RZ_Status_t* status) {
    std::vector<std::string> events;
    Recorder recorder{};
    RZ_Object_Initialize(&kRecorderClass, &recorder);
    recorder.events = &events;
    // A terminated copy, so that a recorded selector's text can be measured.
    Bytes terminated = Ascii(sheet);
    terminated.push_back(0);
    RZ_CSS_TextParser_t parser{};
    // The length is that of the sheet without the added zero byte: the terminator is there for
    // strlen in RecordSelector and is not part of the parsed input.
    RZ_CSS_TextParser_Initialize(&parser, terminated.data(), static_cast<RZ_Uint32>(sheet.size()), 4);
    const RZ_Status_t result = RZ_CSS_TextParser_Parse(&parser, &recorder.super);
    RZ_Object_Terminate(&parser);
    RZ_Object_Terminate(&recorder);
    if (status) *status = result;
    return events;
}

// ---- Pages ----

Page::Page(const std::string& html) : text_(html) {
    // The tree is built from the member copy of the text, since the call wants a writable buffer.
    // A failed build leaves document_ null; Elements then returns an empty list.
    document_ = RZ_DOM_DocumentNode_BuildHtmlTree(&handle_, reinterpret_cast<RZ_Uint8*>(text_.data()),
                                                  static_cast<RZ_Uint32>(text_.size()), 0x37,
                                                  RZ_HTMLP_XHTML_ELEMENT_COUNT, RZ_HTMLP_XhtmlElements, false);
    EXPECT_NE(document_, nullptr) << html;
}

// Releasing the handle frees the tree, so node pointers obtained from this page must not be used
// after it is gone.
Page::~Page() { RZ_DOM_DocumentNode_ReleaseHandle(&handle_); }

std::vector<RZ_DOM_Node_t*> Page::Elements() const {
    std::vector<RZ_DOM_Node_t*> out;
    if (!document_) return out;
    // Pre-order.
    std::function<void(RZ_DOM_Node_t*)> walk = [&](RZ_DOM_Node_t* node) {
        // Nodes other than elements are skipped together with whatever is below them. An element
        // is added before its children are visited, which gives document order; the document node
        // itself is not in the list.
        for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(node); child; child = RZ_DOM_Node_getNextSibling(child)) {
            if (RZ_DOM_Node_getNodeType(child) != RZ_DOM_ELEMENT_NODE) continue;
            out.push_back(child);
            walk(child);
        }
    };
    walk(document_);
    return out;
}

// The name comes in the document's own encoding, so that encoding is looked up from the element's
// owner document. A failure yields "?", which matches no real tag name.
std::string Page::Name(RZ_DOM_Node_t* element) {
    RZ_String_t name{};
    if (RZ_DOM_ElementNode_getTagName(element, &name) != RZ_STAT_SUCCESS) return "?";
    const std::string out = cxt::Utf8(name, RZ_DOM_DocumentNode_getCharacterEncoding(RZ_DOM_Node_getOwnerDocument(element)));
    RZ_String_deleteStorage(&name);
    return out;
}

// Only direct text children count: for <p>a<b>c</b>d</p> the p element gives "ad". A child whose
// value cannot be read adds nothing, but its string storage is still deleted.
std::string Page::Text(RZ_DOM_Node_t* element) {
    std::string out;
    const RZ_Uint32 encoding = RZ_DOM_DocumentNode_getCharacterEncoding(RZ_DOM_Node_getOwnerDocument(element));
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(element); child; child = RZ_DOM_Node_getNextSibling(child)) {
        if (RZ_DOM_Node_getNodeType(child) != RZ_DOM_TEXT_NODE) continue;
        RZ_String_t value{};
        if (RZ_DOM_TextNode_getValue(child, &value) == RZ_STAT_SUCCESS) out += cxt::Utf8(value, encoding);
        RZ_String_deleteStorage(&value);
    }
    return out;
}

RZ_DOM_Node_t* Page::Element(const std::string& name, int index) const {
    // The index drops only on a name match, because && skips the second test otherwise.
    // Element("p", 1) passes the first p, taking the index to 0, and returns the second. Without a
    // match the test is marked failed and the caller gets null.
    for (RZ_DOM_Node_t* element : Elements())
        if (Name(element) == name && index-- == 0) return element;
    ADD_FAILURE() << "no element " << name;
    return nullptr;
}

RZ_HED_DomHelper_t* Helper() {
    // One static instance is shared by all callers, so a change made to it would carry over into
    // later tests.
    static RZ_HED_DomHelper_t helper{&RZ_XHTML_EntitySet, nullptr, 1};
    return &helper;
}

// ---- Boxes ----

std::string Dump(RZ_LMgr_Box_t* box) {
    // Probing tokens 0 to 255 in turn makes the output independent of the order in which
    // properties were set. A width of 2 pixels reads "18=3:2".
    std::ostringstream out;
    bool first = true;
    for (int token = 0; token < 256; ++token) {
        RZ_LMgr_PropertyValue_t v{};
        if (RZ_LMgr_Box_GetStoredProperty(box, static_cast<RZ_Uint16>(token), &v) != RZ_STAT_SUCCESS) continue;
        if (!first) out << ' ';
        first = false;
        // Bits outside the mask are left out of the dump, so two values that differ only there
        // look the same.
        const RZ_Uint8 type = v.type & RZ_CSS_VALUE_TYPE_MASK;
        out << token << '=' << int(type) << ':';
        char buffer[32];
        switch (type) {
            case RZ_CSS_ValueType_Integer:
            case RZ_CSS_ValueType_Px: out << v.value.integer; break;
            case RZ_CSS_ValueType_Token: out << v.value.bits; break;
            case RZ_CSS_ValueType_Color:
                // Padding to six digits keeps leading zeros: blue is 0000FF, not FF.
                std::snprintf(buffer, sizeof buffer, "%06X", v.value.bits);
                out << buffer;
                break;
            case RZ_CSS_ValueType_Text: {
                auto* text = static_cast<RZ_Text_Abstract_t*>(v.value.object);
                RZ_Text_Length_t n = 0;
                RZ_Bool mustFree = false;
                // The call tells through mustFree whether the characters belong to this function,
                // so they are freed only in that case.
                RZ_Ucs2* chars = RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_NEW | RZ_TEXT_BUFFER_TERMINATED,
                                                                &n, &mustFree);
                out << '"' << Utf8(chars) << '"';
                if (mustFree) RZ_Mem_Free(chars);
                break;
            }
            case RZ_CSS_ValueType_Image: out << (v.value.object ? "image" : "none"); break;
            default:
                std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(v.value.number));
                out << buffer;
                break;
        }
    }
    return out.str();
}

// The parent is cast down unchecked and must itself be a container box. A box made without a
// parent is the caller's to delete.
RZ_LMgr_Box_t* NewBox(RZ_LMgr_Box_t* parent) {
    RZ_LMgr_Box_t* box = &RZ_LMgr_ContainerBox_New(0)->super;
    if (parent) RZ_LMgr_ContainerBox_AddChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(parent), box);
    return box;
}

// ---- The document ----

namespace {

RZ_Status_t CountChange(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t*) {
    // The cast works because the node part lies at the very start of TestHandler.
    ++reinterpret_cast<TestHandler*>(node)->changes;
    return RZ_STAT_SUCCESS;
}

}  // namespace

// Starts from a copy of the base class table, so everything not replaced here behaves as in the
// base. The instance size must be that of TestHandler, or an allocated object would have no room
// for the counter.
const RZ_HED_ContentHandler_Class_t kTestHandlerClass = [] {
    RZ_HED_ContentHandler_Class_t cls = RZ_HED_ContentHandler_Class;
    cls.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_ContentHandler_Class);
    cls.node.dynamic.instanceSize = sizeof(TestHandler);
    cls.node.dynamic.destruct = nullptr;
    cls.node.nodeChanged = CountChange;
    return cls;
}();

Document::Document(const std::string& url) {
    root = hr::NewRoot();
    client = ht::TestClientOf(root->loader);
    handler = static_cast<TestHandler*>(RZ_Object_New(&kTestHandlerClass, &root->super));
    // The page's history entry gives the handler its request URL.
    const std::u16string wide = bt::U(url);
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(bt::P(wide)), 0, RZ_TEXT_COPY);
    hr::PushEntry(root, RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, 1, 0), RZ_HED_UrlResponse_New(text));
    // The request and the response have been given the text by now; this ends the constructor's
    // own use of it.
    RZ_Object_Delete(text);
    RZ_HED_ContentHandler_SetAssociatedHistoryEntry(&handler->super,
                                                    RZ_HED_HistoryStack_GetEntry(root->historyStack, 1));
    processor = RZ_CSS_Processor_New();
    processor->owner = &handler->super;
    processor->super.dictionary = &RZ_WBXML_XhtmlDictionary;
}

// The processor points at the handler as its owner, and the handler was created under the root, so
// the root has to go last.
Document::~Document() {
    RZ_Object_Delete(processor);
    RZ_Object_Delete(handler);
    RZ_Object_Delete(root);
}

// The URL is compared as a whole string, so a relative one must be passed in its resolved form.
// The first match wins.
RZ_Uint16 Document::Load(const std::string& url) const {
    for (const ht::LoaderLoad& load : ht::Running(root->loader))
        if (load.url == url) return load.transactionId;
    return 0;
}

// The type is passed on twice, as text and as code, and the two are not checked against each
// other: a test that changes one must change the other as well.
RZ_Status_t Document::Answer(const std::string& url, const std::string& body, const std::string& contentType,
                             RZ_Uint32 statusCode, RZ_Uint16 contentTypeCode) {
    const RZ_Uint16 id = Load(url);
    // Does not stop the function: with no matching load, the answer is still sent with id 0.
    EXPECT_NE(id, 0) << "no load of " << url;
    ht::LoaderAnswer answer;
    answer.body = body;
    answer.contentType = contentTypeCode;
    answer.contentTypeText = contentType;
    answer.statusCode = statusCode;
    return ht::Answer(root->loader, id, answer);
}

}  // namespace ct
