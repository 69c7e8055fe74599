// Helpers of the document layer's tests: UCS-2 text objects from UTF-8,
// header lists from lines, and the fields of a header as text.
#pragma once

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "rz_hed_header.h"
#include "rz_text.h"

class FakeHostBridge;

namespace ht {

// A UCS-2 text object that owns a copy of the characters.
RZ_Text_Abstract_t* NewText(const std::string& utf8);
// A header list of the lines ("Name: value").
HTTP_Headers* NewList(const std::vector<std::string>& lines);
// The lines of a header's list, in order.
std::vector<std::string> Lines(RZ_HED_Header_t* header);
// The UCS-2 text as UTF-8.
std::string Text(RZ_Text_Abstract_t* text);
// What the host was told of the history and the variables, in order:
// "pushed URL", "back", "trimmed", "cleared", "vars cleared"; the bridge
// forgets everything it queued.
std::vector<std::string> HostTold(FakeHostBridge& bridge);

}  // namespace ht
