// Stand-in for the terminal adapter's port objects as the serial medium
// meets them: the IrCOMM router gives one port for a pipe open (0x40) on
// object 2, the port keeps the medium's call-backs for tests, answers its
// flow settings with test values and records the events it is given
// (0xC01E to 0xC027). The parity operations are the real ones.
#pragma once

#include <cstdint>
#include <vector>

struct ta_port;

// The medium's call-backs, in the order ta_port_init takes them.
struct ta_port_callbacks {
    void (*data_send)(ta_port* port, const std::uint8_t* data, std::uint16_t count);
    void (*unused1)();
    void (*rx_reset)(ta_port* port);
    void (*line_params)(ta_port* port, std::uint8_t data_bits, std::uint8_t stop_bits, std::uint8_t speed,
                        std::uint8_t parity);
    void (*tx_suspend)(ta_port* port);
    void (*tx_resume)(ta_port* port);
    void (*char_send)(ta_port* port, std::uint8_t character);
    void (*pnp_id_send)(ta_port* port);
    void (*rx_mode)(ta_port* port, std::uint8_t type, std::uint8_t mode);
    void (*signal_100)(ta_port* port, std::uint8_t on);
    void (*signal_20)(ta_port* port, std::uint8_t on);
    void (*signal_80)(ta_port* port, std::uint8_t on);
    void (*signal_40)(ta_port* port, std::uint8_t on);
    void (*unused2)();
    void (*port_closed)(ta_port* port);
    std::uint8_t (*signal_b_get)(ta_port* port);
    std::uint32_t registration;
};

constexpr std::uint16_t TA_EVENT_DATA = 0xC01E;
constexpr std::uint16_t TA_EVENT_LINE_FORMAT = 0xC021;
constexpr std::uint16_t TA_EVENT_SIGNAL_B = 0xC022;
constexpr std::uint16_t TA_EVENT_THROTTLE = 0xC023;
constexpr std::uint16_t TA_EVENT_ID_SENT = 0xC024;
constexpr std::uint16_t TA_EVENT_SIGNAL_A = 0xC025;
constexpr std::uint16_t TA_EVENT_INIT = 0xC027;

// A pipe message for object 2: data for the open port (event 0xC01E, the
// result is null) or, for an open (0x40) without one, a new port. The
// message is taken in every case.
ta_port* ircomm_msg_route(std::uint8_t* message);
void ta_port_init(ta_port* port, const ta_port_callbacks* callbacks);
// Event 0xC01E with the data; the port takes the data block, whose link
// header room of 11 bytes lies in front of `data`.
void ta_port_data_ind(ta_port* port, std::uint8_t* data, std::uint16_t length);
void ta_port_ind_c021(ta_port* port, std::uint8_t data_bits, std::uint8_t stop_bits, std::uint8_t speed,
                      std::uint8_t parity);
void ta_port_ind_c022(ta_port* port, std::uint8_t on);
void ta_port_ind_c023(ta_port* port, std::uint8_t on);
void ta_port_ind_c024(ta_port* port);
void ta_port_ind_c025(ta_port* port, std::uint8_t on);
void ta_port_flow_get(ta_port* port, std::uint8_t* first, std::uint8_t* second);
void ta_port_parity_apply(std::uint8_t* data, std::uint16_t count, std::uint8_t stop_bits, std::uint8_t parity);
void ta_port_strip_parity(std::uint8_t* data, std::uint16_t count);

// Test side.
struct TaPortEvent {
    std::uint16_t event;
    std::uint32_t value;
    std::vector<std::uint8_t> data;  // 0xC01E only
};
std::vector<TaPortEvent> ta_port_standin_events();
void ta_port_standin_clear();
void ta_port_standin_flow_set(std::uint8_t first, std::uint8_t second);
// The port given out, or null; its call-backs once ta_port_init has run.
ta_port* ta_port_standin_port();
const ta_port_callbacks* ta_port_standin_callbacks();
// Forgets the port (a new open gets a new one).
void ta_port_standin_reset();
