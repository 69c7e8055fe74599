// JPEG and PNG images from the image factory through the media objects on
// the UI task of the browser's runtime harness: the bodies are written by
// libjpeg-turbo and libpng, and what the phone's device context shows on
// the LCD is compared with the image engine's own decode of the same file.
// Suspend and Resume, media errors and bodies the engine refuses, down to
// the broken-image picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "l_gdi_context.h"
#include "MediaObjects.h"
#include "engine_run.h"
#include "gdi.h"
#include "jpeg_oracle.h"
#include "png_corpus.h"
#include "ram_source.h"
#include "runtime_harness.h"
#include "rz_gdi_ujxdc.h"
#include "rz_hed_contenthandler.h"
#include "rz_image_factory.h"
#include "rz_image_media.h"
#include "rz_image_simple.h"
#include "rz_lmgr_root.h"
#include "rzx_buffer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr RZ_Uint16 kJpeg = 0x1E;
constexpr RZ_Uint16 kPng = 0x20;
constexpr std::uint16_t kBackdrop = 0x0A5C;

Bytes Jpeg(int width, int height, std::uint32_t seed) {
    return jpeg_test::encode(jpeg_test::make_picture(width, height, 3, seed), width, height, {});
}
Bytes Png(int width, int height, std::uint32_t seed) {
    return png_corpus::write(png_corpus::make(width, height, 2, 8, false, seed));
}

std::uint16_t Lcd(int x, int y) {
    const std::uint8_t* p = gdi_lcd_disp.pixels + 2 * (y * GDI_LCD_WIDTH + x);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void FillLcd() {
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = kBackdrop;
    gdi_fillrect(&gdi_lcd_disp, &ctx, 0, 0, GDI_LCD_WIDTH, GDI_LCD_HEIGHT);
}
std::vector<std::uint16_t> LcdRect(int x, int y, int width, int height) {
    std::vector<std::uint16_t> out;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) out.push_back(Lcd(x + c, y + r));
    return out;
}
int LcdChanged() {
    int n = 0;
    for (int y = 0; y < GDI_LCD_HEIGHT; ++y)
        for (int x = 0; x < GDI_LCD_WIDTH; ++x) n += Lcd(x, y) != kBackdrop;
    return n;
}

// The engine's own decode onto the LCD's pixel type.
std::vector<std::uint16_t> EngineDecode(const Bytes& file, int width, int height) {
    const engine_run::Run run = engine_run::decode(file, 0, width, height, GDI_TYPE_RGB444, 0);
    EXPECT_FALSE(run.frames.empty());
    if (run.frames.empty()) return {};
    // The LCD's pixels hold 12 bits of colour.
    std::vector<std::uint16_t> pixels = run.frames.front();
    for (std::uint16_t& p : pixels) p &= 0x0FFF;
    return pixels;
}

RZ_Image_AbstractImage_t* NewImage(const Bytes& file, RZ_Uint16 code, RZ_Buffer** bodyOut = nullptr) {
    RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(file.size()));
    if (!file.empty()) std::memcpy(body->data, file.data(), file.size());
    body->length = static_cast<RZ_Uint32>(file.size());
    RZ_Image_AbstractImage_t* image = RZ_Image_ImageFactory_CreateImage(&RZ_Image_ImageFactory, code, body, nullptr);
    if (image) EXPECT_TRUE(RZ_Object_IsInstanceOf(image, &RZ_ImageCH_UJXMOImageDelegate_Class));
    EXPECT_EQ(body->data, nullptr) << "the image takes the body's data";
    EXPECT_EQ(body->length, 0u);
    if (bodyOut)
        *bodyOut = body;
    else
        RZ_Buffer_Free(body);
    return image;
}

RZ_Image_Size_t SizeOf(RZ_Image_AbstractImage_t* image) {
    RZ_Image_Size_t size{};
    EXPECT_EQ(RZ_Image_AbstractImage_GetSize(image, &size), RZ_STAT_SUCCESS);
    return size;
}


