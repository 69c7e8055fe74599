// The Java installer delegate.
//
// One request per instance: the request check decides between completing
// and preparing; preparing either ends at once (the suite fits, or an
// error) or walks the user through the make-room question, the selection
// list of installed suites, their details and the delete question. Where a
// confirmation answer leads (make-room or delete question) is kept on the
// state stack. Every run ends through the finishing timer, whose expiry
// reports to the owner and kills the instance.
#include "java_installer_deleg.h"

#include <cstring>

#include "confq_deleg.h"
#include "mslist_deleg.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_frame.h"
#include "fs.h"
#include "jam_attr_text.h"
#include "jam_jad.h"
#include "jam_jadjar.h"
#include "java_jad_utils.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "ucs2.h"
#include "user_setting.h"

namespace {

constexpr const char* kPrefix = "java_installer_deleg";
// The prefix is joined to the format by literal concatenation, so the first argument has to be a
// string literal; a pointer to a format does not compile.
#define INST_TRACE(...) SimDebugPrintf("java_installer_deleg:|" __VA_ARGS__)

// ---- Texts ----
enum : std::uint16_t {
    TXT_LIST_TITLE_LIMIT = 748,
    TXT_LIST_TITLE_MEMORY = 749,
    TXT_NO_VENDOR = 760,
    TXT_DETAILS_APPLICATION = 774,
    TXT_DELETE_SEVERAL = 776,
    TXT_DELETE_ONE_FULL = 777,
    TXT_DELETE_ONE_MEMORY = 778,
    TXT_DETAILS_GAME = 779,
    TXT_MAKE_ROOM_MEMORY = 781,
    TXT_MAKE_ROOM_FULL = 782,
    TXT_LIST_KEY = 2731,
    TXT_VIEWER_KEY = 2765,
};

// Request check codes.
enum : int {
    CHECK_ERROR = 2,
    CHECK_NO_JAD = 11,
    CHECK_COMPLETE = 12,
    CHECK_PREPARE = 13,
};

// Where a confirmation answer leads.
enum : std::uint16_t {
    // Ask pushes one of these before it opens the query and Confirmed pops it, so the same two
    // keys can lead to different steps depending on which question was asked.
    RP_MAKE_ROOM = 1,
    RP_DELETE = 2,
};

constexpr std::uint8_t kTimerUser = 1;
constexpr std::uint8_t kTimerFinishing = 4;
constexpr std::uint16_t kViewerFlags = 8;

// Shown in the details when the candidate has no JAD or its version attribute cannot be fetched.
const ucs2_char kNoVersion[] = {'0', '.', '0', '.', '0', 0};

// ---- The instance ----

struct Installer {
    PanelApp base;
    // Holds at most one entry in practice: Ask pushes when a query opens and Confirmed pops before
    // it goes on to a step that may ask again.
    SM_StateStackN<5> stack;
    void* owner;
    void* query;   // the confirmation query while it is open
    void* list;    // the selection list while it is open
    void* viewer;  // the text viewer while it is open
    // Allocated once by StartChoosing and reused for each reopening of the list, with only focus,
    // mask and title renewed. Its items point at the strings in names, so the two have to live
    // equally long.
    MSLIST_REQUEST* list_block;
    ConfqDelegQuestion* query_block;
    text_viewer_help_req* viewer_block;
    std::uint32_t current;         // the list item last acted on
    std::uint32_t mask;            // the selection of the last list answer
    std::uint8_t kind;             // the kind of the last list answer
    std::uint32_t candidate_count;
    // The folder at its suite limit, or JAVA_INSTALL_NO_FOLDER. With both folders full it is the
    // target, so comparing it with target tells whether the new suite has a place.
    fs_id full_folder;
    fs_id older_copy;
    fs_id jad;
    fs_id target;
    // Kept in the instance because the owner gets a pointer to it when the finishing timer
    // expires, long after the step that set it has returned.
    JavaInstallResult result;
    fs_id new_folder;
    fs_id delete_id;
    fs_id* candidates;
    // The full shortfall worked out by CheckSpace; it stays fixed while the user chooses. Zero
    // means that only the folder limit stands in the way.
    std::uint32_t bytes_needed;
    // The part of bytes_needed that the marked suites do not yet cover. It drives the list's title
    // and changes with each marking and unmarking.
    std::uint32_t bytes_missing;
    // The owner's record, kept by pointer and not copied. It is read again when the marker is
    // written, several dialogs later, so the owner has to keep it valid until the report.
    const JavaInstallRequest* request;
    ucs2_char* suite_key;
    ucs2_char* question;
    ucs2_char** names;
    MSLIST_RESULT list_answer;     // a copy of the list's last result (the record is the list's)
    std::uint32_t* marker_ids;
    std::uint16_t selected_count;
    std::uint16_t marker_index;
    std::uint8_t use_categories;
    std::uint8_t confirmation_answer;
    std::uint8_t viewer_answer;
    std::uint32_t timer;
    std::uint8_t timer_state;
    // The one event the instance is ready for. Each handler returns at once when it finds another
    // value, so late or repeated answers have no effect. It is set before the message that may
    // bring the answer.
    std::uint8_t awaited;
    std::uint8_t registered;
    ucs2_char* title;        // the list's title while it is shown
    ucs2_char* viewer_text;  // the viewer's body while it is shown
};

// Set before construction and cleared by Kill, so it also covers the time in which g_live is still
// null. Create tests this flag; the views for tests use g_live.
bool g_exists = false;
Installer* g_live = nullptr;

Installer* I(void* o) { return static_cast<Installer*>(o); }

void Trace(const char* name) { java_sm_trace(kPrefix, name); }

bool IsSuiteFolder(fs_id parent) { return parent == FS_APPLICATIONS || parent == FS_GAMES; }

// The entry record of an entry; false when it cannot be read.
bool EntryOf(fs_id id, fs_entry* out) {
    void* block = nullptr;
    std::uint32_t size = 0;
    // The size is checked before the copy, since a record shorter than fs_entry would make memcpy
    // read past its end.
    const bool ok = fs_record_read(id, FS_RECORD_ENTRY, &block, &size) == FS_OK && block && size >= sizeof(fs_entry);
    if (ok) std::memcpy(out, block, sizeof *out);
    fs_free(block);
    return ok;
}

// A folder directly in "applications" or "games": the only entries the
// installer deletes or counts as an installed suite.
bool InstalledSuite(fs_id id) {
    // The id is tested first so that "no file" never reaches the file system. A folder deeper in
    // the tree fails the parent test even when its type is right.
    fs_entry e{};
    return id != FS_NO_FILE && EntryOf(id, &e) && e.type == FS_TYPE_FOLDER && IsSuiteFolder(e.parent);
}

// The first entry of `type` directly in the folder; the listing's result.
std::uint8_t FirstOfType(fs_id folder, std::uint32_t type, fs_id* found) {
    const fs_criterion test{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    const std::uint8_t r = fs_folder_list(folder, 0, 1, &test, FS_SORT_STORED, nullptr, &count, &ids);
    *found = r == FS_OK && ids && count > 0 ? ids[0] : FS_NO_FILE;
    // The first id has been copied out by now, so the listing can go. An empty folder gives FS_OK
    // with FS_NO_FILE, which callers must tell apart from a failed listing.
    fs_free(ids);
    return r;
}

// Clears *ok on failure and never sets it, so a caller can start with true, add up several folders
// and test the flag once at the end. The returned size means nothing when the flag is false.
std::uint32_t TreeSize(fs_id folder, bool* ok) {
    std::uint32_t bytes = 0;
    if (fs_tree_size_get(folder, 1, &bytes) != FS_OK) *ok = false;
    return bytes;
}

// ---- Finishing ----

void FreeNames(Installer* d) {
    if (!d->names) return;
    // Walks all slots and not just candidate_count, as the array may be only partly filled when a
    // name could not be fetched. That works because StartChoosing allocates it zeroed.
    for (std::uint32_t i = 0; i < JAVA_INSTALL_CANDIDATES_MAX; ++i) java_text_free(d->names[i]);
    SM_Free(d->names);
}

// Stores the result and frees the working data, but leaves the report to the timer. The report is
// followed by Kill, which frees the instance, and the callers here are still running inside one of
// its event handlers.
void Finish(Installer* d, std::uint32_t folder, std::uint32_t outcome, std::uint32_t detail) {
    Trace("Finishing");
    d->result = JavaInstallResult{folder, outcome, detail};
    SM_Free(d->candidates);
    FreeNames(d);
    java_text_free(d->suite_key);
    SM_Free(d->list_block);
    java_text_free(d->title);
    // From here on, answers from dialogs are ignored, and TimerExpired accepts its event only in
    // this state.
    d->awaited = JAVA_INSTALL_AWAIT_FINISHING;
    // A second Finish before the expiry replaces the result but does not start the timer again, so
    // there is still one report.
    if (d->timer_state != kTimerFinishing) {
        if (d->timer) CM_Timer_Start(d->timer, 0);
        d->timer_state = kTimerFinishing;
    }
}

// Covers each outcome without a new folder. That includes the successful JAVA_INSTALL_PREPARED,
// since preparing installs nothing yet.
void Fail(Installer* d, std::uint32_t outcome, std::uint32_t detail) { Finish(d, JAVA_INSTALL_NO_FOLDER, outcome, detail); }
void PrepareFailed(Installer* d) { Fail(d, JAVA_INSTALL_NOT_PREPARED, JAVA_INSTALL_DETAIL_ERROR); }

// ---- The marker ----

// The ids of the candidates selected in `selection`, in list order.
std::uint16_t SelectedIds(const Installer* d, std::uint32_t selection, std::uint32_t* ids) {
    std::uint16_t n = 0;
    for (std::uint32_t i = 0; i < d->candidate_count && i < JAVA_INSTALL_CANDIDATES_MAX; ++i)
        if (selection & (1u << i)) ids[n++] = d->candidates[i];
    return n;
}

// Records the decisions of preparing (target, older copy, suites to delete) as a file in the
// request's folder. Complete reads them back in a later run with another instance, so nothing is
// deleted at this point.
bool WriteMarker(Installer* d, std::uint32_t selection) {
    std::uint32_t ids[JAVA_INSTALL_CANDIDATES_MAX] = {};
    // No candidates exist when the suite fits without making room; the marker then carries an
    // empty list.
    const std::uint16_t n = d->candidates ? SelectedIds(d, selection, ids) : 0;
    d->selected_count = n;
    std::uint32_t units = 0;
    std::uint16_t* text = java_marker_text(d->target, d->older_copy, ids, n, &units);
    if (!text) return false;
    auto* entry = static_cast<fs_entry*>(os_block_alloc(sizeof(fs_entry)));
    if (!entry) {
        // The text has not been handed to fs_file_create yet, so it is released here.
        os_block_dealloc(text);
        return false;
    }
    std::memset(entry, 0, sizeof *entry);
    // Widens each character to a 16-bit unit. The memset above has already supplied the zeros
    // after the name, which Complete relies on when it compares the whole field.
    for (unsigned i = 0; JAVA_MARKER_NAME[i]; ++i) entry->name[i] = static_cast<std::uint8_t>(JAVA_MARKER_NAME[i]);
    entry->type = JAVA_MARKER_FILE_TYPE;
    // The size is in bytes and java_marker_text counts 16-bit units: 30 units make 60 bytes.
    entry->size = units * 2;
    fs_id made = FS_NO_FILE;
    const std::uint8_t r = fs_file_create(&made, d->request->folder, entry, units * 2, text);
    if (r != FS_OK) INST_TRACE("ERROR: FMAN creating the marker in folder id %#x failed (%d)\n", d->request->folder, r);
    return r == FS_OK;
}

// The marker has to be written before Fail, because Finish frees the candidates that the selection
// refers to.
void MarkerAndEnd(Installer* d, std::uint32_t selection) {
    if (WriteMarker(d, selection)) Fail(d, JAVA_INSTALL_PREPARED, JAVA_INSTALL_DETAIL_NONE);
    else PrepareFailed(d);
}

// ---- Completing ----

void Complete(Installer* d) {
    // Carries out what the marker says: deletes the chosen suites and the older copy, then copies
    // the request's folder into the target. Target and older copy come from the marker; they are
    // not worked out again.
    Trace("Complete");
    const auto failed = [d] { Fail(d, JAVA_INSTALL_FAILED, JAVA_INSTALL_DETAIL_ERROR); };
    fs_id marker = FS_NO_FILE;
    if (FirstOfType(d->request->folder, JAVA_MARKER_FILE_TYPE, &marker) != FS_OK || marker == FS_NO_FILE)
        return failed();
    fs_entry e{};
    if (!EntryOf(marker, &e)) return failed();
    std::uint16_t name[FS_NAME_UNITS + 1] = {};
    for (unsigned i = 0; JAVA_MARKER_NAME[i]; ++i) name[i] = static_cast<std::uint8_t>(JAVA_MARKER_NAME[i]);
    // Compares the full name field including the zeros after the name, so a longer name that
    // merely starts the same does not match.
    if (std::memcmp(name, e.name, sizeof e.name) != 0) return failed();
    void* data = nullptr;
    std::uint32_t size = 0;
    if (fs_entry_info_get(marker, &size, &data) != FS_OK) {
        fs_free(data);
        return failed();
    }
    JavaMarker m{};
    // The parser counts 16-bit units, so the byte size is halved; an odd last byte is dropped.
    const bool parsed = java_marker_parse(static_cast<const std::uint16_t*>(data), size / 2, &m);
    fs_free(data);
    // A marker is a file: only what preparing can have written is acted on.
    if (!parsed || (m.target != FS_APPLICATIONS && m.target != FS_GAMES)) {
        INST_TRACE("ERROR: the marker in folder id %#x does not read\n", d->request->folder);
        // The ids may have been allocated even though the marker is rejected for its target, and
        // they are not yet in the instance, where Kill would free them.
        if (m.ids) os_block_dealloc(m.ids);
        return failed();
    }
    d->target = m.target;
    d->older_copy = m.older_copy;
    d->marker_ids = m.ids;
    d->selected_count = m.count;
    // The marker goes before the folder is copied, otherwise the installed suite would contain it.
    if (fs_entry_delete(marker) != FS_OK) return failed();
    // Only the fourth byte varies: 1 for games, 0 for applications. The header is written to the
    // JAD in the request's folder, ahead of the copy, so that the installed suite has it too.
    const std::uint8_t header[JAVA_HEADER_BYTES] = {1, 0, 1, static_cast<std::uint8_t>(d->target == FS_GAMES ? 1 : 0),
                                                    0xFF, 0, 0, 0};
    java_header_write(d->jad, header);
    // The ids come from a file and the file system may have changed since preparing, so each one
    // is tested again before it is deleted. An id that no longer names an installed suite is
    // passed over and the run continues.
    for (d->marker_index = 0; d->marker_index < d->selected_count; ++d->marker_index) {
        d->delete_id = d->marker_ids[d->marker_index];
        if (d->delete_id == JAVA_INSTALL_NO_FOLDER) continue;
        if (!InstalledSuite(d->delete_id)) {
            INST_TRACE("ERROR: marker id %#x is no installed suite: kept\n", d->delete_id);
            continue;
        }
        fs_entry_delete(d->delete_id);
    }
    SM_Free(d->marker_ids);
    // The older copy gets the same test as the marked ids. It is deleted before the copy below,
    // because CheckSpace counted its size as available room.
    if (d->older_copy != JAVA_INSTALL_NO_FOLDER && InstalledSuite(d->older_copy)) {
        d->delete_id = d->older_copy;
        fs_entry_delete(d->older_copy);
    }
    fs_id made = FS_NO_FILE;
    if (fs_entry_copy(d->request->folder, &made, d->target) != FS_OK) return failed();
    d->new_folder = made;
    // The outcome tells the owner which of the two folders received the suite; the folder id is
    // that of the new copy.
    Finish(d, made, d->target == FS_GAMES ? JAVA_INSTALL_IN_GAMES : JAVA_INSTALL_IN_APPLICATIONS,
           JAVA_INSTALL_DETAIL_NONE);
}

// ---- Preparing ----

// The first installed copy of the suite: a folder directly in
// "applications" or "games" named like the suite key (a suite whose key
// names a fixed folder has none there).
bool FindOlderCopy(Installer* d) {
    // The criterion points at suite_key, so CheckRequest must have built the key before this runs.
    const fs_criterion test{FS_CRIT_AND, FS_TEST_NAME, FS_CMP_EQUAL, d->suite_key};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    const std::uint8_t r = fs_folder_list(FS_JAVA, 1, 1, &test, FS_SORT_STORED, nullptr, &count, &ids);
    if (r != FS_OK) {
        fs_free(ids);
        INST_TRACE("ERROR: FMAN searching the java folder failed (%d)\n", r);
        return false;
    }
    d->older_copy = JAVA_INSTALL_NO_FOLDER;
    for (std::uint32_t i = 0; ids && i < count; ++i) {
        // The request's own folder can bear the same name and must not be taken for the older
        // copy. InstalledSuite drops matches that lie elsewhere below the java folder.
        if (ids[i] == d->request->folder || !InstalledSuite(ids[i])) continue;
        d->older_copy = ids[i];
        break;
    }
    fs_free(ids);
    return true;
}

// Applications is the default: it holds when categories are off, when the JAD names no category
// and for each category other than "Game", compared without regard to case. A fetch that fails for
// another reason is an error and not a default.
bool ChooseTarget(Installer* d) {
    d->target = FS_APPLICATIONS;
    if (!d->use_categories) return true;
    int st = 0;
    ucs2_char* category = jam_jad_fetch_attribute(JAM_FILE_JAD, d->jad, "Velto-MIDlet-Category", 0, 0, &st);
    if (!category) {
        if (st == JAM_STATUS_NO_ATTRIBUTE) return true;
        INST_TRACE("ERROR: Java parser fetching the category of jad id %#x failed (%d)\n", d->jad, st);
        return false;
    }
    static const ucs2_char kGame[] = {'G', 'a', 'm', 'e', 0};
    if (jam_wcsicmp(category, kGame) == 0) d->target = FS_GAMES;
    os_block_dealloc(category);
    return true;
}

// Owns the ids of one listing and frees them when it goes out of scope, which covers the early
// returns in CheckSpace. A copy would free the same ids twice, so CheckSpace refers to the lists
// by reference.
struct SuiteList {
    fs_id* ids = nullptr;
    std::uint32_t count = 0;
    ~SuiteList() { fs_free(ids); }
    bool Remove(fs_id id) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (ids[i] != id) continue;
            // Closes the gap and keeps the order. Removing 8 from {7, 8, 9} finds i = 1 and moves
            // 3 - 1 - 1 = 1 id, leaving {7, 9} with count 2.
            std::memmove(ids + i, ids + i + 1, (count - i - 1) * sizeof(fs_id));
            --count;
            return true;
        }
        return false;
    }
};

