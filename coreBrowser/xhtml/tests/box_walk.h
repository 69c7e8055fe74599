// Walks of a page's box tree for the tests, and events sent to its boxes.
#pragma once

#include <vector>

#include "rz_lmgr.h"

namespace xt {

// Every box of the tree in pre-order.
std::vector<RZ_LMgr_Box_t*> Boxes(RZ_LMgr_Box_t* tree);
// The active boxes and active containers of the tree in pre-order.
std::vector<RZ_LMgr_Box_t*> ActiveBoxes(RZ_LMgr_Box_t* tree);
// Sends the event to the box's event listener; whether it was absorbed.
RZ_Uint8 SendEvent(RZ_LMgr_Box_t* box, void* event);

}  // namespace xt
