// Stand-in for the companions of the WAP applications until the second WAP
// applications issue builds them: the on/off setting of the two-choice
// setting application (one byte, record 0 of a default-backed set on
// permanent memory group 197, default 1), its menu item update and its item
// text. The calls are counted.
#pragma once

#include <cstdint>

struct wutapplApplication;

constexpr std::uint8_t WUTAPPL_SETTING_GROUP = 197;
constexpr std::uint16_t WUTAPPL_TEXT_ON = 1199;
constexpr std::uint16_t WUTAPPL_TEXT_OFF = 1198;

// Reads the byte; sends the menu server request 0x0C that makes item 0x0682
// (on) or 0x0683 (off) the current one of item 0x0681; the item text 1199 or
// 1198.
void wutappl_item_show(wutapplApplication* app);
// By the application's choice (0 the first item): text 1199 and the byte 1,
// else text 1198 and the byte 0.
void wutappl_item_toggle(wutapplApplication* app);

// ---- Test hooks ----
struct WutapplCompanionCalls {
    unsigned shows;
    unsigned toggles;
};
WutapplCompanionCalls wutappl_companion_calls();
void wutappl_companion_reset();
// The stored byte (its default while none was written).
std::uint8_t wutappl_setting_read();

// The picture viewer's image list: the images of the current page, each
// copied into a block of its own (a 32-byte header, then the image's bytes;
// at most 32200 bytes in all, at most 6 copies a page). An image that could
// not be copied keeps an entry without a block.
struct PicviewImage {  // an image as the browser hands it over
    const std::uint8_t* data;
    std::uint32_t length;
};
struct PicviewBlockHeader {  // the header of a copied image
    std::uint32_t kind;      // 8
    std::uint16_t two;       // 2
    std::uint16_t tag;       // 0x3019
    void* self;              // the block's own address
    std::uint32_t size;      // bytes after the header
    std::uint32_t reserved[3];
};
static_assert(sizeof(PicviewBlockHeader) == 32);
constexpr std::uint32_t PICVIEW_BLOCK_MAX = 32200;
constexpr std::uint8_t PICVIEW_COPIES_MAX = 6;
struct PicviewEntry {
    std::uint8_t zero;
    std::uint8_t converted;  // 1 with a block
    std::uint8_t number;     // 1-based
    PicviewBlockHeader* block;
};
struct PicviewImageList {
    PicviewEntry* entries;   // phone memory, or null
    std::uint16_t count;
    std::uint16_t capacity;
    std::uint8_t converted;  // blocks made since the list was emptied
};
// The table of the copied images a viewing works on: count slots, the first
// word of each a block.
struct PicviewSlot {
    PicviewBlockHeader* image;
    void* spare;
};
struct PicviewImageTable {
    std::uint16_t zero;
    std::uint16_t count;
    PicviewSlot slots[1];  // count of them
};
// Appends an entry for `source` and copies it; the number of entries (0
// when no entry could be added).
std::uint16_t picview_add_image(PicviewImageList* list, const PicviewImage* source);
// A new table of the copied images (phone memory, freed with
// os_block_dealloc), or null when there is none.
PicviewImageTable* picview_image_list_new(const PicviewImageList* list);
// Frees every copy and the entries; both counters 0.
void picview_images_free(PicviewImageList* list);
