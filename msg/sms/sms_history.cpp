// The SMS history text collector.
#include "sms_history.h"

#include <algorithm>
#include <cstring>

#include "os_mem.h"
#include "text.h"

namespace {

std::size_t EntryBytes(std::uint8_t parts) {
    return offsetof(SmsHistoryEntry, texts) + sizeof(ucs2_char*) * std::max<std::size_t>(parts, 1);
}

// The part slots, which run past the declared one.
ucs2_char** Slots(SmsHistoryEntry* e) {
    return reinterpret_cast<ucs2_char**>(reinterpret_cast<unsigned char*>(e) + offsetof(SmsHistoryEntry, texts));
}

void EntryFree(SmsHistoryEntry* e) {
    for (unsigned i = 0; i < e->parts; ++i)
        if (Slots(e)[i]) os_block_dealloc(Slots(e)[i]);
    os_block_dealloc(e);
}

void GapsCount(SmsHistoryEntry* e) {
    unsigned gaps = e->parts >= 2 && !Slots(e)[0] ? 1 : 0;
    for (unsigned i = 0; i + 1 < e->parts; ++i)
        if (Slots(e)[i] && !Slots(e)[i + 1]) ++gaps;
    e->gaps = static_cast<std::uint16_t>(gaps);
}

bool Dropped(const SmsHistory* h, std::uint16_t reference) {
    return std::find(std::begin(h->dropped), std::end(h->dropped), reference) != std::end(h->dropped);
}

const ucs2_char* Text(std::uint16_t id) { return text_get(TEXT_ID(id), text_current_language); }

// Appends `s` cut to the room left before the terminator.
void Put(ucs2_char* buffer, std::size_t max, std::size_t* written, const ucs2_char* s) {
    if (!s) return;
    for (; *s && *written + 1 < max; ++s) buffer[(*written)++] = *s;
}

}  // namespace

SmsHistory* sms_history_new(std::uint8_t option) {
    auto* h = static_cast<SmsHistory*>(os_block_alloc(sizeof(SmsHistory)));
    if (!h) return nullptr;
    std::memset(h, 0, sizeof *h);
    h->option = option;
    return h;
}

void sms_history_free(SmsHistory* history) {
    if (!history) return;
    for (SmsHistoryEntry* e = history->head; e;) {
        SmsHistoryEntry* next = e->next;
        EntryFree(e);
        e = next;
    }
    os_block_dealloc(history);
}

void sms_history_entry_free(SmsHistoryViewEntry* entry) {
    if (!entry) return;
    if (entry->text) os_block_dealloc(entry->text);
    os_block_dealloc(entry);
}

int sms_history_add(SmsHistory* history, std::uint16_t reference, std::uint8_t direction, std::uint8_t part,
                    std::uint8_t parts, ucs2_char* text, std::uint8_t* entry_parts) {
    if (entry_parts) *entry_parts = 0;
    auto refuse = [&] {
        if (text) os_block_dealloc(text);
        return SMS_HISTORY_REFUSED;
    };
    if (!history || !text) return refuse();
    SmsHistoryEntry* e = nullptr;
    if (reference != 0) {
        for (e = history->head; e && e->reference != reference; e = e->next) {
        }
        if (e) {
            if (entry_parts) *entry_parts = e->parts;
            if (e->parts != parts || part == 0 || part > e->parts || Slots(e)[part - 1]) return refuse();
        } else if (Dropped(history, reference)) {
            return refuse();  // a late part of a message already gone
        }
    }
    // A part number outside 1 to `parts` has no slot.
    if (!e && (part == 0 || part > parts)) return refuse();
    const bool made = !e;
    if (made) {
        const std::size_t bytes = EntryBytes(parts);
        e = static_cast<SmsHistoryEntry*>(os_block_alloc(static_cast<std::uint32_t>(bytes)));
        if (!e) return refuse();
        std::memset(e, 0, bytes);
        e->size = static_cast<std::uint32_t>(bytes);
        e->reference = reference;
        e->direction = direction;
        e->parts = parts;
        e->next = history->head;
        history->head = e;
        if (entry_parts) *entry_parts = parts;
    }
    Slots(e)[part - 1] = text;
    e->length = static_cast<std::uint16_t>(e->length + ucs2_strlen(text));
    GapsCount(e);
    return made ? SMS_HISTORY_NEW : SMS_HISTORY_JOINED;
}

bool sms_history_render(SmsHistory* history, ucs2_char* buffer, std::size_t max) {
    if (!history || !buffer || max == 0) return true;
    const std::size_t reserve =
        std::min(ucs2_strlen(Text(SMS_HISTORY_TEXT_PREFIX_1)), ucs2_strlen(Text(SMS_HISTORY_TEXT_PREFIX_2)));
    std::size_t written = 0;
    std::size_t count = 0;
    SmsHistoryEntry* last = nullptr;  // the last entry written
    SmsHistoryEntry* e = history->head;
    for (; e && count < SMS_HISTORY_RENDER_MAX && written + reserve < max; e = e->next) {
        if (e->direction == 1) Put(buffer, max, &written, Text(SMS_HISTORY_TEXT_PREFIX_1));
        else if (e->direction == 2) Put(buffer, max, &written, Text(SMS_HISTORY_TEXT_PREFIX_2));
        for (unsigned i = 0; i < e->parts; ++i) {
            if (Slots(e)[i]) Put(buffer, max, &written, Slots(e)[i]);
            else if (e->parts > 1 && (i == 0 || Slots(e)[i - 1]))
                Put(buffer, max, &written, Text(SMS_HISTORY_TEXT_MISSING));
        }
        static const ucs2_char kLineEnd[] = {'\n', 0};
        Put(buffer, max, &written, kLineEnd);
        last = e;
        ++count;
    }
    if (written > 0 && buffer[written - 1] == '\n') --written;
    buffer[written] = 0;
    if (e) {
        if (history->option & SMS_HISTORY_DROPPED) history->flags |= SMS_HISTORY_DROPPED;
        if (last) last->next = nullptr;
        else history->head = nullptr;
        while (e) {
            SmsHistoryEntry* next = e->next;
            if (e->reference != 0) {
                history->dropped[history->dropped_next] = e->reference;
                history->dropped_next = static_cast<std::uint8_t>((history->dropped_next + 1) % SMS_HISTORY_DROPPED_RING);
            }
            EntryFree(e);
            e = next;
        }
    }
    return true;
}
