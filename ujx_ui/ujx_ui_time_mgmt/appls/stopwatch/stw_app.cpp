// stwApplication: activation by the menu server, the main menu, the timing
// (start, marks, stop, resume, reset), the running and stopped displays
// with the list feed of their entries, the display options, leaving to the
// background and ending.
#include "stw_app.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_hw.h"
#include "os_mem.h"
#include "panel_app.h"
#include "stw_results.h"
#include "text.h"

namespace {

using R = stwApplication;

R* Of(void* o) { return static_cast<R*>(o); }
// The cast holds because g, the GenApp part, stands at the start of the instance; moving it would
// break each callback that is handed a GenApp.
R* Of(GenApp* a) { return reinterpret_cast<R*>(a); }

bool g_single = false;
// Set by Construct and cleared by Freeing, which first checks that it still names the instance
// being freed.
R* g_current = nullptr;
// Null means that Now reads the hardware's millisecond clock.
StwClock g_clock = nullptr;

constexpr std::uint8_t kMenuResource = 0x18;
constexpr std::uint8_t kMenuItemEvent = 0x00, kMenuItemQuery = 0x01, kMenuItemState = 0x02, kMenuLeave = 0x06;
constexpr std::uint8_t kMenuSelection = 3;

void Trace(const char* what) { std::fprintf(stderr, "STW : %s\n", what); }

std::uint32_t Now() { return g_clock ? g_clock() : os_hw_time_ms_get(); }

// Timing is judged by the status, not by the refresh timer, so a stopwatch in the background with
// no timer still counts as running.
bool Running(const R* r) { return r->status == STW_SPLIT_RUNNING || r->status == STW_LAP_RUNNING; }
bool Lap(const R* r) { return r->mode == STW_MODE_LAP; }

void Command(R* r, std::uint16_t code, OocWord a = 0, OocWord b = 0) { PanelApp_SendPanelCommand(r, code, a, b, 0); }
OocWord Text(std::uint16_t id) { return ooc_ptr(TEXT_ID(id)); }

// ---- The indicator ----

// In the bar's right group, left of the alarm clock's bell.
const ucs2_char kIndicatorText[] = {'S', 'W', 0};
constexpr std::uint16_t kGroupAttr = 0xC006, kOrderAttr = 0xC02D, kRightGroup = 2, kOrder = 3, kGap = 2;
// The first word is the length of the block in words, itself included: three short attributes,
// then two long ones with a pointer each, make 8. Adding an attribute means raising it.
const AttrWord kIndicatorValue[] = {8,
                                    attr_short(kGroupAttr, kRightGroup),
                                    attr_short(kOrderAttr, kOrder),
                                    attr_short(ATTR_MARGIN_RIGHT, kGap),
                                    attr_long(ATTR_TEXT),
                                    ooc_ptr(kIndicatorText),
                                    attr_long(ATTR_TEXT_FONTSPEC),
                                    reinterpret_cast<AttrWord>(&indicator_bar_font)};

void IndicatorOn(R* r) {
    ooc_send(r, PANELAPP_INDICATOR_1, ooc_ptr(indicator_descriptor(STW_INDICATOR_ID)), ooc_ptr(kIndicatorValue), 0);
    r->indicator_on = 1;
}
void IndicatorOff(R* r) {
    ooc_send(r, PANELAPP_INDICATOR_3, ooc_ptr(indicator_descriptor(STW_INDICATOR_ID)), 0, 0);
    r->indicator_on = 0;
}

// ---- Blocks ----

template <typename T>
void Alloc(T*& slot, std::size_t count = 1) {
    // A block already in the slot is kept with its old contents. The slot stays null when memory
    // runs out, so callers test it before writing.
    if (!slot) slot = SM_AllocZeroed<T>(count);
}

void FreeAll(R* r) {
    stw_free_texts(r);
    SM_Free(r->main_text);
    SM_Free(r->times);
    SM_Free(r->image);
    SM_Free(r->list);
    SM_Free(r->confirm_block);
    SM_Free(r->name);
    SM_Free(r->query_block);
    stw_results_free_names(r);
}

// ---- Timing ----

void Update(R* r) {
    // Each call adds the time since the last reading and moves the reading up, so no interval
    // counts twice: readings of 1000, 1400 and 1500 add 400 and then 100. Whoever begins or
    // resumes timing must set last_reading first, or the pause would be counted too.
    const std::uint32_t now = Now();
    r->elapsed += now - r->last_reading;
    r->last_reading = now;
}

void FormatMain(R* r, std::uint32_t t, bool running) {
    Alloc(r->main_text, STW_TIME_UNITS);
    if (r->main_text) stw_time_text(t, running, r->main_text);
}

// Entry texts from the recorded times, missing blocks allocated.
void FormatEntries(R* r) {
    // The times are the lasting record and the texts can be rebuilt from them, which lets the
    // texts be freed whenever a display is left.
    if (!r->times) return;
    for (unsigned k = 0; k < r->count; ++k) {
        Alloc(r->texts[k], STW_ENTRY_UNITS);
        if (r->texts[k]) stw_entry_text(k + 1, r->times[k], r->texts[k]);
    }
}

void Reset(R* r) {
    // The times block is kept; with count at zero its old values are no longer reached and the
    // next marks overwrite them. The mode is left alone, so a reset stopwatch starts again in the
    // same mode.
    stw_free_texts(r);
    r->status = STW_RESET;
    r->elapsed = 0;
    r->mark = 0;
    r->count = 0;
}

void StopTimer(R* r) {
    GenApp_StopTimer(&r->g);
    // The phase must follow the timer: TimerExpired drops an expiry that finds it idle, and
    // RunningDisplay starts no timer while it says first.
    r->phase = STW_TIMER_IDLE;
}

// ---- The displays ----

void DisplaySetup(R* r) {
    // The feed gets pointers to the instance's own table and counter, not copies, so entries added
    // by Mark or Stop are seen at the next request without another setup.
    r->feed_texts = r->texts;
    r->feed_count = &r->count;
    switch (r->status) {
    case STW_RESET:
        r->softkey = STW_KEY_START;
        r->not_running = 1;
        break;
    case STW_SPLIT_RUNNING:
        // Split timing takes 20 marks. The limits here must agree with those in Mark, which takes
        // the key away on the open panel.
        r->softkey = r->count >= 20 ? STW_KEY_NONE : STW_KEY_SPLIT;
        r->not_running = 0;
        break;
    case STW_LAP_RUNNING:
        // Lap timing gives up the key after 19 marks, one earlier than split timing, because Stop
        // still adds the final lap as an entry of its own.
        r->softkey = r->count > 18 ? STW_KEY_NONE : STW_KEY_LAP;
        r->not_running = 0;
        break;
    default:
        r->softkey = STW_KEY_OPTIONS;
        r->not_running = 1;
        break;
    }
    r->title_desc[0] = 3;
    r->title_desc[1] = attr_long(ATTR_TEXT);
    r->title_desc[2] = Text(STW_TXT_TITLE);
}

void Request(R* r, std::uint8_t panel, std::uint8_t operation) {
    // Remembered so that NotifiedEv can send keys to the right handler and a panel already asked
    // for is not requested again.
    r->requested = panel;
    GenApp_RequestPanel(&r->g, operation, panel, &stw_display_panel, 0);
}

void RunningDisplay(R* r) {
    // Shared by Resume and ContinueRunning. The timer of 0 ticks brings the first Refresh as soon
    // as the task handles its expiry; Refresh then restarts it at the normal interval. While that
    // first expiry is pending, no second one is started.
    r->g.state = STW_W_RUNNING_FIRST;
    DisplaySetup(r);
    if (r->phase != STW_TIMER_FIRST) {
        GenApp_StartTimer(&r->g, 0, STW_TIMER_FIRST);
        r->phase = STW_TIMER_FIRST;
    }
    if (r->requested != STW_PANEL_RUNNING) Request(r, STW_PANEL_RUNNING, SM_REQUEST_OPEN_ANEW);
}

void Release(R* r) {
    // With no panel noted, keys still arriving from the old one are dropped by NotifiedEv, and the
    // next display is requested anew.
    r->requested = 0;
    GenApp_ReleasePanel(&r->g);
}

void DisplayFill(R* r) {
    // Sends the whole state to the panel: keys, title, entry count and time. It serves both the
    // filling of a newly opened panel and Stop, which changes a panel that is already open.
    Command(r, STW_CMD_RIGHT, Text(Running(r) ? STW_TXT_STOP : STW_TXT_BACK));
    switch (r->softkey) {
    case STW_KEY_START: Command(r, STW_CMD_LEFT, Text(STW_TXT_START)); break;
    case STW_KEY_SPLIT: Command(r, STW_CMD_LEFT, Text(STW_TXT_SPLIT)); break;
    case STW_KEY_LAP: Command(r, STW_CMD_LEFT, Text(STW_TXT_LAP)); break;
    case STW_KEY_OPTIONS: Command(r, STW_CMD_LEFT, Text(STW_TXT_OPTIONS)); break;
    default:
        Command(r, STW_CMD_LEFT, 0);
        Command(r, STW_CMD_LEFT_GONE);
        break;
    }
    // The index of the newest entry, as Mark sends it: 2 for three entries. With no entries it
    // would be -1, so nothing is sent.
    if (r->count) Command(r, STW_CMD_ATTRIBUTE, 0x3008, static_cast<OocWord>(r->count - 1));
    Command(r, STW_CMD_TITLE, ooc_ptr(r->title_desc));
    Command(r, STW_CMD_COUNT, r->count);
    Command(r, STW_CMD_TIME, ooc_ptr(r->main_text));
}

void Start(R* r) {
    // The display for the stopped state stays open and its keys are changed in place; requested
    // keeps its value, and DisplayKey serves both displays.
    r->not_running = 0;
    Command(r, STW_CMD_RIGHT, Text(STW_TXT_STOP));
    if (!Lap(r)) {
        r->softkey = STW_KEY_SPLIT;
        r->status = STW_SPLIT_RUNNING;
        Command(r, STW_CMD_LEFT, Text(STW_TXT_SPLIT));
    } else {
        r->softkey = STW_KEY_LAP;
        r->status = STW_LAP_RUNNING;
        Command(r, STW_CMD_LEFT, Text(STW_TXT_LAP));
    }
    // Timing begins at the key press. An older reading would make the first Refresh add time from
    // before the start.
    r->last_reading = Now();
    r->g.state = STW_W_RUNNING;
    GenApp_StartTimer(&r->g, STW_REFRESH_TICKS, STW_TIMER_REFRESH);
    r->phase = STW_TIMER_REFRESH;
}

void Refresh(R* r) {
    Update(r);
    // The mark moves in lap mode alone, so a split run shows its total and a lap run the time
    // since the last mark.
    FormatMain(r, r->elapsed - r->mark, true);
    Command(r, STW_CMD_TIME, ooc_ptr(r->main_text));
    r->g.state = STW_W_RUNNING;
    // Every refresh starts the next one. A late expiry does no harm to the result, since the
    // elapsed time comes from the clock and not from counting ticks.
    GenApp_StartTimer(&r->g, STW_REFRESH_TICKS, STW_TIMER_REFRESH);
    r->phase = STW_TIMER_REFRESH;
}

void Mark(R* r) {
    const bool lap = Lap(r);
    // Tested before the entry is added: this press makes the 19th lap or the 20th split, the last
    // one allowed, so the left key goes now.
    if ((lap && r->count == 18) || (!lap && r->count == 19)) {
        Command(r, STW_CMD_LEFT, 0);
        r->softkey = STW_KEY_NONE;
    }
    Update(r);
    // With presses at 5000 and 8000 ms, split timing records 5000 and 8000, while lap timing
    // records 5000 and 3000, because the first press moved the mark.
    const std::uint32_t d = r->elapsed - r->mark;
    if (r->times && ((lap && r->count < 19) || (!lap && r->count < 20))) {
        const std::uint8_t k = r->count;
        Alloc(r->texts[k], STW_ENTRY_UNITS);
        r->times[k] = d;
        // If the text cannot be allocated the time is kept all the same, and FormatEntries tries
        // again when a display is next set up.
        if (r->texts[k]) stw_entry_text(k + 1u, d, r->texts[k]);
        r->count = static_cast<std::uint8_t>(k + 1);
        Command(r, STW_CMD_ATTRIBUTE, 0x3008, k);
        if (lap) r->mark = r->elapsed;
    }
    Command(r, STW_CMD_COUNT, r->count);
    Command(r, STW_CMD_SCROLL, 1);
}

void Stop(R* r) {
    // The refresh timer goes first, so that no later expiry writes the running time over the final
    // one.
    StopTimer(r);
    r->status = STW_STOPPED;
    Update(r);
    // A lap run stopped without any mark gets no entry, as its one lap would equal the total. With
    // marks at 5000 and 8000 and a stop at 9500, the third entry is 1500.
    if (Lap(r) && r->count >= 1 && r->count < STW_TIMES_MAX && r->times) {
        // The final lap: the time since the last mark.
        const std::uint8_t k = r->count;
        r->times[k] = r->elapsed - r->mark;
        Alloc(r->texts[k], STW_ENTRY_UNITS);
        if (r->texts[k]) stw_entry_text(k + 1u, r->times[k], r->texts[k]);
        r->count = static_cast<std::uint8_t>(k + 1);
        // A resumed run starts a new lap from here, so the time just recorded is not counted again
        // in the next one.
        r->mark = r->elapsed;
    }
    r->softkey = STW_KEY_OPTIONS;
    r->not_running = 1;
    // The total, in lap mode too, now with its true last digit.
    FormatMain(r, r->elapsed, false);
    // The panel set up again with the new keys, list and time.
    if (r->g.panel_state == SM_PANEL_OPEN_RELEASABLE || r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE) DisplayFill(r);
}

void Resume(R* r) {
    // Taking a new reading leaves the pause out of the elapsed time. The elapsed time, mark and
    // entries are kept, so the run goes on where it stopped.
    r->last_reading = Now();
    r->status = Lap(r) ? STW_LAP_RUNNING : STW_SPLIT_RUNNING;
    RunningDisplay(r);
}

void ContinueRunning(R* r) {
    // The way back to a run left in the background. The entry texts were freed on leaving and are
    // rebuilt from the times. Unlike Resume, this sets no new reading: the first Refresh then adds
    // the whole time spent away, which is how the run goes on without a timer.
    FormatEntries(r);
    // A zero stands in the time line until the first Refresh, which follows at once, puts in the
    // real time.
    FormatMain(r, 0, false);
    IndicatorOff(r);
    RunningDisplay(r);
}

// ---- Leaving ----

void Leave(R* r) {
    // Left to the idle screen with the timing kept: the display goes with
    // the user (a released display is still filled, panel state 3, and
    // would stay on the screen over the idle screen, taking its keys).
    if (Running(r) || (r->status == STW_STOPPED && r->elapsed > 0)) {
        // Cleared so that a return to the stopwatch requests its display anew instead of taking it
        // as already open.
        r->requested = 0;
        GenApp_CancelPanel(&r->g);
    }
    if (Running(r)) {
        IndicatorOn(r);
        r->g.state = STW_W_BACKGROUND;
        // Activated loads the results and clears the run for the value 2 alone; 3 makes the next
        // activation go straight to the main menu with the run kept.
        r->activation = 3;
        return;
    }
    // A stopped result is also kept for the next activation, but without the indicator, since
    // nothing is running.
    if (r->status == STW_STOPPED && r->elapsed > 0) {
        r->g.state = STW_W_BACKGROUND;
        r->activation = 3;
        return;
    }
    // Nothing is left to keep, so the application ends. The instance may be gone after GenApp_End,
    // and callers must not touch it once Leave returns.
    SM_Free(r->times);
    SM_Free(r->image);
    r->g.state = STW_W_NONE;
    GenApp_End(&r->g);
}

// ---- The lists ----

void MainMenuSelected(R* r, std::int32_t choice) {
    switch (choice) {
    case STW_CHOICE_CONTINUE:
        r->last_choice = STW_CHOICE_CONTINUE;
        ContinueRunning(r);
        break;
    case STW_CHOICE_STOPPED:
        r->last_choice = STW_CHOICE_STOPPED;
        r->status = STW_STOPPED;
        stw_stopped_display(r);
        break;
    case STW_CHOICE_SPLIT:
    case STW_CHOICE_LAP:
        r->last_choice = choice;
        // A new run would discard the one in progress, so the user is asked first. The choice is
        // stored before the question because Answered takes the new mode from last_choice.
        if (Running(r)) return stw_confirm(r, STW_CONF_END_TIMING);
        r->status = STW_RESET;
        r->mode = choice == STW_CHOICE_SPLIT ? STW_MODE_SPLIT : STW_MODE_LAP;
        // Comes after the mode is set and before the display is drawn, so that the display shows
        // zero and an empty list in the new mode.
        Reset(r);
        stw_stopped_display(r);
        break;
    case STW_CHOICE_SAVED:
        r->last_choice = STW_CHOICE_SAVED;
        r->selected = 0;
        stw_results_load(r);
        stw_names_list(r, STW_LIST_VIEW);
        break;
    case STW_CHOICE_DELETE:
        r->last_choice = STW_CHOICE_DELETE;
        stw_delete_menu(r);
        break;
    default: break;
    }
}

void OptionsSelected(R* r, std::uint8_t item) {
    // The value is the code stored in options_items (0 resume, 1 save, 2 reset), not the position
    // in the list; the two differ when resume is not offered.
    switch (item) {
    case 0: Resume(r); break;
    case 1:
        Alloc(r->name, 16);
        // Alloc keeps a block left from an earlier save, so the old name is wiped before the query
        // uses it.
        if (r->name) std::memset(r->name, 0, 16 * sizeof(ucs2_char));
        if (r->saved < STW_RESULTS_MAX) stw_name_query(r);
        else stw_confirm(r, STW_CONF_MEMORY_FULL);
        break;
    default: stw_confirm(r, STW_CONF_RESET); break;
    }
}

void ListEnded(R* r) {
    // Runs once the list dialog has gone. Both values are copied first because the fields are
    // cleared and reused below, and the next step may open another list that sets them again.
    const std::uint8_t ended = r->list_ended;
    const std::uint8_t kind = r->list_kind;
    r->options = nullptr;
    SM_Free(r->list);
    r->list_kind = STW_LIST_NONE;
    r->list_ended = 0;
    if (ended == STW_W_LIST_KEY) {
        stw_free_flow(r);
        return stw_leave_to_idle(r);
    }
    // The saved results get the first look and need both fields as they were. When they take the
    // event, list_kind is left as they set it, for they may have opened a list of their own.
    r->list_kind = kind;  // for the saved results' steps
    r->list_ended = ended;
    const bool theirs = stw_results_list_ended(r);
    r->list_ended = 0;
    if (theirs) return;
    r->list_kind = STW_LIST_NONE;
    if (kind == STW_LIST_MAIN) {
        if (ended == STW_W_LIST_BACK) return Leave(r);
        // The position is checked against the number of items offered, then turned into a choice,
        // as the items vary with the state of the run.
        if (r->selected < r->menu_count) MainMenuSelected(r, r->menu_choices[r->selected]);
        return;
    }
    if (kind == STW_LIST_OPTIONS) {
        if (ended == STW_W_LIST_BACK) {
            r->status = STW_STOPPED;
            return stw_stopped_display(r);
        }
        if (r->selected < r->options_count) OptionsSelected(r, r->options_items[r->selected]);
    }
}

// ---- Confirmations ----

void Answered(R* r) {
    // The dialog has answered, so its pointer is dropped before anything below can open a new
    // question.
    r->confirm = nullptr;
    SM_Free(r->confirm_block);
    const std::int32_t answer = r->answer;
    // 1 is yes and 2 is no; any other value means the question ended without an answer, and the
    // application leaves to the idle screen.
    if (answer != 1 && answer != 2) {
        stw_free_flow(r);
        return stw_leave_to_idle(r);
    }
    // The saved results use the same question dialog and are asked first; the cases below are the
    // timing's own.
    if (stw_results_answer(r)) return;
    const bool yes = answer == 1;
    switch (r->scratch) {
    case STW_CONF_RESET:
        if (yes) {
            Reset(r);
            stw_stopped_display(r);
        } else {
            // Not a fresh list, so the focus stays on the item chosen before the question.
            stw_display_options(r, false);
        }
        break;
    case STW_CONF_END_TIMING:
        if (yes) {
            IndicatorOff(r);
            r->status = STW_RESET;
            // MainMenuSelected stored the wanted timing in last_choice before asking. The old run
            // is dropped, along with its indicator.
            r->mode = r->last_choice == STW_CHOICE_SPLIT ? STW_MODE_SPLIT : STW_MODE_LAP;
            Reset(r);
            stw_stopped_display(r);
        } else {
            if (r->elapsed > 0) r->last_choice = STW_CHOICE_STOPPED;
            stw_main_menu(r);
        }
        break;
    default: break;
    }
}

// ---- The display's keys ----

void DisplayKey(R* r, std::uint16_t code) {
    switch (code) {
    case STW_NTF_LEFT:
        switch (r->softkey) {
        case STW_KEY_START: Start(r); break;
        case STW_KEY_SPLIT:
        case STW_KEY_LAP: Mark(r); break;
        case STW_KEY_OPTIONS:
            // The display is released before the options open, so its keys no longer reach
            // DisplayKey.
            Release(r);
            stw_display_options(r, true);
            break;
        default: break;
        }
        break;
    case STW_NTF_RIGHT:
        // The right key stops a run in progress; on a stopped or reset display it goes back to the
        // main menu.
        if (Running(r)) return Stop(r);
        r->status = STW_STOPPED;
        Release(r);
        stw_free_texts(r);
        if (r->elapsed > 0) r->last_choice = STW_CHOICE_STOPPED;
        stw_main_menu(r);
        break;
    case STW_NTF_EXIT:
        // This ends the refreshing, not the run: status and last_reading stay, and the time away
        // is added after the return.
        StopTimer(r);
        Release(r);
        stw_free_texts(r);
        stw_leave_to_idle(r);
        break;
    default: break;  // the clear key and the rest
    }
}

// ---- The list feed ----

void FeedIndex(R* r, OocWord first, OocWord count) {
    // Static because the panel keeps the pointers after this returns. Every row starts out with
    // this text, and the real ones follow through FeedItems.
    static const ucs2_char kEmpty[] = {0};
    auto* b = SM_AllocZeroed<StwIndexBlock>();
    const auto n = static_cast<std::uint16_t>(count);
    auto** texts = n ? SM_AllocZeroed<const ucs2_char*>(n) : nullptr;
    // Zero rows need no array, so a null one is a failure just when n is not zero. Both blocks are
    // released and nothing is sent or counted.
    if (!b || (n && !texts)) {
        SM_Free(b);
        SM_Free(texts);
        return;
    }
    for (unsigned k = 0; k < n; ++k) texts[k] = kEmpty;
    b->first = static_cast<std::int32_t>(first);
    b->count = n;
    b->texts = texts;
    // The block now belongs to the panel until it comes back with STW_NTF_RETURNED, where Returned
    // frees it and lowers this count.
    ++r->item_blocks;
    Command(r, STW_CMD_INDEX, ooc_ptr(b));
}

void FeedItems(R* r, OocWord first, OocWord count) {
    if (!r->feed_texts || !r->feed_count) return;
    const unsigned total = *r->feed_count;
    for (unsigned i = static_cast<unsigned>(first); i < static_cast<unsigned>(first + count); ++i) {
        // The panel may ask past the end; the rows that exist are sent and the rest is left out.
        if (i >= total) break;
        auto* b = SM_AllocZeroed<StwItemBlock>();
        if (!b) return;
        b->kind = 168;
        b->binding = 0x7DCB;
        b->attribute = 0x3004;
        // The newest entry is on top: with five entries, row 0 shows the fifth and row 4 the
        // first. The text itself is not copied and stays the instance's.
        b->text = r->feed_texts[total - 1 - i];
        ++r->item_blocks;
        Command(r, STW_CMD_ITEM, i, ooc_ptr(b));
    }
}

void Returned(R* r, OocWord id, OocWord block) {
    if (!block) return;
    // The id tells which kind of block comes back. The index block's array was allocated apart and
    // goes first; its strings are the shared empty one. A block with an unknown id is neither
    // freed nor counted.
    if (id == STW_BLOCK_INDEX) {
        auto* b = ooc_as<StwIndexBlock>(block);
        SM_Free(b->texts);
        SM_Free(b);
    } else if (id == STW_BLOCK_ITEM) {
        auto* b = ooc_as<StwItemBlock>(block);
        SM_Free(b);
    } else {
        return;
    }
    if (r->item_blocks) --r->item_blocks;
}

// ---- Activation ----

void Activated(R* r) {
    // Construct and StartEv set 2 for a new start, Leave sets 3 for a stopwatch kept in the
    // background.
    if (r->activation == 2) {
        Alloc(r->image, STW_RECORD_SIZE);
        Alloc(r->times, STW_TIMES_MAX);
        r->status = STW_RESET;
        r->elapsed = 0;
        r->last_choice = STW_CHOICE_CONTINUE;
        // After a failed read the main menu is opened by NotifiedEv, when the note has ended.
        if (!stw_results_load(r))
            return stw_note(r, STW_NOTE_READ_FAILED, &NOTE_WARNING, STW_TXT_FAILED, true);
        return stw_main_menu(r);
    }
    // The first choice if a run is in progress; otherwise stw_main_menu replaces it with the
    // stopped result or split timing.
    r->last_choice = STW_CHOICE_CONTINUE;
    stw_main_menu(r);
}

void MenuMessage(R* r, const std::uint8_t* p, std::uint8_t id, OocWord proxy) {
    const std::uint32_t n = kmf_payload_available(p);
    if (id == kMenuItemEvent) {
        // The length is checked before the bytes are read: the selection stands in byte 4, so five
        // are needed. The item number has its high byte first.
        if (n < 5) return;
        const std::uint16_t item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        if (item != STW_MENU_ITEM || p[4] != kMenuSelection) return;
        // A selection counts while the application waits to be activated or lies in the
        // background. One that comes while it is in use would open the menu over the current
        // dialog.
        if (r->g.state != STW_W_ACTIVATION && r->g.state != STW_W_BACKGROUND) return;
        Activated(r);
    } else if (id == kMenuItemQuery) {
        if (n >= 6 && p[5] == 1) ooc_send(r, STW_EV_MENU_QUERY, proxy, ooc_ptr(p), 0);
    } else if (id == kMenuItemState) {
        ooc_send(r, STW_EV_MENU_STATE, proxy, ooc_ptr(p), 0);
    }
}

void FactoryReset(R* r) {
    StopTimer(r);
    IndicatorOff(r);
    SM_Free(r->times);
    SM_Free(r->image);
    // The open dialogs go first: none reports to an ended owner.
    r->g.state = STW_W_NONE;
    if (void* c = r->confirm) {
        // The pointer and the dialog's link back are both cleared before it is terminated, so it
        // has no one to report to.
        r->confirm = nullptr;
        GenApp_Of(c)->owner = nullptr;
        ooc_send0(c, GEN_APP_TERMINATE);
    }
    if (void* c = r->options) {
        r->options = nullptr;
        static_cast<opt_delegApplication*>(c)->frame.caller = nullptr;
        ooc_send0(c, DLG_TERMINATE);
    }
    if (void* c = r->query) {
        // The query keeps its link and does answer while closing, but the state is already
        // STW_W_NONE, so QueryLeftEv and QueryWordEv return without acting.
        r->query = nullptr;
        ooc_send0(c, QUERY_DELEG_CLOSE);  // its answer comes now and is not taken
    }
    r->g.state = STW_W_NONE;
    GenApp_End(&r->g);
}

// ---- Handlers ----

OocWord StartEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    R* r = Of(o);
    r->g.state = STW_W_ACTIVATION;
    r->activation = 2;
    return ooc_send_super(&stwApplication_Class, o, id, a1, a2, a3);
}

