/*
 * Copies the loaded suite from the PC into the phone's file store and serves the class path from
 * which its classes are read. SimMidletInstall removes earlier installations, then fills a new
 * folder with the descriptor, the archive and any saved records. The class path source pairs a
 * table of operations with a state that holds a semicolon-separated text, a cursor and a folder.
 * Its Open prefers an archive in the store and otherwise walks the text, reading elements straight
 * from the PC. Both sides store files through SimJamStoreFile, and data passes between them in
 * phone memory blocks that change owner.
 */
#include "SimJavaSuite.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "SimConfig.h"
#include "SimDevice.h"
#include "fs.h"
#include "jam_attr_text.h"
#include "jam_jadjar.h"
#include "os_mem.h"

namespace {

char LastLetter(const std::string& path) { return path.empty() ? '\0' : path.back(); }
bool IsDescriptor(const std::string& path) { return LastLetter(path) == 'd' || LastLetter(path) == 'D'; }
bool IsArchive(const std::string& path) { return LastLetter(path) == 'r' || LastLetter(path) == 'R'; }

// The archive beside a descriptor: the last letter d/D becomes r/R.
std::string ArchiveOf(std::string path) {
    // Only the last letter changes, so "/apps/game.jad" gives "/apps/game.jar" and "GAME.JAD"
    // gives "GAME.JAR". Any other ending, an archive's included, comes back unchanged.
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
    // Copying stops one unit short of the array, and the memset above supplies the closing zero,
    // so a long name is cut but stays terminated.
    for (std::size_t i = 0; i < name.size() && i + 1 < FS_NAME_UNITS; ++i)
        entry->name[i] = static_cast<unsigned char>(name[i]);
    entry->type = type;
    entry->size = size;
    return entry;
}

std::string EntryName(const fs_entry& e) {
    std::string out;
    // The bound on i ends the loop even when the stored name has no closing zero.
    for (unsigned i = 0; i < FS_NAME_UNITS && e.name[i]; ++i) out += static_cast<char>(e.name[i]);
    return out;
}

std::uint32_t StoreIfAny(const std::string& path, std::uint32_t type, std::uint32_t folder) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return SIM_NO_FILE;
    return SimJamStoreFile(path.c_str(), type, folder);
}

}  // namespace

// Only a leading slash makes a path absolute; null and the empty string count as relative.
int SimIsRelativePath(const char* path) { return path && path[0] == '/' ? 0 : 1; }

// Reads a whole PC file into a phone block and creates a store file from it, returning the new id
// or SIM_NO_FILE on failure. Until fs_file_create is called, the file handle and the blocks belong
// to this function, so each early return has to release what has been obtained so far.
std::uint32_t SimJamStoreFile(const char* path, std::uint32_t type, std::uint32_t folder) {
    if (!path) return SIM_NO_FILE;
    const std::string p = path;
    // The last letter has to agree with the type: a path ending in d is accepted only as a
    // descriptor and one ending in r only as an archive. Other endings, such as the "RMS" records
    // file, pass with any type.
    if (IsDescriptor(p) && type != SIM_FILE_JAD) return SIM_NO_FILE;
    if (IsArchive(p) && type != SIM_FILE_JAR) return SIM_NO_FILE;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return SIM_NO_FILE;
    struct stat st{};
    // The check uses the open handle, so it describes the very file that will be read. It also
    // turns away directories, which fopen can open for reading.
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        return SIM_NO_FILE;
    }
    // The limit is tested before the size is narrowed to 32 bits and before memory is taken. A
    // file of exactly SIM_JAM_FILE_LIMIT bytes is still accepted.
    if (st.st_size > static_cast<off_t>(SIM_JAM_FILE_LIMIT)) {
        std::fclose(file);
        Device_Warning("Exceeded maximum size limit");
        return SIM_NO_FILE;
    }
    const auto size = static_cast<std::uint32_t>(st.st_size);
    // An empty file has no data block: the store receives a null pointer with size 0.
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
    // Keeps the low byte of each unit, which NewEntry widens again, so this suits names made of
    // single-byte characters. A null name gives an empty one.
    for (const std::uint16_t* u = name; u && *u; ++u) text += static_cast<char>(*u);
    fs_entry* entry = NewEntry(text, FS_TYPE_FOLDER, 0);
    if (!entry) return SIM_NO_FILE;
    fs_id id = SIM_NO_FILE;
    if (fs_folder_create(&id, FS_TEMP_MEMORY, entry) != FS_OK) return SIM_NO_FILE;
    return id;
}

// Returns the first listed file of the given type in the folder. The list belongs to the caller of
// fs_folder_list, so the id is copied out before the list is freed.
std::uint32_t SimFindFileOfType(std::uint32_t type, std::uint32_t folder) {
    const fs_criterion criterion = {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list(folder, 0, 1, &criterion, FS_SORT_STORED, nullptr, &count, &ids) != FS_OK) return SIM_NO_FILE;
    const std::uint32_t found = count && ids ? ids[0] : SIM_NO_FILE;
    if (ids) fs_free(ids);
    return found;
}

