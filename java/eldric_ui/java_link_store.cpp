// The download-link store: records 1 to 24 of PMM group 0x7F hold the links
// of four content categories (six each), as big-endian UCS-2 URL and title
// fields; record 0 is the layout the non-volatile data server's clients read.
// Records never written read as defaults built once a power-on from the
// built-in links of each category.
#include <cstring>
#include <string>

#include "java_ui_helpers.h"
#include "NvdServer.h"
#include "os_mem.h"
#include "pmm.h"
#include "ucs2.h"

namespace {

constexpr std::uint16_t kUrlChars = JAVA_LINK_URL_BYTES / 2 - 1;
constexpr std::uint16_t kTitleChars = JAVA_LINK_TITLE_BYTES / 2 - 1;
constexpr std::uint16_t kNoValue = 0xFFFF;

// Five 16-bit big-endian numbers: a version, links per category, categories,
// the URL field's bytes and the title field's.
constexpr std::uint8_t kLayout[JAVA_LINK_LAYOUT_BYTES] = {0x00, 0x01, 0x00, JAVA_LINKS_PER_CATEGORY,
                                                          0x00, JAVA_LINK_CATEGORIES,
                                                          JAVA_LINK_URL_BYTES >> 8, JAVA_LINK_URL_BYTES & 0xFF,
                                                          JAVA_LINK_TITLE_BYTES >> 8, JAVA_LINK_TITLE_BYTES & 0xFF};

// The product's built-in links (neutral defaults of ours).
struct CategoryRow {
    std::uint8_t mask;
    std::uint8_t category;
    const char* urls;
    const char* titles;
};
constexpr CategoryRow kCategories[] = {
    {1, 0, "http://content.example.invalid/tones", "Content service"},
    {2, 1, "http://content.example.invalid/graphics", "Content service"},
    {4, 2, "http://content.example.invalid/applications,http://shop.example.invalid/applications",
     "Content service,Software shop"},
    {8, 3, "http://content.example.invalid/games,http://shop.example.invalid/games", "Content service,Software shop"},
    {0, 0, nullptr, nullptr},
};

// Settings that replace a category's built-in texts.
struct Override {
    bool set = false;
    std::string urls, titles;
};
Override g_override[JAVA_LINK_CATEGORIES];

pmm_defrec_default g_defaults[JAVA_LINK_RECORD_COUNT];
std::uint8_t g_default_data[JAVA_LINK_RECORD_COUNT][JAVA_LINK_RECORD_BYTES];
bool g_defaults_built = false;

pmm_defrec_set g_set = {
    0, java_link_store_nvd_access, g_defaults, JAVA_LINK_RECORD_COUNT, PMM_DEFREC_NO_MARKER, JAVA_LINK_PMM_GROUP, 0,
    JAVA_LINK_OWNER_OBJECT, JAVA_LINK_OWNER_RESOURCE, 0, {1, 0}};

const CategoryRow* row_of(std::uint8_t category) {
    for (const CategoryRow* r = kCategories; r->mask; ++r)
        if (r->category == category) return r;
    return nullptr;
}

// A new UCS-2 copy of `n` bytes of 8-bit text through the code table.
std::uint16_t* narrow_item(const char* text, std::size_t n) {
    auto* out = static_cast<std::uint16_t*>(os_block_alloc(static_cast<std::uint32_t>(2 * (n + 1))));
    if (!out) return nullptr;
    std::string item(text, n);
    ucs2_from_ascii(out, item.c_str(), static_cast<std::int16_t>(n));
    out[n] = 0;
    return out;
}

// A big-endian UCS-2 field as a new host-order text; null when empty.
std::uint16_t* field_text(const std::uint8_t* field, std::uint16_t bytes) {
    std::uint16_t n = 0;
    while (n < bytes / 2 && (field[2 * n] | field[2 * n + 1])) ++n;
    if (n == 0) return nullptr;
    auto* out = static_cast<std::uint16_t*>(os_block_alloc(2u * (n + 1u)));
    if (!out) return nullptr;
    for (std::uint16_t i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(field[2 * i] << 8 | field[2 * i + 1]);
    out[n] = 0;
    return out;
}

void put_field(std::uint8_t* field, const std::uint16_t* text, std::uint16_t max_chars) {
    for (std::uint16_t i = 0; text && text[i] && i < max_chars; ++i) {
        field[2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
        field[2 * i + 1] = static_cast<std::uint8_t>(text[i]);
    }
}

JavaLinkEntry entry_of(std::uint16_t* title, std::uint16_t* url) { return {title, url, kNoValue, kNoValue, 1, 1}; }

}  // namespace

void java_link_store_builtin_texts_set(std::uint8_t category, const char* urls, const char* titles) {
    if (category >= JAVA_LINK_CATEGORIES) return;
    Override& o = g_override[category];
    o.set = urls && titles;
    o.urls = o.set ? urls : "";
    o.titles = o.set ? titles : "";
}

void java_link_store_builtin_list(std::uint8_t category, std::uint16_t* count, JavaLinkEntry** list) {
    *count = 0;
    // An empty array even when there is nothing.
    *list = static_cast<JavaLinkEntry*>(os_block_alloc(JAVA_LINKS_PER_CATEGORY * sizeof(JavaLinkEntry)));
    const CategoryRow* row = row_of(category);
    if (!*list || !row) return;
    const char* urls = row->urls;
    const char* titles = row->titles;
    if (category < JAVA_LINK_CATEGORIES && g_override[category].set) {
        urls = g_override[category].urls.c_str();
        titles = g_override[category].titles.c_str();
    }
    // The lists in step, item by item.
    while (*count < JAVA_LINKS_PER_CATEGORY && *urls && *titles) {
        const char* url_end = std::strchr(urls, ',');
        const char* title_end = std::strchr(titles, ',');
        const std::size_t url_n = url_end ? static_cast<std::size_t>(url_end - urls) : std::strlen(urls);
        const std::size_t title_n = title_end ? static_cast<std::size_t>(title_end - titles) : std::strlen(titles);
        std::uint16_t* url = narrow_item(urls, url_n);
        std::uint16_t* title = narrow_item(titles, title_n);
        if (!url || !title) {
            os_block_dealloc(url);
            os_block_dealloc(title);
            break;
        }
        (*list)[(*count)++] = entry_of(title, url);
        urls += url_n + (url_end ? 1 : 0);
        titles += title_n + (title_end ? 1 : 0);
    }
}

void java_link_list_free(JavaLinkEntry* list, std::uint16_t count) {
    if (!list) return;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (!list[i].owned) continue;
        os_block_dealloc(list[i].text);
        os_block_dealloc(list[i].url);
    }
    os_block_dealloc(list);
}

void java_link_store_build_defaults() {
    if (g_defaults_built) return;
    for (pmm_defrec_default& d : g_defaults) d = {nullptr, JAVA_LINK_RECORD_BYTES};
    for (std::uint8_t c = 0; c < JAVA_LINK_CATEGORIES; ++c) {
        std::uint16_t count = 0;
        JavaLinkEntry* list = nullptr;
        java_link_store_builtin_list(c, &count, &list);
        for (std::uint8_t p = 0; p < JAVA_LINKS_PER_CATEGORY; ++p) {
            // Every record gets its default, also one stored now: a reset
            // later clears the stored one and the record falls back to it.
            const std::uint16_t record = java_link_record(c, p);
            std::uint8_t* data = g_default_data[record];
            std::memset(data, 0, JAVA_LINK_RECORD_BYTES);
            if (p < count) {
                put_field(data, list[p].url, kUrlChars);
                put_field(data + JAVA_LINK_URL_BYTES, list[p].text, kTitleChars);
            }
            g_defaults[record].data = data;
        }
        java_link_list_free(list, count);
    }
    g_defaults_built = true;
}

std::uint8_t java_link_store_read_category(std::uint8_t category, std::uint16_t* count, JavaLinkEntry** list) {
    *count = 0;
    *list = nullptr;
    if (category >= JAVA_LINK_CATEGORIES) return PMM_DEFREC_RANGE;
    java_link_store_build_defaults();
    auto* entries = static_cast<JavaLinkEntry*>(os_block_alloc(JAVA_LINKS_PER_CATEGORY * sizeof(JavaLinkEntry)));
    auto* record = static_cast<std::uint8_t*>(os_block_alloc(JAVA_LINK_RECORD_BYTES));
    if (!entries || !record) {
        os_block_dealloc(entries);
        os_block_dealloc(record);
        return PMM_NO_SPACE;
    }
    std::uint16_t n = 0;
    std::uint8_t status = PMM_OK;
    for (std::uint8_t p = 0; p < JAVA_LINKS_PER_CATEGORY; ++p) {
        status = pmm_defrec_read(&g_set, java_link_record(category, p), 0, JAVA_LINK_RECORD_BYTES, record);
        if (status != PMM_OK) break;
        std::uint16_t* url = field_text(record, JAVA_LINK_URL_BYTES);
        std::uint16_t* title = field_text(record + JAVA_LINK_URL_BYTES, JAVA_LINK_TITLE_BYTES);
        if (url && title) {
            entries[n++] = entry_of(title, url);
        } else {
            os_block_dealloc(url);
            os_block_dealloc(title);
        }
    }
    os_block_dealloc(record);
    if (status != PMM_OK || n == 0) {
        java_link_list_free(entries, n);
        return status;
    }
    *count = n;
    *list = entries;
    return PMM_OK;
}

std::uint8_t java_link_store_nvd_access(std::uint8_t kind, pmm_defrec_request* request) {
    java_link_store_build_defaults();
    if (kind == PMM_DEFREC_KIND_RESET) return PMM_DEFREC_RESET_BY_SERVER;
    if (kind == 3) return 6;
    if (kind == 4) return 7;
    if ((kind != PMM_DEFREC_KIND_WRITE && kind != PMM_DEFREC_KIND_READ) || !request) return 1;
    // The request comes from outside the UI: its range is checked against
    // the record before anything is copied.
    const std::uint16_t record = static_cast<std::uint16_t>(request->key);
    const std::uint32_t offset = request->offset < 0 ? 0 : static_cast<std::uint32_t>(request->offset);
    const std::uint32_t end = offset + request->length;
    if (request->length && !request->data) return 1;
    if (kind == PMM_DEFREC_KIND_WRITE) {
        if (record == 0) return 0;  // the layout is not stored
        if (end > JAVA_LINK_RECORD_BYTES) return 1;
        void* copy = os_block_alloc(request->length ? request->length : 1);
        if (!copy) return 1;
        if (request->length) std::memcpy(copy, request->data, request->length);
        return pmm_defrec_write(&g_set, request->key, static_cast<std::int32_t>(offset), request->length, copy) == PMM_OK
                   ? 0
                   : 1;
    }
    if (record == 0) {
        if (end > JAVA_LINK_LAYOUT_BYTES) return 1;
        if (request->length) std::memcpy(request->data, kLayout + offset, request->length);
        return 0;
    }
    if (end > JAVA_LINK_RECORD_BYTES) return 1;
    return pmm_defrec_read(&g_set, request->key, static_cast<std::int32_t>(offset), request->length, request->data) ==
                   PMM_OK
               ? 0
               : 1;
}

const pmm_defrec_set* java_link_store_set() { return &g_set; }

void java_link_store_nvd_register() { nvd_set_add(&g_set); }

namespace {
// The set is in the data server's list from the start, as in a static list
// of the server's (the list's storage is constant-initialised).
const bool g_registered = (java_link_store_nvd_register(), true);
}  // namespace

void java_link_store_defaults_forget() {
    g_defaults_built = false;
    for (pmm_defrec_default& d : g_defaults) d = {nullptr, JAVA_LINK_RECORD_BYTES};
}
