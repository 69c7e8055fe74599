/*
 * Builds a language pack in memory and encodes the text records that go into it. PackWriter
 * appends to a single buffer: begin_section leaves room for a checksum and a length, chunks
 * follow, and closing the section goes back to fill both in, so chunks are accepted only between
 * begin_section and finish. text_record works apart from the writer: it turns texts into their
 * stored form, may shrink them with PairCoder, and returns a complete chunk for add_raw_chunk.
 * Header fields are written low byte first, whereas escaped units and the literal units in the
 * pair table are high byte first.
 */
#include "ppm_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace ppmgen {

// Low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void put_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_u16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::uint32_t get_u32(const std::uint8_t* p) {
    // Each byte is widened before its shift, because a plain int could overflow into its sign bit
    // when the top byte is 0x80 or more.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

namespace {
// Overwrites four bytes that must already exist; used for sizes and checksums known only after the
// data is written.
void set_u32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void pad4(Bytes& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

// Writes exactly size bytes: longer text is cut, shorter text is filled with 0xFF, and no
// terminator is added. "US" in a field of 4 gives 55 53 FF FF.
void put_text_field(Bytes& out, const std::string& text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0xFF);
}
}  // namespace

// ---- Container ----

PackWriter::PackWriter(const std::string& version, const std::string& variant) {
    // The header takes 4 + 36 + 4 = 44 bytes, the offset where print_sections starts. Being a
    // multiple of 4, it also lets pad4 align chunks by the size of the whole pack.
    put_u32(pack_, kMagic);
    put_text_field(pack_, version, 36);
    put_text_field(pack_, variant, 4);
}

void PackWriter::begin_section(std::uint32_t id, const std::string& name) {
    close_section();
    // Remembered so that close_section can find the two placeholder words again.
    section_ = pack_.size();
    put_u32(pack_, 0);  // checksum, set on close
    put_u32(pack_, 0);  // length, set on close
    put_u32(pack_, id);
    // The name field keeps at most 7 characters, so its eighth byte is always zero. The section
    // header is then 12 + 8 = 20 bytes.
    for (std::size_t i = 0; i < 8; ++i)
        pack_.push_back(i < name.size() && i < 7 ? static_cast<std::uint8_t>(name[i]) : 0);
    open_ = true;
}

void PackWriter::add_chunk(std::uint32_t tag, const Bytes& data) {
    Bytes chunk;
    put_u32(chunk, tag);
    // The length counts the 8 header bytes too, but not the padding that follows: 5 data bytes
    // give a length of 13, and the chunk takes up 16 bytes in the pack.
    put_u32(chunk, static_cast<std::uint32_t>(8 + data.size()));
    chunk.insert(chunk.end(), data.begin(), data.end());
    add_raw_chunk(chunk);
}

void PackWriter::add_raw_chunk(const Bytes& chunk) {
    if (!open_) throw std::logic_error("chunk outside a section");
    pack_.insert(pack_.end(), chunk.begin(), chunk.end());
    // Keeps the next chunk on a 4-byte boundary and the section a whole number of words, which the
    // checksum loop relies on.
    pad4(pack_);
}

// Does nothing when no section is open, so both begin_section and finish can call it
// unconditionally.
void PackWriter::close_section() {
    if (!open_) return;
    // The terminating chunk.
    put_u32(pack_, 0);
    put_u32(pack_, 8);
    const std::size_t length = pack_.size() - section_;
    // The length must be in place before the sum is taken, since the sum covers it.
    set_u32(pack_, section_ + 4, static_cast<std::uint32_t>(length));
    std::uint32_t sum = 0;
    // Adds up every word after the checksum itself, wrapping at 32 bits. A section without chunks
    // is 20 + 8 = 28 bytes long, so (28 - 4) / 4 = 6 words are summed.
    for (std::size_t i = 0; i < (length - 4) / 4; ++i) sum += get_u32(&pack_[section_ + 4 + 4 * i]);
    set_u32(pack_, section_, sum);
    open_ = false;
}

