/*
 * Keeps four stored items, each with a handler that resets, writes or reads it by operation
 * number, and the built-in values behind their records. Sets and handlers refer to each other: a
 * set names its handler, and the handler passes the same set to the permanent memory calls. Writes
 * go out as newly allocated blocks that the store takes over, while reads fill the caller's
 * buffer. Effects on other modules run through one replaceable table of calls that holds no null
 * member, so the handlers use it untested.
 */
#include "nvd_items.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "colorscheme.h"
#include "fs.h"
#include "os_mem.h"
#include "pmm.h"

namespace {

// ---- Defaults ----

constexpr std::uint8_t kE1Defaults[3] = {0xFF, 0x00, 0x0B};
const pmm_defrec_default kE1[3] = {{&kE1Defaults[0], 1}, {&kE1Defaults[1], 1}, {&kE1Defaults[2], 1}};

constexpr char kProfileUrl[] = "http://wap.velto.example/uaprof/R740.xml";
// Evaluated at compile time, where a text too long for the array would not build. Bytes not
// assigned stay zero, which gives the leading 16-bit value, the end of the text and the closing
// byte.
constexpr std::array<std::uint8_t, NVD_UAPROF_SIZE> MakeUaprof() {
    std::array<std::uint8_t, NVD_UAPROF_SIZE> a{};
    constexpr std::uint8_t settings[7] = {0, 1, 1, 1, 1, 1, 1};
    for (std::size_t i = 0; i < 7; ++i) a[2 + i] = settings[i];
    for (std::size_t i = 0; kProfileUrl[i]; ++i) a[NVD_UAPROF_TEXT + i] = static_cast<std::uint8_t>(kProfileUrl[i]);
    return a;
}
constexpr std::array<std::uint8_t, NVD_UAPROF_SIZE> kUaprofDefault = MakeUaprof();
const pmm_defrec_default kUaprof[1] = {{kUaprofDefault.data(), NVD_UAPROF_SIZE}};

constexpr std::uint8_t kScheme0[2] = {0, 0};
constexpr std::uint8_t kScheme1[1] = {0};
const pmm_defrec_default kScheme[2] = {{kScheme0, 2}, {kScheme1, 1}};

constexpr std::uint8_t kFileRefDefault[NVD_FILE_REF_SIZE] = {0, 0, 0, 0, 0xFF, 0, 0, 0};
const pmm_defrec_default kFileRef[1] = {{kFileRefDefault, NVD_FILE_REF_SIZE}};

// ---- Neighbours ----

std::uint8_t FileDelete(std::uint32_t id) { return fs_entry_delete(id); }
void NoDisplayReset() {}
const NvdItemCalls kDefaultCalls{colorscheme_send_scheme_name, NoDisplayReset, FileDelete};
NvdItemCalls g_calls = kDefaultCalls;

// ---- Pass-through ----

constexpr std::uint8_t kOk = 0, kFail = 1;

// Item 0xDA with record 1 gives 0x00DA0001; the low 16 bits of a request's key give the record
// number back.
std::uint32_t Key(std::uint8_t item, std::uint16_t record) { return static_cast<std::uint32_t>(item) << 16 | record; }

// The request's bytes as a new block for pmm_defrec_write, which takes it;
// null when the request has none to give or no block can be had.
void* Copy(const pmm_defrec_request& r) {
    if (r.length && !r.data) return nullptr;
    // An empty request still gets a block of one byte, so a null result can only mean failure.
    void* b = os_block_alloc(r.length ? r.length : 1);
    if (b && r.length) std::memcpy(b, r.data, r.length);
    return b;
}

std::uint8_t Write(const pmm_defrec_set* set, const pmm_defrec_request* r, std::uint8_t notify = 0) {
    if (!r || (r->length && !r->data)) return kFail;
    void* copy = Copy(*r);
    if (!copy) return kFail;
    return pmm_defrec_write(set, r->key, r->offset, r->length, copy, nullptr, notify);
}

std::uint8_t Read(const pmm_defrec_set* set, pmm_defrec_request* r) {
    if (!r || (r->length && !r->data)) return kFail;
    return pmm_defrec_read(set, r->key, r->offset, r->length, r->data);
}

std::uint8_t WriteValue(const pmm_defrec_set* set, std::uint32_t key, std::int32_t offset, std::uint8_t value) {
    // The byte travels in a block of its own, which the write takes over; it is not freed here.
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(1));
    if (!b) return kFail;
    *b = value;
    return pmm_defrec_write(set, key, offset, 1, b);
}

