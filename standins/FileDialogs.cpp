// Stand-in until the file management applications land: see FileDialogs.h.
#include "FileDialogs.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "MO_base.h"
#include "mms_present.h"
#include "os_mem.h"

namespace {

// One layout serves the three kinds of dialog; cls tells them apart. Make fills it by hand in a
// phone memory block, and Free gives that block back.
struct Dialog {
    const OocClass* cls;
    void* owner;
    void* block;  // the selection's start block, freed at its end
    // Set by the first start. Later starts are not recorded, and a test's answer is refused until
    // it is set.
    bool started;
};

// Guards the answer queues and the recorded starts. It is not held while a report is sent, because
// the owner may start another dialog from inside the report, and that start takes the lock again.
std::mutex g_lock;
std::atomic<bool> g_busy{false};
std::atomic<unsigned> g_live{0};
std::deque<std::uint32_t> g_save_queue;
std::deque<std::pair<std::uint32_t, std::uint32_t>> g_select_queue;
std::vector<FileSaveSeen> g_save_starts;
std::vector<FileSelectSeen> g_select_starts;
// The newest dialog of its kind, set at creation and cleared when that dialog is freed. The test's
// answer functions reach only this one.
std::atomic<Dialog*> g_save_running{nullptr};
std::atomic<Dialog*> g_select_running{nullptr};
std::deque<std::uint32_t> g_details_queue;
std::vector<FileDetailsSeen> g_details_requests;
std::atomic<Dialog*> g_details_running{nullptr};

void* Owner(Dialog* d) { return d->owner; }

void Free(Dialog* d) {
    // The comparison matters when several dialogs of a kind live: freeing an older one must not
    // clear the pointer to a newer one.
    if (g_save_running == d) g_save_running = nullptr;
    if (g_select_running == d) g_select_running = nullptr;
    if (g_details_running == d) g_details_running = nullptr;
    if (d->block) os_block_dealloc(d->block);
    os_block_dealloc(d);
    g_live.fetch_sub(1);
}

// The two reports, the dialog freed first: the owner may do anything.
void Report(Dialog* d, std::uint16_t event, std::uint32_t code, OocWord value, std::uint32_t last) {
    // The owner is copied out because d is gone after Free. A save answered with code 1 then sends
    // 0x8091 with 1 and 0x8091 with 5; only the first report carries the value.
    void* owner = Owner(d);
    Free(d);
    if (!owner) return;
    ooc_send(owner, event, code, value, 0);
    ooc_send(owner, event, last, 0, 0);
}

// The details dialog's reports: the code unless it is the end, then the
// end, the dialog freed first (a media object being deleted goes on with
// its deletion at the end).
void ReportDetails(Dialog* d, std::uint32_t code) {
    void* owner = Owner(d);
    Free(d);
    if (!owner) return;
    // A queued 0 is itself the end code, so it is sent once and not twice.
    if (code != FILE_DETAILS_ENDED) ooc_send(owner, FILE_DETAILS_DELEG_REPORT, code, 0, 0);
    ooc_send(owner, FILE_DETAILS_DELEG_REPORT, FILE_DETAILS_ENDED, 0, 0);
}

// ---- The file save dialog ----

void TakeSource(const CM_SourceId& id, FileSaveSeen* seen) {
    if (id.category != CM_SOURCE_PARKED) return;
    CM_Source* s = CM_Source_Create(&id);
    if (!s) return;
    seen->source_taken = true;
    const std::uint32_t length = CM_Source_GetLength(s);
    // Content of unknown length or above 1 MiB (1 << 20 bytes) is not copied: data stays empty
    // although source_taken is true.
    if (length != CM_SOURCE_UNKNOWN && length <= (1u << 20)) {
        seen->data.resize(length);
        // The buffer is cut to the number of bytes actually read; an empty source is not read at
        // all.
        seen->data.resize(length ? CM_Source_Read(s, seen->data.data(), length) : 0);
    }
    ooc_send0(s, OOC_DELETE);
}

// Records the start and, if a code is queued, ends the dialog within this same call. Otherwise the
// dialog lives on until file_save_standin_answer.
OocWord SaveStart(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<Dialog*>(o);
    if (d->started) return 0;
    d->started = true;
    FileSaveSeen seen;
    if (const auto* b = ooc_as<const MmsFileSaveBlock>(a1)) {
        seen.content = b->content;
        seen.kind = b->kind;
        seen.has_name = b->name != nullptr;
        // The name is copied, so the record does not depend on the starter's block afterwards; a
        // null name leaves has_name false and the text empty.
        for (const ucs2_char* p = b->name; p && *p; ++p) seen.name += static_cast<char16_t>(*p);
        seen.media_type = b->media_type;
        std::memcpy(seen.flags, b->flags, sizeof seen.flags);
        TakeSource(b->content, &seen);
    }
    bool answer = false;
    std::uint32_t code = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_save_starts.push_back(std::move(seen));
        if (!g_save_queue.empty()) {
            code = g_save_queue.front();
            g_save_queue.pop_front();
            answer = true;
        }
    }
    // Report frees d, so nothing may touch the dialog after this line. The code was taken from the
    // queue under the lock, which is released by now.
    if (answer) Report(d, FILE_SAVE_DELEG_REPORT, code, 0, FILE_SAVE_ENDED);
    return 0;
}

