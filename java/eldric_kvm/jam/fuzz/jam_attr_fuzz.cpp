/*
 * Runs one input through the attribute text functions, or through installing, checking and
 * deleting a suite. The blocks and the suite obtained on the way are given back before the return,
 * so that one input does not build on another. The result is 1 when an attribute part was found,
 * or when both the descriptor and the archive passed their checks.
 */
#include "jam_attr_fuzz.h"

#include <cstring>

#include "SimJavaSuite.h"
#include "fs.h"
#include "jam_attr_text.h"
#include "jam_jad.h"
#include "os_mem.h"
#include "os_mem_ready.h"

int jam_attr_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    const auto length = static_cast<std::uint32_t>(size);
    const char* bytes = reinterpret_cast<const char*>(data);
    char* text = jam_attr_text_normalise(bytes, length);
    if (!text) return 0;
    int found = 0;
    for (int slot = 0; slot < JAM_ATTR_KNOWN; ++slot) {
        for (int part = 0; part < 4; ++part) {
            char* v = jam_jad_get_attribute_text(text, jam_attr_name(slot), part);
            found += v != nullptr;
            os_block_dealloc(v);
        }
    }
    char* v = jam_jad_get_attribute_text(text, "MIDlet-1", 3);
    os_block_dealloc(v);
    jam_attribute_table_free(jam_attr_table_fill(text));
    std::uint16_t* ucs2 = jam_utf8_to_ucs2(bytes, length);
    // Normalising pads to the input's length, so the text holds exactly this many bytes. The call
    // below takes over the old text; only its result may be used afterwards.
    std::uint32_t size8 = length;
    // The whole input as a local attribute value of itself.
    text = jam_jad_set_local_attribute(text, &size8, "MIDlet-Jar-URL", ucs2);
    if (text) jam_attribute_table_free(jam_attr_table_fill(text));
    os_block_dealloc(text);
    os_block_dealloc(ucs2);
    return found > 0;
}

int jam_install_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t jad = static_cast<std::size_t>(data[0]) << 8 | data[1];
    // A length beyond the input is cut to what is there: 10 bytes starting 00 05 give a descriptor
    // of 5 and an archive of 3, starting 00 FF they give 8 and 0.
    if (jad > size - 2) jad = size - 2;
    const std::uint8_t* jad_bytes = data + 2;
    const std::uint8_t* jar_bytes = data + 2 + jad;
    const std::size_t jar = size - 2 - jad;
    const std::uint32_t suite = jam_suite_install(FS_TEMP_MEMORY, jad_bytes, static_cast<std::uint32_t>(jad), jar_bytes,
                                                  static_cast<std::uint32_t>(jar));
    if (suite == JAM_NO_SUITE) return 0;
    const std::uint32_t jad_id = SimFindFileOfType(JAM_FILE_JAD, suite);
    const std::uint32_t jar_id = SimFindFileOfType(JAM_FILE_JAR, suite);
    const int checked = jam_jad_validate(jad_id, nullptr);
    const int matched = jam_jar_validate(jad_id, jar_id, nullptr);
    fs_entry_delete(suite);
    return checked == JAM_JAD_VALID && matched == JAM_JAR_VALID;
}
