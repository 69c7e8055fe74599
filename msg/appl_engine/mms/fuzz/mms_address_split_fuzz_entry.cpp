/*
 * Puts one input through two separate passes that share nothing but the bytes. First CheckSplit
 * holds the spans from mms_address_split against the text itself, so no expected result is needed.
 * Then DecodeAndWrite runs each field class's decoder on the bytes and feeds what it decoded to
 * the encoder. The count of live engine heap blocks taken before the first pass must be the same
 * after the last.
 */
#include "mms_address_split_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine_heap.h"
#include "mms_header_fields.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Within(const char* span, std::uint32_t length, const char* text, std::size_t text_length) {
    if (!span) return length == 0;
    // A span may end exactly at the text's end, so an empty one may sit on the terminator.
    return span >= text && span + length <= text + text_length;
}

void CheckSplit(const char* text) {
    const std::size_t length = std::strlen(text);
    MmsAddressParts parts{};
    if (!mms_address_split(text, parts)) {
        // Only a quoted display name without its closing quote fails.
        const char* s = text + std::strspn(text, " \t");
        // All three must hold: "Bob <a@b> with its one quote may fail, but "Bob with no '<' after
        // it must split.
        Check(*s == '"' && std::strchr(s + 1, '"') == nullptr && std::strchr(s, '<') != nullptr);
        return;
    }
    Check(Within(parts.name, parts.name_length, text, length));
    Check(Within(parts.address, parts.address_length, text, length));
    // In angle brackets the address ends at '>' as well.
    const bool bracketed = parts.address && parts.address > text && parts.address[-1] == '<';
    for (std::uint32_t i = 0; i < parts.address_length; ++i) {
        const char c = parts.address[i];
        Check(c != ' ' && c != '\n' && c != '\0' && !(bracketed && c == '>'));
    }
    const bool quoted = parts.name && parts.name > text && parts.name[-1] == '"';
    if (parts.name_length > 0 && !quoted) {
        const char last = parts.name[parts.name_length - 1];
        Check(last != ' ' && last != '\t');
    }
}

// Decodes the bytes with a fresh field of the class, then measures and
// writes what was decoded.
template <typename Field>
void DecodeAndWrite(const char* name, const std::uint8_t* bytes, std::uint32_t n) {
    auto* field = new Field();
    if (!field) return;
    Check(field->SetName(name));
    // The nonzero start exposes a failing Decode that leaves consumed untouched, since the failure
    // branch demands 0.
    std::uint32_t consumed = 0xA5A5A5A5u;
    const MmsResult r = field->Decode(bytes, n, consumed, false);
    if (r == MMS_OK) {
        Check(consumed >= 1 && consumed <= n && field->Count() == 1);
        MmsAddress* entry = field->Entry(0);
        Check(entry && (!entry->GetAddress() || std::strlen(entry->GetAddress()) <= MMS_ADDRESS_MAX));
    } else {
        Check(consumed == 0 && field->Count() == 0);
    }
    std::uint32_t measured = 0, written = 0;
    // This also runs after a failed decode, on a field without entries. The measuring call may
    // refuse, but once it succeeds the write into exactly that many octets must succeed too.
    if (field->Encode(nullptr, true, 0, measured, false) == MMS_OK) {
        std::vector<std::uint8_t> out(measured);
        Check(field->Encode(out.data(), false, measured, written, false) == MMS_OK && written == measured);
    }
    delete field;
}

}  // namespace

int mms_address_split_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    const auto* zero = static_cast<const std::uint8_t*>(size ? std::memchr(data, 0, size) : nullptr);
    const std::size_t text_length = zero ? static_cast<std::size_t>(zero - data) : size;
    std::vector<char> text(data, data + text_length);
    text.push_back('\0');
    CheckSplit(text.data());

    const auto n = static_cast<std::uint32_t>(size);
    // An empty input gets one byte, because malloc(0) may return null and would look like a failed
    // allocation.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(n ? n : 1));
    if (!bytes) return 0;
    if (n) std::memcpy(bytes, data, n);
    DecodeAndWrite<MmsAddressField>("To", bytes, n);
    DecodeAndWrite<MmsFromField>("From", bytes, n);
    std::free(bytes);
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
