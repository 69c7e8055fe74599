// Names, descriptors and modified UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvm {

constexpr unsigned kMaxArrayDimensions = 255;

// The length of the field type at `at` in `text` (0 when there is none):
// B C D F I J S Z, L<name>; or [ followed by a field type.
std::size_t field_type_length(std::string_view text, std::size_t at);
bool valid_field_descriptor(std::string_view d);

// A method descriptor taken apart: the argument types, their slots (a long
// or double two) and the return type ("V" for none).
struct MethodShape {
    std::vector<std::string_view> args;
    std::string_view ret;
    unsigned arg_slots = 0;
};
bool parse_method_descriptor(std::string_view d, MethodShape& out);

// Whether a descriptor names float or double anywhere (CLDC 1.0 has none).
bool names_floating_point(std::string_view descriptor);

// A class name in internal form (a/b/C) or an array descriptor ([I, [La/B;).
bool valid_class_name(std::string_view name);
// A field or method name; `method` allows <init> and <clinit>.
bool valid_member_name(std::string_view name, bool method);

// The package of a class name: everything before the last '/' ("" in the
// default package); for an array, its element class's package.
std::string_view package_of(std::string_view class_name);

// Well-formed modified UTF-8 (no zero byte, no four-byte forms).
bool valid_modified_utf8(const std::uint8_t* bytes, std::size_t length);
// The UTF-16 characters of modified UTF-8 (standard UTF-8's four-byte
// forms as surrogate pairs; a malformed byte as '?').
std::u16string decode_modified_utf8(std::string_view text);
// UTF-16 to standard UTF-8 (an unpaired surrogate as three bytes).
std::string utf16_to_utf8(const char16_t* chars, std::size_t count);

// Slash-separated to dotted, or back.
std::string dotted(std::string_view slash_name);

}  // namespace kvm
