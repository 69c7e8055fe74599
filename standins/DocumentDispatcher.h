// Stand-in for the document layer's content dispatcher (it comes with the
// loader's work): it records the responses it is given and answers with
// the test's status; a dispatch that went out ends when the test says so.
#pragma once

#include <string>
#include <vector>

#include "rz_hed_contentdispatcher.h"
#include "rz_hed_loader.h"

// Every later dispatch returns the status (147 at first; 205 makes the
// dispatcher busy until RZ_HED_StandinDispatcher_Complete).
void RZ_HED_StandinDispatcher_SetResult(RZ_Status_t status);
// The URLs of the responses dispatched, in order; cleared by the test.
std::vector<std::string>& RZ_HED_StandinDispatcher_Dispatched();
// Ends the running dispatch with (error class, error code) at the listener.
void RZ_HED_StandinDispatcher_Complete(RZ_HED_ContentDispatcher_t* dispatcher, RZ_Uint16 errorClass,
                                       RZ_Uint32 errorCode);
