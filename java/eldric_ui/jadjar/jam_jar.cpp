#include "jam_jar.h"

#include <cstring>
#include <vector>

#include "fs.h"
#include "jar.h"
#include "os_mem.h"

namespace {

// The manifest's normalised text.
char* ManifestText(std::uint32_t jar, int* status) {
    JamJarEntryData* entry = jam_jar_read_entry(jar, JAM_MANIFEST, status);
    if (!entry) return nullptr;
    char* text = jam_attr_text_normalise(reinterpret_cast<const char*>(entry->data), entry->length);
    jam_jar_entry_free(entry);
    if (!text) *status = JAM_STATUS_NO_FILE;
    return text;
}

}  // namespace

int jam_file_type_check(std::uint32_t file, std::uint32_t type) {
    void* block = nullptr;
    std::uint32_t size = 0;
    const std::uint8_t r = fs_record_read(file, FS_RECORD_ENTRY, &block, &size);
    if (r != FS_OK || !block || size < sizeof(fs_entry)) {
        fs_free(block);
        return r == FS_NOT_FOUND || r == FS_NO_ENTRY || r == FS_BAD_ID ? JAM_STATUS_NO_FILE : JAM_STATUS_UNREADABLE;
    }
    fs_entry e;
    std::memcpy(&e, block, sizeof e);
    fs_free(block);
    return e.type == type ? JAM_STATUS_OK : JAM_STATUS_WRONG_TYPE;
}

int jam_file_read(std::uint32_t file, std::uint32_t type, std::uint8_t** data, std::uint32_t* size) {
    *data = nullptr;
    *size = 0;
    if (const int s = jam_file_type_check(file, type); s != JAM_STATUS_OK) return s;
    void* block = nullptr;
    const std::uint8_t r = fs_entry_info_get(file, size, &block);
    if (r != FS_OK) {
        fs_free(block);
        return r == FS_NO_ENTRY || r == FS_NOT_FOUND ? JAM_STATUS_NO_FILE : JAM_STATUS_UNREADABLE;
    }
    *data = static_cast<std::uint8_t*>(block);
    return JAM_STATUS_OK;
}

JadAttributeTable* jam_jar_create_attribute_table(std::uint32_t jar, int* status) {
    int dummy = 0;
    if (!status) status = &dummy;
    char* text = ManifestText(jar, status);
    if (!text) return nullptr;
    JadAttributeTable* table = jam_attr_table_fill(text);
    os_block_dealloc(text);
    *status = table ? JAM_STATUS_OK : JAM_STATUS_NO_FILE;
    return table;
}

JamJarEntryData* jam_jar_read_entry(std::uint32_t jar, const char* entry_name, int* status) {
    int dummy = 0;
    if (!status) status = &dummy;
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    *status = jam_file_read(jar, JAM_FILE_JAR, &data, &size);
    if (*status != JAM_STATUS_OK) return nullptr;
    kvm::JarImage image;
    kvm::JarEntry entry;
    std::vector<std::uint8_t> bytes;
    JamJarEntryData* out = nullptr;
    *status = JAM_STATUS_BAD_JAR;
    if (entry_name && kvm::vm_jar_locate(data, size, image) && kvm::vm_jar_find(image, entry_name, entry) &&
        entry.size <= JAM_JAR_ENTRY_MAX - JAM_JAR_ENTRY_RESERVE && kvm::vm_jar_entry_read(image, entry, bytes)) {
        out = static_cast<JamJarEntryData*>(os_block_alloc(sizeof(JamJarEntryData)));
        auto* copy = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes.size() + 1)));
        if (out && copy) {
            if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
            copy[bytes.size()] = 0;
            *out = JamJarEntryData{static_cast<std::uint32_t>(bytes.size()), copy};
            *status = JAM_STATUS_OK;
        } else {
            os_block_dealloc(out);
            os_block_dealloc(copy);
            out = nullptr;
            *status = JAM_STATUS_NO_FILE;
        }
    }
    kvm::vm_jar_close(image);
    fs_free(data);
    return out;
}

void jam_jar_entry_free(JamJarEntryData* entry) {
    if (!entry) return;
    os_block_dealloc(entry->data);
    os_block_dealloc(entry);
}
