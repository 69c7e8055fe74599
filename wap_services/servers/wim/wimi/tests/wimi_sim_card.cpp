/*
 * Simulates a smart card in memory and a reader object that carries commands to it over the
 * communication manager. load fills a Card from a text description, and reader_create then
 * registers the reader bound to that card. MessageIn unwraps a command, hands it to Card::apdu and
 * wraps the answer for the sender. The command handlers share one file tree, one set of PINs and
 * one set of keys, while the selected file and signing key belong to a channel. The reader borrows
 * the Card, which must therefore live until reader_delete.
 */
#include "wimi_sim_card.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"

namespace simwim {

// High byte first, so 0x6A82 becomes 6A 82.
Bytes sw(std::uint16_t word) { return {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)}; }

namespace {

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The index counts two-byte identifiers, not bytes: in the path 50 15 44 01, index 1 gives 0x4401.
// The caller keeps it within the path.
std::uint16_t Fid(const Bytes& path, std::size_t i) {
    return static_cast<std::uint16_t>(path[2 * i] << 8 | path[2 * i + 1]);
}

// The data field of a short command (Lc from byte 4); false when the
// command's length does not match its Lc.
bool DataOf(const Bytes& c, Bytes& data, bool leMayFollow = false) {
    data.clear();
    // Four bytes are a bare header, and a fifth byte alone is taken as the expected length, so
    // both succeed with empty data.
    if (c.size() <= 5) return c.size() >= 4;
    const std::size_t lc = c[4];
    // With Lc 2 the command must be 7 bytes long, or 8 where a trailing Le is allowed.
    if (c.size() != 5 + lc && !(leMayFollow && c.size() == 6 + lc)) return false;
    data.assign(c.begin() + 5, c.begin() + 5 + static_cast<std::ptrdiff_t>(lc));
    return true;
}

}  // namespace

// The root sits at index 0 with parent -1, and find and select rely on that index. Channel 0
// starts open, and manage_channel never closes it.
Card::Card() { nodes_.push_back({0x3F00, true, {}, {}, -1, {}}); channels_[0].open = true; }

int Card::child(int df, std::uint16_t fid) const {
    for (int c : nodes_[df].children)
        if (nodes_[c].fid == fid) return c;
    return -1;
}

// Paths are relative to the root and leave out 3F00. An empty path therefore yields 0, the root
// itself.
int Card::find(const Bytes& path) const {
    int n = 0;
    for (std::size_t i = 0; i < path.size() / 2; ++i) {
        n = child(n, Fid(path, i));
        if (n < 0) return -1;
    }
    return n;
}

// The path needs at least one identifier, and its parent must already be present; otherwise
// nothing is added and no error is reported. Parents therefore have to come first in the fixture.
void Card::add_df(const Bytes& path, const Bytes& aid) {
    const int parent = find(Bytes(path.begin(), path.end() - 2));
    if (parent < 0) return;
    nodes_.push_back({Fid(path, path.size() / 2 - 1), true, aid, {}, parent, {}});
    // Nodes refer to each other by index, so these links stay valid as nodes_ grows.
    nodes_[parent].children.push_back(static_cast<int>(nodes_.size() - 1));
}

void Card::add_ef(const Bytes& path, const Bytes& content) {
    const int parent = find(Bytes(path.begin(), path.end() - 2));
    if (parent < 0) return;
    nodes_.push_back({Fid(path, path.size() / 2 - 1), false, {}, content, parent, {}});
    nodes_[parent].children.push_back(static_cast<int>(nodes_.size() - 1));
}

// Null means the path is missing or names a directory.
Bytes* Card::file(const Bytes& path) {
    const int n = find(path);
    return n < 0 || nodes_[n].df ? nullptr : &nodes_[n].data;
}

void Card::add_pin(const Pin& pin) { pins_[pin.reference] = pin; }
Pin* Card::pin(std::uint8_t reference) {
    auto it = pins_.find(reference);
    return it == pins_.end() ? nullptr : &it->second;
}
void Card::add_key(const Key& key) { keys_[key.reference] = key; }

