// The host push application (object 0x65 of the UI task): the phone-side
// entry for pushed content. It owns the OTA push handler, passes it the WSP
// server's push indications and the settings replies, and turns content the
// host pushes in (event 0x1B54) into the same push indications; a pushed MMS
// goes to the emulator's message store instead.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"

constexpr std::uint16_t OTA_PUSH_APP_OBJECT = 0x65;
// The host's push: the header record (an RZ_Buffer: {length, bytes}), the
// body (a memory block the application owns from here on) and its length.
constexpr std::uint16_t OTA_PUSH_APP_EVENT_HOST_PUSH = 0x1B54;
// The content type text that marks a pushed MMS, its terminator included
// in the header length.
constexpr char OTA_PUSH_MMS_TYPE[] = "application/vnd.wap.mms-message";
// Its well-known WSP code as a short integer (0x3E | 0x80).
constexpr std::uint8_t OTA_PUSH_MMS_TYPE_CODE = 0xBE;
// The longest header a push indication carries (its 16-bit length).
constexpr std::uint32_t OTA_PUSH_HEADER_MAX = 0xFFFF;

// "Ota Push Application": the ConnLayer part, the object settings replies
// go to, and the push handler.
struct OtaPushApplication {
    ConnLayer base;
    void* delegate;
    void* pushHandler;
};

extern const OocClass OtaPushApplication_Class;

// Creates the application, registers it as `object` without a resource and
// starts it at once (the push handler made, the host push subscribed), so
// that no push of the boot is lost; a second call leaves it as it is. The
// push handler's registrations of the push ports, made then, come back
// undeliverable when the WSP server's group has not started yet; the
// application's own group start (after that group) registers them again.
void OtaPushApp_Create(std::uint16_t object);
OtaPushApplication* OtaPushApp_Instance();
