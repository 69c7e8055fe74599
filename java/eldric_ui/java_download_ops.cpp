// The operations of the Java download delegate's chart.
#include "java_download_ops.h"

#include <cstring>

#include "SimPhoneServices.h"
#include "fs.h"
#include "http_mem.h"
#include "jam_jad.h"
#include "jam_jadjar.h"
#include "java_download_impl.h"
#include "java_loader_deleg.h"
#include "java_ui_text_ids.h"
#include "os_mem.h"
#include "rz_hed_loaderclient.h"
#include "rz_hed_urlresponse.h"
#include "rz_object.h"
#include "rz_status.h"
#include "rzx_url_utils.h"
#include "text.h"
#include "ucs2.h"

namespace {

void Trace(const char* name) { java_download_trace(name); }

// ---- Texts ----

std::uint32_t Length(const ucs2_char* s) { return s ? ucs2_strlen(s) : 0; }
// Treats an absent attribute and one that is present without text alike. Code that must tell the
// two apart tests the pointer itself, as java_download_jar_url does.
bool Empty(const ucs2_char* s) { return !s || !*s; }

// A new block with at most `n` units of `s` and a terminator; null without
// memory.
ucs2_char* CopyN(const ucs2_char* s, std::uint32_t n) {
    // Cutting the length before the allocation keeps the block no larger than the copy needs:
    // "Chess" with n = 3 gives four units, "Che" and the terminator. A null `s` has length 0 and
    // gives an empty string, not null.
    std::uint32_t len = Length(s);
    if (len > n) len = n;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((len + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (len) std::memcpy(out, s, len * sizeof(ucs2_char));
    out[len] = 0;
    return out;
}
// Null stays null here, so a null result means either no text or no memory; an empty string gives
// a block holding just the terminator.
ucs2_char* Copy(const ucs2_char* s) { return s ? CopyN(s, Length(s)) : nullptr; }

// At most `units - 1` characters of `src` and a terminator into `dst`.
void CopyInto(ucs2_char* dst, const ucs2_char* src, std::uint32_t units) {
    // `units` counts the terminator and must be at least 1, since `units - 1` would wrap for 0. A
    // null source leaves an empty string in `dst`, which lets callers pass attributes without
    // testing them.
    std::uint32_t n = Length(src);
    if (n > units - 1) n = units - 1;
    if (n) std::memcpy(dst, src, n * sizeof(ucs2_char));
    dst[n] = 0;
}

bool EqualsAscii(const ucs2_char* s, const char* a) {
    if (!s) return false;
    // If `s` is the shorter string, its terminator differs from the current character of `a` and
    // ends the loop, so nothing behind the end of `s` is read.
    for (; *a; ++a, ++s)
        if (*s != static_cast<unsigned char>(*a)) return false;
    // The loop has matched all of `a`; this refuses a longer `s`, such as "dummy.jar2" against
    // "dummy.jar".
    return *s == 0;
}

// Two absent values are equal, while an absent value differs from an empty string. Callers for
// whom a missing attribute is no match must test for null as well, as
// java_download_deleg_Check_JADs_match does.
bool Equal(const ucs2_char* a, const ucs2_char* b) {
    if (!a || !b) return a == b;
    return ucs2_strcmp(a, b) == 0;
}

// A decimal attribute value (digits after optional blanks and sign); 0 when
// none.
long Decimal(const ucs2_char* s) { return s ? static_cast<long>(ucs2_atoi(s)) : 0; }

// Gives the table's own pointer, not a copy: it must not be used once the table is freed. A null
// table reads as one without attributes, so this may be asked before a JAD has been parsed.
const ucs2_char* Attr(const JadAttributeTable* t, int slot) { return t ? t->value[slot] : nullptr; }

// ---- Files ----

// Name of a file made from the suite's name: at most 99 units, the ending
// appended only while the whole stays under 99.
void NameWithEnding(ucs2_char* out, const ucs2_char* base, const char* ending) {
    // The + 1 is for the terminator, which CopyInto counts and the name limit does not.
    CopyInto(out, base, JAVA_DOWNLOAD_FILE_NAME_UNITS + 1);
    const std::uint32_t n = Length(out);
    // With the limit of 99, a name of 94 units takes ".jad" (94 + 4 = 98), while one of 95 stays
    // without it (95 + 4 = 99). The ending is appended whole or not at all.
    if (n + std::strlen(ending) < JAVA_DOWNLOAD_FILE_NAME_UNITS) ucs2_strcat_ascii(out, ending);
}

// A file of `type` in `folder` with the data (taken when it is a phone
// memory block); 0 on failure.
fs_id CreateFile(fs_id folder, const ucs2_char* name, std::uint32_t type, std::uint32_t length, void* data) {
    // Zeroed first, so that the fields not set here go to the file services as 0.
    fs_entry entry{};
    CopyInto(entry.name, name, FS_NAME_UNITS);
    entry.type = type;
    fs_id id = 0;
    // The id 0 stands for "no file" in the instance's fields too, so callers can store or test the
    // result directly.
    if (fs_file_create(&id, folder, &entry, length, data) != FS_OK) return 0;
    return id;
}

// The download's work folder "Temp" in the temporary memory.
bool CreateWorkFolder(java_download_delegApplication* me) {
    // The instance gets the folder id only on success; on failure download_folder keeps the value
    // it had. The folder bears this name until RenameDownloadFolder gives it the suite's.
    fs_entry entry{};
    ucs2_strcpy_ascii(entry.name, "Temp");
    entry.type = FS_TYPE_FOLDER;
    fs_id id = 0;
    if (fs_folder_create(&id, JAVA_DOWNLOAD_WORK_PARENT, &entry) != FS_OK) return false;
    me->download_folder = id;
    return true;
}

// The files of `type` directly in `folder` (a block the caller frees with
// fs_free, or null), their number in `count`.
fs_id* FilesOfType(fs_id folder, std::uint32_t type, std::uint32_t* count) {
    // The test holds the address of the parameter `type`, so it is good only for a call made
    // within this function.
    const fs_criterion test{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    fs_id* ids = nullptr;
    *count = 0;
    if (fs_folder_list(folder, 0, 1, &test, FS_SORT_STORED, nullptr, count, &ids) != FS_OK) {
        // The list is freed on failure as well, and the count set back to 0, so a caller sees
        // either a complete list or an empty one.
        fs_free(ids);
        *count = 0;
        return nullptr;
    }
    // Keeps the rule that a count above 0 comes with a list: the callers index `ids` by the count
    // without testing the pointer.
    if (!ids) *count = 0;
    return ids;
}

// The only JAD directly in `folder`, 0 when it holds none or several.
fs_id OnlyJad(fs_id folder) {
    std::uint32_t count = 0;
    fs_id* ids = FilesOfType(folder, FS_TYPE_JAD, &count);
    // With several JADs it would be unclear which one describes the suite, so they count as none.
    // A count of 1 guarantees that `ids` is not null.
    const fs_id jad = count == 1 ? ids[0] : 0;
    fs_free(ids);
    return jad;
}

// Copies the record-store files of `from` into `to`. They are copied, not
// moved: the installed suite keeps its data until the installer replaces
// it, also when this download fails or the user declines it.
void CopyRecordStores(fs_id from, fs_id to) {
    // Either folder may be missing: 0 means no version is installed or no work folder exists, and
    // then there is nothing to carry over.
    if (!from || !to) return;
    std::uint32_t count = 0;
    fs_id* ids = FilesOfType(from, FS_TYPE_RECORD_STORE, &count);
    for (std::uint32_t i = 0; i < count; ++i) {
        fs_id copy = 0;
        fs_entry_copy(ids[i], &copy, to);
    }
    fs_free(ids);
}

std::uint32_t RecordStoreBytes(fs_id folder) {
    std::uint32_t count = 0, total = 0;
    fs_id* ids = FilesOfType(folder, FS_TYPE_RECORD_STORE, &count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        // A file whose size cannot be read adds nothing to the total.
        if (fs_file_size_get(ids[i], &size) == FS_OK) total += size;
    }
    fs_free(ids);
    return total;
}

// Gives 0 for no file and for an unreadable size alike, so a caller cannot tell these from an
// empty file. The size check in java_download_deleg_JAD_Validation thus lets an unreadable JAD
// pass, and the parsing that follows has to report it.
std::uint32_t FileSize(fs_id id) {
    std::uint32_t size = 0;
    if (!id || fs_file_size_get(id, &size) != FS_OK) return 0;
    return size;
}

// The suite's folder name (vendor and name) as a new block, or null.
ucs2_char* SuiteFolderName(const JadAttributeTable* t) {
    // This name identifies a suite among the stored folders:
    // java_download_deleg_check_already_installed_app searches for it, and the work folder is
    // renamed to it. Both must build it here, or an installed version would not be found.
    return jam_name_concat(Attr(t, JAM_ATTR_VENDOR), Attr(t, JAM_ATTR_NAME));
}

// Does nothing without a folder or a name, so callers can pass SuiteFolderName's result on without
// testing it for a failed allocation.
void RenameDownloadFolder(java_download_delegApplication* me, const ucs2_char* name) {
    if (!me->download_folder || !name) return;
    // A joined vendor and name can be longer than a file system name, so a copy cut to
    // FS_NAME_UNITS characters is used for the rename.
    ucs2_char copy[FS_NAME_UNITS + 1];
    CopyInto(copy, name, FS_NAME_UNITS + 1);
    fs_entry_rename(me->download_folder, copy);
}

// The parent of an entry, FS_NO_FILE when it cannot be read.
fs_id ParentOf(fs_id id) {
    void* block = nullptr;
    std::uint32_t size = 0;
    fs_id parent = FS_NO_FILE;
    // The record must be at least a whole fs_entry before its parent field is read. Otherwise the
    // result stays FS_NO_FILE, which the caller does not take for one of the suite parents.
    if (fs_record_read(id, FS_RECORD_ENTRY, &block, &size) == FS_OK && block && size >= sizeof(fs_entry))
        parent = static_cast<const fs_entry*>(block)->parent;
    fs_free(block);
    return parent;
}

// ---- Query blocks ----

ConfqDelegQuestion* QueryBlock(ConfqDelegQuestion*& block) {
    // Takes the instance's pointer by reference and fills it on first use. Later calls return the
    // same block with its earlier contents, so a caller changes only the fields it sets. The
    // result is null without memory, which the callers test.
    if (!block) {
        block = static_cast<ConfqDelegQuestion*>(os_block_alloc(sizeof(ConfqDelegQuestion)));
        if (block) std::memset(block, 0, sizeof *block);
    }
    return block;
}

// ---- Loading ----

void SendLoadDone(java_download_delegApplication* me) { ooc_send0(me, LOAD_DONE); }

// Creates the content loader (owner: the delegate) when none exists; false
// when it cannot be had.
bool EnsureLoader(java_download_delegApplication* me) {
    // The loader belongs to the module, not to one load: an existing one is used again as it is,
    // and the settings of its last request must be set anew by the caller.
    if (java_download_loader) return true;
    me->loader_owner = me;
    java_download_loader = java_loader_delegate_Create(me);
    if (!java_download_loader) return false;
    me->loader_exists = 1;
    // Sent once, right after the creation and before any method or URL is set.
    ooc_send1(java_download_loader, JAVA_LOADER_INIT, 0);
    return true;
}

// Opens `url` (a copy is handed over) on the loader; false when it was not
// sent.
bool Open(const ucs2_char* url) {
    if (!java_download_loader || !url) return false;
    // The loader gets a block of its own, so request_url stays with the instance, which frees it
    // when the next URL is chosen or in Free_download_memory.
    ucs2_char* copy = Copy(url);
    if (!copy) return false;
    return ooc_send1(java_download_loader, JAVA_LOADER_OPEN, ooc_ptr(copy)) != 0;
}

// The text field is shared with the queries whose question points at it (installed version, new
// application). Building the progress text overwrites such a question, so it must not happen while
// the query is still needed.
void ProgressText(java_download_delegApplication* me) {
    CopyInto(me->text, text_format(TEXT_ID(JAVA_DOWNLOAD_TXT_PROGRESS), Attr(me->jad_table, JAM_ATTR_NAME)),
             JAVA_DOWNLOAD_TEXT_UNITS);
    me->progress_text = me->text;
}

// Fills the buffer that the note with text 0 shows. The text is fixed in the language current at
// this moment, not when the note opens, and a later error replaces it.
void ErrorText(std::uint16_t id) {
    CopyInto(java_download_error_text, text_get(TEXT_ID(id), text_current_language), JAVA_DOWNLOAD_TEXT_UNITS);
}

// Whether the line [p, end) is one of the download-URL attribute (its name,
// blanks, a colon; carriage returns do not count, as for the parser).
bool IsReferenceLine(const char* p, const char* end) {
    // `name` advances only on a match, so when the loop ends it points at the terminator exactly
    // if the whole attribute name was found. Letters are compared as they are, upper and lower
    // case being different.
    const char* name = JAM_REFERENCE_ATTRIBUTE;
    for (; p < end && *name; ++p) {
        if (*p == '\r') continue;
        if (*p != *name++) return false;
    }
    // The line ended inside the name, so it is some shorter word.
    if (*name) return false;
    while (p < end && (*p == ' ' || *p == '\r')) ++p;
    // The colon decides: the name followed by blanks and ":" matches, whereas a longer attribute
    // name that merely begins with this one has another character here and is kept.
    return p < end && *p == ':';
}

// Takes every line of the download-URL attribute, with its continuation
// lines, out of the JAD file: only the phone writes that attribute.
int StripReference(fs_id jad) {
    // Reads the whole file, copies the lines to keep into a second block and writes that back. The
    // output cannot outgrow a buffer of the input's size, because lines are only left out.
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (const int s = jam_file_read(jad, FS_TYPE_JAD, &data, &size); s != JAM_STATUS_OK) return s;
    // An empty file still asks for one byte, so that a null result can only mean a failed
    // allocation.
    auto* out = static_cast<char*>(os_block_alloc(size ? size : 1));
    if (!out) {
        fs_free(data);
        // The caller, java_download_deleg_JAD_Validation, does not look at which failure this is:
        // it turns any status but OK into ActEx__No_Memory as long as the file still passes as a
        // JAD.
        return JAM_STATUS_NO_FILE;
    }
    std::uint32_t kept = 0;
    bool skipping = false, changed = false;
    const char* p = reinterpret_cast<const char*>(data);
    const char* const end = p + size;
    while (p < end) {
        // The data is raw file contents without a terminator, hence a search bounded by the bytes
        // that remain.
        const auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        // The newline counts as part of its line, so kept lines go over byte for byte. A last line
        // without a newline ends at the end of the data.
        const char* line_end = nl ? nl + 1 : end;
        const bool continuation = *p == ' ' || *p == '\t';
        // A continuation line shares the fate of the line before it. With lines "A: 1", the
        // download-URL attribute, " rest" and "B: 2", the second sets `skipping`, the third leaves
        // it set, the fourth clears it, and "A: 1" and "B: 2" remain.
        if (!(continuation && skipping)) skipping = IsReferenceLine(p, line_end);
        if (skipping) {
            changed = true;
        } else {
            std::memcpy(out + kept, p, static_cast<std::size_t>(line_end - p));
            kept += static_cast<std::uint32_t>(line_end - p);
        }
        p = line_end;
    }
    fs_free(data);
    // The usual descriptor without such a line is not written again; the buffer is then still ours
    // and freed here.
    if (!changed) {
        os_block_dealloc(out);
        return JAM_STATUS_OK;
    }
    // The file services take `out`, so it is not freed after the write.
    return fs_file_write(jad, 0, 0, kept, out) == FS_OK ? JAM_STATUS_OK : JAM_STATUS_WRITE_FAILED;
}

// Prepares a load of either kind: the URL and the empty file its body will go into. `url` must be
// a block of its own, as the instance takes it over even when the file cannot be created. A null
// `url` is accepted here; Issue_HTTP_Load_Request then ends the load with an error.
int FindLoadUrl(java_download_delegApplication* me, ucs2_char* url, std::uint32_t type, const char* ending) {
    os_block_dealloc(me->request_url);
    me->request_url = url;
    ucs2_char name[FS_NAME_UNITS + 1];
    NameWithEnding(name, Attr(me->jad_table, JAM_ATTR_NAME), ending);
    // Creating the file before the request shows a lack of space early. loading_file changes only
    // on success, so it does not name a file that was not made.
    const fs_id file = CreateFile(me->download_folder, name, type, 0, nullptr);
    if (!file) return ActEx__No_Memory;
    me->loading_file = file;
    return ActEx__Ok;
}

}  // namespace

// ---- The URLs a descriptor leads to ----

std::uint16_t* java_download_jar_url(const JadAttributeTable* table) {
    // Only an absent attribute gives null here. The result is a new block, which
    // java_download_deleg_Find_JAR_URL_and_file_id hands on to the instance.
    const ucs2_char* jar = Attr(table, JAM_ATTR_JAR_URL);
    if (!jar) return nullptr;
    // The JAR's URL may be relative to the place the JAD came from, so "chess.jar" is looked for
    // beside the JAD. If resolving gives nothing, the attribute is used as it stands.
    if (ucs2_char* resolved = jam_url_resolve(Attr(table, JAM_ATTR_REFERENCE), jar)) return resolved;
    return Copy(jar);
}

std::uint16_t* java_download_notify_target(const JadAttributeTable* table) {
    const ucs2_char* notify = Attr(table, JAM_ATTR_INSTALL_NOTIFY);
    // An empty attribute counts as no wish to be notified, and
    // java_download_deleg_post_load_status then posts nothing. The result is a new block
    // otherwise.
    if (Empty(notify)) return nullptr;
    if (ucs2_char* resolved = jam_url_resolve(Attr(table, JAM_ATTR_REFERENCE), notify)) return resolved;
    return Copy(notify);
}

bool java_download_is_file_url(const std::uint16_t* url) {
    if (!url) return false;
    int scheme = 0;
    // The scheme is looked at only if the URL could be parsed; one that cannot be parsed is not a
    // file URL.
    return RZ_Url_GetScheme(url, &scheme) == RZ_STAT_SUCCESS && scheme == RZ_URL_SCHEME_FILE;
}

// Decides by where the download began, not by the URL now being loaded: a descriptor fetched from
// the network that names a file: URL for its JAR gets no access to the host's files, while one
// that was itself opened from a file does.
bool java_download_host_files_allowed(const java_download_delegApplication* me) {
    const pJavaDownloadStart* s = me->start;
    if (!s) return false;
    // For an installation the origin is the URL of the received content.
    if (s->kind == JAVA_DOWNLOAD_KIND_INSTALL) return java_download_is_file_url(s->url);
    if (s->kind == JAVA_DOWNLOAD_KIND_UPDATE) {
        // The installed JAD's download URL: in the old table once the new
        // JAD is being handled, in the JAD table before.
        const JadAttributeTable* installed = me->old_jad_table ? me->old_jad_table : me->jad_table;
        return java_download_is_file_url(Attr(installed, JAM_ATTR_REFERENCE));
    }
    return false;
}

// ---- Starting ----

int java_download_deleg_Decode_Request(java_download_delegApplication* me) {
    Trace("java_download_deleg_Decode_Request");
    // Clears what an earlier run reported, so that flags such as installed or jar_loaded are set
    // only by the operations of this run.
    me->exit_record = pJavaDownloadExit{};
    me->close_argument = 1;
    if (!me->start) return ActEx__FAIL;
    if (me->start->kind == JAVA_DOWNLOAD_KIND_UPDATE) return ActEx__Update_Check;
    if (me->start->kind == JAVA_DOWNLOAD_KIND_INSTALL) return ActEx__Browser;
    return ActEx__FAIL;
}

// Stores content that was received before the delegate started. The data block is the delegate's
// from here on: it is freed on the exits before the file is made, and afterwards belongs to the
// file services. The outcome tells the chart whether it has a descriptor to check or already an
// archive.
int java_download_deleg_Check_mime_and_save(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_mime_and_save");
    const pJavaDownloadStart* s = me->start;
    if (!s) return ActEx__InvalidMIME;
    std::uint32_t type = 0;
    // Without a MIME type `type` stays 0, and the content is refused like one of an unknown type.
    if (s->mime) {
        if (std::strcmp(s->mime, JAVA_DOWNLOAD_MIME_JAD) == 0) type = FS_TYPE_JAD;
        for (const char* jar : JAVA_DOWNLOAD_MIME_JAR)
            if (std::strcmp(s->mime, jar) == 0) type = FS_TYPE_JAR;
    }
    if (!type) {
        os_block_dealloc(s->data);
        return ActEx__InvalidMIME;
    }
    if (!CreateWorkFolder(me)) {
        os_block_dealloc(s->data);
        return ActEx__No_Memory;
    }
    // The part of the URL after its last slash.
    ucs2_char name[FS_NAME_UNITS + 1];
    const ucs2_char* from = s->url;
    if (from) {
        // A path ending in "games/chess.jad" gives "chess.jad". One ending in a slash gives an
        // empty rest, for which "Unknown" is used below; a URL without a slash is taken whole.
        if (const ucs2_char* slash = ucs2_strrchr(from, '/')) from = slash + 1;
    }
    if (Empty(from)) ucs2_strcpy_ascii(name, "Unknown");
    else CopyInto(name, from, JAVA_DOWNLOAD_FILE_NAME_UNITS + 1);
    const fs_id file = CreateFile(me->download_folder, name, type, s->length, s->data);
    if (!file) return ActEx__No_Memory;
    if (type == FS_TYPE_JAD) {
        me->jad_file = file;
        return ActEx__Ok;
    }
    me->jar_file = file;
    return ActEx__JAR_Loaded;
}

// Starts an update from the installed suite's own JAD. Its table becomes jad_table, and the
// outcome says what can be fetched: a new JAD if the download URL is known, else the JAR directly,
// else nothing.
int java_download_deleg_Find_JAD_and_extract_data(java_download_delegApplication* me) {
    Trace("java_download_deleg_Find_JAD_and_extract_data");
    me->installed_suite_folder = me->start ? me->start->installed_folder : 0;
    me->installed_jad = me->installed_suite_folder ? OnlyJad(me->installed_suite_folder) : 0;
    // Created before the JAD is read; both results are judged together below, so a table is kept
    // only when there is a folder to load into.
    const bool folder = CreateWorkFolder(me);
    int status = JAM_STATUS_NO_FILE;
    JadAttributeTable* table =
        me->installed_jad ? jam_jad_create_attribute_table(me->installed_jad, 0, &status) : nullptr;
    if (table && status == JAM_STATUS_OK && folder) {
        jam_attribute_table_free(me->jad_table);
        me->jad_table = table;
        // The JAD is preferred to the JAR, since a fresh descriptor tells the version before the
        // archive is loaded.
        if (!Empty(Attr(table, JAM_ATTR_REFERENCE))) return ActEx__LoadJAD;
        const ucs2_char* jar = Attr(table, JAM_ATTR_JAR_URL);
        // The name "dummy.jar" is no place to load from and counts like a missing URL.
        if (!jar || EqualsAscii(jar, "dummy.jar")) return ActEx__No_URL;
        return ActEx__LoadJAR;
    }
    jam_attribute_table_free(table);
    // The folder is blamed only if a JAD was found. Without one the outcome is ActEx__InvalidJAD,
    // whether or not the folder could be made.
    if (!folder && me->installed_jad) return ActEx__No_Memory;
    return ActEx__InvalidJAD;
}

// ---- Settings check ----

void SetParam_SettValidDeleg(java_download_delegApplication* me) {
    Trace("SetParam_SettValidDeleg");
    // The block is kept in the instance and filled again by later checks; without memory it stays
    // null and only the flag below is reset.
    if (!me->SettValidDeleg_StartData) me->SettValidDeleg_StartData = static_cast<std::uint8_t*>(os_block_alloc(5));
    if (std::uint8_t* d = me->SettValidDeleg_StartData) {
        d[0] = 0xFF;
        d[1] = 0xFF;
        d[2] = 0xFF;
        d[3] = 0;
        d[4] = 1;
    }
    // Must be cleared before the validator starts, or the answer of an earlier check would count
    // as this one's.
    me->validator_answered = 0;
}

void java_download_deleg_Set_SettValid_Responsed(java_download_delegApplication* me) {
    Trace("java_download_deleg_Set_SettValid_Responsed");
    me->validator_answered = 1;
}

int java_download_deleg_Check_if_SettValid_Done(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_if_SettValid_Done");
    // ActEx__OK (1) and ActEx__Ok (4) are different outcomes. The settings operations return the
    // first, so the chart must compare with that one.
    return me->validator_answered ? ActEx__OK : ActEx__FAIL;
}

int java_download_deleg_SettValidDeleg_ExitInfo(java_download_delegApplication* me) {
    Trace("java_download_deleg_SettValidDeleg_ExitInfo");
    std::uint8_t* e = me->validator_exit;
    // The record is taken out of the instance before it is freed, so it is evaluated once; a
    // further call finds none and gives ActEx__FAIL.
    me->validator_exit = nullptr;
    int outcome = ActEx__FAIL;
    if (e) {
        // The note byte is looked at before the status, so an end request wins even when the
        // settings were found valid.
        if (e[3] == 1) outcome = ActEx__END;
        else if (e[2] == 1) outcome = ActEx__OK;
    }
    os_block_dealloc(e);
    return outcome;
}

// ---- Loading ----

int java_download_deleg_Find_JAD_URL_and_file_id(java_download_delegApplication* me) {
    Trace("java_download_deleg_Find_JAD_URL_and_file_id");
    // Copied because the table that holds the URL is moved aside or freed while request_url stays
    // in use.
    return FindLoadUrl(me, Copy(Attr(me->jad_table, JAM_ATTR_REFERENCE)), FS_TYPE_JAD, ".jad");
}

int java_download_deleg_Find_JAR_URL_and_file_id(java_download_delegApplication* me) {
    Trace("java_download_deleg_Find_JAR_URL_and_file_id");
    // An archive stored before (a received JAR loaded again) gives way to the
    // new one, so that the suite folder keeps one archive.
    if (me->jar_file) {
        fs_entry_delete(me->jar_file);
        me->jar_file = 0;
    }
    return FindLoadUrl(me, java_download_jar_url(me->jad_table), FS_TYPE_JAR, ".jar");
}

void Issue_HTTP_Load_Request(java_download_delegApplication* me) {
    Trace("Issue_HTTP_Load_Request");
    // Reset before anything is sent: until a response or an error arrives,
    // java_download_deleg_Check_for_completion must find no result and give ActEx__Back.
    me->load_result = JAVA_LOAD_NONE;
    ProgressText(me);
    bool sent = EnsureLoader(me);
    if (sent) {
        // Set for each load, as the loader may last have been used for the POST of the install
        // notification.
        ooc_send1(java_download_loader, JAVA_LOADER_SET_METHOD, ooc_ptr("GET"));
        sent = Open(me->request_url);
    }
    if (!sent) {
        // No loader to be had (a MIDlet's connection holds it) or nothing to
        // open: the load fails at once with the loader's general text.
        ErrorText(JAVA_LOADER_ERROR_DEFAULT_TEXT_ID);
        // No LOAD_DONE is sent on this path. The failure is there as soon as the function returns,
        // and java_download_deleg_Check_for_completion gives ActEx__FAIL for it.
        me->load_result = JAVA_LOAD_ERROR_TEXT;
    }
}

void java_download_deleg_Loader_Response(java_download_delegApplication* me, JavaLoaderResponse* response) {
    // Takes over `response`. One still held from before is freed, except when it is the same
    // block, which is about to be read.
    if (me->loader_response && me->loader_response != response) java_loader_response_free(me->loader_response);
    me->loader_response = response;
    Check_java_loader_response_and_save(me);
}

void Check_java_loader_response_and_save(java_download_delegApplication* me) {
    Trace("Check_java_loader_response_and_save");
    JavaLoaderResponse* r = me->loader_response;
    // Taken out of the instance first, because it is freed below and Free_download_memory would
    // otherwise free it again.
    me->loader_response = nullptr;
    if (!r) {
        me->load_result = JAVA_LOAD_FAILED;
    } else if (r->httpStatus < 400) {
        // A success without data counts as stored: the file created for the load simply stays
        // empty, and the check of the JAD or JAR judges it later.
        if (!r->body || r->bodyLength == 0) {
            Trace("Check_java_loader_resp: No data received.");
            me->load_result = JAVA_LOAD_STORED;
        } else {
            std::uint8_t* body = r->body;
            r->body = nullptr;  // the file services take the block
            me->load_result = me->loading_file && fs_file_write(me->loading_file, 0, 0, r->bodyLength, body) == FS_OK
                                  ? JAVA_LOAD_STORED
                                  : JAVA_LOAD_NOT_STORED;
            // Only when no write was tried is the block still ours.
            if (!me->loading_file) os_block_dealloc(body);
        }
    } else {
        Trace("Check_java_loader_resp: HTTP Error occured.");
        const std::uint16_t id = java_http_status_text_id(r->httpStatus);
        // The two kinds of failure lead to different outcomes: with a text ActEx__FAIL, whose
        // reason the note can show, without one ActEx__No_URL.
        if (id != JAVA_NO_TEXT_ID) {
            ErrorText(id);
            me->load_result = JAVA_LOAD_ERROR_TEXT;
        } else {
            me->load_result = JAVA_LOAD_FAILED;
        }
    }
    java_loader_response_free(r);
    // Reached on success and failure alike, since the chart waits for this message to go on with
    // the result set above.
    SendLoadDone(me);
}

namespace {

// The response of a file: URL read from the host's files; null when it
// cannot be read.
JavaLoaderResponse* LoadHostFile(const ucs2_char* url) {
    // Builds a response of the same form as the loader's, in the HTTP memory, so that the code
    // that stores and frees loaded responses can handle it unchanged. An empty file gives a
    // response with length 0, not null.
    RZ_HED_UrlResponse_t* file = RZ_HED_UjxLoaderClient_LoadFile(url);
    if (!file) return nullptr;
    JavaLoaderResponse* out = nullptr;
    RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(file);
    if (RZ_HED_UrlResponse_GetLoadStatus(file) == RZ_STAT_SUCCESS && body) {
        out = static_cast<JavaLoaderResponse*>(HTTP_Mem_Alloc(sizeof(JavaLoaderResponse)));
        if (out) {
            // Zeroed first, so that java_loader_response_free can be given the response when one
            // of its parts could not be allocated.
            std::memset(out, 0, sizeof *out);
            const std::uint32_t units = Length(url);
            out->url = static_cast<ucs2_char*>(HTTP_Mem_Alloc((units + 1) * sizeof(ucs2_char)));
            if (out->url) std::memcpy(out->url, url, (units + 1) * sizeof(ucs2_char));
            if (body->length) {
                out->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(body->length));
                if (out->body) std::memcpy(out->body, body->data, body->length);
            }
            out->bodyLength = out->body ? body->length : 0;
            // A file has no HTTP status; 200 leads Check_java_loader_response_and_save into its
            // success branch.
            out->httpStatus = 200;
            // A response lacking its URL or its data for want of memory is given up whole, since
            // with length 0 it would pass for an empty file.
            if ((units && !out->url) || (body->length && !out->body)) {
                java_loader_response_free(out);
                out = nullptr;
            }
        }
    }
    // Comes after the copying: the body was obtained from this object and is not used any more.
    RZ_Object_Delete(file);
    return out;
}

}  // namespace

void java_download_deleg_Loader_Error(java_download_delegApplication* me, const std::uint16_t* url, std::uint32_t code) {
    // Kept beyond this call: Decode_error picks its text by it, and java_download_notify_status
    // recognises a cancelled load by it.
    me->loader_error = code;
    // A file: URL reaches this point as a loader error and is read here instead, provided the
    // download itself came from a file. Other errors, and file: URLs that are not allowed, go on
    // to Decode_error.
    if (java_download_is_file_url(url)) {
        if (java_download_host_files_allowed(me)) {
            if (JavaLoaderResponse* r = LoadHostFile(url)) {
                // Answered as a load of the loader's would be.
                ooc_send(me, FILE_LOADER_RESP, 0, ooc_ptr(r), 0);
                return;
            }
            // A file that cannot be read ends the load without a text.
            me->load_result = JAVA_LOAD_FAILED;
            SendLoadDone(me);
            return;
        }
        Trace("Decode_error: file URL of a download from the network not read.");
    }
    Decode_error(me);
}

void Decode_error(java_download_delegApplication* me) {
    Trace("Decode_error");
    const std::uint16_t id = java_loader_error_text_id(me->loader_error);
    // Same rule as for HTTP errors: a code with a text gives the note something to show, one
    // without leaves only the bare failure. LOAD_DONE follows in both cases.
    if (id != JAVA_NO_TEXT_ID) {
        ErrorText(id);
        me->load_result = JAVA_LOAD_ERROR_TEXT;
    } else {
        me->load_result = JAVA_LOAD_FAILED;
    }
    SendLoadDone(me);
}

int java_download_deleg_Check_for_completion(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_for_completion");
    // With JAVA_LOAD_NONE the default applies, and ActEx__Back means that the load has no result
    // yet. ActEx__No_URL here stands for any failure without a text, not just a missing URL.
    switch (me->load_result) {
        case JAVA_LOAD_STORED: return ActEx__Ok;
        case JAVA_LOAD_ERROR_TEXT: return ActEx__FAIL;
        case JAVA_LOAD_NOT_STORED: return ActEx__No_Memory;
        case JAVA_LOAD_FAILED: return ActEx__No_URL;
        default: return ActEx__Back;
    }
}

void Cancel_HTTP_Load_Request(java_download_delegApplication* /*me*/) {
    Trace("Cancel_HTTP_Load_Request");
    // Only asks the running load to stop. The loader itself stays until
    // java_download_deleg_Check_URL_Loader_Created closes it.
    if (java_download_loader) ooc_send0(java_download_loader, JAVA_LOADER_CANCEL);
}

int java_download_deleg_Check_URL_Loader_Created(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_URL_Loader_Created");
    // ActEx__Ok means that there was no loader to close, ActEx__Exit below that a close has been
    // sent.
    if (!java_download_loader) return ActEx__Ok;
    void* loader = java_download_loader;
    // Cleared before the close is sent, so that code run by the message finds no loader and does
    // not use the one that is ending.
    java_download_loader = nullptr;
    me->loader_exists = 0;
    ooc_send1(loader, JAVA_LOADER_CLOSE, me->close_argument);
    return ActEx__Exit;
}

void Save_JAD_loaded(java_download_delegApplication* me) {
    Trace("Save_JAD_loaded");
    // Only now does the loaded file count as the JAD; while the load runs, it is known as
    // loading_file alone.
    me->jad_file = me->loading_file;
}

void Set_JAR_loaded(java_download_delegApplication* me) {
    Trace("Set_JAR_loaded");
    me->exit_record.jar_loaded = 1;
    // From here java_download_deleg_JAR_Validation checks this file, and deletes it if it fails.
    me->jar_file = me->loading_file;
}

// ---- JAD handling ----

void Save_Current_JAD_attribs(java_download_delegApplication* me) {
    Trace("Save_Current_JAD_attribs");
    jam_attribute_table_free(me->old_jad_table);
    // The table is moved, not copied: jad_table must become null, or
    // java_download_deleg_JAD_Validation would free the table still needed for the comparison. In
    // an update this has to come before that validation, which takes the download URL from the old
    // table.
    me->old_jad_table = me->jad_table;
    me->jad_table = nullptr;
}

void Free_Current_JAD_attrib_table(java_download_delegApplication* me) {
    Trace("Free_Current_JAD_attrib_table");
    // It is the table of the previous JAD that goes, despite the function's name; jad_table stays.
    jam_attribute_table_free(me->old_jad_table);
    me->old_jad_table = nullptr;
}

// Checks the size, puts the phone's own download URL into the file, parses the result and
// validates the attributes. The order matters: the table must be made after the file was changed,
// as the JAR and notify URLs are resolved against the URL it holds.
int java_download_deleg_JAD_Validation(java_download_delegApplication* me) {
    Trace("java_download_deleg_JAD_Validation");
    if (FileSize(me->jad_file) > JAM_JAD_BYTES_MAX) return ActEx__TooLarge;
    const pJavaDownloadStart* s = me->start;
    // The download URL the phone keeps with the suite. Only the phone writes
    // it: a value the descriptor or the manifest brings is taken out, so a
    // server cannot choose where a later update loads from.
    const ucs2_char* reference = nullptr;
    // Only content received as a JAD gives its URL. For a received JAR the start URL names the
    // archive, which is no place to fetch a descriptor from later, so no URL is added.
    if (s && s->kind == JAVA_DOWNLOAD_KIND_INSTALL) {
        if (s->mime && std::strcmp(s->mime, JAVA_DOWNLOAD_MIME_JAD) == 0 && !Empty(s->url)) {
            Trace("JAD_Validation: Append URL from browser to JAD.");
            reference = s->url;
        }
    } else if (!Empty(Attr(me->old_jad_table, JAM_ATTR_REFERENCE))) {
        Trace("JAD_Validation: Append URL from old JAD to JAD.");
        reference = Attr(me->old_jad_table, JAM_ATTR_REFERENCE);
    }
    // Removing comes before setting, so the file ends up with the phone's line alone, or with none
    // if there is no reference.
    int written = StripReference(me->jad_file);
    if (written == JAM_STATUS_OK && reference)
        written = jam_jad_set_attribute(FS_TYPE_JAD, me->jad_file, JAM_REFERENCE_ATTRIBUTE, reference);
    // A failed change means lack of memory only if the file is a proper JAD. Otherwise the code
    // goes on, and the parsing below finds the actual outcome.
    if (written != JAM_STATUS_OK && jam_file_type_check(me->jad_file, FS_TYPE_JAD) == JAM_STATUS_OK)
        return ActEx__No_Memory;
    int status = 0;
    JadAttributeTable* table = jam_jad_create_attribute_table(me->jad_file, 0, &status);
    if (!table || status != JAM_STATUS_OK) {
        jam_attribute_table_free(table);
        return status == JAM_STATUS_NO_FILE ? ActEx__No_Memory : ActEx__InvalidJAD;
    }
    // The earlier table is given up only after the new one has proved readable; on the failures
    // above it stays in place.
    jam_attribute_table_free(me->jad_table);
    me->jad_table = table;
    // The size was checked on the JAD as it came; the phone's own line does
    // not count against it.
    switch (jam_jad_validate(JAM_NO_SUITE, table)) {
        case JAM_JAD_VALID: return ActEx__Ok;
        case JAM_JAD_INCOMPLETE: return ActEx__MissingFieldsJAD;
        case JAM_JAD_JAR_TOO_BIG:
        case JAM_JAD_DATA_TOO_BIG: return ActEx__TooLarge;
        case JAM_JAD_NO_MEMORY: return ActEx__No_Memory;
        default: return ActEx__InvalidJAD;
    }
}

int java_download_deleg_Check_JADs_match(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_JADs_match");
    const JadAttributeTable* n = me->jad_table;
    const JadAttributeTable* o = me->old_jad_table;
    // A suite is the same when name and vendor agree. The tests for null are needed because Equal
    // takes two missing values as equal, which would match two descriptors that both lack a name.
    if (!n || !o || !Attr(n, JAM_ATTR_NAME) || !Attr(n, JAM_ATTR_VENDOR) ||
        !Equal(Attr(n, JAM_ATTR_NAME), Attr(o, JAM_ATTR_NAME)) ||
        !Equal(Attr(n, JAM_ATTR_VENDOR), Attr(o, JAM_ATTR_VENDOR)))
        return ActEx__FAIL;
    // A missing version counts as 0.0.0, so a descriptor that states a higher one is newer than a
    // descriptor without any.
    static const ucs2_char kZero[] = {'0', '.', '0', '.', '0', 0};
    const ucs2_char* old_version = Attr(o, JAM_ATTR_VERSION) ? Attr(o, JAM_ATTR_VERSION) : kZero;
    const ucs2_char* new_version = Attr(n, JAM_ATTR_VERSION) ? Attr(n, JAM_ATTR_VERSION) : kZero;
    // The data is carried over only to a truly newer version. An equal or older one still gives
    // ActEx__Ok: this function settles the identity, and
    // java_download_deleg_Check_latest_already_installed the version.
    if (jam_version_compare(new_version, old_version) > 0) {
        Trace("Check_JADs_match: Later version so copy RMS files if any.");
        CopyRecordStores(me->installed_suite_folder, me->download_folder);
    }
    ucs2_char* name = SuiteFolderName(n);
    RenameDownloadFolder(me, name);
    os_block_dealloc(name);
    return ActEx__Ok;
}

int java_download_deleg_Create_JAD_from_JAR(java_download_delegApplication* me) {
    Trace("java_download_deleg_Create_JAD_from_JAR");
    const ucs2_char* url = nullptr;
    if (me->start && me->start->kind == JAVA_DOWNLOAD_KIND_INSTALL) {
        Trace("Create_JAD_from_JAR: URL of the received content.");
        // The URL the archive was received from goes into the new JAD; in an update it is the one
        // the known JAD states.
        url = me->start->url;
    } else {
        Trace("Create_JAD_from_JAR: MIDlet-Jar-URL of the JAD.");
        url = Attr(me->jad_table, JAM_ATTR_JAR_URL);
    }
    fs_id jad = 0;
    switch (jam_jad_from_jar(me->jar_file, me->download_folder, url, &jad)) {
        // jad_file changes only when the JAD was made, so on failure the instance does not point
        // at a missing file.
        case JAM_JAD_MADE: me->jad_file = jad; return ActEx__Ok;
        case JAM_JAD_NOT_CREATED: return ActEx__No_Memory;
        default: return ActEx__InvalidJAR;
    }
}

// ---- Version checks and query texts ----

int java_download_deleg_Check_latest_already_installed(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_latest_already_installed");
    ucs2_char* name = SuiteFolderName(me->jad_table);
    RenameDownloadFolder(me, name);
    os_block_dealloc(name);
    static const ucs2_char kZero[] = {'0', '.', '0', '.', '0', 0};
    const ucs2_char* old_version = Attr(me->old_jad_table, JAM_ATTR_VERSION);
    const ucs2_char* new_version = Attr(me->jad_table, JAM_ATTR_VERSION);
    // Only a higher version goes on: 2.0.0 over 1.5.0 gives ActEx__Ok, while 1.5.0 over 1.5.0, or
    // both versions missing, ends as already installed.
    if (jam_version_compare(new_version ? new_version : kZero, old_version ? old_version : kZero) > 0)
        return ActEx__Ok;
    me->exit_record.already_latest = 1;
    return ActEx__Already_installed;
}

// Looks for a stored suite with the vendor and name of the new JAD and, if there is one, prepares
// the question that compares the versions. ActEx__Ok means that there is nothing to ask;
// ActEx__Current_Appl that the query's text is ready.
int java_download_deleg_check_already_installed_app(java_download_delegApplication* me) {
    Trace("java_download_deleg_check_already_installed_app");
    ucs2_char* name = SuiteFolderName(me->jad_table);
    fs_id found = 0;
    if (name) {
        const std::uint32_t folder_type = FS_TYPE_FOLDER;
        // Both tests must hold, so a file that happens to bear the suite's name is not taken for
        // its folder.
        const fs_criterion tests[2] = {{FS_CRIT_AND, FS_TEST_NAME, FS_CMP_EQUAL, name},
                                       {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &folder_type}};
        std::uint32_t count = 0;
        fs_id* ids = nullptr;
        if (fs_folder_list(FS_JAVA, 1, 2, tests, FS_SORT_STORED, nullptr, &count, &ids) == FS_OK && ids) {
            // Only a suite folder counts: a direct child of "applications" or
            // "games", never one of those folders themselves.
            for (std::uint32_t i = 0; i < count && !found; ++i) {
                const fs_id parent = ParentOf(ids[i]);
                if (parent == FS_APPLICATIONS || parent == FS_GAMES) found = ids[i];
            }
        }
        fs_free(ids);
    }
    RenameDownloadFolder(me, name);
    os_block_dealloc(name);
    if (!found) {
        Trace("Check_already_installed_app: No installed apps found.");
        return ActEx__Ok;
    }
    const fs_id jad = OnlyJad(found);
    // A folder without exactly one JAD is treated as no installed version, and
    // installed_suite_folder is left as it was.
    if (!jad) return ActEx__Ok;
    // Set before the version is read, so even if that fails below, Create_Check_Memory_Start
    // counts the record stores of this folder.
    me->installed_suite_folder = found;
    int status = 0;
    ucs2_char* installed = jam_jad_fetch_attribute(FS_TYPE_JAD, jad, "MIDlet-Version", 0, 0, &status);
    static const ucs2_char kZero[] = {'0', '.', '0', '.', '0', 0};
    // A missing version is no error and is compared as 0.0.0; on any other failure the question is
    // left out.
    if (status != JAM_STATUS_OK && status != JAM_STATUS_NO_ATTRIBUTE) {
        os_block_dealloc(installed);
        return ActEx__Ok;
    }
    const ucs2_char* old_version = installed ? installed : kZero;
    const ucs2_char* new_version = Attr(me->jad_table, JAM_ATTR_VERSION) ? Attr(me->jad_table, JAM_ATTR_VERSION) : kZero;
    const int order = jam_version_compare(new_version, old_version);
    // The text must be built before `installed` is freed, as old_version may point into that
    // block.
    CopyInto(me->text,
             text_format(TEXT_ID(order == 0 ? JAVA_DOWNLOAD_TXT_SAME_VERSION : JAVA_DOWNLOAD_TXT_OTHER_VERSION),
                         old_version, new_version),
             JAVA_DOWNLOAD_TEXT_UNITS);
    os_block_dealloc(installed);
    // Unlike in java_download_deleg_Check_JADs_match, an equal version takes the record stores
    // along too, since the user may choose to install it again. With 1.2.0 installed, 1.2.0 and
    // 1.3.0 get the data and 1.1.0 does not.
    if (order >= 0) {
        Trace("Check_Already_Installed: Later version so copy RMS files.");
        CopyRecordStores(found, me->download_folder);
    }
    // The question points at the shared text field, so that field must stay unchanged while the
    // query is shown.
    if (ConfqDelegQuestion* q = QueryBlock(me->pCurrent_version)) q->question = me->text;
    return ActEx__Current_Appl;
}

void Set_Conf_Query_For_Two(java_download_delegApplication* me) {
    Trace("Set_Conf_Query_For_Two");
    // Static because the query block keeps the pointer after this function has returned.
    static const ucs2_char kSpace[] = {' ', 0};
    // The same block that java_download_deleg_check_already_installed_app uses; here the labels
    // are set as well, the first one blank so that only "OK" is offered.
    if (ConfqDelegQuestion* q = QueryBlock(me->pCurrent_version)) {
        q->question = TEXT_ID(JAVA_DOWNLOAD_TXT_ALREADY_LATEST);
        q->first = kSpace;
        q->second = TEXT_ID(JAVA_DOWNLOAD_TXT_OK);
        q->reserved[1] = 2;
    }
}

void Check_JAR_to_load(java_download_delegApplication* me) {
    Trace("Check_JAR_to_load");
    const JadAttributeTable* t = me->jad_table;
    // Sized for what the question can show: 15 characters of the name and 5 of the version, so
    // "1.10.12" appears as "1.10.".
    ucs2_char name[16], version[6];
    CopyInto(name, Attr(t, JAM_ATTR_NAME), sizeof name / sizeof name[0]);
    CopyInto(version, Attr(t, JAM_ATTR_VERSION), sizeof version / sizeof version[0]);
    const long size = Decimal(Attr(t, JAM_ATTR_JAR_SIZE));
    // A missing or negative size is shown as 0 instead of turning into a huge unsigned number.
    const std::uint32_t kb = jam_bytes_to_kb(size > 0 ? static_cast<std::uint32_t>(size) : 0);
    const ucs2_char* vendor = Attr(t, JAM_ATTR_VENDOR);
    static const ucs2_char kNone[] = {0};
    CopyInto(me->text, text_format(TEXT_ID(JAVA_DOWNLOAD_TXT_NEW_APP), name, version, kb, vendor ? vendor : kNone),
             JAVA_DOWNLOAD_TEXT_UNITS);
    if (ConfqDelegQuestion* q = QueryBlock(me->pDownload_app)) q->question = me->text;
}

void Create_Run_Confirm(java_download_delegApplication* me) {
    Trace("Create_Run_Confirm");
    // in_games is set by java_download_deleg_Check_Save_Exit_Reason, so the question can be chosen
    // only after the suite has been stored.
    if (ConfqDelegQuestion* q = QueryBlock(me->pConfirm_run))
        q->question = TEXT_ID(me->in_games ? JAVA_DOWNLOAD_TXT_RUN_GAME : JAVA_DOWNLOAD_TXT_RUN_APP);
}

int java_download_deleg_Decode_Conf_Query_Exit(java_download_delegApplication* me) {
    Trace("java_download_deleg_Decode_Conf_Query_Exit");
    // The queries keep the default labels: "OK" on key A (2), "Back" on key
    // B (1).
    if (me->query_answer == CONFQ_KEY_A || me->query_answer == 6) return ActEx__Ok;
    if (me->query_answer == CONFQ_KEY_B) return ActEx__Back;
    // Any other end of the query, not just a refusal by key B, leaves the download.
    return ActEx__Exit;
}

// ---- Memory, JAR and storing ----

void Create_Check_Memory_Start(java_download_delegApplication* me) {
    Trace("Create_Check_Memory_Start");
    // Cleared before the request goes out, so that java_download_deleg_Check_If_Installer_Done
    // does not take an earlier answer for the new one.
    me->installer_answered = 0;
    const JadAttributeTable* t = me->jad_table;
    long jar = Decimal(Attr(t, JAM_ATTR_JAR_SIZE));
    long data = Decimal(Attr(t, JAM_ATTR_DATA_SIZE));
    // A negative value would become a huge number in the unsigned sum.
    if (jar < 0) jar = 0;
    if (data < 0) data = 0;
    std::uint32_t stores = 0;
    if (me->installed_suite_folder) {
        Trace("Check_Memory_Start: Old application so check RMS size.");
        stores = RecordStoreBytes(me->installed_suite_folder);
    }
    // The larger of the two, not their sum, because the existing record stores take up the data
    // space the suite asks for. With a JAD of 1000 bytes, a JAR of 40000, a data size of 8000 and
    // stores of 12000, the request is for 53000 bytes; with stores of 5000 it is 49000.
    const std::uint32_t extra = static_cast<std::uint32_t>(data) > stores ? static_cast<std::uint32_t>(data) : stores;
    me->installer_request.w[0] = me->download_folder;
    me->installer_request.w[1] = FileSize(me->jad_file) + static_cast<std::uint32_t>(jar) + extra;
    // Mode 1 goes with the memory check; Save_application uses 0 for storing.
    me->installer_request.w[2] = 1;
}

void java_download_deleg_Set_Installer_Responsed(java_download_delegApplication* me) {
    Trace("java_download_deleg_Set_Installer_Responsed");
    me->installer_answered = 1;
}

int java_download_deleg_Check_If_Installer_Done(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_If_Installer_Done");
    // ActEx__FAIL only says that the installer has not answered yet, not that it failed.
    return me->installer_answered ? ActEx__Ok : ActEx__FAIL;
}

int java_download_deleg_Check_Installer_check_exit(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_Installer_check_exit");
    // The second word decides; the detail in the third is read only when the check did not
    // succeed.
    if (me->installer_result.w[1] == 3) return ActEx__Ok;
    switch (me->installer_result.w[2]) {
        case 4: return ActEx__Exit;
        case 1: return ActEx__Back;
        case 2: return ActEx__No_Memory;
        default: return ActEx__FAIL;
    }
}

int java_download_deleg_Check_Already_Have_JAR(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_Already_Have_JAR");
    ProgressText(me);
    // ActEx__Ok sends the chart on to load the JAR. That includes an archive already received when
    // the JAD asks for a notification; java_download_deleg_Find_JAR_URL_and_file_id then deletes
    // the old file first.
    if (!me->jar_file || !Empty(Attr(me->jad_table, JAM_ATTR_INSTALL_NOTIFY))) return ActEx__Ok;
    if (java_download_loader) return ActEx__JAR_Loaded;
    if (EnsureLoader(me)) {
        ooc_send1(java_download_loader, JAVA_LOADER_SET_METHOD, ooc_ptr("GET"));
        Open(Attr(me->jad_table, JAM_ATTR_JAR_URL));
    }
    return ActEx__JAR_Loaded;
}

int java_download_deleg_JAR_Validation(java_download_delegApplication* me) {
    Trace("java_download_deleg_JAR_Validation");
    // A missing file is passed as JAM_NO_SUITE, the validator's value for none, since the
    // instance's 0 is its own convention.
    const int r = jam_jar_validate(me->jad_file ? me->jad_file : JAM_NO_SUITE, me->jar_file ? me->jar_file : JAM_NO_SUITE,
                                   me->jad_table);
    if (r == JAM_JAR_VALID) return ActEx__Ok;
    Trace("JAR_Validation: JAR validation failed.");
    if (me->jar_file) fs_entry_delete(me->jar_file);
    // The id must go with the file, or later steps would use a deleted entry.
    me->jar_file = 0;
    // Kept for the notification, where java_download_notify_status turns it into 904, 905 or 906.
    // A wrong profile counts as "other" there, though the chart gets an outcome of its own for it.
    me->jar_failure = r == JAM_JAR_SIZE_MISMATCH ? JAVA_JAR_FAILURE_SIZE
                      : r == JAM_JAR_MISMATCH    ? JAVA_JAR_FAILURE_ATTRIBUTE
                                                 : JAVA_JAR_FAILURE_OTHER;
    return r == JAM_JAR_WRONG_PROFILE ? ActEx__Not_Supported : ActEx__InvalidJAR;
}

void Save_application(java_download_delegApplication* me) {
    Trace("Save_application");
    me->installer_answered = 0;
    me->installer_request.w[0] = me->download_folder;
    me->installer_request.w[1] = 0;
    me->installer_request.w[2] = 0;
}

int java_download_deleg_Check_Save_Exit_Reason(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_Save_Exit_Reason");
    const std::uint32_t outcome = me->installer_result.w[1];
    // 0 and 1 are the two successful outcomes, 1 meaning "games"; anything else is reported as
    // lack of memory, with the work folder left for Free_download_memory.
    if (outcome != 0 && outcome != 1) return ActEx__No_Memory;
    me->exit_record.installed = 1;
    me->in_games = outcome == 1 ? 1 : 0;
    me->installed_folder = me->installer_result.w[0];
    // The installer has copied the work folder into "applications" or
    // "games"; what is left of it in the temporary memory goes now (it would
    // fill that memory and keep its name from the next download of the
    // suite). A folder the installer took over itself stays.
    if (me->download_folder && me->download_folder != FS_NO_FILE && me->download_folder != me->installed_folder)
        fs_entry_delete(me->download_folder);
    // Cleared even when the folder was not deleted: Free_download_memory deletes whatever is named
    // here, which would be the installed suite if the installer took the folder over.
    me->download_folder = 0;
    return ActEx__Ok;
}

// ---- Reporting and running ----

int java_download_notify_status(const java_download_delegApplication* me, std::uint32_t load_result) {
    // A rejected JAR is tested first, because its load did succeed and the load result alone would
    // not show the failure.
    switch (me->jar_failure) {
        case JAVA_JAR_FAILURE_SIZE: return 904;
        case JAVA_JAR_FAILURE_ATTRIBUTE: return 905;
        case JAVA_JAR_FAILURE_OTHER: return 906;
        default: break;
    }
    // A load that never completed, or one that ended cancelled: the user
    // stopped it.
    if (load_result == JAVA_LOAD_NONE ||
        (load_result == JAVA_LOAD_FAILED && me->loader_error == JAVA_LOADER_RESULT_CANCELLED))
        return 902;
    // A JAR that could not be fetched (an HTTP error such as 404, or a
    // loader error) is a JAR that failed its check for want of an archive,
    // not a phone short of memory: it gets the line of any other failed JAR.
    if (load_result == JAVA_LOAD_ERROR_TEXT || load_result == JAVA_LOAD_FAILED) return 906;
    // The load went well or its body could not be stored: 900 if the installer has stored the
    // suite, else 901.
    return me->exit_record.installed ? 900 : 901;
}

int java_download_deleg_post_load_status(java_download_delegApplication* me) {
    Trace("java_download_deleg_post_load_status");
    ucs2_char* target = java_download_notify_target(me->jad_table);
    if (!target) return ActEx__No_URL;
    // The field also serves the POST, so the result of the download is saved before it is reset,
    // and passed to java_download_notify_status as an argument.
    const std::uint32_t taken = me->load_result;
    me->load_result = JAVA_LOAD_NONE;
    const char* line = jam_install_notify_line(java_download_notify_status(me, taken));
    if (!EnsureLoader(me)) {
        os_block_dealloc(target);
        // The outcome is still ActEx__Ok: a notification that cannot be sent shows as a load that
        // has already failed, and does not undo the installation.
        me->load_result = JAVA_LOAD_FAILED;
        return ActEx__Ok;
    }
    ooc_send1(java_download_loader, JAVA_LOADER_SET_METHOD, ooc_ptr("POST"));
    ooc_send2(java_download_loader, JAVA_LOADER_ADD_HEADER, ooc_ptr("Content-Type"), ooc_ptr("text/plain"));
    ooc_send2(java_download_loader, JAVA_LOADER_WRITE, ooc_ptr(line), std::strlen(line));
    // The open comes last, once method, header and body are set. `target` is already a block of
    // its own and is handed over without another copy.
    if (ooc_send1(java_download_loader, JAVA_LOADER_OPEN, ooc_ptr(target)) == 0) me->load_result = JAVA_LOAD_FAILED;
    return ActEx__Ok;
}

void Run_application(java_download_delegApplication* me) {
    Trace("Run_application");
    // Needs the folder that java_download_deleg_Check_Save_Exit_Reason took from the installer's
    // result, so it is valid only after a successful store.
    me->launch.folder = me->installed_folder;
}

int java_download_deleg_Check_launcher_response(java_download_delegApplication* me) {
    Trace("java_download_deleg_Check_launcher_response");
    // Only the low byte of the value is compared. A launcher that left no data counts as a normal
    // end.
    if (me->launcher_exit && static_cast<std::uint8_t>(me->launcher_exit->value) == JAVA_LAUNCHER_EXIT_END_KEY)
        return ActEx__Exit;
    return ActEx__Ok;
}

int java_download_deleg_Decode_Note_Exit_Reason(java_download_delegApplication* me) {
    Trace("java_download_deleg_Decode_Note_Exit_Reason");
    return me->note_reason == 1 ? ActEx__Exit : ActEx__Ok;
}

// ---- Ending ----

int java_download_deleg_Set_Exit_Reason_for_END(java_download_delegApplication* me) {
    Trace("java_download_deleg_Set_Exit_Reason_for_END");
    me->exit_record.reason = JAVA_DOWNLOAD_EXIT_ENDED;
    return ActEx__Ok;
}

// Releases what belongs to one download and resets each field, so a second call finds nothing to
// do. The loader and the query blocks are not touched here;
// java_download_deleg_Check_URL_Loader_Created closes the loader.
void Free_download_memory(java_download_delegApplication* me) {
    Trace("Free_download_memory");
    if (me->jad_table) Trace("Check_url_loader_created: Free JAD attribute table.");
    jam_attribute_table_free(me->jad_table);
    me->jad_table = nullptr;
    jam_attribute_table_free(me->old_jad_table);
    me->old_jad_table = nullptr;
    os_block_dealloc(me->request_url);
    me->request_url = nullptr;
    if (me->loader_response) java_loader_response_free(me->loader_response);
    me->loader_response = nullptr;
    // Still set only if the download was not stored, for instance because it failed or was
    // declined; after a store the field is 0 and the suite stays.
    if (me->download_folder != 0 && me->download_folder != FS_NO_FILE) {
        Trace("Check_url_loader_created: Delete RAM folder.");
        fs_entry_delete(me->download_folder);
    }
    me->download_folder = 0;
}
