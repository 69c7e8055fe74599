// The IrLAP frame codec: builds the frames the link state machine asks for,
// classifies received frames into its event codes, keeps both stations'
// negotiation parameters, the discovery log, the transmit gate and the
// queue of frames waiting for acknowledgement.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint16_t IRLAP_FRAME_MAX = 514;
// The memory block of one frame record.
constexpr std::size_t IRLAP_FRAME_BLOCK = 524;

// The unit handed to the HAL.
struct irda_frame {
    std::uint8_t kind;
    std::uint8_t bofs;   // BOFs to send: extra BOFs + 1
    std::uint8_t start;  // offset of the frame's first byte in data (0)
    std::uint16_t length;
    std::uint8_t data[IRLAP_FRAME_MAX];
};
static_assert(sizeof(irda_frame) <= IRLAP_FRAME_BLOCK);

// Frame kinds of irlap_frame_build; 13 and 14 carry LM-PDUs and go through
// the transmit queue.
enum irlap_kind : std::uint8_t {
    IRLAP_XID_CMD = 1,
    IRLAP_XID_RSP = 2,
    IRLAP_XID_FINAL = 3,
    IRLAP_RR_CMD = 4,
    IRLAP_RR_RSP = 5,
    IRLAP_RNR_CMD = 6,
    IRLAP_RNR_RSP = 7,
    IRLAP_DISC_CMD = 8,
    IRLAP_SNRM_CMD = 9,
    IRLAP_UA_PARAMS = 10,
    IRLAP_UA_RSP = 11,
    IRLAP_RD_RSP = 12,
    IRLAP_LM_FRAME = 13,
    IRLAP_LM_SECONDARY = 14,
    IRLAP_TEST_RSP = 15,
    IRLAP_TEST_RSP_CONN = 16,
    IRLAP_TEST_CMD = 17,
};

// Event codes of irlap_frame_classify (0: ignored).
enum irlap_code : std::uint16_t {
    IRLAP_C_NONE = 0,
    IRLAP_C_RR_CMD = 1,
    IRLAP_C_RR_RSP = 2,
    IRLAP_C_RNR_CMD = 3,
    IRLAP_C_RNR_RSP = 4,
    IRLAP_C_REJ_CMD = 5,
    IRLAP_C_REJ_RSP = 6,
    IRLAP_C_SREJ_CMD = 7,
    IRLAP_C_SREJ_RSP = 8,
    IRLAP_C_XID_CMD = 11,
    IRLAP_C_XID_RSP = 12,
    IRLAP_C_XID_FINAL = 13,
    IRLAP_C_UA = 14,
    IRLAP_C_SNRM = 15,
    IRLAP_C_SNRM_CONN = 16,
    IRLAP_C_RNRM = 17,
    IRLAP_C_DISC = 18,
    IRLAP_C_RD = 19,
    IRLAP_C_DM = 20,
    IRLAP_C_UI_CMD = 21,
    IRLAP_C_UI_RSP = 22,
    IRLAP_C_FRMR = 23,
    IRLAP_C_TEST_CMD = 24,
    IRLAP_C_TEST_RSP = 25,
    IRLAP_C_TEST_CONN = 26,
    IRLAP_C_U_CMD = 27,
    IRLAP_C_U_RSP = 28,
    IRLAP_C_I_CMD = 29,
    IRLAP_C_I_RSP = 30,
    IRLAP_C_FFFF = 31,
};

// Station roles.
constexpr std::uint8_t IRLAP_ROLE_NONE = 0;
constexpr std::uint8_t IRLAP_ROLE_PRIMARY = 1;
constexpr std::uint8_t IRLAP_ROLE_SECONDARY = 2;

// The link record (one link).
struct irlap_link_record {
    std::uint8_t conn_address;  // 7-bit address << 1, C/R bit clear
    std::uint8_t nr, ns;        // received N(R), N(S)
    std::uint8_t vr, vs;        // V(R), V(S)
    std::uint16_t retry_limit;
    std::uint16_t disconnect_count;
    std::uint8_t outstanding;  // an information frame waits for acknowledgement
    std::uint8_t state_bytes[2];
    std::uint8_t role;
};
extern irlap_link_record irlap_link;

// IrLAP negotiation parameters (one bit per value, as on the air).
struct irlap_params {
    std::uint16_t baud;
    std::uint8_t max_turnaround;
    std::uint8_t data_size;
    std::uint8_t window;
    std::uint8_t add_bofs;
    std::uint8_t min_turnaround;
    std::uint8_t disconnect_threshold;
};

