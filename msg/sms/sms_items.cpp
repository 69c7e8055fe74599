// The item list and the message details list.
#include <cstring>
#include <string>

#include "SimTrace.h"
#include "gdi.h"
#include "os_mem.h"
#include "sms_alphabet.h"
#include "sms_email.h"
#include "sms_msg.h"
#include "sms_ui_params.h"
#include "text.h"
#include "time_text.h"

namespace {

std::size_t ListBytes(std::uint8_t capacity) { return sizeof(ItemList) + capacity * sizeof(UddItemHead*); }

ItemList* NewList(std::uint8_t capacity) {
    auto* list = static_cast<ItemList*>(os_block_alloc(static_cast<std::uint32_t>(ListBytes(capacity))));
    if (!list) return nullptr;
    std::memset(static_cast<void*>(list), 0, ListBytes(capacity));
    list->capacity = capacity;
    return list;
}

ucs2_char* CopyText(const ucs2_char* text) {
    const std::uint32_t n = text ? ucs2_strlen(text) : 0;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (n) std::memcpy(out, text, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

// ---- Details ----

using Text = std::u16string;

Text Of(const ucs2_char* s) {
    Text out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
const ucs2_char* Z(const Text& t) { return reinterpret_cast<const ucs2_char*>(t.c_str()); }

// A language text; a text formatted with one string.
Text Lang(std::uint16_t id) { return Of(text_get(TEXT_ID(id), text_current_language)); }
Text Format(std::uint16_t id, const Text& argument) { return Of(text_format(TEXT_ID(id), Z(argument))); }

bool Empty(const ucs2_char* s) { return !s || !s[0]; }

ItemList* AddLine(ItemList* list, const Text& line, std::uint8_t id, std::uint16_t value) {
    return udd_item_list_add_text(list, Z(line), id, value);
}

// Item 1: the message's text.
bool TextLine(const SmsMessage* msg, const SmsEmailFields* email, Text* line) {
    if (msg->kind == SMS_KIND_STATUS_REPORT && !Empty(msg->text)) {
        *line = Format(2582, Of(msg->text)) + Lang(2583);
        return true;
    }
    const ucs2_char* base = email ? email->body : msg->text;
    const Text address = Of(msg->address);
    if (msg->pid == SMS_PID_RETURN_CALL) {
        if (!Empty(base) || !address.empty()) {
            *line = Format(2576, Empty(base) ? address : Of(base));
            if (!Empty(base) && !address.empty()) *line += u'\n' + address;
        }
    } else if (!Empty(base)) {
        *line = Of(base);
    } else if (sms_dcs_is_8bit(msg->dcs)) {
        *line = Lang(2718);
    }
    if (msg->part_count > SMS_GROUP_PARTS) {
        const unsigned group = msg->part_group + 1u;
        const unsigned groups = (msg->part_count - 1u) / SMS_GROUP_PARTS + 1u;
        *line = Of(text_format(TEXT_ID(2614), group, groups)) + *line;
    }
    return !line->empty();
}

// Item 2: the address under its label; false for a status report of no
// known class.
bool AddressLine(const SmsMessage* msg, const SmsEmailFields* email, Text* line) {
    std::uint16_t label = 2661;
    if (msg->kind == SMS_KIND_DELIVER) {
        label = 2678;
    } else if (msg->kind == SMS_KIND_STATUS_REPORT) {
        if (sms_status_delivered(msg->report_status))
            label = 2581;
        else if (sms_status_pending(msg->report_status))
            label = 2585;
        else if (sms_status_failed(msg->report_status))
            label = 2584;
        else
            return false;
    }
    *line = Format(label, email ? Of(email->address) : Of(msg->address));
    return true;
}

// Item 3: the time of day under its label, then the date.
Text TimeLine(const SmsMessage* msg, std::uint8_t date_format, std::uint8_t time_format) {
    std::uint16_t label = 2716;
    if (msg->kind == SMS_KIND_STATUS_REPORT)
        label = 2590;
    else if (msg->kind == SMS_KIND_SUBMIT && msg->status == SMS_STATUS_NOT_SENT)
        label = 1135;
    const std::uint32_t time = msg->hour | msg->minute << 8 | static_cast<std::uint32_t>(msg->second) << 16;
    const std::uint32_t date = msg->year | static_cast<std::uint32_t>(msg->month) << 16 |
                               static_cast<std::uint32_t>(msg->day) << 24;
    ucs2_char time_text[TIME_TEXT_UNITS + 1] = {};
    ucs2_char date_text[DATE_TEXT_UNITS + 1] = {};
    time_text_format(time, time_text, time_format, false, true);
    date_text_format(date, date_text, date_format & (0x03 | 0x10), date_format & (0x04 | 0x08 | 0x20));
    return Format(label, Of(time_text)) + u'\n' + Of(date_text);
}

// Item 4: the picture, cut to 72 x 28 pixels, in the vertical format.
UddPictureItem* PictureItem(const SmsMessage* msg) {
    if (!msg->picture || !msg->picture_width || !msg->picture_height) return nullptr;
    std::uint16_t width = msg->picture_width, height = msg->picture_height;
    const std::uint32_t bytes = (static_cast<std::uint32_t>(width) * height + 7) / 8;
    if (msg->picture_length < bytes) {
        SimTraceWritef("sms_details: a picture of %ux%u with %u bytes passed\n", width, height, msg->picture_length);
        return nullptr;
    }
    const std::uint8_t* bits = msg->picture;
    std::uint8_t* cut = nullptr;
    if (width > PICTURE_FIT_WIDTH || height > PICTURE_FIT_HEIGHT) {
        cut = picture_fit(width, height, msg->picture, &width, &height, nullptr);
        if (!cut) return nullptr;
        bits = cut;
    }
    GDI_PICTURE picture{};
    std::uint8_t* vertical = bitmap_hor_to_ver_1bit(&picture, bits, width, height);
    if (cut) sms_buf_free(cut);
    if (!vertical) return nullptr;
    return udd_picture_item_new(vertical, width, height);
}

}  // namespace

// ---- The item list ----

ItemList* udd_item_list_new(std::uint8_t capacity) { return NewList(capacity ? capacity : UDD_LIST_CAPACITY); }

void udd_item_free(UddItemHead* item) {
    if (!item) return;
    if (item->kind == UDD_ITEM_TEXT) {
        if (void* text = reinterpret_cast<UddTextItem*>(item)->text) os_block_dealloc(text);
    } else if (item->kind == UDD_ITEM_PICTURE) {
        if (std::uint8_t* bits = reinterpret_cast<UddPictureItem*>(item)->bits) os_block_dealloc(bits);
    }
    os_block_dealloc(item);
}

void udd_item_list_free(ItemList* list) {
    if (!list) return;
    for (std::uint8_t i = 0; i < list->count; ++i) udd_item_free(list->items[i]);
    os_block_dealloc(list);
}

void udd_item_list_free_item(ItemList* list, std::uint8_t index) {
    if (!list || index >= list->count) return;
    udd_item_free(list->items[index]);
    for (std::uint8_t i = index; i + 1 < list->count; ++i) list->items[i] = list->items[i + 1];
    list->items[--list->count] = nullptr;
}

ItemList* udd_item_list_append(ItemList* list, UddItemHead* item) {
    if (!item) return list;
    if (!list && !(list = udd_item_list_new(0))) {
        udd_item_free(item);
        return nullptr;
    }
    if (list->count >= list->capacity) {
        ItemList* larger = list->capacity <= 0xFF - UDD_LIST_GROWTH
                               ? NewList(static_cast<std::uint8_t>(list->capacity + UDD_LIST_GROWTH))
                               : nullptr;
        if (!larger) {
            SimTraceWrite("udd_item_list: the list cannot grow; the item is dropped\n");
            udd_item_free(item);
            return list;
        }
        larger->count = list->count;
        std::memcpy(larger->items, list->items, list->count * sizeof(UddItemHead*));
        os_block_dealloc(list);
        list = larger;
    }
    list->items[list->count++] = item;
    return list;
}

UddTextItem* udd_text_item_new(void* text, std::uint8_t id, std::uint16_t value) {
    auto* item = static_cast<UddTextItem*>(os_block_alloc(sizeof(UddTextItem)));
    if (!item) {
        if (text) os_block_dealloc(text);
        return nullptr;
    }
    std::memset(static_cast<void*>(item), 0, sizeof *item);
    item->head = {UDD_ITEM_TEXT, id, static_cast<std::uint16_t>(sizeof(UddTextItem))};
    item->value = value;
    item->text = text;
    return item;
}

UddPictureItem* udd_picture_item_new(std::uint8_t* bits, std::uint16_t width, std::uint16_t height) {
    auto* item = static_cast<UddPictureItem*>(os_block_alloc(sizeof(UddPictureItem)));
    if (!item) {
        if (bits) os_block_dealloc(bits);
        return nullptr;
    }
    std::memset(static_cast<void*>(item), 0, sizeof *item);
    item->head = {UDD_ITEM_PICTURE, UDD_ITEM_PICTURE_ID, static_cast<std::uint16_t>(sizeof(UddPictureItem))};
    item->width = width;
    item->height = height;
    item->bits = bits;
    return item;
}

ItemList* udd_item_list_add_text(ItemList* list, const ucs2_char* text, std::uint8_t id, std::uint16_t value) {
    ucs2_char* copy = CopyText(text);
    UddTextItem* item = copy ? udd_text_item_new(copy, id, value) : nullptr;
    if (!item) return list;
    return udd_item_list_append(list, &item->head);
}

UddItemHead* udd_item_list_find(const ItemList* list, std::uint8_t id) {
    if (!list) return nullptr;
    for (std::uint8_t i = 0; i < list->count; ++i)
        if (list->items[i] && list->items[i]->id == id) return list->items[i];
    return nullptr;
}

bool udd_item_list_replace(ItemList* list, std::uint8_t id, UddItemHead* item) {
    if (!list) return false;
    for (std::uint8_t i = 0; i < list->count; ++i) {
        if (list->items[i] && list->items[i]->id == id) {
            udd_item_free(list->items[i]);
            list->items[i] = item;
            return true;
        }
    }
    return false;
}

// ---- The message details list ----

ItemList* sms_msg_details_build(const SmsMessage* msg, const SmsEmailFields* email, const std::uint8_t* codes,
                                std::uint32_t, std::uint16_t value, std::uint8_t date_format,
                                std::uint8_t time_format) {
    if (!msg) return nullptr;
    ItemList* list = udd_item_list_new(0);
    if (!list) return nullptr;
    for (const std::uint8_t* c = codes; c && *c; ++c) {
        Text line;
        switch (*c) {
        case SMS_DETAIL_TEXT:
            if (TextLine(msg, email, &line)) list = AddLine(list, line, SMS_DETAIL_TEXT, value);
            break;
        case SMS_DETAIL_ADDRESS:
            if (!AddressLine(msg, email, &line)) {
                udd_item_list_free(list);
                return nullptr;
            }
            list = AddLine(list, line, SMS_DETAIL_ADDRESS, value);
            break;
        case SMS_DETAIL_TIME:
            if (msg->year && msg->month && msg->day)
                list = AddLine(list, TimeLine(msg, date_format, time_format), SMS_DETAIL_TIME, value);
            break;
        case SMS_DETAIL_PICTURE:
            if (UddPictureItem* picture = PictureItem(msg)) list = udd_item_list_append(list, &picture->head);
            break;
        case SMS_DETAIL_SUBJECT:
            if (email && !Empty(email->subject))
                list = AddLine(list, Lang(1138) + Of(email->subject), SMS_DETAIL_SUBJECT, value);
            break;
        case SMS_DETAIL_SERVICE_CENTRE:
            if (!Empty(msg->smsc_address))
                list = AddLine(list, Format(2683, Of(msg->smsc_address)), SMS_DETAIL_SERVICE_CENTRE, value);
            break;
        case SMS_DETAIL_REPLY_PATH:
            if (msg->kind == SMS_KIND_DELIVER && (msg->first_octet & SMS_FO_REPLY_PATH))
                list = AddLine(list, Lang(2662), SMS_DETAIL_REPLY_PATH, value);
            break;
        case SMS_DETAIL_GATEWAY:
            if (email && !Empty(msg->address))
                list = AddLine(list, Format(1031, Of(msg->address)), SMS_DETAIL_GATEWAY, value);
            break;
        default:  // 8 and the codes outside 1 to 9: nothing
            break;
        }
    }
    return list;
}
