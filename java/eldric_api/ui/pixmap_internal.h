// What the pixmap natives' sources share: the field records of Pixmap and
// Image, field access, the handles of the system pixmap and of the built-in
// pictures, and the test view of the decoder's feeding.
#pragma once

#include <cstdint>
#include <cstring>

#include "ime.h"
#include "pixmap_access.h"
#include "vm_interface.h"

namespace eldric_ui::pixmap_detail {

struct Layout {
    std::uint32_t vm = 0;  // vm_serial of the VM the records belong to
    kvm::ClassInfo* short_array = nullptr;
    std::uintptr_t native_data = 0, width = 0, height = 0, data_type = 0;
};

// Pixmap's records, looked up once for each VM. The natives call it before
// popping their arguments (loading a class may collect); the accessors are
// only handed pixmaps, so the class is loaded by then. A Pixmap without its
// fields is fatal (null then).
const Layout* Fields();

// Offset of a field of the class into `out`; false when there is none.
bool Offset(kvm::ClassInfo* c, const char* name, const char* signature, std::uintptr_t& out);

inline std::uint32_t Load(kvm::Ref object, std::uintptr_t offset) {
    std::uint32_t v;
    std::memcpy(&v, kvm::vm_object_address(object) + offset, 4);
    return v;
}
inline std::int32_t LoadInt(kvm::Ref object, std::uintptr_t offset) {
    return static_cast<std::int32_t>(Load(object, offset));
}
inline void Store(kvm::Ref object, std::uintptr_t offset, std::uint32_t v) {
    std::memcpy(kvm::vm_object_address(object) + offset, &v, 4);
}

// The handle that stands for the bridge's canvas in a system pixmap.
std::uint32_t CanvasHandle();
// The handle of built-in picture `index` (0..10): its resource (`mask`
// false) or its mask.
std::uint32_t PictureHandle(int index, bool mask);

// The built-in picture of the index: its resource and mask from the
// animation's end record; false when the index is outside 0..10, the
// animation is unknown, it has no end record or no resource.
bool PictureFind(int index, PixmapResource* picture);

// The width and height of an image file; false when it is none.
bool DetectSize(const std::uint8_t* bytes, std::uint32_t length, int* width, int* height);
// Decodes an image file into a bitmap of type 8 or 9 of its size (a smaller
// or larger one takes the image scaled), fed in chunks of at most 1024
// bytes: the image engine's last answer.
IME_RESULT Decode(const std::uint8_t* bytes, std::uint32_t length, GDI_DISPLAY* out);
// Whether that answer is a decoded image.
bool Decoded(IME_RESULT r);

// Image.s_detectSize and Image.decodeImage (a static native of the same
// arguments, the image first, takes the latter as well).
void ImageDetectSize(kvm::NativeCall& call);
void ImageDecode(kvm::NativeCall& call);

// The UI animation ids of the built-in pictures, by index.
constexpr int kPictureCount = 11;
extern const std::uint32_t kPictureIds[kPictureCount];

}  // namespace eldric_ui::pixmap_detail

// ---- Test view ----
// Called with the length of every chunk of image data the decoder is given
// (null: none).
void pixmap_decode_feed_observer_set(void (*observer)(std::uint32_t length));
