#include "jam_jad.h"

#include <cstdio>
#include <cstring>

#include "SimJavaSuite.h"
#include "fs.h"
#include "jam_jadjar.h"
#include "jam_memory.h"
#include "os_mem.h"

namespace {

constexpr int JAM_SUITE_NAMES_MAX = 999;

// The normalised text of a JAD file, or of a JAR's manifest.
char* NormalisedText(std::uint32_t type, std::uint32_t file, int* status) {
    if (type == JAM_FILE_JAR) {
        JamJarEntryData* entry = jam_jar_read_entry(file, JAM_MANIFEST, status);
        if (!entry) return nullptr;
        char* text = jam_attr_text_normalise(reinterpret_cast<const char*>(entry->data), entry->length);
        jam_jar_entry_free(entry);
        if (!text) *status = JAM_STATUS_NO_FILE;
        return text;
    }
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    *status = jam_file_read(file, type, &data, &size);
    if (*status != JAM_STATUS_OK) return nullptr;
    char* text = jam_attr_text_normalise(reinterpret_cast<const char*>(data), size);
    fs_free(data);
    if (!text) *status = JAM_STATUS_NO_FILE;
    return text;
}

std::uint16_t* Ucs2Of(const char* ascii) { return jam_utf8_to_ucs2(ascii, static_cast<std::uint32_t>(std::strlen(ascii))); }

// Decimal value: leading blanks and a sign allowed; 0 for none.
long Decimal(const std::uint16_t* v) {
    if (!v) return 0;
    while (*v == ' ' || *v == '\t') ++v;
    bool negative = false;
    if (*v == '+' || *v == '-') negative = *v++ == '-';
    long value = 0;
    for (; *v >= '0' && *v <= '9'; ++v) {
        if (value < 100000000000L) value = value * 10 + (*v - '0');
    }
    return negative ? -value : value;
}

bool EqualsNoCase(const std::uint16_t* a, const char* b) {
    std::uint16_t* u = Ucs2Of(b);
    const bool same = u && jam_wcsicmp(a, u) == 0;
    os_block_dealloc(u);
    return same;
}

// A suite's version as MIDP writes it: two or three runs of digits joined
// by dots ("1.0", "1.0.2"). A missing version is "0.0.0", which is one.
bool VersionWellFormed(const std::uint16_t* v) {
    if (!v) return true;
    int runs = 0;
    while (true) {
        if (*v < '0' || *v > '9') return false;
        while (*v >= '0' && *v <= '9') ++v;
        ++runs;
        if (*v == 0) return runs >= 2 && runs <= 3;
        if (*v++ != '.') return false;
    }
}

// Whether every line of the manifest `jar` holds a header (a name, a colon,
// a value; continuation lines are joined by then) or is empty. A manifest
// that cannot be read counts as well formed here: the table's read fails
// on it first.
bool ManifestLinesAreHeaders(std::uint32_t jar) {
    int status = 0;
    char* text = NormalisedText(JAM_FILE_JAR, jar, &status);
    if (!text) return true;
    bool ok = true;
    for (const char* line = text; *line && ok;) {
        const char* end = std::strchr(line, '\n');
        const std::size_t n = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
        const void* colon = std::memchr(line, ':', n);
        if (n != 0 && (!colon || colon == line)) ok = false;
        line += n + (end ? 1 : 0);
    }
    os_block_dealloc(text);
    return ok;
}

// Marks the file (and the folder's first JAR) as having extra records.
void MarkExtraRecords(std::uint32_t file) {
    auto mark = [](std::uint32_t id) {
        void* block = nullptr;
        std::uint32_t size = 0;
        if (fs_record_read(id, FS_RECORD_ENTRY, &block, &size) != FS_OK || !block || size < sizeof(fs_entry)) {
            fs_free(block);
            return;
        }
        fs_entry e;
        std::memcpy(&e, block, sizeof e);
        fs_free(block);
        if (e.content & 1) return;
        e.content |= 1;
        fs_entry_info_set(id, FS_RECORD_ENTRY, &e, sizeof e);
    };
    mark(file);
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_record_read(file, FS_RECORD_ENTRY, &block, &size) != FS_OK || !block) {
        fs_free(block);
        return;
    }
    fs_entry e;
    std::memcpy(&e, block, sizeof e);
    fs_free(block);
    const std::uint32_t jar = SimFindFileOfType(JAM_FILE_JAR, e.parent);
    if (jar != SIM_NO_FILE && jar != file) mark(jar);
}

