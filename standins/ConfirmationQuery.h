// Stand-in for the confirmation query dialog of the common dialogs
// (confq_delegApplication; the real one comes later): a caller creates it
// for itself and starts it with 0x9080, 0x9081 or 0x9082 and a request
// record (the caller's, kept while the dialog lives); it answers 0x9085 (answer) to the caller,
// confirmed at once (the start event's yes: 2 for 0x9080, 1 for 0x9081 and
// 0x9082) unless a test holds the answer or scripts another, and is freed by
// 0x8460. The cancel notification (0x7227 with 244) to an open query ends
// it with the answer 5.
#pragma once

#include <cstdint>
#include <string>

#include "ooc.h"
#include "ucs2.h"

// The full request of 0x9080: the question, two item texts and an unused
// word, the two soft keys' texts (words 4 and 5), an unused word, the style
// and layout bytes and the flags.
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
// keys (text ids or strings). Its answers: 1 yes, 2 back, others ended.
struct ConfqDelegQuestion {
    const ucs2_char* question;
    OocWord zero;
    const ucs2_char* first;
    const ucs2_char* second;
    OocWord reserved[2];
};

// The question record of 0x9081: a question (text id or string) with one
// string argument put in for its %U, the texts of the second and of the
// first soft key (text ids or strings), and the style word (1). Its
// answers: 1 yes, 2 no, others ended (5 the End key).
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

constexpr std::uint16_t CONFQ_DELEG_START = 0x9080;
constexpr std::uint16_t CONFQ_DELEG_ARG_QUESTION = 0x9081;
constexpr OocWord CONFQ_ARG_QUESTION_YES = 1;
constexpr OocWord CONFQ_ARG_QUESTION_NO = 2;
constexpr std::uint16_t CONFQ_DELEG_QUESTION = 0x9082;
constexpr OocWord CONFQ_QUESTION_YES = 1;
constexpr OocWord CONFQ_QUESTION_BACK = 2;
constexpr std::uint16_t CONFQ_DELEG_ANSWER = 0x9085;
// The answers: the first button, the second button.
constexpr OocWord CONFQ_ANSWER_YES = 2;
constexpr OocWord CONFQ_ANSWER_NO = 5;
// The cancel key's notification that ends an open query (answer 5).
constexpr std::uint16_t CONFQ_DELEG_NOTIFIED = 0x7227;
constexpr OocWord CONFQ_NOTIFY_CANCEL = 244;

void* confq_delegApplication_create(OocWord unused, void* caller);

// The answer of a query not held: the yes of its start event (0x9080
// CONFQ_ANSWER_YES, 0x9081 CONFQ_ARG_QUESTION_YES, 0x9082
// CONFQ_QUESTION_YES).
constexpr OocWord CONFQ_ANSWER_CONFIRM = ~OocWord{0};

// The answer of a query nobody is asked: 2, the first button. It confirms
// only the full form (0x9080); it declines a 0x9081 question and backs out
// of a 0x9082 one, so that nothing a page, a MIDlet or the card asks for
// with those (a call, an erase, a download) runs without the user, who
// sees no query here.
constexpr OocWord CONFQ_ANSWER_UNASKED = CONFQ_ANSWER_YES;

// With `hold`, started queries wait for confq_deleg_answer; without, they
// answer the given answer at once (the default: CONFQ_ANSWER_UNASKED;
// CONFQ_ANSWER_CONFIRM confirms each with the yes of its start event).
void confq_deleg_script(bool hold, OocWord answer = CONFQ_ANSWER_UNASKED);
// Answers the open query; false when none is open. The UI task's.
bool confq_deleg_answer(OocWord answer);
// The request of the open (or last answered) query as started.
struct ConfqShown {
    std::u16string message, first, second;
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
