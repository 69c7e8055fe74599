// Real pages: every HTML page of libxml2-doc (the reference manual's, whose
// linked sheets are answered with its style.css) goes through the content
// handler, and its box tree is formatted and rendered on the layout's test
// device context. A page fails only where its conversion fails (150: the
// HTML parser's 21 open elements or the browser heap's budget) or where its
// tree passes the 65,535 bytes a tree addresses (initialize 0); the counts
// are printed and recorded.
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

std::vector<std::string> Pages(const char* suffix) {
    std::vector<std::string> out;
    const std::string n = suffix;
    for (const std::string& path : cxt::Lines(cxt::Run("dpkg -L libxml2-doc 2>/dev/null"))) {
        struct stat info {};
        if (path.size() > n.size() && path.compare(path.size() - n.size(), n.size(), n) == 0 &&
            ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            out.push_back(path);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string AsString(const cxt::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::uint16_t DeclaredCharset(const std::string& page) {
    std::string text = page;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = text.find("charset=");
    return at != std::string::npos && text.compare(at + 8, 10, "iso-8859-1") == 0 ? 4 : 106;
}

class RealPages : public xt::XhtmlTest {
protected:
    void SetUp() override {
        xt::XhtmlTest::SetUp();
        RZ_System_UJXTimer_ResetForTest();
        RZ_System_UJXTimer_SetNoFrameworkForTest(true);
        TakeBaseline();
    }
    void TearDown() override {
        lt::ForgetTimers();
        RZ_System_UJXTimer_SetNoFrameworkForTest(false);
        xt::XhtmlTest::TearDown();
    }
};

TEST_F(RealPages, EveryLibxml2DocumentationPageBuildsFormatsAndRenders) {
    const std::vector<std::string> pages = Pages(".html");
    ASSERT_EQ(pages.size(), 152u) << "libxml2-doc's pages";
    const std::vector<std::string> sheets = Pages("style.css");
    const std::string sheet = sheets.empty() ? std::string() : AsString(cxt::ReadFile(sheets.front()));
    std::map<RZ_Status_t, int> outcomes;
    int rendered = 0, sheetsAnswered = 0, formatBudget = 0;
    for (const std::string& path : pages) {
        const std::string body = AsString(cxt::ReadFile(path));
        xt::PageOptions options;
        options.charset = DeclaredCharset(body);
        options.url = "http://example.test/libxml2/" + path.substr(path.rfind('/') + 1);
        const std::uint32_t live = bt::LiveBlocks();
        struct Leak {
            std::uint32_t before;
            const std::string& path;
            ~Leak() { EXPECT_EQ(bt::LiveBlocks(), before) << path << " left phone memory in use"; }
        } leak{live, path};
        xt::Page page(body, options);
        ++outcomes[page.status()];
        if (page.status() != RZ_STAT_SUCCESS) {
            EXPECT_TRUE(page.status() == RZ_STAT_XHTML_CANNOT_SHOW || page.status() == RZ_STAT_FAILURE ||
                        page.status() == RZ_STAT_OUT_OF_MEMORY)
                << path << ": " << page.status();
            continue;
        }
        for (const std::string& load : page.Loads()) {
            const std::string url = load.substr(0, load.rfind(' '));
            if (page.AnswerSheet(url, sheet) == RZ_STAT_SUCCESS) ++sheetsAnswered;
        }
        RZ_Status_t status = RZ_STAT_FAILURE;
        RZ_LMgr_Box_t* tree = page.Tree(&status);
        if (!tree) {
            EXPECT_EQ(status, RZ_STAT_OUT_OF_MEMORY) << path << ": box tree " << status;
            ++formatBudget;
            continue;
        }
        lt::Tree view;
        lt::MakeTree(&view);
        if (!view.root) {  // the page's boxes left no room for the view's root box
            lt::DeleteTree(&view);
            ++formatBudget;
            continue;
        }
        auto* root = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(view.root);
        if (const RZ_Status_t added = RZ_LMgr_ContainerBox_AddChild(root, tree); added != RZ_STAT_SUCCESS) {
            EXPECT_EQ(added, RZ_STAT_OUT_OF_MEMORY) << path;
            lt::DeleteTree(&view);
            ++formatBudget;
            continue;
        }
        view.dc->log = nullptr;
        const RZ_Status_t formatted = lt::Format(&view);
        // The largest pages' boxes may pass the browser heap's budget.
        EXPECT_TRUE(formatted == RZ_STAT_SUCCESS || formatted == RZ_STAT_OUT_OF_MEMORY) << path << ": " << formatted;
        if (formatted == RZ_STAT_SUCCESS) {
            EXPECT_EQ(lt::Render(&view), RZ_STAT_SUCCESS) << path;
            ++rendered;
        } else {
            ++formatBudget;
        }
        RZ_LMgr_RootBox_Reset(view.root);
        RZ_LMgr_ContainerBox_RemoveChild(root, tree);
        lt::DeleteTree(&view);
    }
    std::printf("libxml2-doc: %d pages rendered (%d sheets answered), %d cannot be converted (150), %d pass a "
                "tree's limit (0), %d bodies and %d box trees pass the browser heap's budget\n",
                rendered, sheetsAnswered, outcomes[RZ_STAT_XHTML_CANNOT_SHOW], outcomes[RZ_STAT_FAILURE],
                outcomes[RZ_STAT_OUT_OF_MEMORY], formatBudget);
    RecordProperty("rendered", rendered);
    RecordProperty("cannot_convert", outcomes[RZ_STAT_XHTML_CANNOT_SHOW]);
    RecordProperty("tree_limit", outcomes[RZ_STAT_FAILURE]);
    RecordProperty("heap_budget", outcomes[RZ_STAT_OUT_OF_MEMORY] + formatBudget);
    EXPECT_GE(rendered, 30);
}

}  // namespace
