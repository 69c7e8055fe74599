// The use-details application's place in the class-0 application's tests:
// a recorded peer of uddApplication_create that keeps what its owner sends
// it (the start and every text part, end of part and end of text, in
// order) and answers as the test tells it. UI task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sms_class0_peers {

// What the owner sent, in order: "start", "text <part>", "part end",
// "text end".
std::vector<std::string> udd_seen();
void udd_reset();
void udd_busy(bool busy);  // create gives null while set
bool udd_running();
unsigned udd_refused();
// The peer asks its owner for the texts (0x6125); false when none runs.
bool udd_want_text();
// The peer ends with 0x6126 (back) or 0x6127 and is gone; false when none
// runs.
bool udd_end(std::uint16_t event);

}  // namespace sms_class0_peers