// Meant to be called once, as every call appends another end section.
Bytes PackWriter::finish() {
    close_section();
    // The end section is ready-made: length 36, id 0 and one chunk of 16 bytes with tag 0. The
    // zero id is what makes print_sections stop.
    static const std::uint8_t kEnd[36] = {0, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0, 0, 'D', 'U', 'M', 'F', 'I', 'L', 'E', 0,
                                          0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    pack_.insert(pack_.end(), kEnd, kEnd + 36);
    return pack_;
}

// ---- Pair coding ----

namespace {

// Limits how deeply pair codes nest: a pair of two literals has depth 1, and a pair holding a code
// of depth 6 is never formed.
constexpr int kMaxDepth = 6;  // the reader expands through a stack of 8 codes

// A token of a compressed text: a code, or (code 255 of the unit form) an
// escaped unit that no pair may take in.
struct Token {
    std::uint8_t code;
    bool escape = false;
    std::uint16_t unit = 0;
};
using TokenText = std::vector<Token>;

// Holds the pair table and the codes still free. The caller fills in the literal entries and
// free_codes before run; a depth of 0 marks a code that is not a pair.
struct PairCoder {
    std::uint8_t table[512] = {};
    int depth[256] = {};
    std::vector<std::uint8_t> free_codes;

    // Repeatedly replaces the most frequent pair of neighbouring codes by a
    // new code while codes are free and a pair repeats; of pairs equally
    // frequent, the one with the lowest (left, right) value.
    void run(std::vector<TokenText>& texts) {
        std::vector<int> counts(0x10000);
        while (!free_codes.empty()) {
            // Counted afresh each round, because a replacement changes the neighbours of the codes
            // around it and creates pairs with the new code.
            std::fill(counts.begin(), counts.end(), 0);
            for (const TokenText& t : texts)
                for (std::size_t i = 0; i + 1 < t.size(); ++i) {
                    if (t[i].escape || t[i + 1].escape) continue;
                    if (std::max(depth[t[i].code], depth[t[i + 1].code]) + 1 > kMaxDepth) continue;
                    // The left code is the high byte of the index, so codes 0x41 and 0x42 count at
                    // 0x4142. Overlapping pairs all count: three equal codes in a row count as two
                    // pairs though only one can be replaced.
                    ++counts[static_cast<std::uint16_t>(t[i].code << 8 | t[i + 1].code)];
                }
            std::uint16_t best = 0;
            // With the strict comparison below, a pair must be counted at least three times to
            // earn a code. Scanning upwards with the same comparison also settles ties in favour
            // of the lowest pair value.
            int best_count = 2;
            for (std::size_t pair = 0; pair < counts.size(); ++pair)
                if (counts[pair] > best_count) {
                    best = static_cast<std::uint16_t>(pair);
                    best_count = counts[pair];
                }
            if (best_count <= 2) break;
            // Codes are taken from the end of the list, which both callers fill so that the
            // highest free code goes first.
            const std::uint8_t code = free_codes.back();
            free_codes.pop_back();
            const std::uint8_t left = static_cast<std::uint8_t>(best >> 8);
            const std::uint8_t right = static_cast<std::uint8_t>(best & 0xFF);
            table[2 * code] = left;
            table[2 * code + 1] = right;
            depth[code] = std::max(depth[left], depth[right]) + 1;
            // Left to right, in place: a replaced pair is not looked at again.
            for (TokenText& t : texts) {
                std::size_t out = 0;
                for (std::size_t i = 0; i < t.size(); ++i) {
                    if (i + 1 < t.size() && !t[i].escape && !t[i + 1].escape && t[i].code == left &&
                        t[i + 1].code == right) {
                        // The write position never gets ahead of the read position, so no unread
                        // token is overwritten.
                        t[out++] = Token{code};
                        ++i;
                    } else {
                        t[out++] = t[i];
                    }
                }
                t.resize(out);
            }
        }
    }

    bool is_pair(std::uint8_t code) const { return depth[code] > 0; }
};

// An escaped unit takes three bytes: 255, then the unit high byte first. Any other token takes
// one.
std::vector<std::uint8_t> token_bytes(const TokenText& t) {
    std::vector<std::uint8_t> out;
    for (const Token& k : t) {
        out.push_back(k.code);
        if (k.escape) {
            out.push_back(static_cast<std::uint8_t>(k.unit >> 8));
            out.push_back(static_cast<std::uint8_t>(k.unit & 0xFF));
        }
    }
    return out;
}

std::vector<std::uint8_t> to_utf8(const std::u16string& s) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600, stored as F0 9F 98 80. An unpaired surrogate fails this test and takes the
        // three-byte form below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<std::uint8_t>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<std::uint8_t>(0xC0 | cp >> 6));
            out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<std::uint8_t>(0xE0 | cp >> 12));
            out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<std::uint8_t>(0xF0 | cp >> 18));
            out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::vector<std::uint8_t> to_8bit(const std::u16string& s, const CodeTable& table) {
    std::vector<std::uint8_t> out;
    for (char16_t c : s) {
        int code = -1;
        // Code 0 is never assigned, and the lowest matching code wins. With the default table the
        // euro sign becomes 0x80, while U+0080 has no code and throws.
        for (int b = 1; b < 256 && code < 0; ++b)
            if (table[b] == c) code = b;
        if (code < 0) throw std::runtime_error("character without an 8-bit code");
        out.push_back(static_cast<std::uint8_t>(code));
    }
    return out;
}

}  // namespace

