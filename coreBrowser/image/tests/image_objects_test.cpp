// The browser's image objects: the built-in pictures, the image factory by
// content-type code, the loop count's decrement, virtual images over a
// shared image, and WBMP bodies (the edge cases of the format by hand, a
// real file by netpbm's pbmtowbmp).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser_seeds.h"
#include "browser_test_support.h"
#include "layout_test_support.h"
#include "rz_image_factory.h"
#include "rz_image_gif.h"
#include "rz_image_media.h"
#include "rz_image_simple.h"
#include "rz_image_virtual.h"
#include "rz_imagech_wbmp.h"
#include "rzx_mem_ujx.h"
#include "wbmp_fuzz.h"

namespace image_objects_test {

namespace {

// ---- A device context that keeps what an image hands it ----

struct Drawn {
    RZ_GDI_Point_t at;
    RZ_GDI_Rectangle_t source;
    // A shallow copy, its data pointer still the image's own: good for comparing addresses, while
    // pixel values are read from the copy below.
    RZ_GDI_Image_t record;
    std::vector<RZ_Uint8> pixels;  // rows of whole bytes (1 bit a pixel)
};
// The draw callback has no argument for results, so the fixture points this at its vector in
// SetUp; a keeping context must not be drawn on outside a test.
std::vector<Drawn>* g_drawn = nullptr;

RZ_Status_t Keep(RZ_GDI_DC*, const RZ_GDI_Point_t* at, RZ_Word source, const RZ_GDI_Image_t* record) {
    // The word carries the address of a rectangle here, so it is cast back and the rectangle
    // copied.
    Drawn d{*at, *reinterpret_cast<const RZ_GDI_Rectangle_t*>(source), *record, {}};
    // A 12-pixel row at 1 bit takes 2 bytes; any other depth is counted as one byte a pixel.
    // Without data, pixels stays empty.
    const std::size_t bytes = record->bitsPerPixel == 1 ? (record->width + 7u) / 8u * record->height
                                                        : std::size_t{record->width} * record->height;
    if (record->data) d.pixels.assign(record->data, record->data + bytes);
    g_drawn->push_back(d);
    return RZ_STAT_SUCCESS;
}

// Made on first use: the test device context's class is made at start-up
// in another file.
const RZ_GDI_DeviceContext_Class_t* KeepingDC() {
    static const RZ_GDI_DeviceContext_Class_t cls = [] {
        RZ_GDI_DeviceContext_Class_t c = lt::kTestDCClass;
        c.drawBitmap = Keep;
        return c;
    }();
    return &cls;
}

// ---- An image that counts what its slots are asked ----

struct Counted {
    // Must stay first, since C() casts between the two types.
    RZ_Image_AbstractImage_t super;
    int sizes, draws, advances, suspends, resumes;
    // Points outside the object, so a test can read the count after the destructor has run; null
    // when the test doesn't count deletions.
    int* deleted;
};
Counted* C(RZ_Image_AbstractImage_t* image) { return reinterpret_cast<Counted*>(image); }
RZ_Status_t CountedSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size) {
    ++C(image)->sizes;
    *size = RZ_Image_Size_t{30, 20, 8};
    return RZ_STAT_SUCCESS;
}
RZ_Status_t CountedDraw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC*, const RZ_GDI_Rectangle_t*) {
    ++C(image)->draws;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t CountedAdvance(RZ_Image_AbstractImage_t* image) {
    ++C(image)->advances;
    return RZ_STAT_SUCCESS;
}
void CountedSuspend(RZ_Image_AbstractImage_t* image) { ++C(image)->suspends; }
void CountedResume(RZ_Image_AbstractImage_t* image) { ++C(image)->resumes; }
void CountedDestruct(RZ_Object_t* object) {
    if (C(reinterpret_cast<RZ_Image_AbstractImage_t*>(object))->deleted)
        ++*C(reinterpret_cast<RZ_Image_AbstractImage_t*>(object))->deleted;
}
// The entries are positional. Loop count, delay and the animated flag use the abstract image's own
// functions, so they work on the fields NewCounted fills; size, draw, advance, suspend and resume
// are counted.
const RZ_Image_AbstractImage_Class_t kCountedClass = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(Counted),
     nullptr,
     CountedDestruct},
    CountedSize,
    CountedDraw,
    CountedAdvance,
    RZ_Image_AbstractImage_GetLoopCount,
    RZ_Image_AbstractImage_SetLoopCount,
    RZ_Image_AbstractImage_GetDelay,
    RZ_Image_AbstractImage_IsAnimated,
    CountedSuspend,
    CountedResume};

