// The e-mail MIDlet options: the explorer's states and steps of start
// parameter 2. The options come back after each option until the user
// leaves them; problems are notes, after which the options come back too,
// except before they were first shown (the note then ends the explorer).
#include "java_email_options.h"

#include <cstring>

#include "fs.h"
#include "jam_jad.h"
#include "java_explorer.h"
#include "java_info_deleg.h"
#include "java_launcher_deleg.h"
#include "os_mem.h"
#include "sett_dialogs.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_timer.h"

namespace {

constexpr const char* kTrace = "java_explorer_deleg";
void Trace(const char* name) { java_sm_trace(kTrace, name); }

// Read when java_email_start lists the folder, so a change through java_explorer_email_folder_set
// counts from the next start and leaves options already on screen alone.
std::uint32_t g_emailFolder = JAVA_EMAIL_FOLDER;

// Activation contexts of the e-mail mode.
enum : std::uint16_t {
    // These numbers go on the explorer's context stack and tell a later step where to return, so
    // each push needs its matching pop. A failed check before opening the suite, for example,
    // leaves 45, 5, 8, 30, 2 from bottom to top, and java_email_note_lost takes it back to 45, 5.
    kCxtJavaEmail = 45,
    kCxtOptionsList = 5,
    kCxtNoteLost6 = 6,
    kCxtOpen = 8,
    kCxtServiceSettings = 15,
    kCxtViewInfo = 16,
    kCxtCheck30 = 30,
    kCxtCheck32 = 32,
    kCxtCheck40 = 40,
    kCxtApplyDefault = 31,
    kCxtSvcChoices = 37,
    kCxtNoteLost1 = 1,
    kCxtNoteLost2 = 2,
    kCxtNoteLost38 = 38,
    kCxtNoteLost41 = 41,
    kCxtExit9 = 9,
    kCxtExit10 = 10,
    kCxtExit11 = 11,
    kCxtExit13 = 13,
    kCxtExit14 = 14,
    kCxtExit33 = 33,
    kCxtExit34 = 34,
    kCxtExit35 = 35,
    kCxtExit36 = 36,
    kCxtBadOption = 0xF1,  // an option index other than 0 to 2: the end once the list is gone
};

// ---- Notes: the text over the soft key "OK"; the end key ends a note with
// reason 1, the soft key, the clear key and its timer (3 s) with 2.
constexpr std::uint16_t kNoteLayout = 0x180, kNoteFirstCommand = 66, kNoteKeyText = 2765;
constexpr std::uint16_t kNoteKeyZone = 25, kNoteTextZone = 111, kTextAttribute = 0x3004;
const PanelActionWord kNoteOk[] = {pa_head(PA_NOTIFY, JAVA_EXPLORER_PNL_NOTE_LOST, PA_LAST | PA_ONE), 2};
const PanelActionWord kNoteEnd[] = {pa_head(PA_NOTIFY, JAVA_EXPLORER_PNL_NOTE_LOST, PA_LAST | PA_ONE), 1};
// Command 66 passes its argument on to child 2, the label; the argument is an attribute record
// like the one Note builds.
const PanelActionWord kNoteText[] = {pa_head(2, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
constexpr std::uint16_t kNoteTimer = 3, kPanelCreated = 8;
constexpr AttrWord kNoteMilliseconds = 3000;
const PanelActionWord kNoteStartTimer[] = {pa_head(kNoteTimer, TIMER_START, PA_LAST | PA_NONE)};
// The timer's attributes only set its 3000 ms; it starts with the TIMER_START sent when the panel
// is created. The 0xE002 row carries PANEL_MAP_LAST, so new rows belong above it.
const PANEL_MAP_ENTRY kNoteMap[] = {
    {kPanelCreated, UI_KIND_INTERNAL, kNoteStartTimer},
    {TIMER_NOTIFY_FIRST, kNoteTimer, kNoteOk},
    {kNoteFirstCommand, UI_KIND_COMMAND, kNoteText},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kNoteOk},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kNoteOk},
    {0xE002 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNoteEnd},
    {0, 0, nullptr},
};
const ucs2_char kNoText[] = {0};
const AttrWord kNoteTextAttrs[] = {3, attr_long(kTextAttribute), ooc_ptr(kNoText)};
const AttrWord kNoteTimerAttrs[] = {3, attr_long(ATTR_TIMER_FIRST), kNoteMilliseconds};
// Both note definitions call this while they are being initialised and keep the pointer for the
// whole run, so the arrays are static locals: they are built on the first call and shared by the
// two notes.
const PANEL_CHILD_ENTRY* NoteChildren() {
    static const AttrWord key[] = {3, attr_long(kTextAttribute), ooc_ptr(TEXT_ID(kNoteKeyText))};
    static const PANEL_CHILD_ENTRY c[] = {
        {1, 0, &ButtonWidget_Class.base, kNoteKeyZone, 0, key, nullptr, 0},
        {2, 0, &LabelWidget_Class.base, kNoteTextZone, 0, kNoteTextAttrs, nullptr, 0},
        {kNoteTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kNoteTimerAttrs, nullptr, 0},
    };
    return c;
}

// The record has the layout of kNoteTextAttrs: a leading 3, the attribute, the text. It sits in
// the instance rather than on the stack, so it outlives this call; the next note overwrites it.
void Note(java_explorer_delegApplication* e, const PANEL_DEFINITION* kind, std::uint16_t text) {
    e->noteRecord[0] = 3;
    e->noteRecord[1] = JAVA_EMAIL_NOTE_FORMAT;
    e->noteRecord[2] = ooc_ptr(TEXT_ID(text));
    e->noteRecord[3] = 0;
    ooc_send(e, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(e->noteRecord), 0);
}
void ErrorNote(java_explorer_delegApplication* e, std::uint16_t text) { Note(e, &java_explorer_error_note, text); }

// The e-mail mode works on the first listed entry only. The result is null while there is no list,
// so the steps test it before use.
JavaSuiteEntry* Selected(java_explorer_delegApplication* e) { return e->entries ? &e->entries[0] : nullptr; }

// Returns a block the caller owns. A null source gives an empty text, not null; null means out of
// memory.
ucs2_char* Copy(const ucs2_char* s) {
    const std::uint32_t n = s ? ucs2_strlen(s) : 0;
    auto* t = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    if (n) std::memcpy(t, s, n * sizeof(ucs2_char));
    t[n] = 0;
    return t;
}

// A new text of the parts joined; none when out of memory.
ucs2_char* Join(std::initializer_list<const ucs2_char*> parts) {
    // Null parts are skipped in both passes, so the size matches what is appended: a four-letter
    // name, a line feed and a three-letter vendor take 8 units plus the terminator.
    std::uint32_t n = 0;
    for (const ucs2_char* p : parts) n += p ? ucs2_strlen(p) : 0;
    auto* t = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    // ucs2_strcat looks for the end of the existing text, so the block must start out as an empty
    // string.
    t[0] = 0;
    for (const ucs2_char* p : parts)
        if (p) ucs2_strcat(t, p);
    return t;
}

const ucs2_char kLineFeed[] = {'\n', 0};
const ucs2_char kBullet[] = {'*', ' ', 0};
const ucs2_char kNoVersion[] = {'0', '.', '0', '.', '0', 0};

// The title of this list is a block of its own, fetched from the JAD. The service settings list
// has a text id as its title instead and must not be released this way.
void FreeEmailTitle(java_explorer_delegApplication* e) {
    if (e->pJavaEmailOptList && e->pJavaEmailOptList->title) os_block_dealloc(const_cast<ucs2_char*>(e->pJavaEmailOptList->title));
    if (e->pJavaEmailOptList) e->pJavaEmailOptList->title = nullptr;
}

// The title goes first, because the only pointer to it is in the list record.
void FreeEmailList(java_explorer_delegApplication* e) {
    FreeEmailTitle(e);
    SM_Free(e->pJavaEmailOptList);
}

// Callers first pop the stack down to kCxtOptionsList. The list record lives from java_email_start
// until the explorer leaves, so only the selection is refreshed and the cursor stands on the
// option used last.
void ShowOptionsAgain(java_explorer_delegApplication* e) {
    java_explorer_deleg_ACT_SetJavaEmailSelectedOption(e);
    java_explorer_show_options(e, e->pJavaEmailOptList);
    java_explorer_enter(e, JAVA_EXPLORER_STATE_EMAIL_OPTIONS);
}

// The context pushed here is the one java_email_note_lost pops to decide what to unwind, so it
// must go on top of whatever the interrupted option has already pushed.
void ToNote(java_explorer_delegApplication* e, std::uint16_t context) {
    java_explorer_push(e, context);
    java_explorer_enter(e, JAVA_EXPLORER_STATE_DISPLAY_NOTE);
}

void StartLauncher(java_explorer_delegApplication* e) {
    auto* start = SM_AllocZeroed<JavaLauncherStart>();
    auto* exit = SM_AllocZeroed<std::uint8_t>();
    e->pJavaLauncherStart = start;
    e->pJavaLauncherExit = exit;
    java_explorer_deleg_ACT_FormatLaunchParameter(e);
    e->launcherDeleg = start && exit ? java_launcher_delegApplication_create(e) : nullptr;
    java_explorer_enter(e, JAVA_EXPLORER_STATE_LAUNCH);
    // The state is entered before the start message goes out, because java_email_launcher_exit
    // drops a report that arrives in any other state, even one sent during this call.
    if (e->launcherDeleg) ooc_send1(e->launcherDeleg, JAVA_LAUNCHER_START, ooc_ptr(start));
}

void StartInfo(java_explorer_delegApplication* e) {
    e->pJavaInfoStart = SM_AllocZeroed<JavaInfoStartParam>();
    e->pJavaInfoExit = SM_AllocZeroed<JavaInfoResult>();
    if (!e->pJavaInfoStart || !e->pJavaInfoExit ||
        java_explorer_deleg_ACT_FormatInfoParameter(e) != JAVA_SUITE_OK) {
        // The texts and the title hang on the start record, so they are released before the record
        // itself. This also covers a record that was only partly filled.
        java_explorer_deleg_ACT_DeallocateJavaInfoItems(e);
        SM_Free(e->pJavaInfoStart);
        SM_Free(e->pJavaInfoExit);
        ErrorNote(e, JAVA_EMAIL_NOTE_FAILED);
        ToNote(e, kCxtNoteLost41);
        return;
    }
    e->infoDeleg = java_info_delegApplication_Create(0, e);
    java_explorer_enter(e, JAVA_EXPLORER_STATE_VIEW_INFO);
    // As with the launcher, the state is already set when the delegate starts, so an early exit
    // report is accepted.
    if (e->infoDeleg) ooc_send1(e->infoDeleg, JAVA_INFO_START, ooc_ptr(e->pJavaInfoStart));
}

// The suite check before an option (context 30, 32 or 40 on the stack).
void CheckSuite(java_explorer_delegApplication* e) {
    std::uint16_t note = 0;
    // On failure the check context stays on the stack beneath kCxtNoteLost2, and
    // java_email_note_lost removes both together with the option's own context.
    if (java_explorer_deleg_ACT_CheckMidletValidation(e, &note) != JAVA_SUITE_OK) {
        ErrorNote(e, note);
        ToNote(e, kCxtNoteLost2);
        return;
    }
    // The suite passed, so the check context is used up here; the option's context (8, 15 or 16)
    // stays until the option ends.
    switch (java_explorer_pop(e)) {
        case kCxtCheck30: StartLauncher(e); break;
        case kCxtCheck32:
            java_explorer_deleg_ACT_InitialiseSvcSettingsOptionsList(e);
            java_explorer_show_options(e, e->pSvcSettingsList);
            java_explorer_enter(e, JAVA_EXPLORER_STATE_SVC_OPTIONS);
            break;
        case kCxtCheck40: StartInfo(e); break;
        default: break;
    }
}

// Guards java_email_store_setting, which reads the entry without testing it for null.
std::uint32_t StoreSetting(java_explorer_delegApplication* e, std::uint8_t setting) {
    const JavaSuiteEntry* s = Selected(e);
    return s ? java_email_store_setting(s, setting) : JAVA_SUITE_FAILED;
}

}  // namespace

