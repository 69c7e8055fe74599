// The markup library beside its peers on the same inputs, in the same run:
// the tiny DOM parse and a full walk of a 30 KB compiled WML deck beside
// libwbxml2's decoder building its tree from the same bytes; conversion and
// parse of a 40 KB HTML page beside libxml2's htmlReadMemory; and the
// conversion of "<!--" and of "<a b=" repeated over 1 MB (the latter also
// with a ">" at the end that a stray character keeps from ending the lists)
// beside a plain page of the same size (no parse: a tree holds 65,535 bytes;
// the browser heap's budget is lifted for these). Read each pair as a ratio.
#include <benchmark/benchmark.h>

#include <wbxml/wbxml.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libxml2_html_peer.h"
#include "browser_heap_lift.h"
#include "rz_dom.h"
#include "rz_htmlp_towbxml.h"
#include "rzx_mem_ujx.h"

// libwbxml2's tree, exported by the library but not by its headers.
struct WBXMLTree_s;
// Written out by hand, so it must agree with the library's own definition. With C linkage the
// linker compares names only and would not notice a wrong parameter.
extern "C" WBXMLError wbxml_tree_from_wbxml(WB_UTINY* wbxml, WB_ULONG wbxml_len, WBXMLLanguage lang,
                                            WBXMLCharsetMIBEnum charset, WBXMLTree_s** tree);
extern "C" void wbxml_tree_destroy(WBXMLTree_s* tree);

