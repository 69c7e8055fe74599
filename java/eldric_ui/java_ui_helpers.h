// Helpers the Java delegates of the UI task share:
// - the text ids of loader errors and HTTP statuses (java_ui_text_ids.h);
// - the MIDlet icon loader: the icon a suite's descriptor names, taken from
//   its archive and decoded into a small 16-bit pixmap for the suite list;
// - the download-link store: the permanent records of the download links of
//   four content categories, their built-in defaults (settings of the
//   product), and the access callback through which the non-volatile data
//   server reads, writes and resets them from outside.
// Everything runs in the UI task.
#pragma once

#include <cstdint>

#include "java_ui_text_ids.h"
#include "pmm_defrec.h"

// ---- MIDlet icons ----

// Icons are at most this wide and high; the engine fits larger images into
// that size.
constexpr std::uint16_t JAVA_ICON_EDGE_MAX = 17;
// The graphics library's 16-bit pixmap type of an icon's pixels.
constexpr std::uint8_t JAVA_ICON_PIXMAP_TYPE = 9;

// A decoded icon, the caller's until java_midlet_icon_free. The pixels are
// `width` x `height` 16-bit pixels (little-endian words), rows of 2 x width
// bytes, opaque: what the image leaves transparent is white.
struct JavaMidletIcon {
    std::uint8_t* pixels;
    std::uint16_t width;   // 1 to 17
    std::uint16_t height;  // 1 to 17
    std::uint8_t type;     // JAVA_ICON_PIXMAP_TYPE
};

// The status every icon load writes.
enum JavaIconStatus : int {
    JAVA_ICON_OK = 1,
    JAVA_ICON_FAILED = 2,       // any other failure (no image, not decodable, no memory for the pixmap)
    JAVA_ICON_NONE = 3,         // the descriptor names no icon
    JAVA_ICON_UNREADABLE = 4,   // the descriptor or archive could not be read
    JAVA_ICON_BAD_JAR = 5,      // no such archive entry, or no readable archive
    JAVA_ICON_NOT_JAD = 9,      // the descriptor file is not a JAD file
    JAVA_ICON_NO_MEMORY = 11,   // no memory for the descriptor or the archive entry
};

// The icon of the suite whose descriptor is `jad` and archive `jar`: the
// image of "MIDlet-Icon", else the icon of "MIDlet-1". Null on failure, with
// nothing left allocated; `status` as above.
JavaMidletIcon* java_midlet_icon_load(std::uint32_t jad, std::uint32_t jar, int* status);
// 10 for none; else frees the pixels and the record and returns 1.
int java_midlet_icon_free(JavaMidletIcon* icon);

// ---- Download-link store ----

constexpr std::uint8_t JAVA_LINK_PMM_GROUP = 0x7F;
constexpr std::uint16_t JAVA_LINK_RECORD_COUNT = 25;  // record 0, the layout, is never stored
constexpr std::uint16_t JAVA_LINK_RECORD_BYTES = 614;
constexpr std::uint16_t JAVA_LINK_URL_BYTES = 512;    // big-endian UCS-2, zero-terminated: 255 characters
constexpr std::uint16_t JAVA_LINK_TITLE_BYTES = 102;  // big-endian UCS-2, zero-terminated: 50 characters
constexpr std::uint16_t JAVA_LINK_LAYOUT_BYTES = 10;
constexpr std::uint8_t JAVA_LINK_CATEGORIES = 4;
constexpr std::uint8_t JAVA_LINKS_PER_CATEGORY = 6;
// The two Java application categories of the Java manager.
constexpr std::uint8_t JAVA_LINK_CATEGORY_APPLICATIONS = 2;
constexpr std::uint8_t JAVA_LINK_CATEGORY_GAMES = 3;
// The owner the record set names to the non-volatile data server.
constexpr std::uint16_t JAVA_LINK_OWNER_OBJECT = 0x001C;
constexpr std::uint8_t JAVA_LINK_OWNER_RESOURCE = 0x43;

// The record of the link at `position` (0 to 5) of `category` (0 to 3).
constexpr std::uint16_t java_link_record(std::uint8_t category, std::uint8_t position) {
    return static_cast<std::uint16_t>(category * JAVA_LINKS_PER_CATEGORY + position + 1);
}

// One link of a list (the element of the download links delegate's lists).
// Both texts are owned UCS-2 (host order).
struct JavaLinkEntry {
    std::uint16_t* text;  // the title shown
    std::uint16_t* url;
    std::uint16_t index;  // 0xFFFF
    std::uint16_t kind;   // 0xFFFF
    std::uint8_t from_store;  // 1
    std::uint8_t owned;       // 1: the texts are freed with the entry
};

// The stored links of a category (records c x 6 + 1 to c x 6 + 6, a record
// not written reading as its default), those with a URL and a title, in
// record order. 0 with an owned array (none when there is no link, count
// 0); a failed read returns its status and no list.
std::uint8_t java_link_store_read_category(std::uint8_t category, std::uint16_t* count, JavaLinkEntry** list);
// The built-in links of a category (at most 6) as an owned array; count 0
// and an empty array when the category has none.
void java_link_store_builtin_list(std::uint8_t category, std::uint16_t* count, JavaLinkEntry** list);
// Frees a list of either kind: the owned texts and the array.
void java_link_list_free(JavaLinkEntry* list, std::uint16_t count);
// Once per power-on: makes the built-in links the defaults of the records
// that are not stored.
void java_link_store_build_defaults();
// The record set's access callback (called by the non-volatile data server):
// kind 0 reset, 1 write, 2 read (see the kinds of pmm_defrec.h); the answer
// byte.
std::uint8_t java_link_store_nvd_access(std::uint8_t kind, pmm_defrec_request* request);
// The link store's record set.
const pmm_defrec_set* java_link_store_set();
// Enters the record set in the non-volatile data server's list of sets.
void java_link_store_nvd_register();
// Test view: forgets the defaults, as a power-off does (the next access
// builds them again).
void java_link_store_defaults_forget();

// The built-in links of a category, settings of the product: 8-bit lists
// with the entries separated by commas, the n-th title that of the n-th URL.
// Categories 0 and 1 have one link (the content service), 2 and 3 two (the
// content service, then a software shop). Setting them takes effect on the
// next built-in list (the defaults are built once a power-on); null texts
// restore the product's defaults. Copies are kept.
void java_link_store_builtin_texts_set(std::uint8_t category, const char* urls, const char* titles);