OocWord MessageInEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    R* r = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    if (p && r->g.state != STW_W_NONE) {
        // The key holds the resource in its high byte and the message in its low byte: 0x1801 is
        // message 1 of resource 0x18.
        const auto resource = static_cast<std::uint8_t>(key >> 8), msg = static_cast<std::uint8_t>(key);
        if (resource == kMenuResource) {
            MenuMessage(r, p, msg, a1);
        } else if (resource == STW_FACTORY_RESOURCE && msg == STW_FACTORY_MSG) {
            ooc_send0(r, STW_EV_FACTORY_RESET);
            // The instance may be gone: the message is freed as PanelApp would.
            CM_KMFMes_Free(const_cast<std::uint8_t*>(p));
            return 0;
        }
    }
    // Must be reached for the other messages, as the base class frees them; p is not to be used
    // after it.
    return ooc_send_super(&stwApplication_Class, o, id, a1, a2, a3);
}

OocWord IgnoredEv(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord FactoryEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    FactoryReset(Of(o));
    return 0;
}

OocWord AnswerEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    // An answer that comes in any other state belongs to a question already given up and is
    // dropped.
    if (r->g.state != STW_W_CONFIRM) return 0;
    r->answer = static_cast<std::int32_t>(a1);
    Answered(r);
    return 0;
}