bool ListSuites(fs_id folder, SuiteList* out) {
    const std::uint32_t type = FS_TYPE_FOLDER;
    const fs_criterion test{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    // Asks for the order by falling size, which the merged candidates and so the user's list take
    // over.
    const std::uint8_t r = fs_folder_list(folder, 0, 1, &test, FS_SORT_SIZE_DOWN, nullptr, &out->count, &out->ids);
    if (r != FS_OK) INST_TRACE("ERROR: FMAN listing folder id %#x failed (%d)\n", folder, r);
    return r == FS_OK;
}

}  // namespace

// Appends the second list to the first and cuts the result at JAVA_INSTALL_CANDIDATES_MAX. The
// first list has precedence: with a maximum of 4, {1, 2, 3} and {4, 5} would give {1, 2, 3, 4}.
// The output needs room for the maximum.
std::uint32_t java_installer_merge_lists(const std::uint32_t* first, std::uint32_t first_count,
                                         const std::uint32_t* second, std::uint32_t second_count,
                                         std::uint32_t* out) {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < first_count && n < JAVA_INSTALL_CANDIDATES_MAX; ++i) out[n++] = first[i];
    for (std::uint32_t i = 0; i < second_count && n < JAVA_INSTALL_CANDIDATES_MAX; ++i) out[n++] = second[i];
    return n;
}

