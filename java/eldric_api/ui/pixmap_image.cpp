// The natives of Image (the size and the decoding of image files into an
// image's pixmap through the image engine) and of ImageDatabase (the phone's
// built-in pictures as immutable images).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim_format.h"
#include "ime.h"
#include "ime_heap.h"
#include "ime_taglist.h"
#include "os_mem.h"
#include "pixmap_access.h"
#include "pixmap_internal.h"
#include "ui_natives.h"
#include "uilayout.h"
#include "vm_interface.h"

namespace {
void (*g_feed_observer)(std::uint32_t) = nullptr;
}  // namespace

void pixmap_decode_feed_observer_set(void (*observer)(std::uint32_t length)) { g_feed_observer = observer; }

namespace eldric_ui {

namespace pixmap_detail {

bool PictureFind(int index, PixmapResource* picture) {
    *picture = PixmapResource{};
    if (index < 0 || index >= kPictureCount) return false;
    const std::uint8_t* item = nullptr;
    std::uint8_t table = 0;
    if (!uilayout_find_animation(&item, kPictureIds[index], &table) || !item) return false;
    // Commands, frames and strips up to the end record, whose references
    // name the picture.
    for (unsigned n = 0; n < anim_format::kMaxRecords; ++n, item += anim_format::kRecordSize) {
        std::uint16_t op, a, b;
        std::memcpy(&op, item, 2);
        std::memcpy(&a, item + 2, 2);
        std::memcpy(&b, item + 4, 2);
        if (op == anim_format::kOpEnd) {
            if (a == anim_format::kNone) return false;
            picture->image = item + a;
            picture->mask = b == anim_format::kNone ? nullptr : item + b;
            return true;
        }
        if (op != anim_format::kOpCommand && op != anim_format::kOpFrame && op != anim_format::kOpStrip) return false;
    }
    return false;
}

}  // namespace pixmap_detail

using namespace pixmap_detail;

namespace {

constexpr std::uint32_t kChunk = 1024;

struct ImageLayout {
    std::uint32_t vm = 0;
    std::uintptr_t pixmap = 0, mutable_ = 0;
};
ImageLayout g_image;

// Image's records (and Pixmap's), before the arguments are popped.
const ImageLayout* ImageFields() {
    if (!Fields()) return nullptr;
    if (g_image.vm == kvm::vm_serial() && g_image.vm != 0) return &g_image;
    ImageLayout l;
    kvm::ClassInfo* image = kvm::vm_class_get("javax/microedition/lcdui/Image");
    if (!image || !Offset(image, "pixmap", "Lcom/velto/mid/impl/ujx/ui/gdi/Pixmap;", l.pixmap) ||
        !Offset(image, "mutable", "Z", l.mutable_)) {
        kvm::vm_fatal_error("Image without its fields");
        return nullptr;
    }
    l.vm = kvm::vm_serial();
    g_image = l;
    return &g_image;
}

// The bytes (offset, length) of a Java array, checked: false with the
// exception raised when the array is null or the range leaves it.
bool Range(kvm::Ref data, std::int32_t offset, std::int32_t length, const std::uint8_t** bytes) {
    if (!data) {
        kvm::vm_raise_exception("java/lang/NullPointerException");
        return false;
    }
    const std::int64_t size = kvm::vm_array_length(data);
    if (offset < 0 || length < 0 || static_cast<std::int64_t>(offset) + length > size) {
        kvm::vm_raise_exception("java/lang/ArrayIndexOutOfBoundsException");
        return false;
    }
    *bytes = kvm::vm_array_elements(data) + offset;
    return true;
}

void SetInt(kvm::Ref array, std::uint32_t index, std::int32_t v) {
    std::memcpy(kvm::vm_array_elements(array) + 4 * index, &v, 4);
}

}  // namespace

bool pixmap_detail::DetectSize(const std::uint8_t* bytes, std::uint32_t length, int* width, int* height) {
    *width = *height = 0;
    static const std::uint8_t kNothing = 0;
    const IME_CHUNK in{length, length ? bytes : &kNothing};
    // Any format, trying PNG first.
    std::uint32_t kind = IME_SRC_PNG;
    void* state = nullptr;
    const IME_RESULT r = ime_detect_format(&in, IME_DETECT_SIZE, &kind, &state);
    if (state) ime_detect_format(nullptr, IME_DETECT_FREE, &kind, &state);
    if (r.step != IME_STEP_INFO || !r.value) return false;
    auto* info = reinterpret_cast<IME_IMAGE_INFO*>(r.value);
    *width = info->width;
    *height = info->height;
    ime_free(info);
    return true;
}

// s_detectSize([BII[I)V: size[0] and size[1] the width and height of the
// image file, or IllegalArgumentException (both 0) when it is not one.
void pixmap_detail::ImageDetectSize(kvm::NativeCall&) {
    const kvm::Ref size = kvm::vm_pop_ref();
    const std::int32_t length = kvm::vm_pop_int();
    const std::int32_t offset = kvm::vm_pop_int();
    const kvm::Ref data = kvm::vm_pop_ref();
    if (!size) return kvm::vm_raise_exception("java/lang/NullPointerException");
    if (kvm::vm_array_length(size) < 2) return kvm::vm_raise_exception("java/lang/ArrayIndexOutOfBoundsException");
    SetInt(size, 0, 0);
    SetInt(size, 1, 0);
    const std::uint8_t* bytes = nullptr;
    if (!Range(data, offset, length, &bytes)) return;
    int width = 0, height = 0;
    if (!DetectSize(bytes, static_cast<std::uint32_t>(length), &width, &height))
        return kvm::vm_raise_exception("java/lang/IllegalArgumentException");
    SetInt(size, 0, width);
    SetInt(size, 1, height);
}

namespace {

// The decoding's parameter list: a decode into the caller's bitmap, alpha
// kept, no dithering, no scaling mode, no replay.
IME_TAGLIST* DecodeList() {
    static const IME_TAG_PAIR kPairs[] = {
        {IME_TAG_OPERATION, IME_OP_DECODE},  {IME_TAG_OUTPUT_KIND, IME_OUTPUT_BITMAP},
        {IME_TAG_KEEP_ALPHA, 1},             {IME_TAG_NO_DITHER, 1},
        {IME_TAG_SCALING_MODE, 0},           {IME_TAG_CALLER_BYTE_3, 0},
        {IME_TAG_CALLER_BYTE_4, 0},          {IME_TAG_REPLAY_LIMIT, 0},
    };
    constexpr std::uint32_t count = sizeof kPairs / sizeof kPairs[0];
    const std::uint32_t room = ime_taglist_room(count) + 1;
    auto* block = static_cast<IME_TAG_PAIR*>(os_block_alloc_no_wait(room * sizeof(IME_TAG_PAIR)));
    if (!block) return nullptr;
    std::copy(kPairs, kPairs + count, block);
    block[count] = IME_TAG_PAIR{0, 0};
    IME_TAGLIST* list = ime_taglist_new(nullptr, &block, &ime_tag_table);
    if (!list) {
        os_block_dealloc(block);
        return nullptr;
    }
    ime_taglist_enter(list);
    ime_taglist_ref(list);
    return list;
}

void DecodeListFree(IME_TAGLIST* list) {
    ime_taglist_leave(list);
    ime_taglist_unref(list);
    ime_taglist_release(list);
}

// With TRELL_ELDRIC_PNG_DUMP set, every decoded image's bytes go to
// 00000.png, 00001.png, ... in the working folder.
void Dump(const std::uint8_t* bytes, std::uint32_t length) {
    static int counter = 0;
    if (!std::getenv("TRELL_ELDRIC_PNG_DUMP")) return;
    char name[32];
    std::snprintf(name, sizeof name, "%05d.png", counter++);
    if (std::FILE* f = std::fopen(name, "wb")) {
        if (length) std::fwrite(bytes, 1, length, f);
        std::fclose(f);
    }
}

// Feeds the bytes from *pos on in chunks of at most 1024.
struct Feeder {
    const std::uint8_t* bytes;
    std::uint32_t length;
    std::uint32_t pos = 0;
    IME_CHUNK chunk{};