// Counts attempts, not successes, since apdu logs a command before judging it.
std::size_t Card::count(std::uint8_t ins) const {
    std::size_t n = 0;
    for (const Bytes& c : log)
        if (c.size() >= 2 && c[1] == ins) ++n;
    return n;
}

Bytes Card::apdu(const Bytes& command) {
    log.push_back(command);
    if (command.size() < 4) return sw(0x6700);
    const std::uint8_t cla = command[0];
    const std::uint8_t ins = command[1];
    // A scripted answer is used once, in list order, and a negative ins matches any instruction.
    // It replaces the handler entirely, so files, PINs and channels stay untouched.
    for (auto it = scripted.begin(); it != scripted.end(); ++it) {
        if (it->ins < 0 || it->ins == ins) {
            Bytes answer = it->answer;
            scripted.erase(it);
            return answer;
        }
    }
    // The mask ignores the two low bits, which carry the channel number: 0x81 is class 80 on
    // channel 1.
    if ((cla & 0xFC) != 0x00 && (cla & 0xFC) != 0x80) return sw(0x6E00);
    if ((cla & 0x80) && refuseClass80.count(ins)) return sw(0x6E00);
    // Handled ahead of the open check, so the channel named in the class byte is not examined for
    // this command.
    if (ins == 0x70) return manage_channel(command);
    const std::uint8_t channel = cla & 0x03;
    if (!channels_[channel].open) return sw(0x6881);
    Channel& ch = channels_[channel];
    switch (ins) {
        case 0xA4: return select(ch, command);
        case 0xB0: return read(ch, command);
        case 0xD6: return update(ch, command);
        case 0x20:
        case 0x24:
        case 0x26:
        case 0x28:
        case 0x2C: return pin_command(command);
        case 0x22: return mse(ch, command);
        case 0x2A: return sign(ch, command);
        default: return sw(0x6D00);
    }
}

Bytes Card::manage_channel(const Bytes& c) {
    if (c[2] == 0x00) {
        if (noChannels) return sw(0x6881);
        for (std::uint8_t n = 1; n < 4; ++n) {
            if (!channels_[n].open) {
                // Starting from a fresh Channel drops the selection and key left by an earlier use
                // of the same number.
                channels_[n] = Channel{};
                channels_[n].open = true;
                // The answer carries the number assigned: 01 90 00 when channel 1 was free.
                return Cat({n}, sw(0x9000));
            }
        }
        return sw(0x6A81);
    }
    if (c[2] == 0x80) {
        const std::uint8_t n = c[3];
        if (n == 0 || n > 3) return sw(0x6A86);
        if (!channels_[n].open) return sw(0x6881);
        channels_[n].open = false;
        return sw(0x9000);
    }
    return sw(0x6A86);
}

Bytes Card::select(Channel& ch, const Bytes& c) {
    Bytes data;
    if (!DataOf(c, data, true)) return sw(0x6700);
    if (c[2] == 0x04) {
        for (std::size_t n = 0; n < nodes_.size(); ++n) {
            // Directories without an AID are skipped, or a command with empty data would match the
            // first of them. The match is on the full AID, not a prefix.
            if (nodes_[n].df && !nodes_[n].aid.empty() && nodes_[n].aid == data) {
                ch.df = static_cast<int>(n);
                ch.ef = -1;
                return sw(0x9000);
            }
        }
        return sw(0x6A82);
    }
    if (c[2] != 0x00) return sw(0x6A86);
    if (data.size() != 2) return sw(0x6700);
    const std::uint16_t fid = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    // The search order decides between equal identifiers: the root, children of the current
    // directory, its parent, then the parent's children.
    int n = -1;
    if (fid == 0x3F00) n = 0;
    if (n < 0) n = child(ch.df, fid);
    if (n < 0 && nodes_[ch.df].parent >= 0) {
        const int parent = nodes_[ch.df].parent;
        if (nodes_[parent].fid == fid) n = parent;
        if (n < 0) n = child(parent, fid);
    }
    if (n < 0) return sw(0x6A82);
    const Node& node = nodes_[n];
    if (node.df) {
        ch.df = n;
        ch.ef = -1;
    } else {
        // The current directory is left as it was, so later searches start from the same place.
        ch.ef = n;
    }
    // The file control parameters: size (for an EF), descriptor, identifier.
    Bytes fcp;
    // The size takes two bytes, high first: a 300-byte file gives 80 02 01 2C. With omitFileSize
    // set, the caller gets no size and has to cope without it.
    if (!node.df && !omitFileSize)
        fcp = Cat(fcp, {0x80, 0x02, static_cast<std::uint8_t>(node.data.size() >> 8),
                        static_cast<std::uint8_t>(node.data.size())});
    fcp = Cat(fcp, {0x82, 0x01, static_cast<std::uint8_t>(node.df ? 0x38 : 0x01), 0x83, 0x02, data[0], data[1]});
    Bytes answer = {0x62, static_cast<std::uint8_t>(fcp.size())};
    return Cat(Cat(answer, fcp), sw(0x9000));
}

