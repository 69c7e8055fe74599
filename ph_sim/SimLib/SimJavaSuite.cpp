#include "SimJavaSuite.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "JamJad.h"
#include "SimConfig.h"
#include "SimDevice.h"
#include "fs.h"
#include "os_mem.h"

namespace {

char LastLetter(const std::string& path) { return path.empty() ? '\0' : path.back(); }
bool IsDescriptor(const std::string& path) { return LastLetter(path) == 'd' || LastLetter(path) == 'D'; }
bool IsArchive(const std::string& path) { return LastLetter(path) == 'r' || LastLetter(path) == 'R'; }

// The archive beside a descriptor: the last letter d/D becomes r/R.
std::string ArchiveOf(std::string path) {
    if (LastLetter(path) == 'd') path.back() = 'r';
    if (LastLetter(path) == 'D') path.back() = 'R';
    return path;
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A zeroed entry record in a phone block, handed over to the file services.
fs_entry* NewEntry(const std::string& name, std::uint32_t type, std::uint32_t size) {
    auto* entry = static_cast<fs_entry*>(os_block_alloc(sizeof(fs_entry)));
    if (!entry) return nullptr;
    std::memset(entry, 0, sizeof *entry);
    for (std::size_t i = 0; i < name.size() && i + 1 < FS_NAME_UNITS; ++i)
        entry->name[i] = static_cast<unsigned char>(name[i]);
    entry->type = type;
    entry->size = size;
    return entry;
}

std::string EntryName(const fs_entry& e) {
    std::string out;
    for (unsigned i = 0; i < FS_NAME_UNITS && e.name[i]; ++i) out += static_cast<char>(e.name[i]);
    return out;
}

std::uint32_t StoreIfAny(const std::string& path, std::uint32_t type, std::uint32_t folder) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return SIM_NO_FILE;
    return SimJamStoreFile(path.c_str(), type, folder);
}

}  // namespace

int SimIsRelativePath(const char* path) { return path && path[0] == '/' ? 0 : 1; }

std::uint32_t SimJamStoreFile(const char* path, std::uint32_t type, std::uint32_t folder) {
    if (!path) return SIM_NO_FILE;
    const std::string p = path;
    if (IsDescriptor(p) && type != SIM_FILE_JAD) return SIM_NO_FILE;
    if (IsArchive(p) && type != SIM_FILE_JAR) return SIM_NO_FILE;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return SIM_NO_FILE;
    struct stat st{};
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        return SIM_NO_FILE;
    }
    if (st.st_size > static_cast<off_t>(SIM_JAM_FILE_LIMIT)) {
        std::fclose(file);
        Device_Warning("Exceeded maximum size limit");
        return SIM_NO_FILE;
    }
    const auto size = static_cast<std::uint32_t>(st.st_size);
    void* data = size ? os_block_alloc(size) : nullptr;
    if (size && (!data || std::fread(data, 1, size, file) != size)) {
        std::fclose(file);
        if (data) os_block_dealloc(data);
        return SIM_NO_FILE;
    }
    std::fclose(file);
    fs_entry* entry = NewEntry(NameOf(p), type, size);
    if (!entry) {
        if (data) os_block_dealloc(data);
        return SIM_NO_FILE;
    }
    fs_id id = SIM_NO_FILE;
    // The file services take the entry and the data over.
    if (fs_file_create(&id, folder, entry, size, data) != FS_OK) return SIM_NO_FILE;
    return id;
}

std::uint32_t SimJamFolderCreate(const std::uint16_t* name) {
    std::string text;
    for (const std::uint16_t* u = name; u && *u; ++u) text += static_cast<char>(*u);
    fs_entry* entry = NewEntry(text, FS_TYPE_FOLDER, 0);
    if (!entry) return SIM_NO_FILE;
    fs_id id = SIM_NO_FILE;
    if (fs_folder_create(&id, FS_TEMP_MEMORY, entry) != FS_OK) return SIM_NO_FILE;
    return id;
}

std::uint32_t SimFindFileOfType(std::uint32_t type, std::uint32_t folder) {
    const fs_criterion criterion = {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list(folder, 0, 1, &criterion, FS_SORT_STORED, nullptr, &count, &ids) != FS_OK) return SIM_NO_FILE;
    const std::uint32_t found = count && ids ? ids[0] : SIM_NO_FILE;
    if (ids) fs_free(ids);
    return found;
}

std::uint32_t SimMidletInstall() {
    // Every earlier installation goes.
    const std::uint32_t folderType = FS_TYPE_FOLDER;
    const fs_criterion folders = {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &folderType};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list(FS_TEMP_MEMORY, 0, 1, &folders, FS_SORT_STORED, nullptr, &count, &ids) == FS_OK && ids) {
        for (std::uint32_t i = count; i-- > 0;) {
            void* block = nullptr;
            std::uint32_t size = 0;
            if (fs_entry_record_read(ids[i], FS_RECORD_ENTRY, &block, &size) != FS_OK || !block) continue;
            const bool ours = size >= sizeof(fs_entry) && EntryName(*static_cast<fs_entry*>(block)) == SIM_JAM_FOLDER;
            fs_free(block);
            if (ours) fs_entry_delete(ids[i]);
        }
        fs_free(ids);
    }
    const std::string path = SimLastLoadedUrl();
    std::uint16_t name[8] = {};
    for (std::size_t i = 0; i < std::strlen(SIM_JAM_FOLDER); ++i) name[i] = static_cast<unsigned char>(SIM_JAM_FOLDER[i]);
    const std::uint32_t folder = SimJamFolderCreate(name);
    if (IsDescriptor(path)) SimJamStoreFile(path.c_str(), SIM_FILE_JAD, folder);
    const std::string archive = ArchiveOf(path);
    const std::uint32_t jar = SimJamStoreFile(archive.c_str(), SIM_FILE_JAR, folder);
    if (IsArchive(path)) {
        std::uint16_t url[SIM_LAST_URL_BYTES] = {};
        for (std::size_t i = 0; i < archive.size() && i + 1 < SIM_LAST_URL_BYTES; ++i)
            url[i] = static_cast<unsigned char>(archive[i]);
        jam_jad_from_jar(jar, url, folder);
    }
    char rundir[1024] = {};
    if (PhoneConfig* config = SimConfigGet()) config->GetString("rundir", rundir, sizeof rundir);
    std::string records = rundir;
    if (!records.empty() && records.back() != '/') records += '/';
    StoreIfAny(records + "jam-apps/" + NameOf(path) + "/RMS", SIM_FILE_RECORD_STORE, folder);
    return folder;
}
