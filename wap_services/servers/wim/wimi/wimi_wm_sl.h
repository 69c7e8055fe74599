// The WIM interface's card command layer: the operation contexts that share
// the card tables, the command APDUs (MANAGE CHANNEL, SELECT, READ BINARY,
// UPDATE BINARY) with their answer handlers, the class-byte fallback of the
// file selection, and the waiting queue that lets one operation at a time
// work on the card application.
//
// Commands leave through the card-access table that the WIM server installs
// (wimi_sl_card_access_set); the card's answer comes back later, through the
// server, to the answer dispatcher, which calls the handler of the phase the
// context waits in and ends the operation with wimi_sl_op_end. Everything
// runs in the WIM server's task; there are no locks.
//
// Answers are handed to the handlers as the response data without the
// status word, and the status word as a number (SW1 << 8 | SW2).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Codes ----

// Operation codes (the context's operation; the waiting queue restarts a
// context by it).
constexpr std::uint8_t WIMI_SL_OP_NONE = 0;
constexpr std::uint8_t WIMI_SL_OP_INIT = 16;
constexpr std::uint8_t WIMI_SL_OP_SELECT = 17;
constexpr std::uint8_t WIMI_SL_OP_READ = 18;
constexpr std::uint8_t WIMI_SL_OP_WRITE = 19;
constexpr std::uint8_t WIMI_SL_OP_PIN_VERIFY = 20;
constexpr std::uint8_t WIMI_SL_OP_PIN_CHANGE = 21;
constexpr std::uint8_t WIMI_SL_OP_PIN_UNBLOCK = 22;
constexpr std::uint8_t WIMI_SL_OP_PIN_DISABLE = 23;
constexpr std::uint8_t WIMI_SL_OP_PIN_ENABLE = 24;
constexpr std::uint8_t WIMI_SL_OP_SIGN = 34;
constexpr std::uint8_t WIMI_SL_OP_CERT_WRITE = 36;
constexpr std::uint8_t WIMI_SL_OP_CERT_41 = 41;
constexpr std::uint8_t WIMI_SL_OP_CERT_49 = 49;
constexpr std::uint8_t WIMI_SL_OP_OPEN = 48;

// Phases: the card answer a context waits for.
constexpr std::uint8_t WIMI_SL_PHASE_NONE = 0;
constexpr std::uint8_t WIMI_SL_PHASE_READERS = 128;
constexpr std::uint8_t WIMI_SL_PHASE_READERS_2 = 129;
constexpr std::uint8_t WIMI_SL_PHASE_CHANNEL_OPEN = 130;
constexpr std::uint8_t WIMI_SL_PHASE_APP_SELECT = 131;
constexpr std::uint8_t WIMI_SL_PHASE_SELECT = 132;
constexpr std::uint8_t WIMI_SL_PHASE_READ = 133;
constexpr std::uint8_t WIMI_SL_PHASE_UPDATE = 134;
constexpr std::uint8_t WIMI_SL_PHASE_PIN = 135;
constexpr std::uint8_t WIMI_SL_PHASE_SE_RESTORE = 140;
constexpr std::uint8_t WIMI_SL_PHASE_SIGN_1 = 146;
constexpr std::uint8_t WIMI_SL_PHASE_SIGN_2 = 147;

// Result codes: the context's result when an operation ends.
constexpr std::uint8_t WIMI_SL_RES_OK = 0;
constexpr std::uint8_t WIMI_SL_RES_MEMORY = 13;         // 6581
constexpr std::uint8_t WIMI_SL_RES_NO_DIAGNOSIS = 14;   // 6F00
constexpr std::uint8_t WIMI_SL_RES_UNEXPECTED = 15;     // any other status word, a bad answer
constexpr std::uint8_t WIMI_SL_RES_CHANNEL = 16;        // MANAGE CHANNEL 9000 without one channel byte
constexpr std::uint8_t WIMI_SL_RES_NOT_SUPPORTED = 18;  // 6700, 6B00, 6D00, 6E00
constexpr std::uint8_t WIMI_SL_RES_NO_ROOM = 20;
constexpr std::uint8_t WIMI_SL_RES_NO_CHANNEL = 21;     // 6200 or 6D00 to MANAGE CHANNEL
constexpr std::uint8_t WIMI_SL_RES_NO_APP = 22;         // 6A82 to the application SELECT
constexpr std::uint8_t WIMI_SL_RES_BAD_DIRECTORY = 23;
constexpr std::uint8_t WIMI_SL_RES_NO_FILE = 29;        // 6A82 to a file SELECT
constexpr std::uint8_t WIMI_SL_RES_NO_SIZE = 30;        // no 80 02 in the SELECT answer
constexpr std::uint8_t WIMI_SL_RES_OFFSET = 31;         // 6A86 to READ or UPDATE BINARY
constexpr std::uint8_t WIMI_SL_RES_WRONG_PIN = 32;
constexpr std::uint8_t WIMI_SL_RES_PIN_BLOCKED = 33;
constexpr std::uint8_t WIMI_SL_RES_SECURITY = 35;       // 6982
constexpr std::uint8_t WIMI_SL_RES_CONDITIONS = 36;     // 6985 to a PIN command
constexpr std::uint8_t WIMI_SL_RES_SE = 37;             // 6600

