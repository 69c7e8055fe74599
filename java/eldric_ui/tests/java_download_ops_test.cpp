// The download operations called one by one on a delegate instance set up
// by the test, on the file services of a fresh data folder: the delegate's
// own events and the content loader are recorders, so each table shows what
// an operation stored, returned and asked the loader to do.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fs.h"
#include "http_mem.h"
#include "jam_jad.h"
#include "SimPhoneServices.h"
#include "kavo_phone_main.h"
#include "jam_jadjar.h"
#include "java_download_ops.h"
#include "java_download_ops_fuzz.h"
#include "java_icon_fuzz.h"
#include "java_loader_deleg.h"
#include "java_ui_text_ids.h"
#include "os_mem.h"
#include "pack_file.h"
#include "pmm_test_folder.h"
#include "seed_replay.h"
#include "text.h"

namespace java_download_ops_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Widens byte by byte without decoding UTF-8, so it suits the plain ASCII names and URLs of these
// tests.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// A null pointer gives an empty string, so a missing attribute and an empty one both compare equal
// to u"". Tables below use u"" for "no value" on that ground.
std::u16string Text(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
// Keeps the low byte of each unit, which loses nothing for the ASCII URLs it is used on. Null
// gives an empty string here too.
std::string Narrow(const ucs2_char* s) {
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(*s & 0xFF);
    return out;
}
// The result is a phone memory block of (length + 1) * 2 bytes, for example 8 bytes for "app",
// with a terminating zero unit. The caller owns it and releases it with os_block_dealloc.
ucs2_char* Block(const std::u16string& s) {
    auto* out = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * 2)));
    std::memcpy(out, s.data(), s.size() * 2);
    out[s.size()] = 0;
    return out;
}

// ---- Recorders ----

struct LoaderLog {
    std::vector<std::string> calls;  // "GET", "POST", "header Content-Type: text/plain", "open URL", ...
    std::string body;
    // What the recorder returns to an open request. A test sets it to 0 to play a loader that
    // refuses the request, upon which the load fails at once instead of waiting for a response.
    OocWord open_result = 1;
};
// The event handlers are plain functions without access to the fixture, so they reach its logs
// through these two pointers. SetUp sets them before any operation runs and TearDown clears them,
// because they point into a fixture object that lives for one test.
LoaderLog* g_loader = nullptr;
std::vector<std::uint16_t>* g_deleg_events = nullptr;

// Plays the content loader: requests go into `calls` in the order they arrive, while written body
// bytes are collected apart in `body`. A test can therefore compare the sequence of requests
// exactly and the posted text on its own.
OocWord LoaderHandler(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    LoaderLog& log = *g_loader;
    switch (id) {
        case JAVA_LOADER_INIT: log.calls.push_back("init"); return 1;
        case JAVA_LOADER_SET_METHOD: log.calls.push_back(ooc_as<const char>(a1)); return 0;
        case JAVA_LOADER_ADD_HEADER:
            log.calls.push_back(std::string("header ") + ooc_as<const char>(a1) + ": " + ooc_as<const char>(a2));
            return 0;
        // The second argument is the byte count, so the data needs no terminating zero, and
        // several writes join into one body.
        case JAVA_LOADER_WRITE: log.body.append(ooc_as<const char>(a1), a2); return 0;
        case JAVA_LOADER_OPEN: {
            auto* url = ooc_as<ucs2_char>(a1);
            log.calls.push_back("open " + Narrow(url));
            // The URL block passes to the loader with the open request, so the recorder has to
            // free it. The delegate's own request_url stays valid, which ALoadAsksTheLoaderForAGet
            // checks.
            os_block_dealloc(url);
            return log.open_result;
        }
        case JAVA_LOADER_CANCEL: log.calls.push_back("cancel"); return 0;
        case JAVA_LOADER_CLOSE: log.calls.push_back("close " + std::to_string(a1)); return 0;
        default: return 0;
    }
}
// The single OOC_DEFAULT entry routes the events of this class to one handler, which tells them
// apart by id; the entry with the null handler ends the table.
const OocEvent kLoaderEvents[] = {{OOC_DEFAULT, LoaderHandler}, {0, nullptr}};
const OocClass kLoaderClass = {&kLoaderClass, nullptr, kLoaderEvents, 1, 0, "test loader"};

// Records the delegate's events; a response goes on as the delegate's
// handler takes it.
OocWord DelegHandler(void* o, std::uint16_t id, OocWord, OocWord a2, OocWord) {
    // Events are logged before they are handled, so the log keeps the order in which they were
    // sent even when the response handling below sends a further one such as LOAD_DONE.
    if (g_deleg_events) g_deleg_events->push_back(id);
    // The response travels in the second argument. Without this forwarding a response sent as an
    // event would be logged but not stored, and load_result would keep its old value.
    if (id == FILE_LOADER_RESP)
        java_download_deleg_Loader_Response(static_cast<java_download_delegApplication*>(o), ooc_as<JavaLoaderResponse>(a2));
    return 0;
}
const OocEvent kDelegEvents[] = {{OOC_DEFAULT, DelegHandler}, {0, nullptr}};
// SetUp makes this the class of the delegate instance, so events that operations send to the
// delegate end in the recorder above.
const OocClass kDelegClass = {&kDelegClass, nullptr, kDelegEvents, 1, 0, "test download delegate"};

// ---- Suites ----

using Attrs = std::vector<std::pair<std::string, std::string>>;

// The base descriptor that the tests vary. Vendor "Acme" and name "Game" together give the suite
// folder name "AcmeGame" that the installed-copy tests expect, and the relative JAR URL has to be
// resolved against the download URL.
Attrs Suite(const std::string& version = "1.0.0", long jar_size = 0) {
    return {{"MIDlet-Name", "Game"},       {"MIDlet-Vendor", "Acme"}, {"MIDlet-Version", version},
            {"MIDlet-Jar-URL", "game.jar"}, {"MIDlet-Jar-Size", std::to_string(jar_size)},
            {"MIDlet-1", "Game, , Game"}};
}
// Replaces the first attribute of that name in its place, so the order of the lines stays as it
// was; a new name goes to the end. An empty value keeps the attribute with nothing in it, so
// leaving an attribute out takes Drop.
void Set(Attrs& a, const std::string& name, const std::string& value) {
    for (auto& [n, v] : a)
        if (n == name) {
            v = value;
            return;
        }
    a.emplace_back(name, value);
}
void Drop(Attrs& a, const std::string& name) {
    for (auto it = a.begin(); it != a.end(); ++it)
        if (it->first == name) {
            // Erasing invalidates the iterator, so the function returns right here and takes out
            // one attribute at most. A name that isn't there leaves the list unchanged.
            a.erase(it);
            return;
        }
}
std::string Jad(const Attrs& a) {
    std::string out;
    for (const auto& [n, v] : a) out += n + ": " + v + "\n";
    return out;
}
// A JAD of exactly `bytes` bytes (padded with a comment attribute).
std::string JadOfSize(const Attrs& a, std::size_t bytes) {
    std::string text = Jad(a);
    const std::string head = "X-Pad: ";
    text += head;
    // The 1 subtracted is the closing newline. Suite() gives 127 bytes and the head 7, so a size
    // of 5000 takes 5000 - 134 - 1 = 4865 letters. `bytes` must be at least the text so far plus
    // 1, or the unsigned subtraction wraps.
    text += std::string(bytes - text.size() - 1, 'p');
    text += "\n";
    return text;
}
// Builds an archive whose manifest carries the suite's attributes except the JAR's URL and size,
// which belong to the descriptor; the size could not be known before the archive is built anyway.
// Game.class is 40 filler bytes and no runnable class, so the archive serves for checks of
// manifest and size.
Bytes Jar(const Attrs& manifest) {
    std::string m = "Manifest-Version: 1.0\n";
    for (const auto& [n, v] : manifest)
        if (n != "MIDlet-Jar-URL" && n != "MIDlet-Jar-Size") m += n + ": " + v + "\n";
    return java_icon_fuzz_zip({{"META-INF/MANIFEST.MF", Bytes(m.begin(), m.end())}, {"Game.class", Bytes(40, 0xCA)}});
}

