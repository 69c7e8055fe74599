/*
 * Turns link pipe messages into events for a terminal adapter and the adapter's events back into
 * pipe messages. ircomm_msg_route looks up the end point in g_routes and sends it the message,
 * which Message passes to Incoming; a connect that finds no end point goes to commpep_create.
 * Incoming hands data blocks to the adapter without copying and answers pipe control through the
 * end point's own events. Events from the adapter end in DataOut or the Status functions, which
 * transmit through Send. The enabled flag gates data and status in both functions, but not the
 * responses.
 */
#include "commpep.h"

#include <cstring>

#include "SimTrace.h"
#include "kmf_msg.h"
#include "terminal_adapter.h"
#include "zn.h"

namespace {

constexpr std::uint8_t kResource = ZN_RES_PIPE;  // 0xD9

// Pipe message ids.
constexpr std::uint8_t kData = 0x20;
// In these request and response pairs the response id is the request id plus one, so 0x40 is
// answered by 0x41.
constexpr std::uint8_t kConnect = 0x40, kConnectResp = 0x41;
constexpr std::uint8_t kDisconnect = 0x42, kDisconnectResp = 0x43;
constexpr std::uint8_t kReset = 0x44, kResetResp = 0x45;
constexpr std::uint8_t kEnable = 0x46, kEnableResp = 0x47;
constexpr std::uint8_t kControl = 0x48, kControlResp = 0x49;
constexpr std::uint8_t kC01DResp = 0x4B;
constexpr std::uint8_t kDisable = 0x4C, kDisableResp = 0x4D;
constexpr std::uint8_t kStatus = 0x60;
constexpr std::uint8_t kFlow61 = 0x61, kFlow64 = 0x64, kFlow65 = 0x65;

// Connect result when no terminal adapter could be had for the pipe.
constexpr std::uint8_t kConnectRefused = 1;
// Sent when a connect arrives for an end point that already exists; that end point stays as it
// was.
constexpr std::uint8_t kConnectTwice = 5;

// The end point's own events.
constexpr std::uint16_t kEvMessage = 0xC01E;
constexpr std::uint16_t kEvClose = 0xC014;
constexpr std::uint16_t kEvStatusIn = 0xC015;
constexpr std::uint16_t kEvControlIn = 0xC016;
constexpr std::uint16_t kEvConnectResp = 0xC017;
constexpr std::uint16_t kEvDisconnectResp = 0xC018;
constexpr std::uint16_t kEvResetResp = 0xC019;
constexpr std::uint16_t kEvEnableResp = 0xC01A;
constexpr std::uint16_t kEvDisableResp = 0xC01B;
constexpr std::uint16_t kEvControlResp = 0xC01C;

// Adapter events.
constexpr std::uint16_t kTaResume = 0xC013;
// The same number as kEvClose. Event numbers belong to the receiving object, so this one suspends
// an adapter but would delete an end point if sent to it.
constexpr std::uint16_t kTaSuspend = 0xC014;
constexpr std::uint16_t kTaData = 0xC018;

// Holds plain pointers, null for a free slot. An end point must leave the table before it is
// deleted, or the next lookup would read freed memory.
CommPep* g_routes[COMMPEP_ROUTES];
bool g_routes_cleared = false;

CommPep* Self(void* obj) { return static_cast<CommPep*>(obj); }

std::uint8_t MessageId(const std::uint8_t* m) { return m[8 + KMF_MESSAGE_ID]; }

// Bytes of the message that may be read: its length field, bounded by the
// block it lies in.
std::uint32_t Readable(const std::uint8_t* m) {
    // A length field larger than the block is cut to the block: 40 claimed in a block of 32 gives
    // 32. A block size of 0 sets no bound, and the claimed length stands.
    const std::uint32_t claimed = zn_size(m);
    const std::uint32_t block = kmf_block_size(m);
    return block != 0 && block < claimed ? block : claimed;
}

// Byte `at` of an incoming message, 0 past its end.
std::uint8_t At(const std::uint8_t* m, std::uint32_t at) { return at < Readable(m) ? m[at] : 0; }

// The object number has ten bits: the low two bits of byte 1 on top and byte 6 below. Byte 1 =
// 0x0A and byte 6 = 0x15 give 0x215; the upper six bits of byte 1 are the device.
std::uint16_t ReceiverObject(const std::uint8_t* m) {
    return static_cast<std::uint16_t>((m[1] & 0x03) << 8 | m[6]);
}

// A message of `size` bytes to the peer, header and pipe bytes 8 to 10 set.
std::uint8_t* NewMessage(const CommPep* p, std::uint32_t size, std::uint8_t id) {
    // The end point's addresses are kept from its own side, so the peer goes into the receiver
    // bytes 1 and 6 and the own address into the sender bytes 2 and 7. Bytes from 11 on are left
    // to the caller, which also has to handle null.
    std::uint8_t* m = kmf_message_new(size, false, kResource, p->media);
    if (!m) return nullptr;
    zn_size_set(m, size);
    m[1] = static_cast<std::uint8_t>(p->peer_device | ((p->peer_object >> 8) & 0x03));
    m[6] = static_cast<std::uint8_t>(p->peer_object);
    m[2] = static_cast<std::uint8_t>(p->own_device | ((p->own_object >> 8) & 0x03));
    m[7] = static_cast<std::uint8_t>(p->own_object);
    m[8] = p->transaction;
    m[9] = id;
    m[10] = p->pipe_handle;
    return m;
}

// Out through the router as this phone's own message (the router fills in
// our device). The checked entry is for messages arriving from other
// devices and refuses our own device as sender. An end point that stands
// for another device (the IrDA media module's end point of an infrared
// peer, whose address is the peer's device key) keeps that device as
// sender: media bit 7 tells the router that the sender is filled. A refused
// send releases the message; nothing is retried.
void Send(std::uint8_t* m) {
    // Send takes over the message on every path, so a caller must not touch or free it afterwards.
    if (!kmf_length_valid(m)) {
        kmf_block_free(m);
        return;
    }
    // The mask drops the two object bits that share the byte with the device. The media bit has to
    // be set before zn_send, since the router acts on it there.
    if ((zn_sdev(m) & 0xFC) != ZN_DEV_OWN) zn_media_set(m, static_cast<std::uint8_t>(zn_media(m) | 0x80));
    if (zn_send(m) != ZN_OK) kmf_block_free(m);
}

void Response(const CommPep* p, std::uint8_t id, std::uint8_t code) {
    if (std::uint8_t* m = NewMessage(p, 12, id)) {
        m[11] = code;
        Send(m);
    }
}

// A 0x60 status: class, kind and `count` value bytes from byte 15.
void Status(const CommPep* p, std::uint8_t cls, std::uint8_t kind, const std::uint8_t* values, unsigned count) {
    // Status is dropped silently while the pipe is disabled. Response has no such test, so a
    // disable can still be answered after the flag is cleared.
    if (!p->enabled) return;
    std::uint8_t* m = NewMessage(p, 15 + count, kStatus);
    if (!m) return;
    m[11] = cls;
    m[12] = kind;
    std::memcpy(m + 15, values, count);
    Send(m);
}

void Status1(const CommPep* p, std::uint8_t cls, std::uint8_t kind, std::uint8_t value) {
    Status(p, cls, kind, &value, 1);
}

// Does nothing without an adapter, which is the case before ta_create has returned and once Close
// has detached it.
void ToAdapter(CommPep* p, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    if (p->adapter) ooc_send(p->adapter, event, a1, a2, a3);
}

void RouteLeave(CommPep* p) {
    for (auto& r : g_routes) {
        if (r == p) r = nullptr;
    }
}

// ---- Incoming ----

// True when the message was handed on (to the adapter).
bool Incoming(CommPep* p, std::uint8_t* m) {
    // Data is the one message whose block leaves here. For the others the result is false and
    // Message frees the block, so handlers must not keep pointers into it.
    switch (MessageId(m)) {
        case kData: {
            const std::uint32_t readable = Readable(m);
            const std::uint16_t length = zn_length(m);
            if (!p->enabled || !p->adapter) return false;
            // The length field counts the five bytes 6 to 10 plus the payload. A length of 25
            // means 20 payload bytes and needs 31 readable bytes. The first two tests must come
            // first, because they keep the unsigned subtractions in the third from wrapping.
            if (length < 5 || readable < 11 || length - 5u > readable - 11u) {
                SimTraceWrite("CommPep: pipe data longer than its message, dropped");
                return false;
            }
            ooc_send2(p->adapter, kTaData, ooc_ptr(m + TA_HEADER_ROOM), length - 5u);
            return true;
        }
        case kConnect: Response(p, kConnectResp, kConnectTwice); break;
        case kDisconnect:
            // The response goes first because it takes its addresses from p, which the close
            // deletes. Nothing after the close may use p.
            ooc_send1(p, kEvDisconnectResp, 0);
            ooc_send0(p, kEvClose);  // p is gone
            break;
        case kReset:
            // A reset is answered with a connect response and then a reset response; enabled and
            // the adapter are left alone.
            ooc_send1(p, kEvConnectResp, 0);
            ooc_send1(p, kEvResetResp, 0);
            break;
        case kEnable:
            p->enabled = 1;
            ooc_send1(p, kEvEnableResp, 0);
            break;
        case kControl: ooc_send1(p, kEvControlIn, ooc_ptr(m)); break;
        case kDisable:
            // Cleared before the adapter is told, so that data or status it sends back while
            // suspending is already dropped.
            p->enabled = 0;
            ToAdapter(p, kTaSuspend);
            ooc_send1(p, kEvDisableResp, 0);
            break;
        case kStatus: ooc_send1(p, kEvStatusIn, ooc_ptr(m)); break;
        case kFlow61: ToAdapter(p, p->enabled ? kTaResume : kTaSuspend); break;
        case kFlow64: ToAdapter(p, kTaResume); break;
        case kFlow65:
            if (p->enabled) ToAdapter(p, kTaResume);
            break;
        default: break;
    }
    return false;
}

// ---- Event handlers ----

OocWord Construct(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // Runs once, at the first construct and before commpep_create enters the new object. Clearing
    // again later would lose the live end points.
    if (!g_routes_cleared) {
        std::memset(g_routes, 0, sizeof g_routes);
        g_routes_cleared = true;
    }
    return ooc_ptr(obj);
}

OocWord Finalize(void* obj, std::uint16_t id, OocWord, OocWord, OocWord) {
    return ooc_send_super(&CommPep_Class, obj, id, 0, 0, 0);
}

OocWord Message(void* obj, std::uint16_t, OocWord message, OocWord, OocWord) {
    auto* m = reinterpret_cast<std::uint8_t*>(message);
    if (!m) return 0;
    // Incoming may have deleted the end point, so after it just the message block is touched.
    if (!Incoming(Self(obj), m)) kmf_block_free(m);
    return 0;
}

OocWord Close(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    CommPep* p = Self(obj);
    // Leaving the table first keeps new messages from reaching a dying end point. The adapter is
    // detached before its deletion, so events raised meanwhile find no adapter to go to.
    RouteLeave(p);
    TerminalAdapter* adapter = p->adapter;
    p->adapter = nullptr;
    if (adapter) ooc_send0(adapter, OOC_DELETE);
    ooc_send0(p, OOC_DELETE);
    return 0;
}

OocWord StatusIn(void* obj, std::uint16_t, OocWord message, OocWord, OocWord) {
    CommPep* p = Self(obj);
    const auto* m = reinterpret_cast<const std::uint8_t*>(message);
    // The value is byte 15, so 16 bytes must be readable. Message still owns the block and frees
    // it, also after a drop.
    if (Readable(m) < 16) {
        SimTraceWrite("CommPep: short pipe status, dropped");
        return 0;
    }
    const std::uint8_t cls = m[11], kind = m[12], value = m[15];
    if (cls == 0 && kind == 0) {
        if (value == 1) ToAdapter(p, kTaSuspend);
        if (value == 0 || value == 2) ToAdapter(p, kTaResume);
    } else if (cls == 1 && kind == 4) {
        // Values 5 and 6 of this kind are ones StatusFixed sends out; received here, they are
        // ignored like unknown values.
        switch (value) {
            case 1: ToAdapter(p, 0xC010); break;
            case 2: ToAdapter(p, 0xC00F); break;
            case 3: ToAdapter(p, 0xC01B); break;
            case 4: ToAdapter(p, 0xC00B); break;
            case 7: ToAdapter(p, 0xC016); break;
            case 8: ToAdapter(p, 0xC015); break;
            default: break;
        }
    } else if (cls == 1 && kind == 5) {
        ToAdapter(p, 0xC00A);
    }
    return 0;
}

OocWord ControlIn(void* obj, std::uint16_t, OocWord message, OocWord, OocWord) {
    CommPep* p = Self(obj);
    const auto* m = reinterpret_cast<const std::uint8_t*>(message);
    // Just the type is required. Parameters past the end of the message read as 0 through At.
    if (Readable(m) < 13) {
        SimTraceWrite("CommPep: control request without its type, dropped");
        return 0;
    }
    const std::uint8_t type = m[12];
    const std::uint8_t b13 = At(m, 13), b14 = At(m, 14), b15 = At(m, 15), b16 = At(m, 16);
    switch (type) {
        case 1:
            // The last two bytes are swapped on the pipe: bytes 13 to 16 of 00 01 00 C2 give
            // 0x0001C200, which is 115200. StatusLine writes the same order.
            ToAdapter(p, 0xC00E, static_cast<std::uint32_t>(b13) << 24 | static_cast<std::uint32_t>(b14) << 16 |
                                     static_cast<std::uint32_t>(b16) << 8 | b15);
            break;
        case 2: ToAdapter(p, 0xC01A, b13, b14, b15); break;
        case 3: ToAdapter(p, 0xC00C, b13, b14); break;
        case 4: ToAdapter(p, b14 == 1 ? 0xC009 : 0xC008, b13); break;
        case 5: ToAdapter(p, 0xC00D, b13, b14); break;
        case 6: ToAdapter(p, b13 == 1 ? 0xC012 : 0xC011); break;
        case 7: ToAdapter(p, 0xC019); break;
        // Type 8 is passed on without a control response from here. An unknown type is answered
        // with result 3, the other known ones with 0.
        case 8: ToAdapter(p, 0xC01C); return 0;
        default: ooc_send2(p, kEvControlResp, type, 3); return 0;
    }
    ooc_send2(p, kEvControlResp, type, 0);
    return 0;
}

OocWord DataOut(void* obj, std::uint16_t, OocWord data, OocWord length, OocWord) {
    CommPep* p = Self(obj);
    auto* bytes = reinterpret_cast<std::uint8_t*>(data);
    if (!bytes) return 0;
    // The caller must leave TA_HEADER_ROOM bytes in front of the data in the same block; the
    // header is written there and the payload is not moved. The block is consumed here, sent or
    // freed.
    std::uint8_t* m = bytes - TA_HEADER_ROOM;
    if (!p->enabled) {
        kmf_block_free(m);
        return 0;
    }
    const auto n = static_cast<std::uint16_t>(length);
    m[0] = p->media;
    m[1] = static_cast<std::uint8_t>(p->peer_device | ((p->peer_object >> 8) & 0x03));
    m[2] = static_cast<std::uint8_t>(p->own_device | ((p->own_object >> 8) & 0x03));
    m[3] = kResource;
    // Counterpart of the length test in Incoming: 20 payload bytes give 25.
    zn_length_set(m, static_cast<std::uint16_t>(n + 5));
    m[6] = static_cast<std::uint8_t>(p->peer_object);
    m[7] = static_cast<std::uint8_t>(p->own_object);
    m[8] = p->transaction;
    m[9] = kData;
    m[10] = p->pipe_handle;
    Send(m);
    return 0;
}

OocWord StatusSignal(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Status1(Self(obj), 1, 5, 0);
    return 0;
}

OocWord StatusLine(void* obj, std::uint16_t, OocWord value, OocWord, OocWord) {
    const auto v = static_cast<std::uint32_t>(value);
    // Low byte before the second lowest, as ControlIn reads it: 0x0001C200 goes out as 00 01 00
    // C2.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    Status(Self(obj), 1, 1, bytes, 4);
    return 0;
}

OocWord StatusFixed(void* obj, std::uint16_t id, OocWord, OocWord, OocWord) {
    CommPep* p = Self(obj);
    switch (id) {
        case 0xC00A: Status1(p, 1, 4, 5); break;
        case 0xC00B: Status1(p, 1, 4, 6); break;
        case 0xC00C: Status1(p, 1, 7, 0); break;
        // Class 0, kind 0 is the flow status that StatusIn also understands: there 2 resumes the
        // adapter and 1 suspends it.
        case 0xC00D: Status1(p, 0, 0, 2); break;
        case 0xC00E: Status1(p, 0, 0, 1); break;
        case 0xC00F: Status1(p, 1, 8, 0); break;
        default: break;
    }
    return 0;
}

OocWord StatusFlowSet(void* obj, std::uint16_t, OocWord a, OocWord b, OocWord c) {
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                   static_cast<std::uint8_t>(c)};
    Status(Self(obj), 1, 2, bytes, 3);
    return 0;
}