void* MediaObjectOf(RZ_Image_AbstractImage_t* image) {
    auto* twin = static_cast<RZ_ImageCH_UJXMODelegate_OOC_t*>(
        reinterpret_cast<RZ_ImageCH_UJXMOImageDelegate_t*>(image)->delegate.super.oocObject);
    return twin ? twin->mediaObject : nullptr;
}

// The broken-image picture as the device context draws it at the location.
std::vector<std::uint16_t> Broken(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t& at, int sx, int sy) {
    FillLcd();
    RZ_Image_AbstractImage_Draw(RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, 5), dc, &at);
    return LcdRect(sx, sy, 12, 12);
}

// The view's device context with the document's origin at (0, 0): a
// document point (x, y) lands on (x, y + 9) of the LCD.
RZ_GDI_DC* NewDc() {
    auto* dc = reinterpret_cast<RZ_GDI_DC*>(RZ_GDI_UJXDeviceContext_New());
    const RZ_GDI_Rectangle_t visible{0, 0, RZ_GDI_UJX_DISPLAY_AREA.width, RZ_GDI_UJX_DISPLAY_AREA.height};
    RZ_GDI_DeviceContext_SetClipRect(dc, &visible);
    return dc;
}

TEST(MediaImage, JpegAndPngOnTheScreenEqualTheEnginesDecode) {
    const int rc = brt::run([] {
        mo_standin_reset();
        RZ_GDI_DC* dc = NewDc();
        struct Case {
            const char* what;
            RZ_Uint16 code;
            Bytes file;
            int width, height;
        };
        const Case cases[] = {{"JPEG", kJpeg, Jpeg(21, 14, 7), 21, 14}, {"PNG", kPng, Png(17, 9, 3), 17, 9}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::uint32_t blocks = brt::live_blocks();
            const std::vector<std::uint16_t> want = EngineDecode(c.file, c.width, c.height);
            const int decodes = mo_standin_decodes();
            RZ_Image_AbstractImage_t* image = NewImage(c.file, c.code);
            ASSERT_NE(image, nullptr);
            const RZ_Image_Size_t size = SizeOf(image);
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
            EXPECT_FALSE(RZ_Image_AbstractImage_CallIsAnimated(image));
            EXPECT_EQ(size.depth, 0u);

            // The whole picture at (5, 7) of the document: (5, 16) on the LCD,
            // nothing else touched.
            FillLcd();
            const RZ_GDI_Rectangle_t at{5, 7, static_cast<RZ_Int16>(size.width), static_cast<RZ_Int16>(size.height)};
            EXPECT_EQ(RZ_Image_AbstractImage_Draw(image, dc, &at), RZ_STAT_SUCCESS);
            EXPECT_EQ(LcdRect(5, 16, c.width, c.height), want);
            EXPECT_EQ(LcdChanged(), c.width * c.height - static_cast<int>(std::count(want.begin(), want.end(), kBackdrop)));
            EXPECT_EQ(mo_standin_decodes(), decodes + 1);

            // Scrolled by 4 and cut by the clip to the left 6 columns.
            FillLcd();
            const RZ_GDI_Point_t scrolled{0, 4};
            RZ_GDI_DeviceContext_SetOrigin(dc, &scrolled);
            const RZ_GDI_Rectangle_t clip{5, 0, 6, 100};
            RZ_GDI_DeviceContext_SetClipRect(dc, &clip);
            EXPECT_EQ(RZ_Image_AbstractImage_Draw(image, dc, &at), RZ_STAT_SUCCESS);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_EQ(Lcd(5 + x, 12 + y), x < 6 ? want[y * c.width + x] : kBackdrop) << x << "," << y;
            const RZ_GDI_Point_t home{0, 0};
            RZ_GDI_DeviceContext_SetOrigin(dc, &home);
            const RZ_GDI_Rectangle_t visible{0, 0, 124, 108};
            RZ_GDI_DeviceContext_SetClipRect(dc, &visible);

            // Partly left of the screen, and partly above its top (the view
            // starts 9 rows down): the area's 8-bit x and y cannot hold such
            // a place; what is inside the view shows where it belongs,
            // nothing anywhere else.
            for (const RZ_GDI_Point_t place : {RZ_GDI_Point_t{-5, 7}, RZ_GDI_Point_t{2, -10}}) {
                FillLcd();
                const RZ_GDI_Rectangle_t cut{place.x, place.y, static_cast<RZ_Int16>(c.width),
                                             static_cast<RZ_Int16>(c.height)};
                EXPECT_EQ(RZ_Image_AbstractImage_Draw(image, dc, &cut), RZ_STAT_SUCCESS);
                int shown = 0;
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) {
                        const int lx = place.x + x, ly = place.y + 9 + y;
                        if (lx < 0 || ly < 9) continue;
                        const std::uint16_t v = want[static_cast<std::size_t>(y * c.width + x)];
                        ASSERT_EQ(Lcd(lx, ly), v) << place.x << "," << place.y << ": " << x << "," << y;
                        shown += v != kBackdrop;
                    }
                EXPECT_EQ(LcdChanged(), shown) << place.x << "," << place.y << ": nothing drawn elsewhere";
                if (place.x < 0) EXPECT_GT(shown, 0);
            }

            RZ_Object_Delete(image);
            EXPECT_EQ(mo_standin_image_objects_live(), 0);
            EXPECT_EQ(brt::live_blocks(), blocks) << "the data, the source, the media object and the context are freed";
        }

        // The events of an open, in order.
        mo_standin_reset();
        RZ_Image_AbstractImage_t* image = NewImage(Jpeg(8, 8, 1), kJpeg);
        ASSERT_NE(image, nullptr);
        std::vector<std::uint16_t> events;
        std::vector<OocWord> firsts;
        for (const MediaCall& call : mo_standin_calls()) {
            events.push_back(call.event);
            firsts.push_back(call.a1);
        }
        EXPECT_EQ(events, (std::vector<std::uint16_t>{MO_ACCEPT_SOURCE, OOC_CONSTRUCT, MO_SET_ATTRIBUTE, MO_ADD_CLIENT,
                                                       MO_START, MO_GET_PROPERTY, MO_GET_PROPERTY}));
        EXPECT_EQ(firsts[2], MO_ATTR_CONTEXT);
        EXPECT_EQ(firsts[5], MO_PROPERTY_HEIGHT);
        EXPECT_EQ(firsts[6], MO_PROPERTY_WIDTH);
        RZ_Object_Delete(image);
        RZ_Object_Delete(dc);
    });
    EXPECT_EQ(rc, 0);
}

