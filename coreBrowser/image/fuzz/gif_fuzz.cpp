/*
 * Draws a GIF made from the input at two depths, with a new image and device context for each, so
 * that no frame state passes from one depth to the other.
 */
#include "gif_fuzz.h"

#include "gif_test_support.h"

void gif_fuzz_one(const std::uint8_t* data, std::size_t size) {
    static gt::Capture capture;
    static RZ_Uint8 depth = 8;
    const gt::Bytes file(data, data + size);
    for (RZ_Uint8 bits : {RZ_Uint8{8}, RZ_Uint8{1}}) {
        RZ_ImageCH_GIF_t* gif = gt::NewGif(file);
        if (!gif) return;
        lt::TestDC* dc = lt::NewTestDC();
        if (!dc) {
            RZ_Object_Delete(gif);
            return;
        }
        gt::MakeCapturing(dc, &capture, &depth);
        depth = bits;
        const RZ_GDI_Rectangle_t at{3, 4, 20, 20};
        auto* image = &gif->super;
        RZ_Image_Size_t extent{};
        RZ_Image_AbstractImage_GetSize(image, &extent);
        RZ_Image_AbstractImage_Draw(image, &dc->super, &at);
        // Every frame of two passes, as long as the animation runs.
        const int steps = 2 * (gif->frameCount ? gif->frameCount : 1) + 1;
        // With 3 frames steps is 2 * 3 + 1 = 7; a frame count of 0 is taken as 1 and gives 3. A
        // loop count of 0 ends the stepping sooner.
        for (int i = 0; i < steps && RZ_Image_AbstractImage_CallGetLoopCount(image) != 0; ++i) {
            RZ_Image_AbstractImage_Advance(image);
            RZ_Image_AbstractImage_Draw(image, &dc->super, &at);
        }
        RZ_Object_Delete(gif);
        RZ_Object_Delete(dc);
    }
}
