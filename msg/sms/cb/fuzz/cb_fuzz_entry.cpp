/*
 * Turns one arbitrary byte string into calls on the cell broadcast library and aborts when a
 * result breaks an expected property. One entry wraps the bytes as a KMF message and compares the
 * page made from it with the raw input. The other cuts them into page texts, which index readers
 * fetch back through the PageText callback, then checks the lines read, their parsed entries, the
 * children of a branch and a line split.
 */
#include "cb_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cb_lib.h"
#include "kmf_msg.h"
#include "sms_alphabet.h"
#include "sms_msg.h"
#include "sms_server_msg.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::size_t Length(const ucs2_char* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

bool EndsWithCrLf(const ucs2_char* s) {
    const std::size_t n = Length(s);
    return n >= 2 && s[n - 2] == 0x0D && s[n - 1] == 0x0A;
}

// The pages' texts of one input.
struct Pages {
    std::vector<ucs2_char*> texts;
    ~Pages() {
        for (ucs2_char* t : texts) sms_buf_free(t);
    }
};

// A page's text as the source of a reader: a new copy, null beyond the
// pages given (a page that cannot be read).
ucs2_char* PageText(void* context, std::uint16_t, std::uint8_t page_index, bool) {
    const auto* pages = static_cast<const Pages*>(context);
    if (page_index >= pages->texts.size()) return nullptr;
    return cb_text_dup(pages->texts[page_index]);
}

// `sb` points into the fuzz input, not into the message, so the page is compared with bytes
// outside the block handed to the library.
void CheckPage(const CbPage* page, const std::uint8_t* sb) {
    Check(page->serial == sms_be16(sb + 2) && page->message_id == sms_be16(sb + 4));
    Check(page->dcs == sb[6] && page->page == sb[7]);
    Check(std::memcmp(page->content, sb + 8, CB_PAGE_CONTENT_BYTES) == 0);
    Check(cb_page_index(page->page) < 15 && cb_page_total(page->page) >= 1 && cb_page_total(page->page) <= 15);
    ucs2_char* text = cb_page_text(page);
    Check(text != nullptr && Length(text) <= CB_PAGE_TEXT_MAX);
    ucs2_char* copied = cb_page_copy_text(page);
    Check(copied && Length(copied) == Length(text) && std::memcmp(copied, text, 2 * Length(text)) == 0);
    sms_buf_free(copied);
    sms_buf_free(text);
}

}  // namespace

int cb_page_kmf_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Keeps the raised length used below within 16 bits: 4096 + 64 = 4160.
    if (size > 0x1000) size = 0x1000;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    Check(m != nullptr);
    if (size) std::memcpy(m, data, size);
    // The expected outcome is worked out from the input alone: 4 bytes before the sub-block, 8
    // ahead of its content and 82 of content make 94. The size test comes first, so shorter inputs
    // are not indexed.
    const bool page_message = size >= 94 && data[3] == 1 && data[4] == SMS_SB_CB_PAGE;
    // Run as sent, then with a length field that claims more than the block
    // holds: the block's own size bounds what is read.
    for (int claim = 0; claim < 2; ++claim) {
        if (claim) CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(size + 64));
        CbPage* page = cb_page_from_kmf(m);
        Check((page != nullptr) == page_message);
        if (page) CheckPage(page, data + 4);
        sms_buf_free(page);
        static const std::uint8_t kDescriptor[2] = {3, 4};
        const std::uint8_t* found = cb_subblock_find(m, kDescriptor, SMS_SB_CB_PAGE);
        // The type byte and the one after it must both lie inside the real block, whatever length
        // is claimed.
        if (found) Check(found >= m + 4 && found + 2 <= m + size && found[0] == SMS_SB_CB_PAGE);
    }
    CM_KMFMes_Free(m);
    return 0;
}