// Immediate return codes of the start functions (0: started or queued).
constexpr std::uint8_t WIMI_SL_STARTED = 0;
constexpr std::uint8_t WIMI_SL_NO_CONTEXT = 161;
constexpr std::uint8_t WIMI_SL_FAILED = 162;
constexpr std::uint8_t WIMI_SL_BUSY = 163;
constexpr std::uint8_t WIMI_SL_BAD_ARGUMENT = 164;
constexpr std::uint8_t WIMI_SL_NO_APPLICATION = 165;
constexpr std::uint8_t WIMI_SL_NO_SE = 166;
constexpr std::uint8_t WIMI_SL_PIN_REFUSED_167 = 167;
constexpr std::uint8_t WIMI_SL_NOTHING_LEFT = 171;
constexpr std::uint8_t WIMI_SL_PIN_REFUSED_172 = 172;

// Action codes of the answer handlers (besides the operation code for an
// operation ended well and the operation code + 48 for one ended with the
// context's result).
constexpr std::uint8_t WIMI_SL_ACT_NONE = 0;
constexpr std::uint8_t WIMI_SL_ACT_WAIT = 1;
constexpr std::uint8_t WIMI_SL_ACT_SELECTED = 17;
constexpr std::uint8_t WIMI_SL_ACT_READ = 18;
constexpr std::uint8_t WIMI_SL_ACT_WRITTEN = 19;
constexpr std::uint8_t WIMI_SL_ACT_FAILED = 48;  // added to the operation code
constexpr std::uint8_t WIMI_SL_ACT_SELECT_FAILED = 65;
constexpr std::uint8_t WIMI_SL_ACT_READ_FAILED = 66;
constexpr std::uint8_t WIMI_SL_ACT_WRITE_FAILED = 67;

// Status words the layer knows by name.
constexpr std::uint16_t WIMI_SW_OK = 0x9000;
constexpr std::uint16_t WIMI_SW_WARNING = 0x6200;
constexpr std::uint16_t WIMI_SW_MEMORY = 0x6581;
constexpr std::uint16_t WIMI_SW_WRONG_LENGTH = 0x6700;
constexpr std::uint16_t WIMI_SW_SECURITY = 0x6982;
constexpr std::uint16_t WIMI_SW_CONDITIONS = 0x6985;
constexpr std::uint16_t WIMI_SW_NOT_FOUND = 0x6A82;
constexpr std::uint16_t WIMI_SW_BAD_P1P2 = 0x6A86;
constexpr std::uint16_t WIMI_SW_WRONG_P1P2 = 0x6B00;
constexpr std::uint16_t WIMI_SW_INS = 0x6D00;
constexpr std::uint16_t WIMI_SW_CLASS = 0x6E00;
constexpr std::uint16_t WIMI_SW_NO_DIAGNOSIS = 0x6F00;

// ---- Limits ----
constexpr std::size_t WIMI_SL_PATH_MAX = 12;  // six 2-byte file identifiers
constexpr std::size_t WIMI_SL_COMMAND_MAX = 262;
constexpr std::uint16_t WIMI_SL_CHUNK_MAX = 255;
constexpr std::uint8_t WIMI_SL_NO_CHANNEL = 255;
constexpr std::uint8_t WIMI_SL_NO_APP_INDEX = 255;
constexpr std::uint32_t WIMI_SL_SE_NONE = 5;
constexpr std::uint8_t WIMI_SL_CLASS_PROPRIETARY = 0x80;
constexpr std::uint8_t WIMI_SL_CLASS_ISO = 0x00;
constexpr std::size_t WIMI_SL_PINS = 6;
constexpr std::size_t WIMI_SL_KEYS = 8;
constexpr std::size_t WIMI_SL_CERTS = 10;

