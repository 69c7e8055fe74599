// The cell broadcast index: the message of topic 0 (and of the topics it
// refers to) with message code 682, a text whose first line is "EI1" and
// whose other lines name topics, branches and further index messages; and
// the names of topics.
#include <algorithm>
#include <cstring>

#include "cb_internal.h"
#include "cb_lib.h"
#include "cb_mm.h"
#include "sms_msg.h"
#include "text.h"

using cb_detail::string_of;

namespace {

constexpr ucs2_char kCr = 0x0D, kLf = 0x0A;
constexpr std::uint16_t kTextIndexTopic = 1703;  // the name of topic 0
constexpr std::uint16_t kTextIndexLabel = 1702;  // the label of topic 0

// A lone CR or LF does not end a line; the pair must be adjacent. Reading s[1] stays inside the
// string because s[0] is not the terminator at that point. Null gives null.
const ucs2_char* FindCrLf(const ucs2_char* s) {
    for (; s && *s; ++s)
        if (s[0] == kCr && s[1] == kLf) return s;
    return nullptr;
}

bool IsLetter(ucs2_char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(ucs2_char c) { return c >= '0' && c <= '9'; }

std::uint32_t Length(const ucs2_char* s) { return s ? ucs2_strlen(s) : 0; }

// Null and the empty string compare equal, and memcmp is not reached for either.
bool Equal(const ucs2_char* a, const ucs2_char* b) {
    const std::uint32_t n = Length(a);
    return n == Length(b) && (n == 0 || std::memcmp(a, b, n * sizeof(ucs2_char)) == 0);
}

// An empty or null prefix matches every string; cb_index_children relies on this to list the top
// level.
bool StartsWith(const ucs2_char* s, const ucs2_char* prefix) {
    const std::uint32_t n = Length(prefix);
    return Length(s) >= n && (n == 0 || std::memcmp(s, prefix, n * sizeof(ucs2_char)) == 0);
}

// The version line "EI1" CR LF.
constexpr ucs2_char kVersionLine[] = {'E', 'I', '1', kCr, kLf, 0};

}  // namespace

// The null page_text makes cb_index_read_line fetch its pages through cb_page_read_text.
CbIndexReader* cb_index_reader_new(std::uint16_t topic, bool mark_read) {
    return cb_index_reader_new_from(topic, mark_read, cbmm_message_page_count(topic, CB_INDEX_CODE),
                                    CbIndexPageSource{nullptr, nullptr});
}

// Null means the reader itself could not be allocated. If just its text fails, the caller still
// gets a reader, with ok 0, from which each read gives null. Either way cb_index_reader_free takes
// the result.
CbIndexReader* cb_index_reader_new_from(std::uint16_t topic, bool mark_read, std::uint8_t page_count,
                                        CbIndexPageSource source) {
    auto* reader = static_cast<CbIndexReader*>(sms_buf_alloc(sizeof(CbIndexReader)));
    if (!reader) return nullptr;
    reader->topic = topic;
    reader->mark_read = mark_read ? 1 : 0;
    reader->page_count = std::min(page_count, CB_MAX_PAGE_COUNT);
    reader->pages_read = 0;
    // An empty string rather than null, so that the first read can search it and join a page to
    // it.
    reader->text = string_of(nullptr, 0);
    reader->ok = reader->text ? 1 : 0;
    reader->no_more = 0;
    reader->source = source;
    return reader;
}

void cb_index_reader_free(CbIndexReader* reader) {
    if (!reader) return;
    sms_buf_free(reader->text);
    sms_buf_free(reader);
}

// Yields two new strings or, on failure, two nulls; `text` stays the caller's. "EI1" CR LF "A X"
// CR LF has its end at 3, so n is 5: the line is "EI1" CR LF and the rest is "A X" CR LF.
bool cb_index_line_split(const ucs2_char* text, ucs2_char** line, ucs2_char** rest) {
    *line = *rest = nullptr;
    const ucs2_char* end = FindCrLf(text);
    if (!end) return false;
    const std::uint32_t n = static_cast<std::uint32_t>(end - text) + 2;
    *line = string_of(text, n);
    *rest = string_of(text + n, Length(text) - n);
    if (*line && *rest) return true;
    sms_buf_free(*line);
    sms_buf_free(*rest);
    *line = *rest = nullptr;
    return false;
}

// Returns the next line with its CR LF, owned by the caller. Pages are fetched on demand and
// joined to the unread text, so a line may run across a page boundary. Null has several causes:
// no_more is set when the pages are used up, ok drops to 0 when a page, a join or a split fails.
ucs2_char* cb_index_read_line(CbIndexReader* reader) {
    if (!reader || !reader->ok) return nullptr;
    while (!FindCrLf(reader->text)) {
        // Limits the text gathered without a line end. Neither ok nor no_more changes here, and
        // later calls stop at the same place.
        if (Length(reader->text) > CB_INDEX_LINE_MAX) return nullptr;
        if (reader->pages_read >= reader->page_count) {
            reader->no_more = 1;
            return nullptr;
        }
        ucs2_char* page = reader->source.page_text
                              ? reader->source.page_text(reader->source.context, reader->topic, reader->pages_read,
                                                         reader->mark_read != 0)
                              : cb_page_read_text(reader->topic, CB_INDEX_CODE, reader->pages_read,
                                                  reader->mark_read != 0);
        if (!page) {
            reader->ok = 0;
            return nullptr;
        }
        ++reader->pages_read;
        // The join frees both operands, so after a failure the old text is gone too and the reader
        // cannot go on.
        reader->text = cb_text_join(reader->text, page);
        if (!reader->text) {
            reader->ok = 0;
            return nullptr;
        }
    }
    ucs2_char *line = nullptr, *rest = nullptr;
    if (!cb_index_line_split(reader->text, &line, &rest)) {
        reader->ok = 0;
        return nullptr;
    }
    // The split made copies, so the old text is freed only now, once both parts exist.
    sms_buf_free(reader->text);
    reader->text = rest;
    return line;
}

// Reads the next line, so it must be the first read on a new reader. On success the reader stands
// at the first entry. The comparison includes the CR LF.
bool cb_index_version_ok(CbIndexReader* reader) {
    ucs2_char* line = cb_index_read_line(reader);
    const bool ok = line && Equal(line, kVersionLine);
    sms_buf_free(line);
    return ok;
}

// All pages must be present before the first line is examined. It uses a reader of its own without
// marking pages read, so a caller that wants the entries has to open another.
bool cb_index_valid(std::uint16_t topic, std::uint16_t code) {
    if (code != CB_INDEX_CODE || !cb_message_complete(topic, code)) return false;
    CbIndexReader* reader = cb_index_reader_new(topic, false);
    const bool ok = reader && cb_index_version_ok(reader);
    cb_index_reader_free(reader);
    return ok;
}

bool cb_index_available(const CbReadingState* state) {
    if (!state || !state->topics || !state->codes || !state->topics->count || !state->codes->count) return false;
    // The index is offered only while topic 0 is the current topic.
    if (state->topic_index >= state->topics->count || state->topics->ids[state->topic_index] != 0) return false;
    const std::uint16_t count = std::min(state->codes->count, CB_TOPIC_LIST_MAX);
    for (std::uint16_t i = 0; i < count; ++i)
        if (cb_index_valid(0, state->codes->ids[i])) return true;
    return false;
}

// The form is letters, digits, then a space or a full stop. "AB12 News" CR LF is a topic with
// prefix "AB", number 12 and text "News"; "AB News" CR LF is a branch; "50. More" CR LF is a
// reference to 50. False leaves both strings null, though type and number may be set.
bool cb_index_entry_parse(const ucs2_char* line, CbIndexEntry* entry) {
    *entry = CbIndexEntry{CB_INDEX_NONE, 0, nullptr, nullptr};
    if (!line) return false;
    const ucs2_char* p = line;
    while (IsLetter(*p)) ++p;
    const std::uint32_t prefix_length = static_cast<std::uint32_t>(p - line);
    bool digits = false;
    std::uint32_t number = 0;
    for (; IsDigit(*p); ++p) {
        digits = true;
        // Saturated: a long run of digits is no message identifier.
        const std::uint32_t digit = static_cast<std::uint32_t>(*p - '0');
        // The test runs before multiplying, so nothing wraps: 429496729 followed by 5 gives
        // 4294967295, while followed by 6 it exceeds the bound of 429496728 and saturates. Further
        // digits keep it there.
        number = number > (0xFFFFFFFFu - digit) / 10u ? 0xFFFFFFFFu : number * 10u + digit;
    }
    const ucs2_char* end = FindCrLf(p);
    std::int32_t type = CB_INDEX_NONE;
    // Lines from cb_index_read_line carry their CR LF, so this type arises for text passed in
    // without one.
    if (!end) {
        type = CB_INDEX_LAST;
    } else if (p < end && *p == ' ') {
        type = digits ? CB_INDEX_TOPIC : CB_INDEX_BRANCH;
    } else if (p < end && *p == '.' && digits) {
        type = CB_INDEX_REFERENCE;
    }
    entry->type = type;
    entry->number = digits ? number : 0;
    if (type != CB_INDEX_TOPIC && type != CB_INDEX_BRANCH && type != CB_INDEX_REFERENCE) return false;
    entry->prefix = string_of(line, prefix_length);
    // Skips the space or full stop and stops before the CR LF.
    entry->text = string_of(p + 1, static_cast<std::uint32_t>(end - (p + 1)));
    if (entry->prefix && entry->text) return true;
    cb_index_entry_free(entry);
    return false;
}

void cb_index_entry_free(CbIndexEntry* entry) {
    if (!entry) return;
    sms_buf_free(entry->prefix);
    sms_buf_free(entry->text);
    // Cleared so that the freed strings cannot be reached through the entry again.
    entry->prefix = entry->text = nullptr;
}

// Expects the reader just past the version line. Lines are appended to the list, whose count is
// not reset here, and belong to it until cb_index_list_clear.
bool cb_index_children(CbIndexReader* reader, const ucs2_char* prefix, CbIndexList* list) {
    if (!CB_LIB_CHECK(reader != nullptr && list != nullptr)) return false;
    if (Length(prefix)) {
        // The branch's heading.
        for (;;) {
            ucs2_char* line = cb_index_read_line(reader);
            CbIndexEntry entry;
            const bool parsed = cb_index_entry_parse(line, &entry);
            sms_buf_free(line);
            // Also taken at the end of the index, since a null line does not parse: the branch was
            // not found.
            if (!parsed) return false;
            const bool match = Equal(entry.prefix, prefix);
            const bool branch = entry.type == CB_INDEX_BRANCH;
            cb_index_entry_free(&entry);
            if (match) {
                // The first entry with this prefix decides; if it is a topic or a reference there
                // is no branch to open.
                if (!branch) return false;
                break;
            }
        }
    }
    ucs2_char* last = nullptr;  // the prefix of the last child collected
    bool ok = true;
    while (list->count < CB_INDEX_LIST_MAX) {
        ucs2_char* line = cb_index_read_line(reader);
        if (!line) break;
        CbIndexEntry entry;
        if (!cb_index_entry_parse(line, &entry)) {
            sms_buf_free(line);
            ok = false;
            break;
        }
        // Keeps direct children only. At the top level, "A", "AB" and "B" yield "A" and "B": "AB"
        // starts with the last child's prefix and so lies below it.
        if (!StartsWith(entry.prefix, prefix) || (last && StartsWith(entry.prefix, last))) {
            sms_buf_free(line);
        } else {
            list->lines[list->count++] = line;
            sms_buf_free(last);
            // An entry with exactly the branch's prefix is a leaf. Remembering that prefix would
            // make every later child look like its descendant.
            last = Equal(entry.prefix, prefix) ? nullptr : string_of(entry.prefix, Length(entry.prefix));
        }
        cb_index_entry_free(&entry);
    }
    sms_buf_free(last);
    // The loop ends on any null line, so ok of the reader tells a read failure from the end of the
    // index.
    return ok && reader->ok;
}

void cb_index_list_clear(CbIndexList* list) {
    if (!list) return;
    for (std::uint8_t i = 0; i < list->count && i < CB_INDEX_LIST_MAX; ++i) sms_buf_free(list->lines[i]);
    list->count = 0;
}

void cb_index_topics_collect(CbTopicList* list) {
    list->count = 0;
    cb_list_add(list, 0);
    // The list grows while it is walked, so referenced indexes are followed in turn. cb_list_add
    // ignores duplicates, so indexes that refer to each other do not loop.
    for (std::uint16_t i = 0; i < list->count; ++i) {
        const std::uint16_t topic = list->ids[i];
        if (!cb_index_valid(topic, CB_INDEX_CODE)) continue;
        CbIndexReader* reader = cb_index_reader_new(topic, false);
        if (reader && cb_index_version_ok(reader)) {
            while (ucs2_char* line = cb_index_read_line(reader)) {
                CbIndexEntry entry;
                if (cb_index_entry_parse(line, &entry)) {
                    // A message identifier has 16 bits.
                    if (entry.type == CB_INDEX_REFERENCE && entry.number <= 0xFFFF)
                        cb_list_add(list, static_cast<std::uint16_t>(entry.number));
                    cb_index_entry_free(&entry);
                }
                sms_buf_free(line);
            }
        }
        cb_index_reader_free(reader);
    }
}

ucs2_char* cb_topic_name(std::uint16_t topic) {
    if (topic == 0) return cb_detail::text_copy(TEXT_ID(kTextIndexTopic));
    CbTopicRecord record;
    if (cb_record_find(topic, &record, nullptr)) {
        std::uint32_t n = 0;
        while (n + 1 < CB_TOPIC_NAME_CHARS && record.name[n]) ++n;
        return string_of(record.name, n);
    }
    ucs2_char digits[12];
    // At least three digits: topic 50 becomes "050", topic 1234 stays "1234".
    cb_number_to_text(topic, 3, '0', digits);
    return string_of(digits, Length(digits));
}

ucs2_char* cb_topic_label(std::uint16_t topic) {
    if (topic == 0) return cb_detail::text_copy(TEXT_ID(kTextIndexLabel));
    static const ucs2_char kColon[] = {':', 0};
    // The join frees the name and the colon copy; the caller owns just the result.
    return cb_text_join(cb_topic_name(topic), cb_text_dup(kColon));
}