// The entry is zeroed first, so the copied name ends in a zero unit. A failed creation is reported
// as a test failure but the test goes on with whatever id came back, 0 if none was written.
fs_id MakeFolder(fs_id parent, const std::string& name) {
    fs_entry e{};
    for (std::size_t i = 0; i < name.size(); ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    e.type = FS_TYPE_FOLDER;
    fs_id id = 0;
    EXPECT_EQ(fs_folder_create(&id, parent, &e), FS_OK) << name;
    return id;
}
// The type is stored as given and not derived from the name's ending, so "rms0" can be a record
// store and a JAD file can have a name without ".jad".
fs_id MakeFile(fs_id parent, const std::string& name, std::uint32_t type, const std::string& data) {
    fs_entry e{};
    for (std::size_t i = 0; i < name.size(); ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    e.type = type;
    fs_id id = 0;
    // The cast is there because the call takes a non-const pointer; the bytes come from the
    // caller's string.
    EXPECT_EQ(fs_file_create(&id, parent, &e, static_cast<std::uint32_t>(data.size()),
                             const_cast<char*>(data.data())),
              FS_OK)
        << name;
    return id;
}
// Copies by size rather than up to a zero, so archives compare correctly. The text "(none)" stands
// for a file that cannot be read, which keeps it distinct from an empty file.
std::string FileData(fs_id id) {
    std::uint32_t size = 0;
    void* data = nullptr;
    if (fs_entry_info_get(id, &size, &data) != FS_OK) return "(none)";
    std::string out(static_cast<const char*>(data), size);
    fs_free(data);
    return out;
}
std::u16string EntryName(fs_id id) {
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_record_read(id, FS_RECORD_ENTRY, &block, &size) != FS_OK) return u"(none)";
    std::u16string out;
    const auto* e = static_cast<const fs_entry*>(block);
    // A name that fills the whole field has no zero after it, so the loop is bounded by
    // FS_NAME_UNITS as well.
    for (unsigned i = 0; i < FS_NAME_UNITS && e->name[i]; ++i) out += static_cast<char16_t>(e->name[i]);
    fs_free(block);
    return out;
}
// An entry counts as existing when its entry record can be read. Tests use it on ids kept from
// before an operation, to see whether the operation deleted the entry.
bool Exists(fs_id id) {
    std::uint32_t size = 0;
    void* block = nullptr;
    const bool ok = fs_record_read(id, FS_RECORD_ENTRY, &block, &size) == FS_OK;
    fs_free(block);
    return ok;
}
// Lets the file services filter by type and uses the reported count, not the listed ids. The
// status is ignored and the count starts at 0, so a folder that cannot be listed counts as empty.
std::uint32_t Count(fs_id folder, std::uint32_t type) {
    const fs_criterion test{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    fs_folder_list(folder, 0, 1, &test, FS_SORT_STORED, nullptr, &count, &ids);
    fs_free(ids);
    return count;
}

// Gives each test a fresh file system and a zeroed delegate instance whose operations can be
// called directly, without the state machine that would order them. Requests to the loader go
// through loader_object_ and LoaderHandler into loader_, and events to the delegate go through
// DelegHandler into events_. A test prepares fields of me_, calls an operation, and compares its
// outcome, the fields, the files and the two logs.
class JavaDownloadOps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pmm_test_start());
        fs_content_preload();
        // The host's file loads hand their data over in phone memory (no
        // OS runs here to allocate it through).
        saved_services_ = SimPhone();
        // The order matters: the phone's services are registered first, then the resulting table
        // is copied, two entries are replaced and the copy is registered in turn. Copying earlier
        // would lose what the registration installed.
        kavo_phone_services_register();
        // Static, so that the table outlives SetUp; it is filled anew for each test.
        static SimPhoneServices services;
        services = SimPhone();
        // An empty file asks for 0 bytes; asking for 1 instead still yields a real block that the
        // matching free can release.
        services.uiEventBlockAlloc = [](std::size_t n) { return os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)); };
        services.uiEventBlockFree = [](void* p) { os_block_dealloc(p); };
        SimPhoneServicesRegister(&services);
        // Expected texts are looked up in the test through the same calls that the operations use,
        // so both sides must see one language, one pack and no text state left by an earlier test.
        text_current_language = 35;
        pack_test::PackFile::UseRunDirectoryPack();
        text_cache_reset_for_test();
        text_buffers_forget_for_test();
        me_ = reinterpret_cast<java_download_delegApplication*>(memory_);
        // No constructor runs on this memory. All zeros is the state in which the delegate holds
        // nothing: null pointers, file and folder ids of 0. The class pointer has to be set after
        // the clearing, or it would be wiped and events would find no handler.
        std::memset(memory_, 0, sizeof memory_);
        me_->base.base.cls = &kDelegClass;
        g_loader = &loader_;
        g_deleg_events = &events_;
        // The loader is a global of the operations, and an operation that closes the loader sets
        // it to null. A test that goes on after such a call must put it back.
        java_download_loader = &loader_object_;
        // The error text is a global too, so a text left by an earlier test could otherwise
        // satisfy a later comparison.
        std::memset(java_download_error_text, 0, sizeof java_download_error_text);
        start_ = pJavaDownloadStart{};
        me_->start = &start_;
    }
    void TearDown() override {
        // Deletes the work folder as well as freeing memory, so it must come while the file
        // services still run. The remaining blocks are the query records and the start URL,
        // released before the memory behind them is stopped.
        Free_download_memory(me_);
        os_block_dealloc(me_->pCurrent_version);
        os_block_dealloc(me_->pDownload_app);
        os_block_dealloc(me_->pConfirm_run);
        os_block_dealloc(url_);
        java_download_loader = nullptr;
        g_loader = nullptr;
        g_deleg_events = nullptr;
        // The earlier services come back before the file system stops, and the file system stops
        // before the flash layer under it.
        SimPhoneServicesRegister(&saved_services_);
        fs_stop();
        pmm_stop();
    }

    // Received content of `mime` from `url` (none for an empty text).
    void Receive(const std::string& data, const char* mime, const std::string& url = "http://127.0.0.1/dir/app.jad") {
        // Fills the start record the way a download from the browser arrives. The data block
        // becomes the delegate's, and Check_mime_and_save frees it; a test that skips that step
        // frees start_.data itself. The mime pointer is stored as it is, so the text must outlive
        // the use of start_.
        start_.kind = JAVA_DOWNLOAD_KIND_INSTALL;
        // One byte more than needed, so that empty content still gets a block.
        start_.data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(data.size() + 1)));
        std::memcpy(start_.data, data.data(), data.size());
        start_.length = static_cast<std::uint32_t>(data.size());
        start_.mime = mime;
        // The fixture owns the URL and start_.url borrows it, so the block of the previous call is
        // released before a new one takes its place.
        os_block_dealloc(url_);
        url_ = url.empty() ? nullptr : Block(U(url));
        start_.url = url_;
    }
    // A received JAD taken through storing and its check.
    int ReceiveJad(const std::string& jad, const std::string& url = "http://127.0.0.1/dir/app.jad") {
        Receive(jad, JAVA_DOWNLOAD_MIME_JAD, url);
        // Storing must succeed for the check to mean anything, so it is an expectation here and
        // the return value is the outcome of the validation alone.
        EXPECT_EQ(java_download_deleg_Check_mime_and_save(me_), ActEx__Ok);
        return java_download_deleg_JAD_Validation(me_);
    }
    // An installed suite in `parent` with the JAD, and record stores.
    fs_id Installed(const std::string& jad, fs_id parent = FS_APPLICATIONS, const std::string& name = "AcmeGame",
                    std::vector<std::string> stores = {}) {
        // Lays out a suite as the installed-copy search expects it: one JAD, one JAR and a file
        // rms0, rms1 and so on for each record store. The JAR's content is a placeholder, so tests
        // that read an archive need Jar instead.
        const fs_id folder = MakeFolder(parent, name);
        MakeFile(folder, "Game.jad", FS_TYPE_JAD, jad);
        MakeFile(folder, "Game.jar", FS_TYPE_JAR, "jar");
        for (std::size_t i = 0; i < stores.size(); ++i)
            MakeFile(folder, "rms" + std::to_string(i), FS_TYPE_RECORD_STORE, stores[i]);
        return folder;
    }
    bool CreateWorkFolderForTest() {
        // Makes the work folder with the name that Check_mime_and_save gives its own, for tests
        // that begin after that step. A false result lets ASSERT_TRUE stop the test before it
        // works in folder 0.
        me_->download_folder = MakeFolder(FS_TEMP_MEMORY, "Temp");
        return me_->download_folder != 0;
    }
    // The download URL as the attribute table holds it. Having no table, having no such attribute
    // and having an empty one all read as u"".
    std::u16string Reference() const { return Text(me_->jad_table ? me_->jad_table->value[JAM_ATTR_REFERENCE] : nullptr); }
    unsigned LoadDones() const {
        unsigned n = 0;
        // Adds 1 for each match, since the comparison converts to 0 or 1. The tests expect exactly
        // one LOAD_DONE per finished load, however it ended.
        for (std::uint16_t id : events_) n += id == LOAD_DONE;
        return n;
    }
    // Allocated with HTTP_Mem_Alloc because the receiving operation takes ownership and frees the
    // response with its body. An empty body leaves the pointer null and the length 0.
    static JavaLoaderResponse* Response(std::uint32_t status, const std::string& body) {
        auto* r = static_cast<JavaLoaderResponse*>(HTTP_Mem_Alloc(sizeof(JavaLoaderResponse)));
        std::memset(r, 0, sizeof *r);
        if (!body.empty()) {
            r->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(body.size())));
            std::memcpy(r->body, body.data(), body.size());
        }
        r->bodyLength = static_cast<std::uint32_t>(body.size());
        r->httpStatus = status;
        return r;
    }

    // Declared first, so the data folder is there before the other members are constructed and
    // goes after them. Its path also holds the host files of the file URL test.
    PmmTestFolder folder_;
    SimPhoneServices saved_services_{};
    // Raw storage with the delegate's size and alignment, so that me_ can point at it without a
    // constructor or destructor being run.
    alignas(java_download_delegApplication) unsigned char memory_[sizeof(java_download_delegApplication)];
    java_download_delegApplication* me_ = nullptr;
    pJavaDownloadStart start_{};
    ucs2_char* url_ = nullptr;
    LoaderLog loader_;
    OocObject loader_object_{&kLoaderClass};
    std::vector<std::uint16_t> events_;
};

// ---- Starting ----

TEST_F(JavaDownloadOps, TheStartKindChoosesTheRequest) {
    const struct {
        std::uint32_t kind;
        int outcome;
    } cases[] = {{0, ActEx__FAIL}, {1, ActEx__Update_Check}, {2, ActEx__Browser}, {3, ActEx__FAIL}};
    for (const auto& c : cases) {
        // Starts from a used record, so the checks below show that the operation resets it. The
        // reset holds for the refused kinds 0 and 3 as well as for 1 and 2.
        me_->exit_record = {2, 1, 1, 1};
        me_->close_argument = 0;
        start_.kind = c.kind;
        EXPECT_EQ(java_download_deleg_Decode_Request(me_), c.outcome) << c.kind;
        EXPECT_EQ(me_->exit_record.reason, 0u);
        EXPECT_EQ(me_->exit_record.jar_loaded + me_->exit_record.already_latest + me_->exit_record.installed, 0);
        EXPECT_EQ(me_->close_argument, 1);
    }
}

TEST_F(JavaDownloadOps, ReceivedContentIsStoredByItsMimeType) {
    const struct {
        const char* mime;
        std::string url;
        int outcome;
        std::u16string file;  // name of the stored file
    } cases[] = {
        {"text/vnd.sun.j2me.app-descriptor", "http://h/dir/app.jad", ActEx__Ok, u"app.jad"},
        {"application/java", "http://h/dir/app.jar", ActEx__JAR_Loaded, u"app.jar"},
        {"application/java-archive", "app.jar", ActEx__JAR_Loaded, u"app.jar"},
        {"application/x-java-archive", "", ActEx__JAR_Loaded, u"Unknown"},
        {"application/java-archive", "http://h/dir/", ActEx__JAR_Loaded, u"Unknown"},
        {"application/java-archive", "http://h/" + std::string(120, 'x'), ActEx__JAR_Loaded, U(std::string(99, 'x'))},
        // Exact comparison: parameters or another case are refused.
        {"text/vnd.sun.j2me.app-descriptor; charset=utf-8", "http://h/app.jad", ActEx__InvalidMIME, u""},
        {"Application/Java", "http://h/app.jar", ActEx__InvalidMIME, u""},
        {"text/plain", "http://h/app.jad", ActEx__InvalidMIME, u""},
        {nullptr, "http://h/app.jad", ActEx__InvalidMIME, u""},
    };
    for (const auto& c : cases) {
        const std::string what = c.mime ? c.mime : "(no type)";
        Receive("received bytes", c.mime, c.url);
        // Kept because the operation frees the block. Afterwards the address is used for the
        // lookup in os_block_known and is not read through.
        std::uint8_t* data = start_.data;
        EXPECT_EQ(java_download_deleg_Check_mime_and_save(me_), c.outcome) << what;
        EXPECT_FALSE(os_block_known(data)) << what << ": the received data is the delegate's";
        // Refused content must not leave a work folder behind, and with no folder there is no
        // stored file to look at. The data block has been freed in this case too.
        if (c.outcome == ActEx__InvalidMIME) {
            EXPECT_EQ(me_->download_folder, 0u) << what;
            continue;
        }
        ASSERT_NE(me_->download_folder, 0u) << what;
        EXPECT_EQ(EntryName(me_->download_folder), u"Temp");
        // The outcome tells which field holds the new file: Ok stands for a descriptor, JAR_Loaded
        // for an archive.
        const fs_id file = c.outcome == ActEx__Ok ? me_->jad_file : me_->jar_file;
        EXPECT_EQ(EntryName(file), c.file) << what;
        EXPECT_EQ(FileData(file), "received bytes") << what;
        Free_download_memory(me_);
        EXPECT_FALSE(Exists(file)) << what;
        // Both ids named files in the deleted work folder, so they are cleared before the next
        // case starts.
        me_->jad_file = me_->jar_file = 0;
    }
}

