// The phonebook server's routing table and subscriptions.
//
// Every key of resource 0x03 the server takes, with the handler class
// (kinds 0 and 1) or plain function (kind 2) that serves it; a key without
// an entry is answered by the server base's default handling.
#include "pb_requests.h"
#include "pb_server.h"

namespace {

// Each row ties a 16-bit message key to the code that serves it, and the kind beside it says
// whether the pointer is a handler class or a plain function. Protocol requests get their key from
// `Key`, for example 0x03 and 0x11 give 0x0311, while outside indications use full keys from the
// header. The route table is published together with the server's resource and object number. A
// separate key list names the indications to subscribe to, and each of them also has a row in the
// routes.
constexpr std::uint16_t Key(std::uint8_t id) { return static_cast<std::uint16_t>(PB_RESOURCE << 8 | id); }

// Gives handler classes the same untyped pointer column that plain functions use, so one row type
// fits both.
constexpr const void* Class(const OocClass& cls) { return &cls; }

// The kind must match the pointer: SBC_ROUTE_FUNCTION goes with a function cast and the other two
// kinds with a class, since the pointer itself no longer carries its type. The row with key 0 ends
// the table, so new rows go above it.
const PbReqRoute kRoutes[] = {
    {Class(PbHandlerInit_Class), Key(PB_INIT_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerRead_Class), Key(PB_READ_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerWrite_Class), Key(PB_WRITE_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerErase_Class), Key(PB_ERASE_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerMemStat_Class), Key(PB_MEMORY_STATUS_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerResetCallCtrs_Class), Key(PB_RESET_CALL_COUNTERS_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerFieldRead_Class), Key(PB_FIELD_READ_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerFieldWrite_Class), Key(PB_FIELD_WRITE_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerFieldErase_Class), Key(PB_FIELD_ERASE_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerFactorySet_Class), Key(PB_FACTORY_SET_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerLocationCheck_Class), Key(PB_LOCATION_CHECK_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerEmptyLocation_Class), Key(PB_EMPTY_LOCATION_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerDefaultNumberSet_Class), Key(PB_DEFAULT_NUMBER_SET_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerSetRecoveryState_Class), Key(PB_RECOVERY_STATE_SET_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerPropertySet_Class), Key(PB_PROPERTY_SET_REQ), SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerRecoverMemory_Class), Key(PB_RECOVER_MEMORY_REQ), SBC_ROUTE_PERSISTENT, 0},
    {reinterpret_cast<const void*>(pb_list_memories), Key(PB_LIST_MEMORIES_REQ), SBC_ROUTE_FUNCTION, 0},
    {Class(PbHandlerMemoryRelease_Class), Key(PB_MEMORY_RELEASE_REQ), SBC_ROUTE_PERSISTENT, 0},
    {Class(PbHandlerMemoryReserve_Class), Key(PB_MEMORY_RESERVE_REQ), SBC_ROUTE_PERSISTENT, 0},
    {reinterpret_cast<const void*>(pb_property_get), Key(PB_PROPERTY_GET_REQ), SBC_ROUTE_FUNCTION, 0},
    {reinterpret_cast<const void*>(pb_field_info), Key(PB_FIELD_INFO_REQ), SBC_ROUTE_FUNCTION, 0},
    {Class(PbHandlerMemoryReleaseTimer_Class), Key(PB_RESERVE_TIMER_REQ), SBC_ROUTE_PERSISTENT, 0},
    {Class(PbHandlerFactorySet_Class), PB_KEY_FACTORY_IND, SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerPropertySet_Class), PB_KEY_SETTING_IND, SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerSecurityLevel_Class), PB_KEY_SECURITY_IND, SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerSecurityLevel_Class), PB_KEY_SECURITY_RESP, SBC_ROUTE_PER_REQUEST, 0},
    {Class(PbHandlerSimInd_Class), PB_KEY_SIM_FILE_IND, SBC_ROUTE_PERSISTENT, 0},
    {Class(PbHandlerSimInd_Class), PB_KEY_SIM_CHANGED_IND, SBC_ROUTE_PERSISTENT, 0},
    {nullptr, 0, 0, 0},
};

// The keys stand between the leading 0xFFFF and the closing 0. PB_KEY_SECURITY_RESP is routed but
// not listed here, because it arrives as the answer to the query InitRun sends and not as a
// subscribed indication.
const std::uint16_t kSubscribed[] = {0xFFFF,
                                     PB_KEY_SIM_FILE_IND,
                                     PB_KEY_SIM_CHANGED_IND,
                                     PB_KEY_SECURITY_IND,
                                     PB_KEY_SETTING_IND,
                                     PB_KEY_FACTORY_IND,
                                     0};

}  // namespace

const SbcRouteTable pb_server_route_table = {{0, 0, 0, 0, 0, 0, PB_RESOURCE, PB_SERVER_OBJECT}, kRoutes};
// A null-terminated list of key lists; here it holds one.
const std::uint16_t* const pb_server_subscriptions[] = {kSubscribed, nullptr};