const OocEvent kSaveEvents[] = {{FILE_SAVE_DELEG_START, SaveStart}, {0, nullptr}};
const OocClass kSaveClass = {&kSaveClass, &Object_Class, kSaveEvents, 1, sizeof(Dialog),
                             "FileSaveDelegApplication (stand-in)"};

// ---- The file selection ----

OocWord SelectStart(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<Dialog*>(o);
    if (d->started) return 0;
    d->started = true;
    FileSelectSeen seen;
    if (auto* b = ooc_as<FileSelectStart>(a1)) {
        // The dialog owns the block from here on, and Free releases it with the dialog.
        d->block = b;
        seen.kind = b->kind;
        if (b->filter) {
            for (int i = 0; i < 2; ++i) {
                const FileSelectCriterion& c = b->filter->criteria[i];
                seen.criterion_words[i][0] = c.kind;
                seen.criterion_words[i][1] = c.test;
                seen.criterion_words[i][2] = c.flags;
                // The values are read now, since the filter belongs to the starter and need not
                // outlive this call. The title below is kept only as a pointer.
                seen.values[i] = c.value ? *c.value : 0;
            }
        }
        seen.title = b->title;
        seen.value = b->value;
        std::memcpy(seen.bytes, b->bytes, sizeof seen.bytes);
    }
    bool answer = false;
    std::pair<std::uint32_t, std::uint32_t> a{};
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_select_starts.push_back(seen);
        if (!g_select_queue.empty()) {
            a = g_select_queue.front();
            g_select_queue.pop_front();
            answer = true;
        }
    }
    // The chosen file id goes out with the first report; the closing report with code 6 carries 0.
    if (answer) Report(d, FILE_SELECT_DELEG_REPORT, a.first, a.second, FILE_SELECT_ENDED);
    return 0;
}

const OocEvent kSelectEvents[] = {{FILE_SELECT_DELEG_START, SelectStart}, {0, nullptr}};
const OocClass kSelectClass = {&kSelectClass, &Object_Class, kSelectEvents, 1, sizeof(Dialog),
                               "FileSelectDelegApplication (stand-in)"};

// ---- The file details dialog ----

void ReadDetails(void* object, FileDetailsSeen* seen) {
    seen->object = object;
    MO_DETAIL* list = nullptr;
    seen->count = static_cast<std::uint32_t>(ooc_send1(object, MO_GET_DETAILS, ooc_ptr(&list)));
    // Without a list the answered count is still recorded, but no details are read.
    if (!list) return;
    seen->has_list = true;
    for (std::uint32_t i = 0; i < seen->count; ++i) {
        FileDetailSeen detail;
        detail.label = list[i].label;
        // Each text is freed as soon as it is copied, and the list itself only after the loop,
        // since the entries hold the pointers.
        if (ucs2_char* v = list[i].value) {
            detail.has_value = true;
            for (const ucs2_char* p = v; *p; ++p) detail.value += static_cast<char16_t>(*p);
            os_block_dealloc(v);
        }
        seen->details.push_back(std::move(detail));
    }
    os_block_dealloc(list);
}

OocWord DetailsRequest(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<Dialog*>(o);
    auto* block = ooc_as<void*>(a1);
    // A repeated request is ignored, yet its block is freed, because the receiver owns it either
    // way.
    if (d->started) {
        if (block) os_block_dealloc(block);
        return 0;
    }
    d->started = true;
    FileDetailsSeen seen;
    if (block) {
        // The object is read out before its block is freed. The details are fetched before any
        // report, as the end report lets an object being deleted go on with its deletion.
        void* object = *block;
        os_block_dealloc(block);
        if (object) ReadDetails(object, &seen);
    }
    bool answer = false;
    std::uint32_t code = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_details_requests.push_back(std::move(seen));
        if (!g_details_queue.empty()) {
            code = g_details_queue.front();
            g_details_queue.pop_front();
            answer = true;
        }
    }
    // The dialog is freed inside this call, so d is not used again.
    if (answer) ReportDetails(d, code);
    return 0;
}

