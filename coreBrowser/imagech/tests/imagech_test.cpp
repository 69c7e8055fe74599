// The image content handler on its own: the picture of a response through
// the image factory (the body taken over), the broken image where there is
// none, the boxes over virtual images of the one picture, an animated box
// for an animated picture, the title, the request's flags, and Suspend and
// Resume reaching the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rz_image_simple.h"
#include "rz_image_virtual.h"
#include "hed_test_support.h"
#include "rz_hed_compositecontenthandler.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_imagech_contenthandler.h"
#include "rz_lmgr_image.h"
#include "rzx_buffer.h"

namespace imagech_test {

namespace {

// A WBMP type 0 picture of 8 x 2 pixels.
const std::string kWbmp("\0\0\x08\x02\xFF\x00", 6);

// Null means the image is no virtual one, as with the canned broken image, so a comparison with a
// handler's picture fails instead of reading a wrong struct.
RZ_Image_AbstractImage_t* RealOf(RZ_Image_AbstractImage_t* image) {
    if (!RZ_Object_IsInstanceOf(image, &RZ_Image_Virtual_Class)) return nullptr;
    return reinterpret_cast<RZ_Image_Virtual_t*>(image)->image;
}

// Gives the one shared instance, which lets the tests compare by pointer. The caller does not own
// it.
RZ_Image_AbstractImage_t* BrokenImage() {
    return RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_BROKEN);
}

// ---- A picture that records its suspends and resumes ----

struct Recorded {
    // Has to stay the first member: the slots below get a pointer to it and cast that back to the
    // whole struct.
    RZ_Image_AbstractImage_t super;
    // Borrowed from the test, so the string must live at least as long as calls can reach the
    // picture.
    std::string* log;
    bool animated;
};
RZ_Status_t RecordedSize(RZ_Image_AbstractImage_t*, RZ_Image_Size_t* size) {
    *size = {4, 4, 8};
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RecordedDraw(RZ_Image_AbstractImage_t*, RZ_GDI_DC*, const RZ_GDI_Rectangle_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t RecordedAdvance(RZ_Image_AbstractImage_t*) { return RZ_STAT_SUCCESS; }
// The words end in a space and are appended, so the log shows both the order and the number of
// calls.
void RecordedSuspend(RZ_Image_AbstractImage_t* image) { *reinterpret_cast<Recorded*>(image)->log += "suspend "; }
void RecordedResume(RZ_Image_AbstractImage_t* image) { *reinterpret_cast<Recorded*>(image)->log += "resume "; }
// Says it is animated through its slot only: the field stays 0.
RZ_Bool RecordedIsAnimated(RZ_Image_AbstractImage_t* image) { return reinterpret_cast<Recorded*>(image)->animated; }
// There is no constructor or destructor: NewRecorded fills the fields after creation, and the log
// pointer is not owned, so nothing needs releasing.
const RZ_Image_AbstractImage_Class_t kRecordedClass = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(Recorded),
     nullptr,
     nullptr},
    RecordedSize,
    RecordedDraw,
    RecordedAdvance,
    RZ_Image_AbstractImage_GetLoopCount,
    RZ_Image_AbstractImage_SetLoopCount,
    RZ_Image_AbstractImage_GetDelay,
    RecordedIsAnimated,
    RecordedSuspend,
    RecordedResume};

Recorded* NewRecorded(std::string* log, bool animated) {
    auto* image = static_cast<Recorded*>(RZ_Object_New(&kRecordedClass));
    image->log = log;
    image->animated = animated;
    image->super.frameDelay = 100;
    image->super.loopCount = -1;
    return image;
}

class HedImageCH : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        RZ_Text_Abstract_t* url = ht::NewText("http://h.test/i");
        request_ = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, RZ_HED_REASON_EMBEDDED, 0);
        // The request does not take the text over, so the test deletes its own.
        RZ_Object_Delete(url);
        ASSERT_NE(request_, nullptr);
    }
    void TearDown() override {
        // Mirrors SetUp: the request goes before the base class closes down. Tests have deleted
        // their handlers by then.
        RZ_Object_Delete(request_);
        bt::BrowserLeakTest::TearDown();
    }
    // Makes a response that owns a body holding exactly these bytes. The caller deletes the
    // response, and the buffer goes with it.
    static RZ_HED_UrlResponse_t* Response(RZ_Uint16 contentType, const std::string& body) {
        RZ_Text_Abstract_t* url = ht::NewText("http://h.test/i");
        RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(url);
        RZ_Object_Delete(url);
        RZ_Buffer* buffer = RZ_Buffer_New(static_cast<RZ_Uint32>(body.size()));
        // An empty body may come with a null data pointer, which memcpy must not be given even for
        // a size of zero.
        if (!body.empty()) std::memcpy(buffer->data, body.data(), body.size());
        // RZ_Buffer_New is given the room to reserve; the number of valid bytes is set separately.
        buffer->length = static_cast<RZ_Uint32>(body.size());
        RZ_HED_UrlResponse_SetBody(response, buffer);
        RZ_HED_UrlResponse_SetContentType(response, contentType);
        return response;
    }
    // The arguments after the class follow the order the constructor reads them in: the parent,
    // then the request.
    RZ_ImageCH_ContentHandler_t* NewHandler(RZ_HED_DocumentNode_t* parent = nullptr) {
        return static_cast<RZ_ImageCH_ContentHandler_t*>(
            RZ_Object_New(&RZ_ImageCH_ContentHandler_Class, parent, request_));
    }
    static RZ_Status_t Initialize(RZ_ImageCH_ContentHandler_t* handler, RZ_HED_UrlResponse_t* response) {
        RZ_HED_DocumentNode_t* node = &handler->super.super;
        // Called through the class slot and not by name, so the tests also cover the placing of
        // functions in the class table.
        return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->initialize(node, response);
    }
    // The tree belongs to the handler, so tests do not delete it. A second call gives the same
    // tree until Suspend drops it.
    static RZ_LMgr_Box_t* Tree(RZ_ImageCH_ContentHandler_t* handler) {
        RZ_LMgr_Box_t* tree = nullptr;
        EXPECT_EQ(RZ_HED_DocumentNode_CallGetBoxTree(&handler->super.super, &tree), RZ_STAT_SUCCESS);
        return tree;
    }
    static RZ_Image_AbstractImage_t* Shown(RZ_LMgr_Box_t* box) {
        // Used for animated boxes too, so it relies on both box types holding the image at the
        // same place.
        return box ? reinterpret_cast<RZ_LMgr_ImageBox_t*>(box)->image : nullptr;
    }
    static void Suspend(RZ_ImageCH_ContentHandler_t* handler) {
        RZ_HED_DocumentNode_t* node = &handler->super.super;
        // The status is dropped; the tests look at the box tree and the log instead.
        RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->suspend(node);
    }
    static void Resume(RZ_ImageCH_ContentHandler_t* handler) {
        RZ_HED_DocumentNode_t* node = &handler->super.super;
        RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->resume(node);
    }

    RZ_HED_UrlRequest_t* request_ = nullptr;
};