OocWord ListBackEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    R* r = Of(o);
    // Records how the list ended and leaves the work to ListGoneEv, when the dialog is gone. The
    // state changes with the first report, so a second one for the same list is ignored.
    if (r->g.state == STW_W_LIST) r->g.state = r->list_ended = STW_W_LIST_BACK;
    return 0;
}
OocWord ListKeyEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    if (r->g.state == STW_W_LIST) {
        r->g.state = r->list_ended = STW_W_LIST_KEY;
        r->list_key = static_cast<std::uint8_t>(a1);
    }
    return 0;
}
OocWord ListChosenEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    if (r->g.state == STW_W_LIST) {
        r->selected = static_cast<std::uint8_t>(a1);
        r->g.state = r->list_ended = STW_W_LIST_SELECT;
    }
    return 0;
}
OocWord ListGoneEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    R* r = Of(o);
    const std::uint8_t s = r->g.state;
    // A list that went without reporting a choice, key or back step leaves the state at
    // STW_W_LIST, and nothing follows.
    if (s == STW_W_LIST_BACK || s == STW_W_LIST_KEY || s == STW_W_LIST_SELECT) ListEnded(r);
    return 0;
}

OocWord QueryLeftEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    if (r->g.state != STW_W_NAME_QUERY) return 0;
    // The dialog is on its way out, so its pointer is dropped before the results' step, which may
    // open something new.
    r->query = nullptr;
    r->query_reason = static_cast<std::uint8_t>(a1);
    stw_results_query_cancelled(r);
    return 0;
}
OocWord QueryWordEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    R* r = Of(o);
    if (r->g.state != STW_W_NAME_QUERY) return 0;
    r->query = nullptr;
    stw_results_query_accepted(r);
    return 0;
}

