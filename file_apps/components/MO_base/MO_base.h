// The media object base: the framework class "Media Object" (parent
// ConnLayer) that every media object of the phone derives from, and the
// module's support routines (detail texts, image type probing, decoding
// through the image engine).
//
// A media object reads its content through a content source (owned),
// draws into a graphics context lock, reports changes of its state to one
// client with MO_NOTIFY, offers verbs and answers detail queries. It is
// made with 0xC003 to a subclass descriptor (source, content type code).
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "cm_source.h"
#include "gdi.h"
#include "ime_taglist.h"
#include "ooc.h"
#include "ucs2.h"

struct LockGDIContext;

// ---- Events ----
constexpr std::uint16_t MO_DRAW = 0x8010;               // a1 object area, a2 redraw area, a3 passed on: a1
constexpr std::uint16_t MO_START = 0x8011;
constexpr std::uint16_t MO_STOP = 0x8012;
constexpr std::uint16_t MO_SET_ATTRIBUTE = 0x8013;      // a1 type (MO_ATTR_*), a2 value
constexpr std::uint16_t MO_GET_ICON = 0x8014;           // a1 animation id, a2 MO_ICON*: 1 found
constexpr std::uint16_t MO_ACCEPT_SOURCE = 0x8015;      // to a class: a1 source, a2 type code
constexpr std::uint16_t MO_INPUT = 0x8016;              // a1 event code, a2 state byte, a3 value
constexpr std::uint16_t MO_ADD_CLIENT = 0x8017;         // a1 client
constexpr std::uint16_t MO_REMOVE_CLIENT = 0x8018;      // a1 client
constexpr std::uint16_t MO_GET_VERBS = 0x8019;          // a1 MO_VERB**, a2 mode: count
constexpr std::uint16_t MO_DO_VERB = 0x801A;            // a1 requester, a2 verb
constexpr std::uint16_t MO_QUERY = 0x801C;
constexpr std::uint16_t MO_GET_CONTENT_FLAG = 0x801D;
constexpr std::uint16_t MO_GET_DETAILS = 0x801E;        // a1 MO_DETAIL**: count
constexpr std::uint16_t MO_NOTIFY = 0x801F;             // to the client: (id, value, second value)
constexpr std::uint16_t MO_SET_PROPERTY = 0x8021;       // a1 tag, a2 value: the list or 0
constexpr std::uint16_t MO_GET_PROPERTY = 0x8022;       // a1 tag: value, -1 without a list
constexpr std::uint16_t MO_SET_PROPERTIES = 0x8023;     // a1 MO_PROPERTY[] ended by tag 0
constexpr std::uint16_t MO_REPORT_TEXT = 0x8024;        // a1 text type, a2 text or none
constexpr std::uint16_t MO_CREATE_INNER = 0x8025;       // a1 const CM_SourceId* or none
constexpr std::uint16_t MO_DRAW_PREVIEW = 0x8026;       // as MO_DRAW
constexpr std::uint16_t MO_DETAILS_RESULT = 0x8041;     // a1 the details dialog's result
constexpr std::uint16_t MO_DETAILS_REQUEST = 0x8040;    // to the details dialog: a one-word block
constexpr std::uint16_t MO_DIALOG_CLOSE = 0x8460;       // to the details dialog

// MO_SET_ATTRIBUTE's types.
constexpr OocWord MO_ATTR_CONTEXT = 1;   // a LockGDIContext
constexpr OocWord MO_ATTR_RUNNING = 2;   // notified as 0x27
constexpr OocWord MO_ATTR_3 = 3;         // notified as 0x25
constexpr OocWord MO_ATTR_4 = 4;         // notified as 0x24
constexpr OocWord MO_ATTR_5 = 5;         // notified as 0x26
constexpr OocWord MO_ATTR_SURFACE = 6;   // 1: take a buffer of the lock as drawing surface
constexpr OocWord MO_ATTR_GDI_CONTEXT = 7;  // a GDI_CONTEXT to copy

// Notification ids (MO_NOTIFY's first argument).
constexpr OocWord MO_NOTE_ATTR_4 = 0x24;
constexpr OocWord MO_NOTE_ATTR_3 = 0x25;
constexpr OocWord MO_NOTE_ATTR_5 = 0x26;
constexpr OocWord MO_NOTE_RUNNING = 0x27;
constexpr OocWord MO_NOTE_DETAILS = 0x29;
constexpr OocWord MO_NOTE_TEXT = 0x2C;

