// The MIDlet icon loader: the icon a suite's descriptor names, read from the
// suite's archive and decoded by the image engine into a white-backed
// 16-bit pixmap of at most 17 x 17 pixels. The archive entry is outside
// input: every size comes from the engine's checks, and every failure
// leaves nothing allocated.
#include <algorithm>
#include <cstring>

#include "gdi.h"
#include "ime.h"
#include "ime_heap.h"
#include "jam_jad.h"
#include "java_ui_helpers.h"
#include "os_mem.h"

namespace {

constexpr std::uint32_t kChunk = 1024;

// A parser failure as an icon status.
int status_of(int parser_status, bool table) {
    switch (parser_status) {
    case JAM_STATUS_NO_FILE: return JAVA_ICON_NO_MEMORY;
    case JAM_STATUS_UNREADABLE: return JAVA_ICON_UNREADABLE;
    case JAM_STATUS_BAD_JAR: return JAVA_ICON_BAD_JAR;
    case JAM_STATUS_WRONG_TYPE: return table ? JAVA_ICON_NOT_JAD : JAVA_ICON_FAILED;
    default: return JAVA_ICON_FAILED;
    }
}

const std::uint16_t* nonempty(const std::uint16_t* text) { return text && text[0] ? text : nullptr; }

// The 8-bit entry name of the suite's icon (the low byte of each
// character, one leading slash or backslash dropped); null when the
// descriptor names none or there is no memory (status set).
char* icon_name(std::uint32_t jad, int* status) {
    int st = JAM_STATUS_OK;
    JadAttributeTable* table = jam_jad_create_attribute_table(jad, 0, &st);
    if (st != JAM_STATUS_OK || !table) {
        jam_attribute_table_free(table);
        *status = st != JAM_STATUS_OK ? status_of(st, true) : JAVA_ICON_FAILED;
        return nullptr;
    }
    const std::uint16_t* name = nonempty(table->value[JAM_ATTR_ICON]);
    if (!name && table->midlets) name = nonempty(table->midlets[0].icon);
    if (!name) {
        jam_attribute_table_free(table);
        *status = JAVA_ICON_NONE;
        return nullptr;
    }
    std::size_t n = 0;
    while (name[n]) ++n;
    auto* out = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n + 1)));
    if (out) {
        const std::size_t skip = name[0] == '/' || name[0] == '\\' ? 1 : 0;
        for (std::size_t i = skip; i < n; ++i) out[i - skip] = static_cast<char>(name[i] & 0xFF);
        out[n - skip] = 0;
    }
    jam_attribute_table_free(table);
    if (!out) *status = JAVA_ICON_FAILED;
    return out;
}

// The image's width and height by the engine's format detection over the
// whole entry (PNG tried first); false when it is not a known image.
bool detect(const JamJarEntryData* entry, std::uint32_t* kind, std::uint16_t* width, std::uint16_t* height) {
    static const std::uint8_t kNothing = 0;
    const IME_CHUNK in{entry->length, entry->length ? entry->data : &kNothing};
    *kind = IME_SRC_PNG;
    void* state = nullptr;
    const IME_RESULT r = ime_detect_format(&in, IME_DETECT_SIZE, kind, &state);
    if (state) ime_detect_format(nullptr, IME_DETECT_FREE, kind, &state);
    if (r.step != IME_STEP_INFO || !r.value) return false;
    auto* info = reinterpret_cast<IME_IMAGE_INFO*>(r.value);
    *width = info->width;
    *height = info->height;
    ime_free(info);
    return *width > 0 && *height > 0;
}

// The entry offered to the engine in chunks of at most 1024 bytes.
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
        return &chunk;
    }
};

// Decodes the entry into the white pixmap; true when the image is complete.
// Pixels the image leaves (partly) transparent are blended into the white.
bool decode(const JamJarEntryData* entry, std::uint32_t kind, std::uint8_t* pixels, std::uint16_t width,
            std::uint16_t height) {
    IME_DESCRIPTION description{};
    description.output_kind = IME_OUTPUT_BITMAP;
    description.decode.png_alpha = 1;
    // The pixmap as a canvas the image is blended into.
    IME_BITMAP_DESC out{pixels, 0, 0, width, height, IME_PIXMAP_TYPE_CANVAS};
    Feeder feed{entry->data, entry->length};
    IME_SESSION* session = nullptr;
    IME_RESULT r = ime_open(IME_OP_DECODE, &description, feed.next(), kind, &out, &session);
    // No session yet: the first bytes again with the next chunk behind them.
    while (r.step == IME_STEP_AGAIN && feed.more()) {
        feed.next();
        const IME_CHUNK first{feed.pos, feed.bytes};
        r = ime_open(IME_OP_DECODE, &description, &first, kind, &out, &session);
    }
    while (r.step == IME_STEP_NEED_INPUT && feed.more())
        r = ime_open(IME_OP_DECODE, &description, feed.next(), kind, &out, &session);
    if (r.step == IME_STEP_DONE) {
        r = ime_process(nullptr, session);
        for (;;) {
            const IME_CHUNK* in = nullptr;
            if (r.step == IME_STEP_NEED_INPUT) {
                if (!feed.more()) break;
                in = feed.next();
            } else if (r.step == IME_STEP_AGAIN) {
                // From an offset of the entry.
                if (r.value >= entry->length) break;
                feed.pos = static_cast<std::uint32_t>(r.value);
                in = feed.next();
            } else if (r.step != IME_STEP_DONE && r.step != IME_STEP_SLICE) {
                break;
            }
            r = ime_process(in, session);
        }
    }
    ime_close(&session);
    return r.step == IME_STEP_IMAGE;
}

}  // namespace

