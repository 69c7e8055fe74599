// The download, appearance and security pages: short machines over the
// options list, the settings list and the notes; download and appearance
// change bytes of the environment-settings record, security hands its
// items to the WIM manager or opens the download page.
#include <cstring>

#include "wim_manager_if.h"
#include "brsett.h"
#include "host/fatal.h"
#include "opt_app.h"
#include "sett_dialogs.h"
#include "text.h"
#include "wapsett_records.h"

namespace {

// Runs each page as a heap object whose state byte picks the next step. A Go function stores the
// state and calls the matching Run, which shows a list or note or starts another service. The
// answering event or callback then moves the state on. Handlers that move a page check that its
// state is one they expect; otherwise they report the caller's line and leave the state alone. The
// two final states delete the object and then call the owner's done callback, if given, with 1 or
// 0. A failed allocation also ends in done with 0, so done can run before the Start function
// returns.
void Unexpected(int line) { host::assert_report("FALSE", __FILE__, line); }

constexpr std::uint16_t kTxtSelect = 2776, kTxtBack = 2731;
constexpr std::uint32_t kOptionsFlags = 0x8400;

// A setting is read under the id one above its write id: what is written with id 0 is read back
// with id 1. Only the value 1 counts as on.
bool On(std::uint8_t writeId) { return EnvSett_GetValue(static_cast<std::uint16_t>(writeId + 1)) == 1; }

// Row 0 stands for on and row 1 for off, which is why the pages later read a chosen row of 0 as
// on. Clearing the whole block first matters because Appearance reuses one block for both of its
// settings.
void Options(OptListDelegStart* o, std::uint16_t title, std::uint16_t first, std::uint16_t second, bool on) {
    std::memset(o, 0, sizeof *o);
    o->title = TEXT_ID(title);
    o->items[0] = TEXT_ID(first);
    o->items[1] = TEXT_ID(second);
    o->count = 2;
    o->selected = on ? 0 : 1;
    o->texts[0] = TEXT_ID(kTxtSelect);
    o->texts[1] = TEXT_ID(kTxtBack);
    o->flags = kOptionsFlags;
}

template <typename T>
T* New(const OocClass* cls) {
    auto* o = static_cast<T*>(ooc_new(cls, nullptr, 0, 0));
    // Clears everything after the class pointer that ooc_new has set up, so cls must stay the
    // first member of each page type. The pages rely on the zeros: Appearance starts with `which`
    // 0, its first row.
    if (o) std::memset(reinterpret_cast<std::uint8_t*>(o) + sizeof(const OocClass*), 0, sizeof(T) - sizeof(const OocClass*));
    return o;
}

// ---- Download ----

enum : std::uint8_t { kDlList = 0, kDlChosen = 1, kDlLeave = 2, kDlDone = 3 };

// The options block is a member, not a local, because the dialog gets its address and DlRun
// returns while the dialog is still open.
struct Download {
    const OocClass* cls;
    OptListDelegStart options;
    void* owner;
    BrowserSettPageDone done;
    std::uint8_t result, chosen, state;
};

Download* DL(void* o) { return static_cast<Download*>(o); }

void DlRun(Download* d);
// The state is stored first because DlRun switches on it. The call may delete the page, so callers
// must not touch `d` afterwards.
void DlGo(Download* d, std::uint8_t state) {
    d->state = state;
    DlRun(d);
}

void DlNoteClosed(void* user, std::uint8_t result) {
    Download* d = DL(user);
    if (d->state != kDlChosen) return Unexpected(__LINE__);
    // Any result other than 0 counts as done, so a note that closes with 1 or 2 reports 1 to the
    // owner.
    DlGo(d, result == 0 ? kDlLeave : kDlDone);
}

void DlRun(Download* d) {
    switch (d->state) {
        case kDlList: {
            Options(&d->options, 1390, 3213, 3212, On(SETT_ENV_DOWNLOAD));
            void* dialog = opt_delegApplication_create(0, d);
            // Without a dialog no event would ever arrive to end the page, so it leaves at once
            // and the owner still hears 0.
            if (!dialog) return DlGo(d, kDlLeave);
            ooc_send1(dialog, OPT_DELEG_START, ooc_ptr(&d->options));
            break;
        }
        case kDlChosen: {
            // Choosing row 1 gives chosen 1, so `on` is false, 0 is written and note 1357 is
            // shown. The value is stored before the note opens, so it stays changed however the
            // note closes.
            const bool on = d->chosen == 0;
            EnvSett_SetValue(SETT_ENV_DOWNLOAD, on ? 1 : 0);
            BrowserSett_ShowNote(DlNoteClosed, d, on ? 1356 : 1357, 0);
            break;
        }
        case kDlLeave:
        case kDlDone: {
            // The callback, owner and result are copied out because the object is gone after
            // OOC_DELETE. Deleting before calling done also lets the owner start another page from
            // inside the callback.
            const BrowserSettPageDone done = d->done;
            void* owner = d->owner;
            const std::uint8_t result = d->state == kDlDone ? 1 : 0;
            ooc_send0(d, OOC_DELETE);
            if (done) done(owner, result);
            break;
        }
        default: Unexpected(__LINE__); break;
    }
}

OocWord DlChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Download* d = DL(o);
    // The range is tested on the full word, before the cast to a byte: a value of 256 would
    // otherwise be cut to 0 and taken as on.
    if (d->state != kDlList || a1 > 1) return Unexpected(__LINE__), 0;
    d->chosen = static_cast<std::uint8_t>(a1);
    DlGo(d, kDlChosen);
    return 0;
}
OocWord DlBack(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    Download* d = DL(o);
    if (d->state != kDlList) return Unexpected(__LINE__), 0;
    DlGo(d, id == OPT_DELEG_BACK ? kDlLeave : kDlDone);
    return 0;
}
// Shared by the download and appearance tables. Their states move on the chosen, back and key
// events, so the list's going away changes nothing.
OocWord Ignore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kDlEvents[] = {{OPT_DELEG_CHOSEN, DlChosen}, {OPT_DELEG_BACK, DlBack}, {OPT_DELEG_KEY, DlBack},
                              {OPT_DELEG_GONE, Ignore},     {0, nullptr}};