// Operations 3 and 4 of the items that know them; any other unknown one 1.
std::uint8_t Other(std::uint8_t operation, bool knows) {
    if (knows && operation == 3) return 6;
    if (knows && operation == 4) return 7;
    return kFail;
}

}  // namespace

// ---- 0xE1 ----

std::uint8_t nvd_item_e1_handler(std::uint8_t operation, pmm_defrec_request* request) {
    switch (operation) {
    case NVD_OP_RESET:
        // Stops at the first record that fails and returns its status; the records before it
        // already hold their defaults.
        for (std::uint16_t i = 0; i < 3; ++i) {
            const std::uint8_t st = WriteValue(&nvd_item_e1, Key(NVD_ITEM_E1, i), -1, kE1Defaults[i]);
            if (st != kOk) return st;
        }
        return kOk;
    case NVD_OP_WRITE: return Write(&nvd_item_e1, request);
    case NVD_OP_READ: return Read(&nvd_item_e1, request);
    default: return Other(operation, false);
    }
}

// ---- 0x4C ----

std::uint8_t nvd_item_uaprof_handler(std::uint8_t operation, pmm_defrec_request* request) {
    switch (operation) {
    case NVD_OP_RESET: return 3;
    case NVD_OP_WRITE: {
        if (!request || (request->length && !request->data)) return kFail;
        std::uint8_t given[NVD_UAPROF_SIZE] = {};
        // A short request is padded with zeros and a long one is cut at 522 bytes. The request's
        // key and offset play no part: record 0 is replaced as a whole.
        std::memcpy(given, request->data, std::min<std::uint16_t>(request->length, NVD_UAPROF_SIZE));
        auto* record = static_cast<std::uint8_t*>(os_block_alloc(NVD_UAPROF_SIZE));
        if (!record) return kFail;
        std::memset(record, 0, NVD_UAPROF_SIZE);
        std::memcpy(record, given, NVD_UAPROF_TEXT);  // the 16-bit value and the seven settings
        const std::uint8_t* text = given + NVD_UAPROF_TEXT;
        const std::size_t n = std::find(text, text + NVD_UAPROF_TEXT_MAX, 0) - text;
        std::memcpy(record + NVD_UAPROF_TEXT, text, n);
        // The text field is bytes 9 to 520. With no zero among its 512 bytes n is 512, and this
        // line then cuts the text to 511 characters. Byte 521 is zero from the fill.
        record[520] = 0;
        return pmm_defrec_write(&nvd_item_uaprof, Key(NVD_ITEM_UAPROF, 0), -1, NVD_UAPROF_SIZE, record) == PMM_OK ? kOk
                                                                                                                 : kFail;
    }
    case NVD_OP_READ: {
        // The length must match exactly, since all 522 bytes of the caller's buffer are rewritten.
        if (!request || request->length != NVD_UAPROF_SIZE || !request->data) return kFail;
        std::uint8_t record[NVD_UAPROF_SIZE] = {};
        if (pmm_defrec_read(&nvd_item_uaprof, Key(NVD_ITEM_UAPROF, 0), -1, NVD_UAPROF_SIZE, record) != PMM_OK)
            return kFail;
        auto* out = static_cast<std::uint8_t*>(request->data);
        std::memset(out, 0, NVD_UAPROF_SIZE);
        std::memcpy(out, record, NVD_UAPROF_TEXT);
        const std::uint8_t* text = record + NVD_UAPROF_TEXT;
        // The search covers 511 bytes, so at most bytes 9 to 519 are copied, and 520 and 521 stay
        // zero even if the stored text has no end.
        const std::size_t n = std::find(text, text + NVD_UAPROF_TEXT_MAX - 1, 0) - text;
        std::memcpy(out + NVD_UAPROF_TEXT, text, n);
        return kOk;
    }
    default: return Other(operation, true);
    }
}

// ---- 0xDA ----