const PANEL_DEFINITION java_explorer_error_note = {NoteChildren(), kNoteMap, kNoteLayout};
const PANEL_DEFINITION java_explorer_confirmation_note = {NoteChildren(), kNoteMap, kNoteLayout};

void java_explorer_email_folder_set(std::uint32_t folder) { g_emailFolder = folder; }

// ---- Steps ----

std::uint32_t java_explorer_deleg_ACT_QueryEmailMidletFolder(java_explorer_delegApplication* e) {
    e->header = JavaSuiteListHeader{1, 0, 0, 0};
    return java_suite_entries_list(e, g_emailFolder) ? JAVA_SUITE_OK : JAVA_SUITE_NONE;
}

// Works on the entry found by the listing step, so it must run after QueryEmailMidletFolder;
// without an entry it fails rather than fetching.
std::uint32_t java_explorer_deleg_ACT_FetchEmailJadAndJar(java_explorer_delegApplication* e) {
    JavaSuiteEntry* s = Selected(e);
    return s && java_suite_entry_fetch(s) == FS_OK ? JAVA_SUITE_OK : JAVA_SUITE_FAILED;
}

std::uint32_t java_explorer_deleg_ACT_ValidateEmailMidlet(java_explorer_delegApplication* e) {
    JavaSuiteEntry* s = Selected(e);
    return s ? java_suite_entry_validate(s, 0) : JAVA_SUITE_FAILED;
}