namespace {

// The answers of CheckSpace: stop with an error, write the marker straight away, or let the user
// choose what to delete. Candidates are allocated only on the way to choose.
enum class Space { error, fits, choose };

Space CheckSpace(Installer* d) {
    // Without categories the games list stays empty, so it can neither count as full nor supply
    // candidates.
    SuiteList apps, games;
    if (!ListSuites(FS_APPLICATIONS, &apps)) return Space::error;
    if (d->use_categories && !ListSuites(FS_GAMES, &games)) return Space::error;
    // The older copy will be replaced by the new suite, so it takes no place in its folder and is
    // not offered for deletion.
    if (d->older_copy != JAVA_INSTALL_NO_FOLDER && !apps.Remove(d->older_copy)) games.Remove(d->older_copy);
    const bool apps_full = apps.count >= JAVA_INSTALL_SUITES_PER_FOLDER;
    const bool games_full = games.count >= JAVA_INSTALL_SUITES_PER_FOLDER;
    d->full_folder = apps_full && games_full ? d->target
                     : apps_full             ? FS_APPLICATIONS
                     : games_full            ? FS_GAMES
                                             : JAVA_INSTALL_NO_FOLDER;
    std::uint32_t free_bytes = 0, quota = 0;
    if (fs_drive_free_get(FS_DRIVE_FLASH, &free_bytes) != FS_OK) return Space::error;
    if (fs_quota_left_get(FS_JAVA, &quota) != FS_OK) return Space::error;
    // Added in 64 bits, as the sum of two 32-bit values and the older copy's size can exceed 32
    // bits.
    std::uint64_t available = std::uint64_t{free_bytes} + quota;
    if (d->older_copy != JAVA_INSTALL_NO_FOLDER) {
        bool ok = true;
        available += TreeSize(d->older_copy, &ok);
        if (!ok) return Space::error;
    }
    const std::uint64_t needed = d->request->bytes_needed;
    // The shortfall, or 0 when there is enough. With 300000 bytes needed and 250000 available both
    // fields become 50000; with 200000 needed they become 0. The comparison comes first because
    // the subtraction is unsigned.
    d->bytes_needed = d->bytes_missing = needed < available ? 0 : static_cast<std::uint32_t>(needed - available);
    const SuiteList& own = d->target == FS_GAMES ? games : apps;
    const SuiteList& other = d->target == FS_GAMES ? apps : games;
    d->candidate_count = own.count;
    // The limit itself is allowed, as a full folder is a normal case to resolve; only a count
    // above it is an error.
    if (d->candidate_count > JAVA_INSTALL_SUITES_PER_FOLDER) {
        INST_TRACE("ERROR: %u suites in folder id %#x\n", d->candidate_count, d->target);
        return Space::error;
    }
    // Both conditions must hold: enough bytes, and a place in the target folder. A full folder
    // that is not the target does not matter.
    if (d->bytes_needed == 0 && d->target != d->full_folder) {
        d->selected_count = 0;
        return Space::fits;
    }
    d->candidates = static_cast<fs_id*>(SM_ZeroedAlloc(JAVA_INSTALL_CANDIDATES_MAX * sizeof(fs_id)));
    if (!d->candidates) return Space::error;
    // When memory is short, deleting from either folder helps, so both are offered with the
    // target's own suites first. When only the folder limit is reached, a suite from the other
    // folder would free no place, so it is left out.
    d->candidate_count = d->bytes_needed ? java_installer_merge_lists(own.ids, own.count, other.ids, other.count,
                                                                      d->candidates)
                                         : java_installer_merge_lists(own.ids, own.count, nullptr, 0, d->candidates);
    return Space::choose;
}

// ---- Dialogs ----

void Ask(Installer* d, const ucs2_char* question, std::uint16_t point) {
    ConfqDelegQuestion* q = SM_Alloc(&d->query_block);
    d->query = q ? confq_delegApplication_create(0, d) : nullptr;
    if (!d->query) {
        SM_Free(d->query_block);
        java_text_free(d->question);
        return PrepareFailed(d);
    }
    std::memset(q, 0, sizeof *q);
    q->question = question;
    // The return point and the awaited state are both in place before the question is sent, so
    // Confirmed finds them even if the answer comes from inside the send.
    SM_StatePush(d->stack.stack(), point);
    d->awaited = JAVA_INSTALL_AWAIT_CONFIRMATION;
    ooc_send1(d->query, CONFQ_DELEG_QUESTION, ooc_ptr(q));
}

// The list's title: the missing kB, or the folder limit alone.
bool RenewTitle(Installer* d) {
    java_text_free(d->title);
    if (d->bytes_missing == 0 && d->full_folder != JAVA_INSTALL_NO_FOLDER) {
        d->list_block->title = TEXT_ID(TXT_LIST_TITLE_LIMIT);
        return true;
    }
    // The formatted text is copied because text_format reuses its buffer, while the list needs its
    // title for as long as it is open.
    d->title = java_text_copy(text_format(TEXT_ID(TXT_LIST_TITLE_MEMORY), jam_bytes_to_kb(d->bytes_missing)));
    d->list_block->title = d->title;
    return d->title != nullptr;
}

// Used for the first opening and for each return to the list. It expects list_block to be filled
// and its title to be current, and puts the focus back on the item last acted on.
void OpenList(Installer* d) {
    d->list = mslist_delegApplication_create(0, d);
    if (!d->list) return PrepareFailed(d);
    d->list_block->focus = d->current;
    d->awaited = JAVA_INSTALL_AWAIT_LIST;
    ooc_send1(d->list, MSLIST_START, ooc_ptr(d->list_block));
}

// The display name of a candidate: its JAD's "MIDlet-Name", or the
// folder's default name when it has no JAD.
ucs2_char* CandidateName(fs_id folder) {
    fs_id jad = FS_NO_FILE;
    // A failed listing gives null, which ends the preparation; a folder without a JAD is no error
    // and gets the default name.
    if (FirstOfType(folder, FS_TYPE_JAD, &jad) != FS_OK) return nullptr;
    if (jad == FS_NO_FILE) return jam_suite_default_name(folder);
    int st = 0;
    ucs2_char* name = jam_jad_fetch_attribute(JAM_FILE_JAD, jad, "MIDlet-Name", 0, 0, &st);
    if (!name) INST_TRACE("ERROR: Java parser fetching midlet name in jad id %#x failed (%d)\n", jad, st);
    return name;
}

void StartChoosing(Installer* d) {
    Trace("Choosing");
    // Zeroed so that FreeNames can run over all slots if a name below cannot be fetched.
    d->names = static_cast<ucs2_char**>(SM_ZeroedAlloc(JAVA_INSTALL_CANDIDATES_MAX * sizeof(ucs2_char*)));
    if (!d->names) return PrepareFailed(d);
    for (std::uint32_t i = 0; i < d->candidate_count; ++i) {
        d->names[i] = CandidateName(d->candidates[i]);
        if (!d->names[i]) return PrepareFailed(d);
    }
    MSLIST_REQUEST* b = SM_Alloc(&d->list_block);
    if (!b) return PrepareFailed(d);
    std::memset(b, 0, sizeof *b);
    b->focus = 0;
    b->count = d->candidate_count;
    b->mask = 0;
    b->options = MSLIST_OPTION_SINGLE_CHOICE;
    // The items borrow the strings in names; these are freed in Finish or Kill and not between two
    // openings of the list.
    for (std::uint32_t i = 0; i < d->candidate_count; ++i) b->items[i] = d->names[i];
    b->prompt = nullptr;
    b->changed_label = TEXT_ID(TXT_LIST_KEY);
    d->current = 0;
    if (!RenewTitle(d)) return PrepareFailed(d);
    OpenList(d);
}

// The details of the candidate at the current index in the text viewer.
void ShowDetails(Installer* d) {
    // Relies on ListAnswered having checked the index against candidate_count.
    const fs_id folder = d->candidates[d->current];
    bool ok = true;
    const std::uint32_t bytes = TreeSize(folder, &ok);
    fs_entry e{};
    if (!ok || !EntryOf(folder, &e)) return PrepareFailed(d);
    fs_id jad = FS_NO_FILE;
    if (FirstOfType(folder, FS_TYPE_JAD, &jad) != FS_OK) return PrepareFailed(d);
    int st = 0;
    ucs2_char* version = jad != FS_NO_FILE ? jam_jad_fetch_attribute(JAM_FILE_JAD, jad, "MIDlet-Version", 0, 0, &st)
                                           : nullptr;
    ucs2_char* vendor = jad != FS_NO_FILE ? jam_jad_fetch_attribute(JAM_FILE_JAD, jad, "MIDlet-Vendor", 0, 0, &st)
                                          : nullptr;
    ucs2_char* confirm =
        jad != FS_NO_FILE ? jam_jad_fetch_attribute(JAM_FILE_JAD, jad, "MIDlet-Delete-Confirm", 0, 0, &st) : nullptr;
    const ucs2_char* shown_vendor = vendor ? vendor : text_get(TEXT_ID(TXT_NO_VENDOR), text_current_language);
    ucs2_char* vendor_copy = vendor ? nullptr : java_text_copy(shown_vendor);  // text_format's buffer is shared
    const std::uint16_t format = e.parent == FS_GAMES ? TXT_DETAILS_GAME : TXT_DETAILS_APPLICATION;
    const ucs2_char* details = text_format(TEXT_ID(format), version ? version : kNoVersion, jam_bytes_to_kb(bytes),
                                           vendor ? vendor : vendor_copy);
    const std::uint32_t n = ucs2_strlen(details);
    // Two line feeds and the suite's own delete text follow the details. With 40 units of details
    // and 10 of delete text, extra is 12 and 53 units are allocated: the delete text starts at 42
    // and the final zero is at 52.
    const std::uint32_t extra = confirm ? 2 + ucs2_strlen(confirm) : 0;
    java_text_free(d->viewer_text);
    d->viewer_text = static_cast<ucs2_char*>(os_block_alloc((n + extra + 1) * sizeof(ucs2_char)));
    if (d->viewer_text) {
        std::memcpy(d->viewer_text, details, n * sizeof(ucs2_char));
        if (confirm) {
            d->viewer_text[n] = '\n';
            d->viewer_text[n + 1] = '\n';
            std::memcpy(d->viewer_text + n + 2, confirm, (extra - 2) * sizeof(ucs2_char));
        }
        d->viewer_text[n + extra] = 0;
    }
    // The attribute strings have been worked into viewer_text by now. They are freed before the
    // allocation is tested so that the failure path releases them as well.
    java_text_free(version);
    java_text_free(vendor);
    java_text_free(vendor_copy);
    java_text_free(confirm);
    if (!d->viewer_text) return PrepareFailed(d);
    text_viewer_help_req* r = SM_Alloc(&d->viewer_block);
    d->viewer = r ? text_viewer_delegApplication_create(0, d) : nullptr;
    if (!d->viewer) {
        SM_Free(d->viewer_block);
        java_text_free(d->viewer_text);
        return PrepareFailed(d);
    }
    std::memset(r, 0, sizeof *r);
    // Prompt and text are borrowed from the instance, so names and viewer_text must outlast the
    // viewer; ViewerAnswered frees the text only after the answer.
    r->prompt = d->names[d->current];
    r->soft_key_a = TEXT_ID(TXT_VIEWER_KEY);
    r->text = d->viewer_text;
    r->flags = kViewerFlags;
    d->awaited = JAVA_INSTALL_AWAIT_VIEWER;
    ooc_send1(d->viewer, TEXT_VIEWER_HELP_REQ, ooc_ptr(r));
}

unsigned Count(std::uint32_t mask) {
    unsigned n = 0;
    // Each round clears the lowest set bit: 1011 becomes 1010, then 1000, then 0, which gives 3.
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

// The marked items plus the one whose details were just accepted. With mask 1 and current 2 the
// result is 5 (binary 101). The mask itself is left alone, so going back from the delete question
// does not keep the item.
std::uint32_t Selection(const Installer* d) { return d->mask | (1u << d->current); }

// The viewer's select: enough chosen, or the item marked and the list again.
void Selected(Installer* d) {
    const std::uint32_t selection = Selection(d);
    // Only the folder limit is in the way, so a single deletion is enough and no sizes need adding
    // up.
    if (d->bytes_needed == 0) {
        d->selected_count = 1;
        return Ask(d, TEXT_ID(TXT_DELETE_ONE_FULL), RP_DELETE);
    }
    // Added up afresh from all selected suites on each call, in 64 bits, so no running total has
    // to be kept in step with marking and unmarking.
    std::uint64_t total = 0;
    bool ok = true;
    for (std::uint32_t i = 0; i < d->candidate_count; ++i)
        if (selection & (1u << i)) total += TreeSize(d->candidates[i], &ok);
    if (!ok) return PrepareFailed(d);
    d->selected_count = static_cast<std::uint16_t>(Count(selection));
    if (total > d->bytes_needed) {
        const ucs2_char* q;
        if (d->selected_count > 1) {
            java_text_free(d->question);
            d->question = java_text_copy(text_format(TEXT_ID(TXT_DELETE_SEVERAL), static_cast<std::uint32_t>(d->selected_count)));
            if (!d->question) return PrepareFailed(d);
            q = d->question;
        } else {
            q = TEXT_ID(d->full_folder != JAVA_INSTALL_NO_FOLDER ? TXT_DELETE_ONE_FULL : TXT_DELETE_ONE_MEMORY);
        }
        return Ask(d, q, RP_DELETE);
    }
    // The total is not above bytes_needed here, so this cannot go below zero. With 50000 needed
    // and 30000 selected, 20000 are still missing and the list's title says so.
    d->bytes_missing = static_cast<std::uint32_t>(d->bytes_needed - total);
    // This is where the accepted item becomes marked: the reopened list starts with the new mask
    // and hands it back in its next answer, which sets d->mask.
    d->list_block->mask = selection;
    if (!RenewTitle(d)) return PrepareFailed(d);
    OpenList(d);
}

// Choosing an item that is already marked unmarks it. Its size goes back on the missing bytes, for
// example 20000 + 30000 = 50000, and the list opens again without a question.
void Deselect(Installer* d) {
    bool ok = true;
    const std::uint32_t bytes = TreeSize(d->candidates[d->current], &ok);
    if (!ok) return PrepareFailed(d);
    d->mask &= ~(1u << d->current);
    d->list_block->mask = d->mask;
    d->bytes_missing += bytes;
    if (!RenewTitle(d)) return PrepareFailed(d);
    OpenList(d);
}

void Prepare(Installer* d) {
    Trace("Prepare");
    std::uint8_t setting = 0;
    // Categories count as off unless the setting can be read and is exactly 1.
    d->use_categories = user_setting_get(JAVA_INSTALL_CATEGORY_SETTING, 0, &setting) == 0 && setting == 1;
    // The order matters: ChooseTarget needs use_categories, and CheckSpace needs both the older
    // copy and the target.
    if (!FindOlderCopy(d) || !ChooseTarget(d)) return PrepareFailed(d);
    switch (CheckSpace(d)) {
        case Space::error: return PrepareFailed(d);
        case Space::fits: return MarkerAndEnd(d, 0);
        case Space::choose:
            // A shortage of memory has precedence in the wording, even when the folder is full as
            // well.
            Ask(d, TEXT_ID(d->bytes_needed ? TXT_MAKE_ROOM_MEMORY : TXT_MAKE_ROOM_FULL), RP_MAKE_ROOM);
            break;
    }
}

// ---- The request ----

int CheckRequest(Installer* d) {
    const fs_id folder = d->request->folder;
    const std::uint8_t r = FirstOfType(folder, FS_TYPE_JAD, &d->jad);
    if (r != FS_OK) {
        INST_TRACE("ERROR: FMAN searching for JADs in folder id %#x failed (%d)\n", folder, r);
        return CHECK_ERROR;
    }
    if (d->jad == FS_NO_FILE) return CHECK_NO_JAD;
    int st = 0;
    JadAttributeTable* t = jam_jad_create_attribute_table(d->jad, 0, &st);
    if (!t || st != JAM_STATUS_OK) {
        // A table can be returned together with a bad status and still has to be freed.
        if (t) jam_attribute_table_free(t);
        INST_TRACE("ERROR: Java parser creating attribute table for jad id %#x failed (%d)\n", d->jad, st);
        return CHECK_ERROR;
    }
    // A JAD without a name or a vendor is treated like a missing JAD, since no suite key can be
    // formed from it.
    int code = CHECK_NO_JAD;
    if (t->value[JAM_ATTR_NAME] && t->value[JAM_ATTR_VENDOR]) {
        d->suite_key = jam_name_concat(t->value[JAM_ATTR_VENDOR], t->value[JAM_ATTR_NAME]);
        code = !d->suite_key                                  ? CHECK_ERROR
               : d->request->mode == JAVA_INSTALL_MODE_COMPLETE ? CHECK_COMPLETE
               : d->request->mode == JAVA_INSTALL_MODE_PREPARE  ? CHECK_PREPARE
                                                                : CHECK_ERROR;
    }
    // Freed only after the key has been built from its strings; the key is a string of its own and
    // belongs to the instance.
    jam_attribute_table_free(t);
    return code;
}

void Run(Installer* d) {
    // The mode decides which failure the owner hears: NOT_PREPARED for preparing, FAILED for
    // completing and for an unknown mode.
    const bool preparing = d->request->mode == JAVA_INSTALL_MODE_PREPARE;
    switch (CheckRequest(d)) {
        case CHECK_COMPLETE: return Complete(d);
        case CHECK_PREPARE: return Prepare(d);
        case CHECK_NO_JAD:
            if (preparing) return Fail(d, JAVA_INSTALL_NOT_PREPARED, JAVA_INSTALL_DETAIL_NO_JAD);
            if (d->request->mode == JAVA_INSTALL_MODE_COMPLETE)
                return Fail(d, JAVA_INSTALL_FAILED, JAVA_INSTALL_DETAIL_NO_JAD);
            return Fail(d, JAVA_INSTALL_FAILED, JAVA_INSTALL_DETAIL_ERROR);
        default:
            return Fail(d, preparing ? JAVA_INSTALL_NOT_PREPARED : JAVA_INSTALL_FAILED, JAVA_INSTALL_DETAIL_ERROR);
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&java_installer_delegApplication_Class, o, id, a1, a2, a3);
    Installer* d = I(o);
    d->stack = SM_StateStackN<5>{};
    d->registered = CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0) != 0;
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t* const kNoSubscriptions[] = {kNone, nullptr};
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    d->full_folder = d->older_copy = d->jad = d->new_folder = d->delete_id = JAVA_INSTALL_NO_FOLDER;
    d->target = FS_APPLICATIONS;
    d->timer = CM_Timer_Create(CM_TIMER_ONESHOT, kTimerUser, o);
    d->timer_state = 0;
    CM_ComMgr_SetReady(o);
    // Until this is set, Request turns a start away.
    d->awaited = JAVA_INSTALL_AWAIT_REQUEST;
    return ooc_ptr(o);
}

OocWord Request(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Installer* d = I(o);
    const auto* r = ooc_as<const JavaInstallRequest>(a1);
    // A second start is refused, because the state leaves JAVA_INSTALL_AWAIT_REQUEST with the
    // first one and does not return to it.
    if (d->awaited != JAVA_INSTALL_AWAIT_REQUEST || !r) return 0;
    Trace("JAVA_INSTALLER_START");
    // Only the pointer is kept; later events read the record through it.
    d->request = r;
    d->awaited = JAVA_INSTALL_AWAIT_NONE;
    INST_TRACE("request: folder id %#x, %u bytes, mode %u\n", r->folder, r->bytes_needed, r->mode);
    Run(d);
    return 1;
}

OocWord Confirmed(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Installer* d = I(o);
    if (d->awaited != JAVA_INSTALL_AWAIT_CONFIRMATION) return 0;
    Trace("CONF_QUERY_EXIT");
    if (void* query = d->query) {
        d->query = nullptr;
        ooc_send0(query, DLG_TERMINATE);  // closed by its starter from inside the answer
    }
    SM_Free(d->query_block);
    // Freed after the query has been told to end, since the query's text may be this string.
    java_text_free(d->question);
    d->confirmation_answer = static_cast<std::uint8_t>(a1);
    d->awaited = JAVA_INSTALL_AWAIT_NONE;
    const std::uint16_t from = SM_StatePop(d->stack.stack());
    // The questions keep the default labels: "OK" on key A, "Back" on key B.
    switch (d->confirmation_answer) {
        case CONFQ_KEY_A:
            // The comma runs the step and returns 0 as the handler's result, because the steps
            // themselves return nothing.
            if (from == RP_MAKE_ROOM) return StartChoosing(d), 0;
            if (from == RP_DELETE) return MarkerAndEnd(d, Selection(d)), 0;
            return PrepareFailed(d), 0;
        case CONFQ_KEY_B:
            // Back on the make-room question ends the run as declined, while Back on the delete
            // question returns to the list with its earlier marks.
            if (from == RP_MAKE_ROOM) return Fail(d, JAVA_INSTALL_NOT_PREPARED, JAVA_INSTALL_DETAIL_DECLINED), 0;
            if (from == RP_DELETE) return OpenList(d), 0;
            return PrepareFailed(d), 0;
        default: Fail(d, JAVA_INSTALL_NOT_PREPARED, JAVA_INSTALL_DETAIL_NO_ANSWER); return 0;
    }
}

OocWord ListAnswered(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Installer* d = I(o);
    const auto* answer = ooc_as<const MSLIST_RESULT>(a1);
    if (d->awaited != JAVA_INSTALL_AWAIT_LIST) return 0;
    Trace("MSLIST_EXIT");
    d->list = nullptr;
    d->awaited = JAVA_INSTALL_AWAIT_NONE;
    if (!answer) return PrepareFailed(d), 0;
    // The record is valid only during this event: a copy is kept.
    d->list_answer = *answer;
    d->kind = answer->result;
    const std::uint32_t index = answer->focus;
    const std::uint32_t mask = answer->mask;
    switch (d->kind) {
        case MSLIST_RESULT_CHOSEN:
            // Checked before the index is used to shift a bit and to reach into candidates and
            // names.
            if (index >= d->candidate_count) return PrepareFailed(d), 0;
            d->current = index;
            d->mask = mask;
            // The mask still shows the state before this choice: a set bit means the item was
            // marked and is now to be unmarked, a clear bit leads to its details first.
            if (mask & (1u << index)) return Deselect(d), 0;
            return ShowDetails(d), 0;
        case MSLIST_RESULT_ACCEPTED:
        // Leaving the list without choosing an item counts as declining, whereas a cancelled list
        // is reported as no answer.
        case MSLIST_RESULT_UNCHANGED: return Fail(d, JAVA_INSTALL_NOT_PREPARED, JAVA_INSTALL_DETAIL_DECLINED), 0;
        case MSLIST_RESULT_CANCELLED: return Fail(d, JAVA_INSTALL_NOT_PREPARED, JAVA_INSTALL_DETAIL_NO_ANSWER), 0;
        default: return PrepareFailed(d), 0;
    }
}

OocWord ViewerAnswered(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Installer* d = I(o);
    if (d->awaited != JAVA_INSTALL_AWAIT_VIEWER) return 0;
    Trace("TEXT_VIEWER_RESP");
    d->viewer = nullptr;
    SM_Free(d->viewer_block);
    java_text_free(d->viewer_text);
    d->viewer_answer = static_cast<std::uint8_t>(a1);
    d->awaited = JAVA_INSTALL_AWAIT_NONE;
    switch (d->viewer_answer) {
        case TV_RESULT_ACCEPTED: Selected(d); break;
        // Returns to the list without marking the item; list_block still has the mask from before.
        case TV_RESULT_254: OpenList(d); break;
        default: Fail(d, JAVA_INSTALL_NOT_PREPARED, JAVA_INSTALL_DETAIL_NO_ANSWER); break;
    }
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Installer* d = I(o);
    // Lets through only the expiry that Finish asked for.
    if (d->timer_state != kTimerFinishing || d->awaited != JAVA_INSTALL_AWAIT_FINISHING) return 0;
    Trace("Report");
    d->timer_state = 0;
    d->awaited = JAVA_INSTALL_AWAIT_NONE;
    INST_TRACE("result: folder id %#x, outcome %u, detail %u\n", d->result.folder, d->result.outcome,
               d->result.detail);
    // The pointer leads into the instance, which the next statement destroys, so the owner has to
    // take what it needs during this event.
    if (d->owner) ooc_send1(d->owner, INSTALLER_DELEG_EXIT, ooc_ptr(&d->result));
    // Frees the instance: nothing after this may touch d.
    ooc_send0(d, JAVA_DELEG_KILL);
    return 0;
}

// A dialog ended on the installer's behalf answers no one.
void Detach(void* dialog) {
    if (dialog) DialogFrame_Of(dialog)->caller = nullptr;
}

// Killed while a dialog is open: the dialog is closed without an answer.
OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Installer* d = I(o);
    Trace("Kill");
    // Cleared first so that nothing done during the teardown can report to the owner.
    d->owner = nullptr;
    if (void* query = d->query) {
        d->query = nullptr;
        ooc_send0(query, DLG_TERMINATE);
    }
    if (void* list = d->list) {
        d->list = nullptr;
        ooc_send0(list, DLG_TERMINATE);
    }
    if (void* viewer = d->viewer) {
        d->viewer = nullptr;
        Detach(viewer);
        ooc_send0(viewer, DLG_TERMINATE);
    }
    if (d->timer) CM_Timer_Delete(d->timer);
    d->timer = 0;
    SM_Free(d->candidates);
    FreeNames(d);
    java_text_free(d->suite_key);
    java_text_free(d->question);
    java_text_free(d->title);
    java_text_free(d->viewer_text);
    SM_Free(d->list_block);
    SM_Free(d->query_block);
    SM_Free(d->viewer_block);
    SM_Free(d->marker_ids);
    if (d->registered) CM_ComMgr_Unregister(o);
    d->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    if (g_live == d) g_live = nullptr;
    // Allows the next Create. It is cleared just before the memory is released, after dialogs,
    // timer and registration are gone.
    g_exists = false;
    os_block_dealloc(o);
    return 0;
}

