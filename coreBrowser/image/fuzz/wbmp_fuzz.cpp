/*
 * Makes a WBMP image from the input and aborts when factory and validator disagree or the size is
 * out of range. The image is then drawn to a device context that reads the rows it is given, so
 * that a row shorter than its record claims shows up under a memory checker.
 */
#include "wbmp_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "layout_test_support.h"
#include "rz_image_factory.h"
#include "rz_imagech_wbmp.h"
#include "rzx_mem_ujx.h"

namespace {

// Volatile, so that the compiler cannot drop the reads whose sum ends here.
volatile std::uint32_t g_sum = 0;

// Reads every byte of the rows handed to it, as a display would.
RZ_Status_t ReadRows(RZ_GDI_DC*, const RZ_GDI_Point_t*, RZ_Word, const RZ_GDI_Image_t* record) {
    // Rows are padded to whole bytes at 1 bit a pixel: 9 by 2 pixels take (9 + 7) / 8 * 2 = 4
    // bytes.
    const std::size_t bytes = (record->width + 7u) / 8u * record->height;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) sum += record->data[i];
    g_sum = g_sum + sum;
    return RZ_STAT_SUCCESS;
}

const RZ_GDI_DeviceContext_Class_t* ReadingDC() {
    // A copy made on the first call, so the shared test class keeps its own drawBitmap.
    static const RZ_GDI_DeviceContext_Class_t cls = [] {
        RZ_GDI_DeviceContext_Class_t c = lt::kTestDCClass;
        c.drawBitmap = ReadRows;
        return c;
    }();
    return &cls;
}

}  // namespace

void wbmp_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 200000) return;
    // The body on the browser heap, exactly as long as the input.
    auto* copy = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(size ? size : 1));
    if (!copy) return;
    if (size) std::memcpy(copy, data, size);
    RZ_Buffer body{static_cast<RZ_Uint32>(size), static_cast<RZ_Uint32>(size), copy};
    const RZ_Status_t valid = RZ_ImageCH_WBMP_Validate(&body);
    RZ_Image_AbstractImage_t* image =
        RZ_Image_ImageFactory_CreateImage(&RZ_Image_ImageFactory, RZ_IMAGE_TYPE_WBMP, &body, nullptr);
    // The factory agrees with the validator, and takes the data exactly then.
    if ((image != nullptr) != (valid == RZ_STAT_SUCCESS)) std::abort();
    // A null data pointer is the sign that the image took the bytes over.
    if ((body.data == nullptr) != (image != nullptr)) std::abort();
    if (image) {
        RZ_Image_Size_t extent{};
        if (RZ_Image_AbstractImage_GetSize(image, &extent) != RZ_STAT_SUCCESS) std::abort();
        if (extent.width == 0 || extent.width > RZ_IMAGECH_WBMP_MAX_SIDE || extent.height == 0 ||
            extent.height > RZ_IMAGECH_WBMP_MAX_SIDE)
            std::abort();
        auto* dc = static_cast<RZ_GDI_DC*>(RZ_Object_New(ReadingDC()));
        if (dc) {
            const RZ_GDI_Rectangle_t location{0, 0, static_cast<RZ_Int16>(extent.width),
                                              static_cast<RZ_Int16>(extent.height)};
            RZ_Image_AbstractImage_Draw(image, dc, &location);
            RZ_Object_Delete(dc);
        }
        RZ_Object_Delete(image);
    }
    // Frees the copy only when no image took it; otherwise the pointer is null here.
    RZ_Mem_Free(body.data);
}
