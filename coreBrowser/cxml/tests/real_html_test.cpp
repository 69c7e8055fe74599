// Real HTML: every page of libxml2-doc converts to WBXML and parses into a
// tree whose walk reads, or fails only by the 21 open elements of the HTML
// parser, by the browser heap's budget, or by the 65,535 bytes a tree
// addresses. A page within Latin-1 copied to big-endian UCS-2 and to
// ISO-8859-1 with iconv walks the same as its UTF-8 original.
#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cxml_test_support.h"
#include "rz_dom.h"
#include "rz_htmlp_towbxml.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

namespace real_html_test {

namespace {

using cxt::Bytes;

// Takes the regular .html files the package manager lists for the package. lstat does not follow
// symbolic links, so linked pages drop out instead of being counted twice. Without the package the
// list is empty.
std::vector<std::string> Pages() {
    std::vector<std::string> pages;
    for (const std::string& path : cxt::Lines(cxt::Run("dpkg -L libxml2-doc 2>/dev/null"))) {
        struct stat info {};
        // The size check comes first because size() - 5 would wrap around for shorter paths, and
        // compare would then throw.
        if (path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0 && ::lstat(path.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode))
            pages.push_back(path);
    }
    // A fixed order makes runs repeatable.
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The charset a page declares (as its response would carry it): 4 for
// ISO-8859-1, else 106.
RZ_Uint32 DeclaredCharset(const Bytes& page) {
    // Works on a lower-case copy of the page and looks at the first "charset=" alone. The value
    // has to follow the equals sign directly: charset=ISO-8859-1 matches, while anything else, or
    // no declaration, falls back to UTF-8.
    std::string text(page.begin(), page.end());
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // from 0x80 up can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = text.find("charset=");
    if (at != std::string::npos && text.compare(at + 8, 10, "iso-8859-1") == 0) return RZ_CHARSET_ISO_8859_1;
    return RZ_CHARSET_UTF_8;
}

// Other is the default and means an unexplained failure; the first test accepts every outcome but
// that one.
enum class Outcome { Parsed, TooManyOpen, Budget, TreeLimit, Other };

// status comes from the last step that ran, the conversion or the tree parse. wbxml stays 0 when
// the conversion fails, and walk is filled only for Parsed.
struct Conversion {
    Outcome outcome = Outcome::Other;
    RZ_Status_t status = 0;
    std::size_t wbxml = 0;
    std::vector<std::string> walk;
};

// Whether the HTML parse of a page stops at its 21st open element.
bool StopsAtTheTwentyFirstOpenElement(Bytes page, RZ_Uint32 encoding) {
    // Start events minus end events, which is the number of elements open at any moment of the
    // parse.
    struct Count {
        int open = 0;
    } count;
    RZ_HTMLP_EventTable events{};
    // The handlers capture nothing, so they convert to plain function pointers; the counter
    // reaches them through userContext.
    events.startElement = [](RZ_Uint32, const char*, void* c) {
        ++static_cast<Count*>(c)->open;
        return RZ_STAT_SUCCESS;
    };
    events.endElement = [](RZ_Uint32, const char*, bool, void* c) {
        --static_cast<Count*>(c)->open;
        return RZ_STAT_SUCCESS;
    };
    events.userContext = &count;
    RZ_HTMLP_Lexer lexer;
    RZ_HTMLP_Lexer_Initialize(&lexer, static_cast<RZ_Uint32>(page.size()), page.data(), RZ_HTMLP_XHTML_ELEMENT_COUNT,
                              RZ_HTMLP_XhtmlElements);
    lexer.encoding = encoding;
    // Both conditions are needed: a failure at any other depth has another cause, and reaching 21
    // without a failure is no stop.
    return RZ_HTMLP_Parse(&lexer, &events) == RZ_STAT_FAILURE && count.open == 21;
}

// Converts a page to WBXML, parses that into a tree and walks it, sorting each failure into an
// outcome. The page comes by value because the converter takes a writable pointer.
Conversion Convert(Bytes page, RZ_Uint32 encoding) {
    Conversion c;
    // Kept for the second parse that diagnoses a failure, so it sees the page as it was before the
    // conversion.
    const Bytes original = page;
    RZ_Buffer input{static_cast<std::uint32_t>(page.size()), static_cast<std::uint32_t>(page.size()), page.data()};
    RZ_Buffer* out = nullptr;
    RZ_Uint32 line = 0;
    c.status = RZ_HTMLP_ToWbxml(&input, encoding, &out, &line, 0x37, RZ_HTMLP_XHTML_ELEMENT_COUNT,
                                RZ_HTMLP_XhtmlElements);
    if (c.status != RZ_STAT_SUCCESS) {
        if (c.status == RZ_STAT_OUT_OF_MEMORY) c.outcome = Outcome::Budget;
        // A plain failure says nothing about its cause, so the page is parsed again with counting
        // handlers. UCS-2 input is not diagnosed this way and stays Other.
        if (c.status == RZ_STAT_FAILURE && encoding != RZ_CHARSET_UCS_2 && StopsAtTheTwentyFirstOpenElement(original, encoding))
            c.outcome = Outcome::TooManyOpen;
        return c;
    }
    c.wbxml = out->length;
    RZ_Uint8* bytes = out->data;
    const RZ_Uint32 size = out->length;
    // Only the buffer's header is freed. The tree goes on reading the data, whose pointer and size
    // were saved above, so RZ_Buffer_Free would be wrong here.
    RZ_Mem_Free(out);
    RZ_DOM_DocumentHandle handle{};
    RZ_DOM_DocumentNode_InitHandle(&handle, false);
    c.status = RZ_TinyDom_parseBuffer(&handle.context.state, bytes, size, true);
    if (c.status == RZ_STAT_SUCCESS) {
        c.outcome = Outcome::Parsed;
        // The walk copies all text into strings, so it outlives the release of the handle below.
        c.walk = cxt::DomWalk(handle.context.tree.root);
    } else if (c.status == RZ_STAT_WBXML_ERROR_BYTECODE && size > 65535) {
        // A bytecode error counts as the tree limit only when the document is too long to address:
        // 70,000 bytes would qualify, 60,000 would be Other.
        c.outcome = Outcome::TreeLimit;
    } else if (c.status == RZ_STAT_OUT_OF_MEMORY) {
        c.outcome = Outcome::Budget;
    }
    // Reached after failed parses as well, so the handle is released on either path.
    RZ_DOM_DocumentNode_ReleaseHandle(&handle);
    return c;
}

// Converts UTF-8 bytes to another charset. An empty result means that the input was not valid
// UTF-8 or holds a character the target lacks, which callers use as a filter.
Bytes Iconv(const Bytes& from, const char* to) {
    iconv_t cd = ::iconv_open(to, "UTF-8");
    // Two-byte targets at most double the input, since an ASCII byte becomes two: 100 bytes get
    // room for 216.
    Bytes out(from.size() * 2 + 16);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(from.data()));
    std::size_t inLeft = from.size(), outLeft = out.size();
    char* o = reinterpret_cast<char*>(out.data());
    const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return {};
    // outLeft is the unused room, so the difference is what was written.
    out.resize(out.size() - outLeft);
    return out;
}

using RealHtml = cxt::MarkupTest;

TEST_F(RealHtml, EveryLibxml2DocumentationPage) {
    const std::vector<std::string> pages = Pages();
    // The exact count guards against a missing or changed package, with which the loop would pass
    // having checked little or nothing.
    ASSERT_EQ(pages.size(), 152u) << "libxml2-doc's pages (its 33 links left out)";
    std::map<Outcome, int> outcomes;
    for (const std::string& path : pages) {
        const Bytes page = cxt::ReadFile(path);
        Conversion c = Convert(page, DeclaredCharset(page));
        ++outcomes[c.outcome];
        EXPECT_NE(c.outcome, Outcome::Other) << path << ": status " << c.status;
        if (c.outcome == Outcome::Parsed) {
            // An almost empty walk would mean that the page parsed without its content.
            EXPECT_GT(c.walk.size(), 3u) << path;
            for (const std::string& line : c.walk)
                if (line.find("<status") != std::string::npos) ADD_FAILURE() << path << ": " << line;
        }
    }
    std::printf("libxml2-doc: %d pages parsed, %d stop at the 21st open element, %d exceed the browser heap's "
                "budget, %d exceed a tree's 65,535 bytes\n",
                outcomes[Outcome::Parsed], outcomes[Outcome::TooManyOpen], outcomes[Outcome::Budget],
                outcomes[Outcome::TreeLimit]);
    // The numbers per outcome are recorded, not asserted; indexing the map yields 0 for an outcome
    // that never occurred.
    RecordProperty("parsed", outcomes[Outcome::Parsed]);
    RecordProperty("too_many_open", outcomes[Outcome::TooManyOpen]);
    RecordProperty("budget", outcomes[Outcome::Budget]);
    RecordProperty("tree_limit", outcomes[Outcome::TreeLimit]);
}

// The one-pass conversion writes the bytes, status and line of the two
// passes that count the document first, for every page and its UCS-2 copy
// (a conversion that runs out of the heap's budget in two passes may pass
// in one, which holds less at once).
TEST_F(RealHtml, OnePassWritesWhatTwoPassesWrite) {
    // Runs one conversion in the chosen mode on its own copy of the page. The mode is a global
    // switch, so it is set back to false right after the call, before any check.
    const auto convert = [](Bytes page, RZ_Uint32 encoding, bool twoPasses, std::string* bytes, RZ_Uint32* line) {
        RZ_HTMLP_SizingPassForTest(twoPasses);
        RZ_Buffer input{static_cast<std::uint32_t>(page.size()), static_cast<std::uint32_t>(page.size()), page.data()};
        RZ_Buffer* out = nullptr;
        const RZ_Status_t status = RZ_HTMLP_ToWbxml(&input, encoding, &out, line, 0x37, RZ_HTMLP_XHTML_ELEMENT_COUNT,
                                                    RZ_HTMLP_XhtmlElements);
        RZ_HTMLP_SizingPassForTest(false);
        bytes->clear();
        if (out) {
            // The output must fill its allocation exactly in both modes. EXPECT is used because
            // ASSERT cannot return from a lambda that yields a value.
            EXPECT_EQ(out->length, out->capacity);
            bytes->assign(out->data, out->data + out->length);
            // No tree uses this output, so header and data are freed together.
            RZ_Buffer_Free(out);
        }
        return status;
    };
    int compared = 0;
    for (const std::string& path : Pages()) {
        const Bytes page = cxt::ReadFile(path);
        // Copy 0 is the page as it stands, copy 1 its big-endian UTF-16 form without a byte order
        // mark. Pages that iconv cannot read as UTF-8 have no second copy.
        for (int copy = 0; copy < 2; ++copy) {
            Bytes text = page;
            RZ_Uint32 encoding = DeclaredCharset(page);
            if (copy == 1) {
                text = Iconv(page, "UTF-16BE");
                if (text.empty()) continue;
                encoding = RZ_CHARSET_UCS_2;
            }
            std::string one, two;
            RZ_Uint32 lineOne = 0, lineTwo = 0;
            const RZ_Status_t a = convert(text, encoding, false, &one, &lineOne);
            const RZ_Status_t b = convert(text, encoding, true, &two, &lineTwo);
            if (b == RZ_STAT_OUT_OF_MEMORY) continue;
            EXPECT_EQ(a, b) << path << " copy " << copy;
            EXPECT_EQ(lineOne, lineTwo) << path << " copy " << copy;
            EXPECT_TRUE(one == two) << path << " copy " << copy << ": " << one.size() << " and " << two.size()
                                    << " bytes";
            ++compared;
        }
    }
    // Two copies of 152 pages make at most 304 comparisons; the bound catches a run in which the
    // skips above left out most of them.
    EXPECT_GT(compared, 150);
}

TEST_F(RealHtml, Ucs2AndLatin1CopiesWalkTheSame) {
    // The largest page declared UTF-8, within Latin-1, whose UCS-2 tree
    // stays within a tree's limit.
    std::string chosen;
    // Kept only for the line count printed at the end.
    std::vector<std::string> walk;
    std::size_t best = 0;
    for (const std::string& path : Pages()) {
        const Bytes page = cxt::ReadFile(path);
        // Only a page larger than the best so far is tried: with sizes 10, 30 and 20, the third is
        // skipped without any conversion.
        if (DeclaredCharset(page) != RZ_CHARSET_UTF_8 || page.size() <= best) continue;
        const Bytes latin = Iconv(page, "ISO-8859-1");
        if (latin.empty()) continue;
        // The big-endian byte order mark, put in front because iconv writes none for UCS-2BE.
        Bytes wide = {0xFE, 0xFF};
        const Bytes units = Iconv(page, "UCS-2BE");
        wide.insert(wide.end(), units.begin(), units.end());
        // Tried first because two-byte text makes this the largest of the three trees. A page that
        // fails here is passed over; once it parses, the UTF-8 and ISO-8859-1 forms have to parse
        // as well.
        const Conversion ucs2 = Convert(wide, RZ_CHARSET_UCS_2);
        if (ucs2.outcome != Outcome::Parsed) continue;
        const Conversion utf8 = Convert(page, RZ_CHARSET_UTF_8);
        ASSERT_EQ(utf8.outcome, Outcome::Parsed) << path;
        const Conversion iso = Convert(latin, RZ_CHARSET_ISO_8859_1);
        ASSERT_EQ(iso.outcome, Outcome::Parsed) << path;
        EXPECT_EQ(ucs2.walk, utf8.walk) << path;
        EXPECT_EQ(iso.walk, utf8.walk) << path;
        best = page.size();
        chosen = path;
        walk = utf8.walk;
    }
    // Without this check the test would pass even if no page had qualified and nothing had been
    // compared.
    ASSERT_FALSE(chosen.empty());
    std::printf("UCS-2 and ISO-8859-1 copies of %s (%zu bytes, %zu walk lines)\n", chosen.c_str(), best, walk.size());
}

}  // namespace

}  // namespace real_html_test
