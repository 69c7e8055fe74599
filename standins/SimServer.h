// Stand-in for the SIM server (object 0x32 of SIM_SERVER_TASK, resource 9)
// until the SIM card server is built. It learns the card's IMSI from the SIM
// link layer's stand-in, which reads EF IMSI at start, and then announces the
// card as ready (indication 0xEE with status 59). It answers request 29 with
// 0x1E; the network server's operator list (service 19: empty), name record
// (20) and SIM name (62: both unavailable) with 0x34; 0x3B with 0x3C; the
// home PLMN reads 0x19 and 0x2F with 0x1A {home PLMN at 4, 0 at 7}; and the
// service provider name read 0x13 with 0x14, status 0x50 (no name).
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t SIM_SERVER_OBJECT = 0x32;
constexpr std::uint8_t SIM_SERVER_RESOURCE = 9;
constexpr std::uint8_t SIM_SERVER_TASK_ID = 46;
constexpr std::uint8_t SIM_STATE_INIT_WAIT = 1;
constexpr std::uint8_t SIM_STATE_OK = 8;
constexpr std::uint8_t SIM_IND_CARD_STATUS = 0xEE;
constexpr std::uint8_t SIM_CARD_STATUS_READY = 59;

// Start-table create function.
void sim_server_standin_create(std::uint16_t object);

// The SIM server's state byte: 1 before the IMSI is read, 8 after (the card
// simulator reads it through the source the server names when made).
std::uint8_t sim_server_standin_state_byte();
// The home PLMN of the IMSI (MCC digits 1 to 3, MNC digits 4 to 6): 1, or 0
// while no IMSI is known.
int sim_imsi_home_plmn_get(std::uint8_t* plmn);
// 1 once the IMSI is read.
int sim_name_services_available();

// Request 29 (read the subscriber identity, byte 45): answered by 0x1E
// {status at offset 3, length at 4, identity from 5} with what the test set
// ({transaction, 0x1E, 0, 0} until then). The requests' payloads are kept.
void sim_server_standin_identity_set(std::uint8_t status, const std::uint8_t* identity, std::uint8_t length);
std::vector<std::vector<std::uint8_t>> sim_server_standin_identity_requests();
// While held, the requests are kept but not answered.
void sim_server_standin_identity_hold(bool hold);
void sim_server_standin_identity_reset();

// The link layer's stand-in hands the 9 bytes of EF IMSI to the server's
// task (from any phone task): the server takes them in its own task.
void sim_server_standin_imsi_post(const std::uint8_t* ef_imsi);
// The EF IMSI bytes taken; false while none.
bool sim_server_standin_imsi(std::uint8_t* ef_imsi);
