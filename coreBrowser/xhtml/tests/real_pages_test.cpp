// Real pages: every HTML page of libxml2-doc (the reference manual's, whose
// linked sheets are answered with its style.css) goes through the content
// handler, and its box tree is formatted and rendered on the layout's test
// device context. Each page's outcome is the one its table gives: rendered,
// or stopped where its conversion fails (150: the HTML parser's 21 open
// elements or the browser heap's budget), where its tree passes the 65,535
// bytes a tree addresses (initialize 0), or where its body or its boxes pass
// the browser heap's budget; the counts are printed and recorded.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "layout_test_support.h"
#include "rz_system_timer_ujx.h"
#include "xhtml_test_support.h"

namespace {

// Drives one long test from lists of files that the package manager reports as installed. Pages()
// gathers the pages and the style sheet, and DeclaredCharset() picks the charset each page is
// loaded with. A lambda takes one page through conversion, sheets, box tree, view, formatting and
// rendering, and returns an Outcome at the first step that stops it. The loop compares that
// Outcome with the entry Expected() holds under the page's Key(). The RealPages fixture must have
// put the timers into their test state before a page is loaded.
std::vector<std::string> Pages(const char* suffix) {
    std::vector<std::string> out;
    const std::string n = suffix;
    for (const std::string& path : cxt::Lines(cxt::Run("dpkg -L libxml2-doc 2>/dev/null"))) {
        // lstat does not follow symbolic links, so a linked page is left out and only the regular
        // file counts. The length test has to come first: with a path shorter than the suffix the
        // subtraction would wrap and compare would throw.
        struct stat info {};
        if (path.size() > n.size() && path.compare(path.size() - n.size(), n.size(), n) == 0 &&
            ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            out.push_back(path);
    }
    // Sorting makes the order of the failures, and the sheet that front() picks, independent of
    // the order in which dpkg lists the files.
    std::sort(out.begin(), out.end());
    return out;
}

// Copies byte for byte by range, so a zero byte inside a file does not cut the string short.
std::string AsString(const cxt::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Looks at the first "charset=" in a lower-cased copy, so the case of the declaration does not
// matter. The 8 skips "charset=" itself and the 10 is the length of "iso-8859-1":
// "charset=ISO-8859-1" gives 4, while another name or no declaration gives 106. Fewer than ten
// characters left over simply compare unequal.
std::uint16_t DeclaredCharset(const std::string& page) {
    std::string text = page;
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = text.find("charset=");
    return at != std::string::npos && text.compare(at + 8, 10, "iso-8859-1") == 0 ? 4 : 106;
}

// Fixture that surrounds the base fixture's set-up and tear-down with the timer's test state.
class RealPages : public xt::XhtmlTest {
protected:
    // The base class is set up first and the baseline is taken last, so that it is measured with
    // the timers already reset and running without their framework.
    void SetUp() override {
        xt::XhtmlTest::SetUp();
        RZ_System_UJXTimer_ResetForTest();
        RZ_System_UJXTimer_SetNoFrameworkForTest(true);
        TakeBaseline();
    }
    // Undoes SetUp in reverse: the timers are forgotten while the no-framework switch is still on,
    // then the switch is put back so that later tests do not inherit it, and the base class goes
    // last.
    void TearDown() override {
        lt::ForgetTimers();
        RZ_System_UJXTimer_SetNoFrameworkForTest(false);
        xt::XhtmlTest::TearDown();
    }
};

// Where a page stops, if it does.
enum class Outcome {
    // Also the outcome expected of a page that Expected() does not list.
    Rendered,
    CannotConvert,  // initialize 150: 21 open elements, or the conversion passes the browser heap's budget
    TreeLimit,      // initialize 0: the converted tree passes 65,535 bytes
    BodyBudget,     // the body itself does not fit the browser heap
    BoxesBudget,    // the box tree or its formatting passes the browser heap's budget
};

// Gives the text by which outcomes are compared and reported. A new enumerator needs a case here,
// or it would be reported as "?" like a value outside the enumeration.
const char* NameOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Rendered: return "rendered";
        case Outcome::CannotConvert: return "cannot be converted (150)";
        case Outcome::TreeLimit: return "past a tree's limit (0)";
        case Outcome::BodyBudget: return "body past the browser heap's budget";
        case Outcome::BoxesBudget: return "boxes past the browser heap's budget";
    }
    return "?";
}

// Every page that is not rendered, by its path below /usr/share/. The pages
// in BoxesBudget are the manual's pages whose layout on the 120-pixel view
// needs more than the browser's heap: their navigation tables fix the first
// two columns at 120 and 180 pixels, the text column keeps the width of a
// character, and every character of its text becomes a line of its own (a
// continuation piece each); the reference pages of about 16 KB and more make
// more boxes than the budget holds. Since links have their own element
// handler and style (an inline box with its colour and underline each), the
// link-heavy tables of contents and the smaller reference pages pass it too.
const std::map<std::string, Outcome>& Expected() {
    // Built once, on the first call, and shared by later ones. The 110 entries set against the 152
    // pages leave 42 that must render. A page that starts to get further than its entry says fails
    // the test just as one that stops earlier does, so a change in memory use or parsing can mean
    // editing entries here.
    static const std::map<std::string, Outcome> table = {
        {"doc/libxml2/html/contribs.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/html/book1.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/html/index.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/html/libxml-lib.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/searches.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-xlink.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-xmlversion.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/FAQ.html", Outcome::CannotConvert},
        {"doc/libxml2/html/bugs.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/catalog.html", Outcome::CannotConvert},
        {"doc/libxml2/html/downloads.html", Outcome::CannotConvert},
        {"doc/libxml2/html/encoding.html", Outcome::CannotConvert},
        {"doc/libxml2/html/entities.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/example.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/examples/index.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-DOCBparser.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-HTMLparser.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-HTMLtree.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-SAX.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-SAX2.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-c14n.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-catalog.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-chvalid.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-debugXML.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-dict.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-encoding.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-entities.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-globals.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-hash.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-list.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-nanoftp.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-nanohttp.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-parser.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-parserInternals.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-pattern.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-relaxng.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-schemasInternals.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-schematron.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-threads.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-tree.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-uri.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-valid.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xinclude.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xlink.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlIO.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlautomata.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlerror.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlexports.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlmemory.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlmodule.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlreader.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlregexp.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlsave.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlschemas.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlschemastypes.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlstring.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlunicode.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlversion.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xmlwriter.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xpath.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xpathInternals.html", Outcome::CannotConvert},
        {"doc/libxml2/html/html/libxml-xpointer.html", Outcome::CannotConvert},
        {"doc/libxml2/html/index.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/library.html", Outcome::CannotConvert},
        {"doc/libxml2/html/namespaces.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/news.html", Outcome::CannotConvert},
        {"doc/libxml2/html/python.html", Outcome::CannotConvert},
        {"doc/libxml2/html/upgrade.html", Outcome::CannotConvert},
        {"doc/libxml2/html/xml.html", Outcome::BodyBudget},
        {"doc/libxml2/html/xmldtd.html", Outcome::CannotConvert},
        {"doc/libxml2/html/xmlio.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/xmllint.html", Outcome::BoxesBudget},
        {"doc/libxml2/html/xmlmem.html", Outcome::CannotConvert},
        {"gtk-doc/html/libxml2/libxml2-DOCBparser.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-HTMLparser.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-HTMLtree.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-SAX.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-SAX2.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-catalog.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-chvalid.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-debugXML.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-encoding.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-entities.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-globals.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-hash.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-list.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-nanoftp.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-nanohttp.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-parser.html", Outcome::TreeLimit},
        {"gtk-doc/html/libxml2/libxml2-parserInternals.html", Outcome::TreeLimit},
        {"gtk-doc/html/libxml2/libxml2-pattern.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-relaxng.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-schemasInternals.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-tree.html", Outcome::CannotConvert},
        {"gtk-doc/html/libxml2/libxml2-uri.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-valid.html", Outcome::TreeLimit},
        {"gtk-doc/html/libxml2/libxml2-xmlIO.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-xmlautomata.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-xmlerror.html", Outcome::TreeLimit},
        {"gtk-doc/html/libxml2/libxml2-xmlmemory.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-xmlreader.html", Outcome::TreeLimit},
        {"gtk-doc/html/libxml2/libxml2-xmlregexp.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-xmlschemas.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-xmlschemastypes.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-xmlstring.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-xmlunicode.html", Outcome::TreeLimit},
        {"gtk-doc/html/libxml2/libxml2-xmlwriter.html", Outcome::TreeLimit},
        {"gtk-doc/html/libxml2/libxml2-xpath.html", Outcome::BoxesBudget},
        {"gtk-doc/html/libxml2/libxml2-xpathInternals.html", Outcome::TreeLimit},
        {"gtk-doc/html/libxml2/libxml2-xpointer.html", Outcome::BoxesBudget},
    };
    return table;
}

// Turns an installed path into a key of Expected(): "/usr/share/doc/libxml2/html/bugs.html"
// becomes "doc/libxml2/html/bugs.html". A path that does not begin with the prefix is returned
// whole.
std::string Key(const std::string& path) {
    const std::string prefix = "/usr/share/";
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

// Pages run one after another in the same process, and a page that misses its expectation is
// reported without stopping the others.
TEST_F(RealPages, EveryLibxml2DocumentationPageBuildsFormatsAndRenders) {
    const std::vector<std::string> pages = Pages(".html");
    // Expected() describes one particular set of pages, so another number ends the test before any
    // page is loaded. This also catches a machine without dpkg or the package, where the list is
    // empty and the loop would otherwise pass without checking anything.
    ASSERT_EQ(pages.size(), 152u) << "libxml2-doc's pages";
    const std::vector<std::string> sheets = Pages("style.css");
    // One sheet serves all pages. If none is installed the linked sheets are answered with an
    // empty text, and the test goes on.
    const std::string sheet = sheets.empty() ? std::string() : AsString(cxt::ReadFile(sheets.front()));
    std::map<Outcome, int> counts;
    // Counts answers that succeeded, over all pages, including those that stop later at their
    // boxes.
    int sheetsAnswered = 0;
    for (const std::string& path : pages) {
        const std::string body = AsString(cxt::ReadFile(path));
        xt::PageOptions options;
        options.charset = DeclaredCharset(body);
        // Only the file name goes into the URL, so pages of the same name in different directories
        // are loaded under the same address. Each has its own Page, so they are not loaded
        // together.
        options.url = "http://example.test/libxml2/" + path.substr(path.rfind('/') + 1);
        // Taken before the Page exists, so that whatever the page allocates has to be gone again
        // at the end of the iteration.
        const std::uint32_t live = bt::LiveBlocks();
        // Checks for leaks from its destructor, which runs at the end of the iteration, after the
        // lambda has destroyed its Page. So the check covers each way out of the lambda without
        // being repeated there. The reference to the path is valid because the list outlives the
        // loop body.
        struct Leak {
            std::uint32_t before;
            const std::string& path;
            ~Leak() { EXPECT_EQ(bt::LiveBlocks(), before) << path << " left phone memory in use"; }
        } leak{live, path};
        // A lambda lets each stage leave with its own outcome, and destroys the Page on every
        // return. The view has no such help: once MakeTree has run, each return must be preceded
        // by DeleteTree.
        const Outcome outcome = [&] {
            xt::Page page(body, options);
            // Translates the status of the page's initialization. Only success goes on to the
            // sheets and boxes.
            switch (page.status()) {
                case RZ_STAT_SUCCESS: break;
                case RZ_STAT_XHTML_CANNOT_SHOW: return Outcome::CannotConvert;
                case RZ_STAT_FAILURE: return Outcome::TreeLimit;
                case RZ_STAT_OUT_OF_MEMORY: return Outcome::BodyBudget;
                // An unforeseen status is recorded as a failure in itself; the outcome returned
                // with it merely lets the loop carry on.
                default: ADD_FAILURE() << path << ": initialize " << page.status(); return Outcome::CannotConvert;
            }
            // A load is recorded as text whose last space ends the URL, so the part from that
            // space on is cut off. Every load is offered the sheet, before the tree is requested.
            for (const std::string& load : page.Loads()) {
                const std::string url = load.substr(0, load.rfind(' '));
                if (page.AnswerSheet(url, sheet) == RZ_STAT_SUCCESS) ++sheetsAnswered;
            }
            // Starts as a failure so that a missing tree whose status was never set does not pass
            // for lack of memory below.
            RZ_Status_t status = RZ_STAT_FAILURE;
            RZ_LMgr_Box_t* tree = page.Tree(&status);
            // Running out of memory is the one accepted reason for having no tree; another status
            // fails the test, though the page is still counted under BoxesBudget.
            if (!tree) {
                EXPECT_EQ(status, RZ_STAT_OUT_OF_MEMORY) << path << ": box tree " << status;
                return Outcome::BoxesBudget;
            }
            lt::Tree view;
            lt::MakeTree(&view);
            if (!view.root) {  // the page's boxes left no room for the view's root box
                lt::DeleteTree(&view);
                return Outcome::BoxesBudget;
            }
            auto* root = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(view.root);
            // The page's tree is hung below the view's root so that it is formatted and rendered
            // as part of it. If that fails the tree was not attached, and only the view has to be
            // deleted.
            if (const RZ_Status_t added = RZ_LMgr_ContainerBox_AddChild(root, tree); added != RZ_STAT_SUCCESS) {
                EXPECT_EQ(added, RZ_STAT_OUT_OF_MEMORY) << path;
                lt::DeleteTree(&view);
                return Outcome::BoxesBudget;
            }
            // Cleared before formatting, so that neither formatting nor rendering has a log to
            // write to.
            view.dc->log = nullptr;
            const RZ_Status_t formatted = lt::Format(&view);
            // Lack of memory is a legitimate end here and becomes BoxesBudget. Rendering is tried
            // only after complete formatting; if it fails, the test fails but the page still
            // counts as Rendered.
            EXPECT_TRUE(formatted == RZ_STAT_SUCCESS || formatted == RZ_STAT_OUT_OF_MEMORY) << path << ": " << formatted;
            if (formatted == RZ_STAT_SUCCESS) EXPECT_EQ(lt::Render(&view), RZ_STAT_SUCCESS) << path;
            // This order matters: the root is reset, then the page's tree is taken out, and only
            // then is the view deleted, so the tree is no longer below the root when the view
            // goes. The Page is destroyed last, on return.
            RZ_LMgr_RootBox_Reset(view.root);
            RZ_LMgr_ContainerBox_RemoveChild(root, tree);
            lt::DeleteTree(&view);
            return formatted == RZ_STAT_SUCCESS ? Outcome::Rendered : Outcome::BoxesBudget;
        }();
        ++counts[outcome];
        const auto expected = Expected().find(Key(path));
        const Outcome wanted = expected == Expected().end() ? Outcome::Rendered : expected->second;
        // Compares names, not enumerators, so that a failure reads as words. The std::string on
        // one side makes it a comparison of text instead of pointers.
        EXPECT_EQ(NameOf(outcome), std::string(NameOf(wanted))) << Key(path);
    }
    // Indexing the map creates a zero for an outcome that no page had, so each count can be
    // printed without a check.
    std::printf("libxml2-doc: %d pages rendered (%d sheets answered), %d cannot be converted (150), %d pass a "
                "tree's limit (0), %d bodies and %d box trees pass the browser heap's budget\n",
                counts[Outcome::Rendered], sheetsAnswered, counts[Outcome::CannotConvert], counts[Outcome::TreeLimit],
                counts[Outcome::BodyBudget], counts[Outcome::BoxesBudget]);
    // Recorded properties appear in GoogleTest's XML report when one is requested, so the counts
    // can be compared between runs.
    RecordProperty("rendered", counts[Outcome::Rendered]);
    RecordProperty("cannot_convert", counts[Outcome::CannotConvert]);
    RecordProperty("tree_limit", counts[Outcome::TreeLimit]);
    RecordProperty("body_budget", counts[Outcome::BodyBudget]);
    RecordProperty("boxes_budget", counts[Outcome::BoxesBudget]);
}

}  // namespace