OocWord PortInit(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // This is where an accepted connect gets its answer; commpep_create itself responds just to
    // refuse.
    ooc_send1(obj, kEvConnectResp, 0);
    return 0;
}

OocWord Respond(void* obj, std::uint16_t id, OocWord code, OocWord, OocWord) {
    std::uint8_t msg = 0;
    switch (id) {
        case kEvConnectResp: msg = kConnectResp; break;
        case kEvDisconnectResp: msg = kDisconnectResp; break;
        case kEvResetResp: msg = kResetResp; break;
        case kEvEnableResp: msg = kEnableResp; break;
        case kEvDisableResp: msg = kDisableResp; break;
        case 0xC01D: msg = kC01DResp; break;
        default: return 0;
    }
    Response(Self(obj), msg, static_cast<std::uint8_t>(code));
    return 0;
}

OocWord ControlResp(void* obj, std::uint16_t, OocWord type, OocWord result, OocWord) {
    const CommPep* p = Self(obj);
    if (std::uint8_t* m = NewMessage(p, 14, kControlResp)) {
        m[11] = static_cast<std::uint8_t>(type);
        m[12] = 1;
        m[13] = static_cast<std::uint8_t>(result);
        Send(m);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {kEvMessage, Message},
    {kEvClose, Close},
    {kEvStatusIn, StatusIn},
    {kEvControlIn, ControlIn},
    {0xC010, DataOut},
    {0xC008, StatusSignal},
    {0xC009, StatusLine},
    {0xC00A, StatusFixed},
    {0xC00B, StatusFixed},
    {0xC00C, StatusFixed},
    {0xC00D, StatusFixed},
    {0xC00E, StatusFixed},
    {0xC00F, StatusFixed},
    {0xC011, StatusFlowSet},
    {0xC012, PortInit},
    {kEvConnectResp, Respond},
    {kEvDisconnectResp, Respond},
    {kEvResetResp, Respond},
    {kEvEnableResp, Respond},
    {kEvDisableResp, Respond},
    {kEvControlResp, ControlResp},
    {0xC01D, Respond},
    {0, nullptr},
};

}  // namespace

