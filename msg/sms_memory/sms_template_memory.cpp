#include "sms_template_memory.h"

#include <algorithm>
#include <cstring>

#include "anim_format.h"
#include "gdi.h"
#include "gsm_lib.h"
#include "pmm.h"
#include "sms_alphabet.h"
#include "sms_mem_msg.h"
#include "sms_mem_state.h"
#include "sms_mem_trace.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_stored_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"
#include "text.h"
#include "uilayout.h"

namespace {

constexpr std::uint8_t kPixelFormatBitmap = 5;
constexpr unsigned kPictureHeader = 8;  // a picture resource's header before its data
constexpr std::uint8_t kBuiltInPicture = 2;

PMMMessageMemory* Pm(void* obj) { return static_cast<PMMMessageMemory*>(obj); }

// The phone memory's handler of `id`, run on this object.
OocWord Phone(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_method_find(&PMMMessageMemory_Class, id)(obj, id, a1, a2, a3);
}
OocWord Abstract(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_method_find(&MessageMemory_Class, id)(obj, id, a1, a2, a3);
}

bool PhoneStateNormal() { return sms_memory_state()->phone_state == SMS_PHONE_STATE_NORMAL; }

// The 30 status bytes (a missing record reads as zeros); the PMM status.
std::uint8_t ReadStatusBytes(std::uint8_t* bytes) {
    std::memset(bytes, 0, SMS_TEMPLATE_CAPACITY);
    std::uint32_t size = 0;
    const std::uint8_t st = pmm_record_size_get(SMS_PMM_TEMPLATE_STATUS, 0, &size);
    if (st != PMM_OK) return st;
    return pmm_record_read(SMS_PMM_TEMPLATE_STATUS, 0, 0,
                           static_cast<std::int32_t>(std::min<std::uint32_t>(size, SMS_TEMPLATE_CAPACITY)), bytes);
}

std::uint8_t WriteStatusBytes(const std::uint8_t* bytes) {
    auto* block = static_cast<std::uint8_t*>(sms_buf_alloc(SMS_TEMPLATE_CAPACITY));
    if (!block) return PMM_NO_SPACE;
    std::memcpy(block, bytes, SMS_TEMPLATE_CAPACITY);
    return pmm_record_write(SMS_PMM_TEMPLATE_STATUS, 0, block, SMS_TEMPLATE_CAPACITY);
}

bool InRange(OocWord location) { return location >= 1 && location <= SMS_TEMPLATE_CAPACITY; }

// Enters every stored template (only the concatenation table learns of
// them: their folder is 5).
void Walk(void* obj) {
    std::uint16_t cursor = PMM_CURSOR_NONE;
    while (pmm_record_next(SMS_PMM_TEMPLATES, &cursor) == PMM_OK && cursor != PMM_CURSOR_NONE) {
        std::uint8_t st = 0;
        auto* sm = ooc_as<void>(ooc_send2(obj, PMM_MM_LOAD_MESSAGE, cursor + 1u, ooc_ptr(&st)));
        if (!sm) continue;
        ooc_send1(obj, PMM_MM_INDEX_IF_USED, ooc_ptr(sm));
        ooc_send0(sm, OOC_DELETE);
    }
}

OocWord Construct(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PMMMessageMemory* m = Pm(obj);
    m->mm.capacity = SMS_TEMPLATE_CAPACITY;
    m->message_group = SMS_PMM_TEMPLATES;
    m->name_group = SMS_PMM_TEMPLATE_NAMES;
    m->index = nullptr;
    m->replacement = 0;
    Abstract(obj, OOC_CONSTRUCT, a1, SMS_MEMORY_PHONE);
    ooc_send1(obj, MM_SET_PLACES, m->mm.capacity);
    ooc_send1(obj, MM_SET_STATE, MM_STATE_READY);
    return ooc_ptr(obj);
}

OocWord SetPlaces(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    Abstract(obj, id, a1);
    Walk(obj);
    return 0;
}

OocWord Reload(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Walk(obj);
    ooc_send1(obj, MM_SET_STATE, MM_STATE_READY);
    return 0;
}

OocWord NextRecord(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* cursor = ooc_as<std::uint16_t>(a1);
    if (*cursor == PMM_CURSOR_NONE) {
        *cursor = 0;
        return PMM_OK;
    }
    if (*cursor < SMS_TEMPLATE_BUILT_IN_LAST - 1) {
        ++*cursor;
        return PMM_OK;
    }
    return pmm_record_next(SMS_PMM_TEMPLATES, cursor);
}

OocWord ReadStatus(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    if (!InRange(a1)) return PMM_INDEX_RANGE;
    std::uint8_t bytes[SMS_TEMPLATE_CAPACITY];
    const std::uint8_t st = ReadStatusBytes(bytes);
    std::uint8_t status = st == PMM_OK ? bytes[a1 - 1] : 0;
    if (status == 0) {
        if (a1 > SMS_TEMPLATE_BUILT_IN_LAST) return PMM_MISSING;
        status = SMS_STATUS_NOT_SENT;
    }
    if (auto* out = ooc_as<std::uint8_t>(a2)) *out = status;
    if (auto* out = ooc_as<std::uint8_t>(a3)) *out = SMS_FOLDER_TEMPLATES;
    return PMM_OK;
}

OocWord SetStatus(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (!InRange(a1)) return PMM_INDEX_RANGE;
    std::uint8_t bytes[SMS_TEMPLATE_CAPACITY];
    const std::uint8_t st = ReadStatusBytes(bytes);
    if (st != PMM_OK && st != PMM_MISSING) return st;
    bytes[a1 - 1] = static_cast<std::uint8_t>(a2);
    return WriteStatusBytes(bytes);
}

OocWord DropStatus(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (!InRange(a1)) return PMM_INDEX_RANGE;
    std::uint8_t bytes[SMS_TEMPLATE_CAPACITY];
    const std::uint8_t st = ReadStatusBytes(bytes);
    if (st != PMM_OK) return st;
    if (bytes[a1 - 1] == 0) return PMM_OK;
    bytes[a1 - 1] = 0;
    return WriteStatusBytes(bytes);
}

// ---- Default contents ----

OocWord DefaultText(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* text = ooc_as<const ucs2_char>(a1);
    std::size_t chars = text ? ucs2_strlen(text) : 0;
    if (chars == 0) {
        auto* r = static_cast<std::uint8_t*>(sms_buf_alloc(8));
        if (!r) return 0;
        const std::uint8_t empty[8] = {SMS_TPDU_SUBMIT, 8, 1, 0, 0, 8, 0, 0};
        std::memcpy(r, empty, sizeof empty);
        return ooc_ptr(r);
    }
    const bool ucs2 = sms_language_needs_ucs2();
    std::uint8_t data[SMS_TPDU_USER_DATA_SIZE] = {};
    std::uint32_t data_length = 0, data_bytes = 0;
    if (ucs2) {
        chars = std::min<std::size_t>(chars, SMS_TPDU_USER_DATA_SIZE / 2);
        for (std::size_t i = 0; i < chars; ++i) {
            data[2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
            data[2 * i + 1] = static_cast<std::uint8_t>(text[i]);
        }
        data_length = data_bytes = static_cast<std::uint32_t>(2 * chars);
    } else {
        std::uint8_t* septets = nullptr;
        std::uint16_t count = ucs2_to_gsm7(text, static_cast<std::uint16_t>(chars), &septets);
        count = std::min<std::uint16_t>(count, SMS_TPDU_USER_DATA_SIZE * 8 / 7);
        data_bytes = septets ? gsm_pack_7bit(data, septets, count) : 0;
        data_length = count;
        sms_buf_free(septets);
    }
    const std::uint8_t sb_length = sms_sb_round4(data_length + 4);
    const std::uint32_t length = sb_length + 8u;
    auto* r = static_cast<std::uint8_t*>(sms_buf_alloc(length));
    if (!r) return 0;
    const std::uint8_t head[8] = {SMS_TPDU_SUBMIT, static_cast<std::uint8_t>(length), 1, 0, 0,
                                  static_cast<std::uint8_t>(ucs2 ? 8 : 0), 0, 1};
    std::memcpy(r, head, sizeof head);
    r[8] = SMS_SB_USER_DATA;
    r[9] = sb_length;
    r[10] = static_cast<std::uint8_t>(data_length);
    r[11] = static_cast<std::uint8_t>(chars);
    std::memcpy(r + 12, data, data_bytes);
    return ooc_ptr(r);
}

// The first picture of an animation: its resource header and data.
const std::uint8_t* FirstPicture(std::uint32_t id) {
    const std::uint8_t* item = nullptr;
    std::uint8_t table = 0;
    if (!uilayout_find_animation(&item, id, &table) || !item) return nullptr;
    for (unsigned n = 0; n < anim_format::kMaxRecords; ++n, item += anim_format::kRecordSize) {
        std::uint16_t op, a;
        std::memcpy(&op, item, 2);
        std::memcpy(&a, item + 2, 2);
        if ((op == anim_format::kOpFrame || op == anim_format::kOpEnd) && a != anim_format::kNone) return item + a;
        if (op == anim_format::kOpEnd) return nullptr;
    }
    return nullptr;
}

OocWord DefaultPicture(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (!PhoneStateNormal()) {
        auto* r = static_cast<std::uint8_t*>(sms_buf_alloc(4));
        if (!r) return 0;
        const std::uint8_t empty[4] = {SMS_RECORD_PICTURE, 0, 0, 4};
        std::memcpy(r, empty, sizeof empty);
        return ooc_ptr(r);
    }
    if (a1 <= SMS_TEMPLATE_TEXTS_LAST || a1 > SMS_TEMPLATE_BUILT_IN_LAST) return 0;
    const std::uint8_t* pic =
        FirstPicture(SMS_TEMPLATE_ANIMATION_FIRST + static_cast<std::uint32_t>(a1 - SMS_TEMPLATE_TEXTS_LAST - 1));
    if (!pic) return 0;
    std::int16_t w16, h16;
    std::uint16_t size;
    std::memcpy(&w16, pic, 2);
    std::memcpy(&h16, pic + 2, 2);
    std::memcpy(&size, pic + 4, 2);
    const std::uint8_t compression = pic[6], format = pic[7] & 0x7F;
    if (compression & 0x7F) {
        SMS_STORE_TRACE("*** sms store: template picture %#x is compressed (%#x)\n",
                        SMS_TEMPLATE_ANIMATION_FIRST + static_cast<unsigned>(a1 - 11), compression);
        return 0;
    }
    if (w16 <= 0 || h16 <= 0 || w16 > 255 || h16 > 255) return 0;
    const std::uint32_t w = static_cast<std::uint32_t>(w16), h = static_cast<std::uint32_t>(h16);
    const std::uint8_t* data = pic + kPictureHeader;
    // Row data are taken as they are, at most the picture's own bytes: the
    // loader vouches for those only, and the size field may claim more.
    const std::uint32_t bitmap =
        format == kPixelFormatBitmap
            ? std::min<std::uint32_t>(size, gdi_bitmap_size(kPixelFormatBitmap, static_cast<std::uint16_t>(w),
                                                            static_cast<std::uint16_t>(h)))
            : (w * h + 7) / 8;
    if (format != kPixelFormatBitmap && size < w * ((h + 7) / 8)) return 0;
    const std::uint32_t length = (bitmap + 16 + 3) & ~3u;
    if (length > 0xFFFF) return 0;
    auto* r = static_cast<std::uint8_t*>(sms_buf_alloc(length));
    if (!r) return 0;
    r[0] = SMS_RECORD_PICTURE;
    r[1] = 1;
    r[2] = static_cast<std::uint8_t>(length >> 8);
    r[3] = static_cast<std::uint8_t>(length);
    r[4] = SMS_SB_PICTURE;
    r[5] = 0;
    r[6] = static_cast<std::uint8_t>((length - 4) >> 8);
    r[7] = static_cast<std::uint8_t>(length - 4);
    r[8] = kBuiltInPicture;
    r[9] = static_cast<std::uint8_t>(a1 - SMS_TEMPLATE_TEXTS_LAST);
    r[10] = 0;
    r[11] = 1;
    r[12] = static_cast<std::uint8_t>(w);
    r[13] = static_cast<std::uint8_t>(h);
    r[14] = static_cast<std::uint8_t>(bitmap >> 8);
    r[15] = static_cast<std::uint8_t>(bitmap);
    std::uint8_t* out = r + 16;
    if (format == kPixelFormatBitmap) {
        std::memcpy(out, data, bitmap);
    } else {
        // Column bytes (8 vertical pixels a byte, bit 0 on top) to rows.
        for (std::uint32_t i = 0; i < h; ++i)
            for (std::uint32_t j = 0; j < w; ++j)
                if (data[j + (i / 8) * w] & (1u << (i % 8))) out[(j + i * w) / 8] |= 0x80 >> (j % 8);
    }
    return ooc_ptr(r);
}

// ---- Loading, headers, searching ----

OocWord LoadMessage(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    auto* out_status = ooc_as<std::uint8_t>(a2);
    std::uint8_t status = 0;
    const OocWord sm = Phone(obj, id, a1, ooc_ptr(&status));
    if (status == PMM_MISSING && a1 >= 1 && a1 <= SMS_TEMPLATE_BUILT_IN_LAST) {
        std::uint8_t* record = nullptr;
        if (a1 <= SMS_TEMPLATE_TEXTS_LAST) {
            const ucs2_char* text =
                PhoneStateNormal() ? text_get(TEXT_ID(SMS_TEMPLATE_TEXT_IDS[a1 - 1]), text_current_language) : nullptr;
            record = ooc_as<std::uint8_t>(ooc_send1(obj, TPL_MM_DEFAULT_TEXT, ooc_ptr(text)));
        } else {
            record = ooc_as<std::uint8_t>(ooc_send1(obj, TPL_MM_DEFAULT_PICTURE, a1));
        }
        StoredMessage* made = nullptr;
        if (record) {
            void* message = sms_message_class_create(record, sms_record_length(record, 4));
            sms_buf_free(record);
            made = message ? sm_new() : nullptr;
            if (made) {
                ooc_send1(made, SM_SET_FOLDER, SMS_FOLDER_TEMPLATES);
                ooc_send1(made, SM_SET_LOCATION, a1);
                ooc_send1(made, SM_SET_STATUS, SMS_STATUS_NOT_SENT);
                ooc_send1(made, SM_SET_TEXT_MESSAGE, ooc_ptr(message));
                status = PMM_OK;
            } else if (message) {
                ooc_send0(message, OOC_DELETE);
            }
        }
        if (out_status) *out_status = status;
        return ooc_ptr(made);
    }
    if (out_status) *out_status = status;
    return sm;
}

OocWord ReadHeader(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    Phone(obj, id, a1);
    auto* h = ooc_as<SmsMessageHeader>(a1);
    if ((h->status & SMS_STATUS_IN_USE) || h->location < 1 || h->location > SMS_TEMPLATE_BUILT_IN_LAST) return 0;
    std::uint8_t status = SMS_STATUS_NOT_SENT;
    ooc_send(obj, PMM_MM_READ_STATUS, h->location, ooc_ptr(&status), 0);
    h->status = status;
    h->folder = SMS_FOLDER_TEMPLATES;
    h->type = h->location <= SMS_TEMPLATE_TEXTS_LAST ? SMS_TYPE_SUBMIT : SMS_TYPE_PICTURE;
    h->mr = 0;
    h->pid = 0;
    std::memset(h->centre, 0, sizeof h->centre);
    std::memset(h->party, 0, sizeof h->party);
    std::memset(h->time_stamp, 0, sizeof h->time_stamp);
    h->parts = 0;
    h->sequence = 0;
    h->reference = 0;
    return 0;
}

OocWord SearchHeader(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send1(obj, MM_READ_HEADER, a1);
}

OocWord FindNext(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return pmm_mm_search(obj, ooc_as<SmsSelection>(a1), ooc_as<SmsMessageHeader>(a2));
}

OocWord Accepts(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (a1 != SMS_MEMORY_ANY && a1 != SMS_MEMORY_PHONE) return 0;
    return a2 == SMS_FOLDER_TEMPLATES || a2 == SMS_FOLDER_ANY ? 1 : 0;
}

OocWord ListFolders(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    void* sink = ooc_as<void>(a1);
    ooc_send2(sink, FOLDER_SINK_FOLDER, SMS_FOLDER_TEMPLATES,
              ooc_ptr(PhoneStateNormal() ? text_get(TEXT_ID(SMS_TEMPLATE_FOLDER_TEXT), text_current_language) : nullptr));
    ooc_send1(sink, FOLDER_SINK_END, 0);
    return 0;
}

// ---- Writing and erasing ----

// Whether a new template carries content: a text its user data, a picture
// its picture part or a user-data part; other kinds pass.
bool HasContent(void* message) {
    const auto* km = static_cast<const SmsKindMessage*>(message);
    const std::uint8_t* r = km ? km->record : nullptr;
    if (!r) return false;
    const auto length = static_cast<std::uint32_t>(ooc_send0(message, TM_GET_SIZE));
    switch (ooc_send0(message, TM_GET_TYPE)) {
    case SMS_TYPE_SUBMIT: return sms_sb_submit_user_data(r, length) != nullptr;
    case SMS_TYPE_PICTURE:
        return sms_sb_find_in_wrapper(r, length, SMS_SB_PICTURE) != nullptr ||
               sms_sb_find_in_wrapper(r, length, SMS_SB_USER_DATA) != nullptr;
    default: return true;
    }
}

OocWord WriteStart(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    auto* sm = ooc_as<StoredMessage>(a1);
    const std::uint16_t location = sm->location;
    unsigned pictures = 0, texts = 0;
    bool has_record = false;
    std::uint16_t cursor = PMM_CURSOR_NONE;
    while (pmm_record_next(SMS_PMM_TEMPLATES, &cursor) == PMM_OK && cursor != PMM_CURSOR_NONE) {
        const std::uint16_t l = static_cast<std::uint16_t>(cursor + 1);
        if (l == location) has_record = true;
        if (l <= SMS_TEMPLATE_BUILT_IN_LAST) continue;
        SmsMessageHeader h{};
        h.location = l;
        ooc_send1(obj, MM_READ_HEADER, ooc_ptr(&h));
        if (h.type == SMS_TYPE_PICTURE) ++pictures;
        else ++texts;
    }
    PMMMessageMemory* m = Pm(obj);
    if (location <= SMS_TEMPLATE_BUILT_IN_LAST) {
        has_record = true;
        m->replacement = 1;
    }
    if (m->replacement && has_record) {
        if (sm->message && HasContent(sm->message)) {
            m->replacement = 0;
            return Phone(obj, id, a1);
        }
        // No content: the template is reset to what it was before editing.
        if (pmm_record_delete(SMS_PMM_TEMPLATES, static_cast<std::uint16_t>(location - 1)) == PMM_OK) {
            ooc_send1(obj, PMM_MM_DROP_STATUS, location);
            pmm_record_delete(SMS_PMM_TEMPLATE_NAMES, static_cast<std::uint16_t>(location - 1));
        }
        return ooc_send1(obj, MM_WRITE_DONE, PMM_OK);
    }
    const bool picture = sm->message && ooc_send0(sm->message, TM_GET_TYPE) == SMS_TYPE_PICTURE;
    if ((picture && pictures < SMS_TEMPLATE_USER_MAX) || (!picture && texts < SMS_TEMPLATE_USER_MAX))
        return Phone(obj, id, a1);
    m->replacement = 1;
    return ooc_send1(obj, MM_WRITE_DONE, PMM_NO_SPACE);
}

OocWord EraseDone(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    if (a1 == PMM_MISSING && a2 >= 1 && a2 <= SMS_TEMPLATE_BUILT_IN_LAST) a1 = PMM_OK;
    return Phone(obj, id, a1, a2);
}

OocWord SetName(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* name = ooc_as<const ucs2_char>(a2);
    if (a1 < 1) return MM_RESULT_BAD_LOCATION;
    const auto record = static_cast<std::uint16_t>(a1 - 1);
    if (!name || !name[0]) {
        pmm_record_delete(Pm(obj)->name_group, record);
        return 0;
    }
    std::size_t n = 0;
    while (n < SMS_FOLDER_NAME_CHARS && name[n]) ++n;
    auto* block = static_cast<std::uint8_t*>(sms_buf_alloc(2 * n + 2));
    if (!block) return SMS_MEM_FOLDER_UNSUPPORTED;
    std::memcpy(block, name, 2 * n);
    return pmm_record_write(Pm(obj)->name_group, record, block, static_cast<std::int32_t>(2 * n + 2)) == PMM_OK
               ? 0
               : SMS_MEM_FOLDER_UNSUPPORTED;
}

OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {MM_SET_PLACES, SetPlaces},
    {MM_RELOAD, Reload},
    {PMM_MM_NEXT_RECORD, NextRecord},
    {PMM_MM_LOAD_MESSAGE, LoadMessage},
    {PMM_MM_READ_STATUS, ReadStatus},
    {MM_SET_STATUS, SetStatus},
    {PMM_MM_DROP_STATUS, DropStatus},
    {MM_READ_HEADER, ReadHeader},
    {PMM_MM_SEARCH_HEADER, SearchHeader},
    {MM_FIND_NEXT, FindNext},
    {MM_ACCEPTS, Accepts},
    {MM_LIST_FOLDERS, ListFolders},
    {MM_WRITE_START, WriteStart},
    {MM_ERASE_DONE, EraseDone},
    {MM_SET_NAME, SetName},
    {MM_FIND_OLDEST, Zero},
    {TPL_MM_DEFAULT_TEXT, DefaultText},
    {TPL_MM_DEFAULT_PICTURE, DefaultPicture},
    {0, nullptr},
};

}  // namespace

const OocClass PMMTemplateMemory_Class = {&PMMTemplateMemory_Class, &PMMMessageMemory_Class, kEvents, 19,
                                          sizeof(PMMMessageMemory), "PMMTemplateMemory"};
