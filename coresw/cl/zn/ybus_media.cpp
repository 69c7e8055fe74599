/*
 * Cuts outgoing messages into numbered frames, sends them with one acknowledgement outstanding at
 * a time, and joins received frames back into messages. Everything reaches ybus_task_msg as one
 * word, which is sorted into timer expiry, local event or memory block; the block is freed
 * afterwards, so handlers copy what they keep. TxMessage fills the transmit list and TxNext sends
 * from it, driven on by acknowledgements, timeouts and the ring-empty event. Media-control
 * requests switch the medium on and off, and deactivating an active medium is answered later, once
 * both directions have drained. All of this shares the state in g.
 */
#include "ybus_media.h"

#include <cstdio>
#include <cstring>

#include "host/fatal.h"
#include "hw_accif.h"
#include "hw_board.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "ybus_drv.h"

namespace {

constexpr std::uint8_t kMedia = ZN_MEDIA_YBUS;
constexpr std::uint8_t kAckType = 0x7F;
constexpr std::uint8_t kAcked = 0x80;  // on byte 0 of a frame in the transmit list
// Flags above the 3-bit frame number in a frame's last byte: 0x60 is number 0 with restart and
// first set.
constexpr std::uint8_t kSeqRestart = 0x20, kSeqFirst = 0x40, kSeqNoAck = 0x80;
constexpr std::uint16_t kAckTicks = 100, kSleepTicks = 850, kStuckTicks = 50, kDeactivateTicks = 20;
constexpr unsigned kFlowLimitFrames = 50;
constexpr std::uint8_t kFlowDevice = 0xFD;

// A singly linked list of frames; nodes and frames are phone memory blocks.
struct FrameList {
    ybus_node* head = nullptr;