// An update starts from the installed folder, which must hold exactly one JAD. A stored download
// URL means the descriptor is loaded again. Without it an absolute JAR URL is loaded directly,
// while a relative one such as "dummy.jar" or none at all leaves nothing to load from.
TEST_F(JavaDownloadOps, AnUpdateFindsTheInstalledJad) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> extra;  // attributes set (empty value: dropped)
        int jads;  // JADs in the folder
        int outcome;
    };
    const Case cases[] = {
        {"download URL", {{"i05g4jytf23ka", "http://127.0.0.1/dir/app.jad"}}, 1, ActEx__LoadJAD},
        {"no download URL, dummy.jar", {{"MIDlet-Jar-URL", "dummy.jar"}}, 1, ActEx__No_URL},
        {"no download URL, no JAR URL", {{"MIDlet-Jar-URL", ""}}, 1, ActEx__No_URL},
        {"no download URL, a JAR URL", {{"MIDlet-Jar-URL", "http://127.0.0.1/dir/game.jar"}}, 1, ActEx__LoadJAR},
        {"no JAD", {}, 0, ActEx__InvalidJAD},
        {"two JADs", {}, 2, ActEx__InvalidJAD},
    };
    for (const Case& c : cases) {
        Attrs a = Suite();
        for (const auto& [n, v] : c.extra) {
            if (v.empty()) Drop(a, n);
            else Set(a, n, v);
        }
        const fs_id folder = MakeFolder(FS_APPLICATIONS, "AcmeGame");
        for (int i = 0; i < c.jads; ++i) MakeFile(folder, "Game" + std::to_string(i) + ".jad", FS_TYPE_JAD, Jad(a));
        // The start record of an update carries the suite's folder and no data, URL or type, so
        // everything else has to come from the installed JAD.
        start_ = pJavaDownloadStart{folder, JAVA_DOWNLOAD_KIND_UPDATE, nullptr, 0, nullptr, nullptr};
        EXPECT_EQ(java_download_deleg_Find_JAD_and_extract_data(me_), c.outcome) << c.what;
        EXPECT_EQ(me_->installed_suite_folder, folder) << c.what;
        // With no JAD or with two, neither the file id nor the attribute table may be set, as
        // there would be no telling which descriptor is meant.
        EXPECT_EQ(me_->installed_jad != 0, c.jads == 1) << c.what;
        EXPECT_EQ(me_->jad_table != nullptr, c.jads == 1) << c.what;
        EXPECT_TRUE(loader_.calls.empty()) << c.what << ": nothing is loaded yet";
        Free_download_memory(me_);
        // The installed suite is not part of the delegate's work folder, so the test deletes it
        // itself; the next case makes a folder of the same name.
        fs_entry_delete(folder);
        me_->installed_jad = 0;
    }
}

// ---- Settings check ----

TEST_F(JavaDownloadOps, TheSettingsValidatorsAnswerIsDecoded) {
    SetParam_SettValidDeleg(me_);
    ASSERT_NE(me_->SettValidDeleg_StartData, nullptr);
    // Releases the start data even when an assertion returns early from the test, and clears the
    // pointer so that TearDown finds no freed block in the delegate.
    struct Free {
        java_download_delegApplication* me;
        ~Free() {
            os_block_dealloc(me->SettValidDeleg_StartData);
            me->SettValidDeleg_StartData = nullptr;
        }
    } free_start{me_};
    EXPECT_EQ(Bytes(me_->SettValidDeleg_StartData, me_->SettValidDeleg_StartData + 5), (Bytes{0xFF, 0xFF, 0xFF, 0, 1}));
    // The same check is asked twice around the answer flag: FAIL while no answer has come, OK once
    // Set_SettValid_Responsed has run.
    EXPECT_EQ(java_download_deleg_Check_if_SettValid_Done(me_), ActEx__FAIL);
    java_download_deleg_Set_SettValid_Responsed(me_);
    EXPECT_EQ(java_download_deleg_Check_if_SettValid_Done(me_), ActEx__OK);
    // Byte 2 of the exit record is the status and byte 3 the note. A note of 1 ends the download
    // whatever the status; otherwise a status of 1 goes on, and 0 or 2 fails. So {1, 2} is OK
    // while {1, 1} is END.
    const struct {
        std::uint8_t status, note;
        int outcome;
    } cases[] = {{1, 0, ActEx__OK}, {0, 0, ActEx__FAIL}, {1, 1, ActEx__END}, {0, 1, ActEx__END}, {1, 2, ActEx__OK},
                 {2, 0, ActEx__FAIL}};
    for (const auto& c : cases) {
        me_->validator_exit = static_cast<std::uint8_t*>(os_block_alloc(4));
        const std::uint8_t e[4] = {0, 0, c.status, c.note};
        std::memcpy(me_->validator_exit, e, 4);
        std::uint8_t* block = me_->validator_exit;
        EXPECT_EQ(java_download_deleg_SettValidDeleg_ExitInfo(me_), c.outcome) << int(c.status) << "/" << int(c.note);
        // Decoding consumes the record: the block is freed and the pointer cleared. A second
        // decode therefore finds no record and fails, as the last line shows.
        EXPECT_FALSE(os_block_known(block));
        EXPECT_EQ(me_->validator_exit, nullptr);
    }
    EXPECT_EQ(java_download_deleg_SettValidDeleg_ExitInfo(me_), ActEx__FAIL) << "no record";
}

// ---- JAD checks ----

TEST_F(JavaDownloadOps, TheJadIsCheckedAtItsLimits) {
    // Each limit is tried at its largest accepted value and one above it: 5000 bytes for the
    // descriptor itself, 65536 for the stated JAR size and 20480 for the stated data size. The two
    // stated sizes are judged from the attributes alone, as no JAR exists yet.
    struct Case {
        const char* what;
        std::string jad;
        int outcome;
    };
    Attrs no_vendor = Suite();
    Drop(no_vendor, "MIDlet-Vendor");
    Attrs jar_largest = Suite("1.0.0", 65536), jar_too_large = Suite("1.0.0", 65537);
    Attrs data_largest = Suite(), data_too_large = Suite();
    Set(data_largest, "MIDlet-Data-Size", "20480");
    Set(data_too_large, "MIDlet-Data-Size", "20481");
    const Case cases[] = {
        {"5000 bytes", JadOfSize(Suite(), 5000), ActEx__Ok},
        {"5001 bytes", JadOfSize(Suite(), 5001), ActEx__TooLarge},
        {"no vendor", Jad(no_vendor), ActEx__MissingFieldsJAD},
        {"no attributes", "not a descriptor\n", ActEx__MissingFieldsJAD},
        {"JAR of 65536 bytes", Jad(jar_largest), ActEx__Ok},
        {"JAR of 65537 bytes", Jad(jar_too_large), ActEx__TooLarge},
        {"data of 20480 bytes", Jad(data_largest), ActEx__Ok},
        {"data of 20481 bytes", Jad(data_too_large), ActEx__TooLarge},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReceiveJad(c.jad), c.outcome) << c.what;
        // The download URL is looked at just for accepted descriptors, where the validation has
        // put the start URL into the table.
        if (c.outcome == ActEx__Ok) EXPECT_EQ(Reference(), u"http://127.0.0.1/dir/app.jad") << c.what;
        Free_download_memory(me_);
    }
}

// The descriptor comes with a download URL of its own, which must give way in each case: to the
// start URL, to nothing if there is none, or to the installed JAD's URL in an update. Otherwise a
// descriptor could name a file URL as its origin and gain access to host files.
TEST_F(JavaDownloadOps, OnlyThePhoneWritesTheDownloadUrl) {
    Attrs own = Suite();
    Set(own, "i05g4jytf23ka", "file:///etc/");
    struct Case {
        const char* what;
        const char* mime;
        std::string url;
        std::u16string reference;
    };
    const Case cases[] = {
        {"from the browser", JAVA_DOWNLOAD_MIME_JAD, "http://127.0.0.1/dir/app.jad", u"http://127.0.0.1/dir/app.jad"},
        {"from the host", JAVA_DOWNLOAD_MIME_JAD, "file:///tmp/x/app.jad", u"file:///tmp/x/app.jad"},
        // The descriptor's own value never stays: the phone knows no URL.
        {"without URL", JAVA_DOWNLOAD_MIME_JAD, "", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReceiveJad(Jad(own), c.url), ActEx__Ok) << c.what;
        EXPECT_EQ(Reference(), c.reference) << c.what;
        Free_download_memory(me_);
    }
    // An update writes the installed JAD's URL into the new one.
    me_->old_jad_table = jam_attr_table_fill("MIDlet-1: a\ni05g4jytf23ka: http://127.0.0.1/old/app.jad\n");
    // The start record has no URL, so the value expected below can come from nowhere but
    // old_jad_table.
    start_ = pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_UPDATE, nullptr, 0, nullptr, nullptr};
    ASSERT_TRUE(CreateWorkFolderForTest());
    me_->jad_file = MakeFile(me_->download_folder, "Game.jad", FS_TYPE_JAD, Jad(own));
    EXPECT_EQ(java_download_deleg_JAD_Validation(me_), ActEx__Ok);
    EXPECT_EQ(Reference(), u"http://127.0.0.1/old/app.jad");
}