constexpr std::uint32_t MO_VERB_DETAILS = 1;
constexpr std::uint16_t MO_TEXT_VERB_DETAILS = 0x238;
constexpr std::uint16_t MO_TEXT_DETAIL_NAME = 0x24C;
constexpr std::uint16_t MO_TEXT_DETAIL_SIZE = 0x25E;
constexpr std::uint16_t MO_TEXT_DETAIL_DATE = 0x248;
constexpr std::uint16_t MO_TEXT_DETAIL_TIME = 0x25F;
constexpr std::uint16_t MO_TEXT_SIZE_KB = 0x251;
constexpr std::uint16_t MO_TEXT_SIZE_MB = 0x252;
constexpr std::uint16_t MO_TEXT_DECIMAL_SEPARATOR = 0x60A;  // its first unit
constexpr std::uint8_t MO_DETAIL_COUNT = 4;
constexpr std::uint8_t MO_NOT_REGISTERED = 0xFF;

// The last tag with a built-in value.
constexpr std::uint32_t MO_PROPERTY_LAST_DEFAULT = 37;

// A verb list entry (MO_GET_VERBS), allocated by the object, the caller's.
struct MO_VERB {
    std::uint32_t verb;
    std::uintptr_t label;  // text id
};

// A details list entry (MO_GET_DETAILS); the list and the values are the
// caller's (phone memory).
struct MO_DETAIL {
    std::uintptr_t label;  // text id
    ucs2_char* value;      // null: no value
};

// MO_SET_PROPERTIES' pairs.
struct MO_PROPERTY {
    std::uint32_t tag;
    std::uintptr_t value;
};

// MO_GET_ICON's result.
struct MO_ICON {
    const std::uint8_t* picture;
    const std::uint8_t* mask;
};

// The area record that callers of MO_DRAW pass.
struct MO_AREA {
    std::uint8_t x;
    std::uint8_t y;
    std::uint16_t width;
    std::uint8_t height;
};

struct MediaObject {
    ConnLayer cl;
    CM_Source* source;            // owned
    void* client;                 // receives MO_NOTIFY
    void* verb_requester;         // the last MO_DO_VERB's requester
    MediaObject* inner;           // owned
    void* details_dialog;         // while it is open
    LockGDIContext* locked_context;
    std::intptr_t attr3;
    std::intptr_t attr5;
    IME_TAGLIST* properties;      // owned
    GDI_DISPLAY* surface;
    GDI_CONTEXT gc;
    std::intptr_t subclass_word[2];
    std::intptr_t widget_word;    // written by the media widget
    std::uint32_t icon_id;
    std::uint16_t type_code;
    std::uint8_t detail_count;
    std::uint8_t verb_count;
    std::uint8_t widget_byte;     // written by the media widget
    std::uint8_t attr4;
    std::uint8_t running;         // attribute 2
    std::uint8_t self_drawing;
    std::uint8_t deleting;
};

extern const OocClass MediaObject_Class;  // "Media Object"

// The details dialog the details verb opens (made by the file details
// delegate's code; none until one is installed: the verb then opens
// nothing).
using MO_DetailsDialogCreate = void* (*)(void* owner);
void mo_details_dialog_factory_set(MO_DetailsDialogCreate create);

// The factory of inner objects (MO_CREATE_INNER); none by default.
using MO_CreateForSource = void* (*)(std::uint32_t* type_code, const void* source);
void mo_inner_factory_set(MO_CreateForSource create);