Bytes Card::read(Channel& ch, const Bytes& c) {
    if (c[2] & 0x80) return sw(0x6A81);  // short file identifiers: not here
    if (ch.ef < 0) return sw(0x6986);
    if (c.size() != 5) return sw(0x6700);
    const Bytes& data = nodes_[ch.ef].data;
    const std::size_t offset = static_cast<std::size_t>(c[2] << 8 | c[3]);
    // Le is a single byte, so zero stands for 256.
    const std::size_t le = c[4] == 0 ? 256 : c[4];
    if (offset >= data.size()) return sw(0x6B00);
    // For a 10-byte file, offset 8 and Le 4 return the last two bytes with 6282, which says the
    // file ended early.
    const std::size_t n = std::min(le, data.size() - offset);
    Bytes answer(data.begin() + static_cast<std::ptrdiff_t>(offset),
                 data.begin() + static_cast<std::ptrdiff_t>(offset + n));
    return Cat(answer, sw(n < le ? 0x6282 : 0x9000));
}

Bytes Card::update(Channel& ch, const Bytes& c) {
    if (c[2] & 0x80) return sw(0x6A81);
    if (ch.ef < 0) return sw(0x6986);
    Bytes data;
    if (!DataOf(c, data) || data.empty()) return sw(0x6700);
    Bytes& file = nodes_[ch.ef].data;
    const std::size_t offset = static_cast<std::size_t>(c[2] << 8 | c[3]);
    if (offset >= file.size()) return sw(0x6B00);
    // A file keeps its size: writing 3 bytes at offset 8 of a 10-byte file is refused before a
    // byte is changed.
    if (offset + data.size() > file.size()) return sw(0x6A84);
    std::memcpy(file.data() + offset, data.data(), data.size());
    return sw(0x9000);
}

// With three tries left, a wrong value answers 63C2; with one left it answers 6983, blocked. The
// count shares a byte with the C nibble, so it must not exceed 15.
Bytes Card::wrong_pin(Pin& p) {
    p.verified = false;
    if (p.tries > 0) --p.tries;
    return p.tries == 0 ? sw(0x6983) : sw(static_cast<std::uint16_t>(0x63C0 | p.tries));
}

