// Tests of the confirmation query's callers on the common dialogs' harness
// (dialog_harness.h): the query shown on the display is answered by the
// user's key, key A (the left soft key, result 2) or key B (the right soft
// key, result 1), or the End key (5). What the query shows is read from it
// while it waits.
#pragma once

#include <string>

namespace confq_test {

// What the waiting query shows: the prompt, the two items (the note's two
// texts) and the soft-key labels (empty for a key whose label the flags
// take away); `form` the start event (0 none).
struct Shown {
    unsigned form = 0;
    std::u16string prompt, item1, item2, key_a, key_b;
    unsigned state = 0;         // the query's state (1 plain, 2 one item, 3 two items, 5 note)
    unsigned long parent = 0;   // the parent handle its panel was last asked under
    unsigned prompt_id = 0;     // the prompt's text id when it was given one (0 for a string)
};

// Whether a query waits with its panel open and filled (read in the UI
// task); `shown` gets what it shows.
bool Showing(Shown* shown = nullptr);
// Waits (a generous bound of the phone's time) until a query shows; false
// when none does.
bool WaitShowing(Shown* shown = nullptr);
// Waits until a query shows, then presses key A (`key_a`) or key B and
// waits until that query has gone from the display; false when no query
// showed or it did not go.
bool Answer(bool key_a, Shown* shown = nullptr);
inline bool AnswerKeyA(Shown* shown = nullptr) { return Answer(true, shown); }
inline bool AnswerKeyB(Shown* shown = nullptr) { return Answer(false, shown); }
// The same with the End key.
bool AnswerEnd(Shown* shown = nullptr);
// Answers the query that shows with the key giving `result`: 2 key A, 1
// key B, 5 the End key; 6, 7 and 8 by its panel's other notifications
// (0x19A, 0x124, 0x125), 9 by the cancel event 0x9084. False for another
// result or when no query showed or it did not go.
bool AnswerResult(unsigned long result, Shown* shown = nullptr);
// A plain query for the harness's caller, shown and answered by the End key
// (it ends itself once its panel has closed): the caches of the fonts and
// text views its panel draws with are filled before a case counts the
// phone's blocks. False when it did not show or go.
bool WarmUp();
// What the last query these helpers saw showing showed (empty before one).
Shown Last();
// What the query started last shows: waits until it shows unless these
// helpers have seen it already (then what it showed, answered or not).
Shown Seen();
// A mark for a case's counts: Asked() gives the queries started since.
void Mark();
int Asked();
// A text id as the query shows it (resolved in the phone's language).
std::u16string Text(unsigned id);
// Queries started so far (a caller's test compares two counts), and
// queries alive (created and not yet freed).
unsigned Started();
unsigned Alive();

}  // namespace confq_test
