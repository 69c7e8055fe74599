// Stand-in for the script proxy (the WMLScript interpreter's browser end
// comes with the WML scripts): a record per script content that keeps the
// tables it was given, records each run with its arguments (the bytecode
// copied and freed: the proxy takes it over), answers 163 while a run is
// going or being aborted, and tells the listener table that the script
// started. The interpreter never answers: a test ends the run as it would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rz_status.h"
#include "rz_types.h"

// States: 0 idle, 1 run requested, 2 running, 3 finished, 4 abort
// requested, 5 stopped; 1, 2 and 4 count as running.
struct RZ_ScrProxy_t {
    void* owner;
    const void* browserLibApi;
    const void* listenerApi;
    const void* dialogApi;
    const void* wtaiApi;
    const void* appApi;
    const void* errorFn;
    RZ_Uint8 state;
};

// A zeroed record (state 0), null when out of memory.
RZ_ScrProxy_t* RZ_ScrProxy_New();
// 1; 15 without proxy, browser library, listener, dialog table or error
// entry (the WTAI and application entries may be null).
RZ_Status_t RZ_ScrProxy_Init(RZ_ScrProxy_t* proxy, void* owner, const void* browserLibApi, const void* listenerApi,
                             const void* dialogApi, const void* wtaiApi, const void* appApi, const void* errorFn);
// 1 with the content taken over (state 1, then the listener's started entry
// with the owner and the URL, whose status is returned); 163 while running;
// 15 without proxy, URL, content or referer.
RZ_Status_t RZ_ScrProxy_RunScript(RZ_ScrProxy_t* proxy, const RZ_Ucs2* url, const RZ_Ucs2* query,
                                  const RZ_Ucs2* referer, RZ_Uint8* content, RZ_Uint32 length, RZ_Uint16 charset);
// In state 1 or 2: state 4. 1 (15 without proxy).
RZ_Status_t RZ_ScrProxy_AbortScript(RZ_ScrProxy_t* proxy);
RZ_Status_t RZ_ScrProxy_IsRunning(RZ_ScrProxy_t* proxy, RZ_Bool* running);
// Null is accepted.
void RZ_ScrProxy_Delete(RZ_ScrProxy_t* proxy);

// ---- Test hooks ----

// The interpreter's end of a run (in state 1 or 2): state 3 and the
// listener's finished entry with (owner, status, result), whose status is
// returned; 1 in any other state.
RZ_Status_t RZ_ScrProxy_FinishForTest(RZ_ScrProxy_t* proxy, RZ_Word status, RZ_Word result);

struct ScrProxyRun {
    RZ_ScrProxy_t* proxy;
    std::u16string url, query, referer;
    bool hasQuery;
    std::vector<std::uint8_t> content;
    RZ_Uint16 charset;
};
// Every accepted run, in order; and every call as text: "new", "init",
// "run", "run refused", "abort" (state 4 entered), "abort idle", "delete".
// The test clears them.
std::vector<ScrProxyRun>& scr_proxy_standin_runs();
std::vector<std::string>& scr_proxy_standin_calls();
// The last record initialised (null after its deletion).
RZ_ScrProxy_t* scr_proxy_standin_last();