int WriteHeader(std::uint32_t file, const std::uint8_t* header) {
    std::uint8_t copy[JAVA_HEADER_BYTES];
    std::memcpy(copy, header, sizeof copy);
    return fs_entry_info_set(file, FS_RECORD_JAVA_HEADER, copy, sizeof copy) == FS_OK ? JAM_STATUS_OK
                                                                                       : JAM_STATUS_WRITE_FAILED;
}

// Writes `text` (`size` bytes) as the file's data; takes the text.
int WriteText(std::uint32_t file, char* text, std::uint32_t size) {
    std::uint32_t old = 0;
    fs_file_size_get(file, &old);
    const std::uint8_t r = fs_file_write(file, 0, old, size, text);  // takes the text
    if (r == FS_OK) return JAM_STATUS_OK;
    return r == FS_NO_ENTRY || r == FS_NOT_FOUND ? JAM_STATUS_NO_FILE : JAM_STATUS_WRITE_FAILED;
}

// "a,b,c" of a MIDlet entry, missing parts empty.
std::uint16_t* JoinEntry(const JamMidletEntry& m) {
    const std::uint32_t a = jam_ucs2_length(m.name), b = jam_ucs2_length(m.icon), c = jam_ucs2_length(m.cls);
    auto* out = static_cast<std::uint16_t*>(os_block_alloc((a + b + c + 3) * 2));
    if (!out) return nullptr;
    std::uint16_t* w = out;
    for (std::uint32_t i = 0; i < a; ++i) *w++ = m.name[i];
    *w++ = ',';
    for (std::uint32_t i = 0; i < b; ++i) *w++ = m.icon[i];
    *w++ = ',';
    for (std::uint32_t i = 0; i < c; ++i) *w++ = m.cls[i];
    *w = 0;
    return out;
}

}  // namespace

JadAttributeTable* jam_jad_create_attribute_table(std::uint32_t jad, int no_table, int* status) {
    int dummy = 0;
    if (!status) status = &dummy;
    if (no_table) {
        *status = JAM_STATUS_NOT_DONE;
        return nullptr;
    }
    char* text = NormalisedText(JAM_FILE_JAD, jad, status);
    if (!text) return nullptr;
    JadAttributeTable* table = jam_attr_table_fill(text);
    os_block_dealloc(text);
    *status = table ? JAM_STATUS_OK : JAM_STATUS_NO_FILE;
    return table;
}

std::uint16_t* jam_jad_fetch_attribute(std::uint32_t type, std::uint32_t file, const char* name, int part, int no_value,
                                       int* status) {
    int dummy = 0;
    if (!status) status = &dummy;
    if (no_value) {
        *status = JAM_STATUS_NOT_DONE;
        return nullptr;
    }
    char* text = NormalisedText(type, file, status);
    if (!text) return nullptr;
    char* value = jam_jad_get_attribute_text(text, name, part);
    os_block_dealloc(text);
    if (!value) {
        *status = JAM_STATUS_NO_ATTRIBUTE;
        return nullptr;
    }
    std::uint16_t* out = jam_utf8_to_ucs2(value, static_cast<std::uint32_t>(std::strlen(value)));
    os_block_dealloc(value);
    *status = out ? JAM_STATUS_OK : JAM_STATUS_NO_FILE;
    return out;
}

int jam_jad_set_attribute(std::uint32_t type, std::uint32_t file, const char* name, const std::uint16_t* value) {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (const int s = jam_file_read(file, type, &data, &size); s != JAM_STATUS_OK) return s;
    auto* text = static_cast<char*>(os_block_alloc(size + 1));
    if (!text) {
        fs_free(data);
        return JAM_STATUS_NO_FILE;
    }
    if (size) std::memcpy(text, data, size);
    text[size] = 0;
    fs_free(data);
    text = jam_jad_set_local_attribute(text, &size, name, value);
    if (!text) return JAM_STATUS_NO_FILE;
    return WriteText(file, text, size);
}

