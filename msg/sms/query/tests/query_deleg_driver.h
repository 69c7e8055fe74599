// For the tests of applications that ask through the query delegate: the
// running query found among the UI task's objects, its block and start
// text, and the user's answers given as the query panel gives them
// (accept 0x9E with a text, back 0x9D, leave 0x9C). Each runs in the UI
// task; the answer reaches the query's owner inside the call.
#pragma once

#include <cstdint>
#include <string>

#include "query_deleg.h"

namespace query_driver {

// The query that is editing (null when none); its parameter block.
query_delegApplication* Open();
const QueryParams* Params();
// The text in the open query's buffer: its start text until an answer.
std::u16string Text();
// Accepts `text` as typed (the query keeps at most its maximum); false
// when no query is editing.
bool Accept(const std::u16string& text);
// Ends the query without a word: reason 1 back, 2 leave (as the panel
// gives them), 3 the owner's cancel (0x9090); false when none is editing
// or for another reason.
bool Cancel(OocWord reason);

// From the test's thread (through the harness's InUi): whether a query is
// editing, its block and its text.
bool Shown();
const QueryParams* ShownParams();
std::u16string ShownText();

}  // namespace query_driver