std::uint8_t nvd_item_scheme_handler(std::uint8_t operation, pmm_defrec_request* request) {
    switch (operation) {
    case NVD_OP_RESET: {
        // Offset 1 clears the second byte of record 0 and leaves the first. Record 1 follows only
        // if that succeeded, while the two calls below run whatever st holds.
        std::uint8_t st = WriteValue(&nvd_item_scheme, Key(NVD_ITEM_SCHEME, 0), 1, 0);
        if (st == kOk) st = WriteValue(&nvd_item_scheme, Key(NVD_ITEM_SCHEME, 1), -1, 0);
        g_calls.display_reset();
        g_calls.scheme_announce(0);
        return st;
    }
    case NVD_OP_WRITE: {
        const std::uint8_t st = Write(&nvd_item_scheme, request);
        // Write fails on a null request, so testing st first guards the reads of it. Only record 1
        // holds the scheme index; a write to record 0 announces nothing.
        if (st == kOk && static_cast<std::uint16_t>(request->key) == 1 && request->length > 0)
            g_calls.scheme_announce(static_cast<const std::uint8_t*>(request->data)[0]);
        return st;
    }
    case NVD_OP_READ: return Read(&nvd_item_scheme, request);
    default: return Other(operation, true);
    }
}

// ---- 0xE7 ----

std::uint8_t nvd_item_file_ref_handler(std::uint8_t operation, pmm_defrec_request* request) {
    switch (operation) {
    case NVD_OP_RESET: {
        std::uint8_t record[NVD_FILE_REF_SIZE] = {};
        // Deletes the file but leaves the record as it is. An id of 0, the default, refers to no
        // file.
        if (pmm_defrec_read(&nvd_item_file_ref, Key(NVD_ITEM_FILE_REF, 0), -1, NVD_FILE_REF_SIZE, record) == PMM_OK) {
            std::uint32_t id;
            // memcpy reads the id without relying on the alignment of the byte buffer.
            std::memcpy(&id, record, sizeof id);
            if (id != 0) g_calls.file_delete(id);
        }
        return 3;
    }
    case NVD_OP_WRITE: {
        // Always the whole record.
        if (!request || request->length != NVD_FILE_REF_SIZE) return kFail;
        // Works on a copy, so the caller's request keeps its offset. The notify value is 1 here,
        // where the other items leave it at 0.
        pmm_defrec_request whole = *request;
        whole.offset = -1;
        return Write(&nvd_item_file_ref, &whole, 1);
    }
    case NVD_OP_READ: return Read(&nvd_item_file_ref, request);
    default: return Other(operation, true);
    }
}

// The item record also serves as the default-backed record set.
const pmm_defrec_set nvd_item_e1 = {0x07, nvd_item_e1_handler, kE1, 3, PMM_DEFREC_NO_MARKER, NVD_ITEM_E1, 0, 0, 0,
                                    0x07, {0, 0}};
const pmm_defrec_set nvd_item_uaprof = {0x06, nvd_item_uaprof_handler, kUaprof, 1, PMM_DEFREC_NO_MARKER,
                                        NVD_ITEM_UAPROF, 0, 0, 0, 0x1E, {0, 0}};
const pmm_defrec_set nvd_item_scheme = {0x07, nvd_item_scheme_handler, kScheme, 2, PMM_DEFREC_NO_MARKER,
                                        NVD_ITEM_SCHEME, 0, 0, 0, 0x1F, {0, 0}};
const pmm_defrec_set nvd_item_file_ref = {0x07, nvd_item_file_ref_handler, kFileRef, 1, PMM_DEFREC_NO_MARKER,
                                          NVD_ITEM_FILE_REF, 0, 0, 0, 0x1F, {0, 0}};

const pmm_defrec_set* const* nvd_items_sets(unsigned* count) {
    // The array is static, so the pointer stays valid after the return. The 4 below has to follow
    // its length.
    static const pmm_defrec_set* const kSets[] = {&nvd_item_e1, &nvd_item_uaprof, &nvd_item_scheme,
                                                  &nvd_item_file_ref};
    if (count) *count = 4;
    return kSets;
}

void nvd_items_calls_set(const NvdItemCalls* calls) {
    // Each missing member falls back on its own default, which keeps g_calls free of null.
    g_calls.scheme_announce = calls && calls->scheme_announce ? calls->scheme_announce : kDefaultCalls.scheme_announce;
    g_calls.display_reset = calls && calls->display_reset ? calls->display_reset : kDefaultCalls.display_reset;
    g_calls.file_delete = calls && calls->file_delete ? calls->file_delete : kDefaultCalls.file_delete;
}
