// Requests of applications and servers to the link layer's media control
// service (resource 0xD7): a medium switched on or off for the requester,
// and the medium-specific requests. The answers come back as ordinary link
// messages with the key 0xD7xx (0xD704 activation, 0xD70B state
// indication).
//
// The link layer's own media control (its instances and channels) keeps
// its declarations in the link layer's header of the same name; this header
// includes them, so that a file that sees both folders gets both whichever
// it finds first.
#pragma once

#include <cstdint>

#include "../../../coresw/cl/zn/zn_mctrl.h"

// Message ids of the service.
constexpr std::uint8_t ZNS_MEDIA_ACTIVATE_REQ = 3;
constexpr std::uint8_t ZNS_MEDIA_ACTIVATE_RESP = 4;
constexpr std::uint8_t ZNS_MEDIA_DEACTIVATE_REQ = 5;
constexpr std::uint8_t ZNS_MEDIA_DEACTIVATE_RESP = 6;
constexpr std::uint8_t ZNS_MEDIA_REQ7 = 7;
constexpr std::uint8_t ZNS_MEDIA_IND = 11;
constexpr std::uint8_t ZNS_MEDIA_FORCE_ACTIVATE_REQ = 18;
constexpr std::uint8_t ZNS_MEDIA_FORCE_ACTIVATE_RESP = 19;

// Media states of ZNS_MEDIA_IND (the service itself reports 7 when a medium
// became active and 6 when it became inactive).
constexpr std::uint8_t ZN_MEDIA_IND_CONNECTING = 0;
constexpr std::uint8_t ZN_MEDIA_IND_CONNECTED = 1;
constexpr std::uint8_t ZN_MEDIA_IND_CONNECTION_QUALITY = 2;
constexpr std::uint8_t ZN_MEDIA_IND_DISCONNECTING = 3;
constexpr std::uint8_t ZN_MEDIA_IND_DISCONNECTED = 4;
constexpr std::uint8_t ZN_MEDIA_IND_MEDIA_SPECIFIC = 5;
constexpr std::uint8_t ZN_MEDIA_IND_INACTIVE = 6;
constexpr std::uint8_t ZN_MEDIA_IND_ACTIVE = 7;

// Activation statuses as callers read them: 0 done, 4 the medium is being
// switched; others (1, 2, 12) failures.
constexpr std::uint8_t ZN_MCTRL_OK = 0;
constexpr std::uint8_t ZN_MCTRL_BUSY = 4;

// A link message block of `size` bytes (header included) from `object` to
// the media control of `device`: header {0, device, own device | object
// bits 9..8, 0xD7, size - 6, 0, object bits 7..0}; the payload is cleared
// and left to the caller. Null when `size` has no room for the header.
std::uint8_t* zn_mctrl_msg_new(std::uint32_t size, std::uint16_t object, std::uint8_t device);

// The requests; `requester` is any framework object (its ConnLayer part
// names its object number). Each returns the link send result (0 sent);
// on a failure the link layer has freed the message.
// {transaction, 3, media, 0}
std::uint8_t zn_mctrl_activate(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device);
// {transaction, 5, media, 0}
std::uint8_t zn_mctrl_deactivate(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device);
// {transaction, 7, media, 0}; its answer 8 is routed back by the medium.
std::uint8_t zn_mctrl_request7(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device);
// {transaction, 18, media, device} to the media control of device 0.
std::uint8_t zn_mctrl_force_activate(void* requester, std::uint8_t transaction, std::uint8_t media,
                                     std::uint8_t device);

// Medium-specific requests 9, 24, 26 and 28 on a message (payload pointer)
// the caller made with CM_KMFMes_Alloc and whose payload from byte 3 on it
// filled: the header but its length and payload bytes 0 to 2 {transaction,
// id, media} are written, and the message is sent. A message without room
// for those three bytes is freed and refused (ZN_FAIL_REFUSED).
std::uint8_t zn_mctrl_send9(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device,
                            std::uint8_t* payload);
std::uint8_t zn_mctrl_send24(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device,
                             std::uint8_t* payload);
std::uint8_t zn_mctrl_send26(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device,
                             std::uint8_t* payload);
std::uint8_t zn_mctrl_send28(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device,
                             std::uint8_t* payload);