// ---- Records ----

// A byte-buffer descriptor.
struct WimiSlBuffer {
    std::uint8_t* data;
    std::uint16_t size;
};

// An object directory entry's path (an array of these lives during the
// initialisation).
struct WimiSlPath {
    std::uint8_t* data;
    std::uint16_t length;
};

// A PIN of the card (authentication object directory order).
struct WimiSlPin {
    std::uint8_t label[32];
    std::uint8_t path[12];
    std::uint8_t labelLength;
    std::uint8_t pathLength;
    std::uint8_t reference;
    std::uint8_t minLength;
    std::uint8_t storedLength;
    std::uint8_t padChar;
    std::uint8_t flags;  // 0x80 verification enabled, 0x40 change disabled, 0x20 unblock disabled, 0x10 disable allowed
    std::uint8_t authId;
};

// A private key of the card (private key directory order).
struct WimiSlKey {
    std::uint16_t usage;
    std::uint16_t modulusBits;
    std::uint8_t id[20];
    std::uint8_t label[32];
    std::uint8_t path[12];
    std::uint8_t idLength;
    std::uint8_t labelLength;
    std::uint8_t pathLength;
    std::uint8_t keyType;
    std::uint8_t keyReference;
    std::uint8_t pinIndex;
};

// A certificate of the card (reading order over its certificate directories).
struct WimiSlCert {
    std::uint16_t entryOffset;
    std::uint16_t valueLength;
    std::uint16_t valueOffset;
    std::uint8_t id[20];
    std::uint8_t label[32];
    std::uint8_t keyId[20];
    std::uint8_t subjectHash[20];
    std::uint8_t issuerHash[20];
    std::uint8_t issuerKeyHash[20];
    std::uint8_t path[12];
    std::uint8_t idLength;
    std::uint8_t labelLength;
    std::uint8_t keyIdLength;
    std::uint8_t issuerKeyHashLength;
    std::uint8_t pathLength;
    std::uint8_t issuerHashLength;
    std::uint8_t subjectHashLength;
    std::uint8_t modifiable;
    std::uint8_t authority;
    std::uint8_t valueInDirectory;
    std::uint8_t certType;
    std::uint8_t keyIndex;
    std::uint8_t keyPinIndex;
};

struct WimiSlContext;

// The one application record of the card.
struct WimiSlApp {
    WimiSlPath* dirPaths;          // object directory entries' paths (initialisation only)
    std::uint8_t* dirTypes;        // their types (low four bits of the tag)
    WimiSlContext* queue;          // head of the waiting queue
    std::uint16_t dataOffsets[3];  // first record in the files of 2.23.43.1.2.1, .2.2, .2.4
    std::uint16_t freeOffset[2];   // largest free area (certificate directories of type 4, 6)
    std::uint16_t freeSize[2];
    std::uint16_t freeCount[2];
    std::uint16_t freeBytes[2];
    std::uint8_t reader;
    std::uint8_t open;
    std::uint8_t channel;          // 255 none, 0 basic
    std::uint8_t se[5];
    std::uint8_t pinCount;
    std::uint8_t keyCount;
    std::uint8_t certCount;
    std::uint8_t dirCount;
    std::uint8_t dataCounts[3];
    std::uint8_t tokenVersion;
    std::uint8_t serial[10];
    std::uint8_t manufacturer[32];
    std::uint8_t label[32];
    std::uint8_t dataPaths[3][12];
    std::uint8_t serialLength;
    std::uint8_t manufacturerLength;
    std::uint8_t labelLength;
    std::uint8_t dataPathLengths[3];
    std::uint8_t selectClass;      // 0x80, or 0x00 after the fallback
    std::uint32_t currentSe;       // 5 none
    std::uint8_t generalPinState;
    std::uint8_t freeDirIndex[2];
    std::uint8_t freeDirPath[2][12];
    std::uint8_t freeDirPathLength[2];
};