// The 4 counts the handlers before the zero entry that ends kDlEvents and must change along with
// the table. The other two classes follow the same rule.
const OocClass kDlClass = {&kDlClass, &Object_Class, kDlEvents, 4, sizeof(Download), "BrowserSett_DownloadSettings"};

// ---- Appearance ----

enum : std::uint8_t { kApList = 0, kApFirst = 1, kApSecond = 2, kApChosen = 3, kApLeave = 4, kApDone = 5 };

// The list request points at `items`, and both live in the page so that the pointers outlast
// ApRun. The third item is the terminator after the two rows.
struct Appearance {
    const OocClass* cls;
    OptListDelegStart options;
    void* owner;
    BrowserSettPageDone done;
    std::uint8_t result;
    SettListBlock request;
    SettListItem items[3];
    std::uint8_t which;  // 0 the first setting, 1 the second
    std::uint8_t chosen, state;
};

Appearance* AP(void* o) { return static_cast<Appearance*>(o); }

void ApRun(Appearance* a);
void ApGo(Appearance* a, std::uint8_t state) {
    a->state = state;
    ApRun(a);
}

void ApNoteClosed(void* user, std::uint8_t result) {
    Appearance* a = AP(user);
    if (a->state != kApChosen) return Unexpected(__LINE__);
    // Unlike the download page, a normally closed note leads back to the list, where the user can
    // change the other setting.
    ApGo(a, result == 0 ? kApLeave : kApList);
}

// The on text comes first in each pair, matching the row order Options expects. With the second
// setting off, the list shows 3217 and 3216 with row 1 selected.
void ApOptions(Appearance* a, bool first) {
    if (first) Options(&a->options, 1395, 3219, 3218, On(SETT_ENV_APPEARANCE_1));
    else Options(&a->options, 1393, 3217, 3216, On(SETT_ENV_APPEARANCE_2));
    void* dialog = opt_delegApplication_create(0, a);
    if (!dialog) return ApGo(a, kApLeave);
    ooc_send1(dialog, OPT_DELEG_START, ooc_ptr(&a->options));
}