std::string Hex(const std::vector<RZ_Uint8>& bytes) {
    std::string out;
    // Room for a space, two digits and the closing zero.
    char b[4];
    for (RZ_Uint8 v : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", v);
        out += b;
    }
    return out;
}

// A body buffer on the browser heap with the bytes.
RZ_Buffer Body(const std::vector<RZ_Uint8>& bytes) {
    // One byte at least, so an empty body has memory behind it as well. The caller frees the data
    // unless an image takes it over.
    auto* data = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    const auto length = static_cast<RZ_Uint32>(bytes.size());
    return RZ_Buffer{length, length, data};
}

class ImageObjects : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        // The base fixture starts first and ends last, so the device context is made and deleted
        // inside whatever it checks.
        bt::BrowserLeakTest::SetUp();
        g_drawn = &drawn_;
        dc_ = static_cast<RZ_GDI_DC*>(RZ_Object_New(KeepingDC()));
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override {
        RZ_Object_Delete(dc_);
        g_drawn = nullptr;
        bt::BrowserLeakTest::TearDown();
    }
    Counted* NewCounted(RZ_Int16 loops, int* deleted = nullptr) {
        // The call counters are not set here: the tests rely on a new object starting zeroed.
        auto* image = static_cast<Counted*>(RZ_Object_New(&kCountedClass));
        image->super.animated = 1;
        image->super.frameDelay = 350;
        image->super.loopCount = loops;
        image->deleted = deleted;
        return image;
    }
    // Draws at (5, 7) and answers the one record drawn.
    Drawn DrawOnce(RZ_Image_AbstractImage_t* image) {
        // Earlier records go, so the count below is for this call alone.
        drawn_.clear();
        // 40 x 40 is larger than the pictures drawn here, so a source rectangle of the picture's
        // own size can't have come from the location.
        const RZ_GDI_Rectangle_t location{5, 7, 40, 40};
        EXPECT_EQ(RZ_Image_AbstractImage_Draw(image, dc_, &location), RZ_STAT_SUCCESS);
        EXPECT_EQ(drawn_.size(), 1u);
        return drawn_.empty() ? Drawn{} : drawn_.back();
    }
    RZ_GDI_DC* dc_ = nullptr;
    std::vector<Drawn> drawn_;
};

TEST_F(ImageObjects, TheBuiltInImagesByIdAndTheirPictures) {
    struct Case {
        RZ_Uint8 id;
        RZ_Uint16 side;  // 0: no image
        const char* rows;
    };
    // Ids 0 and 6 lie just outside the range, and 255 is the largest the type holds. An 8-pixel
    // row is one byte; a 12-pixel row is two, the last four bits zero, so those strings hold 24
    // bytes.
    const Case cases[] = {
        {0, 0, nullptr},
        {1, 8, "FF FF C3 C3 C3 C3 FF FF"},
        {2, 8, "FF FF E7 C3 C3 E7 FF FF"},
        {3, 8, "FF FF E7 DB DB E7 FF FF"},
        {4, 12, "FF F0 80 10 BF F0 B6 D0 B0 F0 B9 D0 B9 F0 B0 D0 B6 F0 BF D0 AA B0 FF F0"},
        {5, 12, "FF F0 80 10 BF F0 B6 D0 B0 F0 FF D0 FF F0 B0 D0 B6 F0 BF D0 AA B0 FF F0"},
        {6, 0, nullptr},
        {255, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        RZ_Image_AbstractImage_t* image = RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, c.id);
        if (!c.side) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(RZ_Object_IsInstanceOf(image, &RZ_Image_Simple_Class));
        RZ_Image_Size_t size{};
        EXPECT_EQ(RZ_Image_AbstractImage_GetSize(image, &size), RZ_STAT_SUCCESS);
        EXPECT_EQ(size.width, c.side);
        EXPECT_EQ(size.height, c.side);
        EXPECT_EQ(size.depth, 1u);
        EXPECT_FALSE(RZ_Image_AbstractImage_CallIsAnimated(image));
        EXPECT_EQ(RZ_Image_AbstractImage_CallGetLoopCount(image), 0);
        // A still picture has no frame to move to, and Advance has to say so with a failure.
        EXPECT_EQ(RZ_Image_AbstractImage_Advance(image), RZ_STAT_FAILURE);
        const Drawn d = DrawOnce(image);
        EXPECT_EQ(d.at.x, 5);
        EXPECT_EQ(d.at.y, 7);
        EXPECT_EQ(d.source.x, 0);
        EXPECT_EQ(d.source.y, 0);
        EXPECT_EQ(d.source.width, c.side);
        EXPECT_EQ(d.source.height, c.side);
        EXPECT_EQ(d.record.width, c.side);
        EXPECT_EQ(d.record.height, c.side);
        EXPECT_EQ(d.record.depth, 1u);
        EXPECT_EQ(d.record.bitsPerPixel, 1u);
        EXPECT_EQ(d.record.palette, nullptr);
        EXPECT_EQ(d.record.transparent, 1u);
        EXPECT_EQ(Hex(d.pixels), c.rows);
    }
}

