// The LZW decoder on code streams packed by hand: sub-block and input
// boundaries, clear codes, codes not yet in the table, the code width and
// streams that end early.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ime_gif.h"
#include "ime_heap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs codes least significant bit first, with the width the decoder
// expects: it widens when the table's next slot reaches the limit.
class Packer {
public:
    explicit Packer(int min_code_size) : min_(min_code_size), clear_(1 << min_code_size) { restart(); }
    int clear() const { return clear_; }
    int end() const { return clear_ + 1; }
    int next() const { return next_; }

    // Writes the code at the current width first and updates the table state afterwards, so a
    // clear code still has the old width. With a minimum size of 2, the clear code and the next
    // three codes take 3 bits; the third of those brings next_ to 8, and the code after it takes
    // 4.
    Packer& put(int code) {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += width_;
        while (count_ >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
        if (code == clear_) {
            // The bit buffer is left alone: codes after a clear go on in the middle of a byte.
            restart();
        } else if (code == end()) {
        } else if (after_clear_) {
            // The first code after a clear has no predecessor to extend, so it makes no table
            // entry.
            after_clear_ = false;
        } else if (next_ < 4096 && ++next_ == limit_ && width_ < 12) {
            ++width_;
            limit_ *= 2;
        }
        return *this;
    }
    // The packed bytes in data sub-blocks of `size`, with or without the
    // terminator.
    Bytes subblocks(std::size_t size, bool terminator = true) const {
        // Works on a copy, so the unfinished byte is padded with zero bits here only and more
        // codes can be put afterwards. size must be 1 to 255, as the length is one byte; 12 bytes
        // in blocks of 5 become 5, 5 and 2.
        Bytes all = bytes_;
        if (count_) all.push_back(static_cast<std::uint8_t>(bits_));
        Bytes out;
        for (std::size_t at = 0; at < all.size(); at += size) {
            const std::size_t n = std::min(size, all.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), all.begin() + static_cast<std::ptrdiff_t>(at),
                       all.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        if (terminator) out.push_back(0);
        return out;
    }

private:
    void restart() {
        width_ = min_ + 1;
        limit_ = 2 * clear_;
        // The two slots after the roots belong to the clear and end codes, so with a minimum size
        // of 2 the first free one is 6.
        next_ = clear_ + 2;
        after_clear_ = true;
    }
    int min_, clear_, width_ = 0, limit_ = 0, next_ = 0;
    bool after_clear_ = true;
    Bytes bytes_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

struct Decoded {
    std::vector<int> indexes;
    int last = 0;  // the result that stopped the decoding
    IME_GIF_LZW state{};
};

// Decodes `count` indexes, handing the input over `piece` bytes at a time.
Decoded decode(int min_code_size, const Bytes& data, std::size_t count, std::size_t piece) {
    IME_GIF_LZW* lzw = nullptr;
    EXPECT_EQ(ime_gif_lzw_new(&lzw), 0);
    lzw->min_code_size = static_cast<std::uint16_t>(min_code_size);
    ime_gif_lzw_reset(lzw);
    Decoded d;
    std::size_t given = 0;
    Bytes window;  // the input so far, as the decoder's input window
    // Reserving the full size means the inserts below never reallocate, so pointers the decoder
    // holds into the window stay valid.
    window.reserve(data.size());
    std::size_t consumed = 0;
    while (d.indexes.size() < count) {
        IME_GIF_INPUT in{static_cast<std::uint32_t>(window.size() - consumed), window.data() + consumed};
        // If a call returned without setting the index, 238 would turn up in the result.
        std::uint8_t index = 0xEE;
        d.last = ime_gif_lzw_next_index(&in, lzw, &index);
        // in_count is what the decoder left over, so bytes it did not take are offered again
        // together with the next piece.
        consumed = window.size() - in.in_count;
        if (d.last == 1) {
            // Result 1 asks for more input; once all of data has been given, the decoding ends
            // with fewer than count indexes. Any other result counts as an index, including 2.
            if (given >= data.size()) break;
            // The LZW decoder reads taken sub-blocks in place: keep them.
            const std::size_t n = std::min(piece, data.size() - given);
            window.insert(window.end(), data.begin() + static_cast<std::ptrdiff_t>(given),
                          data.begin() + static_cast<std::ptrdiff_t>(given + n));
            given += n;
            continue;
        }
        d.indexes.push_back(index);
    }
    // Copied before the decoder is freed, so that the tests can look at its final fields.
    d.state = *lzw;
    ime_gif_lzw_free(&lzw);
    return d;
}

// The same decoding through ime_gif_lzw_next_indices, `batch` indexes a
// call.
Decoded decode_batches(int min_code_size, const Bytes& data, std::size_t count, std::size_t piece,
                       std::uint32_t batch) {
    IME_GIF_LZW* lzw = nullptr;
    EXPECT_EQ(ime_gif_lzw_new(&lzw), 0);
    lzw->min_code_size = static_cast<std::uint16_t>(min_code_size);
    ime_gif_lzw_reset(lzw);
    Decoded d;
    std::size_t given = 0;
    Bytes window;
    window.reserve(data.size());
    std::size_t consumed = 0;
    while (d.indexes.size() < count) {
        IME_GIF_INPUT in{static_cast<std::uint32_t>(window.size() - consumed), window.data() + consumed};
        std::uint8_t indexes[1000];
        // Limits the last call so that the total never passes count. batch may be at most 1000,
        // the size of the array.
        const auto wanted = static_cast<std::uint32_t>(std::min<std::size_t>(batch, count - d.indexes.size()));
        std::uint32_t got = 0;
        d.last = ime_gif_lzw_next_indices(&in, lzw, indexes, wanted, &got);
        consumed = window.size() - in.in_count;
        // Indexes are kept before the result is looked at, because a call that runs out of input
        // may already have produced some.
        d.indexes.insert(d.indexes.end(), indexes, indexes + got);
        if (d.last == 1) {
            if (given >= data.size()) break;
            const std::size_t n = std::min(piece, data.size() - given);
            window.insert(window.end(), data.begin() + static_cast<std::ptrdiff_t>(given),
                          data.begin() + static_cast<std::ptrdiff_t>(given + n));
            given += n;
        }
    }
    d.state = *lzw;
    ime_gif_lzw_free(&lzw);
    return d;
}

// The stack is compared by its depth, because its address differs from one decoder to the next.
std::vector<long> Scalars(const IME_GIF_LZW& s) {
    return {s.code_size,      s.code_limit,    s.next_code,          s.old_code,        s.first_char,
            s.data_ended,     s.clear_pending, s.first_code_pending, s.terminator_seen, s.bit_buffer,
            s.block_bits,     s.bit_count,     static_cast<long>(s.stack_top - s.stack)};
}

// Indexes a batch at a time are those of one call an index, and leave the
// decoder as it does: roots, codes of the table, the code about to be made,
// single and double clear codes, a table grown full at 12 bits, then the
// end code or a stream cut short; in sub-blocks and input pieces of several
// sizes and batches of 1 to 1,000.
TEST(Lzw, BatchesDecodeAsOneIndexACall) {
    for (int min_code_size : {2, 5, 8})
        for (bool ends : {true, false}) {
            Packer p(min_code_size);
            p.put(p.clear());
            std::uint32_t seed = static_cast<std::uint32_t>(min_code_size);
            bool first = true;
            for (int i = 0; i < 6000; ++i) {
                seed = seed * 1103515245u + 12345u;
                const std::uint32_t r = (seed >> 16) % 100;
                // Puts clears in mid-stream; with code size 5 the one at 4001 directly follows the
                // one at 4000, which makes a double clear.
                if (i == 2500 || i == 4000 || (i == 4001 && min_code_size == 5)) {
                    p.put(p.clear());
                    first = true;
                    continue;
                }
                int code = static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(p.clear()));
                // Picks a code already in the table, from end + 1 to next - 1. With code size 2
                // and next at 7 that leaves only 6. While the table has no strings yet, the branch
                // below takes these draws too and uses the code about to be made.
                if (!first && r < 60 && p.next() > p.end() + 1)
                    code = p.end() + 1 + static_cast<int>((seed >> 4) % static_cast<std::uint32_t>(p.next() - p.end() - 1));
                else if (!first && r < 65 && p.next() < 4096)
                    code = p.next();
                p.put(code);
                first = false;
            }
            if (ends) p.put(p.end());
            for (std::size_t block : {std::size_t{255}, std::size_t{5}}) {
                // Without an end code the terminator is left out as well, so the decoder runs dry
                // instead of being told to stop.
                const Bytes data = p.subblocks(block, ends);
                for (std::size_t piece : {data.size(), std::size_t{3}}) {
                    // One reference decoding serves all four batch sizes. The count of 40000
                    // applies to both sides, so they are cut off at the same index.
                    const Decoded one = decode(min_code_size, data, 40000, piece);
                    for (std::uint32_t batch : {1u, 3u, 64u, 1000u}) {
                        SCOPED_TRACE(testing::Message() << "code size " << min_code_size << ", end code " << ends
                                                        << ", sub-blocks of " << block << ", pieces of " << piece
                                                        << ", batches of " << batch);
                        const Decoded many = decode_batches(min_code_size, data, 40000, piece, batch);
                        EXPECT_EQ(many.indexes, one.indexes);
                        EXPECT_EQ(Scalars(many.state), Scalars(one.state));
                    }
                }
            }
        }
}

TEST(Lzw, StringsComeOutOfTheTableAndACodeNotYetThereRepeatsTheFirstCharacter) {
    Packer p(2);
    // 0, 1, then 6 = "0 1"; then 8, the code about to be made: "0 1" and
    // its own first character; then the end code.
    p.put(p.clear()).put(0).put(1).put(6).put(8).put(p.end());
    // The codes yield seven indexes: 0, 1, then 0 1, then 0 1 0. The eighth is asked for after the
    // end code and comes out as 0.
    const Decoded d = decode(2, p.subblocks(255), 8, 1000);
    EXPECT_EQ(d.indexes, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(d.last, 0);
    EXPECT_EQ(d.state.terminator_seen, 1);
}

TEST(Lzw, AnySplitOfTheInputDecodesTheSameIndexes) {
    Packer p(3);
    std::vector<int> want;
    p.put(p.clear());
    std::uint32_t seed = 1;
    // Only roots are put, and a root always decodes to one index, so want needs no table of its
    // own even though the code width still grows. The clears at 50, 147, 244 and so on add nothing
    // to want.
    for (int i = 0; i < 700; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i % 97 == 50) {
            p.put(p.clear());
            if (i % 2) p.put(p.clear());  // two clear codes read as one
            continue;
        }
        const int root = static_cast<int>((seed >> 16) % 8);
        p.put(root);
        want.push_back(root);
    }
    p.put(p.end());
    for (std::size_t block : {std::size_t{255}, std::size_t{7}, std::size_t{1}}) {
        const Bytes data = p.subblocks(block);
        // With blocks of 1 and pieces of 1, every length byte and every data byte arrives in a
        // call of its own.
        for (std::size_t piece : {data.size(), std::size_t{3}, std::size_t{1}}) {
            SCOPED_TRACE(testing::Message() << "sub-blocks of " << block << ", pieces of " << piece);
            const Decoded d = decode(3, data, want.size(), piece);
            EXPECT_EQ(d.indexes, want);
        }
    }
}

TEST(Lzw, TheCodeWidthGrowsTo12AndStaysThereUntilAClear) {
    Packer p(2);
    std::vector<int> want;
    p.put(p.clear());
    for (int i = 0; i < 5000; ++i) {
        p.put(i % 4);
        want.push_back(i % 4);
    }
    // The first code makes no entry, so the 4090 free slots from 6 on are used up after 4091
    // codes; the remaining 909 are read at 12 bits from a full table.
    EXPECT_EQ(p.next(), 4096);
    const Decoded full = decode(2, p.subblocks(255), want.size(), 1000);
    EXPECT_EQ(full.indexes, want);
    EXPECT_EQ(full.state.code_size, 12);
    EXPECT_EQ(full.state.next_code, 4096);
    // Continues the same stream: this clear is written with 12 bits, and the codes 3 and 2 after
    // it with 3 bits each.
    p.put(p.clear()).put(3).put(2);
    want.insert(want.end(), {3, 2});
    const Decoded cleared = decode(2, p.subblocks(255), want.size(), 1000);
    EXPECT_EQ(cleared.indexes, want);
    EXPECT_EQ(cleared.state.code_size, 3);
}

TEST(Lzw, TheFirstCodeAfterAClearAboveTheClearCodeIsIndex0) {
    Packer p(2);
    // 7 fits the 3-bit width, but right after a clear the table holds no strings, so it names
    // nothing; decoding goes on with the 2 behind it.
    p.put(p.clear()).put(7).put(2);
    const Decoded d = decode(2, p.subblocks(255), 2, 1000);
    EXPECT_EQ(d.indexes, (std::vector<int>{0, 2}));
}

TEST(Lzw, AStreamThatEndsEarlyGivesIndex0FromThenOn) {
    {  // the terminator without an end code
        Packer p(2);
        p.put(p.clear()).put(1).put(2);
        // The three codes take 9 bits, so 7 padding bits follow in the second byte. They read as
        // zero codes and give index 0 too, the same as the indexes after the terminator.
        const Decoded d = decode(2, p.subblocks(255), 6, 1000);
        EXPECT_EQ(d.indexes, (std::vector<int>{1, 2, 0, 0, 0, 0}));
        EXPECT_EQ(d.state.terminator_seen, 1);
    }
    {  // an end code, then more sub-blocks up to the terminator
        Packer p(2);
        // The end code finishes in the second byte and the codes fill four, so with blocks of one
        // byte two whole sub-blocks have to be passed over before the terminator.
        p.put(p.clear()).put(3).put(p.end()).put(1).put(1).put(1).put(1).put(1).put(1);
        const Decoded d = decode(2, p.subblocks(1), 5, 1000);
        EXPECT_EQ(d.indexes, (std::vector<int>{3, 0, 0, 0, 0}));
        EXPECT_EQ(d.state.terminator_seen, 1);
    }
    {  // the sub-blocks after the end code are not all there yet: 2
        Packer p(2);
        p.put(p.clear()).put(3).put(p.end()).put(1).put(1).put(1).put(1).put(1).put(1);
        const Bytes data = p.subblocks(1, false);
        IME_GIF_LZW* lzw = nullptr;
        ime_gif_lzw_new(&lzw);
        lzw->min_code_size = 2;
        ime_gif_lzw_reset(lzw);
        IME_GIF_INPUT in{static_cast<std::uint32_t>(data.size()), data.data()};
        std::uint8_t index;
        EXPECT_EQ(ime_gif_lzw_next_index(&in, lzw, &index), 0);
        EXPECT_EQ(index, 3);
        // 2 still delivers an index: the decoder has used up all the input while looking for the
        // terminator. The call after it returns 0 again although no input was added.
        EXPECT_EQ(ime_gif_lzw_next_index(&in, lzw, &index), 2);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(in.in_count, 0u);
        EXPECT_EQ(lzw->terminator_seen, 0);
        EXPECT_EQ(ime_gif_lzw_next_index(&in, lzw, &index), 0);
        ime_gif_lzw_free(&lzw);
    }
}

TEST(Lzw, SubBlocksAreTakenWhole) {
    const Bytes data = {3, 1, 2, 3, 2, 4};
    IME_GIF_INPUT in{static_cast<std::uint32_t>(data.size()), data.data()};
    const std::uint8_t* cursor = nullptr;
    // Starts at a value no sub-block here has, so the sizes checked below must have been written
    // by the call.
    std::uint32_t size = 9;
    EXPECT_EQ(ime_gif_subblock_next(&in, &cursor, &size), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(cursor, data.data() + 1);
    EXPECT_EQ(ime_gif_subblock_next(&in, &cursor, &size), 1);  // 2 of its 3 bytes
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(cursor, nullptr);
    // The short sub-block stays in the input, its length byte included, so the call can be
    // repeated when the rest has arrived.
    EXPECT_EQ(in.in_count, 2u);
    EXPECT_EQ(ime_gif_subblocks_skip(&in), 1);
}

TEST(Lzw, CodeSizesAndAllocation) {
    IME_GIF_LZW* lzw = nullptr;
    ASSERT_EQ(ime_gif_lzw_new(&lzw), 0);
    struct Case {
        Bytes input;
        int result;
    };
    // 1 asks for input and 3 rejects the size, so 2 to 12 are the limits accepted. The case of 12
    // has to stay last, because the reset below works with the size it leaves in lzw.
    for (const Case& c : {Case{{}, 1}, Case{{1}, 3}, Case{{13}, 3}, Case{{2}, 0}, Case{{12}, 0}}) {
        IME_GIF_INPUT in{static_cast<std::uint32_t>(c.input.size()), c.input.data()};
        EXPECT_EQ(ime_gif_lzw_code_size(&in, lzw), c.result);
    }
    ime_gif_lzw_reset(lzw);
    EXPECT_EQ(lzw->code_size, 12);  // a minimum code size of 12 keeps codes at 12 bits
    EXPECT_EQ(ime_gif_lzw_free(&lzw), 0);
    // A second free through the same pointer is accepted, while a null argument is an error.
    EXPECT_EQ(ime_gif_lzw_free(&lzw), 0);
    EXPECT_EQ(ime_gif_lzw_free(nullptr), 1);
    EXPECT_EQ(ime_gif_lzw_new(nullptr), 1);

    const long live = ime_heap_live();
    // Makes the allocation fail at four different points. Each time the pointer must end up null
    // and the live count must be back where it was, so whatever had been allocated before the
    // failure was released.
    for (long n = 0; n < 4; ++n) {
        ime_heap_fail_after(n);
        EXPECT_EQ(ime_gif_lzw_new(&lzw), 1) << n;
        ime_heap_fail_after(-1);
        EXPECT_EQ(lzw, nullptr);
        EXPECT_EQ(ime_heap_live(), live);
    }
}

}  // namespace
