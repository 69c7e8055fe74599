// A recording script server for tests of the script proxy's users: proxies
// initialised while it is installed send their runs and aborts to it instead
// of the script engine (the bytecode is copied and freed, as the engine
// takes it over). A run is answered by hand: Accept, then Finish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rz_wml_scrproxy.h"
#include "rzx_mem_ujx.h"

namespace spt {

struct Run {
    std::u16string url, query, referer;
    bool hasQuery;
    std::vector<std::uint8_t> content;
    RZ_Uint16 charset;
};

inline std::vector<Run>& runs() {
    static std::vector<Run> r;
    return r;
}
// "run" and "abort", in order.
inline std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

inline std::u16string Text(const RZ_Ucs2* text) {
    std::u16string out;
    for (; text && *text; ++text) out += static_cast<char16_t>(*text);
    return out;
}

inline RZ_Status_t RecordRun(const RZ_Ucs2* url, const RZ_Ucs2* query, const RZ_Ucs2* referer, RZ_Uint8* content,
                             RZ_Uint32 length, RZ_Uint16 charset) {
    runs().push_back({Text(url), Text(query), Text(referer), query != nullptr,
                      std::vector<std::uint8_t>(content, content + length), charset});
    RZ_Mem_Free(content);
    calls().push_back("run");
    return RZ_STAT_SUCCESS;
}
inline RZ_Status_t RecordAbort() {
    calls().push_back("abort");
    return RZ_STAT_SUCCESS;
}
inline const RZ_ScrProxy_SvrApi_t kRecordingServer = {RecordRun, RecordAbort};

// Installs the recording server for the fixture's life.
struct RecordingServer {
    RecordingServer() {
        runs().clear();
        calls().clear();
        RZ_ScrProxy_SetTestSvrApi(&kRecordingServer);
    }
    ~RecordingServer() { RZ_ScrProxy_SetTestSvrApi(nullptr); }
};

// The engine's answers: the run accepted, then the script's end.
inline RZ_Status_t Accept(RZ_ScrProxy_t* proxy) { return RZ_ScrProxy_RunResponse(proxy, RZ_STAT_SUCCESS); }
inline RZ_Status_t Finish(RZ_ScrProxy_t* proxy, RZ_Status_t status = RZ_STAT_SUCCESS, RZ_Word result = 0) {
    Accept(proxy);
    return RZ_ScrProxy_ScriptFinished(proxy, status, result);
}

}  // namespace spt
