/*
 * Imitates the proxy's life cycle as a small state machine: init gives state 0, an accepted run 1,
 * an abort 4 and the test's finish 3. Starting and finishing call the owner's listener table where
 * the entry is filled in. The runs and the names of calls go into two lists shared by all proxies,
 * which grow until the test clears them.
 */
#include "ScriptProxy.h"

#include "rz_wmlscript_contenthandler.h"
#include "rzx_mem_ujx.h"

namespace {

RZ_ScrProxy_t* g_last = nullptr;

// State 4 counts as well, so a run requested after an abort is refused like one requested during a
// run.
bool Running(const RZ_ScrProxy_t* proxy) { return proxy->state == 1 || proxy->state == 2 || proxy->state == 4; }

std::u16string Text(const RZ_Ucs2* text) {
    std::u16string out;
    for (; text && *text; ++text) out += static_cast<char16_t>(*text);
    return out;
}

const RZ_WmlScript_ScrListenerApi_t* Listener(RZ_ScrProxy_t* proxy) {
    return static_cast<const RZ_WmlScript_ScrListenerApi_t*>(proxy->listenerApi);
}

}  // namespace

std::vector<ScrProxyRun>& scr_proxy_standin_runs() {
    static std::vector<ScrProxyRun> runs;
    return runs;
}

std::vector<std::string>& scr_proxy_standin_calls() {
    static std::vector<std::string> calls;
    return calls;
}

RZ_ScrProxy_t* scr_proxy_standin_last() { return g_last; }

RZ_ScrProxy_t* RZ_ScrProxy_New() {
    auto* proxy = static_cast<RZ_ScrProxy_t*>(RZ_Mem_Malloc(sizeof(RZ_ScrProxy_t)));
    // The call is logged even when the allocation failed and null is returned.
    if (proxy) *proxy = RZ_ScrProxy_t{};
    scr_proxy_standin_calls().push_back("new");
    return proxy;
}

RZ_Status_t RZ_ScrProxy_Init(RZ_ScrProxy_t* proxy, void* owner, const void* browserLibApi, const void* listenerApi,
                             const void* dialogApi, const void* wtaiApi, const void* appApi, const void* errorFn) {
    if (!proxy || !browserLibApi || !listenerApi || !dialogApi || !errorFn) return RZ_STAT_BAD_INPUT_PARAM;
    *proxy = RZ_ScrProxy_t{owner, browserLibApi, listenerApi, dialogApi, wtaiApi, appApi, errorFn, 0};
    g_last = proxy;
    scr_proxy_standin_calls().push_back("init");
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_RunScript(RZ_ScrProxy_t* proxy, const RZ_Ucs2* url, const RZ_Ucs2* query,
                                  const RZ_Ucs2* referer, RZ_Uint8* content, RZ_Uint32 length, RZ_Uint16 charset) {
    if (!proxy || !url || !content || !referer) return RZ_STAT_BAD_INPUT_PARAM;
    // A refused run, like one with a bad parameter, leaves the content with the caller; only an
    // accepted run frees it.
    if (Running(proxy)) {
        scr_proxy_standin_calls().push_back("run refused");
        return 163;
    }
    // The content is copied before it is freed below. Text gives an empty string for a null query
    // and for an empty one, so hasQuery tells them apart.
    scr_proxy_standin_runs().push_back(
        {proxy, Text(url), Text(query), Text(referer), query != nullptr,
         std::vector<std::uint8_t>(content, content + length), charset});
    RZ_Mem_Free(content);
    // Set before the listener is called: a run requested from its started entry is refused with
    // 163, and an abort from there takes effect.
    proxy->state = 1;
    scr_proxy_standin_calls().push_back("run");
    const RZ_WmlScript_ScrListenerApi_t* listener = Listener(proxy);
    return listener->started ? listener->started(proxy->owner, reinterpret_cast<RZ_Word>(url)) : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_AbortScript(RZ_ScrProxy_t* proxy) {
    if (!proxy) return RZ_STAT_BAD_INPUT_PARAM;
    if (proxy->state == 1 || proxy->state == 2) {
        proxy->state = 4;
        scr_proxy_standin_calls().push_back("abort");
    } else {
        scr_proxy_standin_calls().push_back("abort idle");
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_IsRunning(RZ_ScrProxy_t* proxy, RZ_Bool* running) {
    if (!proxy) return RZ_STAT_BAD_INPUT_PARAM;
    *running = Running(proxy);
    return RZ_STAT_SUCCESS;
}

void RZ_ScrProxy_Delete(RZ_ScrProxy_t* proxy) {
    if (!proxy) return;
    // Keeps the test from getting a freed record; deleting an older proxy leaves the last one in
    // place.
    if (proxy == g_last) g_last = nullptr;
    scr_proxy_standin_calls().push_back("delete");
    RZ_Mem_Free(proxy);
}

RZ_Status_t RZ_ScrProxy_FinishForTest(RZ_ScrProxy_t* proxy, RZ_Word status, RZ_Word result) {
    // State 4 is turned away too, with success and no finished call, so an aborted proxy goes on
    // refusing runs until its state is reset, as RZ_ScrProxy_Init does.
    if (!proxy || (proxy->state != 1 && proxy->state != 2)) return RZ_STAT_SUCCESS;
    // State 3 no longer counts as running, so the listener may start the next run from its
    // finished entry.
    proxy->state = 3;
    const RZ_WmlScript_ScrListenerApi_t* listener = Listener(proxy);
    return listener->finished ? listener->finished(proxy->owner, status, result) : RZ_STAT_SUCCESS;
}