// ---- Support routines ----
// New UCS-2 texts (phone memory), the caller's.
ucs2_char* mo_size_text(std::uint32_t bytes);
ucs2_char* mo_resolution_text(std::uint32_t width, std::uint32_t height);
// A text id, or null.
const ucs2_char* mo_image_kind_text(std::uint32_t kind);
int mo_decode_status_class(std::uint32_t status);
std::uint8_t mo_context_pixmap_type(const LockGDIContext* context, int with_mask);
int mo_bitmap_copy(GDI_DISPLAY* dst, const GDI_DISPLAY* src);
std::uint32_t mo_source_format_hint(CM_Source* source);
std::uint32_t mo_image_type_probe(CM_Source* source);
// Where an icon of `picture` units goes in `area` units: centred, 0 when it
// does not fit.
std::int16_t mo_icon_offset(std::uint16_t area, std::int16_t picture);
// The date an entry record's date shows as: a date without a year is the
// no-date value (year 0xFFFF, month and day 0xFF).
constexpr std::uint32_t MO_NO_DATE = 0xFFFFFFFFu;
std::uint32_t mo_detail_date(std::uint32_t date);

// ---- The decode context's input side ----
struct IME_SESSION;

// The decode status record.
struct MO_DecodeStatus {
    std::uint32_t state;   // 0 set up, 1 decoding, 2 finished
    std::uint32_t status;  // the image engine's last status (3: more input wanted)
    std::uint32_t detail;  // 6: the input ended; 10: a seek failed
    IME_SESSION* decoder;
};
constexpr std::uint32_t MO_DETAIL_INPUT_ENDED = 6;
constexpr std::uint32_t MO_DETAIL_SEEK_FAILED = 10;

// A piece of input: valid until the next read, seek or rewind of the context.
struct MO_DecodeChunk {
    std::uint32_t length;
    const std::uint8_t* data;
};

// The decode context of the image media object (zero-filled at creation).
struct MO_DecodeCtx {
    std::intptr_t owner_word;
    MO_DecodeStatus* status;   // null until set up
    CM_Source* source;         // read, not owned
    CM_Fragment* fragment;     // the current input fragment, owned
    void* output;              // handed to the image engine
    std::intptr_t words[2];
    IME_TAGLIST* decode_list;  // owned
    std::uint32_t format;      // the image engine's
    std::intptr_t more[3];
};

// Results of mo_decode_read.
constexpr int MO_READ_NONE = 0;   // no data now
constexpr int MO_READ_END = 1;    // the source is at its end
constexpr int MO_READ_DATA = 2;

// Null when memory is short (allocated without waiting).
MO_DecodeCtx* mo_decode_ctx_new();
// Closes the decode when it was set up and releases the fragment; the
// source is not deleted. Nothing for null.
void mo_decode_ctx_free(MO_DecodeCtx* ctx);
// At most `max` bytes (0: what the fragment holds) into *chunk.
int mo_decode_read(MO_DecodeCtx* ctx, MO_DecodeChunk* chunk, std::uint32_t max);
// 1 when the next read starts at `position`; with a status record, status 3
// on success, status 0 and detail 10 on failure.
int mo_decode_seek(MO_DecodeCtx* ctx, std::uint32_t position);
void mo_decode_rewind(MO_DecodeCtx* ctx);
// Closes the decoder, frees the status record and the decode list.
void mo_decode_close(MO_DecodeCtx* ctx);

// ---- Decoding ----
struct MO_DecodeResult {
    std::uint32_t status;
    std::uint32_t detail;
};
// Builds the decode list from the caller's parameters (tags 3, 4, 5, 6 and
// 10) and the status record (state 0, status 3): 1, or 0 without memory.
int mo_decode_setup(MO_DecodeCtx* ctx, IME_TAGLIST* params);
// Reads input and opens the image engine's decoder over it.
void mo_decode_open(MO_DecodeCtx* ctx, std::uint32_t max);
// Feeds the decoder one chunk (status 3) or runs it on.
void mo_decode_step(MO_DecodeCtx* ctx, std::uint32_t max);
// One slice of a decode: set up and opened on the first call; closed when
// finished. Status 0, detail 1 when it could not be set up.
MO_DecodeResult mo_decode_run(MO_DecodeCtx* ctx, std::uint32_t max, IME_TAGLIST* params);

// The header facts of the content a source id names: the format detection's
// status and detail. Status 129 (IME_STEP_INFO): the detail is a new
// IME_IMAGE_INFO, the caller's (ime_free). Status 0, detail 6 when no
// source or context could be had or the input ended.
struct MO_ImageInfo {
    std::uint32_t status;
    std::uintptr_t detail;
};
MO_ImageInfo mo_image_info_get(const CM_SourceId* source_id);
