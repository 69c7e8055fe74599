// The connection layer base class of every server and application, and the
// proxies that stand for objects of other tasks and devices.
#pragma once

#include <cstdint>

#include "ooc.h"

constexpr std::uint8_t COMMMGR_NOT_REGISTERED_INDEX = 0xFF;

// Connection-layer events.
constexpr std::uint16_t CL_SEND_REQUEST = 0xC007;
constexpr std::uint16_t CL_SEND_RESPONSE = 0xC008;
constexpr std::uint16_t CL_MESSAGE_IN = 0xC009;
constexpr std::uint16_t CL_DUPLICATE = 0xC00A;
constexpr std::uint16_t CL_RELEASE = 0xC00B;
constexpr std::uint16_t CL_IS_LOCAL = 0xC00E;
constexpr std::uint16_t CL_ADDRESS = 0xC00F;
constexpr std::uint16_t CL_LIFECYCLE = 0xC010;
constexpr std::uint16_t CL_SEND_WITH_RESOURCE = 0xC011;
constexpr std::uint16_t CL_START = 0xC012;
constexpr std::uint16_t CL_ACTIVATION_COMPLETE = 0xC013;
constexpr std::uint16_t CL_DEACTIVATE = 0xC014;
constexpr std::uint16_t CL_REMOTE_CREATED = 0xC015;
constexpr std::uint16_t CL_UNDELIVERABLE = 0xC016;
constexpr std::uint16_t CL_CLASS_DEFINED = 0xC017;

struct ConnLayer {
    const OocClass* cls;
    std::uint16_t object;
    std::uint8_t resource;
    std::uint8_t app_index;  // COMMMGR_NOT_REGISTERED_INDEX when not registered
};

struct CLProxy {
    const OocClass* cls;
    std::uint16_t object;  // 0 addresses the resource
    std::uint8_t resource;
    std::uint8_t media;
    std::uint8_t zolari_device;
};

extern const OocClass ConnLayer_Class;
extern const OocClass CLProxy_Class;
extern const OocClass CLProxyAuto_Class;
extern const OocClass CLProxyMenu_Class;
extern const OocClass CLProxyBitBucketHeap_Class;
extern const OocClass CLProxyBitBucket_Class;

// Fills a proxy in the caller's memory (auto proxies).
void CLProxy_Init(CLProxy* p, const OocClass* cls, std::uint16_t object, std::uint8_t resource, std::uint8_t media,
                  std::uint8_t device);
bool CL_IsProxy(const void* obj);
// Is-local and is-reachable queries of the class.
bool ConnLayer_IsLocal(void* obj);
bool ConnLayer_IsReachable(void* obj);
// The usual send forms.
inline OocWord ConnLayer_SendRequest(void* to, void* from, std::uint8_t* msg) {
    return ooc_send2(to, CL_SEND_REQUEST, ooc_ptr(from), ooc_ptr(msg));
}
inline OocWord ConnLayer_SendResponse(void* to, void* from, std::uint8_t* msg) {
    return ooc_send2(to, CL_SEND_RESPONSE, ooc_ptr(from), ooc_ptr(msg));
}
inline OocWord ConnLayer_SendWithResource(void* to, void* from, std::uint8_t resource, std::uint8_t* msg) {
    return ooc_send(to, CL_SEND_WITH_RESOURCE, ooc_ptr(from), resource, ooc_ptr(msg));
}