TEST(MediaImage, SuspendResumeMediaErrorsAndRefusedBodies) {
    const int rc = brt::run([] {
        mo_standin_reset();
        RZ_GDI_DC* dc = NewDc();
        const Bytes jpeg = Jpeg(20, 10, 11);
        const std::vector<std::uint16_t> want = EngineDecode(jpeg, 20, 10);
        const RZ_GDI_Rectangle_t at{30, 20, 20, 10};
        const std::vector<std::uint16_t> broken = Broken(dc, at, 30, 29);
        ASSERT_NE(std::count(broken.begin(), broken.end(), kBackdrop), 144);
        const auto drawn = [&](RZ_Image_AbstractImage_t* image, RZ_Status_t status) {
            FillLcd();
            EXPECT_EQ(RZ_Image_AbstractImage_Draw(image, dc, &at), status);
            return LcdRect(30, 29, 20, 10);
        };
        const auto broken_shown = [&] { return LcdRect(30, 29, 12, 12) == broken; };

        RZ_Image_AbstractImage_t* image = NewImage(jpeg, kJpeg);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(drawn(image, RZ_STAT_SUCCESS), want);

        // Suspended: no media object, 12 x 12; resumed: decoded again from
        // the kept data.
        int decodes = mo_standin_decodes();
        RZ_Image_AbstractImage_CallSuspend(image);
        EXPECT_EQ(mo_standin_image_objects_live(), 0);
        RZ_Image_Size_t size = SizeOf(image);
        EXPECT_EQ((std::vector<int>{size.width, size.height}), (std::vector<int>{12, 12}));
        RZ_Image_AbstractImage_CallResume(image);
        size = SizeOf(image);
        EXPECT_EQ((std::vector<int>{size.width, size.height}), (std::vector<int>{20, 10}));
        EXPECT_EQ(drawn(image, RZ_STAT_SUCCESS), want);
        EXPECT_EQ(mo_standin_decodes(), decodes + 1);

        // A suspended image draws the broken picture; Resume brings it back.
        RZ_Image_AbstractImage_CallSuspend(image);
        drawn(image, RZ_STAT_SUCCESS);
        EXPECT_TRUE(broken_shown());
        RZ_Image_AbstractImage_CallResume(image);
        EXPECT_EQ(drawn(image, RZ_STAT_SUCCESS), want);

        // Media errors: out of memory (third argument 1) makes the next Draw
        // answer 10, any other 1; both show the broken picture and release
        // the media object, keeping the data.
        struct Error {
            OocWord detail;
            RZ_Status_t status;
        };
        for (const Error& e : {Error{1, RZ_STAT_OUT_OF_MEMORY}, Error{0, RZ_STAT_SUCCESS}, Error{2, RZ_STAT_SUCCESS}}) {
            SCOPED_TRACE(e.detail);
            mo_standin_notify(MediaObjectOf(image), MO_NOTIFY, MO_REPORT_ERROR, 0, e.detail);
            drawn(image, e.status);
            EXPECT_TRUE(broken_shown());
            EXPECT_EQ(MediaObjectOf(image), nullptr);
            RZ_Image_AbstractImage_CallResume(image);
            EXPECT_EQ(drawn(image, RZ_STAT_SUCCESS), want);
        }
        // Other notifications change nothing; a decode out of memory is 10.
        mo_standin_notify(MediaObjectOf(image), MO_NOTIFY, 40, 0, 1);
        EXPECT_EQ(drawn(image, RZ_STAT_SUCCESS), want);
        mo_standin_fail_next_decode();
        drawn(image, RZ_STAT_OUT_OF_MEMORY);
        EXPECT_TRUE(broken_shown());
        RZ_Object_Delete(image);

        // Bodies the engine refuses: no image at all (the page shows the
        // broken picture), the body's data freed.
        Bytes noise(300);
        for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 5);
        const Bytes header_cut(jpeg.begin(), jpeg.begin() + 40);
        const std::uint32_t blocks = brt::live_blocks();
        const unsigned described = RAM_Source_live_descriptors();
        mo_standin_reset();
        EXPECT_EQ(NewImage(noise, kJpeg), nullptr);
        ASSERT_EQ(mo_standin_calls().size(), 1u);  // the format query, and no media object
        EXPECT_EQ(mo_standin_calls()[0].event, MO_ACCEPT_SOURCE);
        EXPECT_EQ(NewImage(header_cut, kJpeg), nullptr);
        EXPECT_EQ(NewImage(Bytes{}, kPng), nullptr);
        EXPECT_EQ(mo_standin_image_objects_live(), 0);
        EXPECT_EQ(RAM_Source_live_descriptors(), described);
        EXPECT_EQ(brt::live_blocks(), blocks);

        // A header the engine reads over data it cannot decode: the image is
        // made, its Draw shows the broken picture.
        std::size_t scan = 0;  // the start-of-scan marker
        for (std::size_t i = 0; i + 1 < jpeg.size() && !scan; ++i)
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
        ASSERT_GT(scan, 0u);
        const Bytes data_cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(scan + (jpeg.size() - scan) / 2));
        image = NewImage(data_cut, kJpeg);
        ASSERT_NE(image, nullptr);
        drawn(image, RZ_STAT_SUCCESS);
        EXPECT_TRUE(broken_shown());
        RZ_Object_Delete(image);
        EXPECT_EQ(brt::live_blocks(), blocks);
        RZ_Object_Delete(dc);
    });
    EXPECT_EQ(rc, 0);
}