void ApRun(Appearance* a) {
    switch (a->state) {
        case kApList: {
            // The rows are rebuilt on each entry, so a value just changed shows its new text. The
            // last member of each row, 0 or 1, is what comes back as `selected`.
            a->items[0] = SettListItem{TEXT_ID(On(SETT_ENV_APPEARANCE_1) ? 3219 : 3218), nullptr, 0};
            a->items[1] = SettListItem{TEXT_ID(On(SETT_ENV_APPEARANCE_2) ? 3217 : 3216), nullptr, 1};
            a->items[2] = SettListItem{nullptr, nullptr, 0};
            // Passing `which` as the selected row puts the highlight back on the setting the user
            // last opened.
            a->request = SettListBlock{TEXT_ID(kTxtSelect), TEXT_ID(kTxtBack), TEXT_ID(3207), a->items, a->which,
                                       SETTLIST_FLAG_BACK};
            void* list = SettListDeleg_Create(a);
            if (!list) return ApGo(a, kApLeave);
            ooc_send2(list, SETTLIST_SHOW, ooc_ptr(a), ooc_ptr(&a->request));
            break;
        }
        case kApFirst: ApOptions(a, true); break;
        case kApSecond: ApOptions(a, false); break;
        case kApChosen: {
            const bool on = a->chosen == 0;
            // `which` picks the setting and `chosen` its value: which 1 with chosen 0 writes 1 to
            // the second setting and shows note 3203.
            const std::uint16_t note = a->which == 0 ? (on ? 3206 : 3205) : (on ? 3203 : 3202);
            EnvSett_SetValue(a->which == 0 ? SETT_ENV_APPEARANCE_1 : SETT_ENV_APPEARANCE_2, on ? 1 : 0);
            BrowserSett_ShowNote(ApNoteClosed, a, note, 0);
            break;
        }
        case kApLeave:
        case kApDone: {
            const BrowserSettPageDone done = a->done;
            void* owner = a->owner;
            const std::uint8_t result = a->state == kApDone ? 1 : 0;
            ooc_send0(a, OOC_DELETE);
            if (done) done(owner, result);
            break;
        }
        default: Unexpected(__LINE__); break;
    }
}

OocWord ApList(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    Appearance* a = AP(o);
    if (a->state != kApList) return Unexpected(__LINE__), 0;
    const auto* block = ooc_as<const SettListBlock>(a3);
    switch (a2) {
        case SETTLIST_CHOSEN:
            // The block is needed only for a choice, so its null test sits here and the other
            // answers work without one. Limiting the value to 0 or 1 keeps `which` valid for the
            // two-way choices that follow.
            if (!block || block->selected > 1) return Unexpected(__LINE__), 0;
            a->which = static_cast<std::uint8_t>(block->selected);
            ApGo(a, a->which == 0 ? kApFirst : kApSecond);
            break;
        case SETTLIST_BACK: ApGo(a, kApDone); break;
        case SETTLIST_EXIT:
        case SETTLIST_BUSY: ApGo(a, kApLeave); break;
        default: Unexpected(__LINE__); break;
    }
    return 0;
}
OocWord ApChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Appearance* a = AP(o);
    // Both option lists report here. `which`, set when the row was chosen, tells them apart later,
    // so the state may move on to kApChosen.
    if ((a->state != kApFirst && a->state != kApSecond) || a1 > 1) return Unexpected(__LINE__), 0;
    a->chosen = static_cast<std::uint8_t>(a1);
    ApGo(a, kApChosen);
    return 0;
}
OocWord ApBack(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    Appearance* a = AP(o);
    if (a->state != kApFirst && a->state != kApSecond) return Unexpected(__LINE__), 0;
    // Back closes only the option list and shows the settings list again, while the other key
    // event ends the whole page with 0.
    ApGo(a, id == OPT_DELEG_BACK ? kApList : kApLeave);
    return 0;
}

const OocEvent kApEvents[] = {{SETTLIST_ANSWER, ApList}, {OPT_DELEG_CHOSEN, ApChosen}, {OPT_DELEG_BACK, ApBack},
                              {OPT_DELEG_KEY, ApBack},   {OPT_DELEG_GONE, Ignore},     {0, nullptr}};