// P2 names the PIN. Length errors and blocked PINs are answered before any comparison, so a wrong
// length costs no try and the right value does not revive a blocked PIN. The verified flag belongs
// to the card, so it counts on all channels.
Bytes Card::pin_command(const Bytes& c) {
    const std::uint8_t ins = c[1];
    Pin* p = pin(c[3]);
    if (c[2] != 0x00 && !(ins == 0x2C && c[2] == 0x00)) return sw(0x6A86);
    if (!p) return sw(0x6A88);
    Bytes data;
    if (!DataOf(c, data)) return sw(0x6700);
    const std::size_t n = p->storedLength;
    switch (ins) {
        case 0x20:  // VERIFY
            // An empty VERIFY only asks for the state and uses up no try.
            if (data.empty()) {
                if (!p->enabled || p->verified) return sw(0x9000);
                return p->tries == 0 ? sw(0x6983) : sw(static_cast<std::uint16_t>(0x63C0 | p->tries));
            }
            if (data.size() != n) return sw(0x6700);
            if (p->tries == 0) return sw(0x6983);
            if (data != p->value) return wrong_pin(*p);
            p->tries = p->maxTries;
            p->verified = true;
            return sw(0x9000);
        case 0x24:  // CHANGE REFERENCE DATA: old, new
            if (data.size() != 2 * n) return sw(0x6700);
            if (p->tries == 0) return sw(0x6983);
            // Old and new values are both at full stored length, so a stored length of 8 needs 16
            // bytes and no separator.
            if (Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n)) != p->value) return wrong_pin(*p);
            p->value.assign(data.begin() + static_cast<std::ptrdiff_t>(n), data.end());
            p->tries = p->maxTries;
            p->verified = true;
            return sw(0x9000);
        case 0x2C: {  // RESET RETRY COUNTER: PUK, new PIN
            Pin* puk = pin(p->pukReference);
            if (!puk) return sw(0x6985);
            if (data.size() != puk->storedLength + n) return sw(0x6700);
            if (puk->tries == 0) return sw(0x6983);
            // A wrong PUK costs the PUK a try, not the PIN.
            if (Bytes(data.begin(), data.begin() + puk->storedLength) != puk->value) return wrong_pin(*puk);
            puk->tries = puk->maxTries;
            p->value.assign(data.begin() + puk->storedLength, data.end());
            p->tries = p->maxTries;
            // Resetting the PIN does not verify it; a VERIFY must follow before a key that needs
            // it can sign.
            p->verified = false;
            return sw(0x9000);
        }
        case 0x26:  // DISABLE VERIFICATION
        case 0x28:  // ENABLE VERIFICATION
            if (data.size() != n) return sw(0x6700);
            if (p->tries == 0) return sw(0x6983);
            if (data != p->value) return wrong_pin(*p);
            p->tries = p->maxTries;
            // Only the enabled flag differs between the two instructions; the verified flag stays
            // as it was.
            p->enabled = ins == 0x28;
            return sw(0x9000);
        default: return sw(0x6D00);
    }
}

Bytes Card::mse(Channel& ch, const Bytes& c) {
    if (c[2] == 0xF3) {  // RESTORE of a stored environment: the key is chosen again
        ch.seKey = 0;
        return sw(0x9000);
    }
    if (c[2] != 0x41 || c[3] != 0xB6) return sw(0x6A86);
    Bytes data;
    if (!DataOf(c, data)) return sw(0x6700);
    // The key reference (84 01 ref); else a key file path (81 len path)
    // naming the key whose reference is the path's last byte.
    int ref = -1;
    // Each step skips tag, length and value: 84 01 02 advances by 3 and selects reference 2.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2u + data[i + 1]) {
        const std::uint8_t tag = data[i];
        const std::uint8_t len = data[i + 1];
        if (i + 2 + len > data.size() || len == 0) return sw(0x6A80);
        if (tag == 0x84) ref = data[i + 2 + len - 1];
        // Tag 84 wins in either order: it overwrites a reference found earlier, and once one is
        // set this line no longer applies.
        if ((tag == 0x81 || tag == 0x83) && ref < 0) ref = data[i + 2 + len - 1];
    }
    if (ref < 0) return sw(0x6A80);
    // The check precedes the assignment, so an unknown reference leaves the channel's earlier key
    // selected.
    if (!keys_.count(static_cast<std::uint8_t>(ref))) return sw(0x6A88);
    ch.seKey = static_cast<std::uint8_t>(ref);
    return sw(0x9000);
}