    bool more() const { return pos < length; }
    const IME_CHUNK* next() {
        const std::uint32_t n = std::min(kChunk, length - pos);
        chunk = IME_CHUNK{n, bytes + pos};
        pos += n;
        if (g_feed_observer) g_feed_observer(n);
        return &chunk;
    }
};

}  // namespace

IME_RESULT pixmap_detail::Decode(const std::uint8_t* bytes, std::uint32_t length, GDI_DISPLAY* out) {
    IME_TAGLIST* list = DecodeList();
    if (!list) return IME_RESULT{IME_STEP_FAILED, IME_REASON_NO_MEMORY};
    static const std::uint8_t kNothing = 0;
    Feeder feed{length ? bytes : &kNothing, length};
    IME_SESSION* session = nullptr;
    IME_RESULT r = ime_open(IME_OP_LIST, list, feed.next(), IME_SRC_DETECT, out, &session);
    // No session yet: the first bytes again with the next chunk behind them.
    while (r.step == IME_STEP_AGAIN && feed.more()) {
        feed.next();
        const IME_CHUNK first{feed.pos, feed.bytes};
        r = ime_open(IME_OP_LIST, list, &first, IME_SRC_DETECT, out, &session);
    }
    while (r.step == IME_STEP_NEED_INPUT && feed.more()) r = ime_open(IME_OP_LIST, list, feed.next(), IME_SRC_DETECT, out, &session);
    if (r.step == IME_STEP_DONE) {
        r = ime_process(nullptr, session);
        for (;;) {
            const IME_CHUNK* in = nullptr;
            if (r.step == IME_STEP_NEED_INPUT) {
                if (!feed.more()) break;
                in = feed.next();
            } else if (r.step == IME_STEP_AGAIN) {
                // From a file offset.
                if (r.value >= length) break;
                feed.pos = static_cast<std::uint32_t>(r.value);
                in = feed.next();
            } else if (r.step != IME_STEP_DONE && r.step != IME_STEP_SLICE) {
                break;
            }
            r = ime_process(in, session);
        }
    }
    ime_close(&session);
    DecodeListFree(list);
    return r;
}

bool pixmap_detail::Decoded(IME_RESULT r) {
    return r.step == IME_STEP_IMAGE || r.step == IME_STEP_FRAME || r.step == IME_STEP_LAST_FRAME;
}

// decodeImage([BII)V: the image file into the image's pixmap (of its size).
void pixmap_detail::ImageDecode(kvm::NativeCall&) {
    const ImageLayout* il = ImageFields();
    if (!il) return;
    const std::int32_t length = kvm::vm_pop_int();
    const std::int32_t offset = kvm::vm_pop_int();
    const kvm::Ref data = kvm::vm_pop_ref();
    const kvm::Ref self = kvm::vm_pop_ref();
    const std::uint8_t* bytes = nullptr;
    if (!self) return kvm::vm_raise_exception("java/lang/NullPointerException");
    if (!Range(data, offset, length, &bytes)) return;
    const kvm::Ref pixmap = Load(self, il->pixmap);
    if (!pixmap) return kvm::vm_raise_exception("java/lang/NullPointerException");
    GDI_DISPLAY out{};
    // Only a pixmap of its own pixels of 16-bit colour takes an image.
    if (pixmap_data_type_get(pixmap) != kPixmapTypePixels || !pixmap_display_get(pixmap, &out) ||
        (out.type != GDI_TYPE_RGB444 && out.type != GDI_TYPE_ARGB4444))
        return kvm::vm_raise_exception("java/lang/IllegalArgumentException");
    Dump(bytes, static_cast<std::uint32_t>(length));
    // The engine allocates from its own heap, so neither the data nor the
    // pixels move while it runs.
    const IME_RESULT r = Decode(bytes, static_cast<std::uint32_t>(length), &out);
    if (Decoded(r)) return;
    if (r.step == IME_STEP_FAILED && r.value == IME_REASON_NO_MEMORY)
        return kvm::vm_raise_exception("java/lang/OutOfMemoryError");
    kvm::vm_raise_exception("java/lang/IllegalArgumentException");
}

namespace {

const kvm::NativeMethod kImageMethods[] = {
    {"s_detectSize", "([BII[I)V", ImageDetectSize},
    {"decodeImage", "([BII)V", ImageDecode},
};
const kvm::NativeTable kImageNatives = {"javax/microedition/lcdui/Image", kImageMethods,
                                        sizeof kImageMethods / sizeof kImageMethods[0]};

// ---- ImageDatabase ----

void SetShort(kvm::Ref object, std::uintptr_t offset, std::int32_t v) {
    Store(object, offset, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v))));
}