// ---- Text records ----

Bytes text_record(std::uint32_t language, const std::vector<std::u16string>& texts_in,
                  const TextRecordOptions& options, const CodeTable& code_table) {
    const std::size_t count = language == kCommonLanguage ? kCommonCount
                              : options.long_count     ? kLongCount
                                                       : kShortCount;
    std::vector<std::u16string> texts(count);
    // Texts beyond the record's count are dropped; missing ones stay empty but still get a length
    // byte.
    for (std::size_t i = 0; i < count && i < texts_in.size(); ++i) texts[i] = texts_in[i];

    // The flags record the storage form, count and compression. An uncompressed UTF-8 language
    // record with the long count has 0x80 | 0x04 | 0x08 = 0x8C; the common table never sets 0x08,
    // even though long_count defaults to true.
    std::uint8_t flags = 0;
    if (options.storage != Storage::Bytes8) flags |= 0x80;
    if (options.storage == Storage::Utf8) {
        if (options.compression != 0) throw std::invalid_argument("UTF-8 texts are not compressed");
        flags |= 0x04;
    }
    if (options.long_count && language != kCommonLanguage) flags |= 0x08;
    if (options.compression == 1) flags |= 0x20;
    if (options.compression == 2) flags |= 0x10;
    if (options.compression == 2 && options.storage != Storage::Units16)
        throw std::invalid_argument("unit pair coding needs 16-bit storage");

    // Stored form of every text and its length in stored units.
    std::vector<std::vector<std::uint8_t>> stored(count);
    std::vector<std::size_t> lengths(count);
    std::uint8_t pair_table[512] = {};

    if (options.compression == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            if (options.storage == Storage::Bytes8) {
                stored[i] = to_8bit(texts[i], code_table);
                lengths[i] = stored[i].size();
            } else if (options.storage == Storage::Utf8) {
                stored[i] = to_utf8(texts[i]);
                lengths[i] = stored[i].size();
            } else {
                for (char16_t c : texts[i]) {
                    stored[i].push_back(static_cast<std::uint8_t>(c & 0xFF));
                    stored[i].push_back(static_cast<std::uint8_t>(c >> 8));
                }
                // Here the length counts 16-bit units, not bytes, so a text of 200 characters has
                // length 200 and takes 400 bytes.
                lengths[i] = texts[i].size();
            }
        }
    } else if (options.compression == 1) {
        // Codes are bytes: 8-bit characters, or the bytes of the units (low first).
        std::vector<TokenText> tokens(count);
        // Collected over all texts, because a single pair table serves the whole record and a byte
        // used in any text must remain a literal.
        bool used[256] = {};
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<std::uint8_t> bytes;
            if (options.storage == Storage::Bytes8) {
                bytes = to_8bit(texts[i], code_table);
            } else {
                for (char16_t c : texts[i]) {
                    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
                    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
                }
            }
            for (std::uint8_t b : bytes) {
                tokens[i].push_back(Token{b});
                used[b] = true;
            }
        }
        PairCoder coder;
        for (int c = 0; c < 256; ++c) {
            coder.table[2 * c] = static_cast<std::uint8_t>(c);  // literal until taken by a pair
            if (!used[c]) coder.free_codes.push_back(static_cast<std::uint8_t>(c));
        }
        coder.run(tokens);
        for (std::size_t i = 0; i < count; ++i) {
            TokenText& t = tokens[i];
            // The byte count starts even and each replacement removes one, so an odd size proves
            // that a pair code is present. Three units are 6 bytes; after one replacement 5 tokens
            // remain, and opening that pair gives 6 again, a length of 3.
            if (options.storage != Storage::Bytes8 && t.size() % 2 != 0) {
                // Lengths count pairs of bytes: open up one pair code.
                for (std::size_t k = 0; k < t.size(); ++k)
                    if (coder.is_pair(t[k].code)) {
                        const std::uint8_t c = t[k].code;
                        t[k].code = coder.table[2 * c];
                        t.insert(t.begin() + static_cast<std::ptrdiff_t>(k) + 1, Token{coder.table[2 * c + 1]});
                        break;
                    }
            }
            stored[i] = token_bytes(t);
            lengths[i] = options.storage == Storage::Bytes8 ? stored[i].size() : stored[i].size() / 2;
        }
        std::copy(coder.table, coder.table + 512, pair_table);
    } else {
        // Literal codes for the most frequent units, escapes for the rest.
        std::map<char16_t, std::size_t> freq;
        for (const auto& t : texts)
            for (char16_t c : t) ++freq[c];
        std::vector<std::pair<std::size_t, char16_t>> order;
        for (const auto& [c, n] : freq) order.push_back({n, c});
        // Ties go to the lower unit, so equal input always gives the same codes.
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        // At most 160 literals leave codes 160 to 254, at least 95 of them, for pairs.
        const std::size_t literals = std::min<std::size_t>(order.size(), 160);
        std::map<char16_t, std::uint8_t> code_of;
        PairCoder coder;
        for (std::size_t c = 0; c < literals; ++c) {
            code_of[order[c].second] = static_cast<std::uint8_t>(c);
            coder.table[2 * c] = static_cast<std::uint8_t>(order[c].second >> 8);
            coder.table[2 * c + 1] = static_cast<std::uint8_t>(order[c].second & 0xFF);
        }
        // Stops at 254 because 255 introduces an escaped unit and must never become a pair.
        for (int c = 254; c >= static_cast<int>(literals); --c) coder.free_codes.push_back(static_cast<std::uint8_t>(c));
        std::reverse(coder.free_codes.begin(), coder.free_codes.end());
        std::vector<TokenText> tokens(count);
        for (std::size_t i = 0; i < count; ++i)
            for (char16_t c : texts[i]) {
                auto it = code_of.find(c);
                if (it != code_of.end())
                    tokens[i].push_back(Token{it->second});
                else
                    tokens[i].push_back(Token{255, true, c});
            }
        coder.run(tokens);
        for (std::size_t i = 0; i < count; ++i) {
            stored[i] = token_bytes(tokens[i]);
            lengths[i] = stored[i].size();
        }
        std::copy(coder.table, coder.table + 512, pair_table);
        // The entry of code 255 is free, as that code is neither literal nor pair, so it carries
        // the number of literals instead.
        pair_table[510] = static_cast<std::uint8_t>(literals);
        pair_table[511] = 0;
    }

    // The limit applies to the stored length, not the characters: in UTF-8, 85 euro signs make 255
    // bytes and fit, but 86 make 258 and throw.
    for (std::size_t i = 0; i < count; ++i)
        if (lengths[i] > 255) throw std::runtime_error("text too long for its length byte");

    Bytes record;
    put_u32(record, language);
    put_u32(record, 0);  // size, set below
    put_u32(record, 0);
    record.push_back(flags);
    record.push_back(options.group_size);
    put_u16(record, 0);
    if (options.compression != 0) record.insert(record.end(), pair_table, pair_table + 512);
    if (options.group_size != 0) {
        const std::size_t g = options.group_size;
        std::size_t offset = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Each group but the first gets the sum of all lengths before it, in the same units as
            // the length bytes. With 3256 texts in groups of 32, that is 101 offsets, for texts 32
            // to 3232.
            if (i % g == 0 && i != 0) {
                if (offset > 0xFFFF) throw std::runtime_error("group offset beyond 16 bits");
                put_u16(record, static_cast<std::uint16_t>(offset));
            }
            offset += lengths[i];
        }
    }
    for (std::size_t i = 0; i < count; ++i) record.push_back(static_cast<std::uint8_t>(lengths[i]));
    for (std::size_t i = 0; i < count; ++i) record.insert(record.end(), stored[i].begin(), stored[i].end());
    // Language and size form the chunk header, so the record goes to add_raw_chunk; add_chunk
    // would put a second header before it.
    set_u32(record, 4, static_cast<std::uint32_t>(record.size()));
    return record;
}

Bytes code_table_chunk_data(const CodeTable& table) {
    Bytes data(8, 0);
    for (std::uint16_t c : table) put_u16(data, c);
    return data;
}

CodeTable default_code_table() {
    CodeTable table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<std::uint16_t>(b);
    table[0x80] = 0x20AC;
    return table;
}

// Widens each char by itself without decoding, so the input must be plain ASCII.
std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace ppmgen