// The order matters: old folders go before the new one is created, since both carry the same name
// and the new one would be deleted too. The archive is stored before a descriptor is derived from
// it.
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
            // The size is tested first, because a record shorter than fs_entry would be read past
            // its end. Folders with other names are left alone.
            const bool ours = size >= sizeof(fs_entry) && EntryName(*static_cast<fs_entry*>(block)) == SIM_JAM_FOLDER;
            fs_free(block);
            if (ours) fs_entry_delete(ids[i]);
        }
        fs_free(ids);
    }
    const std::string path = SimLastLoadedUrl();
    std::uint16_t name[8] = {};
    // The array must hold the folder name and a closing zero, since SimJamFolderCreate reads up to
    // the first zero unit.
    for (std::size_t i = 0; i < std::strlen(SIM_JAM_FOLDER); ++i) name[i] = static_cast<unsigned char>(SIM_JAM_FOLDER[i]);
    const std::uint32_t folder = SimJamFolderCreate(name);
    // Skipped when the suite was opened through its archive; the archive name below then equals
    // the path itself.
    if (IsDescriptor(path)) SimJamStoreFile(path.c_str(), SIM_FILE_JAD, folder);
    const std::string archive = ArchiveOf(path);
    const std::uint32_t jar = SimJamStoreFile(archive.c_str(), SIM_FILE_JAR, folder);
    if (IsArchive(path)) {
        // An archive opened alone gets a descriptor made from its manifest
        // (none when it has no readable one).
        std::uint16_t url[SIM_LAST_URL_BYTES] = {};
        // The cast through unsigned char keeps a byte such as 0xE9 as 0x00E9; a signed char would
        // be widened to 0xFFE9. The last unit stays zero as the terminator.
        for (std::size_t i = 0; i < archive.size() && i + 1 < SIM_LAST_URL_BYTES; ++i)
            url[i] = static_cast<unsigned char>(archive[i]);
        std::uint32_t jad = SIM_NO_FILE;
        jam_jad_from_jar(jar, folder, url, &jad);
    }
    char rundir[1024] = {};
    if (PhoneConfig* config = SimConfigGet()) config->GetString("rundir", rundir, sizeof rundir);
    std::string records = rundir;
    if (!records.empty() && records.back() != '/') records += '/';
    // The directory is named after the opened file with its extension: with rundir "/run" and
    // "/apps/game.jad" the records come from "/run/jam-apps/game.jad/RMS". A suite without saved
    // records simply has no such file.
    StoreIfAny(records + "jam-apps/" + NameOf(path) + "/RMS", SIM_FILE_RECORD_STORE, folder);
    return folder;
}

// ---- Class path source ----

namespace {

enum class HostRead { kOk, kFailed, kNoMemory };

// A whole host file in a new phone memory block.
HostRead ReadHostFile(const std::string& path, void** data, std::uint32_t* length) {
    // The outputs are written only on success, so after a failure the caller has nothing to free.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return HostRead::kFailed;
    struct stat st{};
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= 0x7FFFFFFF) {
        std::fclose(file);
        return HostRead::kFailed;
    }
    const auto size = static_cast<std::uint32_t>(st.st_size);
    // An empty file still gets a block: the caller owns what it is handed.
    void* block = os_block_alloc(size ? size : 1);
    if (!block) {
        std::fclose(file);
        return HostRead::kNoMemory;
    }
    if (size && std::fread(block, 1, size, file) != size) {
        std::fclose(file);
        os_block_dealloc(block);
        return HostRead::kFailed;
    }
    std::fclose(file);
    *data = block;
    *length = size;
    return HostRead::kOk;
}

SimClassPathState& State(SimClassPathSource* source) { return *source->state; }