int cb_index_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Besides the bits described in the header, bit 0 counts a page that does not exist and bit 3
    // skips the version check.
    const std::uint8_t mode = data[0];
    const bool raw = (mode & 0x10) != 0;
    Pages pages;
    std::size_t at = 1;
    while (at < size && pages.texts.size() < 20) {
        // A length past the end is cut: with 5 bytes of input, `at` 1 and a length byte of 200,
        // `n` is 3.
        const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
        const std::uint8_t* bytes = data + at + 1;
        at += 1 + n;
        ucs2_char* text = nullptr;
        if (raw) {
            std::vector<ucs2_char> units;
            for (std::size_t i = 0; i + 1 < n; i += 2) {
                const auto c = static_cast<ucs2_char>(bytes[i] << 8 | bytes[i + 1]);
                if (!c) break;
                units.push_back(c);
            }
            units.push_back(0);
            text = cb_text_dup(units.data());
        } else if (n) {
            static const ucs2_char kFallback[] = {'-', 0};
            text = cb_page_text_decode(bytes + 1, static_cast<std::uint32_t>(n - 1), bytes[0], kFallback);
        } else {
            static const ucs2_char kEmpty[] = {0};
            text = cb_text_dup(kEmpty);
        }
        Check(text != nullptr);
        pages.texts.push_back(text);
    }
    // One page more than given is counted: its read fails.
    const std::uint8_t count = static_cast<std::uint8_t>(std::min<std::size_t>(pages.texts.size() + (mode & 1), 15));
    const CbIndexPageSource source{PageText, &pages};

    // Every line, then the children of a branch.
    CbIndexReader* reader = cb_index_reader_new_from(0, false, count, source);
    Check(reader != nullptr);
    unsigned lines = 0;
    while (ucs2_char* line = cb_index_read_line(reader)) {
        // The limit of 3000 lines turns a reader that never ends into a failure.
        Check(EndsWithCrLf(line) && ++lines <= 15 * 200);
        for (std::size_t i = 0; i + 2 < Length(line); ++i) Check(!(line[i] == 0x0D && line[i + 1] == 0x0A));
        CbIndexEntry entry;
        if (cb_index_entry_parse(line, &entry)) {
            Check(entry.type == CB_INDEX_TOPIC || entry.type == CB_INDEX_BRANCH || entry.type == CB_INDEX_REFERENCE);
            Check(entry.prefix && entry.text && Length(entry.prefix) + Length(entry.text) + 3 <= Length(line));
            for (const ucs2_char* p = entry.prefix; *p; ++p)
                Check((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'));
            cb_index_entry_free(&entry);
        }
        // A failed parse must leave nothing to free, and the free after a good one must reset both
        // pointers.
        Check(entry.prefix == nullptr && entry.text == nullptr);
        sms_buf_free(line);
    }
    // The end of the lines is accepted only with `ok` at 0, `no_more` set or a held text longer
    // than the line limit.
    Check(reader->ok == 0 || reader->no_more || Length(reader->text) > CB_INDEX_LINE_MAX);
    cb_index_reader_free(reader);

    static const ucs2_char kA[] = {'A', 0}, kAB[] = {'A', 'B', 0}, kB[] = {'B', 0}, kEI[] = {'E', 'I', 0};
    static const ucs2_char* const kPrefixes[8] = {nullptr, kA, kAB, kB, kEI, nullptr, kA, kB};
    reader = cb_index_reader_new_from(0, false, count, source);
    Check(reader != nullptr);
    // The answer is ignored: the children are collected whichever way the check goes.
    if ((mode & 0x08) == 0) cb_index_version_ok(reader);
    CbIndexList list{};
    cb_index_children(reader, kPrefixes[mode >> 5], &list);
    Check(list.count <= CB_INDEX_LIST_MAX);
    for (std::uint8_t i = 0; i < list.count; ++i) Check(EndsWithCrLf(list.lines[i]));
    cb_index_list_clear(&list);
    Check(list.count == 0);
    cb_index_reader_free(reader);

    // The whole text split at its first line break.
    if (!pages.texts.empty()) {
        ucs2_char *line = nullptr, *rest = nullptr;
        // The two parts must add up to the whole text, so no character is lost or doubled; without
        // a split both pointers must be null.
        if (cb_index_line_split(pages.texts[0], &line, &rest))
            Check(EndsWithCrLf(line) && Length(line) + Length(rest) == Length(pages.texts[0]));
        else
            Check(line == nullptr && rest == nullptr);
        sms_buf_free(line);
        sms_buf_free(rest);
    }
    return 0;
}
