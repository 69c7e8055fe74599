// Versit object templates: the four template slots, the property slots of a
// template and their readers and resets. The parser that fills the slots is
// in versit_parse.cpp.
#include "versit_template.h"

#include <cstring>

#include "os_fast_trace.h"
#include "os_mem.h"

namespace {

// Trace points of the templates and the parser (component 0x46).
constexpr std::uint32_t TRACE_TEMPLATE_NEW = VERSIT_TRACE_TEXT | 0x0301;
constexpr std::uint32_t TRACE_PROPERTY_ADD = VERSIT_TRACE_TEXT | 0x0302;
constexpr std::uint32_t TRACE_TEMPLATE_GET = VERSIT_TRACE_TEXT | 0x0303;
constexpr std::uint32_t TRACE_PROPERTY_RAW = VERSIT_TRACE_TEXT | 0x0304;
constexpr std::uint32_t TRACE_PROPERTY_TEXT = VERSIT_TRACE_TEXT | 0x0305;
constexpr std::uint32_t TRACE_TEMPLATE_RESET = VERSIT_TRACE_TEXT | 0x0306;
constexpr std::uint32_t TRACE_TEMPLATE_RELEASE = VERSIT_TRACE_TEXT | 0x0307;
constexpr std::uint32_t TRACE_PROPERTY_RESET = VERSIT_TRACE_TEXT | 0x0308;
constexpr std::uint32_t TRACE_TEMPLATE_COLLECTING = VERSIT_TRACE_TEXT | 0x0309;
constexpr std::uint32_t TRACE_TEMPLATE_FREE_ALL = VERSIT_TRACE_TEXT | 0x030B;

// The slot table: entries 1 to 4 at [0] to [3], and the templates created
// since the count last started over.
VersitTemplate* g_templates[VERSIT_TEMPLATE_SLOTS];
int g_count;

bool ascii_iequal(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

void property_empty(VersitProperty* p) {
    if (p->raw) os_block_dealloc(p->raw);
    if (p->params) os_block_dealloc(p->params);
    if (p->text) os_block_dealloc(p->text);
    p->raw = nullptr;
    p->params = nullptr;
    p->text = nullptr;
    p->raw_length = VERSIT_NONE;
    p->text_length = VERSIT_NONE;
    p->charset = VERSIT_CS_UNSET;
}

void template_free(VersitTemplate* t) {
    if (!t) return;
    VersitProperty* p = t->properties;
    while (p) {
        VersitProperty* next = p->next;
        property_empty(p);
        os_block_dealloc(p);
        p = next;
    }
    os_block_dealloc(t);
}

void template_empty_slots(VersitTemplate* t) {
    for (VersitProperty* p = t->properties; p; p = p->next) property_empty(p);
}

}  // namespace

int versit_template_new(const char* name, std::uint8_t nested_end, std::uint8_t top_level_only) {
    mon_trace_point(TRACE_TEMPLATE_NEW);
    if (g_count == 0) {
        // The table starts over. Templates it held are no longer reachable
        // through their slot numbers: they are freed here rather than lost.
        for (VersitTemplate*& t : g_templates) {
            template_free(t);
            t = nullptr;
        }
    }
    if (g_count >= VERSIT_TEMPLATE_SLOTS) {
        g_count = 0;
        return 0;
    }
    const int slot = ++g_count;
    auto* t = static_cast<VersitTemplate*>(os_block_alloc(sizeof(VersitTemplate)));
    if (!t) {
        g_count = 0;
        return 0;
    }
    std::memset(t, 0, sizeof *t);
    if (name) {
        std::size_t n = 0;
        while (n + 1 < VERSIT_TEMPLATE_NAME && name[n]) {
            t->name[n] = name[n];
            ++n;
        }
    }
    t->nested_end = nested_end;
    t->message = ascii_iequal(t->name, "VMSG") ? 1 : 0;
    t->top_level_only = nested_end ? 0 : top_level_only;
    t->begun = 0;
    t->depth = 0;
    t->properties = nullptr;
    g_templates[slot - 1] = t;
    return slot;
}

void versit_template_free_all() {
    mon_trace_point(TRACE_TEMPLATE_FREE_ALL);
    for (VersitTemplate*& t : g_templates) {
        template_free(t);
        t = nullptr;
    }
    g_count = 0;
}

std::uint16_t versit_property_add(int slot, const char* name, std::uint16_t maximum) {
    mon_trace_point(TRACE_PROPERTY_ADD);
    VersitTemplate* t = versit_template_get(slot);
    if (!t) return VERSIT_NONE;
    std::uint16_t index = 0;
    VersitProperty** tail = &t->properties;
    while (*tail) {
        tail = &(*tail)->next;
        ++index;
    }
    if (index == VERSIT_NONE) return VERSIT_NONE;  // the index would read as none
    auto* p = static_cast<VersitProperty*>(os_block_alloc(sizeof(VersitProperty)));
    if (!p) return VERSIT_NONE;
    p->next = nullptr;
    p->name = name;
    p->raw = nullptr;
    p->params = nullptr;
    p->text = nullptr;
    p->maximum = maximum;
    p->raw_length = VERSIT_NONE;
    p->text_length = VERSIT_NONE;
    p->charset = VERSIT_CS_UNSET;
    *tail = p;
    return index;
}

VersitTemplate* versit_template_get(int slot) {
    mon_trace_point(TRACE_TEMPLATE_GET);
    // Slot numbers run from 1; 0 names no slot.
    if (slot < 1 || slot > g_count) return nullptr;
    return g_templates[slot - 1];
}

namespace {

// The property at `index` for the two readers: null with `result` set when
// there is none.
VersitProperty* property_at(int slot, std::uint16_t index, std::uint16_t* result) {
    VersitTemplate* t = versit_template_get(slot);
    if (!t || index == VERSIT_NONE || !t->properties) {
        *result = 0;
        return nullptr;
    }
    VersitProperty* p = t->properties;
    for (std::uint16_t i = 0; i < index && p; ++i) p = p->next;
    if (!p) *result = VERSIT_NONE;
    return p;
}

}  // namespace

std::uint16_t versit_property_raw(int slot, std::uint16_t index, std::uint8_t** raw, char** params) {
    mon_trace_point(TRACE_PROPERTY_RAW);
    std::uint16_t result = 0;
    VersitProperty* p = property_at(slot, index, &result);
    if (!p) return result;
    if (raw) *raw = p->raw;
    if (params) *params = p->params;
    return p->raw_length;
}

std::uint16_t versit_property_text(int slot, std::uint16_t index, ucs2_char** text, char** params) {
    mon_trace_point(TRACE_PROPERTY_TEXT);
    std::uint16_t result = 0;
    VersitProperty* p = property_at(slot, index, &result);
    if (!p) return result;
    if (text) *text = p->text;
    if (params) *params = p->params;
    return p->text_length;
}

void versit_template_reset(int slot) {
    mon_trace_point(TRACE_TEMPLATE_RESET);
    VersitTemplate* t = versit_template_get(slot);
    if (!t) return;
    template_empty_slots(t);
    if (!t->nested_end) {
        t->begun = 0;
        t->depth = 0;
    }
}

void versit_template_release(int slot) {
    mon_trace_point(TRACE_TEMPLATE_RELEASE);
    VersitTemplate* t = versit_template_get(slot);
    if (!t) return;
    t->begun = 0;
    t->depth = 0;
    template_empty_slots(t);
}

void versit_property_reset(int slot, std::uint16_t index) {
    mon_trace_point(TRACE_PROPERTY_RESET);
    VersitTemplate* t = versit_template_get(slot);
    if (!t || !t->properties) return;
    VersitProperty* p = t->properties;
    for (std::uint16_t i = 0; i < index && p->next; ++i) p = p->next;
    property_empty(p);
}

int versit_template_collecting(const VersitTemplate* tmpl) {
    mon_trace_point(TRACE_TEMPLATE_COLLECTING);
    if (!tmpl) return 0;
    return (tmpl->top_level_only == 0 || tmpl->depth == 1) ? 1 : 0;
}