TEST_F(ImageObjects, TheFactoryByContentTypeCode) {
    // 8 x 2: one white row, one black.
    const std::vector<RZ_Uint8> wbmp = {0x00, 0x00, 0x08, 0x02, 0xFF, 0x00};
    struct Case {
        RZ_Uint16 code;
        std::vector<RZ_Uint8> bytes;
        bool image;  // an image, the buffer emptied; else none, the buffer untouched
    };
    const Case cases[] = {
        {0x21, wbmp, true},
        {0x21, {0x00, 0x00, 0x08, 0x02, 0xFF}, false},  // a row short: the WBMP refuses it
        {0x1C, wbmp, false},                            // image/*: no entry
        {0x00, wbmp, false},
        {253, wbmp, false},
        // One black pixel.
        {0x1D, {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B}, true},
    };
    // Searches the table itself, so the classes can be compared without making an image; null
    // means no entry.
    auto classOf = [](RZ_Uint16 code) -> const RZ_Image_AbstractImage_Class_t* {
        for (RZ_Uint16 i = 0; i < RZ_Image_ImageFactory_Class.count; ++i)
            if (RZ_Image_ImageFactory_Class.entries[i].contentType == code)
                return RZ_Image_ImageFactory_Class.entries[i].imageClass;
        return nullptr;
    };
    // The table's order.
    const RZ_Uint16 order[] = {0x1E, 0x20, 0x21, 0x1D};
    // Stops the test on another count, since the loop below reads four entries.
    ASSERT_EQ(RZ_Image_ImageFactory_Class.count, 4u);
    for (RZ_Uint16 i = 0; i < 4; ++i) EXPECT_EQ(RZ_Image_ImageFactory_Class.entries[i].contentType, order[i]);
    EXPECT_EQ(classOf(0x21), &RZ_ImageCH_WBMP_Class);
    EXPECT_EQ(classOf(0x1D), &RZ_ImageCH_GIF_Class);
    // JPEG and PNG are media images, made on the UI task (their own tests).
    EXPECT_EQ(classOf(0x1E), &RZ_ImageCH_UJXMOImageDelegate_Class);
    EXPECT_EQ(classOf(0x20), &RZ_ImageCH_UJXMOImageDelegate_Class);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        RZ_Buffer body = Body(c.bytes);
        // A copy of the descriptor, not of the bytes: a refusal must leave the same pointer,
        // length and capacity.
        const RZ_Buffer before = body;
        RZ_Image_AbstractImage_t* image = RZ_Image_ImageFactory_CreateImage(&RZ_Image_ImageFactory, c.code, &body, nullptr);
        if (c.image) {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(body.data, nullptr);
            EXPECT_EQ(body.length, 0u);
            RZ_Object_Delete(image);  // frees the data it took
        } else {
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(body.data, before.data);
            EXPECT_EQ(body.length, before.length);
            EXPECT_EQ(body.capacity, before.capacity);
            // After a refusal the bytes are still the caller's.
            RZ_Mem_Free(body.data);
        }
    }
}

