// The browser's active settings set made a packet data (GPRS) set in the
// settings store, for the tests that load over the network.
#pragma once

#include <cstdint>
#include <cstring>

#include "wapsett_store.h"

namespace netphone {

// The active set of type 0 made a GPRS set with the access point
// "internet", through the proxy at host:port when a host is given, else
// without one. False when the store refused a step.
inline bool StorePacketSet(const char* proxyHost = nullptr, std::uint16_t proxyPort = 0) {
    constexpr std::uint8_t kSet = 2;
    if (WapSett_SetActiveSet(WAPSETT_TYPE_BROWSER, kSet) != 0 ||
        WapSett_WriteSetState(WAPSETT_TYPE_BROWSER, kSet, WAPSETT_BEARER_GPRS) != 0)
        return false;
    std::uint8_t* field = nullptr;
    if (WapSett_ReadSetField(WAPSETT_TYPE_BROWSER, kSet, WAPSETT_BEARER_GPRS, &field) != 0) return false;
    WapGprsRecord gprs;
    std::memcpy(&gprs, field, sizeof gprs);
    WapSett_Free(field);
    if (WapSett_WriteString(gprs.accessPoint, "internet", WAPSETT_MAX_GPRS_ACCESS_POINT) != 0) return false;
    WapSettingSet* set = nullptr;
    if (WapSett_ReadSet(WAPSETT_TYPE_BROWSER, kSet, &set) != 0) return false;
    set->noProxy = proxyHost ? 0 : 1;
    set->proxies[0].port = proxyPort;
    if (WapSett_WriteString(set->proxies[0].address, proxyHost ? proxyHost : "", WAPSETT_MAX_PROXY_ADDRESS) != 0) {
        WapSett_Free(set);
        return false;
    }
    return WapSett_WriteSet(WAPSETT_TYPE_BROWSER, kSet, set) == 0;
}

}  // namespace netphone