// Moves the cursor to the next element that exists on the PC and hands out its contents, or its
// path when it is a directory. The range from start to end marks the current element, and each
// search begins at end. For ";a.jar;;b" the first call sets 1 and 6, and the next skips to 8 and
// sets 8 and 9.
int NextElement(SimClassPathSource* source, std::uint32_t* kind, std::uint32_t* id, std::uint32_t* length,
                void** data) {
    if (!source || !source->state) return SIM_CLASS_PATH_ERROR;
    SimClassPathState& s = State(source);
    const char* text = s.text ? s.text : "";
    const auto size = static_cast<std::uint32_t>(std::strlen(text));
    for (;;) {
        std::uint32_t at = s.end;
        while (at < size && text[at] == ';') ++at;
        if (at >= size) {
            // Parking the cursor at the end makes further calls return SIM_CLASS_PATH_END again.
            s.start = s.end = size;
            return SIM_CLASS_PATH_END;
        }
        std::uint32_t stop = at;
        while (stop < size && text[stop] != ';') ++stop;
        s.start = at;
        s.end = stop;
        const std::string element(text + at, stop - at);
        struct stat st{};
        if (::stat(element.c_str(), &st) != 0) continue;  // not on the PC: the next one
        // Elements read from the PC have no id in the file store.
        if (id) *id = SIM_NO_FILE;
        if (S_ISDIR(st.st_mode)) {
            auto* path = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(element.size() + 1)));
            if (!path) return SIM_CLASS_PATH_ERROR;
            std::memcpy(path, element.c_str(), element.size() + 1);
            if (kind) *kind = SIM_CLASS_PATH_FOLDER;
            // For a folder the length leaves out the closing zero, although the block contains it.
            if (length) *length = static_cast<std::uint32_t>(element.size());
            if (data) {
                *data = path;
            } else {
                // A caller that passes no data pointer cannot take ownership, so the block is
                // released here.
                os_block_dealloc(path);
            }
            return SIM_CLASS_PATH_FOUND;
        }
        void* bytes = nullptr;
        std::uint32_t count = 0;
        // Running out of memory is reported as a plain error here; only Open has a separate result
        // for it. The cursor has already moved, so the next call goes on behind the failed
        // element.
        if (ReadHostFile(element, &bytes, &count) != HostRead::kOk) return SIM_CLASS_PATH_ERROR;
        if (kind) *kind = SIM_CLASS_PATH_ARCHIVE;
        if (length) *length = count;
        if (data) {
            *data = bytes;
        } else {
            os_block_dealloc(bytes);
        }
        return SIM_CLASS_PATH_FOUND;
    }
}

// Looks in the source's folder first and stores the file from the PC only when none of that type
// is there, so a lookup can add a file to the folder.
std::uint32_t FindFile(SimClassPathSource* source, int kind) {
    if (!source || !source->state) return SIM_NO_FILE;
    const std::uint32_t folder = State(source).folder;
    if (kind == SIM_CLASS_PATH_FIND_DESCRIPTOR) {
        const std::uint32_t found = SimFindFileOfType(SIM_FILE_JAD, folder);
        return found != SIM_NO_FILE ? found : SimJamStoreFile(SimLastLoadedUrl(), SIM_FILE_JAD, folder);
    }
    if (kind == SIM_CLASS_PATH_FIND_ARCHIVE) {
        const std::uint32_t found = SimFindFileOfType(SIM_FILE_JAR, folder);
        return found != SIM_NO_FILE ? found : SimJarStoreOnce(folder);
    }
    return SIM_NO_FILE;
}

// Restarts the walk. A stored archive wins over the text; only without one does the first usable
// text element count.
int Open(SimClassPathSource* source, std::uint32_t* kind, std::uint32_t* id, std::uint32_t* length, void** data) {
    if (!source || !source->state) return SIM_CLASS_PATH_ERROR;
    SimClassPathState& s = State(source);
    s.start = s.end = 0;
    const std::uint32_t archive = FindFile(source, SIM_CLASS_PATH_FIND_ARCHIVE);
    if (archive != SIM_NO_FILE) {
        if (kind) *kind = SIM_CLASS_PATH_ARCHIVE;
        if (id) *id = archive;
        int result = SIM_CLASS_PATH_FOUND;
        // The contents are fetched only when the caller gives both pointers; otherwise the id
        // alone is the answer.
        if (length && data) {
            *data = nullptr;
            const std::uint8_t read = fs_entry_info_get(archive, length, data);
            // An archive that cannot be read is not reported as found.
            if (read == FS_NO_MEMORY) {
                result = SIM_CLASS_PATH_NO_MEMORY;
            } else if (read != FS_OK) {
                result = SIM_CLASS_PATH_ERROR;
            }
        }
        // The suite's own archive is the only source.
        s.start = s.end = static_cast<std::uint32_t>(s.text ? std::strlen(s.text) : 0);
        return result;
    }
    if (!s.text || !s.text[0]) return SIM_CLASS_PATH_ERROR;
    return NextElement(source, kind, id, length, data);
}

// Counts the non-empty elements of the text, so "a;;b;" gives 2. Elements that are absent from the
// PC are included, so a walk may yield fewer.
int Count(SimClassPathSource* source) {
    if (!source || !source->state || !State(source).text) return 0;
    int count = 0;
    bool inElement = false;
    for (const char* p = State(source).text; *p; ++p) {
        if (*p == ';') {
            inElement = false;
        } else if (!inElement) {
            inElement = true;
            ++count;
        }
    }
    return count;
}

std::uint32_t GetFolder(SimClassPathSource* source) { return source && source->state ? State(source).folder : SIM_NO_FILE; }