std::uint32_t java_explorer_deleg_ACT_InitialiseJavaEmailOptsList(java_explorer_delegApplication* e) {
    OptionsListParams* b = e->pJavaEmailOptList;
    const JavaSuiteEntry* s = Selected(e);
    if (!b || !s) return JAVA_SUITE_FAILED;
    // Clearing the record would lose a title it still owned, so this step expects a fresh record
    // or one whose title has been released.
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    if (s->jad != JAVA_SUITE_NO_FILE) {
        int status = 0;
        b->title = jam_jad_fetch_attribute(JAM_FILE_JAD, s->jad, "MIDlet-Name", 0, 0, &status);
        // Only a missing JAD file stops the options. A JAD that is there but yields no name leaves
        // the title null, and the list is still built.
        if (!b->title && status == JAM_STATUS_NO_FILE) return JAVA_SUITE_FAILED;
    }
    b->texts[0] = TEXT_ID(JAVA_EMAIL_TEXT_LABEL_1);
    b->texts[1] = TEXT_ID(JAVA_EMAIL_TEXT_LABEL_2);
    b->items[0] = TEXT_ID(JAVA_EMAIL_TEXT_OPEN);
    b->items[1] = TEXT_ID(JAVA_EMAIL_TEXT_SERVICE);
    b->items[2] = TEXT_ID(JAVA_EMAIL_TEXT_DETAILS);
    b->icons[0] = b->icons[1] = b->icons[2] = 1;
    // Has to follow the memset, which would reset the selection to the first item.
    b->selected = e->emailOption;
    b->count = 3;
    return JAVA_SUITE_OK;
}

