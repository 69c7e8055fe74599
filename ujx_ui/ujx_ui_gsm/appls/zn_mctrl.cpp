/*
 * Turns each media control call into one link message and hands it to the link layer through
 * CM_ComMgr_ZnSend. The short requests build their own four-byte payload in Request, while the
 * medium-specific ones go through MediaSpecific, which completes a block that the caller has
 * allocated and filled. Both paths use Header for the addressing, so the object number is packed
 * in one place. The result of the send goes back to the caller unchanged.
 */
#include "zn_mctrl.h"

#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "zn.h"

namespace {

constexpr std::uint32_t kRequestSize = KMF_HEADER_SIZE + 4;

// A null requester is sent as object 0. Any other pointer is read as a ConnLayer, so that part
// must lie at the very start of the object.
std::uint16_t ObjectOf(const void* requester) {
    return requester ? static_cast<const ConnLayer*>(requester)->object : 0;
}

// Leaves the length field alone: MediaSpecific passes a block that already carries its length, and
// zn_mctrl_msg_new sets it afterwards. The object number is split, so 0x123 puts 1 into the low
// bits of the sender device and 0x23 into sender_obj; bits above bit 9 are dropped.
void Header(std::uint8_t* h, std::uint16_t object, std::uint8_t device) {
    zn_media_set(h, 0);
    zn_rdev_set(h, device);
    zn_sdev_set(h, static_cast<std::uint8_t>(ZN_DEV_OWN | ((object >> 8) & 3)));
    zn_resource_set(h, ZN_MEDIA_CONTROL);
    h[offsetof(KMF_HEADER, receiver_obj)] = 0;
    h[offsetof(KMF_HEADER, sender_obj)] = static_cast<std::uint8_t>(object);
}

std::uint8_t Request(void* requester, std::uint8_t transaction, std::uint8_t id, std::uint8_t media,
                     std::uint8_t header_device, std::uint8_t last) {
    std::uint8_t* h = zn_mctrl_msg_new(kRequestSize, ObjectOf(requester), header_device);
    if (!h) return ZN_FAIL_NO_MEMORY;
    std::uint8_t* p = h + KMF_HEADER_SIZE;
    p[0] = transaction;
    p[1] = id;
    p[2] = media;
    p[3] = last;
    return CM_ComMgr_ZnSend(h);
}

std::uint8_t MediaSpecific(void* requester, std::uint8_t transaction, std::uint8_t id, std::uint8_t media,
                           std::uint8_t device, std::uint8_t* payload) {
    // A null payload counts as a failed allocation, so a caller may pass on its allocation result
    // unchecked. After the call the payload no longer belongs to the caller, whatever the result.
    if (!payload) return ZN_FAIL_NO_MEMORY;
    std::uint8_t* h = payload - KMF_HEADER_SIZE;
    if (kmf_payload_available(payload) < 3) {
        std::fprintf(stderr, "mctrl: media request %u without room for its first bytes refused\n", id);
        CM_KMFMes_Free(payload);
        return ZN_FAIL_REFUSED;
    }
    Header(h, ObjectOf(requester), device);
    payload[0] = transaction;
    payload[1] = id;
    payload[2] = media;
    return CM_ComMgr_ZnSend(h);
}

}  // namespace

std::uint8_t* zn_mctrl_msg_new(std::uint32_t size, std::uint16_t object, std::uint8_t device) {
    if (size < KMF_HEADER_SIZE || size > 0xFFFF) return nullptr;
    std::uint8_t* h = kmf_block_alloc(size, true);
    if (!h) return nullptr;
    std::memset(h, 0, size);
    Header(h, object, device);
    zn_size_set(h, size);
    return h;
}

std::uint8_t zn_mctrl_activate(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device) {
    return Request(requester, transaction, ZNS_MEDIA_ACTIVATE_REQ, media, device, 0);
}

std::uint8_t zn_mctrl_deactivate(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device) {
    return Request(requester, transaction, ZNS_MEDIA_DEACTIVATE_REQ, media, device, 0);
}

std::uint8_t zn_mctrl_request7(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device) {
    return Request(requester, transaction, ZNS_MEDIA_REQ7, media, device, 0);
}

std::uint8_t zn_mctrl_force_activate(void* requester, std::uint8_t transaction, std::uint8_t media,
                                     std::uint8_t device) {
    // The message itself goes to the own device; the device to be switched travels as the last
    // payload byte, which the other short requests leave 0.
    return Request(requester, transaction, ZNS_MEDIA_FORCE_ACTIVATE_REQ, media, ZN_DEV_OWN, device);
}

std::uint8_t zn_mctrl_send9(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device,
                            std::uint8_t* payload) {
    return MediaSpecific(requester, transaction, 9, media, device, payload);
}
std::uint8_t zn_mctrl_send24(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device,
                             std::uint8_t* payload) {
    return MediaSpecific(requester, transaction, 24, media, device, payload);
}
std::uint8_t zn_mctrl_send26(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device,
                             std::uint8_t* payload) {
    return MediaSpecific(requester, transaction, 26, media, device, payload);
}
std::uint8_t zn_mctrl_send28(void* requester, std::uint8_t transaction, std::uint8_t media, std::uint8_t device,
                             std::uint8_t* payload) {
    return MediaSpecific(requester, transaction, 28, media, device, payload);
}
