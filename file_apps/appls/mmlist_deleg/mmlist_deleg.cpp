// The media list delegate.
#include "mmlist_deleg.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "MM_opt_list_deleg.h"
#include "MO_base.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "mml_gallery_lib.h"
#include "mml_nameicon_pnl.h"
#include "mml_view_dlg.h"
#include "os.h"
#include "os_mem.h"
#include "text.h"
#include "ucs2_format.h"

namespace {

// The preview panel's indications: the screen saver's on and off (resource
// 0x01) and the panel server's display state.
constexpr std::uint16_t kIndBlockOn = 0x0154, kIndBlockOff = 0x0105, kIndDisplay = 0x0E54;
// The list ends with 0.
const std::uint16_t kPreviewIndications[] = {kIndDisplay, kIndBlockOff, kIndBlockOn, 0};

constexpr std::uint8_t kPreviewTimerUser = 1;
constexpr std::uint8_t kNvdRead = 0x05, kNvdWrite = 0x07;
constexpr std::uint16_t kNvdReadAnswer = 0x4306;
// Sort key 10 of the file system: the listing in the folder's own order.
constexpr std::uint32_t kListingOrder = 10;

// Indirect so that SetOptListCreateForTest can put another creator in place; passing null there
// brings the real one back.
MML_Deleg::OptListCreate g_optlist_create = MM_opt_list_DelegApplication_create;

// The key lies in bytes 4 to 7, highest byte first: 0x01020304 is stored as 01 02 03 04. GetKey is
// the exact inverse and must stay so, since answers are matched by key.
void PutKey(std::uint8_t* m, std::uint32_t key) {
    m[4] = static_cast<std::uint8_t>(key >> 24);
    m[5] = static_cast<std::uint8_t>(key >> 16);
    m[6] = static_cast<std::uint8_t>(key >> 8);
    m[7] = static_cast<std::uint8_t>(key);
}
std::uint32_t GetKey(const std::uint8_t* m) {
    return static_cast<std::uint32_t>(m[4]) << 24 | static_cast<std::uint32_t>(m[5]) << 16 |
           static_cast<std::uint32_t>(m[6]) << 8 | m[7];
}

// The sort comparison as the gallery task's sort calls it: a list that is
// closing (4) or restoring its order (5) ends the sort here.
bool SortLess(const void* a, const void* b, void*) {
    const auto* ra = static_cast<const MML_SortRecord*>(a);
    // A record without a state pointer sorts as if the read were running, so it cannot be ended
    // early.
    const std::uint8_t state = ra->state ? ra->state->load() : MML_READ_RUNNING;
    if (state == MML_READ_CLOSE || state == MML_READ_RESTORE) C_SyncTask::AbortCall();
    return MML_SortCompare(*ra, *static_cast<const MML_SortRecord*>(b)) < 0;
}

// Callers widen to 64 bits before subtracting, so sizes such as 1 and 4000000000 compare properly
// where a 32-bit difference would wrap.
int Sign(std::int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

// ---- The sort ----

int MML_SortCompare(const MML_SortRecord& a, const MML_SortRecord& b) {
    // The tests run from strongest to weakest: folders before files, protected entries before
    // others, then the chosen order, the name, and at last the listing index. The first difference
    // decides.
    const bool fa = a.kind == FS_TYPE_FOLDER, fb = b.kind == FS_TYPE_FOLDER;
    if (fa != fb) return fa ? -1 : 1;
    const bool pa = (a.flags & MML_SORT_PROTECTED) != 0, pb = (b.flags & MML_SORT_PROTECTED) != 0;
    if (pa != pb) return pa ? -1 : 1;
    // Two protected entries compare by listing index alone, so the chosen order never moves them
    // among themselves.
    if (pa) return Sign(static_cast<std::int64_t>(a.index) - b.index);
    const std::uint32_t order = a.flags & 0x0F;
    int by = 0;
    switch (order) {
        case 2: by = Sign(static_cast<std::int64_t>(a.size) - b.size); break;
        case 3: by = Sign(static_cast<std::int64_t>(b.size) - a.size); break;
        case 4: by = Sign(static_cast<std::int64_t>(a.kind) - b.kind); break;
        case 5: by = Sign(static_cast<std::int64_t>(b.kind) - a.kind); break;
        case 8:
        case 9: {
            // The file system's comparison takes whole entries, so two blank ones carry just the
            // dates and times. Order 9 is the reverse of order 8.
            fs_entry ea{}, eb{};
            ea.date = a.date, ea.time = a.time;
            eb.date = b.date, eb.time = b.time;
            const int later = fs_datetime_compare(&ea, &eb);
            by = order == 8 ? -later : later;
            break;
        }
        default: break;
    }
    if (by != 0) return by;
    const std::int32_t names = ucs2_strcmp(a.name, b.name);
    // Order 1 alone reverses names. In the other orders the name breaks ties upwards: under order
    // 3 two files of 500 bytes stand in ascending name order.
    if (names != 0) return order == 1 ? -Sign(names) : Sign(names);
    // Equal entries keep their listing order.
    return Sign(static_cast<std::int64_t>(a.index) - b.index);
}

void MML_SortRecordFill(MML_SortRecord& r, fs_id id, const fs_entry& entry, std::uint16_t index,
                        std::uint32_t order, const std::atomic<std::uint8_t>* state) {
    r.id = id;
    std::size_t n = 0;
    bool narrow = true;
    for (; n < FS_NAME_UNITS && entry.name[n]; ++n) {
        r.name[n] = entry.name[n];
        // One unit above 0xFF is enough to leave the whole name unfolded.
        narrow = narrow && entry.name[n] <= 0xFF;
    }
    r.name[n] = 0;
    if (narrow && n > 0) {
        // Names of 8-bit characters compare without regard to the case of A to Z.
        char ascii[FS_NAME_UNITS + 1];
        // The name can fill all FS_NAME_UNITS units without a terminator, which is why the buffer
        // has one more.
        ucs2_to_ascii(ascii, r.name, static_cast<std::int16_t>(n));
        ascii[n] = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (ascii[i] >= 'A' && ascii[i] <= 'Z') ascii[i] = static_cast<char>(ascii[i] - 'A' + 'a');
        }
        // The folded name serves comparison only, as the read's result keeps just ids. Unfolded,
        // "Zoo" would stand before "apple", because Z (0x5A) is below a (0x61).
        ucs2_from_ascii(r.name, ascii, static_cast<std::int16_t>(n));
        r.name[n] = 0;
    }
    r.size = entry.size;
    r.date = entry.date;
    r.time = entry.time;
    r.kind = entry.type;
    r.state = state;
    r.index = index;
    // The low four bits hold the order and a separate flag marks entries in use; MML_SortCompare
    // takes both apart again.
    r.flags = (order & 0x0F) | (entry.in_use != 0 ? MML_SORT_PROTECTED : 0);
}

// Runs in the gallery task and hands its result back through request.ids and request.count; the
// return value is the sort's. The list may change request.state meanwhile, which SortLess looks at
// on each comparison.
int MML_ReadFolder(MML_ReadRequest& request) {
    std::uint32_t listed = 0;
    fs_id* ids = nullptr;
    // Both calls list in the folder's own order, so a position in ids can serve as the listing
    // index for ties and protected entries.
    const std::uint8_t st =
        request.criteria_count
            ? fs_folder_list(request.folder, 0, request.criteria_count, request.criteria, kListingOrder, nullptr,
                             &listed, &ids)
            : fs_folder_list_sorted(request.folder, kListingOrder, nullptr, &listed, &ids);
    // Cleared before the status is tested, so that a failed read leaves no ids behind.
    request.count = 0;
    request.ids = nullptr;
    if (st != FS_OK) {
        if (ids) fs_free(ids);
        // A list that is closing closes as it asked.
        if (request.state.load() != MML_READ_CLOSE) request.state = MML_READ_FAILED;
        return 0;
    }
    // Folder totals matter to the two size orders only; in other orders the tree is not measured.
    // A total that cannot be read counts as 0.
    const bool by_size = request.sort_order == 2 || request.sort_order == 3;
    std::vector<void*> records;
    records.reserve(listed);
    for (std::uint32_t i = 0; i < listed; ++i) {
        void* block = nullptr;
        std::uint32_t size = 0;
        // Entries whose record cannot be read are left out, so the result can be shorter than the
        // listing.
        if (fs_entry_record_read(ids[i], FS_RECORD_ENTRY, &block, &size) != FS_OK || !block) continue;
        // Starts zeroed, so fields beyond a short record read as 0.
        fs_entry entry{};
        std::memcpy(&entry, block, std::min<std::uint32_t>(size, sizeof entry));
        fs_free(block);
        if (entry.hidden != 0 && !request.show_hidden) continue;
        if (by_size && entry.type == FS_TYPE_FOLDER) {
            std::uint32_t bytes = 0;
            entry.size = fs_tree_size_get(ids[i], 1, &bytes) == FS_OK ? bytes : 0;
        }
        auto* r = static_cast<MML_SortRecord*>(os_block_alloc(sizeof(MML_SortRecord)));
        if (!r) continue;
        // The listing position i is passed, not the number of records kept. Skipped entries leave
        // gaps, which do no harm because indexes are only compared.
        MML_SortRecordFill(*r, ids[i], entry, static_cast<std::uint16_t>(i), request.sort_order, &request.state);
        records.push_back(r);
    }
    if (ids) fs_free(ids);
    const int sorted = GalleryLib_Sort(records.data(), records.size(), SortLess, nullptr);
    // Sorted or not, the records' ids become the result.
    fs_id* result = nullptr;
    // An empty folder gives a null pointer and count 0, which ShowFolder shows as no entries; that
    // is not a failed read.
    if (!records.empty()) {
        result = static_cast<fs_id*>(os_block_alloc(static_cast<std::uint32_t>(records.size() * sizeof(fs_id))));
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (result) result[i] = static_cast<MML_SortRecord*>(records[i])->id;
        // Each record is freed whether or not the result block was granted. Without the block the
        // count below becomes 0, so a null pointer never comes with a count.
        os_block_dealloc(records[i]);
    }
    request.ids = result;
    request.count = result ? static_cast<std::uint32_t>(records.size()) : 0;
    return sorted;
}

// The item numbers follow the texts in OpenSortDialog: 0 name, 1 date, 2 type, 3 size. Both
// directions of a key share one item, so orders 8 and 9 both give 1.
int MML_SortItemForOrder(std::uint32_t order) {
    switch (order) {
        case 2:
        case 3: return 3;
        case 4:
        case 5: return 2;
        case 8:
        case 9: return 1;
        default: return 0;
    }
}

// Choosing the key already in use flips its direction; another key starts with its first
// direction. From order 0, item 3 gives 3 (largest first), and choosing it again gives 2 (smallest
// first).
std::uint32_t MML_SortOrderForItem(int item, std::uint32_t current) {
    switch (item) {
        case 1: return current == 8 ? 9 : 8;
        case 2: return current == 4 ? 5 : 4;
        case 3: return current == 3 ? 2 : 3;
        default: return current == 0 ? 1 : 0;
    }
}

// ---- Options ----

void MML_FreeOptions(MML_Options& options) {
    // Just the two arrays belong to the options; the strings they point to are left alone. The
    // reset makes a repeated call do nothing.
    delete[] options.texts;
    delete[] options.kinds;
    options = MML_Options{};
}

// Lays out the select text, the owner's options and the list's own items. The first null slot in
// the owner's array marks where the own items go. With select text, an object, sorting allowed and
// owner slots A, null, B, the rows are select, A, verbs, Sort, B, and count is 5.
void MML_BuildOptions(MML_Options& out, const ucs2_char* select_text, bool has_object, bool entry_focused,
                      const ucs2_char* const* owner, unsigned owner_count, bool no_sort) {
    MML_FreeOptions(out);
    const unsigned own = no_sort ? 1 : 2;
    // Room for each owner slot, the own items and the select text, so the own items fit even when
    // placed behind the counted rows.
    out.capacity = owner_count + own + 1;
    out.texts = new const ucs2_char*[out.capacity]{};
    out.kinds = new MML_OptionKind[out.capacity]{};
    unsigned n = 0;
    if (select_text && has_object) {
        out.texts[n] = select_text;
        out.kinds[n++] = {MML_OPTION_SELECT, 0};
    }
    int reserved = -1;
    for (unsigned i = 0; i < owner_count; ++i) {
        if (owner && owner[i]) {
            out.texts[n] = owner[i];
            // Keeps the owner's slot number, not the row, because the owner is told its own
            // number: B in slot 2 may stand in row 4.
            out.kinds[n++] = {MML_OPTION_OWNER, static_cast<std::uint16_t>(i)};
        } else if (reserved < 0 && (has_object || !entry_focused)) {
            reserved = static_cast<int>(n);
            n += own;
        }
    }
    out.count = n;
    // Without a reserved place the own items stand behind the counted ones,
    // where the options list does not see them.
    const unsigned at = reserved >= 0 ? static_cast<unsigned>(reserved) : n;
    if (at + own <= out.capacity) {
        out.texts[at] = nullptr;
        out.kinds[at] = {MML_OPTION_OWN, MML_OWN_VERBS};
        if (!no_sort) {
            out.texts[at + 1] = TEXT_ID(MML_TEXT_SORT);
            out.kinds[at + 1] = {MML_OPTION_OWN, MML_OWN_SORT};
        }
    }
}

// ---- Size texts ----

namespace {
int FormatWide(ucs2_char* dst, std::size_t capacity, const ucs2_char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = ucs2_vformat(dst, capacity, format, ap);
    va_end(ap);
    return n;
}
}  // namespace

ucs2_char* MML_SizeText(std::uint32_t bytes) {
    // Sizes below 1048576 bytes are shown in KB, from there on in MB: 1048575 is still KB.
    const bool kb = bytes < 0x100000u;
    double value = kb ? bytes / 1024.0 : bytes / 1048576.0;
    // A size other than zero is raised by 0.05 before it is cut to one decimal: 1 byte becomes
    // about 0.051. Zero skips this and stays exactly 0.
    if (value != 0) value += 0.05;
    static const ucs2_char kFormat[] = {'%', '.', '1', 'f', 0};
    ucs2_char number[32] = {};
    FormatWide(number, 32, kFormat, value);
    const ucs2_char* text = text_format(TEXT_ID(kb ? MML_TEXT_SIZE_KB : MML_TEXT_SIZE_MB), static_cast<const ucs2_char*>(number));
    const std::uint32_t n = text ? ucs2_strlen(text) : 0;
    // Two more units than the text: the leading space and the terminator. The array comes from
    // new[], so the caller must release it with delete[]. Without a formatted text the result is a
    // single space.
    auto* out = new ucs2_char[n + 2];
    out[0] = ' ';
    if (n) std::memcpy(out + 1, text, n * sizeof(ucs2_char));
    out[n + 1] = 0;
    return out;
}

// ---- The delegate ----

const C_EventTableEntry MML_Deleg::kRequests[] = {
    C_EventBind(MMOPT_RESULT, &MML_Deleg::OnOptListResult),
    C_EventBind(MML_SHOW_FOLDER, &MML_Deleg::OnShowFolder),
    C_EventBind(MML_REOPEN_OPTIONS, &MML_Deleg::OnReopenOptions),
    C_EventBind(MML_CURRENT_FOLDER, &MML_Deleg::OnCurrentFolder),
    C_EventBind(MML_FOCUSED_INDEX, &MML_Deleg::OnFocusedIndex),
    C_EventBind(MML_ENTRY_COUNT, &MML_Deleg::OnEntryCount),
    C_EventBind(MML_ENTRY_AT, &MML_Deleg::OnEntryAt),
    C_EventBind(MML_FOCUSED_OBJECT, &MML_Deleg::OnFocusedObject),
    C_EventBind(MML_MOVE_FOCUS, &MML_Deleg::OnMoveFocus),
    C_EventBind(MML_READ, &MML_Deleg::OnRead),
    C_EventBind(MML_READ_DONE, &MML_Deleg::OnReadDone),
    C_EventEnd,
};

void MML_Deleg::SetOptListCreateForTest(OptListCreate create) {
    g_optlist_create = create ? create : MM_opt_list_DelegApplication_create;
}

MML_Deleg::MML_Deleg(void* owner) : C_DelegateApp(nullptr, static_cast<std::uint16_t>(0)) {
    // An unregistered delegate is not made ready; MML_Deleg_create sees the missing registration,
    // deletes the object and returns null.
    if (Register()) CM_ComMgr_SetReady(&m_Framework);
    SetOwner(owner);
    AddRequestTable(kRequests);
}

void* MML_Deleg_create(void* owner) {
    auto* list = new MML_Deleg(owner);
    if (list->RegistrationIndex() == COMMMGR_NOT_REGISTERED_INDEX) {
        delete list;
        return nullptr;
    }
    // The owner receives the framework handle, not the C++ object, and talks to the list through
    // requests.
    return list->Framework();
}

MML_Deleg::~MML_Deleg() {
    FreeOwnerOptions();
    MML_FreeOptions(m_Options);
    delete m_PreviewTimer;
    m_PreviewTimer = nullptr;
    // These blocks belong to the list unless the view has taken them, which it shows by clearing
    // the pointer.
    if (m_Read.ids) os_block_dealloc(m_Read.ids);
    if (m_Read.previous_ids) os_block_dealloc(m_Read.previous_ids);
    // Only the link is cleared, so the shared panel no longer points to a list that is gone.
    if (C_MML_PreviewPnl::s_Owner == this) C_MML_PreviewPnl::s_Owner = nullptr;
    // The end is reported here alone; FinishClose leaves this reason out, so the owner hears it
    // once.
    Report(MML_RESULT_ENDED);
    if (m_pViewDlg) host::assert_report("m_pViewDlg == NULL", __FILE__, __LINE__);
    if (m_pMMOptListDeleg) host::assert_report("m_pMMOptListDeleg == NULL", __FILE__, __LINE__);
    if (m_pOptionListDlg) host::assert_report("m_pOptionListDlg == NULL", __FILE__, __LINE__);
    for (C_NoteDialog* note : m_ClosingNotes) delete note;
}

void MML_Deleg::Report(OocWord type, std::uint32_t value) {
    OocWord record = 0;
    if (type <= MML_RESULT_SEND || type == MML_RESULT_PREVIEW_STARTED || type == MML_RESULT_PREVIEW_STOPPED ||
        type == MML_RESULT_ENDED) {
        auto* r = static_cast<MML_Result*>(os_block_alloc(sizeof(MML_Result)));
        // If no block is granted the report still goes out, with 0 in place of the record. Types
        // outside the test above also carry 0.
        if (r) {
            *r = MML_Result{m_Focused.entry, m_Focused.index, value};
            record = ooc_ptr(r);
        }
    }
    CallOwner(MML_RESULT, type, record);
}

// On return the array belongs to the caller, who must release it with os_block_dealloc. Without an
// array the result is 0, whatever number the owner answered.
OocWord MML_Deleg::QueryOwner(const ucs2_char*** array) {
    *array = nullptr;
    const OocWord slots = CallOwner(MML_OPTION_QUERY, m_Focused.entry, ooc_ptr(array));
    if (!*array) return 0;
    return std::min<OocWord>(slots, MMOPT_ITEMS_MAX);
}

void MML_Deleg::FreeOwnerOptions() {
    if (m_OwnerOptions) os_block_dealloc(const_cast<ucs2_char**>(m_OwnerOptions));
    m_OwnerOptions = nullptr;
    m_OwnerCount = 0;
}

// ---- Start ----

OocWord MML_Deleg::OnDelegateStart(DelegRPC& record) {
    // The start block is used up here: it is freed after copying, and also when a second start is
    // ignored.
    auto* start = ooc_as<MML_StartBlock>(record.arg1);
    if (!start) {
        host::assert_report("startup != NULL", __FILE__, __LINE__);
        return 0;
    }
    if (m_Started) {
        SimTraceWrite("media list: a second start ignored\n");
        os_block_dealloc(start);
        return 0;
    }
    m_Started = true;
    m_Start = *start;
    if (start->select_text) {
        // A text id is not an allocated block, so just a real string is freed after its text has
        // been taken.
        if (text_is_id(start->select_text)) {
            m_SelectText = C_String(start->select_text);
        } else {
            m_SelectText = C_String(start->select_text);
            os_block_dealloc(const_cast<ucs2_char*>(start->select_text));
        }
    }
    // Pointed at the list's own string, because the block's string may just have been freed.
    m_Start.select_text = m_SelectText.IsSet() ? m_SelectText.Raw() : nullptr;
    os_block_dealloc(start);
    if (m_Start.view_type == 0) m_Start.view_type = MML_VIEW_NAME_SIZE;

    // The preview panel is shared by all lists through statics. The list that finds none opens it
    // and becomes its owner; the others leave it alone.
    if ((m_Start.flags & MML_FLAG_PREVIEW_MODE) && !C_MML_PreviewPnl::s_Panel) {
        PushSubscription(kPreviewIndications);
        C_MML_PreviewPnl::s_Panel = new C_MML_PreviewPnl(this);
        C_MML_PreviewPnl::s_Owner = this;
        C_MML_PreviewPnl::s_Panel->Open();
    }
    // Remembered so that FinishClose gives back a gallery user only if one was taken here.
    m_UserTaken = GalleryLib_AddUser(&m_Framework) != 0;
    // Without a delay no timer exists, and RestartPreviewTimer then does nothing, so no preview
    // starts by itself.
    if (m_Start.preview_delay_ms != 0) {
        m_PreviewTimer = new C_Timer;
        m_PreviewTimer->Create(CM_TIMER_ONESHOT, kPreviewTimerUser, this);
    }
    m_SortOrder = m_Start.sort_order;
    m_NvdAnswers = 0;
    // The view is not made here while answers are awaited. The sort order is asked for first and
    // the language second, and the language answer creates the view in HandleMessage.
    if (m_SortOrder == MML_SORT_STORED) {
        if (ReadNvd(MML_NVD_SORT_ORDER)) ++m_NvdAnswers;
        else m_SortOrder = 0;
    }
    if (ReadNvd(MML_NVD_LANGUAGE)) {
        ++m_NvdAnswers;
    } else {
        // With no language answer to come the view is made at once, so a sort order still being
        // asked for falls back to 0.
        if (m_SortOrder == MML_SORT_STORED) m_SortOrder = 0;
        fs_folder_names_localize(0);
        CreateView();
    }
    return 0;
}

// True means only that the question was sent; the answer comes later through HandleMessage. The
// wrapper is deleted on each way out.
bool MML_Deleg::ReadNvd(std::uint32_t key) {
    C_UJXEntity* nvd = C_UJXEntity::ForResource(MML_NVD_RESOURCE);
    if (!nvd) return false;
    std::uint8_t* m = cpp_msg_alloc(16);
    if (!m) {
        delete nvd;
        return false;
    }
    std::memset(m, 0, 16);
    m[1] = kNvdRead;
    PutKey(m, key);
    m[11] = 1;
    // The resource is kept in the message header, which lies just before the payload pointer.
    zn_resource_set(m - KMF_HEADER_SIZE, MML_NVD_RESOURCE);
    nvd->Send(&m_Framework, m);
    delete nvd;
    return true;
}

// Nothing waits for this write, and a failure to send it is dropped silently. The value stands in
// byte 16, where a read's answer carries it too.
void MML_Deleg::WriteNvd(std::uint32_t key, std::uint8_t value) {
    C_UJXEntity* nvd = C_UJXEntity::ForResource(MML_NVD_RESOURCE);
    if (!nvd) return;
    std::uint8_t* m = cpp_msg_alloc(20);
    if (m) {
        std::memset(m, 0, 20);
        m[1] = kNvdWrite;
        PutKey(m, key);
        m[11] = 1;
        m[16] = value;
        zn_resource_set(m - KMF_HEADER_SIZE, MML_NVD_RESOURCE);
        nvd->Send(&m_Framework, m);
    }
    delete nvd;
}

void MML_Deleg::HandleMessage(C_EntityRef&, std::uint8_t* message) {
    const std::uint16_t key = cpp_msg_key(message);
    const std::uint32_t length = kmf_payload_available(message);
    if (key == kNvdReadAnswer && length >= 16) {
        const std::uint32_t item = GetKey(message);
        // The key needs 16 bytes and the value a 17th, so an answer of exactly 16 bytes counts as
        // failed and value stays 0.
        const bool ok = message[2] == 0 && length >= 17;
        const std::uint8_t value = ok ? message[16] : 0;
        if (item == MML_NVD_SORT_ORDER && m_SortOrder == MML_SORT_STORED) {
            // Stored values above 10 are refused: 200 gives order 0. An answer that comes after
            // the order was settled fails the test above and changes nothing.
            m_SortOrder = ok && value <= 10 ? value : 0;
            if (m_NvdAnswers) --m_NvdAnswers;
        } else if (item == MML_NVD_LANGUAGE && m_NvdAnswers) {
            --m_NvdAnswers;
            // When the stored language cannot be read or differs from the present one, the folder
            // names are localized anew and the present language is stored, so the next start finds
            // a match.
            if (!ok || value != text_current_language) {
                fs_folder_names_localize(0);
                WriteNvd(MML_NVD_LANGUAGE, text_current_language);
            }
            // The view cannot wait any longer: if the sort order has not been answered by now, 0
            // is used.
            if (m_SortOrder == MML_SORT_STORED) m_SortOrder = 0;
            if (!m_Closing) CreateView();
        }
        return;
    }
    // The preview panel's blocking, while the panel is this list's.
    C_MML_PreviewPnl* preview = PreviewPanelOfThis();
    if (!preview) return;
    const std::uint8_t resource = zn_resource(message - KMF_HEADER_SIZE);
    if (key == kIndBlockOn && resource == 0x01) {
        preview->SetBlocking(true);
    } else if (key == kIndBlockOff && resource == 0x01) {
        preview->SetBlocking(false);
    } else if (key == kIndDisplay && length >= 10) {
        // Byte 9 at zero blocks the preview panel and any other value releases it. The length test
        // above guarantees that the byte is there.
        if (message[9] == 0) {
            if (!preview->Blocking()) preview->SetBlocking(true);
        } else {
            preview->SetBlocking(false);
        }
    }
}

// Null when the shared panel belongs to another list, so this list neither blocks nor closes it,
// nor waits for it at the end.
C_MML_PreviewPnl* MML_Deleg::PreviewPanelOfThis() const {
    return C_MML_PreviewPnl::s_Owner == this ? C_MML_PreviewPnl::s_Panel : nullptr;
}

void MML_Deleg::CreateView() {
    // At most one view exists at a time; a second call leaves the first as it is.
    if (m_pViewDlg) return;
    m_pViewDlg = new C_MML_ViewDlg(this, m_Start, m_Start.folder);
    m_pViewDlg->SetSortOrder(m_SortOrder);
    m_pViewDlg->Open();
}

// ---- Requests ----

OocWord MML_Deleg::OnShowFolder(DelegRPC& r) {
    if (!m_pViewDlg) return 0;
    m_pViewDlg->ShowFolder(static_cast<fs_id>(r.arg1), static_cast<fs_id>(r.arg2), static_cast<std::uint16_t>(r.arg3),
                           0);
    // Makes the next focus command report MML_RESULT_MOVED, so the owner learns where its own
    // request led.
    m_OwnerMoved = 1;
    return 0;
}

OocWord MML_Deleg::OnReopenOptions(DelegRPC&) {
    // Taken afresh from the view, because the focus may have moved since the options were last
    // open.
    if (m_pViewDlg) m_Focused = m_pViewDlg->Focused();
    OpenOptions(m_ChosenOption);
    return 0;
}

OocWord MML_Deleg::OnCurrentFolder(DelegRPC&) {
    // Without a view the answer is -1, which differs from the valid values 0 and up; the three
    // requests below answer alike.
    return m_pViewDlg ? m_pViewDlg->Folder() : static_cast<OocWord>(-1);
}
OocWord MML_Deleg::OnFocusedIndex(DelegRPC&) {
    return m_pViewDlg ? m_pViewDlg->FocusIndex() : static_cast<OocWord>(-1);
}
OocWord MML_Deleg::OnEntryCount(DelegRPC&) {
    return m_pViewDlg ? m_pViewDlg->Count() : static_cast<OocWord>(-1);
}
OocWord MML_Deleg::OnEntryAt(DelegRPC& r) {
    return m_pViewDlg ? m_pViewDlg->EntryAt(static_cast<int>(r.arg1)) : static_cast<OocWord>(-1);
}
OocWord MML_Deleg::OnFocusedObject(DelegRPC&) { return m_Focused.entry ? ooc_ptr(m_Focused.object) : 0; }

OocWord MML_Deleg::OnMoveFocus(DelegRPC& r) {
    // Set before the move, since the focus event that reports it may arrive while MoveFocus is
    // still running.
    m_OwnerMoved = 1;
    if (!m_pViewDlg) return 0;
    return m_pViewDlg->MoveFocus(static_cast<std::int16_t>(r.arg1));
}

// ---- Reading ----

OocWord MML_Deleg::OnEvent(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    // The read runs in the gallery task: it touches only the read request
    // and none of the list's dispatch state.
    if (event == MML_READ && C_SyncTask::InCall()) {
        auto* request = ooc_as<MML_ReadRequest>(a1);
        return request ? static_cast<OocWord>(MML_ReadFolder(*request)) : 0;
    }
    return C_DelegateApp::OnEvent(event, a1, a2, a3);
}

OocWord MML_Deleg::OnRead(DelegRPC& r) {
    // Only the gallery task reads (see OnEvent); a read asked of the list
    // itself is refused.
    (void)r;
    return 0;
}

void MML_Deleg::ShowWaitNote(std::uint16_t text, std::uint16_t key) {
    // At most one wait note is current: the old one is sent off before the next opens. A key of 0
    // gives a note without a soft key.
    CloseWaitNote();
    m_pWaitNote = new C_NoteDialog(this, C_String(TEXT_ID(text)), key ? C_String(TEXT_ID(key)) : C_String());
    m_pWaitNote->Open();
}

void MML_Deleg::CloseWaitNote() {
    if (!m_pWaitNote) return;
    C_NoteDialog* note = m_pWaitNote;
    // Forgotten before it closes, so that its close is matched through m_ClosingNotes and a new
    // wait note can take this place at once.
    m_pWaitNote = nullptr;
    // A note that was not opened or has already stopped is deleted now instead of waiting for a
    // close report.
    if (note->m_State == IPCPNL_STATE_INITIAL || note->m_State == IPCPNL_STATE_STOPPED) {
        delete note;
        return;
    }
    // Deleted when its close is reported.
    m_ClosingNotes.push_back(note);
    if (note->m_State != IPCPNL_STATE_CLOSING) note->Close();
}

void MML_Deleg::StartRead(std::uint16_t command) {
    if (m_Read.running) return;
    // Only a sort offers Cancel, because only then are there previous ids to go back to.
    if (command == MML_CMD_READ_SORTED) ShowWaitNote(MML_TEXT_SORTING, MML_TEXT_CANCEL);
    else ShowWaitNote(MML_TEXT_PLEASE_WAIT, 0);
    // The sort-changed state must last through the read: OnReadDone stores the new order only when
    // it finds it.
    if (m_Read.state.load() != MML_READ_SORT_CHANGED) m_Read.state = MML_READ_RUNNING;
    m_Read.sort_order = m_SortOrder;
    m_Read.criteria = m_Start.criteria;
    // Criteria that are null count as none, so MML_ReadFolder takes the unfiltered listing.
    m_Read.criteria_count = m_Start.criteria ? m_Start.criteria_count : 0;
    m_Read.show_hidden = (m_Start.flags & MML_FLAG_SHOW_HIDDEN) != 0;
    // Set before posting. Until OnReadDone clears it, a second read is refused, Close is put off
    // and FinishClose holds back.
    m_Read.running = true;
    if (!GalleryLib_Post(&m_Framework, MML_READ, ooc_ptr(&m_Read), 0, 0, MML_READ_DONE)) {
        // No task to read in: the folder cannot be shown.
        m_Read.running = false;
        m_Read.state = MML_READ_FAILED;
        // The failure is sent through the usual end of a read, so OnReadDone closes the list with
        // MML_RESULT_VIEW_FAILED.
        DelegRPC done{};
        done.event = MML_READ_DONE;
        done.arg1 = ooc_ptr(&m_Read);
        OnReadDone(done);
    }
}

OocWord MML_Deleg::OnReadDone(DelegRPC&) {
    // Cleared first, since Close and FinishClose, called below, both hold back while a read runs.
    m_Read.running = false;
    // The state left in the request tells how the read ended: sort kept, list closing, sort
    // cancelled, failed, or a plain read.
    const std::uint8_t state = m_Read.state.load();
    if (state == MML_READ_SORT_CHANGED) {
        if (m_Read.previous_ids) os_block_dealloc(m_Read.previous_ids);
        m_Read.previous_ids = nullptr;
        m_Read.previous_count = 0;
        ShowWaitNote(MML_TEXT_SAVING, 0);
        // The order is stored only once the sort has ended without a cancel.
        WriteNvd(MML_NVD_SORT_ORDER, static_cast<std::uint8_t>(m_SortOrder));
        ShowEntries();
    } else if (state == MML_READ_CLOSE) {
        m_Read.state = MML_READ_IDLE;
        if (m_Read.ids) os_block_dealloc(m_Read.ids);
        m_Read.ids = nullptr;
        m_Read.count = 0;
        CloseWaitNote();
        // Close acts on an open view only while m_Closing is false, so the flag is cleared before
        // the call.
        m_Closing = false;
        Close(MML_RESULT_EXIT);
    } else if (state == MML_READ_RESTORE) {
        if (m_Read.ids) os_block_dealloc(m_Read.ids);
        // The ids from before the sort become the read's result and the new ones are freed. The
        // old order returns with them, so ShowEntries shows the list as it was, and nothing is
        // stored.
        m_Read.ids = m_Read.previous_ids;
        m_Read.count = m_Read.previous_count;
        m_Read.previous_ids = nullptr;
        m_Read.previous_count = 0;
        m_SortOrder = m_Read.previous_order;
        if (m_pViewDlg) m_pViewDlg->SetSortOrder(m_SortOrder);
        ShowEntries();
    } else if (state == MML_READ_FAILED) {
        m_Read.state = MML_READ_IDLE;
        CloseWaitNote();
        m_Closing = false;
        Close(MML_RESULT_VIEW_FAILED);
    } else {
        ShowEntries();
    }
    // A close that was waiting for this read can go on now.
    if (m_Closing) FinishClose();
    return 0;
}

void MML_Deleg::ShowEntries() {
    m_Read.state = MML_READ_SHOWING;
    if (m_pViewDlg) {
        // While this is set, ShowFolder takes the finished result instead of asking for another
        // read.
        m_ReadDone = true;
        m_pViewDlg->ShowFolder(m_Read.folder, m_Read.focus_entry, m_Read.focus_index, m_Read.word);
        m_ReadDone = false;
    }
    // The view clears this pointer when it takes the ids, so something is left to free only if it
    // did not, for example when there is no view.
    if (m_Read.ids) os_block_dealloc(m_Read.ids);
    m_Read.ids = nullptr;
    m_Read.count = 0;
    m_Read.state = MML_READ_IDLE;
    CloseWaitNote();
}

// ---- Commands of the view ----

void MML_Deleg::CopyFocused() {
    if (m_pViewDlg) m_Focused = m_pViewDlg->Focused();
}

OocWord MML_Deleg::Command(std::uint16_t command) {
    switch (command) {
        case MML_CMD_FOCUS:
        case MML_CMD_SELECT_1:
        case MML_CMD_SELECT:
        case MML_CMD_OWNER_COUNT:
        case DLG_RESULT_SELECTED:
        case DLG_RESULT_RIGHT:
        case DLG_RESULT_BACK:
        case DLG_RESULT_SEND:
            // The order matters: the stop is reported with the entry that was playing, and only
            // then does the copy move on to the entry now focused.
            StopPreview(true);
            CopyFocused();
            break;
        default: break;
    }
    switch (command) {
        case MML_CMD_FOCUS:
            if (m_pViewDlg && m_pViewDlg->Count() > 0) RestartPreviewTimer();
            if (m_OwnerMoved) {
                // Cleared before the report, so a move the owner asks for while handling it is not
                // lost.
                m_OwnerMoved = 0;
                Report(MML_RESULT_MOVED);
            }
            return 0;
        case MML_CMD_SELECT_1:
        case MML_CMD_SELECT:
            // An entry without a media object, or no entry at all, is not reported as selected.
            if (m_Focused.object) Report(MML_RESULT_SELECTED);
            return 0;
        case MML_CMD_OWNER_COUNT: {
            const ucs2_char** array = nullptr;
            const OocWord slots = QueryOwner(&array);
            // Only the number is wanted here; the array is freed at once and m_OwnerOptions stays
            // untouched.
            if (array) os_block_dealloc(const_cast<ucs2_char**>(array));
            return slots;
        }
        case MML_CMD_READ_SORTED:
        case MML_CMD_READ: StartRead(command); return 0;
        case DLG_RESULT_SELECTED:
            FreeOwnerOptions();
            // Kept beyond this call, because reopening the options builds them again from this
            // array without asking the owner.
            m_OwnerCount = static_cast<std::uint8_t>(QueryOwner(&m_OwnerOptions));
            OpenOptions(0);
            return 0;
        case DLG_RESULT_RIGHT: Close(MML_RESULT_BACK); return 0;
        case DLG_RESULT_BACK:
            SetResult(0);
            Close(MML_RESULT_EXIT);
            return 0;
        case DLG_RESULT_SEND:
            if (m_Start.report_send) Report(MML_RESULT_SEND);
            return 0;
        default: return 0;
    }
}

void MML_Deleg::OnPanelNotification(C_IPCPanel* panel, std::uint16_t event, OocWord, OocWord) {
    if (!panel) return;
    if (panel == m_pViewDlg) {
        Command(event);
    } else if (panel == m_pOptionListDlg) {
        if (event == DLG_RESULT_SELECTED) {
            // The choice is read before the dialog is told to close.
            const int item = m_pOptionListDlg->Model()->m_Selection;
            m_pOptionListDlg->Close(0, true);
            SortChosen(item);
        } else if (event == DLG_RESULT_RIGHT) {
            m_pOptionListDlg->Close(0, true);
            CopyFocused();
            // Going back from the sort dialog opens the options again with the focus on the option
            // that led there.
            OpenOptions(m_ChosenOption);
        } else if (event == DLG_RESULT_BACK) {
            SetResult(0);
            m_pOptionListDlg->Close(0, true);
        }
    } else if (panel == m_pWaitNote) {
        // Cancel counts only while a sort is running. SortLess sees the new state and ends the
        // sort, and OnReadDone then brings back the old order.
        if (event == NOTE_RESULT_KEY && m_Read.running && m_Read.state.load() == MML_READ_SORT_CHANGED)
            m_Read.state = MML_READ_RESTORE;
    }
}

void MML_Deleg::OnPanelClosed(C_IPCPanel* panel, std::uint8_t) {
    if (panel == m_pViewDlg) {
        // Read before the dialog is deleted; the ending of the list depends on it.
        const bool failed = m_pViewDlg->GetResult() == MML_CMD_VIEW_ENDED;
        delete m_pViewDlg;
        m_pViewDlg = nullptr;
        // A sort still running for the view ends at its next comparison.
        if (m_Read.running) m_Read.state = MML_READ_CLOSE;
        if (failed) m_CloseReason = MML_RESULT_VIEW_FAILED;
        m_OwnerMoved = 0;
        // With the view gone this call takes the second half of Close, which ends the remaining
        // parts.
        Close(m_CloseReason);
    } else if (panel == m_pOptionListDlg) {
        delete m_pOptionListDlg;
        m_pOptionListDlg = nullptr;
        if (m_Closing) FinishClose();
    } else if (panel && panel == m_pWaitNote) {
        delete m_pWaitNote;
        m_pWaitNote = nullptr;
        if (m_Closing) FinishClose();
    } else if (const auto it = std::find(m_ClosingNotes.begin(), m_ClosingNotes.end(), panel);
               panel && it != m_ClosingNotes.end()) {
        // Taken off the list before FinishClose, which waits until it is empty.
        m_ClosingNotes.erase(it);
        delete panel;
        if (m_Closing) FinishClose();
    } else if (panel && panel == C_MML_PreviewPnl::s_Panel && C_MML_PreviewPnl::s_Owner == this) {
        delete C_MML_PreviewPnl::s_Panel;
        // The statics are cleared at once, so another list can open a panel of its own and
        // FinishClose no longer waits for this one.
        C_MML_PreviewPnl::s_Panel = nullptr;
        C_MML_PreviewPnl::s_Owner = nullptr;
        if (m_Closing) FinishClose();
    }
}

// ---- Options ----

void MML_Deleg::OpenOptions(std::uint16_t focus) {
    if (m_pMMOptListDeleg) return;
    const bool has_object = m_Focused.entry != 0 && m_Focused.object != nullptr;
    MML_BuildOptions(m_Options, m_SelectText.IsSet() ? m_SelectText.Raw() : nullptr, has_object,
                     m_Focused.entry != 0, m_OwnerOptions, m_OwnerCount, (m_Start.flags & MML_FLAG_NO_SORT) != 0);
    if (m_Options.count == 0) return;
    auto* request = static_cast<MMOptListRequest*>(os_block_alloc(sizeof(MMOptListRequest)));
    if (!request) return;
    // Rows beyond the count and fields not set below are zero.
    std::memset(request, 0, sizeof *request);
    const unsigned count = std::min<unsigned>(m_Options.count, MMOPT_ITEMS_MAX);
    for (unsigned i = 0; i < count; ++i) request->items[i] = m_Options.texts[i];
    if (has_object) {
        // The title is copied into a member, because the request carries only a pointer and must
        // not depend on m_Focused, which changes with the focus.
        std::memcpy(m_OptionTitle, m_Focused.record.name, sizeof(std::uint16_t) * (FS_NAME_UNITS - 1));
        m_OptionTitle[FS_NAME_UNITS - 1] = 0;
        request->title = m_OptionTitle;
    } else {
        request->title = TEXT_ID(MML_TEXT_OPTIONS);
    }
    request->soft_key_1 = TEXT_ID(MML_TEXT_SELECT);
    request->soft_key_2 = TEXT_ID(MML_TEXT_BACK);
    request->flags = (m_Start.flags & MML_FLAG_PREVIEW_MODE) ? 0x400 : 0;
    request->focus = static_cast<std::uint8_t>(focus);
    request->count = static_cast<std::uint8_t>(count);
    request->media_object = has_object ? m_Focused.object : nullptr;
    request->verb_mode = m_Start.verb_mode;
    request->skip_first_verb = 0;
    m_pMMOptListDeleg = g_optlist_create(&m_Framework);
    if (!m_pMMOptListDeleg) {
        // Without an options list nobody takes the request, so it is freed here; otherwise it goes
        // out with the send below.
        os_block_dealloc(request);
        return;
    }
    ooc_send1(m_pMMOptListDeleg, MMOPT_REQUEST, ooc_ptr(request));
}

OocWord MML_Deleg::OnOptListResult(DelegRPC& r) {
    auto* result = ooc_as<MMOptListResult>(r.arg2);
    const OocWord kind = r.arg1;
    // Comes before OptionChosen, which stops the timer again when one of the list's own items is
    // chosen.
    if (kind != MMOPT_ENDED) RestartPreviewTimer();
    if (kind == MMOPT_OWNER_OPTION && result) OptionChosen(result->index);
    if (kind == MMOPT_ENDED) {
        // Cleared before Close, since FinishClose waits for this pointer to be null.
        m_pMMOptListDeleg = nullptr;
        if (!m_pViewDlg) Close(m_CloseReason);
    }
    if (result) os_block_dealloc(result);
    return 0;
}

void MML_Deleg::OptionChosen(unsigned index) {
    // The index is a row of m_Options as last built; a row outside it is ignored.
    if (index >= m_Options.count || !m_Options.kinds) return;
    // Remembered so that the options can reopen with the focus on this row.
    m_ChosenOption = static_cast<std::uint16_t>(index);
    const MML_OptionKind k = m_Options.kinds[index];
    if (k.kind == MML_OPTION_SELECT) {
        Report(MML_RESULT_SELECTED);
    } else if (k.kind == MML_OPTION_OWNER) {
        Report(MML_RESULT_OWNER_OPTION, k.index);
    } else if (k.kind == MML_OPTION_OWN) {
        if (m_PreviewTimer) m_PreviewTimer->Stop();
        if (k.index == MML_OWN_SORT) OpenSortDialog();
    }
}

void MML_Deleg::OpenSortDialog() {
    if (m_pOptionListDlg || !m_pViewDlg) return;
    // The texts live in a member and end with null. Their order must match MML_SortItemForOrder
    // and MML_SortOrderForItem, which know the items by number only.
    m_SortTexts[0] = TEXT_ID(MML_TEXT_SORT_NAME);
    m_SortTexts[1] = TEXT_ID(MML_TEXT_SORT_DATE);
    m_SortTexts[2] = TEXT_ID(MML_TEXT_SORT_TYPE);
    m_SortTexts[3] = TEXT_ID(MML_TEXT_SORT_SIZE);
    m_SortTexts[4] = nullptr;
    m_pOptionListDlg = new C_ListDialog(this, m_SortTexts, static_cast<std::int16_t>(MML_SortItemForOrder(m_SortOrder)));
    m_pOptionListDlg->SetTitle(C_String(TEXT_ID(MML_TEXT_SORT)));
    m_pOptionListDlg->Open();
}

void MML_Deleg::SortChosen(int item) {
    if (!m_pViewDlg || m_Read.running) return;
    // Saved before the order changes, for a cancelled sort to return to.
    m_Read.previous_order = m_SortOrder;
    m_SortOrder = MML_SortOrderForItem(item, m_SortOrder);
    if (m_Read.previous_ids) os_block_dealloc(m_Read.previous_ids);
    // The ids are taken out of the view first; ShowFolder below would free them.
    m_Read.previous_ids = m_pViewDlg->ReleaseIds(&m_Read.previous_count);
    m_Read.state = MML_READ_SORT_CHANGED;
    m_pViewDlg->SetSortOrder(m_SortOrder);
    const MML_Focused focused = m_pViewDlg->Focused();
    // Folder 0 means the current one, and the entry id with index 0 keeps the focus on the same
    // entry wherever the new order puts it.
    m_pViewDlg->ShowFolder(0, focused.entry, 0, 0);
}

// ---- Preview ----

void MML_Deleg::RestartPreviewTimer() {
    if (!m_PreviewTimer || !m_pViewDlg || !m_pViewDlg->Running()) return;
    // Stopped and started anew, so the delay counts from the latest change of focus and moving
    // quickly through the list starts no preview.
    m_PreviewTimer->Stop();
    m_PreviewTimer->Start(static_cast<std::uint32_t>(m_Start.preview_delay_ms));
}

void MML_Deleg::OnTimer(std::uint8_t user) {
    if (user != kPreviewTimerUser || !m_PreviewTimer || !m_pViewDlg) return;
    StartPreview();
}

void MML_Deleg::StartPreview() {
    if (m_Playing) return;
    CopyFocused();
    // Asked of the panel now, because the object may have become available since the focus was
    // copied.
    void* object = m_pViewDlg->FocusedObject();
    if (!object) return;
    m_Focused.object = object;
    ooc_send0(object, MO_START);
    // Set before the report, so a stop that the owner brings about while handling it finds the
    // object.
    m_Playing = object;
    Report(MML_RESULT_PREVIEW_STARTED);
}

void MML_Deleg::StopPreview(bool report) {
    if (m_PreviewTimer) m_PreviewTimer->Stop();
    if (!m_Playing) return;
    void* object = m_Playing;
    // Cleared before the object is told to stop, so a nested call returns early and neither stops
    // nor reports twice.
    m_Playing = nullptr;
    ooc_send1(object, MO_STOP, 1);
    if (report) Report(MML_RESULT_PREVIEW_STOPPED);
}

// ---- Ending ----

OocWord MML_Deleg::OnDelegateClose(DelegRPC&) {
    // The options list ends first; its end (MMOPT_ENDED) lets the list go.
    if (m_pMMOptListDeleg) ooc_send0(m_pMMOptListDeleg, MMOPT_TERMINATE);
    Close(MML_RESULT_ENDED);
    FinishClose();
    return 0;
}

// Runs in two stages. With a view open it starts closing the parts; when the view's close is
// reported, OnPanelClosed calls again and the second half ends what is left.
void MML_Deleg::Close(std::uint16_t reason) {
    if (m_pViewDlg && !m_Closing) {
        m_CloseReason = reason;
        StopPreview(true);
        if (m_Read.running) {
            // The read finishes first; the list then closes with reason 4.
            m_Read.state = MML_READ_CLOSE;
            return;
        }
        m_Closing = true;
        if (C_MML_PreviewPnl* preview = PreviewPanelOfThis()) preview->Close();
        if (m_pOptionListDlg) m_pOptionListDlg->Close(0, true);
        CloseWaitNote();
        m_pViewDlg->Close(0, true);
        return;
    }
    if (!m_pViewDlg) {
        // Once closing has begun the first reason stands; later calls do not replace it.
        if (!m_Closing) m_CloseReason = reason;
        m_Closing = true;
        if (C_MML_PreviewPnl* preview = PreviewPanelOfThis()) {
            if (preview->m_State != IPCPNL_STATE_CLOSING) preview->Close();
        }
        if (m_pOptionListDlg && m_pOptionListDlg->m_State != IPCPNL_STATE_CLOSING) m_pOptionListDlg->Close(0, true);
        CloseWaitNote();
        FinishClose();
    }
}

void MML_Deleg::FinishClose() {
    // Called whenever one of these parts ends, and goes past this point only when the last is
    // gone. The destructor checks some of the same pointers.
    if (m_pViewDlg || m_pMMOptListDeleg || m_Read.running || m_pOptionListDlg || m_pWaitNote ||
        !m_ClosingNotes.empty() || PreviewPanelOfThis())
        return;
    if (m_Finished) return;
    m_Finished = true;
    // MML_RESULT_ENDED is left to the destructor, which reports it in any case.
    if (m_CloseReason != MML_RESULT_ENDED) Report(m_CloseReason);
    if (m_UserTaken) GalleryLib_RemoveUser();
    m_UserTaken = false;
    MarkForDeletion();
}