// getImageData(ILjavax/microedition/lcdui/Image;)I: the image becomes the
// built-in picture of the index (immutable, its pixmap of kind 2 and the
// picture's size): 1, or 0 when there is none.
void GetImageData(kvm::NativeCall&) {
    const ImageLayout* il = ImageFields();
    if (!il) return;
    const Layout* l = Fields();
    kvm::Ref image = kvm::vm_pop_ref();
    const std::int32_t index = kvm::vm_pop_int();
    PixmapResource picture{};
    if (!PictureFind(index, &picture)) return kvm::vm_push_int(0);
    kvm::Ref pixmap = image ? Load(image, il->pixmap) : 0;
    if (!pixmap) {
        kvm::vm_push_int(0);
        return kvm::vm_raise_exception("java/lang/NullPointerException");
    }
    const std::size_t roots = kvm::vm_temp_root_count();
    kvm::vm_temp_root_reserve(2);
    kvm::vm_temp_root_push(&image);
    kvm::vm_temp_root_push(&pixmap);
    const kvm::Ref array = kvm::vm_array_new(l->short_array, 6);
    kvm::vm_temp_root_restore(roots);
    if (!array) return kvm::vm_push_int(0);
    const std::uint32_t handles[2] = {PictureHandle(index, false), picture.mask ? PictureHandle(index, true) : 0};
    std::memcpy(kvm::vm_array_elements(array), handles, 8);
    std::int16_t w, h;
    std::memcpy(&w, picture.image, 2);
    std::memcpy(&h, picture.image + 2, 2);
    Store(pixmap, l->native_data, array);
    SetShort(pixmap, l->data_type, kPixmapTypePpmAnimation);
    SetShort(pixmap, l->width, w);
    SetShort(pixmap, l->height, h);
    Store(image, il->mutable_, 0);
    kvm::vm_push_int(1);
}