OocWord NotifiedEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    R* r = Of(o);
    const auto code = static_cast<std::uint16_t>(a1);
    switch (code) {
    case STW_NTF_NOTE_ENDED: {
        if (r->g.state != STW_W_NOTE) return 0;
        r->note_end[0] = static_cast<std::uint8_t>(a2);
        r->note_end[1] = static_cast<std::uint8_t>(a3);
        // A note that ended in its normal way reports 2 and 0. Anything else drops the dialogs'
        // blocks and leaves to the idle screen, while a run in progress goes on.
        const bool normal = a2 == 2 && a3 == 0;
        const std::uint8_t kind = r->note_kind;
        r->note_kind = STW_NOTE_NONE;
        if (!normal) {
            stw_free_flow(r);
            return stw_leave_to_idle(r), 0;
        }
        // The kind is put back for the saved results, which may own this note. If they do not take
        // it, it is cleared and the timing's own note is handled.
        r->note_kind = kind;
        if (stw_results_note_ended(r, normal)) return 0;
        r->note_kind = STW_NOTE_NONE;
        if (kind == STW_NOTE_READ_FAILED) stw_main_menu(r);
        return 0;
    }
    case STW_NTF_RETURNED: Returned(r, a2, a3); return 0;
    case STW_NTF_NEED_INDEX: FeedIndex(r, a2, a3); return 0;
    case STW_NTF_NEED_ITEMS: FeedItems(r, a2, a3); return 0;
    case STW_NTF_LEFT:
    case STW_NTF_RIGHT:
    case STW_NTF_CLEAR:
    case STW_NTF_EXIT:
        // The panels send the same key codes, so the one last requested decides who gets them.
        // After a release there is none, and the key is dropped.
        if (r->requested == STW_PANEL_RUNNING || r->requested == STW_PANEL_STOPPED) DisplayKey(r, code);
        else if (r->requested == STW_PANEL_RESULT) stw_result_view_key(r, code);
        return 0;
    default: return GenApp_PanelNotified(o, id, a1, a2, a3);
    }
}

