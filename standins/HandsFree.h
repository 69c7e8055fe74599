// Stand-in for the hands-free application of the call applications
// (ihf_gsm_ujx2Application_create): one object that records the events it
// gets (IHF_Start, IHF_Stop, IHF_Toggle) and answers none. Deleted by the
// issue that builds the hands-free application.
#pragma once

#include <cstdint>
#include <vector>

void* ihf_gsm_ujx2Application_create(void* requester);

// ---- Test view (any thread) ----
std::vector<std::uint16_t> hands_free_standin_events();
void hands_free_standin_reset();
