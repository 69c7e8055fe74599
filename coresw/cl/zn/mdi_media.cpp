/*
 * Carries link messages between the router and the DSP through two mailboxes. Outgoing messages
 * queue up for MDI_SEND_TASK, which writes one at a time; a message that finds no room waits for
 * the read interrupt's notice. Incoming words raise the data interrupt, which releases a
 * semaphore, and MDI_RCV_TASK then gathers them into messages for the router. The read and data
 * handlers switch their own source off, and the task side switches it on again. The watchdog check
 * uses the count of receive rounds to tell whether the DSP still talks.
 */
#include "mdi_media.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "mon_trace.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_board.h"
#include "hw_irq.h"
#include "hw_mdi.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_fiqueue.h"
#include "os_mem.h"
#include "simulation.h"

namespace {

constexpr std::uint8_t kMedia = ZN_MEDIA_MDI;
constexpr std::uint8_t kReasonFatal = 13;
constexpr std::uint8_t kReasonDspDead = 9;

// The notice: media byte 2, resource 0xD7, message id 17.
constexpr std::uint8_t kReadNotice[10] = {ZN_MEDIA_CONTROL_BYTE, 0, 0, ZN_MEDIA_CONTROL, 4, 0, 0, 0, 0, 17};

// State of the one message being written. writes counts mailbox writes since the last notice,
// across messages; current is null while no message is held.
struct Sender {
    bool sending = false;
    bool new_msg = false;
    std::uint16_t msg_words = 0;
    std::uint16_t words_left = 0;
    std::uint16_t writes = 0;
    std::uint8_t* current = nullptr;
    unsigned bytes = 0;  // of the current message (its length field turns big-endian)
};
Sender tx;

// message is non-null exactly while partial is set. position plus expected gives the size of the
// whole message in words.
struct Receiver {
    bool partial = false;
    std::uint16_t expected = 0;
    std::uint16_t position = 0;  // words written into the message so far
    std::uint8_t* message = nullptr;
};
Receiver rx;

// Touched by MDI_RCV_TASK and the monitor's check.
std::atomic<std::uint16_t> g_rounds{0};
std::atomic<std::uint16_t> g_strikes{0};

const hw_mdi_api* Api() { return hw_mdi_api_get(); }

[[noreturn]] void Fatal(const char* text) {
    host::assert_report(text, __FILE__, __LINE__);
    hw_reset_generate(kReasonFatal);
}

void SendStep() {
    std::uint8_t* m = tx.current;
    const unsigned bytes = tx.bytes;
    if (!tx.sending) {
        // The length is read before bytes 4 and 5 take its big-endian form. tx.sending stays true
        // while a message waits for room, so a retry does not turn the field again.
        const std::uint16_t length = zn_length(m);
        m[4] = static_cast<std::uint8_t>(length >> 8);
        m[5] = static_cast<std::uint8_t>(length);
        if (zn_resource(m) != 0) mon_trace_data_send(bytes, MDI_TRACE_TO_DSP, m);
    }
    // The longest length that fits is 492, as (492 + 7) / 2 = 249; a length of 493 gives 250 words
    // and ends in a reset.
    if (tx.new_msg && tx.msg_words > MDI_MAX_MSG_WORDS) Fatal("message too big for the mailbox buffer");
    const std::uint16_t needed = tx.new_msg ? tx.msg_words : 3;
    const std::uint16_t free_words = hw_mdi_m2d_free_get(Api());
    if (free_words >= needed) {
        const std::uint16_t n = std::min(free_words, tx.words_left);
        const unsigned from = (tx.msg_words - tx.words_left) * 2u;
        std::uint16_t words[MDI_MAX_MSG_WORDS] = {};
        // The array starts zeroed, so an odd length gets a zero pad byte, and a block shorter than
        // its length field claims is filled up with zeros instead of being read past its end.
        std::memcpy(words, m + from, std::min<unsigned>(n * 2u, bytes - from));
        hw_mdi_m2d_write(Api(), words, n);
        ++tx.writes;
        tx.words_left = static_cast<std::uint16_t>(tx.words_left - n);
        hw_irq_clear(HW_MDI_READ_IRQ_SOURCE);
        hw_irq_enable(HW_MDI_READ_IRQ_SOURCE);
    }
    tx.sending = true;
    if (tx.words_left == 0) {
        tx.sending = false;
        kmf_block_free(m);
        tx.current = nullptr;
    }
}

void Respond(const std::uint8_t* r, std::uint8_t id) {
    std::uint8_t* m = zn_mctrl_response(r, id, 13, false);
    if (m && zn_send(m) != ZN_OK) kmf_block_free(m);
}

void Start() {
    tx = {};
    g_rounds.store(0);
    g_strikes.store(0);
    rx = {};
    // State is cleared and handlers are registered before hw_mdi_init, so an interrupt that
    // follows it finds both ready.
    hw_irq_handler_register(HW_MDI_READ_IRQ_SLOT, mdi_read_isr, HW_MDI_READ_IRQ_SOURCE);
    hw_irq_handler_register(HW_MDI_DATA_IRQ_SLOT, mdi_data_isr, HW_MDI_DATA_IRQ_SOURCE);
    hw_fiq_handler_register(HW_MDI_FIQ_SLOT, mdi_fiq_isr, HW_MDI_FIQ_SOURCE);
    hw_mdi_init(Api());
}

// Hands a complete message from the DSP to the router.
void Deliver(std::uint8_t* m) {
    if (zn_resource(m) != 0) {
        const unsigned bytes = zn_size(m);
        // The trace shows the length big-endian, so a copy is changed and the message keeps the
        // order the router reads. Without a block for the copy only the trace is lost.
        if (std::uint8_t* copy = kmf_block_alloc(bytes, false)) {
            std::memcpy(copy, m, bytes);
            copy[4] = static_cast<std::uint8_t>(zn_length(m) >> 8);
            copy[5] = static_cast<std::uint8_t>(zn_length(m));
            mon_trace_data_send(bytes, MDI_TRACE_FROM_DSP, copy);
            kmf_block_free(copy);
        }
    }
    m[0] = kMedia;
    if (zn_send_checked(m) != ZN_OK) kmf_block_free(m);
}

void ReadStep() {
    const hw_mdi_api* api = Api();
    for (;;) {
        const std::uint16_t waiting = hw_mdi_d2m_count_get(api);
        if (waiting == 0) return;
        if (rx.partial) {
            // The cap at expected leaves the words of a following message in the mailbox for the
            // next pass.
            const std::uint16_t n = std::min(waiting, rx.expected);
            hw_mdi_d2m_read(api, reinterpret_cast<std::uint16_t*>(rx.message) + rx.position, n);
            rx.position = static_cast<std::uint16_t>(rx.position + n);
            rx.expected = static_cast<std::uint16_t>(rx.expected - n);
            if (rx.expected == 0) {
                rx.partial = false;
                std::uint8_t* m = rx.message;
                rx.message = nullptr;
                Deliver(m);
            }
            continue;
        }
        // The header up to the length field; the rest of it comes later.
        if (waiting < 3) return;
        std::uint16_t header[3];
        hw_mdi_d2m_read(api, header, 3);
        const auto* h = reinterpret_cast<const std::uint8_t*>(header);
        const std::uint16_t length = static_cast<std::uint16_t>(h[4] << 8 | h[5]);
        // Length 5 gives (5 + 1) / 2 = 3 payload words and a block of 12 bytes. With 4 words
        // waiting, rest is 1, so position becomes 4 and expected 2. Bit 15 of the length does not
        // count towards the size.
        const std::uint16_t payload = static_cast<std::uint16_t>(((length & 0x7FFF) + 1) / 2);
        std::uint8_t* m = kmf_block_alloc((payload + 3u) * 2u, false);
        if (!m) Fatal("allocation of a message from the DSP failed");
        std::memcpy(m, header, 6);
        zn_length_set(m, length);
        auto* words = reinterpret_cast<std::uint16_t*>(m);
        const std::uint16_t rest = static_cast<std::uint16_t>(waiting - 3);
        if (rest < payload) {
            hw_mdi_d2m_read(api, words + 3, rest);
            rx.partial = true;
            rx.message = m;
            rx.position = static_cast<std::uint16_t>(3 + rest);
            rx.expected = static_cast<std::uint16_t>(payload - rest);
            continue;
        }
        hw_mdi_d2m_read(api, words + 3, payload);
        Deliver(m);
    }
}

void ReleaseThree(SimWord, SimWord, SimWord, SimWord) {
    os_sem_release(1);
    os_sem_release(4);
    os_sem_release(3);
}

}  // namespace

