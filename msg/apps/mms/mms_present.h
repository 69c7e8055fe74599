// What the MMS viewer and the MMS compose dialog know about the content of
// an MMS message: the viewer's presentation of a message as numbered lines
// and pages (the parts, then the header texts), the kind of a part by its
// content type, subtype and name, the text of a page, and the argument
// blocks of the media player and of the file save dialog for a part.
//
// Everything runs in the UI task. Message content comes from the network
// and the PC: it is read only inside a part's body, and a part that cannot
// be converted or classified is shown with text 893, never refused.
//
// Texts of the record (body and information text) are either text ids or
// new strings on the engine heap; mms_pres_texts_free and the next page
// free the strings. Header texts and soft-key texts are the caller's.
#pragma once

#include <cstdint>

#include "cm_source.h"
#include "drm_header_field.h"
#include "ucs2.h"

class MmsPart;

// ---- Part kinds ----
constexpr std::uint32_t MMS_PART_TEXT = 0;
constexpr std::uint32_t MMS_PART_IMAGE = 1;
constexpr std::uint32_t MMS_PART_SOUND = 2;
constexpr std::uint32_t MMS_PART_SMIL = 3;
constexpr std::uint32_t MMS_PART_OTHER = 4;
constexpr std::uint32_t MMS_PART_VIDEO = 5;
constexpr std::uint32_t MMS_PART_DRM = 6;
constexpr std::uint32_t MMS_PART_NONE = 7;

// ---- Texts ----
constexpr std::uint16_t MMS_TXT_CANNOT_SHOW = 893;   // a part that cannot be shown
constexpr std::uint16_t MMS_TXT_PLAY_FAILED = 947;   // the player failed on a part
constexpr std::uint16_t MMS_TXT_NO_CONTENT = 2718;   // a message without body
constexpr std::uint16_t MMS_TXT_OPTIONS = 2768;      // left soft key
constexpr std::uint16_t MMS_TXT_BACK = 2731;         // right soft key
constexpr std::uint16_t MMS_TXT_BACK_NEW = 2746;     // right soft key for folder kind 1

// The longest text shown of a part, in characters; a longer one (or one of
// exactly this length) gets "..." behind it.
constexpr std::uint32_t MMS_TEXT_SHOWN_MAX = 5000;
// Characters a line, and with the text-size setting 2.
constexpr std::uint32_t MMS_LINE_CHARS = 80;
constexpr std::uint32_t MMS_LINE_CHARS_LARGE = 160;
// The most bytes of a part's body converted to UCS-2 (the charset
// converter reads at most 16 bits' worth).
constexpr std::uint32_t MMS_TEXT_BYTES_MAX = 0xFFFF;

// Player failure code for an object it does not support.
constexpr std::uint8_t MMS_PLAYER_UNSUPPORTED = 10;

// Keys of a content source's request records: its MIME type (a
// zero-terminated 8-bit string), its header block (MmsHeaderBlockRecord),
// the converter of its data (a 32-bit code).
constexpr std::uint32_t MMS_SOURCE_KEY_MIME = 5;
constexpr std::uint32_t MMS_SOURCE_KEY_CONVERT = 7;
constexpr std::uint32_t MMS_SOURCE_KEY_HEADERS = 24;
constexpr std::uint32_t MMS_CONVERT_WBMP = 3;
constexpr std::uint32_t MMS_CONVERT_OTA = 5;

// The header block record of request 24: one phone memory block, the
// bytes behind the two fields; data none when the content has no headers.
struct MmsHeaderBlockRecord {
    const std::uint8_t* data;
    std::uint32_t length;
};

// ---- The presentation record (one a viewer) ----
struct MmsPresentation {
    const ucs2_char* header_texts[4];  // header text 4 is the title
    const ucs2_char* left_softkey;     // 2768, or none
    const ucs2_char* right_softkey;    // 2731, 2746 for folder kind 1
    const ucs2_char* body_text;        // of the current page
    const ucs2_char* info_text;        // when the part cannot be shown as text
    std::uint16_t line_in_part;
    std::uint16_t total_lines;
    std::uint16_t current_line;
    std::uint16_t part_count;
    std::uint16_t header_lines;
    std::uint16_t current_page;  // 1-based
    std::uint16_t text_size;
    std::uint8_t reopen_options;
    std::uint8_t restart_player_list;
    std::uint8_t has_message;
    std::uint8_t show_header_texts;
    std::uint8_t reload_pending;
    std::uint8_t at_header;
    std::uint8_t single_body;
    std::uint8_t option_index;
};

// The plain content of a DRM message part, taken out of a copy of the
// part's body (base64 decoded when it was sent so). All blocks are phone
// memory blocks of the record (mms_drm_content_free).
struct MmsDrmContent {
    std::uint8_t* data;
    std::uint32_t length;
    char* content_type;          // zero-terminated
    MmsHeaderBlockRecord headers;  // data none without headers
    std::uint8_t present;
};

// What the current page shows: the kind of its part (7 before the first
// page), the part (none for header pages and missing parts) and, for a
// DRM message part, its plain content.
struct MmsPage {
    std::uint32_t kind;
    MmsPart* part;
    MmsDrmContent drm;
    std::uint8_t header;  // 1 for a header page or a message without body
};

