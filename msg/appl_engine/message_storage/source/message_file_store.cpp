#include "message_file_store.h"

#include <cstring>

#include "engine_trace.h"
#include "message_name_codec.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "os_mem.h"

std::uint8_t MessageFileStore::ReadEntry(fs_id id, EntryName& name, std::uint32_t* size, fs_id* parent) {
    void* block = nullptr;
    std::uint32_t length = 0;
    const std::uint8_t r = fs_record_read(id, FS_RECORD_ENTRY, &block, &length);
    if (r != FS_OK) return r;
    if (!block || length < sizeof(fs_entry)) {
        fs_free(block);
        return FS_FAILED;
    }
    fs_entry entry;
    std::memcpy(&entry, block, sizeof entry);
    fs_free(block);
    std::memcpy(name.units, entry.name, sizeof entry.name);
    name.units[FS_NAME_UNITS] = 0;
    if (size) *size = entry.size;
    if (parent) *parent = entry.parent;
    return FS_OK;
}

std::uint8_t MessageFileStore::AttributesOf(fs_id id, MessageAttributes** out) {
    EntryName name;
    std::uint32_t size = 0;
    const std::uint8_t r = ReadEntry(id, name, &size, nullptr);
    if (r != FS_OK) return r;
    MessageAttributes* attributes = MessageNameCodec::Decode(name.units);
    if (!attributes) return FS_NO_MEMORY;
    attributes->size = size;
    attributes->key.file_id = id;
    *out = attributes;
    return FS_OK;
}

std::uint8_t MessageFileStore::Create(fs_id folder, const ucs2_char* name, std::uint32_t length, std::uint8_t* data,
                                      fs_id* id_out) {
    fs_entry entry{};
    const std::uint32_t n = name ? ucs2_strlen(name) : 0;
    if (n == 0 || n > FS_NAME_UNITS) {
        os_block_dealloc(data);
        return FS_BAD_NAME;
    }
    std::memcpy(entry.name, name, n * sizeof(ucs2_char));
    entry.size = length;
    entry.type = MESSAGE_FILE_KIND;
    fs_id id = FS_NO_FILE;
    const std::uint8_t r = fs_file_create(&id, folder, &entry, length, data);
    if (r == FS_OK && id_out) *id_out = id;
    return r;
}

std::uint8_t MessageFileStore::Delete(fs_id id) { return fs_entry_delete(id); }

std::uint8_t MessageFileStore::Clear(fs_id folder) { return fs_folder_clear(folder); }

std::uint8_t MessageFileStore::List(fs_id folder, std::uint32_t* count_out, fs_id** ids_out) {
    *count_out = 0;
    *ids_out = nullptr;
    return fs_folder_list_sorted(folder, FS_SORT_STORED, nullptr, count_out, ids_out);
}

std::uint8_t MessageFileStore::DeleteOfType(fs_id folder, std::uint32_t type) {
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    std::uint8_t r = List(folder, &count, &ids);
    if (r != FS_OK) return r;
    for (std::uint32_t i = 0; i < count && r == FS_OK; ++i) {
        EntryName name;
        r = ReadEntry(ids[i], name, nullptr, nullptr);
        if (r == FS_OK && MessageNameCodec::TypeOf(name.units) == type) r = fs_entry_delete(ids[i]);
    }
    fs_free(ids);
    return r;
}

std::uint8_t MessageFileStore::ListAttributes(fs_id folder, std::uint32_t* count_out, MessageAttributes*** out) {
    *count_out = 0;
    *out = nullptr;
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    std::uint8_t r = List(folder, &count, &ids);
    if (r != FS_OK || count == 0) {
        fs_free(ids);
        return r;
    }
    auto** array = static_cast<MessageAttributes**>(engine_alloc(count * sizeof(MessageAttributes*)));
    if (!array) {
        fs_free(ids);
        return FS_NO_MEMORY;
    }
    std::uint32_t made = 0;
    for (; made < count && r == FS_OK; ++made) {
        array[made] = nullptr;
        r = AttributesOf(ids[made], &array[made]);
    }
    fs_free(ids);
    if (r != FS_OK) {
        for (std::uint32_t i = 0; i < made; ++i) delete array[i];
        engine_free(array);
        return r;
    }
    *count_out = count;
    *out = array;
    return FS_OK;
}

std::uint8_t MessageFileStore::Count(fs_id folder, std::uint32_t* count_out) {
    *count_out = 0;
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    const std::uint8_t r = List(folder, &count, &ids);
    if (r != FS_OK) return r;
    for (std::uint32_t i = 0; i < count; ++i) {
        EntryName name;
        if (ReadEntry(ids[i], name, nullptr, nullptr) == FS_OK) ++*count_out;
    }
    fs_free(ids);
    return FS_OK;
}

std::uint8_t MessageFileStore::CountOfType(std::uint32_t type, bool same, fs_id folder, std::uint32_t* count_out) {
    *count_out = 0;
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    std::uint8_t r = List(folder, &count, &ids);
    if (r != FS_OK) return r;
    std::uint32_t matching = 0;
    for (std::uint32_t i = 0; i < count && r == FS_OK; ++i) {
        MessageAttributes* attributes = nullptr;
        r = AttributesOf(ids[i], &attributes);
        if (r == FS_OK && attributes->HasType(type) == same) ++matching;
        delete attributes;
    }
    fs_free(ids);
    *count_out = matching;
    return r;
}