// An operation context. The root context creates the shared blocks; every
// later context made from it shares them by pointer.
struct WimiSlContext {
    std::uint8_t operation;  // 0 idle
    std::uint8_t phase;
    std::uint8_t step;
    std::uint8_t result;
    std::uint8_t resumed;    // 1 while restarted from the waiting queue
    std::uint8_t appIndex;   // 255 none
    std::uint32_t se;        // security environment chosen; 5 none
    std::uint16_t fileSize;  // size of the last selected file (when asked)
    // The path being selected, or (sharing its place) the next offset of a
    // binary read or write.
    union {
        std::uint8_t path[WIMI_SL_PATH_MAX];
        std::uint16_t offset;
    };
    std::uint8_t pathLength;
    std::uint8_t element;        // index of the file identifier being selected
    std::uint16_t* sizeTarget;   // where the selection stores the file size; null: not wanted
    std::uint16_t remaining;     // bytes still to read or write
    std::uint16_t asked;         // bytes asked for by the READ BINARY awaited
    WimiSlBuffer* buffer;        // the caller's buffer
    std::uint8_t* cursor;        // next byte to fill or send
    WimiSlContext* next;         // link of the waiting queue

    // The card-access dispatcher's and the tables' fields.
    std::uint8_t readers[8];
    std::uint16_t dataCapacity;
    std::uint8_t readerCount;
    std::uint8_t readerIndex;
    WimiSlPath currentPath;
    WimiSlBuffer data;           // released when the operation ends
    void* args[3];
    WimiSlCert* entry;
    std::uint16_t dirFileSize;
    std::uint8_t pinIndex;
    std::uint8_t dirCounter;     // certificate directory files in reading order, from 1

    // Shared blocks.
    WimiSlApp* apps;
    std::uint8_t* appCount;
    std::uint8_t* initFlag;
    WimiSlPin* pins;
    WimiSlKey* keys;
    WimiSlCert* certs;
    std::uint8_t* keyList;       // 16 bytes: (application, key) pairs
    std::uint8_t* keyListCount;
    std::uint8_t* certList;      // 20 bytes: (application, certificate) pairs
    std::uint8_t* certListCount;
    std::uint8_t* command;       // WIMI_SL_COMMAND_MAX bytes: the APDU being built

    // The PIN and signing operations' arguments, kept while the context
    // waits its turn (wimi_wm_pin.h, wimi_wm_sign.h). The descriptors point
    // at the caller's bytes.
    std::uint8_t pinHeader[3];   // CLA INS P1 of the PIN command
    std::uint8_t pinHeaderLength;
    WimiSlBuffer pinValues[2];   // first and second value; wiped once the command is built
    WimiSlBuffer pinPath;        // the PIN entry's path
    std::uint8_t keyIndex;       // the key a signature is made with
    WimiSlBuffer signData;       // the data to sign
    WimiSlBuffer* signOutput;    // receives the signature and its length
    // The initialisation's place in the object directory.
    std::uint8_t dirPosition;    // next object directory entry to look at for a certificate directory
    std::uint8_t dirType;        // type of the certificate directory being read (4, 5 or 6)
    std::uint8_t wapWimTried;    // 1 once the "WAP-WIM" application was selected on this reader
    // The certificate storage's place (wimi_wm_store.h): the bytes being
    // written, the chosen unused-space entry (its offset in the file, its
    // length value's offset in the entry and size, the length left), the
    // directory entry's size and a read's value offset.
    WimiSlBuffer storeWrite;
    std::uint16_t storeUsOffset;
    std::uint16_t storeLengthOffset;
    std::uint16_t storeRemaining;
    std::uint16_t storeEntrySize;
    std::uint16_t storeValueOffset;
    std::uint8_t storeLengthBytes;
};

// ---- The WIM server's card-access entries ----
// Each returns at once; a command is always taken as sent. The request tag
// routes the card's answer back to the context.
struct WimiSlCardAccess {
    std::uint8_t (*request_tag)(const WimiSlContext* context);
    void (*apdu_send)(std::uint8_t tag, std::uint8_t reader, std::uint16_t length, const std::uint8_t* command);
    void (*readers_request)(std::uint8_t tag);
    void (*reader_power_on)(std::uint8_t reader);
    void (*reader_power_off)(std::uint8_t reader);
};
// Installs the table (null: none; commands are then dropped with a trace).
void wimi_sl_card_access_set(const WimiSlCardAccess* access);
const WimiSlCardAccess* wimi_sl_card_access();