// 24 is the number of rows in kEvents without the closing null row and has to change with the
// table.
const OocClass CommPep_Class = {&CommPep_Class, &Object_Class, kEvents, 24, sizeof(CommPep), "CommPep"};

TerminalAdapter* commpep_create(const std::uint8_t* request) {
    if (!request) return nullptr;
    auto* p = static_cast<CommPep*>(ooc_new(&CommPep_Class, nullptr, 0, 0));
    if (!p) return nullptr;
    for (auto& r : g_routes) {
        if (!r) {
            r = p;
            break;
        }
    }
    // The addresses must be set before ta_create, because the refusal below is built from them.
    // The request is read but not freed; its first 11 bytes must be readable, which
    // ircomm_msg_route has checked.
    p->mode = 0;
    p->media = request[0];
    p->own_device = request[1] & 0xFC;
    p->own_object = ReceiverObject(request);
    p->peer_device = request[2] & 0xFC;
    p->peer_object = static_cast<std::uint16_t>((request[2] & 0x03) << 8 | request[7]);
    p->transaction = request[8];
    p->pipe_handle = request[10];
    // A connect without byte 11 starts the pipe disabled.
    p->enabled = At(request, 11);
    p->adapter = ta_create(p, p->pipe_handle);
    if (!p->adapter) {
        // No adapter for the pipe: the connect is refused and the end point goes.
        Response(p, kConnectResp, kConnectRefused);
        RouteLeave(p);
        ooc_send0(p, OOC_DELETE);
        return nullptr;
    }
    return p->adapter;
}

TerminalAdapter* ircomm_msg_route(std::uint8_t* message) {
    if (!message) return nullptr;
    // Covers the addresses, the message id and the pipe handle in byte 10, which are read below
    // without further tests.
    if (Readable(message) < 11) {
        SimTraceWrite("CommPep: pipe message too short, dropped");
        kmf_block_free(message);
        return nullptr;
    }
    const std::uint8_t device = message[1] & 0xFC;
    const std::uint16_t object = ReceiverObject(message);
    for (CommPep* p : g_routes) {
        if (p && p->own_device == device && p->own_object == object && p->pipe_handle == message[10]) {
            // The end point now owns the message and may have deleted itself on a disconnect, so
            // the loop is left at once.
            ooc_send1(p, kEvMessage, ooc_ptr(message));
            return nullptr;
        }
    }
    TerminalAdapter* adapter = nullptr;
    // Other messages for an unknown end point are freed without an answer.
    if (MessageId(message) == kConnect) adapter = commpep_create(message);
    kmf_block_free(message);
    return adapter;
}

CommPep* commpep_route_entry(unsigned slot) { return slot < COMMPEP_ROUTES ? g_routes[slot] : nullptr; }