int jam_jad_parse_suite(std::uint32_t jad, std::uint32_t jar) {
    int status = 0;
    JadAttributeTable* own = jam_jad_create_attribute_table(jad, 0, &status);
    if (!own) return status;
    JadAttributeTable* manifest = jam_jar_create_attribute_table(jar, &status);
    if (!manifest) {
        jam_attribute_table_free(own);
        return status == JAM_STATUS_NO_FILE ? JAM_STATUS_NO_FILE : JAM_STATUS_UNREADABLE;
    }
    // The descriptor's own bytes, to which local lines are added.
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    status = jam_file_read(jad, JAM_FILE_JAD, &data, &size);
    char* text = nullptr;
    if (status == JAM_STATUS_OK) {
        text = static_cast<char*>(os_block_alloc(size + 1));
        if (text) {
            if (size) std::memcpy(text, data, size);
            text[size] = 0;
        } else {
            status = JAM_STATUS_NO_FILE;
        }
    }
    fs_free(data);
    bool added = false;
    for (int slot = 0; text && slot < JAM_ATTR_KNOWN; ++slot) {
        if (own->value[slot] || !manifest->value[slot]) continue;
        text = jam_jad_set_local_attribute(text, &size, jam_attr_name(slot), manifest->value[slot]);
        added = true;
    }
    if (manifest->midlets) {
        int n = 0;
        if (own->midlets)
            while (!(own->midlets[n].name == nullptr && own->midlets[n].icon == nullptr && own->midlets[n].cls == nullptr))
                ++n;
        for (const JamMidletEntry* m = manifest->midlets; text; ++m) {
            const int index = static_cast<int>(m - manifest->midlets);
            if (!m->name && !m->icon && !m->cls) break;
            if (index < n) continue;
            std::uint16_t* joined = JoinEntry(*m);
            if (!joined) {
                os_block_dealloc(text);
                text = nullptr;
                break;
            }
            char name[16];
            std::snprintf(name, sizeof name, "MIDlet-%d", index + 1);
            text = jam_jad_set_local_attribute(text, &size, name, joined);
            os_block_dealloc(joined);
            added = true;
        }
    }
    if (status == JAM_STATUS_OK && !text) status = JAM_STATUS_NO_FILE;
    if (status == JAM_STATUS_OK && added) {
        status = WriteText(jad, text, size);
        text = nullptr;
    }
    os_block_dealloc(text);
    jam_attribute_table_free(own);
    jam_attribute_table_free(manifest);
    return status;
}

char* jam_suite_attr_text_get(SimClassPathSource* source, int* status) {
    int dummy = 0;
    if (!status) status = &dummy;
    if (!source || !source->ops) {
        *status = JAM_STATUS_NO_FILE;
        return nullptr;
    }
    const std::uint32_t jad = source->ops->FindFile(source, SIM_CLASS_PATH_FIND_DESCRIPTOR);
    const std::uint32_t jar = source->ops->FindFile(source, SIM_CLASS_PATH_FIND_ARCHIVE);
    char* text = nullptr;
    if (jad != SIM_NO_FILE && jar != SIM_NO_FILE) {
        *status = jam_jad_parse_suite(jad, jar);
        if (*status == JAM_STATUS_OK) text = NormalisedText(JAM_FILE_JAD, jad, status);
    } else if (jar != SIM_NO_FILE) {
        text = NormalisedText(JAM_FILE_JAR, jar, status);
    } else if (jad != SIM_NO_FILE) {
        text = NormalisedText(JAM_FILE_JAD, jad, status);
    } else {
        *status = JAM_STATUS_NO_FILE;
    }
    if (*status != JAM_STATUS_OK) {
        os_block_dealloc(text);
        return nullptr;
    }
    return text;
}

std::uint8_t* java_header_read(std::uint32_t file, int* status) {
    int dummy = 0;
    if (!status) status = &dummy;
    void* block = nullptr;
    std::uint32_t size = 0;
    const std::uint8_t r = fs_record_read(file, FS_RECORD_JAVA_HEADER, &block, &size);
    if (r != FS_OK || !block || size < JAVA_HEADER_BYTES) {
        fs_free(block);
        *status = r == FS_NO_RECORD ? JAM_STATUS_NO_HEADER : JAM_STATUS_UNREADABLE;
        return nullptr;
    }
    auto* out = static_cast<std::uint8_t*>(os_block_alloc(JAVA_HEADER_BYTES));
    if (out) std::memcpy(out, block, JAVA_HEADER_BYTES);
    fs_free(block);
    *status = out ? JAM_STATUS_OK : JAM_STATUS_UNREADABLE;
    return out;
}

int java_header_write(std::uint32_t file, const std::uint8_t* header) {
    int status = 0;
    std::uint8_t* old = java_header_read(file, &status);
    os_block_dealloc(old);
    if (status == JAM_STATUS_NO_HEADER) MarkExtraRecords(file);
    return WriteHeader(file, header);
}

