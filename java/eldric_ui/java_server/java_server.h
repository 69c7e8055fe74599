// The Java server (object 0x52, resource 0xE1) in the Java task: the Java
// applications start a MIDlet suite through it, drive it (display ready,
// keys, foreground and background, destroy, stop) and get its state; the
// natives of the Java APIs send requests to other phone servers through it
// while their Java thread waits. Messages are big-endian; every handler
// runs in the Java task between the VM's slices.
#pragma once

#include <cstddef>
#include <cstdint>

#include "java_api_ops.h"

constexpr std::uint8_t JAVA_SERVER_RESOURCE = 0xE1;
constexpr std::uint16_t JAVA_SERVER_OBJECT = 0x52;
constexpr int JAVA_SERVER_MAX_IND_SUBSCRIPTIONS = 10;
// The version reply's banner: 20 characters and a zero.
constexpr const char JAVA_SERVER_BANNER[] = "Java server R740 1.0";
static_assert(sizeof(JAVA_SERVER_BANNER) == 21);

enum java_server_msg : std::uint8_t {
    JAVA_SERVER_START_REQ = 0x01,
    JAVA_SERVER_MIDLET_START_REQ = 0x02,
    JAVA_SERVER_DESTROY_REQ = 0x03,
    JAVA_SERVER_SYSTEM_EVENT_REQ = 0x04,
    JAVA_SERVER_KEY_PRESS_REQ = 0x05,
    JAVA_SERVER_KEY_REPEAT_REQ = 0x06,
    JAVA_SERVER_KEY_RELEASE_REQ = 0x07,
    JAVA_SERVER_BACKGROUND_REQ = 0x08,
    JAVA_SERVER_FOREGROUND_REQ = 0x09,
    JAVA_SERVER_STOP_REQ = 0x0A,
    JAVA_SERVER_START_RESP = 0x81,
    JAVA_SERVER_MIDLET_START_RESP = 0x82,
    JAVA_SERVER_DESTROY_RESP = 0x83,
    JAVA_SERVER_STATE_IND = 0xA1,
    JAVA_SERVER_SOFT_LABEL_IND = 0xA2,
    JAVA_SERVER_LAYOUT_IND = 0xA3,
    JAVA_SERVER_STATUS_ZONE_IND = 0xA4,
    JAVA_SERVER_INDICATOR_IND = 0xA5,
    JAVA_SERVER_SCROLL_NUMBER_IND = 0xA6,
    JAVA_SERVER_COMMON = 0xF0,
};

// JavaApiCallback: the request machinery's callback (java_api_ops.h).

// A pending entry (one phone memory block each).
struct JavaPending {
    JavaPending* prev;
    JavaPending* next;
    JavaApiCallback callback;
    void* context;
    std::uint16_t app;
    std::uint32_t resource;
    std::uint8_t kind;  // 0 request, 1 state waiter, 2 indication subscription
    std::uint8_t tid;
    std::uint8_t flag;  // keep flag, or the indication's message id
};

// The start-table entry's create function.
void java_server_create(std::uint16_t object);
void* java_server_object_get();
// The server object outside any comm manager, for the fuzz target: its
// answers go to the sender proxy each message names, and it sends no
// indication (none arises from a request alone).
void* java_server_detached_create();

// ---- The natives' request machinery ----
bool java_api_request_send(JavaApiCallback callback, void* context, int keep, std::uint8_t resource,
                           std::uint8_t* message);
// Whether a waiter was added; the state code in `state`.
bool java_api_state_wait(JavaApiCallback callback, void* context, int* state);
bool java_api_ind_subscribe(JavaApiCallback callback, void* context, std::uint8_t resource, std::uint8_t id);
void java_api_pending_remove_by_resource(std::uint32_t resource);
JavaPending* java_api_pending_find_by_resource(void* server, std::uint32_t resource);
int java_api_pending_add(int kind, JavaApiCallback callback, void* context, std::uint32_t resource, std::uint8_t flag);
void java_api_pending_unlink(void* server, JavaPending* entry);
void java_api_pending_clear_all();
bool java_server_ind_subscribe(std::uint8_t resource, std::uint8_t id);
void java_server_state_notify(int state);
bool java_server_notify(std::uint16_t app, int type, void* record);
std::uint8_t java_api_service_setting_get();
bool java_api_suite_flag_get();
bool java_api_engine_setting_get(int index, std::uint8_t* out);

// ---- Test view ----
// The state code the server would report now.
int java_server_state_code();
std::size_t java_api_pending_count();