    unsigned count() const {
        unsigned n = 0;
        for (const ybus_node* p = head; p; p = p->next) ++n;
        return n;
    }
    ybus_node* tail() const {
        ybus_node* p = head;
        while (p && p->next) p = p->next;
        return p;
    }
    // Takes the frame over; false (frame kept by the caller) without memory.
    bool append(std::uint8_t* frame) {
        auto* node = static_cast<ybus_node*>(os_block_alloc_no_wait(sizeof(ybus_node)));
        if (!node) return false;
        node->next = nullptr;
        node->data = frame;
        if (ybus_node* t = tail()) {
            t->next = node;
        } else {
            head = node;
        }
        return true;
    }
    // Needs a non-empty list. Both the node and its frame are freed, so pointers into either are
    // dead afterwards.
    void remove_head() {
        ybus_node* n = head;
        head = n->next;
        kmf_block_free(n->data);
        os_block_dealloc(n);
    }
    void clear() {
        while (head) remove_head();
    }
};

// active and deactivating are never true together: Deactivate trades one for the other, and
// ybus_media_init clears deactivating before Activate sets active. Both false means off.
struct Medium {
    bool active = false;
    bool deactivating = false;
    bool tx_drained = false;
    bool rx_drained = false;
    std::uint8_t* saved = nullptr;  // the deactivate request answered later
    // 255 lies outside the numbers 0 to 7 and means that nothing has been sent since the last
    // init; the next frame then carries the restart flag.
    std::uint8_t tx_seq = 255;
    // 255 means no number is known yet, so the first frame is accepted whatever its number.
    std::uint8_t rx_expected = 255;
    // Anything but 1 means a message of several frames is open. It keeps the first frame's value
    // and is not counted down by later fragments.
    std::uint8_t rx_to_go = 1;
    std::uint8_t retries = 0;
    bool flow_limit = false;
    std::uint8_t loop_back = 0;
    // A speed change waiting for its response to be acknowledged; 0 means none is waiting.
    std::uint8_t speed_code = 0;
    // Mirrors the sleep-forbid bit, so that it is set and cleared only on a change.
    bool sleep_forbidden = false;
    std::uint8_t* rx_ring = nullptr;
    std::uint8_t* tx_ring = nullptr;
    FrameList tx, rx;
};
Medium g;

// ---- Frame fields (length in host order, as in the lists) ----

unsigned Length(const std::uint8_t* f) { return zn_length(f); }
// The last two bytes counted by the length are frames to go and sequence: with length 12 they are
// bytes 16 and 17. Both readers need a length of at least 2.
std::uint8_t ToGo(const std::uint8_t* f) { return f[6 + Length(f) - 2]; }
std::uint8_t Seq(const std::uint8_t* f) { return f[6 + Length(f) - 1]; }
std::uint8_t Type(const std::uint8_t* f) { return f[3]; }
// Header, contents and a pad byte that keeps the size even for the 16-bit transmit ring: length
// 122 gives 128, length 123 gives 130.
unsigned FrameBytes(unsigned length) { return 6 + length + (length & 1); }

// The word must lie in the local range, otherwise ybus_task_msg would take it for a timer or a
// block address.
void PostSelf(SimWord w) { os_msg_send_no_wait(OS_TASK_ID_YBUS, w); }

// Posts instead of calling DrainCheck, because callers may still be working on the lists that
// DrainCheck clears.
void Drained() {
    if (!g.deactivating) return;
    g.tx_drained = true;
    PostSelf(YBUS_MSG_DRAINED);
}

void SleepAllow() {
    if (!g.sleep_forbidden) return;
    hw_sleep_forbid_clear(YBUS_SLEEP_FORBID);
    g.sleep_forbidden = false;
}

// ---- Joining ----

// The message of the frames from the head of a list up to the first with
// frames to go 1; null when there is none or no memory.
std::uint8_t* Reassemble(const FrameList& list) {
    unsigned sum = 0;
    const ybus_node* last = nullptr;
    for (const ybus_node* p = list.head; p; p = p->next) {
        // Each frame's length counts its two trailing bytes, which the message does not carry:
        // lengths 122, 122 and 12 join to 120 + 120 + 10 = 250.
        sum += Length(p->data) - 2;
        if (ToGo(p->data) == 1) {
            last = p;
            break;
        }
    }
    if (!last) return nullptr;
    std::uint8_t* m = kmf_block_alloc(6 + sum, false);
    if (!m) return nullptr;
    // The header comes from the first frame; only its length is replaced by the joined one.
    std::memcpy(m, list.head->data, 6);
    zn_length_set(m, static_cast<std::uint16_t>(sum));
    unsigned at = 6;
    for (const ybus_node* p = list.head;; p = p->next) {
        const unsigned d = Length(p->data) - 2;
        std::memcpy(m + at, p->data + 6, d);
        at += d;
        if (p == last) break;
    }
    return m;
}

// ---- Sending ----

void TxNext() {
    // Frames that want no acknowledgement go out one after another. The loop ends at the first
    // that wants one, when room or memory runs out, or when nothing is left to send.
    for (;;) {
        ybus_node* node = g.tx.head;
        while (node && (node->data[0] & kAcked)) node = node->next;
        if (!node) {
            if (!g.tx.head) Drained();
            return;
        }
        const std::uint8_t* f = node->data;
        const unsigned length = Length(f);
        const unsigned bytes = FrameBytes(length);
        // The two extra bytes are for the footer behind the frame: 128 frame bytes need room for
        // 130.
        if (!ybus_tx_room(bytes + 2)) {
            // The frame stays in the list; the ring-empty event brings control back here to try it
            // again.
            ybus_tx_pending.store(true);
            return;
        }
        std::uint8_t* copy = kmf_block_alloc(bytes, false);
        if (!copy) {
            ybus_tx_pending.store(true);
            return;
        }
        // The listed frame keeps its host-order length for a repeat or for Reassemble, while the
        // copy gets the big-endian one: 122 becomes 00 7A.
        std::memcpy(copy, f, bytes);
        copy[4] = static_cast<std::uint8_t>(length >> 8);
        copy[5] = static_cast<std::uint8_t>(length);
        ybus_frame_write(copy);
        ybus_tx_pending.store(false);
        if (!(Seq(f) & kSeqNoAck)) {
            // Nothing more is sent until AckReceived or AckTimeout calls TxNext again. The frame
            // stays listed and unmarked, so a timeout picks the same one.
            os_timer_start(YBUS_TX_ACK_TIMER, kAckTicks);
            return;
        }
        if (node == g.tx.head) {
            g.tx.remove_head();
        } else {
            // An unacknowledged frame behind acknowledged ones: drop the
            // acknowledged run in front of it with it.
            while (g.tx.head != node) g.tx.remove_head();
            g.tx.remove_head();
        }
        if (!g.tx.head) {
            Drained();
            return;
        }
    }
}

// Receivers 0xFD and 0xFF get frames without acknowledgement whatever the type; for others the
// type decides.
bool NoAckWanted(std::uint8_t type, std::uint8_t receiver) {
    switch (type) {
        case 0x00:
        case 0xF0:
        case 0xF1:
        case 0xF2:
        case 0xF4:
        case 0xF5:
        case 0xF6: return true;
        default: return receiver == 0xFD || receiver == 0xFF;
    }
}

// Copies the message into frames and leaves the message itself to the caller. A message of 250
// bytes gives k = 3 frames with 120, 120 and 10 bytes, whose frames-to-go bytes are 3, 2 and 1. An
// empty message gives none.
void TxMessage(const std::uint8_t* m) {
    const unsigned n = zn_length(m);
    const unsigned k = (n + YBUS_MSG_DATA_LENGTH - 1) / YBUS_MSG_DATA_LENGTH;
    if (k == 0) return;
    if (k > YBUS_MAX_FRAMES) {
        std::fprintf(stderr, "ybus: message of %u bytes needs more than %u frames: undeliverable\n", n, YBUS_MAX_FRAMES);
        zn_device_unreachable(const_cast<std::uint8_t*>(m));
        return;
    }
    if (zn_rdev(m) == kFlowDevice) {
        // The limit has hysteresis: with 48 frames listed, a message of 3 makes 51 and is dropped,
        // and so are later ones for this device until the list has run empty.
        if (!g.tx.head) g.flow_limit = false;
        if (g.flow_limit || k + g.tx.count() > kFlowLimitFrames) {
            g.flow_limit = true;
            return;
        }
    }
    const bool was_empty = g.tx.head == nullptr;
    const bool no_ack = NoAckWanted(zn_resource(m), zn_rdev(m));
    for (unsigned j = k; j >= 1; --j) {
        const unsigned offset = YBUS_MSG_DATA_LENGTH * (k - j);
        // Only the last frame can be short; when n is a multiple of 120 the remainder is 0 and the
        // last frame is full too.
        const unsigned d = (j == 1 && n % YBUS_MSG_DATA_LENGTH) ? n % YBUS_MSG_DATA_LENGTH : YBUS_MSG_DATA_LENGTH;
        // Six header bytes, the data, two trailing bytes and a pad for odd data, which equals
        // FrameBytes(d + 2).
        std::uint8_t* f = kmf_block_alloc(d + (d & 1) + 8, false);
        if (!f) {
            g.tx.clear();
            return;
        }
        std::memcpy(f, m, 4);
        zn_length_set(f, static_cast<std::uint16_t>(d + 2));
        std::memcpy(f + 6, m + 6 + offset, d);
        f[6 + d] = static_cast<std::uint8_t>(j);
        std::uint8_t seq = g.tx_seq;
        // After an init the first frame gets 0x20 with number 0, and 0x40 is added below, making
        // 0x60. The following frames count 1 to 7 and then 0 again.
        if (g.tx_seq == 255) {
            seq = kSeqRestart;
            g.tx_seq = 0;
        }
        if (j == k) seq |= kSeqFirst;
        g.tx_seq = static_cast<std::uint8_t>((g.tx_seq + 1) % 8);
        if (no_ack) seq |= kSeqNoAck;
        f[7 + d] = seq;
        if (d & 1) f[8 + d] = 0;
        if (!g.tx.append(f)) {
            kmf_block_free(f);
            g.tx.clear();
            return;
        }
    }
    // With frames already listed, calling TxNext could pick the one still awaiting its
    // acknowledgement and send it again early.
    if (was_empty) TxNext();
}

void AckTimeout() {
    // A frame is sent three times in all: the first two timeouts repeat it, the third reports the
    // message as unreachable and drops its frames. TxNext then goes on with the next message.
    if (g.retries >= 2) {
        if (std::uint8_t* m = Reassemble(g.tx)) {
            zn_device_unreachable(m);
            kmf_block_free(m);
        }
        while (g.tx.head) {
            const bool last = ToGo(g.tx.head->data) == 1;
            g.tx.remove_head();
            if (last) break;
        }
        g.retries = 0;
    } else {
        ++g.retries;
    }
    TxNext();
}

void AckReceived(const std::uint8_t* a) {
    const std::uint8_t type = a[6];
    const std::uint8_t number = a[7] & 7;
    ybus_node* node = g.tx.head;
    // Skipping marked frames makes a second acknowledgement for the same frame harmless: it cannot
    // match that frame again.
    while (node && !(Type(node->data) == type && (Seq(node->data) & 7) == number && !(node->data[0] & kAcked))) {
        node = node->next;
    }
    if (!node) return;
    os_timer_stop(YBUS_TX_ACK_TIMER);
    std::uint8_t* f = node->data;
    f[0] |= kAcked;
    g.retries = 0;
    // Recognises the speed-change response built in Query. The new speed is set only now, after
    // the peer has confirmed the response at the old one. Length 9 is seven data bytes plus two
    // trailing ones, so f[12] is the last data byte.
    if (Type(f) == ZN_MEDIA_CONTROL && Length(f) >= 9 && f[9] == 10 && f[10] == kMedia && f[12] == 3 &&
        g.speed_code != 0) {
        hw_ybus_speed_set(g.speed_code);
        g.speed_code = 0;
    }
    // Acknowledged frames stay listed until the last of their message is confirmed, so that
    // AckTimeout can still join the frames for its report.
    if (ToGo(f) == 1) {
        while (g.tx.head && (g.tx.head->data[0] & kAcked)) g.tx.remove_head();
    }
    if (g.tx.head) {
        TxNext();
    } else {
        Drained();
    }
}

// ---- Receiving ----

void Deliver(std::uint8_t* m) {
    // The loop-back request itself is let through, since otherwise loop back could not be switched
    // off from the bus. Length 6 is what makes m[11] readable.
    const bool loop_request = zn_resource(m) == ZN_MEDIA_CONTROL && zn_length(m) >= 6 && m[9] == 9 &&
                              m[10] == kMedia && m[11] == 4;
    if (g.loop_back == 0 || loop_request) {
        if (zn_send_checked(m) != ZN_OK) kmf_block_free(m);
        return;
    }
    // Loop back: receiver and sender change places and the message goes to this task's own queue
    // to be transmitted.
    std::swap(m[1], m[2]);
    std::swap(m[6], m[7]);
    if (ybus_media_send(m) != ZN_OK) kmf_block_free(m);
}

// Writes straight to the driver, past the transmit list, so an acknowledgement does not wait
// behind queued frames. Its length is already big-endian, and the room asked for is 8 frame bytes
// plus the 2-byte footer.
void SendAck(const std::uint8_t* f, bool unexpected) {
    if (!ybus_tx_room(10)) return;  // no room: the peer repeats the frame
    std::uint8_t* a = kmf_block_alloc(8, false);
    if (!a) return;
    const std::uint8_t sender = zn_sdev(f);
    a[0] = kMedia;
    // 0xFE is kept whole because the mask would turn it into 0xFC.
    a[1] = sender == 0xFE ? sender : static_cast<std::uint8_t>(sender & 0xFC);
    a[2] = static_cast<std::uint8_t>(zn_rdev(f) & 0xFC);
    a[3] = kAckType;
    a[4] = 0;
    a[5] = 2;
    a[6] = Type(f);
    a[7] = static_cast<std::uint8_t>((Seq(f) & 7) | (unexpected ? 0x80 : 0));
    ybus_frame_write(a);
}

void RxEmpty() {
    g.rx.clear();
    g.rx_to_go = 1;
}

// The caller frees f on return, so whatever outlives this call is copied.
void RxFrame(std::uint8_t* f) {
    const std::uint8_t rdev = zn_rdev(f) & 0xFC;
    if (rdev != (ZN_DEV_OWN & 0xFC) && rdev != 0x78 && rdev != 0x7C) return;
    if (Type(f) == kAckType) {
        AckReceived(f);
        return;
    }
    const unsigned length = Length(f);
    // A length below 2 has no trailing bytes to read, and one larger than the block would lead the
    // reads past its end.
    if (length < 2 || kmf_block_size(f) < FrameBytes(length)) return;
    const std::uint8_t seq = Seq(f);
    const std::uint8_t number = seq & 7;
    const std::uint8_t to_go = ToGo(f);
    if (seq & kSeqRestart) {
        g.rx_expected = 0;
        RxEmpty();
    }
    if (seq & kSeqFirst) {
        // During deactivation no new message is begun and its first frame gets no acknowledgement,
        // while fragments of an open message are still taken.
        if (g.deactivating) return;
        RxEmpty();
    }
    if (!(seq & kSeqNoAck)) {
        // Repeated frames are acknowledged too; otherwise a peer whose acknowledgement got lost
        // would go on repeating.
        SendAck(f, g.rx_expected != 255 && number != g.rx_expected && !(seq & kSeqRestart));
    }
    // Adding 7 modulo 8 steps back by one: with 3 expected, number 2 is the previous frame come
    // again and is not stored a second time.
    const bool is_new = (seq & kSeqRestart) || g.rx_expected == 255 || number != (g.rx_expected + 7) % 8;
    if (is_new) {
        if ((seq & kSeqFirst) && to_go == 1) {
            std::uint8_t* m = kmf_block_alloc(6 + length - 2, false);
            if (m) {
                std::memcpy(m, f, 6 + length - 2);
                zn_length_set(m, static_cast<std::uint16_t>(length - 2));
                Deliver(m);
            }
        } else if (seq & kSeqFirst) {
            std::uint8_t* copy = kmf_block_alloc(FrameBytes(length), false);
            if (copy) std::memcpy(copy, f, FrameBytes(length));
            if (copy && g.rx.append(copy)) {
                g.rx_to_go = to_go;
            } else {
                kmf_block_free(copy);
                RxEmpty();
            }
        } else if (g.rx_to_go != 1) {
            // A fragment must follow in sequence and count down by one.
            const ybus_node* last = g.rx.tail();
            // Both counters must fit: after a frame with 3 to go only the next number with 2 to go
            // is taken. Anything else discards the open message.
            const bool in_order = number == g.rx_expected && last && to_go + 1 == ToGo(last->data);
            std::uint8_t* copy = in_order ? kmf_block_alloc(FrameBytes(length), false) : nullptr;
            if (copy) std::memcpy(copy, f, FrameBytes(length));
            if (!copy || !g.rx.append(copy)) {
                kmf_block_free(copy);
                RxEmpty();
            } else if (to_go == 1) {
                if (std::uint8_t* m = Reassemble(g.rx)) Deliver(m);
                if (g.deactivating) {
                    g.rx_drained = true;
                    PostSelf(YBUS_MSG_DRAINED);
                }
                RxEmpty();
            }
        }
    }
    // The flags are multiples of 8 and drop out of the remainder: 0x47 gives 0. The count follows
    // the frame just seen, even when it was out of order.
    g.rx_expected = static_cast<std::uint8_t>((seq + 1) % 8);
}

// ---- Media control ----

// A response to a media-control request: addresses swapped, the given size.
std::uint8_t* Response(const std::uint8_t* r, std::uint8_t id, unsigned size) {
    return zn_mctrl_response(r, id, size, true);
}

void Send(std::uint8_t* m) {
    if (zn_send(m) != ZN_OK) kmf_block_free(m);
}

void StatusResponse(const std::uint8_t* r, std::uint8_t id, std::uint8_t status) {
    std::uint8_t* m = Response(r, id, 12);
    m[11] = status;
    Send(m);
}

void FreeSaved() {
    if (g.saved) kmf_block_free(g.saved);
    g.saved = nullptr;
}

void FreeRings() {
    ybus_drv_rings_set(nullptr, nullptr);
    if (g.rx_ring) os_block_dealloc(g.rx_ring);
    if (g.tx_ring) os_block_dealloc(g.tx_ring);
    g.rx_ring = g.tx_ring = nullptr;
}

void StopTimers() {
    os_timer_stop(YBUS_TX_ACK_TIMER);
    os_timer_stop(YBUS_STUCK_TIMER);
    os_timer_stop(YBUS_SLEEP_TIMER);
}

// Runs after every drain event, but acts once: finishing frees the saved request, and later events
// then find it null.
void DrainCheck() {
    if (!g.tx_drained || !g.rx_drained || !g.saved) return;
    StopTimers();
    SleepAllow();
    g.rx.clear();
    g.tx.clear();
    // The driver is put to sleep before its rings are freed, as its interrupt handlers work on
    // them.
    ybus_drv_sleep(YBUS_DEACTIVATE_SLEEP);
    FreeRings();
    g.deactivating = false;
    StatusResponse(g.saved, 6, 0);
    FreeSaved();
}

void Activate(const std::uint8_t* r) {
    // Drops a deactivation still waiting for its answer; DrainCheck can then no longer complete
    // it.
    FreeSaved();
    os_timer_start(YBUS_SLEEP_TIMER, kSleepTicks);
    if (g.active) {
        StatusResponse(r, 4, 4);
        return;
    }
    g.rx_ring = static_cast<std::uint8_t*>(os_block_alloc(YBUS_RX_RING_SIZE));
    g.tx_ring = static_cast<std::uint8_t*>(os_block_alloc(YBUS_TX_RING_SIZE));
    // The rings must be attached before the driver starts.
    ybus_drv_rings_set(g.rx_ring, g.tx_ring);
    ybus_media_init();
    g.active = true;
    ybus_drv_start();
    const std::uint8_t announce[7] = {kMedia, 0xFF, 0x00, ZN_RES_DEVICE, 1, 0, 1};
    std::uint8_t a[7];
    std::memcpy(a, announce, sizeof a);
    zn_length_set(a, 1);
    // The receiver is 0xFF, so no acknowledgement is awaited. As the first frame after the init it
    // carries sequence byte 0xE0 (restart, first, no acknowledgement), one data byte, length 3 and
    // a pad: 10 bytes in all.
    TxMessage(a);
    StatusResponse(r, 4, 0);
}

void Deactivate(const std::uint8_t* r) {
    if (!g.active) {
        FreeRings();
        StatusResponse(r, 6, 1);
        return;
    }
    // From here ybus_task_msg discards new outgoing messages, while frames already listed are
    // still sent.
    g.active = false;
    g.deactivating = true;
    g.tx_drained = g.rx_drained = false;
    FreeSaved();
    const unsigned size = zn_size(r);
    // The request block is freed when the handler returns, but DrainCheck needs its addresses for
    // the answer.
    g.saved = kmf_block_alloc(size, true);
    std::memcpy(g.saved, r, size);
    os_timer_start(YBUS_DEACTIVATE_TIMER, kDeactivateTicks);
}

void Reset(const std::uint8_t* r) {
    FreeSaved();
    if (!g.active) {
        StatusResponse(r, 8, 1);
        return;
    }
    StopTimers();
    // Resets the numbering, so the next frame sent carries the restart flag. The rings stay
    // allocated.
    ybus_media_init();
    ybus_drv_start();
    StatusResponse(r, 8, 0);
}

void Query(const std::uint8_t* r) {
    switch (r[11]) {
        case 0: {
            std::uint8_t* m = Response(r, 10, 24);
            const std::uint8_t v[] = {0, 1, 1, 0, 120, 0, 63, 1, 2, 0};
            std::memcpy(m + 11, v, sizeof v);
            Send(m);
            return;
        }
        case 2: {
            std::uint8_t* m = Response(r, 10, 16);
            m[12] = 3;
            const std::uint8_t code = r[12];
            // A request from the phone itself can take effect at once. For one from the bus, the
            // change waits in speed_code until AckReceived sees the response confirmed.
            if ((r[2] & 0xFC) == ZN_DEV_OWN) {
                hw_ybus_speed_set(code);
            } else {
                g.speed_code = code;
            }
            Send(m);
            return;
        }
        case 4: {
            std::uint8_t* m = Response(r, 10, 16);
            m[12] = 5;
            // Asking for the state already set changes nothing and is answered with 2 in byte 13.
            if (r[12] == g.loop_back) {
                m[13] = 2;
            } else {
                g.loop_back = r[12];
            }
            Send(m);
            return;
        }
        default:
            std::fprintf(stderr, "ybus: query %u is unknown; dropped\n", r[11]);
            return;
    }
}

// Exactly one bit from 1 to 32. Rejecting 0 also matters because speed_code uses it for no change
// waiting.
bool ValidSpeed(std::uint8_t code) {
    return code == 1 || code == 2 || code == 4 || code == 8 || code == 16 || code == 32;
}

void MediaControl(const std::uint8_t* r) {
    // Twelve bytes make r[11] readable. The block size is checked as well, since the length field
    // alone does not prove that the bytes exist. Queries 2 and 4 also read r[12] and need 13.
    if (zn_size(r) < 12 || kmf_block_size(r) < 12 || r[10] != kMedia) return;
    switch (r[9]) {
        case 3: Activate(r); break;
        case 5: Deactivate(r); break;
        case 7: Reset(r); break;
        case 9:
            if (r[11] == 2 && (zn_size(r) < 13 || !ValidSpeed(r[12]))) {
                std::fprintf(stderr, "ybus: speed change without a valid code; dropped\n");
                break;
            }
            if (r[11] == 4 && zn_size(r) < 13) break;
            Query(r);
            break;
        default: break;
    }
}

void Timer(unsigned id) {
    switch (id) {
        case YBUS_TX_ACK_TIMER: AckTimeout(); break;
        case YBUS_SLEEP_TIMER:
            ybus_drv_sleep(YBUS_NORMAL_SLEEP);
            SleepAllow();
            break;
        // A frame started but its end was not reported within the 50 ticks, so the receiver is set
        // up afresh.
        case YBUS_STUCK_TIMER: ybus_drv_init(YBUS_RX_RESET_INIT); break;
        case YBUS_DEACTIVATE_TIMER:
            // Frames still listed keep deactivation waiting until they are acknowledged or given
            // up; Drained then reports it.
            if (!g.tx.head) g.tx_drained = true;
            // A message that never completes must not hold up deactivation.
            RxEmpty();
            g.rx_drained = true;
            DrainCheck();
            break;
        default:
            std::fprintf(stderr, "ybus: timer %u is not the medium's\n", id);
            HOST_ASSERT(0 && "ybus timer");
            break;
    }
}

void Local(SimWord w) {
    switch (w) {
        case YBUS_MSG_ACTIVITY:
            // Each activity event starts the sleep timer anew, so the bus goes to sleep only after
            // a quiet spell of 850 ticks.
            os_timer_start(YBUS_SLEEP_TIMER, kSleepTicks);
            if (!g.sleep_forbidden) {
                hw_sleep_forbid_set(YBUS_SLEEP_FORBID);
                g.sleep_forbidden = true;
            }
            break;
        case YBUS_MSG_SLEEP_STOP:
            os_timer_stop(YBUS_SLEEP_TIMER);
            SleepAllow();
            break;
        case YBUS_MSG_FRAME_START: os_timer_start(YBUS_STUCK_TIMER, kStuckTicks); break;
        case YBUS_MSG_FRAME_END: os_timer_stop(YBUS_STUCK_TIMER); break;
        case YBUS_MSG_TX_EMPTY: TxNext(); break;
        case YBUS_MSG_DRAINED: DrainCheck(); break;
        default: break;
    }
}

}  // namespace

