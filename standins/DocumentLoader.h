// Stand-in for the document layer's loader and content dispatcher (the
// loader comes with its own work): loads are recorded by transaction id,
// cancelled singly or all together, and answered by the test through the
// helpers of the tests' loader client (ht::Running, ht::Answer), which hand
// the load recipient the response at once; ht::Answer returns the
// recipient's status. The content dispatcher records
// what it is given and answers with the test's status.
#pragma once

#include <string>
#include <vector>

#include "rz_hed_contentdispatcher.h"
#include "rz_hed_loader.h"
#include "test_loader_client.h"

// ---- Test hooks ----

// Every later dispatch returns the status (147 at first, 205 makes the
// dispatcher busy until RZ_HED_StandinDispatcher_Complete).
void RZ_HED_StandinDispatcher_SetResult(RZ_Status_t status);
// The URLs of the responses dispatched, in order; cleared by the test.
std::vector<std::string>& RZ_HED_StandinDispatcher_Dispatched();
// Ends the running dispatch with (error class, error code) at the listener.
void RZ_HED_StandinDispatcher_Complete(RZ_HED_ContentDispatcher_t* dispatcher, RZ_Uint16 errorClass,
                                       RZ_Uint32 errorCode);
// Every load started at the loader, in start order (the client id counts
// them from 1): URL, reason, method and cache mode as the request had them.
std::vector<ht::TestLoad> RZ_HED_Loader_Started(RZ_HED_Loader_t* loader);
// The request of a load not delivered or cancelled (the loader's); null
// when there is none.
RZ_HED_UrlRequest_t* RZ_HED_Loader_RequestOf(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId);
// Forgets every load (their requests deleted but those kept elsewhere,
// nothing delivered, no report).
void RZ_HED_Loader_DropAll(RZ_HED_Loader_t* loader, const std::vector<RZ_HED_UrlRequest_t*>& kept);
// Every later start fails with the status (1: they start again).
void RZ_HED_Loader_FailStarts(RZ_HED_Loader_t* loader, RZ_Status_t status);
// The loads cancelled singly, in cancel order.
std::vector<RZ_Uint16> RZ_HED_Loader_Cancelled(RZ_HED_Loader_t* loader);