// The negotiated values and what is derived from them.
struct irlap_negotiated {
    irlap_params p;
    std::uint8_t bof_count;
    std::uint16_t poll_ticks;
    std::uint16_t turnaround_ticks;
    std::uint16_t disconnect_ticks;
    std::uint16_t max_info;  // data-size bit << 6
    std::uint8_t slot_code;  // discovery slot-count code
};
extern irlap_negotiated irlap_neg;

// The own station's constant parameters.
extern const irlap_params irlap_own_params;

// The largest discovery information of a received frame.
constexpr std::size_t IRLAP_DISC_INFO_MAX = 512;

// What the classifier leaves for the state machine.
struct irlap_rx_record {
    std::uint8_t received;  // set by every classification
    std::uint8_t cr;        // C/R bit
    std::uint8_t control_low;
    std::uint8_t pf;
    std::uint8_t s_type;  // S-frame type
    std::uint32_t peer_address;
    std::uint32_t dest_address;
    std::uint8_t disc_flags;
    std::uint8_t slot;
    std::uint16_t hints;
    std::uint8_t disc_info[IRLAP_DISC_INFO_MAX + 1];  // zero-terminated
    std::uint16_t disc_info_length;
    std::uint8_t proposed_conn;  // of a received SNRM, bit 0 clear
    const std::uint8_t* info;    // information of an I or UI frame
    std::uint16_t info_length;
    std::uint8_t* test_info;  // owned copy of a TEST frame's information
    std::uint16_t test_length;
    irlap_params peer;  // parameters of a received SNRM or UA
};
extern irlap_rx_record irlap_rx;

// Discovery log.
constexpr unsigned IRLAP_DISCOVERY_ENTRIES = 6;
struct irlap_discovery_entry {
    std::uint32_t address;
    std::uint16_t hints;
    std::uint8_t charset;
    char* nickname;  // owned phone memory, or null
};
extern irlap_discovery_entry irlap_discovery_log[IRLAP_DISCOVERY_ENTRIES];
extern std::uint8_t irlap_discovery_last;  // index written last, 0xFF when none

// Own and peer device addresses.
extern std::uint32_t irlap_own_address;
extern std::uint32_t irlap_peer_address;
// The discovery-log entry chosen for a connection (its nickname decides the
// SNRM's baud parameter), 0xFF when none.
extern std::uint8_t irlap_connect_entry;

// Counters.
struct irlap_counters {
    std::uint16_t test_sent;
    std::uint16_t test_answered;
    std::uint16_t test_missed;
    std::uint16_t test_responses_sent;
    std::uint16_t gate_dropped;
    std::uint16_t queue_refused;
};
extern irlap_counters irlap_count;

constexpr unsigned IRLAP_TXQ_SIZE = 20;

irda_frame* irlap_frame_alloc();
void irlap_frame_free(irda_frame* frame);
void irlap_frame_build(std::uint8_t kind);
std::uint16_t irlap_frame_classify(const std::uint8_t* frame, std::uint16_t length);
std::uint16_t irlap_params_parse(const std::uint8_t* bytes, std::uint16_t length);
void irlap_params_negotiate(const irlap_params* peer);
void irlap_params_apply();
void irlap_params_default();
void irlap_link_clear(irlap_link_record* link);
void irlap_device_address_new(std::uint32_t* address);
std::uint8_t irlap_slot_code(std::uint8_t slots);

void irlap_discovery_log_clear();
void irlap_discovery_log_store();
std::uint8_t irlap_discovery_log_check();

void irlap_txq_init();
std::uint8_t irlap_txq_put(irda_frame* frame);
irda_frame* irlap_txq_get();
irda_frame* irlap_txq_peek();
void irlap_txq_flush();
std::uint8_t irlap_txq_count();

void irlap_frame_transmit(irda_frame* frame);
// The frame held back at the gate, taken out (null when none).
irda_frame* irlap_waiting_frame_take();

void irlap_baud_mask_clear(std::uint16_t bits);
void irlap_baud_mask_set(std::uint16_t bits);

void irlap_test_counters_reset();
void irlap_test_sent_count();
void irlap_test_answered_count();
void irlap_test_missed_update();

// The last received hint bits (cleared by IrLMP's station on link down).
extern std::uint16_t irlap_last_hints;

// Set when our discovery asks the peers for new device addresses (XID
// discovery flag bit 2); the destination of our XID commands is then the
// peer address.
extern std::uint8_t irlap_new_address_flag;

// The link layer's random numbers (device addresses, answer slots,
// connection addresses, sense times); tests seed it.
std::uint32_t irlap_random();
void irlap_random_seed(std::uint32_t seed);
