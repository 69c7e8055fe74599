// The versit object parser: walks a buffer from its read position one
// property at a time, follows BEGIN and END nesting and fills the template's
// property slots (versit_template.cpp).
#include <cstring>

#include "os_fast_trace.h"
#include "os_mem.h"
#include "versit_charset.h"
#include "versit_template.h"

namespace {

constexpr std::uint32_t TRACE_PARSE = VERSIT_TRACE_TEXT | 0x030A;

std::uint8_t upper(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c; }

// n bytes of a equal to the first n of the text b, ignoring ASCII case.
bool bytes_iequal(const std::uint8_t* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (upper(a[i]) != upper(static_cast<std::uint8_t>(b[i]))) return false;
    return true;
}

bool text_iequal(const char* a, const char* b) {
    if (!a || !b) return false;
    const std::size_t n = std::strlen(b);
    return std::strlen(a) == n && bytes_iequal(reinterpret_cast<const std::uint8_t*>(a), b, n);
}

// The value equal to the template's name: the value bytes exactly, in any
// case.
bool value_is(const std::uint8_t* value, std::uint16_t length, const char* name) {
    if (!value) return false;
    const std::size_t n = std::strlen(name);
    return length == n && bytes_iequal(value, name, n);
}

// The property of this pass, as the line reader gave it or, for an END line
// without line break at the end of the data, as the parser made it up.
struct Property {
    const char* name;
    std::uint8_t* value;  // the reader's copy; unfolded in place when stored
    std::uint16_t value_length;
    std::uint32_t charset;
    std::uint16_t params;  // first ';' or none without parameters
    std::uint16_t colon;
};

// The first empty slot of that name, or null.
VersitProperty* free_slot(VersitTemplate* t, const char* name) {
    for (VersitProperty* p = t->properties; p; p = p->next)
        if (p->name && p->raw_length == VERSIT_NONE && text_iequal(p->name, name)) return p;
    return nullptr;
}

// Fills the slot with the value (unfolded, cut to the maximum), the line's
// charset and its parameters.
void slot_fill(VersitProperty* slot, const Property& line, const std::uint8_t* text) {
    std::uint16_t n = line.value_length < slot->maximum ? line.value_length : slot->maximum;
    std::uint16_t length = 0;
    if (line.value && n > 0) {
        length = versit_value_unfold(line.value, n);
        if (length > n) length = n;  // unfolding never lengthens; keep the copy inside the value
    }
    if (length > slot->maximum) length = slot->maximum;
    auto* raw = static_cast<std::uint8_t*>(os_block_alloc(length + 1u));
    if (!raw) return;  // the slot stays empty
    if (length > 0) std::memcpy(raw, line.value, length);
    raw[length] = 0;
    slot->raw = raw;
    slot->raw_length = length;
    slot->charset = line.charset;
    if (line.params != VERSIT_NONE && line.colon != VERSIT_NONE && line.params < line.colon) {
        const std::uint16_t m = static_cast<std::uint16_t>(line.colon - line.params);
        auto* params = static_cast<char*>(os_block_alloc(m + 1u));
        if (params) {
            std::memcpy(params, text + line.params, m);
            params[m] = 0;
            slot->params = params;
        }
    }
}

}  // namespace