// Hands the command to the server with the context's request tag. The
// command buffer is wiped once the server has its copy, so that no PIN bytes
// stay in it.
void wimi_sl_apdu_send(WimiSlContext* context, std::uint8_t reader, std::uint8_t* command, std::uint16_t length);
void wimi_sl_reader_power_on(std::uint8_t reader);
void wimi_sl_reader_power_off(std::uint8_t reader);
void wimi_sl_readers_request(WimiSlContext* context);

// ---- Contexts ----
// A new context sharing the blocks of `existing`, or with new shared blocks
// when none is given; null while the initialisation runs or without memory.
WimiSlContext* wimi_sl_ctx_new(WimiSlContext* existing);
// Frees the context (not the shared blocks); 161 without one.
std::uint8_t wimi_sl_ctx_free(WimiSlContext* context);
// The context's result (0 without a context).
std::uint8_t wimi_sl_result_get(const WimiSlContext* context);
// The application record the context uses, null for none or an index out of
// the table.
WimiSlApp* wimi_sl_app_of(const WimiSlContext* context);
// Ends the running operation: operation 16 clears the initialisation flag;
// 16, 41, 48 and 49 release the data buffer; operation and phase become 0
// and the context leaves the waiting queue (which starts the next one).
void wimi_sl_op_end(WimiSlContext* context);

// ---- Status words ----
std::uint8_t wimi_sl_sw_to_result(std::uint16_t sw);

// ---- Opening and closing the WIM application ----
// Prepares the context's application record for a new session on `reader`,
// makes the context the head of the queue, powers the reader on and opens a
// channel (phase 130). 0, 161 without a context, 165 without an application
// slot.
std::uint8_t wimi_sl_app_open(WimiSlContext* context, std::uint8_t reader);
std::uint8_t wimi_sl_channel_open_answer(WimiSlContext* context, const std::uint8_t* answer, std::uint16_t length,
                                         std::uint16_t sw);
std::uint8_t wimi_sl_app_select_answer(WimiSlContext* context, std::uint16_t sw);
// SELECT "WAP-WIM" on the open channel (phase 131).
std::uint8_t wimi_sl_wapwim_select(WimiSlContext* context);
std::uint8_t wimi_sl_app_close(WimiSlContext* context);
std::uint8_t wimi_sl_close_all(WimiSlContext* context);

// ---- Files ----
// Path: 1 to 6 file identifiers (164 for an empty, odd or longer path or no
// data; 165 without an application). Operation 17 when the context is idle,
// otherwise a step of the running operation. `sizeTarget` receives the
// selected file's size (null: not wanted).
std::uint8_t wimi_sl_select_path(WimiSlContext* context, const WimiSlBuffer* path, std::uint16_t* sizeTarget);
// The buffer (data and a non-zero size) is filled from `offset` of the
// selected file, or written there. Operation 18 or 19 when idle. 165
// without an application with an open channel.
std::uint8_t wimi_sl_read_binary(WimiSlContext* context, std::uint16_t offset, WimiSlBuffer* buffer);
std::uint8_t wimi_sl_update_binary(WimiSlContext* context, std::uint16_t offset, WimiSlBuffer* buffer);
std::uint8_t wimi_sl_select_answer(WimiSlContext* context, const std::uint8_t* answer, std::uint16_t length,
                                   std::uint16_t sw);
std::uint8_t wimi_sl_read_answer(WimiSlContext* context, const std::uint8_t* answer, std::uint16_t length,
                                 std::uint16_t sw);
std::uint8_t wimi_sl_update_answer(WimiSlContext* context, const std::uint8_t* answer, std::uint16_t length,
                                   std::uint16_t sw);

// ---- Waiting queue ----
// True when the context may run now (it is, or becomes, the head).
bool wimi_sl_queue_enter(WimiSlContext* context);
// Takes the context out; when it was the head, the next one is restarted
// through the start function of its operation.
void wimi_sl_queue_leave(WimiSlContext* context);
// The start function the queue restarts a waiting context of `operation`
// with (it sees the resumed flag and goes on with what the context holds).
// Selection, read and write are known; the other operations' owners add
// theirs.
using WimiSlRestart = std::uint8_t (*)(WimiSlContext* context);
void wimi_sl_restart_set(std::uint8_t operation, WimiSlRestart restart);
