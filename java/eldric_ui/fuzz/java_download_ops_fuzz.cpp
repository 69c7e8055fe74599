/*
 * Runs one input through the Java download delegate's steps against a loader that opens nothing,
 * and returns what came of it. The first byte chooses the route and the start URL; the bytes after
 * it are the JAD. An install gets that JAD with the start message, while an update finds it in a
 * suite folder made for the run. Both routes end by reading the URLs, then loading the JAR and
 * reporting. The loader pointer and the list of opened URLs are globals borrowed for one call, so
 * calls must not overlap.
 */
#include "java_download_ops_fuzz.h"

#include <cstring>
#include <new>

#include "fs.h"
#include "http_mem.h"
#include "jam_attr_text.h"
#include "java_download_ops.h"
#include "java_loader_deleg.h"
#include "os_mem.h"

namespace {

// The stubbed loader: it opens nothing, and frees the URLs it is handed.
std::vector<std::string>* g_opened = nullptr;

// Keeps only the low byte of each UCS-2 unit, so U+0141 is recorded as "A" and different URLs can
// look alike in the list.
OocWord StubLoader(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    if (id != JAVA_LOADER_OPEN) return 0;
    auto* url = ooc_as<ucs2_char>(a1);
    std::string low;
    for (const ucs2_char* p = url; p && *p; ++p) low += static_cast<char>(*p & 0xFF);
    if (g_opened) g_opened->push_back(low);
    os_block_dealloc(url);
    return 1;
}
const OocEvent kStubLoaderEvents[] = {{OOC_DEFAULT, StubLoader}, {0, nullptr}};
const OocClass kStubLoaderClass = {&kStubLoaderClass, nullptr, kStubLoaderEvents, 1, 0, "stub loader"};

// The delegate's own events (LOAD_DONE) are dropped.
OocWord Ignore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
const OocEvent kDelegEvents[] = {{OOC_DEFAULT, Ignore}, {0, nullptr}};
const OocClass kDelegClass = {&kDelegClass, nullptr, kDelegEvents, 1, 0, "fuzz download delegate"};

// A null pointer gives an empty string, so a caller that must tell the two apart tests the pointer
// first, as Urls does.
std::u16string Text(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// Allocates two bytes per unit plus the terminator: the 7 units of "app.jad" take 16 bytes. The
// block belongs to the caller.
ucs2_char* Block(const std::u16string& s) {
    auto* out = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * 2)));
    if (!out) return nullptr;
    std::memcpy(out, s.data(), s.size() * 2);
    out[s.size()] = 0;
    return out;
}

// The caller names the allocator because start data comes from os_block_alloc and a response body
// from HTTP_Mem_Alloc. Size 0 still requests one byte, so null means a failed allocation and not
// an empty JAD.
std::uint8_t* Bytes(const std::uint8_t* data, std::size_t size, void* (*alloc)(std::uint32_t)) {
    auto* out = static_cast<std::uint8_t*>(alloc(static_cast<std::uint32_t>(size ? size : 1)));
    if (out && size) std::memcpy(out, data, size);
    return out;
}

// Returns the folder's id, which the caller must delete, or 0. When the file can't be created the
// folder is deleted here, because the caller gets no id to do it with.
fs_id InstalledSuite(const std::uint8_t* jad, std::size_t size) {
    fs_entry folder{};
    const char16_t name[] = u"FuzzSuite";
    std::memcpy(folder.name, name, sizeof name);
    folder.type = FS_TYPE_FOLDER;
    fs_id id = 0;
    if (fs_folder_create(&id, FS_APPLICATIONS, &folder) != FS_OK) return 0;
    fs_entry file{};
    const char16_t file_name[] = u"FuzzSuite.jad";
    std::memcpy(file.name, file_name, sizeof file_name);
    file.type = FS_TYPE_JAD;
    fs_id jad_id = 0;
    if (fs_file_create(&jad_id, id, &file, static_cast<std::uint32_t>(size), const_cast<std::uint8_t*>(jad)) != FS_OK) {
        fs_entry_delete(id);
        return 0;
    }
    return id;
}

// Each URL arrives in a block owned here, so its text is copied before the block is freed. Must
// run before LoadJarAndReport, which reads host_files.
void Urls(java_download_delegApplication* me, JavaDownloadFuzzUrls& out) {
    if (ucs2_char* jar = java_download_jar_url(me->jad_table)) {
        out.jar_url = Text(jar);
        out.jar_from_host = java_download_is_file_url(jar) && java_download_host_files_allowed(me);
        os_block_dealloc(jar);
    }
    if (ucs2_char* notify = java_download_notify_target(me->jad_table)) {
        out.notify = Text(notify);
        os_block_dealloc(notify);
    }
    out.host_files = java_download_host_files_allowed(me);
}