// The cases follow the order of the items in InitialiseJavaEmailOptsList: open, service settings,
// details. Reordering the items there means changing this switch as well.
std::uint32_t java_explorer_deleg_ACT_CheckEmailOption(java_explorer_delegApplication* e) {
    switch (e->emailOption) {
        case 0: return 18;
        case 1: return 19;
        case 2: return 20;
        default: return JAVA_SUITE_FAILED;
    }
}

// Only code 1 passes. Other codes choose the text of the note, for example 22 gives the "too
// large" text; a missing entry counts as 0 and, like an unknown code, is traced and gets the
// general failure text.
std::uint32_t java_explorer_deleg_ACT_CheckMidletValidation(java_explorer_delegApplication* e, std::uint16_t* note) {
    const JavaSuiteEntry* s = Selected(e);
    const std::uint8_t code = s ? s->code : 0;
    std::uint16_t text = JAVA_EMAIL_NOTE_FAILED;
    switch (code) {
        case 1: return JAVA_SUITE_OK;
        case 2: case 12: case 25: case 35: case 32: text = JAVA_EMAIL_NOTE_JAR_INVALID; break;
        case 3: case 21: case 24: case 36: text = JAVA_EMAIL_NOTE_JAD_INVALID; break;
        case 11: case 23: case 33: text = JAVA_EMAIL_NOTE_FAILED; break;
        case 22: case 26: text = JAVA_EMAIL_NOTE_TOO_LARGE; break;
        case 31: text = JAVA_EMAIL_NOTE_NOT_SUPPORTED; break;
        default: Trace("ERROR: Validation status incorrect"); break;
    }
    if (note) *note = text;
    return JAVA_SUITE_FAILED;
}

std::uint32_t java_explorer_deleg_ACT_FormatLaunchParameter(java_explorer_delegApplication* e) {
    auto* p = static_cast<JavaLauncherStart*>(e->pJavaLauncherStart);
    const JavaSuiteEntry* s = Selected(e);
    // StartLauncher calls this before it checks its allocations, so a null start record is skipped
    // here.
    if (p) *p = JavaLauncherStart{s ? s->folder : JAVA_SUITE_NO_FILE, 2, 0};
    return JAVA_SUITE_OK;
}

std::uint32_t java_explorer_deleg_ACT_CheckJavaLauncherExit(java_explorer_delegApplication* e) {
    const auto* x = static_cast<const std::uint8_t*>(e->pJavaLauncherExit);
    return x && *x == JAVA_LAUNCHER_EXIT_END_KEY ? 13 : JAVA_SUITE_OK;
}

std::uint32_t java_explorer_deleg_ACT_CheckSourceCall(java_explorer_delegApplication* e) {
    return e->header.source == 1 ? 35 : JAVA_SUITE_FOUND;
}

std::uint32_t java_explorer_deleg_ACT_InitialiseSvcSettingsOptionsList(java_explorer_delegApplication* e) {
    // A list left from an earlier visit is reused and cleared rather than allocated again. It
    // holds text ids only, so freeing the record is enough.
    if (!e->pSvcSettingsList) e->pSvcSettingsList = SM_AllocZeroed<OptionsListParams>();
    OptionsListParams* b = e->pSvcSettingsList;
    if (!b) return JAVA_SUITE_OK;
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    b->title = TEXT_ID(JAVA_EMAIL_TEXT_SERVICE);
    b->texts[0] = TEXT_ID(JAVA_EMAIL_TEXT_LABEL_1);
    b->texts[1] = TEXT_ID(JAVA_EMAIL_TEXT_LABEL_2);
    b->items[0] = TEXT_ID(JAVA_EMAIL_TEXT_APP_SPECIFIC);
    b->items[1] = TEXT_ID(JAVA_EMAIL_TEXT_PHONE_DEFAULT);
    b->icons[0] = b->icons[1] = 1;
    // Preselects the second item, the phone default.
    b->selected = 1;
    b->count = 2;
    return JAVA_SUITE_OK;
}

