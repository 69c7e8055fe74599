/*
 * Feeds one input to the descriptor parser and aborts the process when the result and the filled
 * slots contradict each other, which makes a broken rule visible to a fuzzing run.
 */
#include "descriptor_fuzz.h"

#include <cstdlib>

#include "cod_parser.h"
#include "cod_app.h"
#include "os_mem.h"

std::uint8_t cod_descriptor_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return 0;
    static const std::uint16_t kCharsets[] = {253, 254, 4, 106, 1000, 3};
    // The remainder keeps any byte inside the table: 8 % 6 gives index 2, character set 4.
    std::uint16_t charset = kCharsets[data[0] % (sizeof kCharsets / sizeof kCharsets[0])];
    const std::uint8_t* bytes = data + 1;
    const auto length = static_cast<std::uint32_t>(size - 1);
    if (charset == 253 || charset == 254) charset = CodApp_DetectCharset(bytes, length);
    CodInfo info{};
    const CodContentHandle handle{bytes, length, charset};
    const std::uint8_t usable = Cod_ParseDescriptor(&info, &handle);
    if (usable > 1) std::abort();
    if (usable && (!info.fields[COD_URL] || !info.fields[COD_TYPE] || !info.fields[COD_SIZE] ||
                   ucs2_atoi(info.fields[COD_SIZE]) <= 0))
        std::abort();
    for (ucs2_char*& f : info.fields) {
        // Checked for unusable descriptors too, because the parser fills slots before it fails.
        if (f && (f[0] == 0 || ucs2_strlen(f) > COD_VALUE_MAX)) std::abort();
        if (f) os_block_dealloc(f);
        f = nullptr;
    }
    return usable;
}