// The JAR load and the report, on the stubbed loader; a file URL goes to the
// host only through Loader_Error, which is called only where the host
// files are not allowed.
void LoadJarAndReport(java_download_delegApplication* me, JavaDownloadFuzzUrls& out) {
    if (java_download_deleg_Find_JAR_URL_and_file_id(me) != ActEx__Ok) return;
    Issue_HTTP_Load_Request(me);
    if (!out.host_files) java_download_deleg_Loader_Error(me, me->request_url, 7);
    java_download_deleg_post_load_status(me);
}

}  // namespace

JavaDownloadFuzzUrls java_download_ops_fuzz_urls(const std::uint8_t* data, std::size_t size) {
    JavaDownloadFuzzUrls out;
    if (size == 0) return out;
    // Only the low three bits count. A value of 6 gives index 2, the file URL, and an update; 1
    // gives the http URL and an install; 0 an install without a URL.
    const std::uint8_t how = data[0];
    ++data;
    --size;
    static const char16_t* const kUrls[] = {nullptr, u"http://127.0.0.1/dir/app.jad", u"file:///r740-none/dir/app.jad",
                                           u"app.jad"};
    const char16_t* url = kUrls[how & 3];
    const bool update = (how & 4) != 0;

    // No constructor runs: the delegate starts as zeroed bytes, aligned for its type, and its
    // class is set by hand so that its events reach Ignore.
    alignas(java_download_delegApplication) unsigned char memory[sizeof(java_download_delegApplication)] = {};
    auto* me = reinterpret_cast<java_download_delegApplication*>(memory);
    me->base.base.cls = &kDelegClass;
    OocObject loader{&kStubLoaderClass};
    // From here to the restore at the end there must be no early return, or the globals would keep
    // pointing at locals of this call.
    void* const saved_loader = java_download_loader;
    java_download_loader = &loader;
    g_opened = &out.opened;

    pJavaDownloadStart start{};
    fs_id installed = 0;
    ucs2_char* url_block = url ? Block(url) : nullptr;
    start.url = url_block;
    start.mime = JAVA_DOWNLOAD_MIME_JAD;
    me->start = &start;
    if (!update) {
        start.kind = JAVA_DOWNLOAD_KIND_INSTALL;
        start.data = Bytes(data, size, os_block_alloc);
        start.length = static_cast<std::uint32_t>(size);
        if (java_download_deleg_Decode_Request(me) == ActEx__Browser &&
            java_download_deleg_Check_mime_and_save(me) == ActEx__Ok) {
            out.validation = java_download_deleg_JAD_Validation(me);
            if (out.validation == ActEx__Ok) {
                Urls(me, out);
                LoadJarAndReport(me, out);
            }
        }
    } else if ((installed = InstalledSuite(data, size)) != 0) {
        start.kind = JAVA_DOWNLOAD_KIND_UPDATE;
        start.installed_folder = installed;
        // The result is not used; the next step's answer decides whether a new JAD is fetched or
        // the JAR is loaded directly.
        java_download_deleg_Decode_Request(me);
        const int found = java_download_deleg_Find_JAD_and_extract_data(me);
        if (found == ActEx__LoadJAD && java_download_deleg_Find_JAD_URL_and_file_id(me) == ActEx__Ok) {
            Issue_HTTP_Load_Request(me);
            // The new JAD, the same text, answered by the stubbed load.
            auto* r = static_cast<JavaLoaderResponse*>(HTTP_Mem_Alloc(sizeof(JavaLoaderResponse)));
            if (r) {
                std::memset(r, 0, sizeof *r);
                r->body = Bytes(data, size, HTTP_Mem_Alloc);
                // A failed body allocation gives length 0, so the length never exceeds the block.
                r->bodyLength = r->body ? static_cast<std::uint32_t>(size) : 0;
                r->httpStatus = 200;
                java_download_deleg_Loader_Response(me, r);
            }
            if (java_download_deleg_Check_for_completion(me) == ActEx__Ok) {
                Save_JAD_loaded(me);
                Save_Current_JAD_attribs(me);
                out.validation = java_download_deleg_JAD_Validation(me);
                if (out.validation == ActEx__Ok && java_download_deleg_Check_JADs_match(me) == ActEx__Ok) {
                    // The answer is ignored, so the JAR load follows even when this JAD counts as
                    // already installed.
                    java_download_deleg_Check_latest_already_installed(me);
                    Urls(me, out);
                    LoadJarAndReport(me, out);
                }
            }
        } else if (found == ActEx__LoadJAR) {
            // No validation runs on this route, so out.validation keeps its initial value.
            Urls(me, out);
            LoadJarAndReport(me, out);
        }
    }
    // The delegate is released first, while the stub loader, the start message and the URL block
    // still exist.
    Free_download_memory(me);
    if (installed) fs_entry_delete(installed);
    os_block_dealloc(url_block);
    g_opened = nullptr;
    java_download_loader = saved_loader;
    return out;
}

// Gives 1 only when a non-empty JAR URL was read; empty input or a step that stops earlier gives
// 0.
int java_download_ops_fuzz_one(const std::uint8_t* data, std::size_t size) {
    return java_download_ops_fuzz_urls(data, size).jar_url.empty() ? 0 : 1;
}