void SetFolder(SimClassPathSource* source, std::uint32_t folder) {
    if (source && source->state) State(source).folder = folder;
}

int Ready(SimClassPathSource*) { return 1; }

// The entries are positional and must follow the field order of SimClassPathOps.
const SimClassPathOps kClassPathOps = {Open, NextElement, Count, GetFolder, SetFolder, FindFile, Ready};

// The descriptor's "MIDlet-Jar-URL", empty when it has none or cannot be read.
std::string DescriptorJarUrl(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char* normalised = jam_attr_text_normalise(text.data(), static_cast<std::uint32_t>(text.size()));
    char* value = normalised ? jam_jad_get_attribute_text(normalised, "MIDlet-Jar-URL", 0) : nullptr;
    // The text is copied into the string before the block that holds it is given back.
    std::string url = value ? value : "";
    os_block_dealloc(value);
    os_block_dealloc(normalised);
    // A URL that is too long is dropped whole, since a shortened one would name a different file.
    if (url.size() >= SIM_CLASS_PATH_TEXT_BYTES) return {};
    return url;
}

// Guards the three values below, which describe the last store together: the folder, the archive
// path and the resulting id.
std::mutex g_jarOnceLock;
std::uint32_t g_jarOnceFolder = SIM_NO_FILE;
std::string g_jarOncePath;
std::uint32_t g_jarOnceId = SIM_NO_FILE;

}  // namespace

std::uint32_t SimJarStoreOnce(std::uint32_t folder) {
    const std::string archive = ArchiveOf(SimLastLoadedUrl());
    std::lock_guard<std::mutex> guard(g_jarOnceLock);
    // A new copy is stored only when the folder or the archive differs from the last call. A
    // failed store is remembered as well, so SIM_NO_FILE is returned again until one of the two
    // changes.
    if (folder != g_jarOnceFolder || archive != g_jarOncePath) {
        g_jarOnceFolder = folder;
        g_jarOncePath = archive;
        g_jarOnceId = SimJamStoreFile(archive.c_str(), SIM_FILE_JAR, folder);
    }
    return g_jarOnceId;
}

// Builds the text from the configured class path, the suite's archive and the descriptor's archive
// URL, in that order. With classpath "lib.jar", "/apps/game.jad" loaded and the URL "game.jar", it
// becomes "lib.jar;/apps/game.jar;/apps/game.jar". The source owns its state and text until
// SimClassPathSourceDestroy.
SimClassPathSource* SimClassPathSourceCreate(const char*) {
    auto* source = static_cast<SimClassPathSource*>(os_block_alloc(sizeof(SimClassPathSource)));
    auto* state = static_cast<SimClassPathState*>(os_block_alloc(sizeof(SimClassPathState)));
    if (!source || !state) {
        os_block_dealloc(source);
        os_block_dealloc(state);
        std::fputs("Out of memory\n", stderr);
        return nullptr;
    }
    char property[SIM_CLASS_PATH_TEXT_BYTES] = {};
    if (PhoneConfig* config = SimConfigGet()) config->GetString("classpath", property, sizeof property);
    std::string text = property;
    if (!text.empty()) text += ';';
    const std::string loaded = SimLastLoadedUrl();
    text += ArchiveOf(loaded);
    // The cut applies before the URL is added, so the finished text may be longer than this limit;
    // the copy below is sized from the real length.
    if (text.size() > SIM_CLASS_PATH_TEXT_BYTES - 1) text.resize(SIM_CLASS_PATH_TEXT_BYTES - 1);
    std::string url = DescriptorJarUrl(loaded);
    if (!url.empty()) {
        if (SimIsRelativePath(url.c_str())) {
            // A relative URL is taken from the descriptor's directory, whose trailing slash is
            // kept. A descriptor path without a slash leaves the URL as it is.
            const std::size_t slash = loaded.rfind('/');
            url = (slash == std::string::npos ? std::string() : loaded.substr(0, slash + 1)) + url;
        }
        text += ';';
        text += url;
    }
    auto* copy = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(text.size() + 1)));
    if (!copy) {
        os_block_dealloc(source);
        os_block_dealloc(state);
        std::fputs("Out of memory\n", stderr);
        return nullptr;
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *state = SimClassPathState{SIM_NO_FILE, copy, 0, 0};
    *source = SimClassPathSource{&kClassPathOps, state};
    return source;
}

// Frees from the inside out, because the text is reached through the state and the state through
// the source. The caller's pointer is cleared, so a second call with it does nothing.
void SimClassPathSourceDestroy(SimClassPathSource** source) {
    if (!source || !*source) return;
    if ((*source)->state) {
        os_block_dealloc((*source)->state->text);
        os_block_dealloc((*source)->state);
    }
    os_block_dealloc(*source);
    *source = nullptr;
}