// Adds nothing of its own and hands the message to the base class.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&java_installer_delegApplication_Class, o, id, a1, a2, a3);
}

// Pairs each event with its handler and ends with the null entry. The dialog answers and the timer
// arrive here as events, which is what joins the steps above into one run.
const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {CONFQ_DELEG_ANSWER, Confirmed},
    {TEXT_VIEWER_RESP, ViewerAnswered},
    {MSLIST_ANSWER, ListAnswered},
    {JAVA_INSTALLER_START, Request},
    {CM_TIMER_EXPIRY, TimerExpired},
    {JAVA_DELEG_KILL, Kill},
    {OOC_CONSTRUCT, Construct},
    {0, nullptr},
};

}  // namespace

const OocClass java_installer_delegApplication_Class = {&java_installer_delegApplication_Class,
                                                        &PanelApp_Class,
                                                        kEvents,
                                                        8,
                                                        sizeof(Installer),
                                                        "java_installer_delegApplication"};

// Returns null while an instance exists or when memory or construction fails; in the last case
// flag and memory are both given back, so a later call can succeed.
void* java_installer_delegApplication_Create(OocWord object, void* owner) {
    if (g_exists) return nullptr;
    auto* memory = java_deleg_alloc<Installer>(owner);
    if (!memory) return nullptr;
    // Set before construction so that a second Create made during it would be refused.
    g_exists = true;
    void* d = ooc_new(&java_installer_delegApplication_Class, memory, object, 0);
    if (!d) {
        g_exists = false;
        os_block_dealloc(memory);
        return nullptr;
    }
    g_live = I(d);
    return d;
}

// The result without an instance is the same as for an instance that is busy between two events,
// so it does not prove that none exists.
std::uint8_t java_installer_deleg_awaited() { return g_live ? g_live->awaited : JAVA_INSTALL_AWAIT_NONE; }

// The text belongs to the instance and is freed when the viewer answers, so the pointer should not
// be kept.
const std::uint16_t* java_installer_deleg_viewer_text() { return g_live ? g_live->viewer_text : nullptr; }
