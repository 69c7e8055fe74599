// The simulated WIM card answering the card path for the server's tests
// that run outside any task: the card path's commands are queued as sent
// and answered in order by pump(), through the access layer's card
// response, as the card delegate's data reports would be. The card's
// content is the fixture of make_wim_card.py (1 application, 2 PINs, 2
// keys, 3 certificates), or nothing.
#pragma once

#include <cstdint>
#include <string>

#include "wimi_sim_card.h"

namespace wscp {

// The card (the fixture loaded, or no files) takes the card path's and the
// interface's commands from now on (the access layer's start keeps a
// sender in place, and one installed after its start replaces its own).
// False when the fixture could not be made.
bool attach(bool fixture = true);
// Answers every queued command, and those the answers lead to.
void pump();
// The card path's WIM context and tables go, the sender is removed and
// the card is forgotten.
void detach();
simwim::Card& card();
// The fixture's folder (card.txt, the certificates and keys).
const std::string& folder();

}  // namespace wscp
