// Four items of the non-volatile data server's table, each a default-backed
// record set of permanent memory with the handler the server calls to reset,
// write or read it (the set's access callback):
//
//   0xE1  three one-byte settings, defaults 0xFF, 0x00, 0x0B
//   0x4C  the browser's user agent profile record, 522 bytes: a 16-bit
//         value, seven setting bytes (defaults 0, 1, 1, 1, 1, 1, 1), the
//         profile URL (at most 511 characters, zero-terminated at 520 at
//         the latest) and a closing zero byte
//   0xDA  the colour scheme: record 0 two bytes (default 0), record 1 the
//         scheme index (default 0); a written index is announced
//   0xE7  a settings record of 8 bytes that refers to a file: the file id
//         (32-bit, host order) and four bytes (defaults 0 and FF 00 00 00);
//         its reset deletes that file
//
// The request's key is the item id × 65536 + the record number; its offset
// -1 means the whole record. Requests come from other tasks: their lengths
// and offsets are checked against the records before anything is copied.
#pragma once

#include <cstdint>

#include "pmm_defrec.h"

constexpr std::uint8_t NVD_ITEM_E1 = 0xE1, NVD_ITEM_UAPROF = 0x4C, NVD_ITEM_SCHEME = 0xDA, NVD_ITEM_FILE_REF = 0xE7;
constexpr std::uint16_t NVD_UAPROF_SIZE = 522;
constexpr std::uint16_t NVD_UAPROF_TEXT = 9;      // the text's first byte
constexpr std::uint16_t NVD_UAPROF_TEXT_MAX = 512;
constexpr std::uint16_t NVD_FILE_REF_SIZE = 8;

// Operations of the handlers.
constexpr std::uint8_t NVD_OP_RESET = 0, NVD_OP_WRITE = 1, NVD_OP_READ = 2;

extern const pmm_defrec_set nvd_item_e1;
extern const pmm_defrec_set nvd_item_uaprof;
extern const pmm_defrec_set nvd_item_scheme;
extern const pmm_defrec_set nvd_item_file_ref;

// The handlers (the sets' access callbacks).
std::uint8_t nvd_item_e1_handler(std::uint8_t operation, pmm_defrec_request* request);
std::uint8_t nvd_item_uaprof_handler(std::uint8_t operation, pmm_defrec_request* request);
std::uint8_t nvd_item_scheme_handler(std::uint8_t operation, pmm_defrec_request* request);
std::uint8_t nvd_item_file_ref_handler(std::uint8_t operation, pmm_defrec_request* request);

// The four sets, for the data server's list.
const pmm_defrec_set* const* nvd_items_sets(unsigned* count);

// What the colour scheme item's reset and write call of their neighbours:
// the scheme's announcement (colorscheme_send_scheme_name), the reset of
// two bytes of the panel server's display settings (none until the panel
// server keeps them) and the file deletion of item 0xE7 (fs_entry_delete).
struct NvdItemCalls {
    void (*scheme_announce)(std::uint8_t index) = nullptr;
    void (*display_reset)() = nullptr;
    std::uint8_t (*file_delete)(std::uint32_t id) = nullptr;
};
// Null, or a null member: the default.
void nvd_items_calls_set(const NvdItemCalls* calls);
