/*
 * Builds a file name from the input, decodes it, and tests the result in two ways: against the
 * readers that pick out a single field, and against a second decode of the name written back from
 * the attributes. The attributes are deleted and the written name goes back through engine_free
 * before the engine heap figures are compared.
 */
#include "message_name_fuzz_entry.h"

#include <cstdlib>
#include <memory>

#include "engine_heap.h"
#include "message_name_codec.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// A null text counts as length 0, so the comparison below treats null and empty as the same.
std::uint32_t Length(const ucs2_char* text) { return text ? ucs2_strlen(text) : 0; }

// Only the first text is cut to the limit, so the argument order matters. With limit 3, "abcd"
// matches "abc", but a second text "abcd" fails because its length 4 is not 3.
bool SameText(const ucs2_char* a, const ucs2_char* b, std::uint32_t limit) {
    const std::uint32_t na = Length(a), nb = Length(b);
    const std::uint32_t n = na < limit ? na : limit;
    if (n != nb) return false;
    for (std::uint32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

int message_name_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    // A unit ends the name only when both its bytes are 0, and an odd last byte is ignored: 41 00
    // 00 00 42 gives the single unit 0x0041.
    std::size_t units = 0;
    while (units < size / 2 && (data[2 * units] != 0 || data[2 * units + 1] != 0)) ++units;
    auto name = std::make_unique<ucs2_char[]>(units + 1);
    for (std::size_t i = 0; i < units; ++i)
        name[i] = static_cast<ucs2_char>(data[2 * i] | data[2 * i + 1] << 8);
    name[units] = 0;

    MessageAttributes* decoded = MessageNameCodec::Decode(name.get());
    Check(decoded != nullptr);
    Check(decoded->key.file_id == 0 && decoded->size == 0);
    Check(decoded->type <= 0xF && decoded->state <= 0xF && decoded->key.message_number <= 0x7FFFFFFF &&
          decoded->time <= 0x7FFFFFFF);
    const std::uint32_t subject = Length(decoded->Subject()), address = Length(decoded->Address());
    Check(subject + address <= units);
    Check(!decoded->Address() || 22 + subject + address <= units);
    Check(MessageNameCodec::MessageNumberOf(name.get()) == decoded->key.message_number);
    Check(MessageNameCodec::TypeOf(name.get()) == decoded->type);
    // Both fields fit in four bits, as checked above, so they pack without overlap: type 2 and
    // state 5 give 0x25.
    Check(MessageNameCodec::TypeAndStateOf(name.get()) == (decoded->type << 4 | decoded->state));

    ucs2_char* again = MessageNameCodec::Name(*decoded);
    Check(again != nullptr && ucs2_strlen(again) < MESSAGE_NAME_UNITS);
    MessageAttributes* redecoded = MessageNameCodec::Decode(again);
    Check(redecoded != nullptr);
    Check(redecoded->key.message_number == decoded->key.message_number && redecoded->time == decoded->time &&
          redecoded->type == decoded->type && redecoded->state == decoded->state);
    Check(SameText(decoded->Subject(), redecoded->Subject(), MESSAGE_NAME_SUBJECT_MAX));
    Check(SameText(decoded->Address(), redecoded->Address(), MESSAGE_NAME_ADDRESS_MAX));
    delete redecoded;
    engine_free(again);
    delete decoded;
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