const zn_media_module zn_media_mdi = {kMedia,  3, nullptr, mdi_media_send, [] { return true; }, nullptr, nullptr,
                                      nullptr};

std::uint8_t mdi_media_send(std::uint8_t* m) {
    // A message refused by a full queue is not freed here.
    return os_msg_send_no_wait(OS_TASK_ID_MDI_SEND, reinterpret_cast<SimWord>(m)) ? ZN_OK : ZN_FAIL_QUEUE_FULL;
}

const std::uint8_t* mdi_read_notice() { return kReadNotice; }

void mdi_read_isr() {
    // The source stays off until SendStep writes again. The notice goes as a fast message because
    // the task may be taking only fast and timer messages.
    hw_irq_disable(HW_MDI_READ_IRQ_SOURCE);
    os_fastmsg_send_no_wait(OS_TASK_ID_MDI_SEND, reinterpret_cast<SimWord>(kReadNotice));
}

void mdi_data_isr() {
    hw_irq_disable(HW_MDI_DATA_IRQ_SOURCE);
    os_sem_release(MDI_DATA_SEM);
}

void mdi_fiq_isr(int) {
    hw_mdi_link_state* link = hw_mdi_link_state_get();
    if (link->audio_mark) {
        link->audio_mark = false;
        fiqueue_func_put(ReleaseThree, 0, 0, 0, 0);
    }
    simulation_reg_write16(CTSIIIDR1, static_cast<std::uint16_t>(hw_irq_source_get(HW_MDI_FIQ_SOURCE)->mask));
}