// These results are not the exit contexts of the same number: 36 (item 0, application specific)
// leads to kCxtExit35 and the settings dialog, 37 leads to kCxtExit36 and the default setting.
std::uint32_t java_explorer_deleg_ACT_CheckSvcSettingOption(java_explorer_delegApplication* e) {
    return e->svcOption == 0 ? 36 : 37;
}

std::uint32_t java_explorer_deleg_ACT_DisplayServiceSettings(java_explorer_delegApplication* e) {
    void* dialog = BrowserSett_Activation_Create(e);
    // The request lives only during the call.
    SettActivationRequest request{0, 0};
    if (dialog) ooc_send1(dialog, SETT_ACTIVATION_START, ooc_ptr(&request));
    return JAVA_SUITE_OK;
}

// Byte 0 of the answer tells how the dialog ended, byte 1 which set was chosen. Leaving by exit or
// back is no error: 12 returns to the options without a note.
std::uint32_t java_explorer_deleg_ACT_CheckSettingsBrowserReturn(java_explorer_delegApplication* e) {
    switch (e->settingsAnswer[0]) {
        case SETT_ACTIVATION_CHOSEN: return JAVA_SUITE_OK;
        case SETT_ACTIVATION_EXIT:
        case SETT_ACTIVATION_BACK: return 12;
        default: return JAVA_SUITE_FAILED;
    }
}

std::uint32_t java_explorer_deleg_ACT_ApplySvcSettingToMidlet(java_explorer_delegApplication* e) {
    return StoreSetting(e, e->settingsAnswer[1]);
}

std::uint32_t java_explorer_deleg_ACT_ApplyDefaultSettingToMidlet(java_explorer_delegApplication* e) {
    return StoreSetting(e, JAVA_EMAIL_SETTING_DEFAULT);
}

std::uint32_t java_explorer_deleg_ACT_FormatInfoParameter(java_explorer_delegApplication* e) {
    auto* p = static_cast<JavaInfoStartParam*>(e->pJavaInfoStart);
    const JavaSuiteEntry* s = Selected(e);
    if (!p || !s || s->jad == JAVA_SUITE_NO_FILE) return JAVA_SUITE_FAILED;
    int status = 0;
    // The table belongs to this step and is freed at its end, so whatever goes into the start
    // record must be a copy.
    JadAttributeTable* t = jam_jad_create_attribute_table(s->jad, 0, &status);
    if (!t) return JAVA_SUITE_FAILED;
    *p = JavaInfoStartParam{};
    std::uint8_t n = 0;
    p->texts[n++] = Join({t->value[JAM_ATTR_NAME], kLineFeed, t->value[JAM_ATTR_VENDOR]});
    std::uint32_t bytes = 0;
    // Reads the leading digits and stops at the first other character: "20480" gives 20480, "12a"
    // gives 12, and a missing or non-numeric size gives 0.
    if (const ucs2_char* size = t->value[JAM_ATTR_JAR_SIZE])
        for (; *size >= '0' && *size <= '9'; ++size) bytes = bytes * 10 + static_cast<std::uint32_t>(*size - '0');
    const ucs2_char* version = t->value[JAM_ATTR_VERSION] ? t->value[JAM_ATTR_VERSION] : kNoVersion;
    // DeallocateJavaInfoItems releases every text as a block, so the formatted text is copied into
    // one of its own.
    p->texts[n++] = Copy(text_format(TEXT_ID(JAVA_EMAIL_TEXT_VERSION), version, jam_bytes_to_kb(bytes)));
    // The description is optional, so later texts move up a place: the MIDlet list is texts[3]
    // with a description and texts[2] without. The count is therefore taken from n.
    if (t->value[JAM_ATTR_DESCRIPTION]) p->texts[n++] = Copy(t->value[JAM_ATTR_DESCRIPTION]);
    unsigned midlets = 0;
    // The array ends at the first entry whose name, icon and class are all null; an entry with
    // just one of them still counts.
    for (const JamMidletEntry* m = t->midlets; m && (m->name || m->icon || m->cls); ++m) ++midlets;
    // The MIDlets are listed only when the suite has more than one. Two named Mail and Setup give
    // one text of three lines: the heading, "* Mail" and "* Setup".
    if (midlets > 1) {
        ucs2_char* line = Copy(text_get(TEXT_ID(JAVA_EMAIL_TEXT_MIDLETS), 0));
        for (unsigned i = 0; i < midlets && line; ++i) {
            ucs2_char* longer = Join({line, kLineFeed, kBullet, t->midlets[i].name});
            // Join made a new block, so the shorter line is released in each round. If Join ran
            // out of memory, line becomes null and the loop ends.
            os_block_dealloc(line);
            line = longer;
        }
        p->texts[n++] = line;
    }
    p->count = n;
    int title = 0;
    // Fetched as a separate block, since the name in the table goes away with the table.
    p->title = jam_jad_fetch_attribute(JAM_FILE_JAD, s->jad, "MIDlet-Name", 0, 0, &title);
    jam_attribute_table_free(t);
    return JAVA_SUITE_OK;
}