TEST_F(HedImageCH, APictureResponseGivesAnImageOverTheTakenBodyAndBoxesOverVirtualImages) {
    RZ_ImageCH_ContentHandler_t* handler = NewHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->super.embeddable, 1);
    RZ_HED_UrlResponse_t* response = Response(0x21, kWbmp);
    ASSERT_EQ(Initialize(handler, response), RZ_STAT_SUCCESS);
    ASSERT_NE(handler->image, nullptr);
    // The response keeps its body buffer, without the data.
    RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(response);
    ASSERT_NE(body, nullptr);
    // The bytes have moved to the picture. Were the pointer left here, deleting the response would
    // free memory the picture still reads.
    EXPECT_EQ(body->data, nullptr);
    EXPECT_EQ(body->length, 0u);
    // Deleted before any box is made, so everything below shows that the picture no longer needs
    // the response.
    RZ_Object_Delete(response);

    RZ_LMgr_Box_t* first = Tree(handler);
    ASSERT_NE(first, nullptr);
    // An exact class check, so an animated image box would fail it.
    EXPECT_TRUE(RZ_LMgr_Box_IsExactly(first, &RZ_LMgr_ImageBox_Class));
    RZ_Image_AbstractImage_t* firstShown = Shown(first);
    EXPECT_NE(firstShown, handler->image);
    // The box holds a wrapper, and the wrapper points at the handler's own picture.
    EXPECT_EQ(RealOf(firstShown), handler->image);
    RZ_Image_Size_t size{};
    // The size is asked of the wrapper, so 8 x 2 also shows that the call reaches the real
    // picture.
    ASSERT_EQ(RZ_Image_AbstractImage_GetSize(firstShown, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 2);

    // After Suspend the next box is a new one over a new virtual image of
    // the same picture.
    Suspend(handler);
    EXPECT_EQ(handler->super.boxTree, nullptr);
    EXPECT_NE(handler->image, nullptr);
    RZ_LMgr_Box_t* second = Tree(handler);
    ASSERT_NE(second, nullptr);
    // The new wrapper is not compared with the first one: that was freed, and the allocator may
    // hand out its address again.
    EXPECT_EQ(RealOf(Shown(second)), handler->image);
    ASSERT_EQ(RZ_Image_AbstractImage_GetSize(Shown(second), &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 8);
    // A box tree still exists here, so this covers deleting the handler while a box shows its
    // picture.
    RZ_Object_Delete(handler);
}

// No picture: the box shows the broken image, which is never deleted. A
// body the factory makes no image of stays with the response.
TEST_F(HedImageCH, WithoutAPictureTheBoxShowsTheBrokenImage) {
    // With response false, Initialize gets a null pointer, and the type and body of the case are
    // unused.
    struct Case {
        const char* name;
        bool response;
        RZ_Uint16 contentType;
        std::string body;
    };
    // Bodies with zero bytes need an explicit length, or the string would end at the first zero.
    // The short case is the 8 x 2 picture cut from 6 bytes to 5: a row of 8 one-bit pixels takes
    // one byte, so after the 4 header bytes just one of the two rows is left.
    const Case cases[] = {
        {"no response", false, 0x21, ""},
        {"a body without data", true, 0x21, ""},
        {"a WBMP of type 1", true, 0x21, std::string("\x01\0\x08\x02\xFF\x00", 6)},
        {"a WBMP too short for its rows", true, 0x21, kWbmp.substr(0, 5)},
        {"image/* (0x1C)", true, 0x1C, kWbmp},
        {"text/html (0x02)", true, 0x02, kWbmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RZ_ImageCH_ContentHandler_t* handler = NewHandler();
        RZ_HED_UrlResponse_t* response = c.response ? Response(c.contentType, c.body) : nullptr;
        // Success is expected in each case: a refused picture does not make the node fail.
        ASSERT_EQ(Initialize(handler, response), RZ_STAT_SUCCESS);
        EXPECT_EQ(handler->image, nullptr);
        if (response) {
            RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(response);
            // The counterpart of the taken body: when no image is made, length and bytes must be
            // unchanged.
            EXPECT_EQ(body->length, c.body.size());
            if (!c.body.empty()) EXPECT_EQ(std::string(reinterpret_cast<char*>(body->data), body->length), c.body);
            RZ_Object_Delete(response);
        }
        RZ_LMgr_Box_t* tree = Tree(handler);
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(RZ_LMgr_Box_IsExactly(tree, &RZ_LMgr_ImageBox_Class));
        EXPECT_EQ(Shown(tree), BrokenImage());
        Suspend(handler);  // the box goes, the built-in image stays
        // Finding the shared image again after the first box was deleted shows that the box did
        // not take it along.
        EXPECT_EQ(Shown(Tree(handler)), BrokenImage());
        RZ_Object_Delete(handler);
    }
    // Shown gives null for a missing box, so the last comparison in the loop would also hold for
    // two nulls. This rules that out.
    ASSERT_NE(BrokenImage(), nullptr);
    RZ_Image_Size_t size{};
    // Reads the image once all handlers are gone, which would fail if one of them had deleted it.
    ASSERT_EQ(RZ_Image_AbstractImage_GetSize(BrokenImage(), &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 12);
    EXPECT_EQ(size.height, 12);
}

TEST_F(HedImageCH, APlaceholderHasNoPictureAndIsStillTitledImage) {
    // Neither an owner nor a call to Initialize is needed for a placeholder to show its box. The
    // status passed here has no effect on the handler.
    RZ_ImageCH_ContentHandler_t* placeholder =
        RZ_ImageCH_ContentHandler_NewPlaceholder(nullptr, request_, 0x80000194u);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->image, nullptr);
    EXPECT_EQ(Shown(Tree(placeholder)), BrokenImage());
    const auto* slots = RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(placeholder);
    RZ_Text_Abstract_t* title = slots->getTitle(&placeholder->super);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(ht::Text(title), "Image");
    EXPECT_EQ(slots->getTitle(&placeholder->super), title) << "made once, kept by the handler";
    // HandleEvent looks at none of its arguments, so null box and event pointers do for this call.
    EXPECT_FALSE(RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(placeholder)
                     ->handleEvent(&placeholder->super.super, nullptr, nullptr, 0));
    RZ_Object_Delete(placeholder);
}

TEST_F(HedImageCH, TheRequestsFlagsWordIsKeptAndANonRequestRefused) {
    struct Case {
        RZ_Uint32 flags;
    };
    // The last value has its top bit set, so a word that is narrowed on the way would show up.
    for (const Case c : {Case{0}, Case{1}, Case{0x80000001u}}) {
        RZ_Text_Abstract_t* url = ht::NewText("http://h.test/f");
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, RZ_HED_REASON_EMBEDDED, c.flags);
        RZ_Object_Delete(url);
        auto* handler =
            static_cast<RZ_ImageCH_ContentHandler_t*>(RZ_Object_New(&RZ_ImageCH_ContentHandler_Class, nullptr, request));
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(RZ_ImageCH_ContentHandler_GetRequestFlags(handler), c.flags);
        RZ_Object_Delete(handler);
        RZ_Object_Delete(request);
    }
    // Without a request the flags are 0; an object that is no URL request is
    // refused.
    auto* bare = static_cast<RZ_ImageCH_ContentHandler_t*>(RZ_Object_New(&RZ_ImageCH_ContentHandler_Class, nullptr, nullptr));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(RZ_ImageCH_ContentHandler_GetRequestFlags(bare), 0u);
    RZ_HED_UrlResponse_t* notARequest = Response(0x21, kWbmp);
    // The response has a class of its own, so the constructor refuses it with an error status and
    // RZ_Object_New returns null. The refused argument still belongs to the test, which deletes it
    // next.
    EXPECT_EQ(RZ_Object_New(&RZ_ImageCH_ContentHandler_Class, nullptr, notARequest), nullptr);
    RZ_Object_Delete(notARequest);
    RZ_Object_Delete(bare);
}

// An animated picture gets an animated image box, a still one a plain
// box; Suspend and Resume reach the picture after the handler's own part.
TEST_F(HedImageCH, AnAnimatedPictureGetsAnAnimatedBoxAndSuspendAndResumeReachThePicture) {
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "still");
        // Declared before the handler and new for each round, so it outlives the picture and
        // starts empty.
        std::string log;
        RZ_ImageCH_ContentHandler_t* handler = NewHandler();
        // Set directly, without Initialize, as this picture does not come from bytes. From here on
        // the handler owns it.
        handler->image = &NewRecorded(&log, animated)->super;
        RZ_LMgr_Box_t* tree = Tree(handler);
        ASSERT_NE(tree, nullptr);
        // Both classes are checked each round, so a box of some third class fails as well.
        EXPECT_EQ(RZ_LMgr_Box_IsExactly(tree, &RZ_LMgr_AnimatedImageBox_Class), animated);
        EXPECT_EQ(RZ_LMgr_Box_IsExactly(tree, &RZ_LMgr_ImageBox_Class), !animated);
        EXPECT_EQ(RealOf(Shown(tree)), handler->image);
        Suspend(handler);
        EXPECT_EQ(handler->super.boxTree, nullptr);
        Resume(handler);
        // One word for each call, in this order; a second suspend or a missing resume would change
        // the string.
        EXPECT_EQ(log, "suspend resume ");
        RZ_Object_Delete(handler);  // deletes the picture
    }
}

}  // namespace

}  // namespace imagech_test