Bytes Card::sign(Channel& ch, const Bytes& c) {
    if (c[2] != 0x9E || c[3] != 0x9A) return sw(0x6A86);
    Bytes data;
    if (!DataOf(c, data, true) || data.empty()) return sw(0x6700);
    auto it = keys_.find(ch.seKey);
    if (it == keys_.end()) return sw(0x6985);
    const Key& key = it->second;
    // A zero pinReference means the key needs no PIN. Signing leaves the PIN verified, so one
    // VERIFY serves several signatures.
    if (key.pinReference) {
        Pin* p = pin(key.pinReference);
        if (p && p->enabled && !p->verified) return sw(0x6982);
    }
    BIO* bio = BIO_new_mem_buf(key.privatePem.data(), static_cast<int>(key.privatePem.size()));
    EVP_PKEY* pkey = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!pkey) return sw(0x6F00);
    Bytes out;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    std::size_t n = 0;
    // No digest is set, so the data is padded and signed as given; any hashing and digest prefix
    // are up to the caller. The first EVP_PKEY_sign call, with a null buffer, only reports the
    // room needed.
    if (ctx && EVP_PKEY_sign_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_sign(ctx, nullptr, &n, data.data(), data.size()) == 1) {
        out.resize(n);
        if (EVP_PKEY_sign(ctx, out.data(), &n, data.data(), data.size()) != 1) out.clear();
        out.resize(out.empty() ? 0 : n);
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    // Covers data the key cannot take, such as input too long for its modulus once padded.
    if (out.empty()) return sw(0x6A80);
    return Cat(out, sw(0x9000));
}

// ---- The fixture ----

namespace {

bool FromHex(const std::string& hex, Bytes& out) {
    out.clear();
    // A dash stands for an empty value, which keeps the columns of a line in place.
    if (hex == "-") return true;
    if (hex.size() % 2) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (*end) return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

}  // namespace

// Paths, contents and PIN values are hexadecimal, but references, lengths and try counts are read
// as decimal. On failure the card keeps the items added so far.
bool load(Card& card, const std::string& folder) {
    std::ifstream in(folder + "/card.txt");
    if (!in) return false;
    std::string line;
    int items = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "df" || kind == "ef") {
            std::string path, content;
            words >> path >> content;
            Bytes p, c;
            if (!FromHex(path, p) || !FromHex(content, c) || p.empty()) return false;
            if (kind == "df") card.add_df(p, c);
            else card.add_ef(p, c);
            // add_ef is silent about a missing parent, so looking the file up again is what
            // exposes it.
            if (kind == "ef" && !card.file(p)) return false;
        } else if (kind == "pin") {
            unsigned ref = 0, stored = 0, pad = 0, tries = 0, puk = 0;
            std::string value;
            words >> ref >> stored >> pad >> value >> tries >> puk;
            Pin pin;
            pin.reference = static_cast<std::uint8_t>(ref);
            pin.storedLength = static_cast<std::uint8_t>(stored);
            pin.pad = static_cast<std::uint8_t>(pad);
            pin.tries = pin.maxTries = static_cast<int>(tries);
            pin.pukReference = static_cast<std::uint8_t>(puk);
            // The value must be given already padded: a stored length of 8 needs 16 hex digits.
            if (!FromHex(value, pin.value) || pin.value.size() != stored) return false;
            card.add_pin(pin);
        } else if (kind == "key") {
            unsigned ref = 0, pinRef = 0;
            std::string file;
            words >> ref >> pinRef >> file;
            std::ifstream pem(folder + "/" + file);
            if (!pem) return false;
            Key key;
            key.reference = static_cast<std::uint8_t>(ref);
            key.pinReference = static_cast<std::uint8_t>(pinRef);
            // The PEM text is only stored here; sign parses it, so a malformed key shows up there
            // as 6F00.
            key.privatePem.assign(std::istreambuf_iterator<char>(pem), std::istreambuf_iterator<char>());
            card.add_key(key);
        } else if (!kind.empty()) {
            return false;
        }
        ++items;
    }
    return items > 0;
}

std::string make_fixture(const std::string& script) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/wimi_card_XXXXXX";
    if (!mkdtemp(folder)) return {};
    const std::string dir = folder;
    // The script gets the new folder as its argument, and its output lands in log.txt there, which
    // remains after a failure.
    const std::string command = "/usr/bin/python3 " + script + " " + dir + " >" + dir + "/log.txt 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return dir;
}

