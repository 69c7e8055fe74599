/*
 * Checks and takes apart JVM names and type descriptors, and converts text between modified UTF-8,
 * UTF-16 and standard UTF-8. The descriptor checks rest on one prefix parser, which measures a
 * single field type; its callers compare that length with the text or step along by it. Parsed
 * pieces and package names are views into the caller's text, so that text must outlive them, while
 * the converters return strings of their own. Nothing here keeps state between calls.
 */
#include "descriptors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvm {

namespace {

// A run of name segments separated by '/', none empty, none holding . ; [
bool ValidBinaryName(std::string_view name) {
    // With both ends tested here, the loop only has to catch an empty segment in the middle, as in
    // a//b.
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    char last = 0;
    for (char c : name) {
        if (c == '.' || c == ';' || c == '[') return false;
        if (c == '/' && last == '/') return false;
        last = c;
    }
    return true;
}

}  // namespace

// Measures one type and ignores what follows it, so "IJ" at 0 gives 1. Zero can stand for failure
// because a real type has at least one character.
std::size_t field_type_length(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    switch (text[at]) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
        return 1;
    case 'L': {
        // For "La/B;" at 0, `end` is 4, the name checked is "a/B" and the length is 5.
        const std::size_t end = text.find(';', at + 1);
        if (end == std::string_view::npos) return 0;
        if (!ValidBinaryName(text.substr(at + 1, end - at - 1))) return 0;
        return end - at + 1;
    }
    case '[': {
        std::size_t dims = 0;
        std::size_t i = at;
        // All the brackets are consumed here, so the call below recurses only once and the limit
        // applies to the whole dimension count. "[[I" gives 2 + 1 = 3; "[[" alone gives 0, since
        // no element follows.
        while (i < text.size() && text[i] == '[') {
            ++dims;
            ++i;
        }
        if (dims > kMaxArrayDimensions) return 0;
        const std::size_t element = field_type_length(text, i);
        return element ? dims + element : 0;
    }
    default:
        return 0;
    }
}

// The empty test is needed because a failed length of 0 would equal the size of an empty text.
bool valid_field_descriptor(std::string_view d) { return !d.empty() && field_type_length(d, 0) == d.size(); }

bool parse_method_descriptor(std::string_view d, MethodShape& out) {
    // Clears what an earlier call left. After a false return, `out` may still hold the arguments
    // read so far.
    out = MethodShape();
    if (d.empty() || d[0] != '(') return false;
    std::size_t i = 1;
    while (i < d.size() && d[i] != ')') {
        const std::size_t n = field_type_length(d, i);
        if (n == 0) return false;
        out.args.push_back(d.substr(i, n));
        // Only the first character counts, so an array of long or double takes one slot: "(IJ[D)V"
        // has 1 + 2 + 1 = 4.
        out.arg_slots += (d[i] == 'J' || d[i] == 'D') ? 2 : 1;
        i += n;
    }
    if (i >= d.size()) return false;
    ++i;
    // V is matched here because field_type_length refuses it, which also keeps it out of the
    // arguments.
    if (i < d.size() && d[i] == 'V' && i + 1 == d.size()) {
        out.ret = d.substr(i);
        return true;
    }
    if (field_type_length(d, i) != d.size() - i) return false;
    out.ret = d.substr(i);
    return true;
}

bool names_floating_point(std::string_view descriptor) {
    // Outside class names, an F or D is a float or double type.
    bool in_name = false;
    // In "(LFoo;D)V" the F lies inside a class name and is skipped up to the ';', then the D
    // answers true.
    for (char c : descriptor) {
        if (in_name) {
            in_name = c != ';';
        } else if (c == 'L') {
            in_name = true;
        } else if (c == 'F' || c == 'D') {
            return true;
        }
    }
    return false;
}

bool valid_class_name(std::string_view name) {
    if (name.empty()) return false;
    if (name[0] == '[') return valid_field_descriptor(name);
    return ValidBinaryName(name);
}

bool valid_member_name(std::string_view name, bool method) {
    if (name.empty()) return false;
    // Accepted before the loop, which refuses angle brackets in every other method name.
    if (method && (name == "<init>" || name == "<clinit>")) return true;
    for (char c : name) {
        if (c == '.' || c == ';' || c == '[' || c == '/') return false;
        if (method && (c == '<' || c == '>')) return false;
    }
    return true;
}

std::string_view package_of(std::string_view class_name) {
    std::size_t start = 0;
    while (start < class_name.size() && class_name[start] == '[') ++start;
    // "[[La/b/C;" moves `start` past the brackets and the L to 3, giving "a/b". An array of
    // primitives has no package.
    if (start > 0) {
        if (start >= class_name.size() || class_name[start] != 'L') return {};
        ++start;
    }
    const std::size_t slash = class_name.rfind('/');
    if (slash == std::string_view::npos || slash < start) return {};
    return class_name.substr(start, slash - start);
}

bool valid_modified_utf8(const std::uint8_t* bytes, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t b = bytes[i];
        // U+0000 is written as the two bytes C0 80 in modified UTF-8, and that form passes below.
        if (b == 0) return false;
        if (b < 0x80) {
            ++i;
        } else if ((b & 0xE0) == 0xC0) {
            if (i + 1 >= length || (bytes[i + 1] & 0xC0) != 0x80) return false;
            i += 2;
        } else if ((b & 0xF0) == 0xE0) {
            if (i + 2 >= length || (bytes[i + 1] & 0xC0) != 0x80 || (bytes[i + 2] & 0xC0) != 0x80) return false;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

std::u16string decode_modified_utf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    while (i < text.size()) {
        const std::uint8_t b = at(i);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size()) {
            out.push_back(static_cast<char16_t>(((b & 0x1F) << 6) | (at(i + 1) & 0x3F)));
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < text.size()) {
            // A surrogate encoded in three bytes becomes one unit unchanged, so two such forms in
            // a row yield a proper pair.
            out.push_back(static_cast<char16_t>(((b & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F)));
            i += 3;
        } else if ((b & 0xF8) == 0xF0 && i + 3 < text.size()) {
            // Standard UTF-8 beyond the BMP (texts from outside, not class
            // files): a surrogate pair.
            const std::uint32_t c = ((b & 0x07u) << 18) | ((at(i + 1) & 0x3Fu) << 12) | ((at(i + 2) & 0x3Fu) << 6) |
                                    (at(i + 3) & 0x3Fu);
            // The four-byte form can hold values outside the surrogate range, and below 0x10000
            // the subtraction would wrap. 0x1F600 leaves 0xF600, which splits into D83D and DE00.
            if (c >= 0x10000 && c < 0x110000) {
                out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                out.push_back(u'?');
            }
            i += 4;
        } else {
            // Only one byte is dropped, so decoding resumes at the very next one; a sequence cut
            // off by the end also lands here.
            out.push_back(u'?');
            ++i;
        }
    }
    return out;
}

std::string utf16_to_utf8(const char16_t* chars, std::size_t count) {
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t c = chars[i];
        // The bound is tested before the next unit is read. D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600; a surrogate without its partner keeps its value and takes the
        // three-byte branch.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && chars[i + 1] >= 0xDC00 && chars[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string dotted(std::string_view slash_name) {
    std::string out(slash_name);
    for (char& c : out)
        if (c == '/') c = '.';
    return out;
}

}  // namespace kvm