std::uint32_t java_explorer_deleg_ACT_DeallocateJavaInfoItems(java_explorer_delegApplication* e) {
    auto* p = static_cast<JavaInfoStartParam*>(e->pJavaInfoStart);
    if (!p) return JAVA_SUITE_OK;
    // Walks the whole array rather than count entries, so it also works on a record abandoned
    // before count was set. That relies on the record having been allocated zeroed.
    for (const ucs2_char*& t : p->texts) {
        if (t) os_block_dealloc(const_cast<ucs2_char*>(t));
        // Cleared so that a second call, such as the one from java_email_free_blocks, does not
        // release the same block twice.
        t = nullptr;
    }
    if (p->title) os_block_dealloc(const_cast<ucs2_char*>(p->title));
    p->title = nullptr;
    return JAVA_SUITE_OK;
}

// Reason 0 (12) and reason 1 (13) both bring the options back; a status other than 0 or any other
// reason ends in the failure note. The result block starts zeroed, so an exit without a report
// reads as 12.
std::uint32_t java_explorer_deleg_ACT_CheckJavaInfoExit(java_explorer_delegApplication* e) {
    const auto* x = static_cast<const JavaInfoResult*>(e->pJavaInfoExit);
    if (!x || x->status != 0) return JAVA_SUITE_FAILED;
    if (x->reason == 0) return 12;
    if (x->reason == 1) return 13;
    return JAVA_SUITE_FAILED;
}

// Matters only for the note shown before the options first appeared: the end key (reason 1) ends
// the explorer with EXIT_END, any other way out with EXIT_BACK. The other notes return to the
// options whatever the reason.
std::uint32_t java_explorer_deleg_ACT_CheckNoteLost(java_explorer_delegApplication* e) {
    return e->noteLostReason == 1 ? 13 : 34;
}

std::uint32_t java_explorer_deleg_ACT_SetJavaEmailSelectedOption(java_explorer_delegApplication* e) {
    if (e->pJavaEmailOptList) e->pJavaEmailOptList->selected = e->emailOption;
    return JAVA_SUITE_OK;
}

std::uint32_t java_email_store_setting(const JavaSuiteEntry* s, std::uint8_t setting) {
    if (s->jad == JAVA_SUITE_NO_FILE) return JAVA_SUITE_FAILED;
    int status = 0;
    // The header for a JAD that has none yet, made from the entry's code and icon status. When one
    // exists, it replaces these bytes completely.
    std::uint8_t header[JAVA_HEADER_BYTES] = {s->code, s->iconStatus, 1, 0, 0, 0, 0, 0};
    if (std::uint8_t* old = java_header_read(s->jad, &status)) {
        std::memcpy(header, old, sizeof header);
        os_block_dealloc(old);
    } else if (status != JAM_STATUS_NO_HEADER) {
        return JAVA_SUITE_FAILED;
    }
    // The only byte that changes in an existing header; the rest is written back as read.
    header[JAVA_HEADER_SERVICE_SETTING] = setting;
    return java_header_write(s->jad, header) == JAM_STATUS_OK ? JAVA_SUITE_OK : JAVA_SUITE_FAILED;
}

// ---- The e-mail states ----

void java_email_start(java_explorer_delegApplication* e) {
    java_explorer_push(e, kCxtJavaEmail);
    // The order matters: listing provides the entry, fetching gets its files and validation checks
    // them. The first failure skips the remaining steps.
    if (java_explorer_deleg_ACT_QueryEmailMidletFolder(e) != JAVA_SUITE_OK ||
        java_explorer_deleg_ACT_FetchEmailJadAndJar(e) != JAVA_SUITE_OK ||
        java_explorer_deleg_ACT_ValidateEmailMidlet(e) != JAVA_SUITE_OK) {
        ErrorNote(e, JAVA_EMAIL_NOTE_FAILED);
        ToNote(e, kCxtNoteLost6);
        return;
    }
    // Pushed only after the checks, so a failed check leaves just 45 beneath the note's context,
    // and java_email_note_lost pops only that one.
    java_explorer_push(e, kCxtOptionsList);
    e->pJavaEmailOptList = SM_AllocZeroed<OptionsListParams>();
    if (java_explorer_deleg_ACT_InitialiseJavaEmailOptsList(e) != JAVA_SUITE_OK) {
        FreeEmailList(e);
        java_explorer_pop(e);  // 5
        java_explorer_pop(e);  // 45
        java_explorer_exit(e, JAVA_EXPLORER_EXIT_END);
        return;
    }
    java_explorer_show_options(e, e->pJavaEmailOptList);
    java_explorer_enter(e, JAVA_EXPLORER_STATE_EMAIL_OPTIONS);
}

