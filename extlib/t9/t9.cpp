// The predictive text engine. Its state lives in the caller's field record
// and work area; the key sequence of the current word is read back from the
// word's letters (and, for a letter without a key, from the word data), so
// the caller may rewrite the word between requests.
#include "t9.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

T9ReadDatabase g_default_read = nullptr;
T9EventCallback g_default_event = nullptr;

constexpr char16_t kPunctuation[T9_PUNCTUATION_COUNT] = {u'.', u',', u'?', u'!', u'\'', u'-', u'@', u':'};
constexpr std::uint32_t kWorkMagic = 0x4B524F57u;
constexpr std::size_t kStoreStart = 8;
constexpr int kMaxCandidates = 96;

// The engine's part of the work area.
struct Work {
    std::uint32_t magic;
    std::uint32_t count;
    std::uint32_t area_at;
    std::uint32_t area_length;
    std::uint32_t generation;  // of the initialisation, for the stem index
};
static_assert(sizeof(Work) <= T9_WORK_AREA_SIZE);

bool load_work(const T9EngineField* f, Work& w) {
    if (!f->work) return false;
    std::memcpy(&w, f->work, sizeof w);
    return w.magic == kWorkMagic;
}

std::uint32_t u32_at(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool read_db(T9EngineField* f, std::uint32_t offset, void* to, std::uint32_t length) {
    const T9ReadDatabase read = f->read ? f->read : g_default_read;
    if (!read) return false;
    return read(f, offset, to, length) == length;
}

void report(T9EngineField* f, std::uint16_t code) {
    const T9EventCallback event = f->event ? f->event : g_default_event;
    if (!event) return;
    const T9EngineEvent e{code, 0, f};
    event(&e);
}

// A word of at most 32 letters.
struct Word {
    std::uint8_t length = 0;
    char16_t letters[T9_MAX_LETTERS];
};

struct StemIndex;
const StemIndex* stem_index(const T9EngineField* f, const Work& w);
bool index_entry(const StemIndex& x, std::uint32_t index, std::uint32_t& offset, Word& word);

// Database entry `index`: its offset in the word area and its letters (from
// the copy of the database when the field has one).
bool db_entry(T9EngineField* f, const Work& w, std::uint32_t index, std::uint32_t& offset, Word& word) {
    if (const StemIndex* x = stem_index(f, w)) return index_entry(*x, index, offset, word);
    std::uint8_t at[2];
    if (!read_db(f, static_cast<std::uint32_t>(T9_DB_HEADER_SIZE + 2 * index), at, 2)) return false;
    offset = static_cast<std::uint32_t>(at[0] | at[1] << 8);
    // The length byte and the letters in one read, within the area.
    std::uint8_t bytes[1 + T9_MAX_LETTERS];
    if (offset >= w.area_length) return false;
    const std::uint32_t room = w.area_length - offset < sizeof bytes ? w.area_length - offset : sizeof bytes;
    if (!read_db(f, w.area_at + offset, bytes, room)) return false;
    const std::uint8_t length = bytes[0];
    if (length == 0 || length > T9_MAX_LETTERS || 1u + length > room) return false;
    word.length = length;
    for (int i = 0; i < length; ++i) word.letters[i] = bytes[1 + i];
    return true;
}

// -1, 0 or 1: the word's keys against the first `n` of `seq`, where a word
// that is a start of the sequence comes first.
int compare_prefix(const Word& word, const std::uint8_t* seq, int n) {
    const int common = std::min<int>(word.length, n);
    for (int i = 0; i < common; ++i) {
        const int k = t9_key_of(word.letters[i]);
        if (k != seq[i]) return k < seq[i] ? -1 : 1;
    }
    return word.length < n ? -1 : 0;
}

// The learnt words in the store: their byte positions, oldest first.
int learnt_words(const T9EngineField* f, std::uint16_t* at, int max) {
    if (!f->learnt) return 0;
    const std::uint8_t* b = f->learnt->bytes;
    int n = 0;
    for (std::size_t p = kStoreStart; p < T9_USER_STORE_SIZE && n < max;) {
        const std::uint8_t length = b[p];
        if (length == 0 || length > T9_MAX_LETTERS || p + 1 + 2u * length > T9_USER_STORE_SIZE) break;
        at[n++] = static_cast<std::uint16_t>(p);
        p += 1 + 2u * length;
    }
    return n;
}

// The end of the learnt words; a damaged record ends them there.
std::size_t store_end(T9EngineField* f) {
    std::uint16_t at[T9_USER_STORE_SIZE / 3];
    const int n = learnt_words(f, at, static_cast<int>(std::size(at)));
    if (n == 0) return kStoreStart;
    return at[n - 1] + 1u + 2u * f->learnt->bytes[at[n - 1]];
}

void learnt_word(const T9EngineField* f, std::uint16_t at, Word& word) {
    const std::uint8_t* b = f->learnt->bytes + at;
    word.length = b[0];
    for (int i = 0; i < word.length; ++i)
        word.letters[i] = static_cast<char16_t>(b[1 + 2 * i] | b[2 + 2 * i] << 8);
}

bool same_letters(const char16_t* a, const char16_t* b, int n) {
    for (int i = 0; i < n; ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool keys_equal(const Word& word, int from, int n, const std::uint8_t* seq) {
    for (int i = from; i < n; ++i)
        if (t9_key_of(word.letters[i]) != seq[i]) return false;
    return true;
}

// The candidates of a key sequence, in order.
struct Candidates {
    int count = 0;
    int learnt = 0;  // of them from the learnt words
    bool punctuation = false;
    Word words[kMaxCandidates];
    std::uint32_t rank[kMaxCandidates];
};

bool known(const Candidates& c, int from, const char16_t* letters, int n) {
    for (int i = from; i < c.count; ++i)
        if (same_letters(c.words[i].letters, letters, n)) return true;
    return false;
}

// ---- The stem index ----
//
// A copy of the database's words taken at initialisation, in letter order,
// with the best rank (smallest offset) of every range of them: the stems of
// longer words are found by walking the letters of the keys, not by reading
// every word of the keys. Kept for the last initialisation on the thread;
// lookups of any other field read the database as they go.

std::atomic<bool> g_stem_index_on{true};
std::atomic<std::uint32_t> g_generation{0};

struct StemIndex {
    const T9EngineField* field = nullptr;
    T9ReadDatabase read = nullptr;
    std::uint32_t generation = 0;
    std::vector<std::uint8_t> area;     // the word area
    std::vector<std::uint16_t> keyed;   // the index: the words' offsets in key order
    std::vector<std::uint16_t> sorted;  // the words' offsets in letter order
    std::vector<std::uint16_t> best;    // a tree of the smallest offset of ranges of `sorted`
    std::size_t leaves = 0;

    // The letter at `d` of the word, 0 past its end.
    std::uint8_t letter(std::uint16_t offset, int d) const {
        return d < area[offset] ? area[offset + 1 + d] : 0;
    }
    // The smallest offset of sorted[a, b), a < b.
    std::uint16_t smallest(std::size_t a, std::size_t b) const {
        std::uint16_t m = 0xFFFF;
        for (a += leaves, b += leaves; a < b; a /= 2, b /= 2) {
            if (a & 1) m = std::min(m, best[a++]);
            if (b & 1) m = std::min(m, best[--b]);
        }
        return m;
    }
};

thread_local StemIndex g_stems;

// Takes the copy of an initialised database (its entries checked).
void build_stem_index(T9EngineField* f, Work& w) {
    StemIndex& x = g_stems;
    x.field = nullptr;
    if (!g_stem_index_on.load(std::memory_order_relaxed)) return;
    x.area.resize(w.area_length);
    std::vector<std::uint8_t> index(2 * static_cast<std::size_t>(w.count));
    if (!read_db(f, w.area_at, x.area.data(), w.area_length) ||
        (w.count > 0 && !read_db(f, static_cast<std::uint32_t>(T9_DB_HEADER_SIZE), index.data(),
                                 static_cast<std::uint32_t>(index.size()))))
        return;
    x.keyed.resize(w.count);
    for (std::uint32_t i = 0; i < w.count; ++i)
        x.keyed[i] = static_cast<std::uint16_t>(index[2 * i] | index[2 * i + 1] << 8);
    // The copy is read again: every entry must lie within it.
    for (std::uint16_t o : x.keyed)
        if (o >= x.area.size() || x.area[o] == 0 || x.area[o] > T9_MAX_LETTERS || 1u + x.area[o] > x.area.size() - o)
            return;
    x.sorted = x.keyed;
    const std::uint8_t* area = x.area.data();
    std::sort(x.sorted.begin(), x.sorted.end(), [area](std::uint16_t a, std::uint16_t b) {
        return std::lexicographical_compare(area + a + 1, area + a + 1 + area[a], area + b + 1, area + b + 1 + area[b]);
    });
    x.leaves = 1;
    while (x.leaves < x.sorted.size()) x.leaves *= 2;
    x.best.assign(2 * x.leaves, 0xFFFF);
    std::copy(x.sorted.begin(), x.sorted.end(), x.best.begin() + static_cast<std::ptrdiff_t>(x.leaves));
    for (std::size_t i = x.leaves - 1; i > 0; --i) x.best[i] = std::min(x.best[2 * i], x.best[2 * i + 1]);
    w.generation = g_generation.fetch_add(1, std::memory_order_relaxed) + 1;
    x.generation = w.generation;
    x.read = f->read ? f->read : g_default_read;
    x.field = f;
}

const StemIndex* stem_index(const T9EngineField* f, const Work& w) {
    const StemIndex& x = g_stems;
    const T9ReadDatabase read = f->read ? f->read : g_default_read;
    return x.field == f && x.read == read && x.generation == w.generation && w.generation != 0 ? &x : nullptr;
}

// Entry `index` as db_entry reads it, from the copy (its entries were
// checked at initialisation).
bool index_entry(const StemIndex& x, std::uint32_t index, std::uint32_t& offset, Word& word) {
    if (index >= x.keyed.size()) return false;
    offset = x.keyed[index];
    const std::uint8_t* bytes = x.area.data() + offset;
    word.length = bytes[0];
    for (int i = 0; i < word.length; ++i) word.letters[i] = bytes[1 + i];
    return true;
}

// A stem of the index: its first word's offset and the smallest offset of
// its words.
struct Stem {
    std::uint16_t first;
    std::uint16_t best;
};

// The letters of each key, in letter order.
constexpr const char* kKeyLetters[10] = {"", "", "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};

// The stems of `n` letters over the keys among the words sorted[a, b), which
// share their first `d` letters; false past `room` of them.
bool index_stems(const StemIndex& x, const std::uint8_t* seq, int n, int d, std::size_t a, std::size_t b,
                 std::vector<Stem>& out, std::size_t room) {
    if (d == n) {
        if (out.size() >= room) return false;
        out.push_back({x.sorted[a], x.smallest(a, b)});
        return true;
    }
    if (seq[d] > 9) return true;
    for (const char* l = kKeyLetters[seq[d]]; *l; ++l) {
        const auto ch = static_cast<std::uint8_t>(*l);
        const auto from = std::partition_point(x.sorted.begin() + static_cast<std::ptrdiff_t>(a),
                                               x.sorted.begin() + static_cast<std::ptrdiff_t>(b),
                                               [&](std::uint16_t o) { return x.letter(o, d) < ch; });
        const auto to = std::partition_point(from, x.sorted.begin() + static_cast<std::ptrdiff_t>(b),
                                             [&](std::uint16_t o) { return x.letter(o, d) == ch; });
        if (from == to) continue;
        if (!index_stems(x, seq, n, d + 1, static_cast<std::size_t>(from - x.sorted.begin()),
                         static_cast<std::size_t>(to - x.sorted.begin()), out, room))
            return false;
    }
    return true;
}

// Fills `c` for the sequence; false when the database cannot be read. Key
// 1 after other keys puts each punctuation mark after `prefix` (the
// letters of the shorter sequence's word).
bool find_candidates(T9EngineField* f, const Work& w, const std::uint8_t* seq, int n, Candidates& c,
                     const char16_t* prefix = nullptr) {
    c.count = c.learnt = 0;
    c.punctuation = false;
    if (n == 0) return true;
    if (seq[n - 1] == 1 && (n == 1 || prefix)) {
        c.punctuation = true;
        for (char16_t p : kPunctuation) {
            Word& word = c.words[c.count++];
            word.length = static_cast<std::uint8_t>(n);
            for (int i = 0; i + 1 < n; ++i) word.letters[i] = prefix[i];
            word.letters[n - 1] = p;
        }
        c.learnt = c.count;
        return true;
    }
    std::uint16_t store[T9_USER_STORE_SIZE / 3];
    const int stored = learnt_words(f, store, static_cast<int>(std::size(store)));
    // The range of entries whose sequences start with `seq`.
    std::uint32_t lo = 0, hi = w.count;
    Word word;
    std::uint32_t offset = 0;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (!db_entry(f, w, mid, offset, word)) return false;
        if (compare_prefix(word, seq, n) < 0) lo = mid + 1;
        else hi = mid;
    }
    std::uint32_t end = lo, top = w.count;
    while (end < top) {
        const std::uint32_t mid = end + (top - end) / 2;
        if (!db_entry(f, w, mid, offset, word)) return false;
        if (compare_prefix(word, seq, n) <= 0) end = mid + 1;
        else top = mid;
    }
    // Whole words: the learnt ones (newest first), then the database's.
    for (int i = stored - 1; i >= 0 && c.count < kMaxCandidates; --i) {
        learnt_word(f, store[i], word);
        if (word.length == n && keys_equal(word, 0, n, seq)) c.words[c.count++] = word;
    }
    c.learnt = c.count;
    std::uint32_t i = lo;
    for (; i < end && c.count < kMaxCandidates; ++i) {
        if (!db_entry(f, w, i, offset, word)) return false;
        if (word.length != n) break;
        c.words[c.count++] = word;
    }
    if (c.count > 0) return true;
    // Starts of longer words: the learnt ones first, then the database's
    // ordered by their best ranked word.
    for (int s = stored - 1; s >= 0 && c.count < kMaxCandidates; --s) {
        learnt_word(f, store[s], word);
        if (word.length > n && keys_equal(word, 0, n, seq) && !known(c, 0, word.letters, n)) {
            word.length = static_cast<std::uint8_t>(n);
            c.words[c.count++] = word;
        }
    }
    c.learnt = c.count;
    if (const StemIndex* x = stem_index(f, w)) {
        // The database's stems not among the learnt ones, best ranked first,
        // when they all fit; more of them are taken in index order below.
        static thread_local std::vector<Stem> stems;
        stems.clear();
        const std::size_t room = static_cast<std::size_t>(kMaxCandidates - c.count);
        if (index_stems(*x, seq, n, 0, 0, x->sorted.size(), stems, static_cast<std::size_t>(kMaxCandidates))) {
            std::size_t fresh = 0;
            for (Stem& stem : stems) {
                for (int k = 0; k < n; ++k) word.letters[k] = x->area[stem.first + 1 + k];
                if (known(c, 0, word.letters, n)) stem.best = 0xFFFF;  // offsets are below 0xFFFF
                else ++fresh;
            }
            if (fresh <= room) {
                std::sort(stems.begin(), stems.end(), [](const Stem& a, const Stem& b) { return a.best < b.best; });
                for (std::size_t s = 0; s < fresh; ++s) {
                    Word& candidate = c.words[c.count];
                    candidate.length = static_cast<std::uint8_t>(n);
                    for (int k = 0; k < n; ++k) candidate.letters[k] = x->area[stems[s].first + 1 + k];
                    c.rank[c.count++] = stems[s].best;
                }
                return true;
            }
        }
    }
    for (; i < end; ++i) {
        if (!db_entry(f, w, i, offset, word)) return false;
        int k = c.learnt;
        while (k < c.count && !same_letters(c.words[k].letters, word.letters, n)) ++k;
        if (k < c.count) {
            c.rank[k] = std::min(c.rank[k], offset);
        } else if (!known(c, 0, word.letters, n) && c.count < kMaxCandidates) {
            word.length = static_cast<std::uint8_t>(n);
            c.rank[c.count] = offset;
            c.words[c.count++] = word;
        }
    }
    // Insertion sort of the database's stems by rank (few of them).
    for (int a = c.learnt + 1; a < c.count; ++a)
        for (int b = a; b > c.learnt && c.rank[b] < c.rank[b - 1]; --b) {
            std::swap(c.rank[b], c.rank[b - 1]);
            std::swap(c.words[b], c.words[b - 1]);
        }
    return true;
}

// The key sequence of the field's first `n` letters.
bool field_sequence(const T9EngineField* f, std::uint32_t n, std::uint8_t* seq) {
    if (n > T9_MAX_LETTERS || !f->word) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        int k = t9_key_of(f->word[i]);
        if (k < 0 && f->word_data && f->word_data[i] >= u'0' && f->word_data[i] <= u'9') k = f->word_data[i] - u'0';
        if (k < 0) return false;
        seq[i] = static_cast<std::uint8_t>(k);
    }
    return true;
}

void show(T9EngineField* f, const Candidates& c, std::uint32_t number, std::uint32_t keys) {
    const Word& word = c.words[number - 1];
    for (std::uint32_t i = 0; i < T9_MAX_LETTERS; ++i) {
        char16_t ch = u' ';
        if (i < word.length) {
            ch = word.letters[i];
            if (f->shift & T9_SHIFT_UPPER) ch = upper(ch);
            else if ((f->shift & T9_SHIFT_INITIAL) && i == 0) ch = upper(ch);
        }
        f->word[i] = ch;
        if (f->word_data) {
            const int k = i < word.length ? t9_key_of(word.letters[i]) : -1;
            f->word_data[i] = k < 0 ? 0 : static_cast<char16_t>(u'0' + k);
        }
    }
    f->length = word.length;
    f->keys = keys;
    f->candidate = number;
    f->candidates_a = static_cast<std::uint32_t>(c.learnt);
    f->candidates_b = static_cast<std::uint32_t>(c.count - c.learnt);
}

std::uint16_t init(T9EngineField* f) {
    if (!f->work) return T9_FAILED;
    std::memset(f->work, 0, sizeof(Work));
    std::uint8_t header[T9_DB_HEADER_SIZE];
    if (!read_db(f, 0, header, sizeof header)) return T9_FAILED;
    Work w{};
    w.count = u32_at(header + 8);
    w.area_length = u32_at(header + 12);
    if (u32_at(header) != T9_DB_MAGIC || (u32_at(header + 4) & 0xFF) != (f->language & 0xFF) ||
        w.count > T9_DB_MAX_WORDS || w.area_length > 0xFFFF || w.area_length == 0)
        return T9_FAILED;
    w.area_at = static_cast<std::uint32_t>(T9_DB_HEADER_SIZE + 2 * w.count);
    std::uint8_t last;
    if (!read_db(f, w.area_at + w.area_length - 1, &last, 1)) return T9_FAILED;
    // Every entry readable, of letters only, in key order.
    Word previous, word;
    std::uint32_t previous_offset = 0, offset = 0;
    std::uint8_t seq[T9_MAX_LETTERS];
    for (std::uint32_t i = 0; i < w.count; ++i) {
        if (!db_entry(f, w, i, offset, word)) return T9_FAILED;
        for (int k = 0; k < word.length; ++k) {
            if (word.letters[k] < u'a' || word.letters[k] > u'z') return T9_FAILED;
            seq[k] = static_cast<std::uint8_t>(t9_key_of(word.letters[k]));
        }
        if (i > 0) {
            const int order = compare_prefix(previous, seq, word.length);
            const bool before =
                order < 0 || (order == 0 && previous.length == word.length && previous_offset < offset);
            if (!before) return T9_FAILED;
        }
        previous = word;
        previous_offset = offset;
    }
    // A damaged learnt-word record ends the learnt words.
    if (f->learnt) {
        const std::size_t end = store_end(f);
        if (end < T9_USER_STORE_SIZE) f->learnt->bytes[end] = 0;
    }
    build_stem_index(f, w);
    w.magic = kWorkMagic;
    std::memcpy(f->work, &w, sizeof w);
    f->shift = (f->shift & ~0xFu) | T9_SHIFT_LOWER;
    report(f, T9_EVENT_INITIALISED);
    return T9_OK;
}

void set_shift(T9EngineField* f, std::uint32_t set, std::uint32_t clear) {
    std::uint32_t s = (f->shift | set) & ~clear;
    s &= ~T9_SHIFT_LOWER;
    if ((s & (T9_SHIFT_INITIAL | T9_SHIFT_UPPER)) == 0) s |= T9_SHIFT_LOWER;
    f->shift = s;
}

// Stores the field's word among the learnt words when no candidate of its
// keys already is that word.
void learn(T9EngineField* f, const Work& w) {
    const std::uint32_t n = f->length;
    std::uint8_t seq[T9_MAX_LETTERS];
    if (!f->learnt || n == 0 || n > T9_MAX_LETTERS || !f->word) return;
    for (std::uint32_t i = 0; i < n; ++i) {
        const int k = t9_key_of(f->word[i]);
        if (k < 2) return;  // only words typed with the letter keys
        seq[i] = static_cast<std::uint8_t>(k);
    }
    static thread_local Candidates c;
    if (!find_candidates(f, w, seq, static_cast<int>(n), c)) return;
    for (int i = 0; i < c.count; ++i)
        if (c.words[i].length == n && same_letters(c.words[i].letters, f->word, static_cast<int>(n))) return;
    std::uint8_t* b = f->learnt->bytes;
    const std::size_t need = 1 + 2 * n;
    std::size_t end = store_end(f);
    while (end + need > T9_USER_STORE_SIZE && end > kStoreStart) {
        const std::size_t first = 1 + 2u * b[kStoreStart];
        std::memmove(b + kStoreStart, b + kStoreStart + first, end - kStoreStart - first);
        end -= first;
        std::memset(b + end, 0, T9_USER_STORE_SIZE - end);
    }
    b[end] = static_cast<std::uint8_t>(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        b[end + 1 + 2 * i] = static_cast<std::uint8_t>(f->word[i]);
        b[end + 2 + 2 * i] = static_cast<std::uint8_t>(f->word[i] >> 8);
    }
    if (end + need < T9_USER_STORE_SIZE) b[end + need] = 0;
    const std::uint16_t counter = static_cast<std::uint16_t>((b[4] | b[5] << 8) + 1);
    b[4] = static_cast<std::uint8_t>(counter);
    b[5] = static_cast<std::uint8_t>(counter >> 8);
    report(f, T9_EVENT_WORD_LEARNT);
}

std::uint16_t key_request(T9EngineField* f, const Work& w, std::uint16_t parameter) {
    static thread_local Candidates c;
    std::uint8_t seq[T9_MAX_LETTERS + 1];
    const std::uint32_t n = f->keys;
    if (parameter <= 9) {
        if (n >= T9_MAX_LETTERS || !field_sequence(f, n, seq)) return T9_NO_MATCH;
        seq[n] = static_cast<std::uint8_t>(parameter);
        if (!find_candidates(f, w, seq, static_cast<int>(n + 1), c, f->word) || c.count == 0) return T9_NO_MATCH;
        show(f, c, 1, n + 1);
        return T9_OK;
    }
    if (parameter == T9_KEY_NEXT || parameter == T9_KEY_PREVIOUS) {
        if (n == 0) return T9_NOTHING;
        if (!field_sequence(f, n, seq) || !find_candidates(f, w, seq, static_cast<int>(n), c, f->word) || c.count == 0)
            return T9_NO_MATCH;
        const std::uint32_t count = static_cast<std::uint32_t>(c.count);
        std::uint32_t number = f->candidate;
        if (parameter == T9_KEY_NEXT) number = number >= count ? 1 : number + 1;
        else number = number <= 1 || number > count ? count : number - 1;
        show(f, c, number, n);
        return T9_OK;
    }
    if (parameter == T9_KEY_BACK) {
        if (n == 0) return T9_NOTHING;
        if (n == 1) {
            for (std::uint32_t i = 0; i < T9_MAX_LETTERS && f->word; ++i) f->word[i] = u' ';
            if (f->word_data) std::memset(f->word_data, 0, T9_MAX_LETTERS * sizeof(char16_t));
            f->length = f->keys = f->candidate = f->candidates_a = f->candidates_b = 0;
            return T9_OK;
        }
        if (field_sequence(f, n - 1, seq) && find_candidates(f, w, seq, static_cast<int>(n - 1), c, f->word) &&
            c.count > 0) {
            show(f, c, 1, n - 1);
        } else {
            // A word not of the database: it only gets shorter.
            if (f->word && f->length >= n) f->word[n - 1] = u' ';
            f->length = f->keys = n - 1;
        }
        return T9_OK;
    }
    return T9_BAD_REQUEST;
}

std::uint16_t select_request(T9EngineField* f, const Work& w, std::uint16_t parameter) {
    static thread_local Candidates c;
    std::uint8_t seq[T9_MAX_LETTERS];
    if (parameter == T9_SELECT_PUNCTUATION) {
        seq[0] = 1;
        find_candidates(f, w, seq, 1, c);
        show(f, c, 1, 1);
        return T9_OK;
    }
    if (parameter != T9_SELECT_CURRENT) return T9_BAD_REQUEST;
    const std::uint32_t n = f->keys;
    if (n == 0) return T9_NOTHING;
    if (!field_sequence(f, n, seq) || !find_candidates(f, w, seq, static_cast<int>(n), c, f->word) || c.count == 0)
        return T9_NO_MATCH;
    const std::uint32_t count = static_cast<std::uint32_t>(c.count);
    for (std::uint32_t i = 0; i < count; ++i)
        if (c.words[i].length == f->length && same_letters(c.words[i].letters, f->word, c.words[i].length)) {
            f->candidate = i + 1;
            break;
        }
    if (f->candidate == 0 || f->candidate > count) f->candidate = 1;
    f->candidates_a = static_cast<std::uint32_t>(c.learnt);
    f->candidates_b = count - static_cast<std::uint32_t>(c.learnt);
    return T9_OK;
}

}  // namespace

int t9_key_of(char16_t c) {
    static constexpr char kKeys[] = "22233344455566677778889999";
    const char16_t l = lower(c);
    if (l >= u'a' && l <= u'z') return kKeys[l - u'a'] - '0';
    for (char16_t p : kPunctuation)
        if (c == p) return 1;
    return -1;
}

void t9_stem_index_enable(bool on) { g_stem_index_on.store(on, std::memory_order_relaxed); }

void t9_register_host(T9ReadDatabase read, T9EventCallback event) {
    g_default_read = read;
    g_default_event = event;
}

std::uint16_t t9_engine_request(T9EngineField* field, const T9EngineRequest* request) {
    if (!field || !request) return T9_BAD_REQUEST;
    if (request->code == T9_REQ_INIT) return init(field);
    Work w;
    if (!load_work(field, w)) return T9_NOT_STARTED;
    switch (request->code) {
    case T9_REQ_SHUTDOWN:
        std::memset(field->work, 0, sizeof(Work));
        return T9_OK;
    case T9_REQ_KEY:
        return key_request(field, w, request->parameter);
    case T9_REQ_CASE:
        switch (request->parameter) {
        case T9_CASE_WORD_END: set_shift(field, 0, T9_SHIFT_INITIAL | T9_SHIFT_UPPER); return T9_OK;
        case T9_CASE_INITIAL_ON: set_shift(field, T9_SHIFT_INITIAL, 0); return T9_OK;
        case T9_CASE_INITIAL_OFF: set_shift(field, 0, T9_SHIFT_INITIAL); return T9_OK;
        case T9_CASE_UPPER_ON: set_shift(field, T9_SHIFT_UPPER, 0); return T9_OK;
        case T9_CASE_UPPER_OFF: set_shift(field, 0, T9_SHIFT_UPPER); return T9_OK;
        default: return T9_BAD_REQUEST;
        }
    case T9_REQ_SELECT:
        return select_request(field, w, request->parameter);
    case T9_REQ_TAKE:
        if (request->parameter != T9_TAKE_WORD) return T9_BAD_REQUEST;
        learn(field, w);
        if (field->length <= T9_MAX_LETTERS) field->keys = field->length;
        return T9_OK;
    default:
        return T9_BAD_REQUEST;
    }
}
