// Port registrations (0x06) and the look-up of a received message's
// receiver: the SIM card (data download), the WDP server (port-addressed
// messages) or a registered client.
#pragma once

#include <cstddef>
#include <cstdint>

struct SMS_Server;
struct SmsSrvInput;
struct SmsSrvRx;
struct SmsSrvRouting;

struct SmsSrvPortContext {
    std::uint8_t operation, entry_kind, message_type, data_length;
    const std::uint8_t* data;  // inside the request
    std::uint8_t* list;        // the registration list
    std::uint16_t list_length;
    std::uint8_t tid;  // of the last registration request, also of every 0x08
};

void sms_srv_ports_reset(SMS_Server* server);
std::int16_t sms_srv_ports_request(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input);
// The routing record for a received message: null when no receiver takes
// it; a record without a message when the receiver was found but takes
// nothing (the caller releases it).
SmsSrvRouting* sms_srv_port_route(SMS_Server* server, const SmsSrvRx* rx);
// Removes every registration of the receiver with this link address.
void sms_srv_ports_remove(SMS_Server* server, std::uint32_t address);
void sms_srv_ports_free(SMS_Server* server);