// ---- The reader object ----

namespace {

extern const OocClass SimWimReader_Class;

constexpr std::uint16_t kObject = 0x51;
constexpr std::uint8_t kResource = 0x4C;
constexpr std::uint8_t kRequest = 0xBE;
constexpr std::uint8_t kAnswer = 0xBF;
constexpr std::uint8_t kOk = 0x3D;

struct ReaderObject {
    // Stays first, so that the object's address also serves as that of its ConnLayer base.
    ConnLayer cl;
    Card* card;
    int messages;
};
ReaderObject g_reader;
bool g_made = false;

const std::uint16_t* const kNoSubscriptions[] = {nullptr};

void Reply(void* to, const Bytes& bytes) {
    std::uint8_t* r = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!r) return;
    std::memcpy(r, bytes.data(), bytes.size());
    ConnLayer_SendResponse(to, &g_reader, r);
}

// Takes the sender in a1, the message in a2, and in a3 the resource in the high byte with the
// message number in the low one.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* reader = static_cast<ReaderObject*>(o);
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!m) return 0;
    const std::uint32_t n = kmf_payload_available(m);
    // Copied and freed at once, so the early returns below need no cleanup.
    Bytes in(m, m + n);
    CM_KMFMes_Free(m);
    void* sender = ooc_as<void>(a1);
    if (static_cast<std::uint16_t>(a3) != (kResource << 8 | kRequest) || in.size() < 4 || !sender) return 0;
    ++reader->messages;
    const std::uint8_t tid = in[0];
    // This request is acknowledged without touching the card.
    if (in[2] == 0x51) {
        Reply(sender, {tid, kAnswer, 0x51, kOk});
        return 0;
    }
    if (in[2] != 0x4F || in.size() < 8) return 0;
    // The command length is in bytes 6 and 7 and the command starts at byte 8, so a 5-byte command
    // needs at least 13 bytes.
    const std::size_t length = static_cast<std::size_t>(in[6] << 8 | in[7]);
    if (in.size() < 8 + length || !reader->card) return 0;
    const Bytes response = reader->card->apdu(Bytes(in.begin() + 8, in.begin() + 8 + static_cast<std::ptrdiff_t>(length)));
    // The transaction byte is echoed for the sender to match. A bare 90 00 from the card goes out
    // as tid BF 4F 3D 00 02 90 00.
    Bytes out = {tid, kAnswer, 0x4F, kOk, static_cast<std::uint8_t>(response.size() >> 8),
                 static_cast<std::uint8_t>(response.size())};
    Reply(sender, Cat(out, response));
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&SimWimReader_Class, o, id, a1, a2, a3);
}
OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&SimWimReader_Class, o, id, a1, a2, a3);
}

// The zero entry ends the table and is not part of the count of 3 in the class below.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalise}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

const OocClass SimWimReader_Class = {&SimWimReader_Class, &ConnLayer_Class, kEvents, 3, sizeof(ReaderObject),
                                     "SimWimReader"};

}  // namespace

void reader_create(Card* card) {
    reader_delete();
    g_reader = ReaderObject{};
    // Marks the object as unregistered, which reader_delete tests before it unregisters.
    g_reader.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* object = ooc_new(&SimWimReader_Class, &g_reader, kObject, kResource);
    if (!object) return;
    // Set before registration, so the card is in place when messages can arrive.
    g_reader.card = card;
    CM_ComMgr_Register(object, kObject, kResource);
    CM_ComMgr_SetSubscriptions(object, kNoSubscriptions);
    CM_ComMgr_SetReady(object);
    g_made = true;
}

// Does nothing unless a reader exists, which lets reader_create call it first every time.
void reader_delete() {
    if (!g_made) return;
    g_made = false;
    if (g_reader.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_reader);
    g_reader.card = nullptr;
}

// The count outlives reader_delete and returns to zero at the next reader_create.
int reader_messages() { return g_reader.messages; }

}  // namespace simwim