void TimerExpired(GenApp* a, std::uint8_t purpose) {
    R* r = Of(a);
    if (purpose != STW_TIMER_FIRST && purpose != STW_TIMER_REFRESH) return;
    // An expiry already on its way when the timer was stopped finds the phase idle and is dropped;
    // otherwise it would start the refreshing again.
    if (r->phase != STW_TIMER_FIRST && r->phase != STW_TIMER_REFRESH) return;
    r->phase = STW_TIMER_IDLE;
    Refresh(r);
}

void Fill(GenApp* a, std::uint8_t owner) {
    R* r = Of(a);
    if (owner == STW_PANEL_RESULT) return stw_result_view_fill(r);
    DisplayFill(r);
}

void Freeing(GenApp* a) {
    R* r = Of(a);
    // The bar must not keep an indicator whose owner is gone.
    if (r->indicator_on) IndicatorOff(r);
    FreeAll(r);
    if (g_current == r) g_current = nullptr;
}

void Dispatch(GenApp*, std::uint16_t, OocWord, OocWord, OocWord) {}

const std::uint16_t kNoEvents[] = {0};
// Written as in the message key, resource in the high byte and message in the low one, matching
// the test in MessageInEv.
const std::uint16_t kIndications[] = {0xFFFF, STW_FACTORY_RESOURCE << 8 | STW_FACTORY_MSG, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

// Declared ahead because Construct passes it on, while the table itself names functions and lists
// defined before it.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord w = GenApp_Construct(o, &kKind, a1, a2, a3);
    // The instance's own fields are set after the base construction has run.
    R* r = Of(o);
    r->g.state = STW_W_ACTIVATION;
    r->activation = 2;
    g_current = r;
    return w;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, StartEv},
    {CL_MESSAGE_IN, MessageInEv},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {STW_EV_MENU_QUERY, IgnoredEv},
    {STW_EV_MENU_STATE, IgnoredEv},
    {STW_EV_FACTORY_RESET, FactoryEv},
    {CONFQ_DELEG_ANSWER, AnswerEv},
    {OPT_DELEG_BACK, ListBackEv},
    {OPT_DELEG_KEY, ListKeyEv},
    {OPT_DELEG_CHOSEN, ListChosenEv},
    {OPT_DELEG_GONE, ListGoneEv},
    {QUERY_DELEG_NO_WORD, QueryLeftEv},
    {QUERY_DELEG_WORD, QueryWordEv},
    {0, nullptr}};

