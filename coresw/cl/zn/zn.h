// The link protocol: router, name service, device registry, indication
// subscriptions and media control. Messages are header pointers here (the
// 8-byte KMF header followed by the payload, in one phone memory block).
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "kmf_msg.h"

// Link result codes.
constexpr std::uint8_t ZN_OK = 0;
constexpr std::uint8_t ZN_FAIL_NO_MEMORY = 1;
constexpr std::uint8_t ZN_FAIL_ROUTER_OVERLOAD = 2;
constexpr std::uint8_t ZN_FAIL_QUEUE_FULL = 3;
constexpr std::uint8_t ZN_FAIL_NO_SERVER = 5;
constexpr std::uint8_t ZN_FAIL_NO_ROUTE = 6;
constexpr std::uint8_t ZN_FAIL_DEVICE = 8;
constexpr std::uint8_t ZN_FAIL_NO_MEDIA = 9;
constexpr std::uint8_t ZN_FAIL_REFUSED = 10;

constexpr std::uint8_t ZN_DEV_OWN = 0;
constexpr std::uint8_t ZN_DEV_BY_MEDIA = 0xFD;
constexpr std::uint8_t ZN_DEV_NO_ADDRESS = 0xFE;
constexpr std::uint8_t ZN_DEV_BROADCAST = 0xFF;
constexpr std::uint8_t ZN_DEV_PEER = 0x74;
constexpr std::uint8_t ZN_DEVICE_LIMIT = 0xA8;  // valid device bytes lie below
constexpr unsigned ZN_DEVICE_COUNT = 42;

constexpr std::uint8_t ZN_MEDIA_YBUS = 0x1E;
constexpr std::uint8_t ZN_MEDIA_IRDA = 0x14;
constexpr std::uint8_t ZN_MEDIA_MDI = 0x12;
constexpr std::uint8_t ZN_MEDIA_STI = 0x10;
constexpr std::uint8_t ZN_MEDIA_RS232 = 0x04;
constexpr std::uint8_t ZN_MEDIA_SOCKET = 0x1D;
constexpr std::uint8_t ZN_MEDIA_CONTROL_BYTE = 2;

constexpr std::uint8_t ZN_OBJ_ROUTER = 0;
constexpr std::uint8_t ZN_TASK_FUNCTION = 254;  // object served by a link-layer function
constexpr std::uint8_t ZN_TASK_NONE = 255;      // no route

constexpr std::uint8_t ZN_RES_COMMGR = 0x10;
constexpr std::uint8_t ZN_RES_DEVICE = 0xD0;
constexpr std::uint8_t ZN_RES_FUNCTION = 0xD1;
constexpr std::uint8_t ZN_RES_FUNCTION_REPLY = 0xD2;
constexpr std::uint8_t ZN_RES_DEVICE_LOST = 0xD4;
constexpr std::uint8_t ZN_MEDIA_CONTROL = 0xD7;
constexpr std::uint8_t ZN_RES_PIPE = 0xD9;
constexpr std::uint8_t ZN_RES_RESET = 0xDA;
constexpr std::uint8_t ZN_RES_NAME = 0xDB;
constexpr std::uint8_t ZN_RES_COMMON = 0xDC;
constexpr std::uint8_t ZN_MTC = 0x15;
// The sub-id (byte 10) of a common message that asks for the version reply.
constexpr std::uint8_t ZN_COMMON_VERSION = 2;
constexpr std::uint8_t OS_TASK_ID_ZN = 12;  // ZN_TASK

// OS semaphores of the link layer.
constexpr std::uint8_t ZN_DYNAMIC_DEVICE_RESOURCE = 12;
constexpr std::uint8_t ZN_NAMESERVICE_RESOURCE = 13;
constexpr std::uint8_t ZN_MCTRL_HW_RESOURCE = 15;
constexpr std::uint8_t ZN_EVENT_TABLE_RESOURCE = 16;

// ---- Media modules ----

constexpr std::uint8_t ZN_MM_IF_VER_1 = 1;
struct zn_media_module {
    std::uint8_t media_id;
    std::uint8_t if_version;
    void (*init)();
    std::uint8_t (*send)(std::uint8_t* message);  // 0: taken over
    bool (*ready)();
    void* reserved;
    void (*hook_a)();
    void (*hook_b)();
};
constexpr unsigned ZN_MEDIA_COUNT = 6;
// The media modules, in table order (YBUS, IrDA, MDI, STI, RS232, socket);
// a slot is null while its module is not part of the program.
extern const zn_media_module* zn_media_table[ZN_MEDIA_COUNT];
// Enters a media module of the program into the table (IrDA into its own
// slot); called at start-up before zn_init, which runs its init hook. A
// module of the same media replaces the earlier one.
void zn_media_register(const zn_media_module* module);

// ---- Router ----

