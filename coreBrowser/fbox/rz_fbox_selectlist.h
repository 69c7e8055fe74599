// The select list request: what a select box's platform skin hands the
// phone side when the box is activated. The phone side reads the options
// and groups one at a time through nextItem, which walks the box's children
// and its option groups as a stack of frames; the choice comes back later
// through a completion callback whose result record's second word is the
// chosen item's text (none when nothing was chosen).
//
// The request and its frames live only during that call: the skin frees the
// request afterwards, frames are freed as their groups are left, and the
// root frame goes with the request. The title and every item text handed
// out belong to the phone side once read.
#pragma once

#include "rz_status.h"
#include "rz_types.h"

struct RZ_FBox_SelectListFrame {
    RZ_Ucs2* text;                    // the item just produced (an option's text, or the group's label in
                                      // the group's own frame); a fresh copy, or none
    RZ_FBox_SelectListFrame* link;    // the enclosing frame; none in the root frame
    void* container;                  // the select box or option group box whose children are walked
    RZ_Uint8 index;                   // the next child; 255 in the root frame: the list has ended
    RZ_Uint8 count;                   // the container's number of children
    RZ_Uint8 isOption;                // 1: text is an option's, 0: a group label
    RZ_Uint8 selected;                // the option's state (isOption 1)
};

struct RZ_FBox_SelectListRequest;
// Produces the next item into the current frame, or leaves a frame
// (endOfGroup 1); `skin` is the select skin that made the request.
using RZ_FBox_SelectListNext_f = RZ_Status_t (*)(RZ_FBox_SelectListRequest* request, void* skin);

struct RZ_FBox_SelectListRequest {
    RZ_Ucs2* title;                   // zero-terminated heading; passes to the phone side with the call
    RZ_Uint32 reserved;               // 0
    RZ_FBox_SelectListFrame* current; // the innermost frame being read; at first &root
    RZ_FBox_SelectListNext_f nextItem;
    RZ_FBox_SelectListFrame root;     // the select box's own frame
    RZ_Uint8 multiple;                // several options may be chosen
    RZ_Uint8 endOfGroup;              // the last nextItem ended a frame instead of producing an item
};

// The end of the list: the root frame's index.
constexpr RZ_Uint8 RZ_FBOX_SELECTLIST_END = 255;

// The result record handed to a form box's completion callback by the
// phone's dialogs: the select list puts the chosen item's text into value,
// the form input editor its edited buffer and its result code into status.
struct RZ_FBox_DialogResult {
    RZ_Word first;                    // unused, 0
    RZ_Word value;                    // a const RZ_Ucs2*; 0 none
    RZ_Uint8 status;
};