const GenAppKind kKind = {&stwApplication_Class,
                          &g_single,
                          offsetof(R, stack),
                          5,
                          true,
                          kSubscriptions,
                          0,
                          SM_PANEL_OPEN_REPLACEABLE,
                          Dispatch,
                          Fill,
                          nullptr,
                          TimerExpired,
                          Freeing};

// Two digits of `v` in the language's digit set.
void Digit(ucs2_char*& out, unsigned v) {
    // One character is written per call, for the last decimal digit: 47 gives the 7. The pointer
    // moves on by one and no closing zero is added.
    ucs2_char d[4] = {};
    text_number_format(v % 10, d);
    *out++ = d[0];
}

}  // namespace

// The event count leaves out the closing empty row of kEvents.
const OocClass stwApplication_Class = {&stwApplication_Class, &PanelApp_Class, kEvents,
                                       static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1), sizeof(R),
                                       "stwApplication"};

void stwApplication_create(std::uint16_t object) {
    if (!GenApp_Create(&kKind, object, nullptr)) Trace("not made: one exists");
}

stwApplication* stw_current() { return g_current; }

void stw_clock_set(StwClock clock) { g_clock = clock; }

void stw_time_text(std::uint32_t t, bool running, ucs2_char* out) {
    // Rounded in 64 bits: the readings near 2^32 do not wrap to zero.
    std::uint64_t w = t;
    // Rounds milliseconds to hundredths, halves upward: 1234567 becomes 1234577, and the division
    // by 10 gives 123457.
    if (w % 10 >= 5) w += 10;
    // Hours have two digits, so the text starts over at 100 hours, which is 36000000 hundredths.
    const auto c = static_cast<std::uint32_t>((w / 10) % 36000000u);
    const ucs2_char* sep_text = text_get(TEXT_ID(STW_TXT_SEPARATOR), text_current_language);
    // Just the first character of the language's separator is used, with a colon when there is
    // none, so the length is fixed: 11 characters and the closing zero, 12 units in out.
    const ucs2_char sep = sep_text && sep_text[0] ? sep_text[0] : ':';
    ucs2_char* p = out;
    // Each place is cut out by its own division: 123457 hundredths give 00, 20, 34 and 57, shown
    // as 00:20:34.57 with a colon separator. The tens of minutes and seconds are taken modulo 6.
    Digit(p, c / 3600000u);
    Digit(p, (c / 360000u) % 10);
    *p++ = sep;
    Digit(p, (c / 60000u) % 6);
    Digit(p, (c / 6000u) % 10);
    *p++ = sep;
    Digit(p, (c / 1000u) % 6);
    Digit(p, (c / 100u) % 10);
    *p++ = '.';
    Digit(p, (c / 10u) % 10);
    // During a run the last place shows a fixed 8 instead of a measured digit; the true one
    // appears on stopping.
    Digit(p, running ? 8 : c % 10);
    *p = 0;
}