const OocClass kApClass = {&kApClass, &Object_Class, kApEvents, 5, sizeof(Appearance),
                           "BrowserSett_AppearanceSettings"};

// ---- Security ----

enum : std::uint8_t {
    kSeList = 0, kSeModule = 1, kSeModuleOff = 2, kSeCertificates = 3, kSeDownload = 4, kSeDone = 5, kSeLeave = 6,
};
constexpr std::uint32_t kNoRow = 4;

// Five items hold at most four rows and the terminator. `focus` holds the item id to highlight
// when the list is shown again.
struct Security {
    const OocClass* cls;
    void* owner;
    BrowserSettPageDone done;
    std::uint8_t result, state;
    std::uint32_t focus;
    SettListBlock request;
    SettListItem items[5];
};

Security* SE(void* o) { return static_cast<Security*>(o); }

void SeRun(Security* s);
// The state must be set before SeRun: the download page can fail at once and call SeDownloadDone
// from inside its Start function, and that callback accepts only kSeDownload.
void SeGo(Security* s, std::uint8_t state) {
    s->state = state;
    SeRun(s);
}

void SeDownloadDone(void* owner, std::uint8_t result) {
    Security* s = SE(owner);
    if (s->state != kSeDownload) return Unexpected(__LINE__);
    // A result of 0 from the download page closes this page too; any other result returns to the
    // list with the download row highlighted.
    if (result == 0) return SeGo(s, kSeLeave);
    s->focus = SETT_ITEM_DOWNLOAD;
    SeGo(s, kSeList);
}

void SeRun(Security* s) {
    switch (s->state) {
        case kSeList: {
            const SettListItem* table = BrowserSett_SecurityItems();
            unsigned n = 0;
            // The rows are copied because the download row's second text is filled in below, and
            // the table itself must stay unchanged. Four rows leave n at 4, so the terminator
            // lands in the last slot.
            for (; table[n].text && n < 4; ++n) s->items[n] = table[n];
            s->items[n] = SettListItem{nullptr, nullptr, 0};
            unsigned row = 0;
            // The download row is looked up by its id, since its position depends on the table;
            // when it is absent, no text is set.
            if (BrowserSett_FindItem(s->items, SETT_ITEM_DOWNLOAD, &row))
                s->items[row].second = TEXT_ID(On(SETT_ENV_DOWNLOAD) ? 3213 : 3212);
            s->request = SettListBlock{TEXT_ID(kTxtSelect), TEXT_ID(kTxtBack), TEXT_ID(2110), s->items,
                                       static_cast<std::uint16_t>(s->focus), 0};
            void* list = SettListDeleg_Create(s);
            if (!list) return SeGo(s, kSeLeave);
            ooc_send2(list, SETTLIST_SHOW, ooc_ptr(s), ooc_ptr(&s->request));
            break;
        }
        // This state and the next send the same request and differ only in the last argument, 1 or
        // 0. The page then waits for WIM_MANAGER_ANSWER, which SeWim handles.
        case kSeModule: ooc_send2(WimManager_Get(), WIM_MANAGER_CERT_SETTINGS, ooc_ptr(s), 1); break;
        case kSeModuleOff: ooc_send2(WimManager_Get(), WIM_MANAGER_CERT_SETTINGS, ooc_ptr(s), 0); break;
        case kSeCertificates: ooc_send1(WimManager_Get(), WIM_MANAGER_WIM_SETTINGS, ooc_ptr(s)); break;
        case kSeDownload: BrowserSett_DownloadSettings_Start(s, SeDownloadDone); break;
        case kSeDone:
        case kSeLeave: {
            const BrowserSettPageDone done = s->done;
            void* owner = s->owner;
            const std::uint8_t result = s->state == kSeDone ? 1 : 0;
            ooc_send0(s, OOC_DELETE);
            if (done) done(owner, result);
            break;
        }
        default: Unexpected(__LINE__); break;
    }
}