TEST_F(ImageObjects, TheLoopCountGoesDownToZeroAndForeverStays) {
    // Each pair is a count and what one decrement leaves. 0 must stay 0: going on to -1 would turn
    // a finished animation into an endless one.
    const RZ_Int16 cases[][2] = {{-1, -1}, {0, 0}, {1, 0}, {5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        Counted* image = NewCounted(c[0]);
        RZ_Image_AbstractImage_DecrementLoopCount(&image->super);
        EXPECT_EQ(image->super.loopCount, c[1]);
        // Through a virtual image, the shared image's count goes down.
        image->super.loopCount = c[0];
        // The direct call above used up one loop, which is why the count was set again before the
        // handle is tried.
        RZ_Image_AbstractImage_t* handle = RZ_Image_VirtualImage_New(&image->super);
        ASSERT_NE(handle, nullptr);
        RZ_Image_AbstractImage_DecrementLoopCount(handle);
        EXPECT_EQ(image->super.loopCount, c[1]);
        // The handle has a loop count field of its own; 0 here shows that the decrement went past
        // it.
        EXPECT_EQ(reinterpret_cast<RZ_Image_Virtual_t*>(handle)->super.loopCount, 0);
        RZ_Object_Delete(handle);
        RZ_Object_Delete(image);
    }
}

TEST_F(ImageObjects, TwoVirtualImagesOverOneImage) {
    int deleted = 0;
    Counted* shared = NewCounted(3, &deleted);
    RZ_Image_AbstractImage_t* first = RZ_Image_VirtualImage_New(&shared->super);
    RZ_Image_AbstractImage_t* second = RZ_Image_VirtualImage_New(&shared->super);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Size, drawing, frames, loops, delay and the flag are the shared image's.
    RZ_Image_Size_t size{};
    EXPECT_EQ(RZ_Image_AbstractImage_GetSize(first, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 30);
    EXPECT_EQ(size.height, 20);
    EXPECT_EQ(size.depth, 8u);
    const RZ_GDI_Rectangle_t location{0, 0, 30, 20};
    EXPECT_EQ(RZ_Image_AbstractImage_Draw(first, dc_, &location), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Image_AbstractImage_Advance(first), RZ_STAT_SUCCESS);
    EXPECT_TRUE(RZ_Image_AbstractImage_CallIsAnimated(first));
    EXPECT_EQ(RZ_Image_AbstractImage_CallGetDelay(first), 350);
    // Set through one handle and read through the other: both work on the same field.
    EXPECT_EQ(RZ_Image_AbstractImage_CallSetLoopCount(first, 2), RZ_STAT_SUCCESS);
    EXPECT_EQ(shared->super.loopCount, 2);
    EXPECT_EQ(RZ_Image_AbstractImage_CallGetLoopCount(second), 2);
    // Suspend and resume stay with the handle.
    RZ_Image_AbstractImage_CallSuspend(first);
    RZ_Image_AbstractImage_CallResume(first);
    // Neither counter ever goes down, so a sum of 0 means that both are 0.
    EXPECT_EQ(shared->suspends + shared->resumes, 0);
    // Deleting one handle leaves the shared image to the other.
    RZ_Object_Delete(first);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(RZ_Image_AbstractImage_Draw(second, dc_, &location), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Image_AbstractImage_GetSize(second, &size), RZ_STAT_SUCCESS);
    // One size and one draw came through each handle, the single advance through the first.
    EXPECT_EQ(shared->sizes, 2);
    EXPECT_EQ(shared->draws, 2);
    EXPECT_EQ(shared->advances, 1);
    RZ_Object_Delete(second);
    // Even the last handle doesn't take the shared image with it; whoever made the image must
    // delete it.
    EXPECT_EQ(deleted, 0);
    RZ_Object_Delete(shared);
    EXPECT_EQ(deleted, 1);
    // Over something that is no image: none.
    RZ_Object_t* notAnImage = static_cast<RZ_Object_t*>(RZ_Object_New(KeepingDC()));
    // This is a real object of another class, so the refusal has to come from its class and not
    // from a null pointer.
    EXPECT_EQ(RZ_Image_VirtualImage_New(reinterpret_cast<RZ_Image_AbstractImage_t*>(notAnImage)), nullptr);
    EXPECT_EQ(RZ_Image_VirtualImage_New(nullptr), nullptr);
    RZ_Object_Delete(notAnImage);
}

// ---- WBMP ----

TEST_F(ImageObjects, WbmpBodiesTheImageAcceptsAndRefuses) {
    // Appends filler pixel bytes; their value doesn't matter, only how many there are.
    auto bytes = [](std::vector<RZ_Uint8> head, std::size_t pixels) {
        head.resize(head.size() + pixels, 0xAA);
        return head;
    };
    struct Case {
        const char* what;
        std::vector<RZ_Uint8> body;
        bool valid;
    };
    // Sizes come in groups of 7 bits, the high bit meaning that more follow: 0x87 0x68 is 7 * 128
    // + 104 = 1000. A 1000-pixel row needs 125 bytes and a 1001-pixel row 126, so 1001 is refused
    // with all its pixels present, for its size alone. A row of one pixel still takes a byte,
    // hence 1000 bytes for height 1000. In "height past the end" the last byte still asks for
    // another.
    const Case cases[] = {
        {"8 x 2", {0x00, 0x00, 0x08, 0x02, 0xFF, 0x00}, true},
        {"1 x 1 in 5 bytes", {0x00, 0x00, 0x01, 0x01, 0x00}, true},
        {"4 bytes", {0x00, 0x00, 0x01, 0x01}, false},
        {"no pixels", {0x00, 0x00, 0x00, 0x01, 0x00}, false},
        {"type 1", {0x01, 0x00, 0x01, 0x01, 0x00}, false},
        {"type 0 in two bytes", {0x80, 0x00, 0x00, 0x01, 0x01, 0x00}, false},
        {"fixed header 1", {0x00, 0x01, 0x01, 0x01, 0x00}, false},
        {"width 1000", bytes({0x00, 0x00, 0x87, 0x68, 0x01}, 125), true},
        {"width 1000, a byte short", bytes({0x00, 0x00, 0x87, 0x68, 0x01}, 124), false},
        {"width 1001", bytes({0x00, 0x00, 0x87, 0x69, 0x01}, 126), false},
        {"height 1000", bytes({0x00, 0x00, 0x01, 0x87, 0x68}, 1000), true},
        {"height 1001", bytes({0x00, 0x00, 0x01, 0x87, 0x69}, 1001), false},
        {"height past the end", {0x00, 0x00, 0x01, 0x81, 0x81}, false},
        {"width past 16 bits", bytes({0x00, 0x00, 0x84, 0x80, 0x80, 0x00, 0x01}, 16), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RZ_Buffer body = Body(c.body);
        const RZ_Buffer before = body;
        // Validate runs first on the same body, so the factory call also shows that it leaves the
        // bytes usable.
        EXPECT_EQ(RZ_ImageCH_WBMP_Validate(&body), c.valid ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE);
        RZ_Image_AbstractImage_t* image =
            RZ_Image_ImageFactory_CreateImage(&RZ_Image_ImageFactory, RZ_IMAGE_TYPE_WBMP, &body, nullptr);
        EXPECT_EQ(image != nullptr, c.valid);
        if (image) {
            EXPECT_EQ(body.data, nullptr);
            RZ_Object_Delete(image);
        } else {
            EXPECT_EQ(body.data, before.data);
            EXPECT_EQ(body.length, before.length);
            RZ_Mem_Free(body.data);
        }
    }
    // No buffer, no data.
    EXPECT_EQ(RZ_ImageCH_WBMP_Validate(nullptr), RZ_STAT_FAILURE);
    // The length claims six bytes, so a check of the length alone would let the null pointer
    // through.
    const RZ_Buffer empty{6, 6, nullptr};
    EXPECT_EQ(RZ_ImageCH_WBMP_Validate(&empty), RZ_STAT_FAILURE);
}

TEST_F(ImageObjects, AWbmpDrawsItsRowsInPlace) {
    RZ_Buffer body = Body({0x00, 0x00, 0x08, 0x02, 0xFF, 0x00});
    // Noted before the call, because body.data is cleared when the image takes the bytes.
    const RZ_Uint8* data = body.data;
    RZ_Image_AbstractImage_t* image =
        RZ_Image_ImageFactory_CreateImage(&RZ_Image_ImageFactory, RZ_IMAGE_TYPE_WBMP, &body, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(RZ_Object_IsInstanceOf(image, &RZ_ImageCH_WBMP_Class));
    // The same address means the image took the buffer over without copying it.
    EXPECT_EQ(reinterpret_cast<RZ_ImageCH_WBMP_t*>(image)->data, data);
    RZ_Image_Size_t size{};
    EXPECT_EQ(RZ_Image_AbstractImage_GetSize(image, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 2);
    EXPECT_EQ(size.depth, 1u);
    EXPECT_FALSE(RZ_Image_AbstractImage_CallIsAnimated(image));
    const Drawn d = DrawOnce(image);
    EXPECT_EQ(d.at.x, 5);
    EXPECT_EQ(d.at.y, 7);
    EXPECT_EQ(d.source.width, 8);
    EXPECT_EQ(d.source.height, 2);
    // Four header bytes come first: type, fixed header, width and height, one byte each at this
    // size.
    EXPECT_EQ(d.record.data, data + 4);  // the body's own rows
    EXPECT_EQ(d.record.bitsPerPixel, 1u);
    EXPECT_EQ(d.record.palette, nullptr);
    EXPECT_EQ(d.record.transparent, 0u);
    EXPECT_EQ(Hex(d.pixels), "FF 00");
    RZ_Object_Delete(image);
}

// A 21 x 3 picture written by pbmtowbmp: PBM's set bit is black, WBMP's
// white, so the rows come back inverted, padded to whole bytes.
TEST_F(ImageObjects, AWbmpFileOfNetpbm) {
    const std::string folder = ::testing::TempDir();
    const std::string pbm = folder + "/h_image.pbm", wbmp = folder + "/h_image.wbmp";
    {
        // The inner block closes the file, so its text is written out before the command reads it.
        std::ofstream out(pbm);
        out << "P1\n21 3\n"
               "111111111111111111111\n"
               "100000000000000000001\n"
               "101010101010101010101\n";
    }
    const std::string command = std::string(R740_PBMTOWBMP) + " " + pbm + " > " + wbmp + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(wbmp, std::ios::binary);
    // The extra brackets around the first argument keep this a variable; without them it would
    // declare a function.
    const std::vector<RZ_Uint8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RZ_Buffer body = Body(file);
    RZ_Image_AbstractImage_t* image =
        RZ_Image_ImageFactory_CreateImage(&RZ_Image_ImageFactory, RZ_IMAGE_TYPE_WBMP, &body, nullptr);
    ASSERT_NE(image, nullptr);
    RZ_Image_Size_t size{};
    RZ_Image_AbstractImage_GetSize(image, &size);
    EXPECT_EQ(size.width, 21);
    EXPECT_EQ(size.height, 3);
    const Drawn d = DrawOnce(image);
    // Row 1: all black; row 2: white inside a black frame; row 3: every
    // other pixel black, from the first. The last three bits are padding.
    ASSERT_EQ(d.pixels.size(), 9u);
    // 21 pixels fill two bytes and five bits of a third. 0xF8 keeps those five, so the test
    // doesn't depend on how the padding is set.
    const RZ_Uint8 used[] = {0xFF, 0xFF, 0xF8};
    // Row 2 is a 0, nineteen ones and a 0: 0x7F, 0xFF, then 11110 and three masked bits, 0xF0. Row
    // 3 alternates from 0, so its last five bits are 01010, which gives 0x50.
    const RZ_Uint8 expected[3][3] = {{0x00, 0x00, 0x00}, {0x7F, 0xFF, 0xF0}, {0x55, 0x55, 0x50}};
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(d.pixels[row * 3 + i] & used[i], expected[row][i]) << row << " " << i;
    RZ_Object_Delete(image);
    std::remove(pbm.c_str());
    std::remove(wbmp.c_str());
}

// The WBMP fuzz target's seeds, whole, cut short and with bytes flipped:
// each runs to its end and leaves no phone memory in use.
TEST_F(ImageObjects, WbmpFuzzSeeds) {
    const auto seeds = bt::ReadSeeds(R740_WBMP_SEED_DIR);
    // An empty folder would otherwise let the loop pass without running a single seed.
    ASSERT_GE(seeds.size(), 5u);
    bt::FlipSequence numbers(777);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        wbmp_fuzz_one(bytes.data(), bytes.size());
        // The second argument is at least 1, even for an empty seed; 160 bytes give 11.
        bt::RunCutShort(bytes, 1 + bytes.size() / 16, wbmp_fuzz_one);
        bt::RunFlipped(bytes, 8, 1, numbers, wbmp_fuzz_one);
    }
}

}  // namespace

}  // namespace image_objects_test
