// Stand-in for the confirmation query dialog of the common dialogs
// (confq_delegApplication; the full one comes later): a caller creates it
// for itself and starts it with 0x9080, 0x9081 or 0x9082 and a request
// record (the caller's, kept while the dialog lives). The query is shown on
// the phone's display, the prompt over two soft keys, and waits for the
// user: the left soft key (key A) answers 2, the right soft key (key B) 1,
// the End key and the clear key 5, with 0x9085 (answer) to the caller. It
// is freed by 0x8460.
// The cancel notification (0x7227 with 244) to an open query ends it with
// the answer 5, the cancel event 0x9084 with 9. Nothing is answered without
// the user's key unless a test holds the answer or scripts one.
#pragma once

#include <cstdint>
#include <string>

#include "ooc.h"
#include "ucs2.h"

// The full request of 0x9080: the question, two item texts and an unused
// word, the two soft keys' texts (words 4 and 5: key A, answer 2, and key
// B, answer 1), an unused word, the style and layout bytes and the flags.
struct ConfqDelegStart {
    const ucs2_char* message;     // text id or string
    OocWord zero[3];
    const ucs2_char* first;       // the first button's text
    const ucs2_char* second;      // the second button's text
    OocWord unused;
    std::uint8_t flag;            // style: 1
    std::uint8_t reserved;        // layout: 0, the plain query
    std::uint32_t flags;
};

// The question record of 0x9082: the question and the texts of the two soft
// keys (text ids or strings): `first` labels key B (answer 1), `second` key
// A (answer 2); word 5 holds the flags. Its answers: 1 yes, 2 back, others
// ended.
struct ConfqDelegQuestion {
    const ucs2_char* question;
    OocWord zero;
    const ucs2_char* first;
    const ucs2_char* second;
    OocWord reserved[2];
};

// The question record of 0x9081: a question (text id or string) with one
// string argument put in for its %U, the texts of key B (`second`, answer
// 1) and of key A (`first`, answer 2) (text ids or strings), the style word
// (1) and the flags (`reserved`). Its answers: 2 yes (key A, the first
// soft key), 1 no (key B), others ended (5 the End key).
struct ConfqDelegArgQuestion {
    const ucs2_char* question;
    const ucs2_char* argument;
    OocWord unused;
    const ucs2_char* second;
    const ucs2_char* first;
    OocWord unused2;
    OocWord style;                // 1
    OocWord reserved;
};

// The answers of the keys: key A (the left soft key), key B (the right
// soft key), the End key; and of the cancel event.
constexpr OocWord CONFQ_KEY_A = 2;
constexpr OocWord CONFQ_KEY_B = 1;
constexpr OocWord CONFQ_END_KEY = 5;
constexpr OocWord CONFQ_CANCELLED = 9;
// Flags: no label and no answer on key A (bit 0), on key B (bit 1).
constexpr std::uint32_t CONFQ_FLAG_NO_KEY_A = 1;
constexpr std::uint32_t CONFQ_FLAG_NO_KEY_B = 2;
// The texts of a label or prompt given as 0.
constexpr std::uint16_t CONFQ_TXT_PROMPT = 1490;
constexpr std::uint16_t CONFQ_TXT_KEY_A = 2765;
constexpr std::uint16_t CONFQ_TXT_KEY_B = 2731;

constexpr std::uint16_t CONFQ_DELEG_START = 0x9080;
constexpr std::uint16_t CONFQ_DELEG_ARG_QUESTION = 0x9081;
constexpr OocWord CONFQ_ARG_QUESTION_YES = CONFQ_KEY_A;
constexpr OocWord CONFQ_ARG_QUESTION_NO = CONFQ_KEY_B;
constexpr std::uint16_t CONFQ_DELEG_QUESTION = 0x9082;
constexpr OocWord CONFQ_QUESTION_YES = CONFQ_KEY_B;
constexpr OocWord CONFQ_QUESTION_BACK = CONFQ_KEY_A;
constexpr std::uint16_t CONFQ_DELEG_CANCEL = 0x9084;
constexpr std::uint16_t CONFQ_DELEG_ANSWER = 0x9085;
// The answers of 0x9080: the first button (key A), the End key.
constexpr OocWord CONFQ_ANSWER_YES = CONFQ_KEY_A;
constexpr OocWord CONFQ_ANSWER_NO = CONFQ_END_KEY;
// The cancel key's notification that ends an open query (answer 5).
constexpr std::uint16_t CONFQ_DELEG_NOTIFIED = 0x7227;
constexpr OocWord CONFQ_NOTIFY_CANCEL = 244;

void* confq_delegApplication_create(OocWord unused, void* caller);

// Scripted answers for tests without a display: the yes of its start event
// (0x9080 CONFQ_ANSWER_YES, 0x9081 CONFQ_ARG_QUESTION_YES, 0x9082
// CONFQ_QUESTION_YES), or the answer the user's key gives (the default:
// the query is shown and waits for a key).
constexpr OocWord CONFQ_ANSWER_CONFIRM = ~OocWord{0};
constexpr OocWord CONFQ_ANSWER_SHOW = ~OocWord{0} - 1;

// With `hold`, started queries are not shown and wait for
// confq_deleg_answer; without, they answer the given answer at once, or
// with CONFQ_ANSWER_SHOW (the default) are shown and wait for the user's
// key (or confq_deleg_answer). A query that cannot be shown (no UI task,
// no memory) is answered with the End key's 5.
void confq_deleg_script(bool hold, OocWord answer = CONFQ_ANSWER_SHOW);
// Answers the open query (shown or held) and takes it off the display;
// false when none is open. The UI task's.
bool confq_deleg_answer(OocWord answer);
// Whether the open query's panel is on the display (opened and filled).
bool confq_deleg_showing();
// Whether a query waits for its answer (held, or started and shown or
// about to be): a query just started is open before its panel shows.
bool confq_deleg_open();
// The request of the open (or last answered) query as started.
struct ConfqShown {
    std::u16string message, first, second;
    // As shown: the prompt (0x9081 with its argument put in) and the labels
    // of key A (left) and key B (right), the defaults for texts given as 0.
    std::u16string prompt, key_a, key_b;
    std::uint8_t flag;
    OocWord field2 = 0;  // 0x9082: the block's second field
    std::u16string argument;  // 0x9081: the question's argument
    OocWord style = 0;        // 0x9081: the style word
};
ConfqShown confq_deleg_last();
int confq_deleg_started();
// The `nth` query started (from 1, as confq_deleg_started counts them) while
// it is among the last kConfqKept; false when it is not (or not yet) there.
constexpr int kConfqKept = 16;
bool confq_deleg_nth(int nth, ConfqShown* shown);
// Queries ended by the cancel notification.
int confq_deleg_cancelled();
// Dialogs alive (created and not yet freed).
int confq_deleg_alive();
void confq_deleg_reset();