const zn_media_module ybus_media_module = {kMedia,  3, ybus_media_init, ybus_media_send, ybus_media_ready,
                                           nullptr, nullptr,          ybus_media_hook_b};

// The block's address itself is the message word. On 0 the task frees the block; on 4 it still
// belongs to the caller.
std::uint8_t ybus_media_send(std::uint8_t* m) {
    return os_msg_send_no_wait(OS_TASK_ID_YBUS, reinterpret_cast<SimWord>(m)) ? 0 : 4;
}

// Leaves active, the rings, the speed code and a saved request alone, so Reset can use it on a
// running medium.
void ybus_media_init() {
    g.deactivating = false;
    g.tx_drained = g.rx_drained = false;
    g.tx_seq = 255;
    g.rx_expected = 255;
    g.rx_to_go = 1;
    g.retries = 0;
    g.loop_back = 0;
    g.tx.clear();
    g.rx.clear();
    ybus_drv_counters_clear();
}

bool ybus_media_ready() { return !g.tx.head && !g.rx.head && ybus_drv_idle(); }

void ybus_media_hook_b() {
    if (!g.active) return;
    ybus_uart_setup();
    ybus_wake_mode();
}

// The number ranges are tested first, because any word left over is treated as a block address and
// dereferenced.
void ybus_task_msg(SimWord w) {
    if (w >= OS_TIMER_MSG_BASE && w <= OS_TIMER_MSG_BASE + 163) {
        Timer(static_cast<unsigned>(w - OS_TIMER_MSG_BASE));
        return;
    }
    if (w == OS_START_MSG) {
        FreeSaved();
        return;
    }
    if (ybus_local_msg(w)) {
        Local(w);
        return;
    }
    auto* m = reinterpret_cast<std::uint8_t*>(w);
    if (m[0] == ZN_MEDIA_CONTROL_BYTE && zn_resource(m) == ZN_MEDIA_CONTROL) {
        MediaControl(m);
    } else if (m[0] == kMedia) {
        // Received frames and messages to send share the same first byte; bit 15 of the length
        // tells them apart. It is removed before use: 0x807A becomes 122.
        if (zn_length(m) & YBUS_RX_FRAME_MARK) {
            zn_length_set(m, static_cast<std::uint16_t>(zn_length(m) & ~YBUS_RX_FRAME_MARK));
            RxFrame(m);
        } else if (g.active) {
            TxMessage(m);
        }
    }
    kmf_block_free(m);
}

void ybus_task() {
    for (;;) ybus_task_msg(os_msg_receive());
}

ybus_media_state ybus_media_state_get() {
    return {g.active, g.deactivating, g.tx.count(), g.rx.count(), g.loop_back, g.speed_code};
}
