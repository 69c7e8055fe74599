// Tables and images of pages: the boxes of tables (the anonymous container,
// row groups, what is dropped inside tables and rows, cells outside tables,
// captions, the container's float, width and margins, a hidden table) and
// of images (the placeholder with its alt text before the image arrives,
// the image alone after, a hidden image still loaded, the link image style,
// images switched off), and the CSS image list's entries.
#include <gtest/gtest.h>

#include <sstream>

#include "wapsett_records.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rz_css_imagelist.h"
#include "rz_lmgr_table.h"
#include "rzx_settings_ujx.h"
#include "layout_test_support.h"
#include "rzx_mem_ujx.h"
#include "xhtml_test_support.h"

namespace {

using xt::Page;
using lt::Px;

class TablesAndImages : public xt::XhtmlTest {};

// The dump below html and body.
std::string TableInner(const Page& page) {
    const std::string dump = page.Dump();
    const std::string head = "LRFLOW_BOX [(0,0)-(0,0), @]\n    LRFLOW_BOX [(0,0)-(0,0), @]\n";
    if (dump.compare(0, head.size(), head) != 0) return "unexpected top:\n" + dump;
    std::string out;
    std::istringstream lines(dump.substr(head.size()));
    for (std::string line; std::getline(lines, line);) out += line.substr(std::min<std::size_t>(8, line.size())) + "\n";
    return out;
}
std::string TableInner(const std::string& body) {
    Page page("<html><body>" + body + "</body></html>");
    EXPECT_EQ(page.status(), RZ_STAT_SUCCESS) << body;
    return TableInner(page);
}

// Dump lines of the common boxes, indented by level.
std::string L(int level, const std::string& line) { return std::string(level * 4, ' ') + line + "\n"; }
const std::string kTableBox = "STATIC_TABLE_BOX [(0,0)-(0,0), S0:B0:H0:V0]";
const std::string kRowBox = "STATIC_TABLE_ROW_BOX [(0,0)-(0,0), @]";
const std::string kCellBox = "STATIC_TABLE_CELL_BOX [(0,0)-(0,0), @]";
const std::string kFlowBox = "LRFLOW_BOX [(0,0)-(0,0), @]";
std::string TextBox(const std::string& text) { return "TEXT_BOX [(0,0)-(0,0), \"" + text + "\"]"; }

TEST_F(TablesAndImages, TheBoxesOfTables) {
    struct Case {
        const char* body;
        std::string boxes;
    };
    const std::string oneCell =
        L(0, kFlowBox) + L(1, kTableBox) + L(2, kRowBox) + L(3, kCellBox) + L(4, TextBox("a"));
    const Case cases[] = {
        {"<table><tr><td>a</td></tr></table>", oneCell},
        // Rows of the groups go into the one table box, in document order.
        {"<table><thead><tr><td>h</td></tr></thead><tbody><tr><td>b</td></tr></tbody>"
         "<tfoot><tr><td>f</td></tr></tfoot></table>",
         L(0, kFlowBox) + L(1, kTableBox) + L(2, kRowBox) + L(3, kCellBox) + L(4, TextBox("h")) + L(2, kRowBox) +
             L(3, kCellBox) + L(4, TextBox("b")) + L(2, kRowBox) + L(3, kCellBox) + L(4, TextBox("f"))},
        // Text and a div directly in the table or the row are dropped.
        {"<table>t<div>d</div><tr>r<div>e</div><td>a</td></tr></table>", oneCell},
        // Outside a table a row and a cell are plain elements.
        {"<td>c</td>", L(0, TextBox("c"))},
        {"<tr>t</tr><div>d</div>", L(0, kFlowBox) + L(1, TextBox("d"))},
        // Only the first caption, before the table or after it.
        {"<table><caption>one</caption><caption>two</caption><tr><td>a</td></tr></table>",
         L(0, kFlowBox) + L(1, kFlowBox) + L(2, TextBox("one")) + L(1, kTableBox) + L(2, kRowBox) + L(3, kCellBox) +
             L(4, TextBox("a"))},
        {"<table><caption style=\"caption-side: bottom\">cap</caption><tr><td>a</td></tr></table>",
         L(0, kFlowBox) + L(1, kTableBox) + L(2, kRowBox) + L(3, kCellBox) + L(4, TextBox("a")) + L(1, kFlowBox) +
             L(2, TextBox("cap"))},
        {"<table style=\"display:none\"><caption>c</caption><tr><td>a</td></tr></table>x", L(0, TextBox("x"))},
        {"<table><tr style=\"display:none\"><td>a</td></tr><tr><td style=\"display:none\">b</td><td>c</td></tr>"
         "</table>",
         L(0, kFlowBox) + L(1, kTableBox) + L(2, kRowBox) + L(3, kCellBox) + L(4, TextBox("c"))},
    };
    for (const Case& c : cases) EXPECT_EQ(TableInner(c.body), c.boxes) << c.body;
}

TEST_F(TablesAndImages, TheContainerTakesFloatWidthAndMargins) {
    Page page("<html><body><table style=\"float:right; width:50%; margin:4px\"><tr><td>a</td></tr></table>"
              "<table style=\"width:60px; margin-left: 2px\"><tr><td>b</td></tr></table></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    std::vector<RZ_LMgr_Box_t*> tables;
    for (RZ_LMgr_Box_t* box : xt::Boxes(page.Tree()))
        if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_StaticTableBox_Class)) tables.push_back(box);
    ASSERT_EQ(tables.size(), 2u);
    auto* container = reinterpret_cast<RZ_LMgr_Box_t*>(tables[0]->parent);
    // 3 float, 10 the margin shorthand, 16 display, 18 width, 59 anonymous.
    EXPECT_EQ(xt::Props(container), "3=12:2 10=3:4 16=12:28 18=11:50.0 59=1:1");
    EXPECT_EQ(xt::Props(tables[0]), "16=12:28");
    // Not floating: the table keeps its width; the margins (with the default
    // sheet's top and bottom) still move.
    EXPECT_EQ(xt::Props(reinterpret_cast<RZ_LMgr_Box_t*>(tables[1]->parent)), "11=3:2 13=3:2 14=3:2 16=12:28 59=1:1");
    EXPECT_EQ(xt::Props(tables[1]), "16=12:28 18=3:60");
}