// getImageDimensions(I[I)I: dims[0] and dims[1] the picture's width and
// height: 1, or 0 when there is none.
void GetImageDimensions(kvm::NativeCall&) {
    const kvm::Ref dims = kvm::vm_pop_ref();
    const std::int32_t index = kvm::vm_pop_int();
    PixmapResource picture{};
    if (!PictureFind(index, &picture)) return kvm::vm_push_int(0);
    if (!dims || kvm::vm_array_length(dims) < 2) {
        kvm::vm_push_int(0);
        return kvm::vm_raise_exception(dims ? "java/lang/ArrayIndexOutOfBoundsException"
                                            : "java/lang/NullPointerException");
    }
    std::uint16_t w, h;
    std::memcpy(&w, picture.image, 2);
    std::memcpy(&h, picture.image + 2, 2);
    SetInt(dims, 0, w);
    SetInt(dims, 1, h);
    kvm::vm_push_int(1);
}

const kvm::NativeMethod kImageDatabaseMethods[] = {
    {"getImageData", "(ILjavax/microedition/lcdui/Image;)I", GetImageData},
    {"getImageDimensions", "(I[I)I", GetImageDimensions},
};
const kvm::NativeTable kImageDatabaseNatives = {"com/velto/mid/impl/ujx/ui/ImageDatabase", kImageDatabaseMethods,
                                                sizeof kImageDatabaseMethods / sizeof kImageDatabaseMethods[0]};

}  // namespace

void pixmap_image_natives_add(Tables& tables) {
    tables.push_back(&kImageNatives);
    tables.push_back(&kImageDatabaseNatives);
}

}  // namespace eldric_ui