int java_header_set_fields(std::uint32_t file, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    int status = 0;
    std::uint8_t header[JAVA_HEADER_BYTES] = {0, 0, 0, 0, 0xFF, 0, 0, 0};
    if (std::uint8_t* old = java_header_read(file, &status)) {
        std::memcpy(header, old, sizeof header);
        os_block_dealloc(old);
    } else if (status == JAM_STATUS_NO_HEADER) {
        MarkExtraRecords(file);
    }
    header[0] = b0;
    header[1] = b1;
    header[2] = b2;
    header[3] = b3;
    return WriteHeader(file, header);
}

std::uint32_t jam_suite_install(std::uint32_t parent, const std::uint8_t* jad, std::uint32_t jad_length,
                                const std::uint8_t* jar, std::uint32_t jar_length) {
    const bool has_jad = jad && jad_length;
    const bool has_jar = jar && jar_length;
    if (!has_jad && !has_jar) return JAM_NO_SUITE;
    auto entry_of = [](const char* name, std::uint32_t type) {
        fs_entry e{};
        for (std::size_t i = 0; name[i] && i < FS_NAME_UNITS; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
        e.type = type;
        return e;
    };
    // Names are unique in a folder: a second suite is "Midlet 2", and so on.
    fs_id folder = FS_NO_FILE;
    std::uint8_t made = FS_BAD_NAME;
    for (int n = 1; n <= JAM_SUITE_NAMES_MAX && made == FS_BAD_NAME; ++n) {
        char name[16] = "Midlet";
        if (n > 1) std::snprintf(name, sizeof name, "Midlet %d", n);
        fs_entry folder_entry = entry_of(name, FS_TYPE_FOLDER);
        made = fs_folder_create(&folder, parent, &folder_entry);
    }
    if (made != FS_OK) return JAM_NO_SUITE;
    auto add = [folder, &entry_of](const char* name, std::uint32_t type, const std::uint8_t* data,
                                   std::uint32_t length) {
        void* copy = jam_mem_alloc_checked(length);
        if (!copy) return false;
        std::memcpy(copy, data, length);
        fs_entry e = entry_of(name, type);
        fs_id id = FS_NO_FILE;
        return fs_file_create(&id, folder, &e, length, copy) == FS_OK;  // takes the copy
    };
    if ((has_jad && !add("Jad", JAM_FILE_JAD, jad, jad_length)) || (has_jar && !add("Jar", JAM_FILE_JAR, jar, jar_length))) {
        fs_entry_delete(folder);
        return JAM_NO_SUITE;
    }
    return folder;
}

// ---- Checks ----

int jam_jad_validate(std::uint32_t jad, JadAttributeTable* table) {
    if (jad != JAM_NO_SUITE) {
        std::uint32_t size = 0;
        if (fs_file_size_get(jad, &size) != FS_OK) size = 0;
        if (size > JAM_JAD_BYTES_MAX) return JAM_JAD_FILE_TOO_BIG;
    }
    JadAttributeTable* own = nullptr;
    if (!table) {
        if (jad == JAM_NO_SUITE) return JAM_JAD_UNREADABLE;
        int status = 0;
        own = jam_jad_create_attribute_table(jad, 0, &status);
        if (!own) return status == JAM_STATUS_NO_FILE && jam_file_type_check(jad, JAM_FILE_JAD) == JAM_STATUS_OK
                             ? JAM_JAD_NO_MEMORY
                             : JAM_JAD_UNREADABLE;
        table = own;
    }
    int result = JAM_JAD_VALID;
    if (!table->value[JAM_ATTR_NAME]) result = JAM_JAD_INCOMPLETE;
    if (!table->value[JAM_ATTR_VERSION]) table->value[JAM_ATTR_VERSION] = Ucs2Of("0.0.0");
    if (!table->value[JAM_ATTR_VENDOR]) result = JAM_JAD_INCOMPLETE;
    if (!table->value[JAM_ATTR_JAR_URL]) result = JAM_JAD_INCOMPLETE;
    if (!table->value[JAM_ATTR_JAR_SIZE]) {
        result = JAM_JAD_INCOMPLETE;
    } else {
        const long size = Decimal(table->value[JAM_ATTR_JAR_SIZE]);
        if (size < 0) result = JAM_JAD_INCOMPLETE;
        if (size > JAM_JAR_SIZE_MAX) result = JAM_JAD_JAR_TOO_BIG;
    }
    if (result == JAM_JAD_VALID && table->value[JAM_ATTR_DATA_SIZE]) {
        long data = Decimal(table->value[JAM_ATTR_DATA_SIZE]);
        if (data < 0) data = 0;
        if (data > JAM_DATA_SIZE_MAX) result = JAM_JAD_DATA_TOO_BIG;
    }
    jam_attribute_table_free(own);
    return result;
}

int jam_jar_validate(std::uint32_t jad, std::uint32_t jar, JadAttributeTable* table) {
    JadAttributeTable* own = nullptr;
    if (!table) {
        int status = JAM_STATUS_UNREADABLE;
        if (jad != JAM_NO_SUITE) own = jam_jad_create_attribute_table(jad, 0, &status);
        const bool memory = !own && status == JAM_STATUS_NO_FILE && jam_file_type_check(jad, JAM_FILE_JAD) == JAM_STATUS_OK;
        if (!own || jar == JAM_NO_SUITE) {
            jam_attribute_table_free(own);
            return memory ? JAM_JAR_NO_MEMORY : JAM_JAR_NO_DESCRIPTOR;
        }
        table = own;
    } else if (jar == JAM_NO_SUITE) {
        return JAM_JAR_NO_DESCRIPTOR;
    }
    int status = 0;
    JadAttributeTable* manifest = jam_jar_create_attribute_table(jar, &status);
    if (!manifest) {
        jam_attribute_table_free(own);
        return status == JAM_STATUS_NO_FILE && jam_file_type_check(jar, JAM_FILE_JAR) == JAM_STATUS_OK ? JAM_JAR_NO_MEMORY
                                                                                             : JAM_JAR_INVALID;
    }
    bool incomplete = false, mismatch = false, profile = false, size_mismatch = false;
    if (!manifest->value[JAM_ATTR_NAME]) incomplete = true;
    else if (jam_wcsicmp(manifest->value[JAM_ATTR_NAME], table->value[JAM_ATTR_NAME]) != 0) mismatch = true;
    {
        std::uint16_t* zero = Ucs2Of("0.0.0");
        const std::uint16_t* a = manifest->value[JAM_ATTR_VERSION] ? manifest->value[JAM_ATTR_VERSION] : zero;
        const std::uint16_t* b = table->value[JAM_ATTR_VERSION] ? table->value[JAM_ATTR_VERSION] : zero;
        if (jam_wcsicmp(a, b) != 0) mismatch = true;
        os_block_dealloc(zero);
    }
    if (!manifest->value[JAM_ATTR_VENDOR]) incomplete = true;
    else if (jam_wcsicmp(manifest->value[JAM_ATTR_VENDOR], table->value[JAM_ATTR_VENDOR]) != 0) mismatch = true;
    if (!manifest->midlets) incomplete = true;
    // What the attributes must look like: a version of digits and dots on
    // either side, and no line of the manifest that is not a header.
    if (!VersionWellFormed(manifest->value[JAM_ATTR_VERSION]) || !VersionWellFormed(table->value[JAM_ATTR_VERSION]) ||
        !ManifestLinesAreHeaders(jar))
        incomplete = true;
    if ((manifest->value[JAM_ATTR_PROFILE] && !EqualsNoCase(manifest->value[JAM_ATTR_PROFILE], "MIDP-1.0")) ||
        (manifest->value[JAM_ATTR_CONFIGURATION] &&
         !EqualsNoCase(manifest->value[JAM_ATTR_CONFIGURATION], "CLDC-1.0")))
        profile = true;
    std::uint32_t size = 0;
    if (fs_file_size_get(jar, &size) != FS_OK || !table->value[JAM_ATTR_JAR_SIZE] ||
        Decimal(table->value[JAM_ATTR_JAR_SIZE]) != static_cast<long>(size))
        size_mismatch = true;
    int result;
    if (profile) result = JAM_JAR_WRONG_PROFILE;
    else if (size_mismatch) result = JAM_JAR_SIZE_MISMATCH;
    else if (mismatch) result = JAM_JAR_MISMATCH;
    else if (incomplete) result = JAM_JAR_INVALID;
    else {
        const int parsed = jam_jad_parse_suite(jad, jar);
        result = parsed == JAM_STATUS_OK ? JAM_JAR_VALID : parsed == JAM_STATUS_NO_FILE ? JAM_JAR_NO_MEMORY : JAM_JAR_INVALID;
    }
    jam_attribute_table_free(manifest);
    jam_attribute_table_free(own);
    return result;
}
