// What a user does to a page's form boxes, done as the view and the phone's
// dialogs do it: the activate, focus and key events the view sends, and the
// answer of the editor (the value written into the box, then checked and
// stored).
#pragma once

#include <string>
#include <vector>

#include "rz_fbox_input.h"
#include "rz_fbox_select.h"

namespace xt {

// Activates the box as the view does when the user selects it (activation
// type 0); whether the box absorbed the event.
RZ_Uint8 Activate(void* box);
// Focus gained (1) or lost (0), as the view tells the focused box.
RZ_Uint8 Focus(void* box, RZ_Uint8 focus);
// The editor's answer for the box: the text becomes the box's value, the
// form liaison checks it; refused, the box gets the form's value back and
// the answer is 148, else the value is stored and shown (the liaison's
// status).
RZ_Status_t Type(RZ_FBox_InputBox_t* box, const char16_t* text);
// The value the box holds, as UTF-8.
std::string ValueOf(RZ_FBox_InputBox_t* box);
// The option boxes of the list in order, those of groups included.
std::vector<RZ_FBox_OptionBox_t*> Options(RZ_FBox_SelectBox_t* select);
// The direct children of a select box or option group.
std::vector<RZ_FBox_FormBox_t*> Children(RZ_ADT_ResizableVector_t* children);

}  // namespace xt
