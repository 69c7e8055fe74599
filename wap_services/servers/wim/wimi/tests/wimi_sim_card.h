// A simulated WIM card for the tests, and a card reader object that serves
// it at resource 0x4C the way the card delegate WIMSimDeleg talks to a
// reader: the channel open (service 0x51) and one message per command APDU
// (service 0x4F), each answered at once with the card's response data and
// status word.
//
// The card keeps a file tree (a master file 3F00, dedicated files with or
// without an application identifier, transparent elementary files), four
// logical channels opened and closed by MANAGE CHANNEL, PINs with retry
// counters and their unblocking PUKs, and RSA keys for signing. It answers
// SELECT (by file identifier or application identifier), READ BINARY,
// UPDATE BINARY, VERIFY, CHANGE REFERENCE DATA, RESET RETRY COUNTER,
// ENABLE and DISABLE VERIFICATION, MANAGE SECURITY ENVIRONMENT and PERFORM
// SECURITY OPERATION / COMPUTE DIGITAL SIGNATURE with the status words of
// ISO 7816-4. Switches make it refuse the class byte 0x80 for chosen
// instructions, leave the file size out of the SELECT answer, or answer
// chosen commands with a scripted answer (6F00, 6581, or anything else).
//
// Everything runs in the task that hosts the reader object; the test reads
// and sets the card from that task.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace simwim {

using Bytes = std::vector<std::uint8_t>;

struct Pin {
    std::uint8_t reference = 0;   // P2 of the PIN commands
    Bytes value;                  // as stored: padded to the stored length
    std::uint8_t storedLength = 8;
    std::uint8_t pad = 0xFF;
    int tries = 3;
    int maxTries = 3;
    bool enabled = true;          // verification enabled
    bool verified = false;
    std::uint8_t pukReference = 0;  // the PUK that unblocks it (0: none)
};

struct Key {
    std::uint8_t reference = 0;   // the key reference of MSE
    std::string privatePem;       // PEM of the private key (PKCS#8 or traditional)
    std::uint8_t pinReference = 0;  // the PIN that must be verified (0: none)
};

class Card {
public:
    Card();

    // ---- The file tree ----
    // A dedicated file at `path` (file identifiers from the master file,
    // which is not named), with an application identifier or none.
    void add_df(const Bytes& path, const Bytes& aid = {});
    // A transparent file at `path`; its parent must exist.
    void add_ef(const Bytes& path, const Bytes& content);
    // The content of the file at `path`; null when none.
    Bytes* file(const Bytes& path);

    // ---- Security objects ----
    void add_pin(const Pin& pin);
    Pin* pin(std::uint8_t reference);
    void add_key(const Key& key);

    // ---- Switches ----
    std::set<std::uint8_t> refuseClass80;  // instructions refused with 6E00 under class 0x80
    bool omitFileSize = false;             // no 80 02 in the SELECT answer
    // Answers given in place of the card's own, in order, to the next
    // commands whose instruction matches (-1: any). Each is response data
    // followed by the status word.
    struct Scripted {
        int ins;
        Bytes answer;
    };
    std::deque<Scripted> scripted;
    void script(const Bytes& answer, int ins = -1) { scripted.push_back({ins, answer}); }
    bool noChannels = false;               // MANAGE CHANNEL open answered 6881

    // ---- What the card saw ----
    std::vector<Bytes> log;                // every command, in order
    std::size_t count(std::uint8_t ins) const;

    // The answer to one command: response data, then SW1 SW2.
    Bytes apdu(const Bytes& command);

    // Channels open now (the basic channel 0 always is).
    bool channel_open(std::uint8_t channel) const { return channel < 4 && channels_[channel].open; }

private:
    struct Node {
        std::uint16_t fid;
        bool df;
        Bytes aid;
        Bytes data;
        int parent;
        std::vector<int> children;
    };
    struct Channel {
        bool open = false;
        int df = 0;       // current dedicated file
        int ef = -1;      // current elementary file
        std::uint8_t seKey = 0;  // key reference set by MSE (0: none)
    };

    int find(const Bytes& path) const;
    int child(int df, std::uint16_t fid) const;
    Bytes select(Channel& ch, const Bytes& command);
    Bytes read(Channel& ch, const Bytes& command);
    Bytes update(Channel& ch, const Bytes& command);
    Bytes manage_channel(const Bytes& command);
    Bytes pin_command(const Bytes& command);
    Bytes mse(Channel& ch, const Bytes& command);
    Bytes sign(Channel& ch, const Bytes& command);
    Bytes wrong_pin(Pin& p);

    std::vector<Node> nodes_;
    Channel channels_[4];
    std::map<std::uint8_t, Pin> pins_;
    std::map<std::uint8_t, Key> keys_;
};

// Status words.
Bytes sw(std::uint16_t word);

// Fills `card` from the folder that make_wim_card.py wrote (card.txt and the
// key files it names); false when something is missing or malformed.
bool load(Card& card, const std::string& folder);
// Runs make_wim_card.py into a new folder under /tmp; its path, or empty on
// failure.
std::string make_fixture(const std::string& script);

// The reader object (object 0x51, resource 0x4C) in the calling task,
// serving `card`; the previous card's reader goes first.
void reader_create(Card* card);
void reader_delete();
// Messages the reader answered.
int reader_messages();

}  // namespace simwim