// ---- URLs ----

TEST_F(JavaDownloadOps, TheJarAndTheReportGoWhereTheJadSays) {
    const struct {
        const char* reference;  // download URL, null none
        const char* jar;
        const char* notify;
        std::u16string jar_url, target;
    } cases[] = {
        {"http://127.0.0.1/dir/app.jad", "game.jar", "notify?id=1", u"http://127.0.0.1/dir/game.jar",
         u"http://127.0.0.1/dir/notify?id=1"},
        {"http://127.0.0.1/dir/app.jad", "/game.jar", "http://other/n", u"http://127.0.0.1/dir/game.jar", u"http://other/n"},
        {"http://127.0.0.1/dir/app.jad", "HTTPS://x/g.jar", nullptr, u"HTTPS://x/g.jar", u""},
        {nullptr, "game.jar", "n", u"game.jar", u"n"},
        {"file:///tmp/x/app.jad", "game.jar", "", u"file:///tmp/x/game.jar", u""},
        {"http://127.0.0.1/dir/app.jad", nullptr, nullptr, u"", u""},
    };
    for (const auto& c : cases) {
        std::string text = "MIDlet-1: a\n";
        // Each optional attribute is written when its pointer is set, so null tests a missing line
        // and "" tests a line with an empty value.
        if (c.reference) text += std::string("i05g4jytf23ka: ") + c.reference + "\n";
        if (c.jar) text += std::string("MIDlet-Jar-URL: ") + c.jar + "\n";
        if (c.notify) text += std::string("MIDlet-Install-Notify: ") + c.notify + "\n";
        JadAttributeTable* t = jam_attr_table_fill(text.c_str());
        ucs2_char* jar = java_download_jar_url(t);
        ucs2_char* target = java_download_notify_target(t);
        EXPECT_EQ(Text(jar), c.jar_url) << text;
        EXPECT_EQ(Text(target), c.target) << text;
        // Both results are blocks of the caller's, separate from the table, and are freed apart
        // from it.
        os_block_dealloc(jar);
        os_block_dealloc(target);
        jam_attribute_table_free(t);
    }
}

// The right to read host files follows from where the download came from. For kind 2 that is the
// start URL, for kind 1 the download URL of the installed JAD; other kinds are refused even with a
// file URL. A missing URL or one without "file:" refuses as well.
TEST_F(JavaDownloadOps, HostFilesOnlyForADownloadFromTheHost) {
    const struct {
        std::uint32_t kind;
        const char* url;        // start URL
        const char* installed;  // the installed JAD's download URL (update)
        bool old_table;         // held as the old table (the new JAD loaded) rather than the JAD table
        bool allowed;
    } cases[] = {
        {2, "file:///tmp/x/app.jad", nullptr, false, true},
        {2, "http://127.0.0.1/app.jad", nullptr, false, false},
        {2, nullptr, nullptr, false, false},
        {2, "app.jad", nullptr, false, false},
        {1, nullptr, "file:///tmp/x/app.jad", false, true},
        {1, nullptr, "file:///tmp/x/app.jad", true, true},
        {1, nullptr, "http://127.0.0.1/app.jad", true, false},
        {1, nullptr, nullptr, false, false},
        {3, "file:///tmp/x/app.jad", nullptr, false, false},
    };
    for (const auto& c : cases) {
        os_block_dealloc(url_);
        url_ = c.url ? Block(U(c.url)) : nullptr;
        start_ = pJavaDownloadStart{0, c.kind, nullptr, 0, url_, JAVA_DOWNLOAD_MIME_JAD};
        std::string text = "MIDlet-1: a\n";
        if (c.installed) text += std::string("i05g4jytf23ka: ") + c.installed + "\n";
        JadAttributeTable* t = jam_attr_table_fill(text.c_str());
        (c.old_table ? me_->old_jad_table : me_->jad_table) = t;
        if (c.old_table) me_->jad_table = jam_attr_table_fill("MIDlet-1: a\ni05g4jytf23ka: file:///tmp/new/\n");
        EXPECT_EQ(java_download_host_files_allowed(me_), c.allowed) << c.kind << " " << (c.url ? c.url : "") << " "
                                                                    << (c.installed ? c.installed : "");
        Free_download_memory(me_);
    }
}

// ---- Loading ----