std::uint8_t MessageFileStore::Select(std::uint32_t type, bool same, bool oldest, fs_id folder,
                                      MessageAttributes** out) {
    *out = nullptr;
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    std::uint8_t r = List(folder, &count, &ids);
    if (r != FS_OK) return r;
    MessageAttributes* candidate = nullptr;
    for (std::uint32_t i = 0; i < count && r == FS_OK; ++i) {
        MessageAttributes* attributes = nullptr;
        r = AttributesOf(ids[i], &attributes);
        if (r != FS_OK || attributes->HasType(type) != same) {
            delete attributes;
            continue;
        }
        const bool wins = !candidate || (oldest ? attributes->time < candidate->time
                                                : !(candidate->time > attributes->time));
        if (wins) {
            delete candidate;
            candidate = attributes;
        } else {
            delete attributes;
        }
    }
    fs_free(ids);
    *out = candidate;
    return r;
}

std::uint8_t MessageFileStore::ChildCount(fs_id folder, std::uint32_t* count_out) {
    *count_out = 0;
    static const std::uint32_t folder_kind = FS_TYPE_FOLDER;
    const fs_criterion files_only{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_NOT_EQUAL, &folder_kind};
    return fs_folder_list(folder, 1, 1, &files_only, FS_SORT_STORED, nullptr, count_out, nullptr);
}

std::uint8_t MessageFileStore::Read(fs_id id, std::uint32_t* length_out, std::uint8_t** data_out) {
    *length_out = 0;
    *data_out = nullptr;
    void* data = nullptr;
    const std::uint8_t r = fs_entry_info_get(id, length_out, &data);
    if (r == FS_OK) *data_out = static_cast<std::uint8_t*>(data);
    return r;
}

std::uint8_t MessageFileStore::ReadMessage(fs_id id, MmsMessage** out) {
    *out = nullptr;
    std::uint32_t length = 0;
    std::uint8_t* data = nullptr;
    const std::uint8_t r = Read(id, &length, &data);
    if (r != FS_OK) {
        engine_debug_printf("message file %08X not read (%u), kept\n", static_cast<unsigned>(id), r);
        return r;
    }
    MmsMessage* message = nullptr;
    const MmsResult decoded = mms_pdu_decode(data, length, message);
    if (decoded == MMS_OK) {
        *out = message;
        return FS_OK;
    }
    delete message;
    if (decoded == MMS_ERR_NOMEM) {
        engine_debug_printf("message file %08X not decoded for lack of memory, kept\n", static_cast<unsigned>(id));
        return FS_NO_MEMORY;
    }
    engine_debug_printf("message file %08X holds no MMS message (%u), deleted\n", static_cast<unsigned>(id),
                        static_cast<unsigned>(decoded));
    fs_entry_delete(id);
    return FS_NO_ENTRY;
}

std::uint8_t MessageFileStore::Rewrite(fs_id id, std::uint32_t length, std::uint8_t* data) {
    std::uint32_t old_size = 0;
    const std::uint8_t r = fs_file_size_get(id, &old_size);
    if (r != FS_OK) {
        os_block_dealloc(data);
        return r;
    }
    return fs_file_write(id, 0, old_size, length, data);
}

std::uint8_t MessageFileStore::Rename(fs_id id, const ucs2_char* name) {
    const std::uint32_t n = name ? ucs2_strlen(name) : 0;
    if (n == 0 || n > FS_NAME_UNITS) return FS_BAD_NAME;
    auto* copy = static_cast<std::uint16_t*>(os_block_alloc((n + 1) * sizeof(std::uint16_t)));
    if (!copy) return FS_NO_MEMORY;
    std::memcpy(copy, name, (n + 1) * sizeof(std::uint16_t));
    return fs_entry_rename(id, copy);  // takes the copy
}

std::uint8_t MessageFileStore::Move(fs_id id, fs_id target, MessageAttributes** out) {
    *out = nullptr;
    fs_id moved = id;
    std::uint8_t r = fs_entry_move(id, &moved, nullptr, target);
    if (r != FS_OK) return r;
    if (moved == FS_NO_FILE || moved == 0) moved = id;
    return AttributesOf(moved, out);
}

std::uint8_t MessageFileStore::NameOf(fs_id id, ucs2_char** out) {
    *out = nullptr;
    EntryName name;
    const std::uint8_t r = ReadEntry(id, name, nullptr, nullptr);
    if (r != FS_OK) return r;
    *out = message_text_dup(name.units);
    return *out ? FS_OK : FS_NO_MEMORY;
}

std::uint8_t MessageFileStore::SizeOf(fs_id id, std::uint32_t* size_out) {
    EntryName name;
    return ReadEntry(id, name, size_out, nullptr);
}

std::uint8_t MessageFileStore::ParentOf(fs_id id, fs_id* parent_out) {
    EntryName name;
    return ReadEntry(id, name, nullptr, parent_out);
}

std::uint8_t MessageFileStore::MissingSpace(fs_id folder, std::uint32_t needed, std::uint32_t* shortfall_out) {
    *shortfall_out = 0;
    std::uint32_t free_bytes = 0;
    const std::uint8_t r = fs_free_get(folder, &free_bytes);
    if (r != FS_OK) return r;
    if (free_bytes < needed) *shortfall_out = needed - free_bytes;
    return FS_OK;
}