// ---- The drawing context's blit, the refresh and the in-memory source ----

struct Heard {
    std::uint16_t event = 0;
    const GDI_DISPLAY* bitmap = nullptr;
    int count = 0;
};
Heard g_heard;
OocWord Hear(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    g_heard.event = id;
    g_heard.bitmap = reinterpret_cast<const GDI_DISPLAY*>(a1);
    ++g_heard.count;
    return 0;
}
const OocEvent kHearEvents[] = {{0xFFFF, Hear}, {0, nullptr}};
const OocClass kHearClass = {&kHearClass, &Object_Class, kHearEvents, 1, sizeof(OocObject), "Hear"};

int g_refreshed = 0;
RZ_LMgr_Box_t* g_refreshedBox = nullptr;
RZ_Status_t Refresh(RZ_Object_t*, RZ_LMgr_Box_t* box) {
    ++g_refreshed;
    g_refreshedBox = box;
    return RZ_STAT_SUCCESS;
}
const RZ_LMgr_IBoxTreeListener_Class_t kTreeListener = {
    {{RZ_Class(&RZ_LMgr_IBoxTreeListener_Class), RZ_Object_Core_QuerySecondary}, 0},
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Refresh};

int g_freed = 0;
void Freed(void*) { ++g_freed; }

TEST(MediaImage, BlitListenerRefreshAndInMemorySources) {
    const int rc = brt::run([] {
        mo_standin_reset();
        RZ_GDI_DC* dc = NewDc();
        const Bytes png = Png(9, 6, 5);
        const std::vector<std::uint16_t> want = EngineDecode(png, 9, 6);

        // The owner content handler's box tree under a root box whose view
        // listens: new picture content asks it to refresh the tree.
        // Making a content handler hands the media images the refresh.
        RZ_ImageCH_UJXMOImageDelegate_SetRefresh(nullptr);
        auto* owner = static_cast<RZ_HED_ContentHandler_t*>(RZ_Object_New(&RZ_HED_ContentHandler_Class, nullptr));
        ASSERT_NE(owner, nullptr);
        RZ_HED_ContentHandler_t& handler = *owner;
        auto* root = RZ_LMgr_RootBox_New(0);
        ASSERT_NE(root, nullptr);
        RZ_Object_Core_t listener{RZ_Class(&kTreeListener)};
        root->boxTreeListener = &listener;
        handler.boxTree = reinterpret_cast<RZ_LMgr_Box_t*>(root);
        RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(png.size()));
        std::memcpy(body->data, png.data(), png.size());
        body->length = static_cast<RZ_Uint32>(png.size());
        const RZ_Uint16 code = kPng;
        RZ_Image_AbstractImage_t* image = RZ_Image_ImageFactory_CreateImage(
            &RZ_Image_ImageFactory, code, body, reinterpret_cast<RZ_HED_DocumentNode_t*>(&handler));
        RZ_Buffer_Free(body);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(reinterpret_cast<RZ_ImageCH_UJXMOImageDelegate_t*>(image)->contentType, kPng);
        mo_standin_notify(MediaObjectOf(image), RZ_IMAGECH_MO_REFRESH, 0, 0, 0);
        EXPECT_EQ(g_refreshed, 1);
        EXPECT_EQ(g_refreshedBox, handler.boxTree);

        // A listener of the drawing context hears every blit of a non-empty
        // area with the rendered bitmap.
        auto* twin = static_cast<RZ_ImageCH_UJXMODelegate_OOC_t*>(
            reinterpret_cast<RZ_ImageCH_UJXMOImageDelegate_t*>(image)->delegate.super.oocObject);
        void* context = twin->drawingContext;
        void* hear = ooc_new(&kHearClass, nullptr, 0, 0);
        ooc_send2(context, LGC_ATTACH, ooc_ptr(hear), 0x7A7A);
        FillLcd();
        const RZ_GDI_Rectangle_t at{2, 3, 9, 6};
        EXPECT_EQ(RZ_Image_AbstractImage_Draw(image, dc, &at), RZ_STAT_SUCCESS);
        EXPECT_EQ(LcdRect(2, 12, 9, 6), want);
        EXPECT_EQ(g_heard.count, 1);
        EXPECT_EQ(g_heard.event, 0x7A7A);
        ASSERT_NE(g_heard.bitmap, nullptr);
        EXPECT_EQ((std::vector<int>{g_heard.bitmap->width, g_heard.bitmap->height}), (std::vector<int>{9, 6}));
        const RZ_GDI_Rectangle_t empty{2, 3, 0, 6};
        RZ_Image_AbstractImage_Draw(image, dc, &empty);
        EXPECT_EQ(g_heard.count, 1);

        // Without a current buffer the flush copies nothing; a clip of no
        // size neither.
        const LGC_AREA area{2, 12, 9, 6};
        const LGC_AREA clip{0, 0, 128, 128};
        const LGC_AREA none{0, 0, 0, 0};
        EXPECT_EQ(RZ_Image_AbstractImage_Draw(image, dc, &at), RZ_STAT_SUCCESS);
        FillLcd();
        GDI_DISPLAY* shown = static_cast<LockGDIContext*>(context)->current;
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(ooc_send1(context, LGC_SELECT_BUFFER, 0), LGC_OK);
        EXPECT_EQ(ooc_send2(context, LGC_FLUSH, ooc_ptr(&area), ooc_ptr(&clip)), 1u);
        EXPECT_EQ(ooc_send1(context, LGC_SELECT_BUFFER, ooc_ptr(shown)), LGC_OK);
        EXPECT_EQ(ooc_send2(context, LGC_FLUSH, ooc_ptr(&area), ooc_ptr(&none)), 1u);
        EXPECT_EQ(LcdChanged(), 0);
        ooc_send1(context, LGC_DETACH, ooc_ptr(hear));
        ooc_send0(hear, OOC_DELETE);

        RZ_Object_Delete(image);
        handler.boxTree = nullptr;
        RZ_Object_Delete(owner);
        RZ_Object_Delete(root);
        RZ_Object_Delete(dc);

        // An in-memory source holds the buffer's bytes; every source made
        // from a copy of the id reads them, and the buffer goes through the
        // callback with the last of them, leaving no block behind.
        const std::uint32_t blocks = brt::live_blocks();
        const unsigned described = RAM_Source_live_descriptors();
        const std::uint8_t bytes[5] = {1, 2, 3, 4, 5};
        const RAM_SOURCE_DESC* desc = RAM_Source_describe_buffer(bytes, sizeof bytes, Freed);
        ASSERT_NE(desc, nullptr);
        const CM_SourceId id = desc->id;
        EXPECT_EQ(id.category, RAM_SOURCE_CATEGORY);
        CM_Source* source = CM_Source_Create(&id);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(CM_Source_GetLength(source), 5u);
        std::uint8_t read[8] = {};
        EXPECT_EQ(CM_Source_Read(source, read, sizeof read), 5u);
        EXPECT_EQ(std::memcmp(read, bytes, 5), 0);
        EXPECT_TRUE(CM_Source_IsEOF(source));
        CM_Source* again = CM_Source_Create(&id);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(CM_Source_Read(again, read, sizeof read), 5u);
        ooc_send0(source, OOC_DELETE);
        EXPECT_EQ(g_freed, 0);
        ooc_send0(again, OOC_DELETE);
        EXPECT_EQ(g_freed, 1);
        EXPECT_EQ(RAM_Source_live_descriptors(), described);
        EXPECT_EQ(brt::live_blocks(), blocks);
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