void java_email_options_answered(java_explorer_delegApplication* e, std::uint16_t event, OocWord index) {
    std::uint16_t cxt = 0;
    // Both lists answer here and the state tells them apart: any state other than EMAIL_OPTIONS is
    // taken as the service settings list.
    if (e->state == JAVA_EXPLORER_STATE_EMAIL_OPTIONS) {
        if (event == OPT_DELEG_CHOSEN) {
            e->emailOption = static_cast<std::uint8_t>(index);
            switch (java_explorer_deleg_ACT_CheckEmailOption(e)) {
                case 18: cxt = kCxtExit11; break;
                // The contexts do not follow the item order: service settings (19) uses 14 and
                // details (20) uses 13.
                case 20: cxt = kCxtExit13; break;
                case 19: cxt = kCxtExit14; break;
                default: cxt = kCxtBadOption; break;
            }
        } else {
            cxt = event == OPT_DELEG_BACK ? kCxtExit10 : kCxtExit9;
        }
    } else {
        if (event == OPT_DELEG_CHOSEN) {
            e->svcOption = static_cast<std::uint8_t>(index);
            cxt = java_explorer_deleg_ACT_CheckSvcSettingOption(e) == 36 ? kCxtExit35 : kCxtExit36;
        } else {
            cxt = event == OPT_DELEG_BACK ? kCxtExit34 : kCxtExit33;
        }
    }
    // The choice is only recorded here. The work starts in java_email_options_gone, after the list
    // has left the screen.
    java_explorer_push(e, cxt);
    java_explorer_enter(e, JAVA_EXPLORER_STATE_OPTIONS_EXIT);
}

// The exit context is expected to be off the stack already, so the first pop here meets the list's
// own context. False means the context is not one of the e-mail mode's.
bool java_email_options_gone(java_explorer_delegApplication* e, std::uint16_t context) {
    switch (context) {
        case kCxtExit9:
        case kCxtExit10:
        case kCxtBadOption:
            FreeEmailList(e);
            java_explorer_pop(e);  // 5
            java_explorer_pop(e);  // 45
            java_explorer_exit(e, context == kCxtExit10 ? JAVA_EXPLORER_EXIT_BACK : JAVA_EXPLORER_EXIT_END);
            return true;
        case kCxtExit11:
            // Two contexts go on: 8 stays while the application runs, 30 only during the check,
            // where it tells CheckSuite what to start. The two options below work the same way.
            java_explorer_push(e, kCxtOpen);
            java_explorer_push(e, kCxtCheck30);
            CheckSuite(e);
            return true;
        case kCxtExit14:
            java_explorer_push(e, kCxtServiceSettings);
            java_explorer_push(e, kCxtCheck32);
            CheckSuite(e);
            return true;
        case kCxtExit13:
            java_explorer_push(e, kCxtViewInfo);
            java_explorer_push(e, kCxtCheck40);
            CheckSuite(e);
            return true;
        case kCxtExit33:
        case kCxtExit34:
            // The list is off the screen by now, so its record can go. Where a note or the
            // settings dialog follows, the record is kept and freed when that step ends.
            SM_Free(e->pSvcSettingsList);
            java_explorer_pop(e);  // 15
            ShowOptionsAgain(e);
            return true;
        case kCxtExit35:
            java_explorer_push(e, kCxtSvcChoices);
            java_explorer_deleg_ACT_DisplayServiceSettings(e);
            java_explorer_enter(e, JAVA_EXPLORER_STATE_SVC_DISPLAYED);
            return true;
        case kCxtExit36: {
            java_explorer_push(e, kCxtApplyDefault);
            // The result only picks the note. Both outcomes continue through kCxtNoteLost1, which
            // unwinds 31 and 15.
            const bool stored = java_explorer_deleg_ACT_ApplyDefaultSettingToMidlet(e) == JAVA_SUITE_OK;
            if (stored) Note(e, &java_explorer_confirmation_note, JAVA_EMAIL_NOTE_DEFAULT_STORED);
            else ErrorNote(e, JAVA_EMAIL_NOTE_FAILED);
            ToNote(e, kCxtNoteLost1);
            return true;
        }
        default: return false;
    }
}

void java_email_launcher_exit(java_explorer_delegApplication* e, OocWord report) {
    // A report outside the launch state is ignored; handling it would pop a context that belongs
    // to another step.
    if (e->state != JAVA_EXPLORER_STATE_LAUNCH) {
        Trace("DEFAULT!");
        return;
    }
    const auto* r = ooc_as<const JavaLauncherExit>(report);
    if (auto* x = static_cast<std::uint8_t*>(e->pJavaLauncherExit)) *x = r ? static_cast<std::uint8_t>(r->value) : 0;
    java_explorer_deleg_ACT_CheckJavaLauncherExit(e);
    SM_Free(e->pJavaLauncherStart);
    SM_Free(e->pJavaLauncherExit);
    e->launcherDeleg = nullptr;
    java_explorer_pop(e);  // 8
    ShowOptionsAgain(e);
}