void stw_entry_text(unsigned number, std::uint32_t t, ucs2_char* out) {
    ucs2_char* p = out;
    // Numbers below 10 get a leading space so that the list lines up. The prefix takes five units
    // and the time with its closing zero 12, so out must hold 17.
    if (number >= 10) Digit(p, number / 10);
    else *p++ = ' ';
    Digit(p, number);
    *p++ = '.';
    *p++ = ' ';
    *p++ = ' ';
    stw_time_text(t, false, p);
}

void stw_free_texts(stwApplication* r) {
    // The recorded times and the count stay, and FormatEntries makes the texts again from them.
    for (auto& t : r->texts) SM_Free(t);
}

void stw_free_flow(stwApplication* r) {
    // Releases what the lists, questions and name query hold. The run, its times and its texts are
    // not touched, so this can be called with timing in progress.
    SM_Free(r->name);
    SM_Free(r->query_block);
    SM_Free(r->confirm_block);
    SM_Free(r->list);
    stw_results_free_names(r);
}

void stw_leave_to_idle(stwApplication* r) {
    // The menu server is told before Leave, which may end the instance. A message that cannot be
    // sent is traced and the leaving goes on.
    if (CM_ComMgr_SendBytesToResource(kMenuResource, r, {0, kMenuLeave, 0, 0}) != 0) Trace("no menu server");
    Leave(r);
}

void stw_main_menu(stwApplication* r) {
    // After one or all results were deleted, the way back leads to the delete menu, not to the
    // main one.
    if (r->last_choice == STW_CHOICE_DELETE_ONE || r->last_choice == STW_CHOICE_DELETE_ALL) return stw_delete_menu(r);
    const ucs2_char* items[8];
    std::uint8_t n = 0;
    auto add = [&](std::uint16_t text, std::int32_t choice) {
        items[n] = TEXT_ID(text);
        r->menu_choices[n++] = choice;
    };
    bool stopped_item = false;
    // A run in progress and a stopped result exclude each other, so the list has at most five
    // items. menu_choices is filled in step with items, which lets ListEnded turn a position into
    // a choice.
    if (Running(r)) {
        add(STW_TXT_CONTINUE, STW_CHOICE_CONTINUE);
    } else if (r->elapsed > 0) {
        add(STW_TXT_STOPPED_RESULT, STW_CHOICE_STOPPED);
        stopped_item = true;
    }
    add(STW_TXT_SPLIT_TIMING, STW_CHOICE_SPLIT);
    add(STW_TXT_LAP_TIMING, STW_CHOICE_LAP);
    if (r->saved > 0) {
        add(STW_TXT_SAVED_RESULTS, STW_CHOICE_SAVED);
        add(STW_TXT_DELETE, STW_CHOICE_DELETE);
    }
    r->menu_count = n;
    std::int32_t choice = r->last_choice;
    auto present = [&](std::int32_t c) {
        for (unsigned k = 0; k < n; ++k)
            if (r->menu_choices[k] == c) return true;
        return false;
    };
    // The remembered item may not be offered any more: after a fresh start it is continue, with
    // nothing running, and the focus goes to split timing.
    if ((choice == STW_CHOICE_CONTINUE || choice == STW_CHOICE_STOPPED) && !present(choice))
        choice = stopped_item ? STW_CHOICE_STOPPED : STW_CHOICE_SPLIT;
    r->last_choice = choice;
    // Any other choice that is missing, such as the saved results once none are left, puts the
    // focus on the first item.
    std::uint8_t focus = 0;
    for (std::uint8_t k = 0; k < n; ++k)
        if (r->menu_choices[k] == choice) focus = k;
    stw_show_list(r, STW_LIST_MAIN, STW_TXT_TITLE, items, n, focus, TEXT_ID(STW_TXT_SELECT), 0);
}

