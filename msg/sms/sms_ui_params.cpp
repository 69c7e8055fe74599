// The dialogs' parameter blocks, the fetch result, the save to contacts and
// the release functions.
#include "sms_ui_params.h"

#include <algorithm>
#include <cstring>

#include "confq_deleg.h"
#include "msave_wrapper.h"
#include "SimTrace.h"
#include "kmf_params.h"
#include "mfetch_deleg.h"
#include "ooc.h"
#include "opt_app.h"
#include "os_mem.h"
#include "query_deleg.h"
#include "sms_email.h"
#include "sms_msg.h"
#include "text.h"

namespace {

template <typename T>
T* NewBlock() {
    auto* p = static_cast<T*>(os_block_alloc(sizeof(T)));
    if (p) std::memset(static_cast<void*>(p), 0, sizeof(T));
    return p;
}

// The text of a sub-block node from byte `at` to its terminator or the
// node's end, as a new string.
ucs2_char* NodeText(const kmf_sb_node* node, unsigned at) {
    const std::uint8_t* b = kmf_sb_bytes(node);
    const unsigned size = kmf_sb_table_size(kmf_sb_id(node));
    unsigned n = 0;
    while (at + 2 * n + 1 < size) {
        ucs2_char c;
        std::memcpy(&c, b + at + 2 * n, sizeof c);
        if (!c) break;
        ++n;
    }
    auto* out = static_cast<ucs2_char*>(sms_buf_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (n) std::memcpy(out, b + at, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

// Sub-blocks of a contact: the name (7, text at byte 6) and the numbers
// (11, index at byte 8, text at byte 10).
constexpr std::uint8_t kNameBlock = 7, kNumberBlock = 11;
constexpr unsigned kNameTextAt = 6, kNumberTextAt = 10;

// The request to the contacts save application.
constexpr std::uint8_t kFieldNumber = 10, kFieldEmail = 8;

// The contact entry block.
constexpr unsigned kEntryTextAt = 110, kEntryTextMax = 60;

}  // namespace

OptListDelegStart* sms_optlist_params_new(const ucs2_char* title, const ucs2_char* const* items,
                                          std::uint8_t initial, std::uint8_t extra) {
    auto* p = NewBlock<OptListDelegStart>();
    if (!p) return nullptr;
    for (auto& icon : p->icons) icon = 1;
    unsigned n = 0;
    for (; items && items[n] && n < OPT_DELEG_ITEMS_MAX_COUNT; ++n) p->items[n] = items[n];
    p->title = title;
    p->texts[0] = TEXT_ID(SMS_TXT_SELECT);
    p->texts[1] = TEXT_ID(SMS_TXT_BACK);
    p->selected = initial;
    p->count = static_cast<std::uint8_t>(n);
    p->first_row = extra;
    return p;
}

ConfQueryStruct* sms_confq_params_new(const ucs2_char* prompt, const ucs2_char* value4, const ucs2_char* value3) {
    auto* p = NewBlock<ConfQueryStruct>();
    if (!p) return nullptr;
    p->question = prompt;
    p->first = value3;
    p->second = value4;
    return p;
}

QueryParams* sms_query_params_new(const ucs2_char* prompt, std::uint32_t, ucs2_char* buffer, std::uint16_t max,
                                  std::uint8_t kind) {
    auto* q = NewBlock<QueryParams>();
    if (!q) return nullptr;
    q->prompt = prompt;
    q->header = kind == SMS_QUERY_KIND_EDIT ? TEXT_ID(SMS_TXT_EDIT) : kind == SMS_QUERY_KIND_OK ? TEXT_ID(SMS_TXT_OK)
                                                                                                  : nullptr;
    q->second_label = TEXT_ID(SMS_TXT_OK);
    q->buffer = buffer;
    q->max_length = max;
    q->editor_kind = SMS_EDITOR_TEXT;
    q->input_mode = QUERY_INPUT_TEXT;
    q->empty_opens_phonebook = kind == SMS_QUERY_KIND_EDIT ? 1 : 0;
    q->fetch_mode = QUERY_FETCH_NONE;
    q->counter_mode = QUERY_COUNTER_NONE;
    return q;
}

QueryParams* sms_number_query_params_new(const ucs2_char* prompt, std::uint32_t ignored, ucs2_char* buffer,
                                         std::uint16_t max, std::uint8_t kind) {
    QueryParams* q = sms_query_params_new(prompt, ignored, buffer, max, kind);
    if (!q) return nullptr;
    q->editor_kind = SMS_EDITOR_NUMBER;
    q->number_flag = 1;
    q->input_mode = QUERY_INPUT_NUMBER;
    return q;
}

QueryParams* sms_email_query_params_new(const ucs2_char* prompt, std::uint32_t ignored, ucs2_char* buffer,
                                        std::uint16_t max, MfetchStart** fetch) {
    if (fetch) *fetch = nullptr;
    auto* f = NewBlock<MfetchStart>();
    if (!f) return nullptr;
    QueryParams* q = sms_query_params_new(prompt, ignored, buffer, max, SMS_QUERY_KIND_EDIT);
    if (!q) {
        os_block_dealloc(f);
        return nullptr;
    }
    q->editor_kind = SMS_EDITOR_EMAIL;
    q->input_mode = QUERY_INPUT_NUMBER;
    f->browse_kind = 0xFE;
    f->unused2 = 0xFFFF;
    f->start_kind = 0xFE;
    f->start_value = 0xFFFF;
    f->number_mode = 2;  // e-mail addresses
    f->browse_values[0] = nullptr;
    f->browse_values[1] = TEXT_ID(SMS_TXT_SELECT);
    f->browse_values[2] = TEXT_ID(SMS_TXT_BACK);
    f->chooser_title = nullptr;
    q->fetch = f;
    if (fetch) *fetch = f;
    return q;
}

MfetchStart* sms_fetch_params_new(std::uint16_t value1, std::uint8_t value2, const ucs2_char* text,
                                  std::uint8_t mode) {
    auto* f = NewBlock<MfetchStart>();
    if (!f) return nullptr;
    const bool any_entry = mode == SMS_FETCH_MODE_ANY_ENTRY;
    f->browse_kind = 0xFE;
    f->unused2 = value1;
    f->start_kind = value2;
    f->start_value = value1;
    f->number_mode = any_entry ? 0 : 1;  // any entry, or phone numbers
    f->choice_policy = any_entry ? 1 : 0;
    f->keep_data = 1;
    f->browse_values[0] = TEXT_ID(SMS_TXT_FETCH_TITLE);
    f->browse_values[1] = text;
    f->browse_values[2] = TEXT_ID(SMS_TXT_BACK);
    f->chooser_title = text;
    return f;
}

std::uint16_t sms_fetch_result_read(MfetchResult* result, const std::uint16_t codes[4], std::uint16_t* location,
                                    std::uint8_t* type, ucs2_char** name, ucs2_char** number) {
    if (name) *name = nullptr;
    if (number) *number = nullptr;
    std::uint16_t code = codes ? codes[3] : 0;
    if (!result) return code;
    if (result->kind == MFETCH_CHOSEN) {
        if (codes) code = codes[0];
        if (kmf_sb_node* data = result->contact_data) {
            const std::uint8_t* header = kmf_sb_bytes(data);
            if (location) std::memcpy(location, header + MFETCH_SEQ_VALUE_AT, sizeof *location);
            if (type) *type = header[MFETCH_SEQ_BYTE_AT];
            const kmf_sb_node* name_node = nullptr;
            const kmf_sb_node* number_node = nullptr;
            for (const kmf_sb_node* n = kmf_sb_seq_first(data); n; n = n->next) {
                const std::uint8_t id = kmf_sb_id(n);
                if (id == kNameBlock && !name_node) name_node = n;
                if (id == kNumberBlock && !number_node && kmf_sb_bytes(n)[MFETCH_NUMBER_INDEX_AT] == result->number_index)
                    number_node = n;
            }
            if (name && name_node) *name = NodeText(name_node, kNameTextAt);
            if (number && number_node) *number = NodeText(number_node, kNumberTextAt);
        }
    } else if (codes && result->kind == MFETCH_BROWSER_1) {
        code = codes[1];
    } else if (codes && result->kind == MFETCH_CANCELLED) {
        code = codes[2];
    }
    kmf_sb_seq_free(result->contact_data);
    os_block_dealloc(result);
    return code;
}

bool sms_contact_save(std::uint8_t kind, const ucs2_char* text, void* requester) {
    if ((kind != SMS_CONTACT_NUMBER && kind != SMS_CONTACT_EMAIL) || !text) return false;
    const std::uint32_t n = ucs2_strlen(text);
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!copy) return false;
    std::memcpy(copy, text, (n + 1) * sizeof(ucs2_char));
    auto* r = NewBlock<MemSaveParams>();
    if (!r) {
        os_block_dealloc(copy);
        return false;
    }
    r->requester = requester;
    r->name = nullptr;
    if (kind == SMS_CONTACT_NUMBER)
        r->number = copy;
    else
        r->other_text = copy;
    r->location = 0xFFFF;
    r->entry_header = 0xFF;
    r->memory = 0xFE;
    r->sub_type = kind == SMS_CONTACT_NUMBER ? kFieldNumber : kFieldEmail;
    r->field_index = 0x80;
    r->kind = MEMSAVE_KIND_NUMBER;
    r->follow_up = 0;
    // The record and the copy are the save application's from here on.
    ooc_send1(MemSaveApplication_object(), MEMSAVE_APP_SAVE, ooc_ptr(r));
    return true;
}

std::uint8_t* sms_contact_entry_new(std::uint8_t kind, const ucs2_char* text) {
    auto* e = static_cast<std::uint8_t*>(os_block_alloc(SMS_CONTACT_ENTRY_BYTES));
    if (!e) return nullptr;
    std::memset(e, 0, SMS_CONTACT_ENTRY_BYTES);
    e[4] = 0xFF;
    e[5] = 0xFF;
    e[6] = 0x80;
    if (kind == SMS_CONTACT_NUMBER) {
        e[0] = 11;
        e[1] = 2;
        e[2] = 5;
        e[232] = 10;
        e[233] = 10;
    } else if (kind == SMS_CONTACT_EMAIL) {
        e[0] = 8;
        e[1] = 0xFF;
        e[2] = 0xFE;
        e[233] = 12;
    }
    std::uint32_t n = 0;
    while (text && text[n] && n < kEntryTextMax) ++n;
    if (n) std::memcpy(e + kEntryTextAt, text, n * sizeof(ucs2_char));
    return e;
}

void sms_msg_holder_free(SmsHolder* holder) {
    if (!holder) return;
    sms_msg_free(holder->msg);
    sms_block_holder_free(holder);
}

void sms_block_holder_free(SmsHolder* holder) {
    if (!holder) return;
    if (holder->block) os_block_dealloc(holder->block);
    os_block_dealloc(holder);
}

void sms_block_free_checked(void* p) {
    if (p) os_block_dealloc(p);
}

void udd_buf_free(void* p) {
    if (p) os_block_dealloc(p);
}

ucs2_char* sms_shared_text() {
    static ucs2_char text[SMS_SHARED_TEXT_UNITS];
    return text;
}

std::uint16_t sms_text_length(const ucs2_char* s, std::uint16_t max) {
    std::uint16_t n = 0;
    while (s && s[n] && n < max) ++n;
    return n;
}

void sms_text_copy(ucs2_char* to, const ucs2_char* from, std::uint16_t max) {
    std::uint16_t n = 0;
    for (; from && from[n] && n < max; ++n) to[n] = from[n];
    to[n] = 0;
}

void sms_text_append(ucs2_char* to, const ucs2_char* from, std::uint16_t max) {
    std::uint16_t n = sms_text_length(to, max);
    for (std::uint16_t i = 0; from && from[i] && n < max; ++i) to[n++] = from[i];
    to[n] = 0;
}

void sms_picked_text(const SmsMessage* m, ucs2_char* buffer) {
    constexpr std::uint16_t kMax = SMS_SHARED_TEXT_UNITS - 1;
    buffer[0] = 0;
    if (!m) return;
    if (SmsEmailFields* f = sms_msg_email_fields_get(m)) {
        sms_text_copy(buffer, f->body, kMax);
        sms_email_fields_free(f);
        return;
    }
    sms_text_copy(buffer, m->text, kMax);
}