void java_email_info_exit(java_explorer_delegApplication* e, OocWord report) {
    if (e->state != JAVA_EXPLORER_STATE_VIEW_INFO) {
        Trace("DEFAULT!");
        return;
    }
    if (const auto* r = ooc_as<const JavaInfoResult>(report); r && e->pJavaInfoExit)
        *static_cast<JavaInfoResult*>(e->pJavaInfoExit) = *r;
    e->infoDeleg = nullptr;
    // The result is evaluated before the exit record it is read from is freed.
    const std::uint32_t how = java_explorer_deleg_ACT_CheckJavaInfoExit(e);
    java_explorer_deleg_ACT_DeallocateJavaInfoItems(e);
    SM_Free(e->pJavaInfoStart);
    SM_Free(e->pJavaInfoExit);
    if (how == 12 || how == 13) {
        java_explorer_pop(e);  // 16
        ShowOptionsAgain(e);
        return;
    }
    ErrorNote(e, JAVA_EMAIL_NOTE_FAILED);
    // Context 16 stays on the stack beneath 41; java_email_note_lost removes both.
    ToNote(e, kCxtNoteLost41);
}

void java_email_settings_answer(java_explorer_delegApplication* e, std::uint8_t result, std::uint8_t set) {
    if (e->state != JAVA_EXPLORER_STATE_SVC_DISPLAYED) {
        Trace("DEFAULT!");
        return;
    }
    e->settingsAnswer[0] = result;
    e->settingsAnswer[1] = set;
    switch (java_explorer_deleg_ACT_CheckSettingsBrowserReturn(e)) {
        case JAVA_SUITE_OK:
            if (java_explorer_deleg_ACT_ApplySvcSettingToMidlet(e) == JAVA_SUITE_OK)
                Note(e, &java_explorer_confirmation_note, JAVA_EMAIL_NOTE_SET_STORED);
            else ErrorNote(e, JAVA_EMAIL_NOTE_FAILED);
            // Reached whether or not the setting was stored. Contexts 37 and 15 and the settings
            // list remain until the note is gone.
            ToNote(e, kCxtNoteLost38);
            break;
        case 12:
            // No note is shown on this path, so the unwinding that java_email_note_lost would do
            // takes place here.
            java_explorer_pop(e);  // 37
            SM_Free(e->pSvcSettingsList);
            java_explorer_pop(e);  // 15
            ShowOptionsAgain(e);
            break;
        default:
            ErrorNote(e, JAVA_EMAIL_NOTE_FAILED);
            ToNote(e, kCxtNoteLost38);
            break;
    }
}

void java_email_note_lost(java_explorer_delegApplication* e) {
    switch (java_explorer_pop(e)) {
        case kCxtNoteLost1:
            java_explorer_pop(e);  // 31
            SM_Free(e->pSvcSettingsList);
            java_explorer_pop(e);  // 15
            ShowOptionsAgain(e);
            break;
        case kCxtNoteLost2:
            // The second pop yields the check context and the third removes the option's own. With
            // 45, 5, 15, 32, 2 on the stack, 45 and 5 are left for ShowOptionsAgain.
            switch (java_explorer_pop(e)) {
                case kCxtCheck30: java_explorer_pop(e); break;  // 8
                case kCxtCheck32: java_explorer_pop(e); break;  // 15
                case kCxtCheck40: java_explorer_pop(e); break;  // 16
                default: break;
            }
            ShowOptionsAgain(e);
            break;
        case kCxtNoteLost38:
            java_explorer_pop(e);  // 37
            SM_Free(e->pSvcSettingsList);
            java_explorer_pop(e);  // 15
            ShowOptionsAgain(e);
            break;
        case kCxtNoteLost41:
            java_explorer_pop(e);  // 16
            ShowOptionsAgain(e);
            break;
        case kCxtNoteLost6:
            java_explorer_pop(e);  // 45
            java_explorer_exit(e, java_explorer_deleg_ACT_CheckNoteLost(e) == 13 ? JAVA_EXPLORER_EXIT_END
                                                                                  : JAVA_EXPLORER_EXIT_BACK);
            break;
        default: Trace("DEFAULT!"); break;
    }
}

// Releases the blocks of the e-mail mode whatever step it is in. The info texts go before their
// start record, which holds the only pointers to them.
void java_email_free_blocks(java_explorer_delegApplication* e) {
    FreeEmailList(e);
    SM_Free(e->pSvcSettingsList);
    SM_Free(e->pJavaLauncherStart);
    SM_Free(e->pJavaLauncherExit);
    java_explorer_deleg_ACT_DeallocateJavaInfoItems(e);
    SM_Free(e->pJavaInfoStart);
    SM_Free(e->pJavaInfoExit);
}