JavaMidletIcon* java_midlet_icon_load(std::uint32_t jad, std::uint32_t jar, int* status) {
    int scratch = 0;
    if (!status) status = &scratch;
    *status = JAVA_ICON_FAILED;
    char* name = icon_name(jad, status);
    if (!name) return nullptr;

    int st = JAM_STATUS_OK;
    JamJarEntryData* entry = jam_jar_read_entry(jar, name, &st);
    os_block_dealloc(name);
    if (st != JAM_STATUS_OK || !entry) {
        jam_jar_entry_free(entry);
        *status = st != JAM_STATUS_OK ? status_of(st, false) : JAVA_ICON_FAILED;
        return nullptr;
    }

    std::uint32_t kind = IME_SRC_PNG;
    std::uint16_t width = 0, height = 0;
    if (!detect(entry, &kind, &width, &height)) {
        jam_jar_entry_free(entry);
        *status = JAVA_ICON_FAILED;
        return nullptr;
    }
    width = std::min(width, JAVA_ICON_EDGE_MAX);
    height = std::min(height, JAVA_ICON_EDGE_MAX);

    // A cleared pixmap of the icon's size, filled with white.
    std::uint32_t row_bytes = 0, rows = 0;
    gdi_bitmap_geometry(JAVA_ICON_PIXMAP_TYPE, width, height, &row_bytes, &rows);
    auto* pixels = static_cast<std::uint8_t*>(os_block_alloc(row_bytes * rows));
    if (!pixels) {
        jam_jar_entry_free(entry);
        *status = JAVA_ICON_FAILED;
        return nullptr;
    }
    gdi_bitmap_clear(pixels, JAVA_ICON_PIXMAP_TYPE, width, height);
    GDI_DISPLAY display{pixels, 0, 0, width, height, JAVA_ICON_PIXMAP_TYPE};
    GDI_CONTEXT context = gdi_default_context;
    context.clip_x = 0;
    context.clip_y = 0;
    context.clip_width = static_cast<std::int16_t>(width);
    context.clip_height = static_cast<std::int16_t>(height);
    context.fg = static_cast<std::uint16_t>(gdi_rgb_to_color(JAVA_ICON_PIXMAP_TYPE, 255, 255, 255));
    context.ink = nullptr;
    context.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&display, &context, 0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));

    const bool decoded = decode(entry, kind, pixels, width, height);
    jam_jar_entry_free(entry);
    if (!decoded) {
        os_block_dealloc(pixels);
        *status = JAVA_ICON_FAILED;
        return nullptr;
    }

    // The icon: its own copy of the pixels, every one opaque.
    const std::uint32_t bytes = 2u * width * height;
    auto* icon = static_cast<JavaMidletIcon*>(os_block_alloc(sizeof(JavaMidletIcon)));
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(bytes));
    if (!icon || !copy) {
        os_block_dealloc(icon);
        os_block_dealloc(copy);
        os_block_dealloc(pixels);
        *status = JAVA_ICON_FAILED;
        return nullptr;
    }
    for (std::uint16_t y = 0; y < height; ++y) {
        const std::uint8_t* from = pixels + static_cast<std::size_t>(y) * row_bytes;
        std::uint8_t* to = copy + static_cast<std::size_t>(y) * 2u * width;
        for (std::uint16_t x = 0; x < width; ++x) {
            to[2 * x] = from[2 * x];
            to[2 * x + 1] = static_cast<std::uint8_t>(from[2 * x + 1] | 0xF0);
        }
    }
    os_block_dealloc(pixels);
    *icon = JavaMidletIcon{copy, width, height, JAVA_ICON_PIXMAP_TYPE};
    *status = JAVA_ICON_OK;
    return icon;
}

int java_midlet_icon_free(JavaMidletIcon* icon) {
    if (!icon) return 10;
    os_block_dealloc(icon->pixels);
    os_block_dealloc(icon);
    return 1;
}