// Ends the dialog whether or not it was started, with the single report 0.
OocWord DetailsClose(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ReportDetails(static_cast<Dialog*>(o), FILE_DETAILS_ENDED);
    return 0;
}

const OocEvent kDetailsEvents[] = {
    {FILE_DETAILS_DELEG_REQUEST, DetailsRequest}, {FILE_DETAILS_DELEG_CLOSE, DetailsClose}, {0, nullptr}};
const OocClass kDetailsClass = {&kDetailsClass, &Object_Class, kDetailsEvents, 2, sizeof(Dialog),
                                "FileDetailsDelegApplication (stand-in)"};

// Makes a dialog of the given class and notes it as the running one of its kind. It answers null
// while busy is set or when no memory is left, and then changes no state.
void* Make(const OocClass* cls, void* owner, std::atomic<Dialog*>* running) {
    if (g_busy) return nullptr;
    auto* d = static_cast<Dialog*>(os_block_alloc(sizeof(Dialog)));
    if (!d) return nullptr;
    // Zeroing leaves block null and started false, which Free and the start handlers rely on.
    std::memset(d, 0, sizeof *d);
    d->cls = cls;
    d->owner = owner;
    g_live.fetch_add(1);
    *running = d;
    return d;
}

}  // namespace

void* FileSaveDelegApplication_create(OocWord, void* owner) { return Make(&kSaveClass, owner, &g_save_running); }
void* FileSelectDelegApplication_create(OocWord, void* owner) {
    return Make(&kSelectClass, owner, &g_select_running);
}

void* FileDetailsDelegApplication_create(void* owner) { return Make(&kDetailsClass, owner, &g_details_running); }

// The media objects' details verb opens this dialog.
const bool g_details_factory = [] {
    mo_details_dialog_factory_set(FileDetailsDelegApplication_create);
    return true;
}();

// Clears the script and the records only. Dialogs still alive keep their running pointers and stay
// in the live count.
void file_dialogs_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_save_queue.clear();
    g_select_queue.clear();
    g_details_queue.clear();
    g_save_starts.clear();
    g_select_starts.clear();
    g_details_requests.clear();
}
void file_dialogs_standin_busy(bool busy) { g_busy = busy; }

// Codes are used in order, one for each start. A dialog that is already waiting does not take one;
// it needs file_save_standin_answer.
void file_save_standin_queue(std::uint32_t code) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_save_queue.push_back(code);
}
// False when no save dialog exists or the newest has not been started; otherwise the dialog is
// gone on return.
bool file_save_standin_answer(std::uint32_t code) {
    Dialog* d = g_save_running;
    if (!d || !d->started) return false;
    Report(d, FILE_SAVE_DELEG_REPORT, code, 0, FILE_SAVE_ENDED);
    return true;
}
std::vector<FileSaveSeen> file_save_standin_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_save_starts;
}
// True from creation on, even before the start event arrives.
bool file_save_standin_running() { return g_save_running != nullptr; }

void file_select_standin_queue(std::uint32_t code, std::uint32_t file_id) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_select_queue.emplace_back(code, file_id);
}
// The same conditions as for the save dialog apply; the file id travels with the code in the first
// report.
bool file_select_standin_answer(std::uint32_t code, std::uint32_t file_id) {
    Dialog* d = g_select_running;
    if (!d || !d->started) return false;
    Report(d, FILE_SELECT_DELEG_REPORT, code, file_id, FILE_SELECT_ENDED);
    return true;
}
std::vector<FileSelectSeen> file_select_standin_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_select_starts;
}
bool file_select_standin_running() { return g_select_running != nullptr; }
void file_details_standin_queue(std::uint32_t code) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_details_queue.push_back(code);
}
// Unlike the other two, a code of 0 gives the owner one report instead of two.
bool file_details_standin_answer(std::uint32_t code) {
    Dialog* d = g_details_running;
    if (!d || !d->started) return false;
    ReportDetails(d, code);
    return true;
}
std::vector<FileDetailsSeen> file_details_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_details_requests;
}
bool file_details_standin_running() { return g_details_running != nullptr; }
unsigned file_dialogs_standin_live() { return g_live.load(); }