TEST_F(TablesAndImages, APlaceholderWithItsAltTextUntilTheImageArrives) {
    Page page("<html><body><img src=\"a.wbmp\" alt=\"A\" style=\"margin-left: 3px\"/></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    EXPECT_EQ(page.ImageRequests(), (std::vector<std::string>{"http://example.test/dir/a.wbmp 7"}));
    const std::string before = TableInner(page);
    EXPECT_EQ(before, L(0, "CONTAINER_BOX [(0,0)-(0,0), @]") + L(1, "IMAGE_BOX [(0,0)-(12,12), @]") +
                          L(1, TextBox("A")))
        << before;
    RZ_LMgr_Box_t* tree = page.Tree();
    ASSERT_EQ(page.AnswerImage("http://example.test/dir/a.wbmp", xt::Wbmp(16, 8)), RZ_STAT_SUCCESS);
    RZ_LMgr_Box_t* rebuilt = page.Tree();
    EXPECT_NE(rebuilt, tree) << "not rebuilt for the image";
    EXPECT_EQ(page.Tree(), rebuilt);
    EXPECT_EQ(TableInner(page), L(0, "IMAGE_BOX [(0,0)-(16,8), @]"));
    RZ_LMgr_Box_t* image = nullptr;
    for (RZ_LMgr_Box_t* box : xt::Boxes(rebuilt))
        if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ImageBox_Class)) image = box;
    ASSERT_NE(image, nullptr);
    // The element's style (with the default sheet's margins) is on the image box.
    EXPECT_EQ(xt::Props(image), "11=3:3 12=3:1 13=3:1 14=3:1");
    // A second rebuild keeps the image handler's box.
    auto* cls = RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(page.node());
    cls->suspend(page.node());
    EXPECT_EQ(TableInner(page), L(0, "IMAGE_BOX [(0,0)-(16,8), @]"));
}