namespace {

// Registers the dictionaries once, however many benchmarks call it. Without them the library's
// parse and conversion have no tag tables to work with, so a failure ends the program instead of
// skipping one benchmark.
void Register() {
    static const bool registered = RZ_WBXML_Dictionary_registerBrowserDictionaries() == RZ_STAT_SUCCESS;
    if (!registered) std::abort();
}

// ---- Inputs ----

std::string DeckText(int cards) {
    std::string deck =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" "
        "\"http://www.wapforum.org/DTD/wml13.dtd\">\n<wml>\n";
    // Each card has the same shape but its own ids, names and links: card 0 is c0, links to #c1
    // and posts $(v0). The deck thus grows evenly with the number of cards.
    for (int i = 0; i < cards; ++i) {
        const std::string n = std::to_string(i);
        deck += "<card id=\"c" + n + "\" title=\"Card " + n + "\">\n<p align=\"center\">Section " + n +
                ": news, weather and sport for the day, with links.</p>\n<p><a href=\"http://www.example.com/item" + n +
                "\">Item " + n + "</a> | <a href=\"#c" + std::to_string(i + 1) +
                "\">Next</a><br/>\nName: <input name=\"v" + n + "\" format=\"*M\" title=\"Value " + n +
                "\"/>\n<select name=\"s" + n + "\"><option value=\"1\">One</option><option value=\"2\">Two</option>"
                "</select></p>\n<do type=\"accept\" label=\"Go\"><go href=\"https://www.example.org/form\">"
                "<postfield name=\"v\" value=\"$(v" + n + ")\"/></go></do>\n</card>\n";
    }
    return deck + "</wml>\n";
}

std::vector<std::uint8_t> Compile(const std::string& xml) {
    WBXMLConvXML2WBXML* conv = nullptr;
    if (wbxml_conv_xml2wbxml_create(&conv) != WBXML_OK) std::abort();
    // Keeps the line breaks between the elements as text in the compiled deck, so both decoders
    // have them to handle.
    wbxml_conv_xml2wbxml_enable_preserve_whitespaces(conv);
    WB_UTINY* wbxml = nullptr;
    WB_ULONG length = 0;
    if (wbxml_conv_xml2wbxml_run(conv, reinterpret_cast<WB_UTINY*>(const_cast<char*>(xml.data())), xml.size(), &wbxml,
                                 &length) != WBXML_OK)
        std::abort();
    wbxml_conv_xml2wbxml_destroy(conv);
    // The library allocated the output, so it is copied into the vector before it is freed.
    std::vector<std::uint8_t> out(wbxml, wbxml + length);
    std::free(wbxml);
    return out;
}

// A compiled deck of about 30 KB.
const std::vector<std::uint8_t>& Deck() {
    static const std::vector<std::uint8_t> deck = [] {
        // Tries 10, 15, 20 cards and so on, and returns the first deck of at least 30720 bytes.
        // The result is therefore a little over 30 KB, by less than five cards. It is compiled
        // once and then kept.
        for (int cards = 10;; cards += 5) {
            std::vector<std::uint8_t> wbxml = Compile(DeckText(cards));
            if (wbxml.size() >= 30 * 1024) return wbxml;
        }
    }();
    return deck;
}

std::string HtmlPage(std::size_t size) {
    std::string page =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">\n<html><head><title>A page</title>"
        "<style type=\"text/css\">p { margin: 0 }</style></head>\n<body>\n";
    // The size is tested before each section, so the page passes the target by less than one
    // section, and the closing tags come on top. The list items and table cells have no end tags
    // and border=1 has no quotes, so the input is HTML that an XML parser would refuse.
    for (int i = 0; page.size() < size; ++i) {
        const std::string n = std::to_string(i);
        page += "<h2 id=\"s" + n + "\">Section " + n + "</h2>\n<p class=\"intro\">The <b>news</b> of section " + n +
                ", with <i>links</i> to <a href=\"http://www.example.com/" + n + "\">the story</a> &amp; more.\n"
                "<ul><li>First point<li>Second point<li>Third point</ul>\n<table border=1><tr><td>a<td>b<tr><td>c"
                "<td>d</table>\n";
    }
    return page + "</body></html>\n";
}

const std::string& Page40K() {
    static const std::string page = HtmlPage(40 * 1024);
    return page;
}

// Adds whole pieces only, so the result can pass the size by less than one piece, which the
// reserve allows for. The 5 bytes of "<a b=" go 209716 times into a megabyte and make 1048580
// bytes; the 4 bytes of "<!--" fit exactly.
std::string Repeated(const std::string& piece, std::size_t size) {
    std::string out;
    out.reserve(size + piece.size());
    while (out.size() < size) out += piece;
    return out;
}

// ---- The walk ----

std::size_t Touch(RZ_String_t* s) {
    // The count is taken before the storage goes. Walk uses one string again and again, so each
    // value must be released here before the next getter fills it.
    const std::size_t n = RZ_String_getByteCount(s);
    RZ_String_deleteStorage(s);
    return n;
}

// Visits each element and text node and reads every name, value and attribute. The sum of their
// lengths is returned so that the caller has a result to keep and the reading can't be optimised
// away.
std::size_t Walk(RZ_DOM_Node_t* document) {
    std::size_t bytes = 0;
    RZ_cXML_DOM_DOMVisitor visitor{};
    RZ_cXML_DOM_DOMVisitor_Initialize(&visitor, document);
    while (RZ_DOM_Node_t* node = RZ_cXML_DOM_DOMVisitor_Next(&visitor, RZ_DOM_ELEMENT_NODE | RZ_DOM_TEXT_NODE)) {
        RZ_String_t s{};
        if (RZ_DOM_Node_getNodeType(node) == RZ_DOM_TEXT_NODE) {
            RZ_DOM_TextNode_getValue(node, &s);
            bytes += Touch(&s);
            // A text node has only its value, so the name and attribute steps are skipped.
            continue;
        }
        RZ_DOM_Node_getNodeName(node, &s);
        bytes += Touch(&s);
        RZ_DOM_AttributeListHandle list;
        // An element that gives no attribute list has had its name counted already, and the walk
        // goes on with the next node.
        if (RZ_DOM_ElementNode_getAttributeListHandle(node, &list) != RZ_STAT_SUCCESS) continue;
        RZ_DOM_AttributeHandle attribute;
        // Only RZ_STAT_WBXML_ITERATE_MORE means that attribute has been filled in. Any other
        // status, whether the end or an error, ends the loop.
        while (RZ_DOM_AttributeListHandle_getNextAttribute(&list, &attribute) == RZ_STAT_WBXML_ITERATE_MORE) {
            RZ_DOM_AttributeHandle_getName(&attribute, &s);
            bytes += Touch(&s);
            RZ_DOM_AttributeHandle_getValue(&attribute, &s);
            bytes += Touch(&s);
        }
    }
    return bytes;
}

// ---- 30 KB compiled deck ----

void BM_TinyDomParseAndWalk_Deck30K(benchmark::State& state) {
    Register();
    // A copy, because the parser takes a pointer to writable bytes and Deck returns a const one.
    // It is made before the loop and so isn't timed.
    std::vector<std::uint8_t> deck = Deck();
    for (auto _ : state) {
        RZ_DOM_DocumentHandle handle{};
        RZ_DOM_Node_t* document =
            RZ_DOM_DocumentNode_BuildWbxmlTree(&handle, deck.data(), static_cast<RZ_Uint32>(deck.size()), false, false);
        if (!document) {
            state.SkipWithError("the deck does not parse");
            break;
        }
        benchmark::DoNotOptimize(Walk(document));
        // The nodes belong to the tree behind the handle, so it is released only after the walk.
        // Parse, walk and release are all inside the timing.
        RZ_DOM_DocumentNode_ReleaseHandle(&handle);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * deck.size()));
}
BENCHMARK(BM_TinyDomParseAndWalk_Deck30K);

