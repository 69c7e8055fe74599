// The YBUS medium (media 0x1E): link messages cut into numbered frames of
// at most 120 data bytes, sent one at a time with acknowledgement and
// retransmission, received frames acknowledged and joined again, and the
// media-control requests of the medium. All of it runs in YBUS_TASK.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "zn.h"

constexpr std::uint8_t YBUS_TX_ACK_TIMER = 2;
constexpr std::uint8_t YBUS_SLEEP_TIMER = 3;
constexpr std::uint8_t YBUS_STUCK_TIMER = 4;
constexpr std::uint8_t YBUS_DEACTIVATE_TIMER = 5;
constexpr std::uint32_t YBUS_SLEEP_FORBID = 0x20;  // this medium's bit of the sleep-forbid set
// Local message of the medium itself: a list drained during deactivation.
constexpr SimWord YBUS_MSG_DRAINED = 0x10EE;  // YBUS_LOCAL_BASE + 0xEE
// The most frames one message may take (the frames-to-go byte).
constexpr unsigned YBUS_MAX_FRAMES = 255;

extern const zn_media_module ybus_media_module;

std::uint8_t ybus_media_send(std::uint8_t* message);
void ybus_media_init();
bool ybus_media_ready();
void ybus_media_hook_b();
// One message of YBUS_TASK's queue (a timer expiry, a local message, a
// received frame, a message to send or a media-control request).
void ybus_task_msg(SimWord word);
void ybus_task();

// A frame as a node of the transmit or receive list.
struct ybus_node {
    ybus_node* next;
    std::uint8_t* data;
};

// Test hooks.
struct ybus_media_state {
    bool active;
    bool deactivating;
    unsigned tx_frames;
    unsigned rx_frames;
    std::uint8_t loop_back;
    std::uint8_t speed_code;  // stored speed code waiting for its acknowledgement
};
ybus_media_state ybus_media_state_get();