TEST_F(TablesAndImages, AHiddenImageIsStillLoaded) {
    Page page("<html><body><img src=\"a.wbmp\" style=\"display:none\"/>x</body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    EXPECT_EQ(page.ImageRequests().size(), 1u);
    EXPECT_EQ(TableInner(page), L(0, TextBox("x")));
}

TEST_F(TablesAndImages, AnImageInALinkGetsTheLinkStyle) {
    RZ_LMgr_ActiveContainerBox_t* link = RZ_LMgr_ActiveContainerBox_New(0, nullptr);
    ASSERT_NE(link, nullptr);
    RZ_LMgr_ImageBox_t* image = RZ_LMgr_ImageBox_New(0, nullptr);
    RZ_LMgr_ContainerBox_AddChild(&link->super, reinterpret_cast<RZ_LMgr_Box_t*>(image));
    Px(reinterpret_cast<RZ_LMgr_Box_t*>(image), RZ_CSS_PROP_BORDER_WIDTH, 0);
    EXPECT_EQ(RZ_XHTML_imgElementHandler_SetLinkImageStyle(reinterpret_cast<RZ_LMgr_Box_t*>(image)), RZ_STAT_SUCCESS);
    // 1 border-color blue, 2 style solid, 21 width medium, 48 focus border.
    EXPECT_EQ(xt::Props(reinterpret_cast<RZ_LMgr_Box_t*>(image)), "1=13:0000FF 2=12:55 21=12:66 48=12:100");
    RZ_Object_Delete(link);
}

TEST_F(TablesAndImages, WithImagesOffNoLoadStarts) {
    PmmTestFolder folder;
    pmm_init();
    ASSERT_TRUE(pmm_started());
    auto* record = static_cast<std::uint8_t*>(os_block_alloc(ENV_SETT_RECORD_SIZE));
    for (std::uint32_t i = 0; i < ENV_SETT_RECORD_SIZE; ++i) record[i] = 1;
    record[3] = 0;  // images off
    ASSERT_EQ(pmm_record_write(ENV_SETT_GROUP, 0, record, ENV_SETT_RECORD_SIZE), PMM_OK);
    ASSERT_FALSE(RZ_Settings_GetImagesEnabled());
    TakeBaseline();
    {
        Page page("<html><body><img src=\"a.wbmp\" alt=\"A\"/></body></html>");
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        EXPECT_TRUE(page.ImageRequests().empty());
        EXPECT_EQ(TableInner(page), L(0, "CONTAINER_BOX [(0,0)-(0,0), @]") + L(1, "IMAGE_BOX [(0,0)-(12,12), @]") +
                                   L(1, TextBox("A")));
    }
    pmm_stop();
}

TEST_F(TablesAndImages, TheImageListKeepsOneEntryPerUrlString) {
    RZ_CSS_ImageList_t* list = RZ_CSS_ImageList_New();
    ASSERT_NE(list, nullptr);
    for (const char* url : {"a.gif", "A.gif", "a.gif"}) EXPECT_EQ(RZ_CSS_ImageList_AddUrl(list, xt::NewText(url)), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(list->imageList), 2u);
    RZ_Text_Abstract_t* a = xt::NewText("a.gif");
    RZ_Image_AbstractImage_t* image = nullptr;
    EXPECT_EQ(RZ_CSS_ImageList_GetImage(list, a, &image), RZ_STAT_SUCCESS);
    EXPECT_EQ(image, nullptr);
    const std::string bytes = xt::Wbmp(8, 2);
    auto* data = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    EXPECT_EQ(RZ_CSS_ImageList_SetImage(list, a, data, static_cast<RZ_Uint32>(bytes.size()), 0x21, nullptr),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_CSS_ImageList_GetImage(list, a, &image), RZ_STAT_SUCCESS);
    ASSERT_NE(image, nullptr);
    RZ_Image_Size_t size{};
    RZ_Image_AbstractImage_GetSize(image, &size);
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 2);
    RZ_Object_Delete(image);
    RZ_Text_Abstract_t* missing = xt::NewText("b.gif");
    EXPECT_EQ(RZ_CSS_ImageList_GetImage(list, missing, &image), RZ_STAT_NOT_FOUND);
    RZ_Object_Delete(missing);
    RZ_Object_Delete(a);
    RZ_Object_Delete(list);
}

}  // namespace