void BM_LibwbxmlTree_Deck30K(benchmark::State& state) {
    std::vector<std::uint8_t> deck = Deck();
    for (auto _ : state) {
        WBXMLTree_s* tree = nullptr;
        // With language and character set unknown, the library has to take both from the deck
        // itself.
        if (wbxml_tree_from_wbxml(deck.data(), deck.size(), WBXML_LANG_UNKNOWN, WBXML_CHARSET_UNKNOWN, &tree) !=
            WBXML_OK) {
            state.SkipWithError("libwbxml2 does not decode the deck");
            break;
        }
        // The peer's tree is destroyed without being walked, so its figure covers decoding and
        // release alone, while the tiny DOM's figure includes a walk.
        wbxml_tree_destroy(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * deck.size()));
}
BENCHMARK(BM_LibwbxmlTree_Deck30K);

// ---- 40 KB HTML page ----

void BM_ConvertAndParse_Html40K(benchmark::State& state) {
    Register();
    std::string page = Page40K();
    for (auto _ : state) {
        RZ_DOM_DocumentHandle handle{};
        RZ_DOM_Node_t* document = RZ_DOM_DocumentNode_BuildHtmlTree(
            &handle, reinterpret_cast<RZ_Uint8*>(page.data()), static_cast<RZ_Uint32>(page.size()), 0x37,
            RZ_HTMLP_XHTML_ELEMENT_COUNT, RZ_HTMLP_XhtmlElements, false);
        if (!document) {
            state.SkipWithError("the page does not convert and parse");
            break;
        }
        // Released in every iteration, so each parse starts without the tree of the one before.
        RZ_DOM_DocumentNode_ReleaseHandle(&handle);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ConvertAndParse_Html40K);

void BM_Libxml2HtmlReadMemory_Html40K(benchmark::State& state) { bench::Libxml2HtmlReadMemory(state, Page40K()); }
BENCHMARK(BM_Libxml2HtmlReadMemory_Html40K);

// ---- 1 MB conversions ----

void ConvertOnly(benchmark::State& state, const std::string& text) {
    Register();
    // The budget is lifted for as long as this object lives, so it has to stay in scope until the
    // last conversion is done.
    const bench::LiftedBrowserHeap lifted;
    std::string copy = text;
    std::size_t wbxml = 0;
    for (auto _ : state) {
        // Only describes the bytes of copy, with the length given in both size fields. The string
        // keeps owning them, so this buffer is never freed, unlike out.
        RZ_Buffer input{static_cast<std::uint32_t>(copy.size()), static_cast<std::uint32_t>(copy.size()),
                        reinterpret_cast<std::uint8_t*>(copy.data())};
        RZ_Buffer* out = nullptr;
        RZ_Uint32 line = 0;
        if (RZ_HTMLP_ToWbxml(&input, RZ_CHARSET_UTF_8, &out, &line, 0x37, RZ_HTMLP_XHTML_ELEMENT_COUNT,
                             RZ_HTMLP_XhtmlElements) != RZ_STAT_SUCCESS) {
            state.SkipWithError("the text does not convert");
            break;
        }
        // Read before the buffer is freed. The counter shows the output size of the last
        // conversion, which tells how much of the input came through as markup.
        wbxml = out->length;
        RZ_Buffer_Free(out);
    }
    state.counters["wbxml_bytes"] = static_cast<double>(wbxml);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * copy.size()));
}

constexpr std::size_t kMegabyte = 1 << 20;

void BM_Convert_PlainPage1M(benchmark::State& state) { ConvertOnly(state, HtmlPage(kMegabyte)); }
BENCHMARK(BM_Convert_PlainPage1M);

void BM_Convert_OpenComments1M(benchmark::State& state) { ConvertOnly(state, Repeated("<!--", kMegabyte)); }
BENCHMARK(BM_Convert_OpenComments1M);

// Every "<a b=" starts a list that never ends. A converter that searched to the end of the text
// from each of the 209716 starts would take time growing with the square of the size, and the
// bytes per second would fall far below the plain page's.
void BM_Convert_OpenAttributeLists1M(benchmark::State& state) { ConvertOnly(state, Repeated("<a b=", kMegabyte)); }
BENCHMARK(BM_Convert_OpenAttributeLists1M);

// The same lists with a ">" at the end that a stray character keeps from
// ending any of them.
void BM_Convert_FailingAttributeLists1M(benchmark::State& state) {
    // The four added bytes bring the text to 1048584. A search for any ">" now succeeds from every
    // start, so finding one ahead is not enough to tell that a list ends.
    ConvertOnly(state, Repeated("<a b=", kMegabyte) + "x !>");
}
BENCHMARK(BM_Convert_FailingAttributeLists1M);

}  // namespace
