// A vCard where an XHTML page shows an image: the element's load answers a
// business card, which goes to the viewer; the page keeps the placeholder
// of the load handed on, the broken image with the element's alt text.
#include <gtest/gtest.h>

#include <string>

#include "rz_image_simple.h"
#include "rz_image_virtual.h"
#include "vviewer_recorder.h"
#include "rz_imagech_contenthandler.h"
#include "rz_lmgr_image.h"
#include "rz_mvc_ujxshell.h"
#include "rz_xhtml_contenthandler.h"
#include "xhtml_test_support.h"

namespace {

using xt::Page;

// Puts the recorder in the viewer's place for each test. The list is cleared on both sides of a
// test, so counts don't carry over.
class VContentPage : public xt::XhtmlTest {
protected:
    void SetUp() override {
        xt::XhtmlTest::SetUp();
        vviewer_recorder::Clear();
        // The finder answers for one object number and gives null for any other, which the handler
        // takes as no viewer.
        RZ_Browser_SetPhoneObjectFinderForTest(
            [](std::uint16_t number) { return number == vviewer_recorder::kObject ? vviewer_recorder::Instance() : nullptr; });
    }
    void TearDown() override {
        // The finder is removed before the base fixture is torn down, in the reverse order of
        // SetUp.
        RZ_Browser_SetPhoneObjectFinderForTest(nullptr);
        vviewer_recorder::Clear();
        xt::XhtmlTest::TearDown();
    }
};

// The second image is an ordinary picture on the same page, which shows that the card's load
// ending early doesn't disturb its neighbour.
TEST_F(VContentPage, AnImageWhoseSourceAnswersAVCardHandsItToTheViewerAndShowsTheBrokenImage) {
    Page page("<html><body><img src=\"card.vcf\" alt=\"Card\"/><img src=\"a.wbmp\"/></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    EXPECT_EQ(page.ImageRequests(), (std::vector<std::string>{"http://example.test/dir/card.vcf 7",
                                                              "http://example.test/dir/a.wbmp 7"}));
    std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Pat\r\nTEL:+4912345\r\nNOTE:";
    // The 13 is the length of the closing line with both its line ends. The text so far has 56
    // bytes, so 231 dots bring the card to 300.
    card.append(300 - card.size() - 13, '.');
    card += "\r\nEND:VCARD\r\n";
    ASSERT_EQ(card.size(), 300u);
    // Success is expected here although the handler's Initialize ends with 39: the page treats a
    // load handed on as dealt with.
    ASSERT_EQ(page.AnswerImage("http://example.test/dir/card.vcf", card, 0x07), RZ_STAT_SUCCESS);
    ASSERT_EQ(page.AnswerImage("http://example.test/dir/a.wbmp", xt::Wbmp(16, 8)), RZ_STAT_SUCCESS);

    const std::vector<vviewer_recorder::Object> objects = vviewer_recorder::Objects();
    // One record for two answers: the picture didn't go to the viewer.
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].length, 300u);
    EXPECT_EQ(objects[0].contentType, 7);
    EXPECT_EQ(objects[0].data, card);

    // Under the card's element the placeholder, under the picture's its handler.
    auto Child = [&page](int index) {
        // Children are looked up by the address of their element, so index 0 is the card's image
        // and 1 the picture's.
        RZ_HED_DocumentNode_t* child = RZ_HED_CompositeNode_LookupChild(
            &page.handler()->super.composite, reinterpret_cast<RZ_Word>(page.Element("img", index)));
        EXPECT_TRUE(RZ_Object_IsInstanceOf(child, &RZ_ImageCH_ContentHandler_Class));
        return reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(child);
    };
    RZ_ImageCH_ContentHandler_t* placeholder = Child(0);
    RZ_ImageCH_ContentHandler_t* picture = Child(1);
    // Both are checked before the reads below, since Child gives null for an element without a
    // child.
    ASSERT_NE(placeholder, nullptr);
    ASSERT_NE(picture, nullptr);
    // The placeholder is an image handler too; its null image is what tells it from a loaded one.
    EXPECT_EQ(placeholder->image, nullptr);
    EXPECT_NE(picture->image, nullptr);

    // The page's layout: the broken image with the alt text, then the picture.
    std::vector<RZ_Image_AbstractImage_t*> shown;
    std::string texts;
    // Each text box adds its text and a bar, so the result "Card|" proves that there is one text
    // box and that the picture adds none.
    for (RZ_LMgr_Box_t* box : xt::Boxes(page.Tree())) {
        if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ImageBox_Class))
            shown.push_back(reinterpret_cast<RZ_LMgr_ImageBox_t*>(box)->image);
        if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_TextBox_Class))
            texts += xt::TextOf(reinterpret_cast<RZ_LMgr_TextBox_t*>(box)->text) + "|";
    }
    ASSERT_EQ(shown.size(), 2u);
    // Compared by address: the box must hold the shared canned image itself.
    EXPECT_EQ(shown[0], RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_BROKEN));
    ASSERT_TRUE(RZ_Object_IsInstanceOf(shown[1], &RZ_Image_Virtual_Class));
    // The picture's box holds a virtual image that wraps the handler's image, so the comparison
    // goes one level down.
    EXPECT_EQ(reinterpret_cast<RZ_Image_Virtual_t*>(shown[1])->image, picture->image);
    EXPECT_EQ(texts, "Card|");
}

}  // namespace