int versit_parse(int slot, VersitBuffer* buffer, int more) {
    mon_trace_point(TRACE_PARSE);
    VersitTemplate* t = versit_template_get(slot);
    if (!t || !buffer || !buffer->data || buffer->length == 0) return VERSIT_PARSE_NO_DATA;
    const std::uint8_t* data = buffer->data;
    const std::uint16_t length = buffer->length;
    const std::uint16_t last = static_cast<std::uint16_t>(length - 1);
    const std::size_t name_length = std::strlen(t->name);
    if (buffer->read >= length) return VERSIT_PARSE_MORE;

    int status = 0;
    while (status == 0) {
        const std::uint16_t from = buffer->read;
        VersitLine line;
        versit_line_init(&line);
        versit_line_parse(data, from, last, &line);
        if (t->message) line.end = versit_property_end(data, from, last, VERSIT_ENC_QP);

        // What this pass read, and where it ends (index of its last byte).
        Property property{nullptr, nullptr, 0, VERSIT_CS_NONE, VERSIT_NONE, VERSIT_NONE};
        std::uint32_t end = line.end;
        std::uint8_t end_value[VERSIT_TEMPLATE_NAME];
        bool have = false;      // a property with name and value to handle
        VersitProperty* empty_again = nullptr;

        if (line.end == VERSIT_NONE || line.end < from || line.end > last) {
            status = VERSIT_PARSE_MORE;
            const std::size_t unread = static_cast<std::size_t>(length - from);
            if (!more && unread >= 4 + name_length && bytes_iequal(data + from, "END:", 4) &&
                bytes_iequal(data + from + 4, t->name, name_length)) {
                // The object's last line, without a line break after it.
                std::memcpy(end_value, t->name, name_length + 1);
                property.name = "END";
                property.value = end_value;
                property.value_length = static_cast<std::uint16_t>(name_length);
                end = from + 4u + name_length;
                have = true;
                status = 0;
            }
        } else if (line.colon == VERSIT_NONE) {
            // No colon: not a property; skipped.
        } else if (versit_line_name(&line) != 0 || versit_line_value(&line) != 0 || !line.name) {
            status = VERSIT_PARSE_BAD_LINE;
        } else {
            property.name = line.name;
            property.value = line.value;
            property.value_length = line.value ? line.value_length : 0;
            property.charset = line.charset;
            property.colon = line.colon;
            if (line.params != line.colon && line.params < line.colon && data[line.params] == ';')
                property.params = line.params;
            have = true;
        }

        if (have) {
            const bool is_begin = text_iequal(property.name, "BEGIN");
            const bool is_end = text_iequal(property.name, "END");
            if (is_begin) {
                if (t->begun) {
                    ++t->depth;
                } else if (value_is(property.value, property.value_length, t->name)) {
                    t->begun = 1;
                    t->depth = 1;
                } else {
                    status = VERSIT_PARSE_WRONG_OBJECT;
                }
            }
            if (t->begun && versit_template_collecting(t)) {
                VersitProperty* p = free_slot(t, property.name);
                if (p) {
                    slot_fill(p, property, data);
                    if (p->raw_length == 0) empty_again = p;
                }
            }
            if (is_end) {
                if (t->begun) {
                    if (t->depth == 1) {
                        if (value_is(property.value, property.value_length, t->name)) {
                            t->begun = 0;
                            t->depth = 0;
                            status = VERSIT_PARSE_DONE;
                        } else {
                            status = VERSIT_PARSE_WRONG_OBJECT;
                        }
                    } else if (t->nested_end) {
                        status = VERSIT_PARSE_NESTED_DONE;
                    }
                    if (t->depth > 0) --t->depth;
                } else if (value_is(property.value, property.value_length, t->name)) {
                    status = VERSIT_PARSE_WRONG_OBJECT;
                }
            }
            if (empty_again) {
                // An empty value leaves its slot to a later line of that name.
                if (empty_again->raw) os_block_dealloc(empty_again->raw);
                if (empty_again->params) os_block_dealloc(empty_again->params);
                empty_again->raw = nullptr;
                empty_again->params = nullptr;
                empty_again->raw_length = VERSIT_NONE;
                empty_again->charset = VERSIT_CS_UNSET;
            }
            if (status == VERSIT_PARSE_DONE || status == VERSIT_PARSE_NESTED_DONE) versit_values_to_ucs2(slot);
        }

        if (status != VERSIT_PARSE_MORE) {
            // After the line; never past the data (an END without line break
            // ends with its name, at the end of the data).
            std::uint32_t next = end + 1;
            if (next > length) next = length;
            buffer->read = static_cast<std::uint16_t>(next);
            if (status == 0 && buffer->read >= length) status = VERSIT_PARSE_MORE;
        }
        versit_line_clear(&line);
    }
    return status;
}