TEST_F(JavaDownloadOps, FilesToLoadIntoAreNamedAfterTheSuite) {
    // A name of up to 94 characters gets its ending, so 94 becomes 98 with ".jad". From 95 on the
    // name stands alone, and it is cut at 99: a name of 120 characters is stored as its first 99.
    const struct {
        std::size_t length;
        bool ending;
    } cases[] = {{4, true}, {94, true}, {95, false}, {99, false}, {120, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(CreateWorkFolderForTest());
        const std::string name(c.length, 'g');
        me_->jad_table = jam_attr_table_fill(("MIDlet-1: a\nMIDlet-Name: " + name +
                                              "\nMIDlet-Jar-URL: game.jar\ni05g4jytf23ka: http://h/d/app.jad\n")
                                                 .c_str());
        const std::string base = name.substr(0, 99);
        EXPECT_EQ(java_download_deleg_Find_JAD_URL_and_file_id(me_), ActEx__Ok) << c.length;
        EXPECT_EQ(EntryName(me_->loading_file), U(base + (c.ending ? ".jad" : ""))) << c.length;
        EXPECT_EQ(Narrow(me_->request_url), "http://h/d/app.jad");
        // The JAD file made just before stays in the work folder, so a name without an ending
        // clashes with it, and the failed creation is reported as No_Memory.
        if (!c.ending) {
            // Both files would have the same name: the second cannot be made.
            EXPECT_EQ(java_download_deleg_Find_JAR_URL_and_file_id(me_), ActEx__No_Memory) << c.length;
        } else {
            EXPECT_EQ(java_download_deleg_Find_JAR_URL_and_file_id(me_), ActEx__Ok) << c.length;
            EXPECT_EQ(EntryName(me_->loading_file), U(base + ".jar")) << c.length;
            EXPECT_EQ(Narrow(me_->request_url), "http://h/d/game.jar");
        }
        Free_download_memory(me_);
    }
    // No work folder: no file.
    me_->jad_table = jam_attr_table_fill("MIDlet-1: a\nMIDlet-Name: Game\n");
    // Free_download_memory has set the work folder to 0, so there is no place for the file even
    // though the name is fine.
    EXPECT_EQ(java_download_deleg_Find_JAD_URL_and_file_id(me_), ActEx__No_Memory);
}

TEST_F(JavaDownloadOps, ALoadAsksTheLoaderForAGet) {
    ASSERT_TRUE(CreateWorkFolderForTest());
    me_->jad_table = jam_attr_table_fill("MIDlet-1: a\nMIDlet-Name: Game\nMIDlet-Jar-URL: http://127.0.0.1/g.jar\n");
    ASSERT_EQ(java_download_deleg_Find_JAR_URL_and_file_id(me_), ActEx__Ok);
    // A leftover result of an earlier load would make the completion check succeed at once.
    // Presetting one shows that issuing a request resets it to JAVA_LOAD_NONE, which the check
    // answers with Back until something arrives.
    me_->load_result = JAVA_LOAD_STORED;
    Issue_HTTP_Load_Request(me_);
    EXPECT_EQ(loader_.calls, (std::vector<std::string>{"GET", "open http://127.0.0.1/g.jar"}));
    EXPECT_EQ(me_->load_result, JAVA_LOAD_NONE);
    EXPECT_EQ(java_download_deleg_Check_for_completion(me_), ActEx__Back);
    EXPECT_EQ(me_->progress_text, me_->text);
    EXPECT_EQ(Text(me_->text), Text(text_format(TEXT_ID(JAVA_DOWNLOAD_TXT_PROGRESS), u"Game")));
    EXPECT_EQ(Narrow(me_->request_url), "http://127.0.0.1/g.jar") << "the request URL is kept";

    // A loader that refuses the request: the load fails at once with a text.
    loader_.open_result = 0;
    // The same request can be issued again without looking up the URL anew, because the loader was
    // given a copy. The refusal sets the default error text right away, without any event from the
    // loader.
    Issue_HTTP_Load_Request(me_);
    EXPECT_EQ(java_download_deleg_Check_for_completion(me_), ActEx__FAIL);
    EXPECT_EQ(Text(java_download_error_text), Text(text_get(TEXT_ID(JAVA_LOADER_ERROR_DEFAULT_TEXT_ID), 0)));

    Cancel_HTTP_Load_Request(me_);
    // This value is passed on as the argument of the close request, hence "close 1" below.
    me_->close_argument = 1;
    EXPECT_EQ(java_download_deleg_Check_URL_Loader_Created(me_), ActEx__Exit);
    EXPECT_EQ(loader_.calls.back(), "close 1");
    // The cancel must reach the loader before the close, since the loader is gone after it; the
    // log shows both in this order.
    EXPECT_EQ(loader_.calls[loader_.calls.size() - 2], "cancel");
    EXPECT_EQ(java_download_loader, nullptr);
    EXPECT_EQ(java_download_deleg_Check_URL_Loader_Created(me_), ActEx__Ok) << "no loader left";
}

// A status below 400 counts as content, so 399 is still stored, and from 400 on it becomes an
// error text, with a default for statuses outside the table such as 600. Good content without a
// file to put it in gives JAVA_LOAD_NOT_STORED. However it ends, one LOAD_DONE is sent and the
// response is freed.
TEST_F(JavaDownloadOps, AResponseIsStoredOrDecoded) {
    const struct {
        std::uint32_t status;
        std::string body;
        bool file;  // a loading file exists
        std::uint32_t result;
        std::uint16_t text;  // error text, 0 none
    } cases[] = {
        {200, "JAD text", true, JAVA_LOAD_STORED, 0},
        {200, "", true, JAVA_LOAD_STORED, 0},
        {399, "redirected", true, JAVA_LOAD_STORED, 0},
        {200, "JAD text", false, JAVA_LOAD_NOT_STORED, 0},
        {400, "bad", true, JAVA_LOAD_ERROR_TEXT, 0x0C08},
        {404, "", true, JAVA_LOAD_ERROR_TEXT, 0x0C09},
        {503, "", true, JAVA_LOAD_ERROR_TEXT, 0x0C16},
        {600, "", true, JAVA_LOAD_ERROR_TEXT, JAVA_HTTP_STATUS_DEFAULT_TEXT_ID},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(CreateWorkFolderForTest());
        me_->loading_file = c.file ? MakeFile(me_->download_folder, "Game.jad", FS_TYPE_JAD, "old") : 0;
        events_.clear();
        java_download_deleg_Loader_Response(me_, Response(c.status, c.body));
        EXPECT_EQ(me_->load_result, c.result) << c.status;
        EXPECT_EQ(me_->loader_response, nullptr) << "freed";
        EXPECT_EQ(LoadDones(), 1u) << c.status;
        // An empty body counts as stored but does not overwrite the file, so its old content
        // remains.
        if (c.result == JAVA_LOAD_STORED) EXPECT_EQ(FileData(me_->loading_file), c.body.empty() ? "old" : c.body);
        if (c.text) EXPECT_EQ(Text(java_download_error_text), Text(text_get(TEXT_ID(c.text), 0))) << c.status;
        Free_download_memory(me_);
    }
}

// Codes 1 and JAVA_LOADER_RESULT_CANCELLED end the load silently with JAVA_LOAD_FAILED. Others
// choose a text, and an unlisted code such as 999 gets the default one. The caller learns the end
// through LOAD_DONE in both kinds of case.
TEST_F(JavaDownloadOps, LoaderErrorsEndTheLoadWithOrWithoutText) {
    const struct {
        std::uint32_t code;
        std::uint32_t result;
        std::uint16_t text;
    } cases[] = {
        {1, JAVA_LOAD_FAILED, 0},
        {JAVA_LOADER_RESULT_CANCELLED, JAVA_LOAD_FAILED, 0},
        {7, JAVA_LOAD_ERROR_TEXT, 0x0C09},
        {21, JAVA_LOAD_ERROR_TEXT, 0x0C06},
        {999, JAVA_LOAD_ERROR_TEXT, JAVA_LOADER_ERROR_DEFAULT_TEXT_ID},
    };
    // Just the start record with its HTTP URL is wanted here. Nothing consumes the empty data
    // block, so the test frees it after the loop.
    Receive("", JAVA_DOWNLOAD_MIME_JAD);
    for (const auto& c : cases) {
        events_.clear();
        static const char16_t kUrl[] = u"http://127.0.0.1/g.jar";
        java_download_deleg_Loader_Error(me_, reinterpret_cast<const ucs2_char*>(kUrl), c.code);
        EXPECT_EQ(me_->loader_error, c.code);
        EXPECT_EQ(me_->load_result, c.result) << c.code;
        EXPECT_EQ(LoadDones(), 1u) << c.code;
        if (c.text) EXPECT_EQ(Text(java_download_error_text), Text(text_get(TEXT_ID(c.text), 0))) << c.code;
    }
    os_block_dealloc(start_.data);
    // The completion check by load result.
    const int outcomes[] = {ActEx__Back, ActEx__Ok, ActEx__FAIL, ActEx__No_Memory, ActEx__No_URL};
    // Feeds the raw results 0 to 4, so the position in `outcomes` is the result's value; 0 is the
    // state before any load has ended. Renumbering the results would mean reordering the list.
    for (std::uint32_t r = 0; r < 5; ++r) {
        me_->load_result = r;
        EXPECT_EQ(java_download_deleg_Check_for_completion(me_), outcomes[r]) << r;
    }
}

// A file URL is read from the host only for a download that came from the
// host as a file.
TEST_F(JavaDownloadOps, AFileUrlIsReadFromTheHostOnlyForAHostDownload) {
    const std::string dir = folder_.path + "/host";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/game.jar", std::ios::binary) << "archive bytes";
    const std::string jar_url = "file://" + dir + "/game.jar";
    const struct {
        const char* what;
        std::string start_url;
        std::string load_url;
        std::uint32_t result;
        std::string stored;
    } cases[] = {
        {"from the host", "file://" + dir + "/app.jad", jar_url, JAVA_LOAD_STORED, "archive bytes"},
        {"from the host, missing file", "file://" + dir + "/app.jad", "file://" + dir + "/none.jar", JAVA_LOAD_FAILED,
         "old"},
        {"over HTTP", "http://127.0.0.1/app.jad", jar_url, JAVA_LOAD_ERROR_TEXT, "old"},
        {"without URL", "", jar_url, JAVA_LOAD_ERROR_TEXT, "old"},
    };
    for (const auto& c : cases) {
        Receive("", JAVA_DOWNLOAD_MIME_JAD, c.start_url);
        os_block_dealloc(start_.data);
        ASSERT_TRUE(CreateWorkFolderForTest());
        me_->loading_file = MakeFile(me_->download_folder, "Game.jar", FS_TYPE_JAR, "old");
        events_.clear();
        const std::u16string url = U(c.load_url);
        // The loader cannot fetch a file URL and reports error 7, and this handler decides what
        // follows. For a download that came from the host it reads the file itself, or ends
        // silently if the file is missing. For any other origin it shows the error text and leaves
        // the loading file untouched.
        java_download_deleg_Loader_Error(me_, reinterpret_cast<const ucs2_char*>(url.c_str()), 7);
        EXPECT_EQ(me_->load_result, c.result) << c.what;
        EXPECT_EQ(FileData(me_->loading_file), c.stored) << c.what;
        // A file read from the host ends the load like a response from the network does, with a
        // single LOAD_DONE.
        EXPECT_EQ(LoadDones(), 1u) << c.what;
        Free_download_memory(me_);
    }
}

// ---- JAR checks ----

TEST_F(JavaDownloadOps, TheJarIsCheckedAgainstTheJad) {
    // The failure recorded here later picks the status line of the report: a size mismatch gives
    // 904, a differing attribute 905 and an unsupported profile 906. The archive itself is valid
    // in each case, so the stated difference alone causes the outcome.
    struct Case {
        const char* what;
        long size_delta;  // MIDlet-Jar-Size minus the JAR's size
        std::string manifest_name;
        std::string profile;
        int outcome;
        std::uint32_t failure;
        int notify;  // the report's status
    };
    const Case cases[] = {
        {"matching", 0, "Game", "", ActEx__Ok, JAVA_JAR_FAILURE_NONE, 0},
        {"one byte longer", -1, "Game", "", ActEx__InvalidJAR, JAVA_JAR_FAILURE_SIZE, 904},
        {"one byte shorter", 1, "Game", "", ActEx__InvalidJAR, JAVA_JAR_FAILURE_SIZE, 904},
        {"another name", 0, "Other", "", ActEx__InvalidJAR, JAVA_JAR_FAILURE_ATTRIBUTE, 905},
        {"MIDP-2.0", 0, "Game", "MIDP-2.0", ActEx__Not_Supported, JAVA_JAR_FAILURE_OTHER, 906},
        {"MIDP-1.0", 0, "Game", "MIDP-1.0", ActEx__Ok, JAVA_JAR_FAILURE_NONE, 0},
    };
    for (const Case& c : cases) {
        Attrs manifest = Suite();
        Set(manifest, "MIDlet-Name", c.manifest_name);
        if (!c.profile.empty()) Set(manifest, "MicroEdition-Profile", c.profile);
        const Bytes jar = Jar(manifest);
        // The archive is built first because the descriptor has to state its size. A delta of -1
        // states one byte less than there is, which makes the JAR "one byte longer" than promised.
        Attrs jad = Suite("1.0.0", static_cast<long>(jar.size()) + c.size_delta);
        Set(jad, "MIDlet-Install-Notify", "notify");
        ASSERT_EQ(ReceiveJad(Jad(jad)), ActEx__Ok) << c.what;
        me_->jar_file = MakeFile(me_->download_folder, "Game.jar", FS_TYPE_JAR, std::string(jar.begin(), jar.end()));
        // The operation deletes a failed JAR and sets jar_file to 0, so the id is kept here to
        // check the file itself.
        const fs_id jar_file = me_->jar_file;
        me_->jar_failure = JAVA_JAR_FAILURE_NONE;
        EXPECT_EQ(java_download_deleg_JAR_Validation(me_), c.outcome) << c.what;
        EXPECT_EQ(me_->jar_failure, c.failure) << c.what;
        EXPECT_EQ(Exists(jar_file), c.outcome == ActEx__Ok) << c.what << ": a failed JAR is deleted";
        EXPECT_EQ(me_->jar_file != 0, c.outcome == ActEx__Ok) << c.what;
        if (c.notify) {
            // The load counts as completed, so the status line reported below comes from the JAR
            // failure and not from the load. The fresh log drops what earlier steps or cases
            // recorded.
            me_->load_result = JAVA_LOAD_STORED;
            loader_ = LoaderLog{};
            EXPECT_EQ(java_download_deleg_post_load_status(me_), ActEx__Ok);
            EXPECT_EQ(loader_.body, jam_install_notify_line(c.notify)) << c.what;
        }
        Free_download_memory(me_);
    }
}

// The cases fix the order of precedence. A JAR failure decides first, so an attribute mismatch
// gives 905 even when no load completed. A cancelled load comes next as 902, although its result
// is JAVA_LOAD_FAILED like that of the plain failure giving 906. A completed load is 900 if the
// suite was installed and 901 if not.
TEST_F(JavaDownloadOps, TheReportTellsHowTheDownloadEnded) {
    struct Case {
        const char* what;
        std::uint32_t failure, load_result, loader_error;
        bool installed;
        const char* line;
    };
    const Case cases[] = {
        {"installed", 0, JAVA_LOAD_STORED, 0, true, "900 Success\r\n"},
        {"stored nothing", 0, JAVA_LOAD_STORED, 0, false, "901 Insufficient Memory\r\n"},
        {"load failed", 0, JAVA_LOAD_FAILED, 1, false, "906 Invalid Descriptor\r\n"},
        {"HTTP error such as 404", 0, JAVA_LOAD_ERROR_TEXT, 0, false, "906 Invalid Descriptor\r\n"},
        {"body not stored", 0, JAVA_LOAD_NOT_STORED, 0, false, "901 Insufficient Memory\r\n"},
        {"no load completed", 0, JAVA_LOAD_NONE, 0, false, "902 User Cancelled\r\n"},
        {"load cancelled", 0, JAVA_LOAD_FAILED, JAVA_LOADER_RESULT_CANCELLED, false, "902 User Cancelled\r\n"},
        {"size mismatch", JAVA_JAR_FAILURE_SIZE, JAVA_LOAD_STORED, 0, false, "904 JAR size mismatch\r\n"},
        {"attribute mismatch", JAVA_JAR_FAILURE_ATTRIBUTE, JAVA_LOAD_NONE, 0, false, "905 Attribute Mismatch\r\n"},
        {"other JAR failure", JAVA_JAR_FAILURE_OTHER, JAVA_LOAD_STORED, 0, false, "906 Invalid Descriptor\r\n"},
    };
    me_->jad_table = jam_attr_table_fill(
        "MIDlet-1: a\ni05g4jytf23ka: http://127.0.0.1/dir/app.jad\nMIDlet-Install-Notify: notify?id=7\n");
    for (const Case& c : cases) {
        loader_ = LoaderLog{};
        me_->jar_failure = c.failure;
        me_->load_result = c.load_result;
        me_->loader_error = c.loader_error;
        me_->exit_record.installed = c.installed;
        EXPECT_EQ(java_download_deleg_post_load_status(me_), ActEx__Ok) << c.what;
        EXPECT_EQ(loader_.body, c.line) << c.what;
        // The method must be set before the header and both before the open. The body is kept
        // apart in loader_.body, so it does not show up in this list.
        EXPECT_EQ(loader_.calls, (std::vector<std::string>{"POST", "header Content-Type: text/plain",
                                                           "open http://127.0.0.1/dir/notify?id=7"}))
            << c.what;
        EXPECT_EQ(me_->load_result, JAVA_LOAD_NONE) << c.what << ": the result is taken";
    }
    // No install-notify URL: no report.
    jam_attribute_table_free(me_->jad_table);
    me_->jad_table = jam_attr_table_fill("MIDlet-1: a\ni05g4jytf23ka: http://127.0.0.1/dir/app.jad\n");
    // With a loader at hand, the empty log below proves that no report was attempted, rather than
    // that none could be sent.
    java_download_loader = &loader_object_;
    loader_ = LoaderLog{};
    me_->load_result = JAVA_LOAD_STORED;
    EXPECT_EQ(java_download_deleg_post_load_status(me_), ActEx__No_URL);
    EXPECT_TRUE(loader_.calls.empty());
    // Without a report the load result is left as it was, while a sent report resets it to
    // JAVA_LOAD_NONE.
    EXPECT_EQ(me_->load_result, JAVA_LOAD_STORED);
}

// When an archive arrives without a descriptor, one is made from its manifest and then takes the
// normal validation. The start URL becomes the JAR URL and not the download URL, so a later update
// would load the archive and not look for a JAD.
TEST_F(JavaDownloadOps, AReceivedJarGetsAJadOfItsManifest) {
    const Bytes jar = Jar(Suite());
    Receive(std::string(jar.begin(), jar.end()), "application/java-archive", "http://127.0.0.1/dir/game.jar");
    ASSERT_EQ(java_download_deleg_Check_mime_and_save(me_), ActEx__JAR_Loaded);
    ASSERT_EQ(java_download_deleg_Create_JAD_from_JAR(me_), ActEx__Ok);
    ASSERT_NE(me_->jad_file, 0u);
    EXPECT_EQ(java_download_deleg_JAD_Validation(me_), ActEx__Ok);
    EXPECT_EQ(Text(me_->jad_table->value[JAM_ATTR_JAR_URL]), u"http://127.0.0.1/dir/game.jar");
    EXPECT_EQ(Reference(), u"") << "a JAR brings no download URL";
    // Without MIDlet-Install-Notify the received JAR is the one installed.
    EXPECT_EQ(java_download_deleg_Check_Already_Have_JAR(me_), ActEx__JAR_Loaded);
    Free_download_memory(me_);

    // Storing goes by the MIME type and does not look at the content, so broken data passes the
    // first step and is refused when the manifest is needed.
    Receive("not an archive", "application/java-archive", "http://127.0.0.1/dir/game.jar");
    ASSERT_EQ(java_download_deleg_Check_mime_and_save(me_), ActEx__JAR_Loaded);
    EXPECT_EQ(java_download_deleg_Create_JAD_from_JAR(me_), ActEx__InvalidJAR);
}

// A received JAR is normally used as it is. With an install-notify URL the outcome is Ok instead,
// which sends the download on to load the JAR from its URL. The check itself asks nothing of the
// loader, and the progress text is set in every case.
TEST_F(JavaDownloadOps, AJarAtHandIsLoadedAgainOnlyForAReport) {
    struct Case {
        const char* what;
        bool jar, notify, loader;
        int outcome;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no JAR", false, false, true, ActEx__Ok, {}},
        {"JAR and report", true, true, true, ActEx__Ok, {}},
        {"JAR, loader running", true, false, true, ActEx__JAR_Loaded, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CreateWorkFolderForTest());
        me_->jad_table = jam_attr_table_fill(std::string("MIDlet-1: a\nMIDlet-Name: Game\nMIDlet-Jar-URL: g.jar\n")
                                                 .append(c.notify ? "MIDlet-Install-Notify: n\n" : "")
                                                 .c_str());
        me_->jar_file = c.jar ? MakeFile(me_->download_folder, "g.jar", FS_TYPE_JAR, "x") : 0;
        loader_ = LoaderLog{};
        EXPECT_EQ(java_download_deleg_Check_Already_Have_JAR(me_), c.outcome) << c.what;
        EXPECT_EQ(loader_.calls, c.calls) << c.what;
        EXPECT_EQ(Text(me_->text), Text(text_format(TEXT_ID(JAVA_DOWNLOAD_TXT_PROGRESS), u"Game"))) << c.what;
        Free_download_memory(me_);
    }
}

// A received JAR loaded again for its report gives way to the new one: the
// suite folder keeps one archive.
TEST_F(JavaDownloadOps, AJarLoadedAgainReplacesTheReceivedOne) {
    const Bytes jar = Jar(Suite());
    Receive(std::string(jar.begin(), jar.end()), "application/java-archive", "http://127.0.0.1/dir/Game.jar");
    ASSERT_EQ(java_download_deleg_Check_mime_and_save(me_), ActEx__JAR_Loaded);
    const fs_id received = me_->jar_file;
    ASSERT_EQ(java_download_deleg_Create_JAD_from_JAR(me_), ActEx__Ok);
    // The manifest has no notify attribute, so it is written into the stored JAD before the
    // validation builds the table from that file. Without it the next check would answer
    // JAR_Loaded and the second load would not take place.
    ASSERT_EQ(jam_jad_set_attribute(FS_TYPE_JAD, me_->jad_file, "MIDlet-Install-Notify", reinterpret_cast<const ucs2_char*>(u"n")),
              JAM_STATUS_OK);
    ASSERT_EQ(java_download_deleg_JAD_Validation(me_), ActEx__Ok);
    ASSERT_EQ(java_download_deleg_Check_Already_Have_JAR(me_), ActEx__Ok);
    ASSERT_EQ(java_download_deleg_Find_JAR_URL_and_file_id(me_), ActEx__Ok);
    // The received archive and the new file are both called "Game.jar", and a folder does not take
    // two entries of one name. The old one therefore has to go before the new one can be created.
    EXPECT_FALSE(Exists(received));
    EXPECT_EQ(me_->jar_file, 0u);
    EXPECT_EQ(EntryName(me_->loading_file), u"Game.jar");
    EXPECT_EQ(Count(me_->download_folder, FS_TYPE_JAR), 1u);
    EXPECT_EQ(Narrow(me_->request_url), "http://127.0.0.1/dir/Game.jar");
}

// ---- The installed suite ----

TEST_F(JavaDownloadOps, AnInstalledCopyIsFoundOnlyAmongTheSuites) {
    // The search goes by the folder name made of vendor and name, in the applications folder and
    // in the games folder. Finding a copy leads to a question whose text depends on whether the
    // versions are equal. Record stores are copied for the same or a later version, but not when
    // an older one would replace 2.0.0.
    struct Case {
        const char* what;
        std::string installed_version;  // empty: none installed
        fs_id parent;
        std::string new_version;
        int outcome;
        std::uint16_t text;
        bool stores_copied;
    };
    const Case cases[] = {
        {"none", "", FS_APPLICATIONS, "1.0.0", ActEx__Ok, 0, false},
        {"same version", "1.0.0", FS_APPLICATIONS, "1.0.0", ActEx__Current_Appl, JAVA_DOWNLOAD_TXT_SAME_VERSION, true},
        {"later version", "1.0.0", FS_GAMES, "1.2.0", ActEx__Current_Appl, JAVA_DOWNLOAD_TXT_OTHER_VERSION, true},
        {"older version", "2.0.0", FS_APPLICATIONS, "1.2.0", ActEx__Current_Appl, JAVA_DOWNLOAD_TXT_OTHER_VERSION,
         false},
    };
    for (const Case& c : cases) {
        fs_id installed = 0;
        if (!c.installed_version.empty())
            installed = Installed(Jad(Suite(c.installed_version)), c.parent, "AcmeGame", {"scores"});
        ASSERT_EQ(ReceiveJad(Jad(Suite(c.new_version))), ActEx__Ok) << c.what;
        EXPECT_EQ(java_download_deleg_check_already_installed_app(me_), c.outcome) << c.what;
        EXPECT_EQ(EntryName(me_->download_folder), u"AcmeGame") << c.what << ": renamed in any case";
        EXPECT_EQ(me_->installed_suite_folder, installed) << c.what;
        if (c.text) {
            // Both strings are named variables so that they live until the text has been formatted
            // from their pointers.
            const std::u16string older = U(c.installed_version), newer = U(c.new_version);
            EXPECT_EQ(Text(me_->text), Text(text_format(TEXT_ID(c.text), older.c_str(), newer.c_str()))) << c.what;
            ASSERT_NE(me_->pCurrent_version, nullptr);
            EXPECT_EQ(me_->pCurrent_version->question, me_->text);
        }
        EXPECT_EQ(Count(me_->download_folder, FS_TYPE_RECORD_STORE), c.stores_copied ? 1u : 0u) << c.what;
        if (installed) {
            // Stores are copied and not moved, so the user's data survives if the download is
            // abandoned after this step.
            EXPECT_EQ(Count(installed, FS_TYPE_RECORD_STORE), 1u) << c.what << ": the installed suite keeps its data";
            fs_entry_delete(installed);
        }
        Free_download_memory(me_);
        // The folder has just been deleted, so its id must not carry over into the next case.
        me_->installed_suite_folder = 0;
    }
}

// A suite whose vendor and name make "games" finds no fixed folder, and a
// folder of that name deeper in a suite is none either.
TEST_F(JavaDownloadOps, AFixedFolderIsNoInstalledCopy) {
    // Vendor "ga" and name "mes" join to "games", the name of a fixed folder. Taking that folder
    // for an installed copy would let the installation replace every game in it. The stray JAD
    // makes the folder look even more like a suite, and the nested one tests a match below the top
    // level.
    Attrs games = Suite();
    Set(games, "MIDlet-Vendor", "ga");
    Set(games, "MIDlet-Name", "mes");
    const fs_id suite = Installed(Jad(Suite()), FS_APPLICATIONS, "Other");
    const fs_id nested = MakeFolder(suite, "games");
    MakeFile(nested, "x.jad", FS_TYPE_JAD, Jad(games));
    MakeFile(FS_GAMES, "stray.jad", FS_TYPE_JAD, Jad(games));  // "games" holds one JAD itself
    ASSERT_EQ(ReceiveJad(Jad(games)), ActEx__Ok);
    EXPECT_EQ(java_download_deleg_check_already_installed_app(me_), ActEx__Ok);
    EXPECT_EQ(me_->installed_suite_folder, 0u);
    Free_download_memory(me_);
    EXPECT_TRUE(Exists(FS_GAMES));
    EXPECT_TRUE(Exists(nested));
}

// An update must come from the same suite, and the comparison respects case: "acme" is not "Acme".
// Versions compare number by number, so 1.0.9 is older than 1.1, and a missing version ranks below
// 0.0.1. Stores are copied only for a later version; the same or an older one ends as already
// installed.
TEST_F(JavaDownloadOps, AnUpdateMatchesTheInstalledSuite) {
    struct Case {
        const char* what;
        std::string old_vendor, old_version, new_version;
        int match;
        bool stores_copied;
        int latest;
    };
    const Case cases[] = {
        {"later", "Acme", "1.0.0", "1.0.1", ActEx__Ok, true, ActEx__Ok},
        {"same", "Acme", "1.0.0", "1.0.0", ActEx__Ok, false, ActEx__Already_installed},
        {"older", "Acme", "1.1", "1.0.9", ActEx__Ok, false, ActEx__Already_installed},
        {"old without version", "Acme", "", "0.0.1", ActEx__Ok, true, ActEx__Ok},
        {"another vendor", "acme", "1.0.0", "2.0.0", ActEx__FAIL, false, 0},
    };
    for (const Case& c : cases) {
        Attrs old = Suite(c.old_version);
        Set(old, "MIDlet-Vendor", c.old_vendor);
        if (c.old_version.empty()) Drop(old, "MIDlet-Version");
        // Without this URL the next operation would not answer LoadJAD, and there would be no
        // origin for the new JAD to inherit.
        Set(old, "i05g4jytf23ka", "http://127.0.0.1/dir/app.jad");
        const fs_id installed = Installed(Jad(old), FS_APPLICATIONS, "AcmeGame", {"scores"});
        start_ = pJavaDownloadStart{installed, JAVA_DOWNLOAD_KIND_UPDATE, nullptr, 0, nullptr, nullptr};
        ASSERT_EQ(java_download_deleg_Find_JAD_and_extract_data(me_), ActEx__LoadJAD) << c.what;
        // Moves the installed JAD's attributes to old_jad_table and leaves jad_table empty, so
        // that the validation below can fill it from the new JAD while both remain available for
        // comparison.
        Save_Current_JAD_attribs(me_);
        EXPECT_EQ(me_->jad_table, nullptr);
        // The work folder was made while the installed JAD was being looked up; the new file is
        // put there as a finished load would leave it.
        me_->jad_file = MakeFile(me_->download_folder, "Game.jad", FS_TYPE_JAD, Jad(Suite(c.new_version)));
        ASSERT_EQ(java_download_deleg_JAD_Validation(me_), ActEx__Ok) << c.what;
        EXPECT_EQ(Reference(), u"http://127.0.0.1/dir/app.jad") << c.what;
        EXPECT_EQ(java_download_deleg_Check_JADs_match(me_), c.match) << c.what;
        if (c.match == ActEx__Ok) {
            EXPECT_EQ(EntryName(me_->download_folder), u"AcmeGame") << c.what;
            EXPECT_EQ(Count(me_->download_folder, FS_TYPE_RECORD_STORE), c.stores_copied ? 1u : 0u) << c.what;
            // Cleared first, so the flag seen afterwards was set by this check and not by an
            // earlier case.
            me_->exit_record.already_latest = 0;
            EXPECT_EQ(java_download_deleg_Check_latest_already_installed(me_), c.latest) << c.what;
            EXPECT_EQ(me_->exit_record.already_latest, c.latest == ActEx__Already_installed) << c.what;
        }
        EXPECT_EQ(Count(installed, FS_TYPE_RECORD_STORE), 1u) << c.what;
        Free_Current_JAD_attrib_table(me_);
        EXPECT_EQ(me_->old_jad_table, nullptr);
        Free_download_memory(me_);
        fs_entry_delete(installed);
    }
}

// ---- Memory and storing ----

TEST_F(JavaDownloadOps, TheMemoryCheckAsksForJadJarAndData) {
    // The request is the JAD's size, plus the stated JAR size, plus the larger of the stated data
    // size and the sum of the installed record stores. Stores of 600 and 400 bytes beat a stated
    // 10 and add 1000, while a stated 2000 beats a single store of 600. A negative size counts as
    // 0.
    struct Case {
        const char* what;
        const char* data_size;  // null none
        std::vector<std::string> stores;
        std::uint32_t extra;  // beyond JAD and JAR
    };
    const Case cases[] = {
        {"no data", nullptr, {}, 0},
        {"data size", "3000", {}, 3000},
        {"negative data size", "-5", {}, 0},
        {"record stores larger", "10", {std::string(600, 'r'), std::string(400, 'r')}, 1000},
        {"data size larger", "2000", {std::string(600, 'r')}, 2000},
    };
    for (const Case& c : cases) {
        Attrs a = Suite("1.0.0", 12345);
        if (c.data_size) Set(a, "MIDlet-Data-Size", c.data_size);
        const fs_id installed = c.stores.empty() ? 0 : Installed(Jad(Suite()), FS_APPLICATIONS, "AcmeGame", c.stores);
        ASSERT_TRUE(CreateWorkFolderForTest());
        const std::string jad = Jad(a);
        me_->jad_file = MakeFile(me_->download_folder, "Game.jad", FS_TYPE_JAD, jad);
        me_->jad_table = jam_jad_create_attribute_table(me_->jad_file, 0, nullptr);
        me_->installed_suite_folder = installed;
        // Starts as answered, to show that a new request clears the flag; a stale answer would
        // otherwise be taken for the one to this request.
        me_->installer_answered = 1;
        Create_Check_Memory_Start(me_);
        EXPECT_EQ(me_->installer_answered, 0);
        EXPECT_EQ(me_->installer_request.w[0], me_->download_folder);
        EXPECT_EQ(me_->installer_request.w[1], jad.size() + 12345 + c.extra) << c.what;
        // The third word tells the two uses of the installer apart: 1 for this check of the
        // memory, 0 for the storing done by Save_application.
        EXPECT_EQ(me_->installer_request.w[2], 1u);
        Free_download_memory(me_);
        if (installed) fs_entry_delete(installed);
    }
}

// One answer record is read in two ways. After the memory check, outcome 3 means go on, and 4 is
// split by its detail into Back, No_Memory, FAIL and Exit. After storing, outcomes 0 and 1 mean
// stored, 1 of them in the games folder, and anything else is reported as No_Memory.
TEST_F(JavaDownloadOps, TheInstallersAnswersAreDecoded) {
    EXPECT_EQ(java_download_deleg_Check_If_Installer_Done(me_), ActEx__FAIL);
    java_download_deleg_Set_Installer_Responsed(me_);
    EXPECT_EQ(java_download_deleg_Check_If_Installer_Done(me_), ActEx__Ok);
    const struct {
        std::uint32_t outcome, detail;
        int check, save;
    } cases[] = {
        {0, 0, ActEx__FAIL, ActEx__Ok},         {1, 0, ActEx__FAIL, ActEx__Ok},
        {2, 2, ActEx__No_Memory, ActEx__No_Memory}, {3, 0, ActEx__Ok, ActEx__No_Memory},
        {4, 1, ActEx__Back, ActEx__No_Memory},  {4, 2, ActEx__No_Memory, ActEx__No_Memory},
        {4, 3, ActEx__FAIL, ActEx__No_Memory},  {4, 4, ActEx__Exit, ActEx__No_Memory},
    };
    for (const auto& c : cases) {
        me_->installer_result.w[0] = c.outcome < 2 ? 0x10055 : 0x0FFFFFFF;
        me_->installer_result.w[1] = c.outcome;
        me_->installer_result.w[2] = c.detail;
        me_->download_folder = 0x123;
        me_->exit_record.installed = 0;
        me_->in_games = 0;
        // The check comes first because the second call changes the record: on success it takes
        // over the installed folder and gives up the work folder.
        EXPECT_EQ(java_download_deleg_Check_Installer_check_exit(me_), c.check) << c.outcome << "/" << c.detail;
        EXPECT_EQ(java_download_deleg_Check_Save_Exit_Reason(me_), c.save) << c.outcome << "/" << c.detail;
        const bool stored = c.save == ActEx__Ok;
        EXPECT_EQ(me_->exit_record.installed, stored);
        EXPECT_EQ(me_->in_games, c.outcome == 1);
        EXPECT_EQ(me_->download_folder, stored ? 0u : 0x123u) << "a stored suite's work folder is the installer's";
        if (stored) EXPECT_EQ(me_->installed_folder, 0x10055u);
    }
    // The id 0x123 is made up and the last case leaves it in place, so it is cleared before
    // TearDown would try to delete such a folder.
    me_->download_folder = 0;
    me_->installer_answered = 1;
    Save_application(me_);
    EXPECT_EQ(me_->installer_answered, 0);
    EXPECT_EQ(me_->installer_request.w[1], 0u);
    EXPECT_EQ(me_->installer_request.w[2], 0u);
    me_->installed_folder = 0x10077;
    Run_application(me_);
    EXPECT_EQ(me_->launch.folder, 0x10077u);
}

// The installer copies the work folder: its copy in the temporary memory
// goes once the suite is stored, and only a run that stored nothing has its
// work folder deleted by the tidy-up.
TEST_F(JavaDownloadOps, AStoredSuitesWorkFolderIsNotLeftBehind) {
    ASSERT_TRUE(CreateWorkFolderForTest());
    const fs_id work = me_->download_folder;
    MakeFile(work, "Game.jad", FS_TYPE_JAD, Jad(Suite()));
    fs_id stored = 0;
    // Plays the installer's part: the suite is copied to the applications folder and the copy's id
    // is returned as the answer.
    ASSERT_EQ(fs_entry_copy(work, &stored, FS_APPLICATIONS), FS_OK);
    me_->installer_result.w[0] = stored;
    me_->installer_result.w[1] = 0;
    // The reported folder differs from the work folder, so the work folder is surplus and is
    // deleted in this step. The later tidy-up must not touch the stored copy.
    ASSERT_EQ(java_download_deleg_Check_Save_Exit_Reason(me_), ActEx__Ok);
    EXPECT_FALSE(Exists(work));
    EXPECT_TRUE(Exists(stored));
    Free_download_memory(me_);
    EXPECT_TRUE(Exists(stored));
    // A folder the installer reports as its own stays.
    ASSERT_TRUE(CreateWorkFolderForTest());
    // Here the answer names the work folder itself, which is now the installed suite. Deleting it
    // as a leftover would lose the suite, so the operation just lets go of the id.
    const fs_id taken = me_->download_folder;
    me_->installer_result.w[0] = taken;
    ASSERT_EQ(java_download_deleg_Check_Save_Exit_Reason(me_), ActEx__Ok);
    Free_download_memory(me_);
    EXPECT_TRUE(Exists(taken));
    fs_entry_delete(taken);
    // A run that stored nothing loses its work folder.
    ASSERT_TRUE(CreateWorkFolderForTest());
    const fs_id unused = me_->download_folder;
    Free_download_memory(me_);
    EXPECT_FALSE(Exists(unused));
    EXPECT_EQ(me_->download_folder, 0u);
    // The tidy-up ends with an id of 0 for this value too, so a second call finds nothing to
    // delete.
    me_->download_folder = 0x0FFFFFFF;
    Free_download_memory(me_);
    EXPECT_EQ(me_->download_folder, 0u);
}

// ---- Queries, notes, launcher ----

TEST_F(JavaDownloadOps, QueriesAreFilledAndAnswersDecoded) {
    me_->jad_table = jam_attr_table_fill(
        "MIDlet-1: a\nMIDlet-Name: A very long game name\nMIDlet-Version: 1.10.200\nMIDlet-Vendor: Acme\n"
        "MIDlet-Jar-Size: 12600\n");
    // The texts are shortened to fit the question: the name to 15 characters, the version to 5, so
    // "1.10.200" becomes "1.10.". The size of 12600 bytes is shown as 13.
    Check_JAR_to_load(me_);
    ASSERT_NE(me_->pDownload_app, nullptr);
    // Pointers are compared, not contents: the query refers to the delegate's text buffer, so that
    // buffer must stay unchanged while the query is open.
    EXPECT_EQ(me_->pDownload_app->question, me_->text);
    EXPECT_EQ(Text(me_->text),
              Text(text_format(TEXT_ID(JAVA_DOWNLOAD_TXT_NEW_APP), u"A very long gam", u"1.10.", 13u, u"Acme")));

    Set_Conf_Query_For_Two(me_);
    ASSERT_NE(me_->pCurrent_version, nullptr);
    EXPECT_EQ(me_->pCurrent_version->question, TEXT_ID(JAVA_DOWNLOAD_TXT_ALREADY_LATEST));
    EXPECT_EQ(Text(me_->pCurrent_version->first), u" ");
    EXPECT_EQ(me_->pCurrent_version->second, TEXT_ID(JAVA_DOWNLOAD_TXT_OK));
    EXPECT_EQ(me_->pCurrent_version->zero, 0u);
    EXPECT_EQ(me_->pCurrent_version->reserved[0], 0u);
    EXPECT_EQ(me_->pCurrent_version->reserved[1], 2u);

    for (std::uint8_t games : {0, 1}) {
        // Set by the installer's answer; it decides whether the question speaks of a game or of an
        // application.
        me_->in_games = games;
        Create_Run_Confirm(me_);
        EXPECT_EQ(me_->pConfirm_run->question, TEXT_ID(games ? JAVA_DOWNLOAD_TXT_RUN_GAME : JAVA_DOWNLOAD_TXT_RUN_APP));
    }
    // The first key and 6 confirm, the second key goes back, and any other answer, 0 included,
    // leaves the download.
    const struct {
        std::uint16_t answer;
        int outcome;
    } answers[] = {// "OK" (key A), "Back" (key B): the labels the queries keep.
                   {CONFQ_KEY_A, ActEx__Ok}, {6, ActEx__Ok}, {CONFQ_KEY_B, ActEx__Back}, {5, ActEx__Exit},
                   {9, ActEx__Exit}, {0, ActEx__Exit}};
    for (const auto& a : answers) {
        me_->query_answer = a.answer;
        EXPECT_EQ(java_download_deleg_Decode_Conf_Query_Exit(me_), a.outcome) << a.answer;
    }
    for (std::uint8_t reason : {0, 1, 2}) {
        me_->note_reason = reason;
        EXPECT_EQ(java_download_deleg_Decode_Note_Exit_Reason(me_), reason == 1 ? ActEx__Exit : ActEx__Ok);
    }
    // A launcher that returned no data counts as a normal end, the same as a value of 0. Just the
    // end key makes the download exit.
    JavaLauncherExit exit{0};
    EXPECT_EQ(java_download_deleg_Check_launcher_response(me_), ActEx__Ok) << "no data";
    me_->launcher_exit = &exit;
    EXPECT_EQ(java_download_deleg_Check_launcher_response(me_), ActEx__Ok);
    exit.value = JAVA_LAUNCHER_EXIT_END_KEY;
    EXPECT_EQ(java_download_deleg_Check_launcher_response(me_), ActEx__Exit);
    // `exit` is a local variable, so the delegate must not keep its address beyond this test.
    me_->launcher_exit = nullptr;
    EXPECT_EQ(java_download_deleg_Set_Exit_Reason_for_END(me_), ActEx__Ok);
    EXPECT_EQ(me_->exit_record.reason, JAVA_DOWNLOAD_EXIT_ENDED);
}

// ---- Fuzz seeds ----

TEST_F(JavaDownloadOps, FuzzSeedsGiveTheUrlsToLoad) {
    // Cleared so that the check at the end of the test can show that the fuzz entry points leave
    // no loader behind.
    java_download_loader = nullptr;
    // The first byte chooses how the JAD reached the phone and the rest is the JAD's text. As the
    // results below show, 0 gives no URL, 1 an HTTP URL, 2 a file URL from the host and 4 an
    // update of an installed suite.
    auto seed = [](std::uint8_t how, const std::string& jad) {
        Bytes s = {how};
        s.insert(s.end(), jad.begin(), jad.end());
        return s;
    };
    Attrs notify = Suite();
    Set(notify, "MIDlet-Install-Notify", "notify");
    Attrs file_jar = Suite();
    Set(file_jar, "MIDlet-Jar-URL", "file:///etc/hostname");
    Attrs own_reference = Suite();
    Set(own_reference, "i05g4jytf23ka", "file:///etc/");
    Attrs absolute = Suite();
    Set(absolute, "MIDlet-Jar-URL", "http://127.0.0.1/other/g.jar");

    // What each way leads to.
    auto urls = [&](std::uint8_t how, const Attrs& a) {
        const Bytes s = seed(how, Jad(a));
        return java_download_ops_fuzz_urls(s.data(), s.size());
    };
    JavaDownloadFuzzUrls u = urls(1, notify);
    EXPECT_EQ(u.validation, ActEx__Ok);
    EXPECT_EQ(u.jar_url, u"http://127.0.0.1/dir/game.jar");
    EXPECT_EQ(u.notify, u"http://127.0.0.1/dir/notify");
    EXPECT_FALSE(u.host_files);
    // The JAR is opened before the report, and both URLs are the resolved ones.
    EXPECT_EQ(u.opened, (std::vector<std::string>{"http://127.0.0.1/dir/game.jar", "http://127.0.0.1/dir/notify"}));
    u = urls(2, Suite());
    EXPECT_EQ(u.jar_url, u"file:///r740-none/dir/game.jar");
    EXPECT_TRUE(u.host_files);
    EXPECT_TRUE(u.jar_from_host);
    u = urls(1, file_jar);
    EXPECT_EQ(u.jar_url, u"http://127.0.0.1/dir/file:///etc/hostname") << "file: is no absolute URL to the resolver";
    EXPECT_FALSE(u.jar_from_host) << "a JAD over HTTP never reads host files";
    // With no download URL there is no base, so the file URL comes out unchanged. What keeps it
    // from being read is the origin check and not the resolver.
    u = urls(0, file_jar);
    EXPECT_EQ(u.jar_url, u"file:///etc/hostname");
    EXPECT_FALSE(u.host_files);
    EXPECT_FALSE(u.jar_from_host) << "nor one whose origin is unknown";
    u = urls(0, own_reference);
    EXPECT_EQ(u.jar_url, u"game.jar") << "the JAD's own download URL is not taken";
    EXPECT_FALSE(u.host_files);
    Attrs installed = own_reference;
    // The same attribute that was ignored in a received JAD counts here, because an update reads
    // it from the installed one. The JAD is therefore opened first.
    Set(installed, "i05g4jytf23ka", "http://127.0.0.1/dir/app.jad");
    u = urls(4, installed);
    EXPECT_EQ(u.validation, ActEx__Ok);
    EXPECT_EQ(u.jar_url, u"http://127.0.0.1/dir/game.jar");
    EXPECT_EQ(u.opened.front(), "http://127.0.0.1/dir/app.jad");
    u = urls(4, absolute);
    EXPECT_EQ(u.jar_url, u"http://127.0.0.1/other/g.jar") << "update without download URL loads the JAR directly";

    const std::vector<Bytes> seeds = {
        seed(1, Jad(notify)), seed(2, Jad(Suite())),     seed(1, Jad(file_jar)),   seed(0, Jad(own_reference)),
        seed(3, Jad(absolute)), seed(4, Jad(installed)), seed(5, Jad(absolute)),   seed(1, JadOfSize(Suite(), 5001)),
        seed(1, "MIDlet-Name: x\n"), seed(6, ""),        Bytes{},
    };
    // Replays the eleven seeds through the fuzz entry point, among them an empty one, an oversized
    // JAD and one lacking required attributes. The expected 7 belongs to exactly this list and
    // changes with the seeds.
    EXPECT_EQ(fuzz_seeds_replay(seeds, "java_download_ops", java_download_ops_fuzz_one), 7u);
    EXPECT_EQ(java_download_loader, nullptr);
}

}  // namespace

}  // namespace java_download_ops_test