bool mdi_send_task_msg(SimWord w) {
    if (w == OS_START_MSG) {
        Start();
    } else if (w == reinterpret_cast<SimWord>(kReadNotice)) {
        // The notice is known by its address and is a constant, so it is not freed. Zeroing writes
        // lets ordinary messages in again.
        tx.writes = 0;
        if (tx.sending) SendStep();
    } else if (w >= OS_TIMER_MSG_BASE && w < OS_TIMER_MSG_BASE + OS_TIMER_AMOUNT) {
        // No timer is the medium's.
    } else if (!os_block_known(reinterpret_cast<void*>(w))) {
        // A word that is no known block must be neither read as a message nor freed.
        std::fprintf(stderr, "mdi: word 0x%lx in MDI_SEND_TASK's queue is no message; dropped\n",
                     static_cast<unsigned long>(w));
    } else {
        auto* m = reinterpret_cast<std::uint8_t*>(w);
        if (m[0] == ZN_MEDIA_CONTROL_BYTE && zn_resource(m) == ZN_MEDIA_CONTROL) {
            // The size is checked before byte 10 is read. Ids 3, 5 and 7 are answered with 4, 6
            // and 8.
            if (zn_size(m) > 10 && m[10] == kMedia) {
                const std::uint8_t id = zn_msg_id(m);
                if (id == 3 || id == 5 || id == 7) Respond(m, static_cast<std::uint8_t>(id + 1));
            }
            kmf_block_free(m);
        } else if (tx.current) {
            // Only taken while nothing is being written (see below); kept
            // for the sound case all the same.
            std::fprintf(stderr, "mdi: message while another is written; dropped\n");
            kmf_block_free(m);
        } else {
            tx.msg_words = static_cast<std::uint16_t>(((zn_length(m) & 0x7FFF) + 7) / 2);
            tx.words_left = tx.msg_words;
            tx.current = m;
            // The size is taken now because SendStep turns the length field that it depends on;
            // the block size caps it.
            tx.bytes = std::min<unsigned>(zn_size(m), kmf_block_size(m));
            tx.new_msg = true;
            SendStep();
        }
    }
    // While this is true, further messages stay queued in order, so none arrives while tx.current
    // is in use.
    return tx.sending || tx.writes >= MDI_WRITES_WITHOUT_NOTICE;
}

void mdi_send_task() {
    for (;;) {
        if (mdi_send_task_msg(os_msg_receive())) os_fastmsg_select();
    }
}

void mdi_receive_round() {
    g_rounds.fetch_add(1);
    ReadStep();
    // Words that arrive after the first pass but before this clear may leave no interrupt behind;
    // the second ReadStep fetches them.
    hw_irq_clear(HW_MDI_DATA_IRQ_SOURCE);
    hw_irq_enable(HW_MDI_DATA_IRQ_SOURCE);
    if (!rx.partial) ReadStep();
}

void mdi_receive_task() {
    for (;;) {
        os_sem_reserve(MDI_DATA_SEM);
        mdi_receive_round();
    }
}

void mdi_watchdog_check(std::uint8_t kind) {
    if (kind != 1) return;
    if (g_rounds.load() != 0) {
        g_rounds.store(0);
        g_strikes.store(0);
        return;
    }
    // The first silent check only sets the strike and sends the notification; a second in a row
    // resets the phone. One receive round in between clears the strike.
    if (g_strikes.load() != 0) hw_reset_generate(kReasonDspDead);
    g_strikes.store(1);
    zn_reset_notify_send(kMedia, MDI_DSP_DEVICE, 0);
}

mdi_media_state mdi_media_state_get() {
    return {g_rounds.load(), g_strikes.load(), tx.sending, rx.partial, tx.words_left, tx.writes};
}