void zn_init();
std::uint8_t zn_send(std::uint8_t* message);
std::uint8_t zn_send_checked(std::uint8_t* message);
std::uint8_t zn_router_route(std::uint8_t* message);
std::uint8_t zn_router_route_mode(std::uint8_t* message, int mode);
std::uint8_t zn_media_send(std::uint8_t* message, std::uint8_t media_id);
std::uint8_t zn_object_task(zn_address address);
bool zn_media_exists(std::uint8_t media_id);
// One entry of a function's routing table; the table has two, the unused
// ones with function 0xFF.
struct zn_routing_entry {
    std::uint8_t function;
    std::uint8_t device;
    std::uint8_t object;
    std::uint8_t reserved;
};
static_assert(sizeof(zn_routing_entry) == 4);
// A two-entry table in a memory block (no waiting; null when none is free);
// the caller frees it.
zn_routing_entry* zn_routing_table_get(std::uint8_t resource);
using zn_trace_hook = void (*)(std::uint8_t* message);
void zn_set_trace_hook(zn_trace_hook hook);
bool zn_media_all_ready();
void zn_media_hook_a_all();
void zn_media_hook_b_all();
void zn_task();

// Test seam: an object-to-task table of the caller's in place of the
// built-in one (null restores it).
void zn_object_table_use(const std::uint8_t* table, std::uint16_t size);
bool zn_resource_accepted(std::uint8_t resource);

// Power-off register steps: bit 0 reloads the system watchdog, bit 1 sets
// the energy-management shutdown field; the release switches the watchdog off.
void mtc_hw_shutdown_set(std::uint8_t flags);
void mtc_hw_control_release();

// ---- Name service ----

std::uint8_t zn_name_add(std::uint32_t name, std::uint8_t device, std::uint16_t object, std::uint8_t flags);
std::uint8_t zn_name_remove(std::uint32_t name);
zn_address zn_name_query(std::uint32_t name);
int zn_name_search(std::uint32_t name, std::uint32_t mask, std::uint8_t device, int after);
std::uint8_t zn_name_drop_device(std::uint8_t device);
std::uint8_t zn_name_service_msg(std::uint8_t* message);
void zn_name_init();

// ---- Device registry ----

void zn_device_init();
std::uint8_t zn_device_check_sender(std::uint8_t* message);
std::uint8_t zn_device_to_media(std::uint8_t* message);
bool zn_device_known(std::uint8_t device);
std::uint8_t zn_device_is_known(std::uint8_t device);
void zn_device_learn(std::uint8_t device, std::uint8_t media);
void zn_device_lost(std::uint8_t device, std::uint8_t media);
void zn_device_unreachable(std::uint8_t* message);
std::uint8_t zn_device_alloc(std::uint8_t media, std::uint8_t kind, std::uint8_t requested, std::uint16_t identifier);
void zn_device_msg(std::uint8_t* message);  // resource 0xD0 in ZN_TASK
void zn_reset_notify_send(std::uint8_t media, std::uint8_t device, std::uint8_t value);
// A device query to every device behind a medium, and this device's announce
// to the peer behind it; the result is the medium's send result.
std::uint8_t zn_device_query_send(std::uint8_t media);
std::uint8_t zn_device_announce_send(std::uint8_t media);
// The send operation of the medium that reaches a device, or null.
using zn_media_send_fn = std::uint8_t (*)(std::uint8_t* message);
zn_media_send_fn zn_device_send_fn(std::uint8_t device);

// ---- Indications ----

void zn_event_init();
void zn_event_subscribe(std::uint8_t resource, zn_address address);
void zn_event_subscribe_list(std::uint8_t count, const std::uint8_t* resources, zn_address address);
void zn_event_subscribe_mask(const std::uint32_t* bitmap, zn_address address);
void zn_event_unsubscribe(std::uint8_t resource, std::uint16_t value, std::uint16_t mask);
void zn_event_unsubscribe_mask(const std::uint32_t* bitmap, zn_address address);
void zn_event_unsubscribe_all(zn_address address);
void zn_event_unsubscribe_device(std::uint8_t device);
const std::uint16_t* zn_event_list(std::uint8_t resource);
std::uint8_t* zn_event_distribute(std::uint8_t* message, zn_address kept);
std::uint8_t zn_event_send(std::uint8_t* message);
std::uint8_t zn_commgr_msg(std::uint8_t* message);
std::uint8_t zn_common_version_reply(std::uint8_t* request);
std::uint8_t zn_commgr_version_reply(std::uint8_t* request);

// ---- Media control ----

std::uint8_t zn_mctrl_msg(std::uint8_t* message);
void zn_mctrl_init();
// A medium's answer to a media-control request, `size` bytes cleared: the
// request's media byte, its addresses swapped, resource 0xD7, the
// transaction id, message id `id` and the request's byte 10. Null when a
// block without waiting is not to be had.
std::uint8_t* zn_mctrl_response(const std::uint8_t* request, std::uint8_t id, unsigned size, bool wait);

// ---- Link pipes ----

constexpr unsigned ZN_PIPE_COUNT = 10;  // handles 0..9; each owns OS timer 56 + handle
void zn_pipe_table_init();
// The resource-0xD9 step of zn_send: pipe data is forwarded at once, other
// pipe messages go to ZN_TASK. ZN_OK when the message was taken over.
std::uint8_t zn_pipe_route(std::uint8_t* message);
// ZN_TASK's pipe work: a pipe message (freed afterwards) or a pipe timer's
// expiry word.
void zn_pipe_msg(SimWord word);
void zn_pipe_device_lost(std::uint8_t device);
// Test hooks: a pipe's state (0 free) and whether it forwards data 0x20.
std::uint8_t zn_pipe_state_for_test(std::uint8_t handle);
bool zn_pipe_enabled_for_test(std::uint8_t handle);
