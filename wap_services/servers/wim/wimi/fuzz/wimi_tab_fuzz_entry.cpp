/*
 * Runs the initialisation of the card tables against a small simulated card holding eight PKCS#15
 * files. Files the input leaves out or gives as empty come from a built-in default token, so
 * mutations of one file still meet a consistent rest. ApduSend only queues a copy of each command;
 * the main loop takes it out, lets Answer produce the reply and passes that to wimi_sl_response,
 * which may queue more. When no more is awaited, the tables in the root context are checked
 * against their limits and a summary is kept for wimi_tab_fuzz_last. Card, access table and PIN
 * probe are reached through globals that are valid only during a run.
 */
#include "wimi_tab_fuzz_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>

#include "wimi_wm_disp.h"
#include "wimi_wm_sl.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void CheckAt(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "wimi_tab_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

// ---- The default token ----

Bytes E(std::uint8_t tag, std::initializer_list<Bytes> parts) {
    Bytes content;
    for (const Bytes& p : parts) content.insert(content.end(), p.begin(), p.end());
    Bytes out = {tag};
    // DER short form up to 127 bytes, then 0x81 and one length byte: 130 bytes of content give 81
    // 82. There is no longer form, so content must stay within 255 bytes.
    if (content.size() >= 0x80) out.push_back(0x81);
    out.push_back(static_cast<std::uint8_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes S(const std::string& s, std::uint8_t tag = 0x0C) { return E(tag, {Bytes(s.begin(), s.end())}); }
// One content byte, so values from 0x80 up would read as negative under the INTEGER tag; the
// callers stay below that.
Bytes I(std::uint8_t v, std::uint8_t tag = 0x02) { return E(tag, {{v}}); }
// An absolute path of three file identifiers. Path(0x44, 0x01) leads to 3F00, 5015 and 4401, the
// last being a key of the card's file map.
Bytes Path(std::uint8_t hi, std::uint8_t lo) { return E(0x30, {E(0x04, {{0x3F, 0x00, 0x50, 0x15, hi, lo}})}); }

// Runs parallel to the list from wimi_tab_fuzz_default_files: entry i is the identifier of default
// file i. Changing the order of one without the other puts files under wrong identifiers.
const std::uint16_t kFiles[] = {0x5032, 0x5031, 0x4401, 0x4402, 0x4403, 0x4404, 0x4405, 0x4406};

Bytes Pin(const std::string& label, std::uint8_t authId, std::uint8_t reference, const Bytes& flags) {
    // authId is what a key's entry refers to, so Pin and Key must be given the same value for the
    // two to be linked. The numbers 4 and 8 are the minimum and stored lengths, and 0xFF is the
    // pad character.
    return E(0x30, {E(0x30, {S(label), E(0x03, {{7, 0x80}})}), E(0x30, {E(0x04, {{authId}})}),
                    E(0xA1, {E(0x30, {flags, E(0x0A, {{1}}), I(4), I(8), I(reference, 0x80), E(0x04, {{0xFF}}),
                                      E(0x30, {E(0x04, {{0x3F, 0x00, 0x50, 0x15}})})})})});
}
Bytes Key(std::uint8_t authId, std::uint8_t reference, std::uint8_t idByte) {
    // The reference is used twice, as the key reference and as the last byte of the path, so key 2
    // lies at 4B02. The two bytes 04 00 give a modulus of 1024 bits.
    return E(0x30, {E(0x30, {S("Key"), E(0x03, {{7, 0x80}}), E(0x04, {{authId}})}),
                    E(0x30, {E(0x04, {Bytes(20, idByte)}), E(0x03, {{5, 0x20}}), I(reference)}),
                    E(0xA1, {E(0x30, {Path(0x4B, reference), E(0x02, {{0x04, 0x00}})})})});
}
Bytes Cert(const std::string& label, std::uint8_t idByte, bool authority) {
    // Twenty equal bytes form the identifier. Using the same idByte as a Key entry pairs the
    // certificate with that key.
    Bytes attributes = E(0x04, {Bytes(20, idByte)});
    // The BOOLEAN is added only when true, since DER leaves out a default of false.
    if (authority) attributes = Cat({attributes, E(0x01, {{0xFF}})});
    attributes = Cat({attributes, E(0x30, {I(5), E(0x04, {Bytes(20, 0x5A)})})});
    // The certificate's path ends in 4341, which is not among the card's files, so selecting it
    // would get 6A82.
    return E(0x30, {E(0x30, {S(label), E(0x03, {{6, 0x40}})}), E(0x30, {attributes}),
                    E(0xA1, {E(0x30, {E(0x30, {E(0x04, {{0x3F, 0x00, 0x50, 0x15, 0x43, 0x41}}), I(0), I(100, 0x80)})})})});
}

// ---- The card ----

struct Card {
    std::map<std::uint16_t, Bytes> files;
    // Set by a successful file selection and used by later reads. The initial 0 matches no file,
    // so a read before any selection is refused.
    std::uint16_t current = 0;
    bool probeOk = false;
    bool noSize = false;
    // Counts commands from 1. Answer increments its counter before comparing, so 0 means that no
    // command gets the scripted word.
    std::size_t scriptedAt = 0;
    std::uint16_t scriptedSw = 0;
    std::size_t commands = 0;
    std::deque<Bytes> pending;  // commands not answered yet
};
// Points at a local of the running wimi_tab_fuzz_one, so it is null between completed runs and
// ApduSend must not be called then.
Card* g_card = nullptr;
WimiTabFuzzResult g_last{};
WimiSlContext* g_root = nullptr;

// One context exists per run, so a constant tag is enough.
std::uint8_t Tag(const WimiSlContext*) { return 1; }
void ApduSend(std::uint8_t, std::uint8_t, std::uint16_t length, const std::uint8_t* command) {
    Check(command && length >= 4 && length <= WIMI_SL_COMMAND_MAX);
    // MANAGE CHANNEL close is not answered.
    if (command[1] == 0x70 && command[2] == 0x80) return;
    // The bytes are copied because the sender may reuse its buffer. Queuing them instead of
    // answering here keeps the layer from being re-entered while it is still sending.
    g_card->pending.emplace_back(command, command + length);
}
void Nothing(std::uint8_t) {}
const WimiSlCardAccess kAccess = {Tag, ApduSend, Nothing, Nothing, Nothing};

Bytes Sw(Bytes data, std::uint16_t word) {
    // The status word follows the data, high byte first, so 0x6A82 ends the answer with 6A 82.
    data.push_back(static_cast<std::uint8_t>(word >> 8));
    data.push_back(static_cast<std::uint8_t>(word));
    return data;
}

Bytes Answer(Card& card, const Bytes& c) {
    ++card.commands;
    // The scripted word replaces whatever the command would have got, including a valid answer,
    // and leaves the card's selection unchanged.
    if (card.commands == card.scriptedAt) return Sw({}, card.scriptedSw);
    switch (c[1]) {
        // Opening a channel always yields channel number 1.
        case 0x70: return Sw({1}, 0x9000);
        case 0xA4: {
            if (c[2] == 0x04) return Sw({}, 0x9000);
            // Four header bytes, Lc and a two-byte identifier make seven, so anything shorter is
            // answered with a wrong length.
            if (c.size() < 7) return Sw({}, 0x6700);
            const std::uint16_t fid = static_cast<std::uint16_t>(c[5] << 8 | c[6]);
            // Directories are accepted without touching current, so the file selected before stays
            // the one that reads use.
            if (fid == 0x3F00 || fid == 0x5015) return Sw({}, 0x9000);
            auto f = card.files.find(fid);
            if (f == card.files.end()) return Sw({}, 0x6A82);
            card.current = fid;
            // An empty template leaves the size out, so the layer has to find the end of the file
            // by reading.
            if (card.noSize) return Sw({0x62, 0x00}, 0x9000);
            const std::size_t n = f->second.size();
            // The size goes in tag 80 as two bytes: a file of 300 bytes answers 62 04 80 02 01 2C.
            return Sw({0x62, 0x04, 0x80, 0x02, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}, 0x9000);
        }
        case 0xB0: {
            auto f = card.files.find(card.current);
            if (f == card.files.end()) return Sw({}, 0x6986);
            const std::size_t offset = static_cast<std::size_t>(c[2] << 8 | c[3]);
            // An Le of 0 asks for 256 bytes in a short command.
            const std::size_t want = c[4] ? c[4] : 256;
            if (offset >= f->second.size()) return Sw({}, 0x6B00);
            // The last part may be shorter than asked for: in a 300-byte file, a read of 256 from
            // offset 256 returns 44 bytes.
            const std::size_t n = std::min(want, f->second.size() - offset);
            return Sw(Bytes(f->second.begin() + static_cast<long>(offset), f->second.begin() + static_cast<long>(offset + n)),
                      0x9000);
        }
        // 63C3 reports a PIN not verified, with three tries left.
        case 0x20: return Sw({}, card.probeOk ? 0x9000 : 0x63C3);
        default: return Sw({}, 0x6D00);
    }
}

// The probe of the first PIN, as the PIN layer makes it.
std::uint8_t ProbeVerify(WimiSlContext* c, std::uint8_t index, WimiSlBuffer*) {
    Check(index < c->apps->pinCount);
    // Remembered before the selection starts, because ProbeSend later takes the PIN's reference
    // from this index.
    c->pinIndex = index;
    c->step = 204;
    WimiSlBuffer path{c->pins[index].path, c->pins[index].pathLength};
    return wimi_sl_select_path(c, &path, nullptr);
}
std::uint8_t ProbeSend(WimiSlContext* c) {
    WimiSlApp* app = wimi_sl_app_of(c);
    // A VERIFY with no data only asks for the PIN's state, so no value is needed. On channel 1
    // with reference 1 the command is 81 20 00 01.
    const std::uint8_t verify[] = {static_cast<std::uint8_t>(0x80 | app->channel), 0x20, 0x00,
                                   c->pins[c->pinIndex].reference};
    std::memcpy(c->command, verify, sizeof verify);
    // Set before sending, so the context already expects a PIN answer when the command goes out.
    c->phase = WIMI_SL_PHASE_PIN;
    wimi_sl_apdu_send(c, app->reader, c->command, sizeof verify);
    return 0;
}
std::uint8_t ProbeAnswer(WimiSlContext* c, std::uint16_t word) {
    if (word == WIMI_SW_OK) return 204;
    c->result = WIMI_SL_RES_WRONG_PIN;
    // A failure is reported as the running operation's number plus WIMI_SL_ACT_FAILED, so the
    // caller can tell which operation failed.
    return static_cast<std::uint8_t>(c->operation + WIMI_SL_ACT_FAILED);
}
// Only the probing part is filled in; the last two entries are null, as this run starts no other
// PIN or signing operation.
const WimiSlPinSign kProbe = {ProbeVerify, ProbeSend, ProbeAnswer, nullptr, nullptr};

bool Fits(const std::uint8_t* field, std::size_t size, std::uint8_t length) {
    (void)field;
    return length <= size;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> wimi_tab_fuzz_default_files() {
    const Bytes token = E(0x30, {I(0), E(0x04, {{1, 2, 3, 4, 5}}), S("R740"), S("WIM-1", 0x80), E(0x03, {{7, 0x80}}),
                                 E(0x30, {E(0x30, {I(1), E(0x06, {{0x67, 0x2B, 0x01, 0x03, 0x01}})})}),
                                 E(0xA2, {E(0x30, {I(1), I(0), E(0x05, {}), E(0x03, {{6, 0x40}})})})});
    // Each tag names a kind of directory, and the paths 4401 to 4405 must match the third to
    // seventh entries of kFiles.
    const Bytes odf = Cat({E(0xA8, {Path(0x44, 0x01)}), E(0xA0, {Path(0x44, 0x02)}), E(0xA4, {Path(0x44, 0x03)}),
                           E(0xA5, {Path(0x44, 0x04)}), E(0xA7, {Path(0x44, 0x05)})});
    const Bytes aodf = Cat({Pin("General", 1, 1, E(0x03, {{7, 0x0C, 0x80}})), Pin("Signing", 2, 2, E(0x03, {{4, 0x0C}}))});
    const Bytes prkdf = Cat({Key(1, 1, 0x11), Key(2, 2, 0x22)});
    // The 0xFF bytes after the two entries are not a certificate entry, so the scan meets a tail
    // it has to cope with.
    const Bytes cdf = Cat({Cert("Auth", 0x11, false), Cert("Sign", 0x22, false), Bytes(30, 0xFF)});
    const Bytes trusted = Cert("CA", 0x33, true);
    const Bytes dodf = E(0x30, {E(0x30, {}), E(0x30, {E(0x06, {{0x67, 0x2B, 0x01, 0x02, 0x01}})}), E(0xA1, {Path(0x44, 0x06)})});
    // The order is that of kFiles. The last file, 110 zero bytes, is the one the data object above
    // points to as 4406.
    return {token, odf, aodf, prkdf, cdf, trusted, dodf, Bytes(110, 0)};
}

std::vector<std::uint8_t> wimi_tab_fuzz_input(std::uint8_t flags, const std::vector<std::vector<std::uint8_t>>& files) {
    // The three zeros are the scripted position and word, so inputs built here start without an
    // injected status.
    Bytes in = {flags, 0, 0, 0};
    for (const Bytes& f : files) {
        // Two length bytes, high first, as the reader of the input expects; a file must therefore
        // be no longer than 65535 bytes.
        in.push_back(static_cast<std::uint8_t>(f.size() >> 8));
        in.push_back(static_cast<std::uint8_t>(f.size()));
        in.insert(in.end(), f.begin(), f.end());
    }
    return in;
}

int wimi_tab_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    Card card;
    card.probeOk = data[0] & 0x01;
    card.noSize = data[0] & 0x02;
    const bool scan = data[0] & 0x04;
    card.scriptedAt = data[1];
    card.scriptedSw = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    const auto defaults = wimi_tab_fuzz_default_files();
    std::size_t at = 4;
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        Bytes file;
        if (at + 2 <= size) {
            // The stated length is cut to what is left: if it says 50 but 8 bytes follow, the file
            // gets those 8.
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(data[at] << 8 | data[at + 1]), size - at - 2);
            file.assign(data + at + 2, data + at + 2 + n);
            at += 2 + n;
        }
        // An empty file cannot be expressed, since length 0 selects the default.
        card.files[kFiles[i]] = file.empty() ? defaults[i] : file;
    }
    g_card = &card;
    wimi_sl_card_access_set(&kAccess);
    wimi_sl_pinsign_set(&kProbe);
    WimiSlContext* root = wimi_sl_ctx_new(nullptr);
    if (!root) return 0;
    g_root = root;

    std::uint8_t action = 0;
    if (scan) {
        Check(wimi_sl_init_start(root) == 0);
        const std::uint8_t readers[] = {0xD0, 0xD1};
        action = wimi_sl_scan_start(root, 0, readers, sizeof readers);
    } else {
        std::uint8_t index = 0;
        // An opening that starts returns 0, which is mapped to WIMI_SL_ACT_WAIT so that both ways
        // share the loop below. A refusal skips the loop.
        action = wimi_sl_open(root, 0, &index) == 0 ? WIMI_SL_ACT_WAIT : 0;
    }
    // Also stops when nothing is pending. If the layer still waits then, the check after the loop
    // turns the stall into an abort.
    for (int round = 0; round < 5000 && action == WIMI_SL_ACT_WAIT && !card.pending.empty(); ++round) {
        const Bytes command = card.pending.front();
        card.pending.pop_front();
        const Bytes answer = Answer(card, command);
        // Answers are built by Sw and so hold at least the two status bytes; taking 2 from the
        // size cannot go below zero.
        const std::uint16_t word = static_cast<std::uint16_t>(answer[answer.size() - 2] << 8 | answer.back());
        action = wimi_sl_response(root, 0, answer.data(), static_cast<std::uint16_t>(answer.size() - 2), word);
    }
    // Every operation runs to its end.
    Check(action != WIMI_SL_ACT_WAIT);
    Check(root->operation == WIMI_SL_OP_NONE);
    Check(*root->initFlag == 0);
    const WimiSlApp* app = root->apps;
    Check(*root->appCount <= 1);
    // The counts are checked before they bound the loops below, which index the fixed tables with
    // them.
    Check(app->pinCount <= WIMI_SL_PINS && app->keyCount <= WIMI_SL_KEYS && app->certCount <= WIMI_SL_CERTS);
    Check(app->serialLength <= sizeof app->serial && app->labelLength <= sizeof app->label &&
          app->manufacturerLength <= sizeof app->manufacturer);
    for (int k = 0; k < 3; ++k) Check(app->dataPathLengths[k] <= 12);
    for (int t = 0; t < 2; ++t) Check(app->freeDirPathLength[t] <= 12);
    for (std::uint8_t i = 0; i < app->pinCount; ++i) {
        const WimiSlPin& p = root->pins[i];
        Check(Fits(p.label, sizeof p.label, p.labelLength) && Fits(p.path, sizeof p.path, p.pathLength));
    }
    for (std::uint8_t i = 0; i < app->keyCount; ++i) {
        const WimiSlKey& k = root->keys[i];
        Check(k.idLength <= 20 && k.labelLength <= 32 && k.pathLength <= 12);
        // The index is held to the table's capacity, not to pinCount, so it may name a slot that
        // was not filled.
        Check(k.pinIndex < WIMI_SL_PINS);
    }
    for (std::uint8_t i = 0; i < app->certCount; ++i) {
        const WimiSlCert& c = root->certs[i];
        Check(c.labelLength <= 32 && c.keyIdLength <= 20 && c.issuerKeyHashLength <= 20 && c.issuerHashLength <= 20 &&
              c.subjectHashLength <= 20 && c.pathLength <= 12 && c.idLength == 20);
        Check(c.certType == 1 || c.certType == 2);
        Check(c.keyIndex < WIMI_SL_KEYS && c.keyPinIndex < WIMI_SL_PINS);
    }

    // Taken before closing and freeing, because the counts are read through root.
    const WimiTabFuzzResult last = {*root->appCount, app->pinCount, app->keyCount, app->certCount, root->result};
    wimi_sl_close_all(root);
    wimi_sl_ctx_free(root);
    g_root = nullptr;
    g_last = last;
    wimi_sl_pinsign_set(nullptr);
    wimi_sl_card_access_set(nullptr);
    g_card = nullptr;
    return 0;
}

// Describes the last run that reached its end; an input that returns early leaves the earlier
// result in place.
WimiTabFuzzResult wimi_tab_fuzz_last() { return g_last; }