void stw_display_options(stwApplication* r, bool fresh) {
    const ucs2_char* items[3];
    std::uint8_t n = 0;
    // A lap run with a full table cannot go on, as there is no room for another lap, so resume is
    // left out and the other items move up.
    if (!(Lap(r) && r->count >= STW_TIMES_MAX)) {
        items[n] = TEXT_ID(STW_TXT_RESUME);
        r->options_items[n++] = 0;
    }
    items[n] = TEXT_ID(STW_TXT_SAVE);
    r->options_items[n++] = 1;
    items[n] = TEXT_ID(STW_TXT_RESET);
    r->options_items[n++] = 2;
    r->options_count = n;
    std::uint8_t focus = 0;
    if (fresh || !r->options_shown) {
        // Both positions are the save item: second of three when resume is offered, first of two
        // when it is not.
        focus = static_cast<std::uint8_t>(n == 3 ? 1 : 0);
    } else {
        focus = r->selected < n ? r->selected : 0;
    }
    r->options_shown = 1;
    stw_show_list(r, STW_LIST_OPTIONS, STW_TXT_OPTIONS_TITLE, items, n, focus, TEXT_ID(STW_TXT_SELECT), 0);
}

void stw_stopped_display(stwApplication* r) {
    FormatEntries(r);
    // In lap mode the total is shown here, whereas the running display shows the current lap. In
    // split mode the mark stays where Reset put it, at zero, so that too is the total.
    FormatMain(r, Lap(r) ? r->elapsed : r->elapsed - r->mark, false);
    // Brings a panel that is already open up to date, since no new request is made for it below.
    Command(r, STW_CMD_TIME, ooc_ptr(r->main_text));
    r->g.state = STW_W_STOPPED;
    DisplaySetup(r);
    if (r->requested != STW_PANEL_STOPPED) Request(r, STW_PANEL_STOPPED, SM_REQUEST_OPEN_ANEW);
}

void stw_confirm(stwApplication* r, std::uint16_t kind) {
    // Kept for Answered, which picks the action by it. The kind is also the index into kQuestions,
    // so the order there must match the STW_CONF_ values; one out of range shows the first
    // question.
    r->scratch = kind;
    static constexpr std::uint16_t kQuestions[] = {STW_TXT_Q_MEMORY_FULL, STW_TXT_Q_DELETE_ALL, STW_TXT_Q_RESET,
                                                   STW_TXT_Q_END_TIMING, STW_TXT_Q_DELETE_ONE};
    Alloc(r->confirm_block);
    if (!r->confirm_block) return stw_leave_to_idle(r);
    *r->confirm_block = ConfqDelegQuestion{TEXT_ID(kQuestions[kind < 5 ? kind : 0]), 0, TEXT_ID(STW_TXT_BACK),
                                           TEXT_ID(STW_TXT_OK), {0, 0}};
    r->confirm = confq_delegApplication_create(0, r);
    // Without the dialog no answer would ever come, so the application leaves instead of waiting.
    if (!r->confirm) {
        SM_Free(r->confirm_block);
        return stw_leave_to_idle(r);
    }
    // Set before the question is sent, because AnswerEv accepts an answer in this state alone.
    r->g.state = STW_W_CONFIRM;
    ooc_send1(r->confirm, CONFQ_DELEG_QUESTION, ooc_ptr(r->confirm_block));
}

void stw_note(stwApplication* r, std::uint8_t kind, const PANEL_DEFINITION* descriptor, std::uint16_t text,
              bool error) {
    // NotifiedEv uses the kind and the state to decide what follows when the note ends, so both
    // are set before it is shown.
    r->note_kind = kind;
    r->note_block[0] = error ? 5 : 3;
    r->note_block[1] = attr_long(ATTR_TEXT);
    r->note_block[2] = Text(text);
    r->g.state = STW_W_NOTE;
    ooc_send(r, PANELAPP_NOTE_1, ooc_ptr(descriptor), ooc_ptr(r->note_block), 0);
}

void stw_show_list(stwApplication* r, std::uint8_t kind, std::uint16_t title, const ucs2_char* const* items,
                   std::uint8_t count, std::uint8_t focus, const ucs2_char* left, std::uint32_t flags) {
    // The start block belongs to this instance for as long as the dialog lives; ListEnded frees
    // it. One left from an earlier list is released here.
    SM_Free(r->list);
    r->list = SM_AllocZeroed<OptListDelegStart>();
    if (!r->list) return stw_leave_to_idle(r);
    OptListDelegStart* l = r->list;
    for (unsigned k = 0; k < count && k < OPT_DELEG_ITEMS_MAX_COUNT; ++k) {
        l->icons[k] = 1;
        l->items[k] = items[k];
    }
    l->title = TEXT_ID(title);
    l->texts[0] = left;
    l->texts[1] = TEXT_ID(STW_TXT_BACK);
    l->flags = flags;
    l->selected = focus;
    l->count = count;
    r->options = opt_delegApplication_create(0, r);
    if (!r->options) {
        SM_Free(r->list);
        return stw_leave_to_idle(r);
    }
    // The kind tells ListEnded whose list it was. The state is set before the start message, since
    // the list handlers ignore reports in any other state.
    r->list_kind = kind;
    r->g.state = STW_W_LIST;
    ooc_send1(r->options, OPT_DELEG_START, ooc_ptr(l));
}
