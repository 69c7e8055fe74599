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

// Entry kinds and message types of a registration.
constexpr std::uint8_t SMS_SRV_PORT_KIND_CODE = 0;        // by message code
constexpr std::uint8_t SMS_SRV_PORT_KIND_ORIGINATOR = 4;  // by originator address
constexpr std::uint8_t SMS_SRV_PORT_TYPE_DELIVER = 0, SMS_SRV_PORT_TYPE_REPORT = 1, SMS_SRV_PORT_TYPE_OTHER = 4,
                       SMS_SRV_PORT_TYPE_ANY = 6;
// How a receiver was found.
constexpr std::uint8_t SMS_SRV_FOUND_BY_RESOURCE = 1, SMS_SRV_FOUND_BY_REGISTRATION = 2;

// The tests of sms_srv_port_test: SIM data download (resource 0x09) and
// application port addressing (resource 0x26).
constexpr std::uint8_t SMS_SRV_PORT_TEST_DOWNLOAD = 0, SMS_SRV_PORT_TEST_PORTS = 1;

// A received TPDU of `length` bytes: the resource of the receiver that its
// form names for the test `mode` (9 a SIM data download, 38 a message to an
// application port), else 0. Reads only within `length`.
std::uint8_t sms_srv_port_test(std::size_t length, const std::uint8_t* tpdu, std::uint8_t mode);
// Whether 7-bit user data (`udl` septets, `size` bytes held, a header first
// when `udhi`) start with the smart messaging text header "//SCK" (2 or 10
// hexadecimal digits) or "//SCKL" (4 or 14), then a space. False for an
// octet coding or a header that does not fit.
bool sms_srv_sck_header_parse(std::uint8_t dcs, std::uint8_t udl, bool udhi, const std::uint8_t* user_data,
                              std::size_t size);
// The message code of a TP-DCS (8 plain text, 3 class 2, 9, 10 waiting
// indications, 2 class 1, 7 8-bit data, 0 class 0, 1 class 3, 11 other).
std::uint8_t sms_srv_port_message_code(std::uint8_t dcs);
// Code matching of a by-code entry (`entry_code`, `entry_type`) for a code
// and type.
bool sms_srv_port_code_match(std::uint8_t entry_code, std::uint8_t entry_type, std::uint8_t code, std::uint8_t type);
// Address matching of a registered address `r` (`r_size` bytes, TP form)
// against an originator address `o` (`o_size` bytes, TP form).
bool sms_srv_port_address_match(const std::uint8_t* r, std::size_t r_size, const std::uint8_t* o, std::size_t o_size);
// The receiver of a received message with a reference held (given back
// with sms_srv_proxy_release), and how it was found; null for none.
void* sms_srv_port_find(SMS_Server* server, const SmsSrvRx* rx, std::uint8_t* found);

void sms_srv_ports_reset(SMS_Server* server);
std::int16_t sms_srv_ports_request(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input);
// The routing record for a received message: null when no receiver takes
// it; a record without a message when the receiver was found but takes
// nothing (the caller releases it).
SmsSrvRouting* sms_srv_port_route(SMS_Server* server, const SmsSrvRx* rx);
// Removes every registration of the receiver with this link address.
void sms_srv_ports_remove(SMS_Server* server, std::uint32_t address);
void sms_srv_ports_free(SMS_Server* server);