// Reasons of mms_pres_prepare.
constexpr int MMS_PREPARE_STEP = 0;
constexpr int MMS_PREPARE_RECOUNT = 1;
constexpr int MMS_PREPARE_PLAIN = 2;

// The value of the text-size setting (settings object A reloaded first);
// 0 when it cannot be read.
std::uint16_t mms_pres_text_size_read();

// Builds the record for a message, given as its root part (none: no
// message): `has_message_or_id` is false when the viewer has neither a
// message nor a message id. Reads the text-size setting. The record is
// cleared first: texts of an earlier page must have been freed.
void mms_pres_build(MmsPresentation* p, MmsPart* root, std::uint32_t folder_kind, bool has_message_or_id);
// The part count and total lines of the record for the root part with the
// record's header lines and text-size setting.
void mms_pres_count(MmsPresentation* p, MmsPart* root);
// The lines one part counts.
std::uint32_t mms_pres_part_lines(MmsPart* part, std::uint16_t text_size);

// Prepares the current page: `direction` 1 forward, anything else backward
// (STEP only); `player_code` the last player failure code (used when the
// header texts are not shown). `page` holds the previous page, whose DRM
// content is freed.
void mms_pres_prepare(MmsPresentation* p, MmsPart* root, std::uint32_t folder_kind, int reason, int direction,
                      std::uint8_t player_code, MmsPage* page);
// Frees the body and information texts (strings only) and clears them.
void mms_pres_texts_free(MmsPresentation* p);
// Frees what the record and the page hold.
void mms_pres_free(MmsPresentation* p, MmsPage* page);

// ---- Parts ----
// The kind of a part by its Content-Type header, subtype and name.
std::uint32_t mms_part_classify(MmsPart* part);
// The kind of DRM plain content by its content type string.
std::uint32_t mms_drm_content_classify(const char* content_type);
// The part's text converted from the "Charset" of its content type (the
// converter's default without one), up to the body length; none when it
// does not convert or the body is empty.
ucs2_char* mms_part_text(MmsPart* part);
// The text as shown: 5000 characters or more cut to 5000 and "..."
// appended; a new string.
ucs2_char* mms_text_shown(const ucs2_char* text);
// The sub-part `index` of the root's body (a single body for index 0);
// none when there is none.
MmsPart* mms_pres_part_at(MmsPart* root, std::uint32_t index);

// Takes the plain content out of a DRM message part: false, nothing held,
// when the part does not hold a DRM message with plain content.
bool mms_drm_content_take(MmsPart* part, MmsDrmContent* content);
void mms_drm_content_free(MmsDrmContent* content);
// The file name of DRM content from its header block's
// "Content-Disposition" (its "filename" parameter when it has one, else
// the whole value), as a new UCS-2 string; none without one.
ucs2_char* mms_drm_file_name(const MmsDrmContent* content);
// A parked source over a copy of the DRM content with its MIME type
// (request 5), its header block (request 24) and, given a converter code,
// request 7. Category CM_SOURCE_NONE on failure.
CM_SourceId mms_drm_content_source(const MmsDrmContent* content, std::uint32_t convert);

// ---- The media player block (start 0x96C2, next part 0x96C1) ----
constexpr std::uint8_t MMS_PLAYER_OPTION_SLOTS = 17;

struct MmsPlayerBlock {
    CM_SourceId content;
    std::uint32_t reserved1;
    const ucs2_char* title;
    std::uint32_t reserved2[2];
    const ucs2_char* right_softkey;
    const ucs2_char* const* option_texts;  // MMS_PLAYER_OPTION_SLOTS text references
    std::uint8_t sound;
    std::uint8_t reserved3;
    std::uint8_t mode;
    std::uint8_t initial_option;
    std::uint8_t timed_media;
    std::uint8_t list_kind;
    std::uint8_t option_count;  // the empty first entry included
    std::uint8_t current_line;
    std::uint8_t total_lines;
};

// Fills the block for the page (kind 1, 2 or 5): a new player (`running`
// false) gets a cleared block with every field; for a running one the
// content is replaced and, with an option index pending, only the title
// and the initial option besides, else every field but the option texts.
// Afterwards the record's option index and restart-player-list byte are 0.
void mms_player_block_fill(MmsPlayerBlock* block, MmsPresentation* p, const MmsPage* page,
                           const ucs2_char* const* option_texts, std::uint8_t option_count, bool running);

// ---- The file save block (start 0x8090) ----
constexpr std::uint32_t MMS_FILE_SAVE_KIND = 0x10002;

struct MmsFileSaveBlock {
    CM_SourceId content;
    std::uint32_t kind;  // 0x10002
    std::uint32_t reserved1;
    ucs2_char* name;  // an entry name (engine heap), or none
    std::uint32_t reserved2;
    std::uint32_t media_type;
    std::uint8_t flags[4];  // 6; 0; 1 when no name was found, else 0; 0
};

// Fills the block for the page's part (a new name string on the engine
// heap: mms_file_save_block_clear).
void mms_file_save_block_fill(MmsFileSaveBlock* block, const MmsPage* page);
void mms_file_save_block_clear(MmsFileSaveBlock* block);

// The name reduced to an entry name: what follows its last '/' or '\',
// in place; none when nothing is left (the string is then freed).
ucs2_char* mms_entry_name(ucs2_char* name);