OocWord SeList(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    Security* s = SE(o);
    if (s->state != kSeList) return Unexpected(__LINE__), 0;
    const auto* block = ooc_as<const SettListBlock>(a3);
    switch (a2) {
        case SETTLIST_CHOSEN:
            if (!block) return Unexpected(__LINE__), 0;
            // `selected` is compared with item ids, not row positions, so reordering the table
            // does not change which step a row starts.
            switch (block->selected) {
                case SETT_ITEM_WIM_SETTINGS: SeGo(s, kSeModule); break;
                case SETT_ITEM_WIM: SeGo(s, kSeModuleOff); break;
                case SETT_ITEM_CERTIFICATES: SeGo(s, kSeCertificates); break;
                case SETT_ITEM_DOWNLOAD: SeGo(s, kSeDownload); break;
                default: Unexpected(__LINE__); break;
            }
            break;
        case SETTLIST_BACK: SeGo(s, kSeDone); break;
        case SETTLIST_EXIT:
        case SETTLIST_BUSY: SeGo(s, kSeLeave); break;
        default: Unexpected(__LINE__); break;
    }
    return 0;
}

// The state still names the request that was sent, so it decides which row to highlight. An answer
// of 0 closes the page with 0, and any other returns to the list. The answer is recorded before
// the state check, so unexpected ones are recorded as well.
OocWord SeWim(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Security* s = SE(o);
    BrowserSett_SecurityAnswersForTest().push_back(static_cast<std::uint32_t>(a1));
    std::uint32_t focus = 0;
    switch (s->state) {
        case kSeModule: focus = SETT_ITEM_WIM_SETTINGS; break;
        case kSeModuleOff: focus = SETT_ITEM_WIM; break;
        case kSeCertificates: focus = 9; break;
        default: return Unexpected(__LINE__), 0;
    }
    if (a1 == 0) {
        SeGo(s, kSeLeave);
        return 0;
    }
    s->focus = focus;
    SeGo(s, kSeList);
    return 0;
}

const OocEvent kSeEvents[] = {{SETTLIST_ANSWER, SeList}, {WIM_MANAGER_ANSWER, SeWim}, {0, nullptr}};
const OocClass kSeClass = {&kSeClass, &Object_Class, kSeEvents, 2, sizeof(Security), "BrowserSett_Security"};

}  // namespace

// The trimming runs before the caller's push: at 64 entries the oldest goes, leaving 63, and the
// push makes 64 again.
std::vector<BrowserSettPageStarted>& BrowserSett_PagesStarted() {
    static std::vector<BrowserSettPageStarted> started;
    // The tests' record keeps the latest starts only.
    if (started.size() >= 64) started.erase(started.begin());
    return started;
}

std::vector<std::uint32_t>& BrowserSett_SecurityAnswersForTest() {
    static std::vector<std::uint32_t> answers;
    return answers;
}

void BrowserSett_DownloadSettings_Start(void* owner, BrowserSettPageDone done) {
    BrowserSett_PagesStarted().push_back({"download", 0});
    Download* d = New<Download>(&kDlClass);
    if (!d) {
        if (done) done(owner, 0);
        return;
    }
    // Owner and callback must be in place before DlGo, which may end the page at once when no
    // dialog can be made.
    d->owner = owner;
    d->done = done;
    DlGo(d, kDlList);
}

void BrowserSett_AppearanceSettings_Start(void* owner, BrowserSettPageDone done) {
    BrowserSett_PagesStarted().push_back({"appearance", 0});
    Appearance* a = New<Appearance>(&kApClass);
    if (!a) {
        if (done) done(owner, 0);
        return;
    }
    a->owner = owner;
    a->done = done;
    ApGo(a, kApList);
}

void BrowserSett_Security_Start(void* owner, BrowserSettPageDone done) {
    BrowserSett_PagesStarted().push_back({"security", 0});
    Security* s = New<Security>(&kSeClass);
    if (!s) {
        if (done) done(owner, 0);
        return;
    }
    s->owner = owner;
    s->done = done;
    // New leaves focus at 0, so the starting value has to be set before the first list is shown.
    s->focus = kNoRow;
    SeGo(s, kSeList);
}
