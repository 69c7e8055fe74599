// Text objects in five encodings against iconv's conversions, the decoders'
// edge cases, iteration both ways, white-space compression, copies, splits
// and comparison; and the Unicode categories.
#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "rz_text.h"
#include "rz_unicode.h"
#include "rzx_mem_ujx.h"

namespace {

using Bytes = std::string;

// iconv(3) from one encoding to another.
Bytes Convert(const char* from, const char* to, const Bytes& in) {
    iconv_t cd = ::iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
    // Zero-filled room for the largest growth these tests need; ASCII to UCS-2, for one, doubles
    // the size.
    Bytes out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    std::size_t left = in.size(), room = out.size();
    // iconv advances src and dst and lowers left and room as it goes; -1 means it stopped at input
    // it could not convert.
    EXPECT_NE(::iconv(cd, &src, &left, &dst, &room), static_cast<std::size_t>(-1));
    ::iconv_close(cd);
    // room now holds the unused bytes: "abc" to UCS-2LE starts with 20, writes 6, leaves 14, and
    // the result shrinks to 6.
    out.resize(out.size() - room);
    return out;
}

// A heap copy with four zero bytes behind, as a text's owned storage.
void* Storage(const Bytes& bytes) {
    // Allocated with RZ_Mem_Malloc because the text that takes ownership frees it. The zeros end
    // the scan for a count of 0 and cover the one character read past a given count, in the
    // two-byte encodings too.
    auto* p = static_cast<char*>(RZ_Mem_Malloc(bytes.size() + 4));
    std::memcpy(p, bytes.data(), bytes.size());
    std::memset(p + bytes.size(), 0, 4);
    return p;
}

// Collects the characters an iterator yields until the first status other than success, which goes
// to `end`; that tells a finished walk from a failed read. The iterator is deleted here, the text
// stays with the caller.
std::vector<RZ_Uint32> Walk(RZ_Text_Abstract_t* text, RZ_Int32 direction, RZ_Status_t* end = nullptr) {
    RZ_Text_Iterator_t* it = nullptr;
    EXPECT_EQ(RZ_Text_CreateIterator(text, direction, &it), RZ_STAT_SUCCESS);
    std::vector<RZ_Uint32> out;
    RZ_Uint32 c = 0;
    RZ_Status_t status;
    while ((status = RZ_Text_Iterator_GetNext(it, &c)) == RZ_STAT_SUCCESS) out.push_back(c);
    if (end) *end = status;
    RZ_Object_Delete(it);
    return out;
}

std::vector<RZ_Uint32> Units(const Bytes& ucs2le) {
    std::vector<RZ_Uint32> out;
    // Low byte first: AC 20 gives 0x20AC. The unsigned casts keep a byte such as 0xAC from being
    // sign-extended into the upper bits, and the bound leaves out an odd last byte.
    for (std::size_t i = 0; i + 1 < ucs2le.size(); i += 2)
        out.push_back(static_cast<unsigned char>(ucs2le[i]) | (static_cast<unsigned char>(ucs2le[i + 1]) << 8));
    return out;
}

// Reads one unit past the count, so it also checks that the buffer ends in a zero, be it the
// text's own storage or a new buffer. mustFree tells the two apart, and only a new one is freed.
std::vector<RZ_Uint32> Buffer(RZ_Text_Abstract_t* text, RZ_Uint8 flags = 0) {
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* buffer = RZ_Text_GetUCS2Buffer(text, flags, &count, &mustFree);
    std::vector<RZ_Uint32> out(buffer, buffer + count);
    EXPECT_EQ(buffer[count], 0);
    if (mustFree) RZ_Mem_Free(buffer);
    return out;
}

using BrowserText = bt::BrowserTest;

TEST_F(BrowserText, EncodingsAgreeWithIconv) {
    // All characters lie below U+10000, so UCS-2 and UTF-16 both use one unit for each and share
    // one expected list.
    const Bytes bmp = "Grüße, 中文 € ok";
    // The euro sign has no place in ISO-8859-1, hence a second string; its ÿ is 0xFF, the highest
    // value of that encoding.
    const Bytes latin = "Grüße, ÿ ok";
    const std::vector<RZ_Uint32> bmpUnits = Units(Convert("UTF-8", "UCS-2LE", bmp));
    const std::vector<RZ_Uint32> latinUnits = Units(Convert("UTF-8", "UCS-2LE", latin));
    std::vector<RZ_Uint32> bmpBack(bmpUnits.rbegin(), bmpUnits.rend());
    std::vector<RZ_Uint32> latinBack(latinUnits.rbegin(), latinUnits.rend());

    struct Case {
        RZ_Uint32 mib;
        Bytes storage;
        const std::vector<RZ_Uint32>* forward;
        const std::vector<RZ_Uint32>* backward;
    };
    const Case cases[] = {
        {RZ_TEXT_MIB_UTF8, bmp, &bmpUnits, &bmpBack},
        {RZ_TEXT_MIB_UTF16, Convert("UTF-8", "UTF-16LE", bmp), &bmpUnits, &bmpBack},
        {RZ_TEXT_MIB_UCS2, Convert("UTF-8", "UCS-2LE", bmp), &bmpUnits, &bmpBack},
        {RZ_TEXT_MIB_LATIN1, Convert("UTF-8", "ISO-8859-1", latin), &latinUnits, &latinBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mib);
        // A count of 0 makes the text find its own end; the full count is taken as given. Both
        // must lead to the same object, terminated because Storage puts zeros behind the bytes.
        for (RZ_Text_Length_t count : {static_cast<RZ_Text_Length_t>(0),
                                       static_cast<RZ_Text_Length_t>(c.forward->size())}) {
            // Storage is called for each text, since each one frees its own on deletion.
            RZ_Text_Abstract_t* text = RZ_Text_New(c.mib, Storage(c.storage), count, RZ_TEXT_TAKE_OWNERSHIP);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->characterCount, c.forward->size());
            EXPECT_TRUE(text->flags & RZ_TEXT_TERMINATED);
            // The size leaves out the terminator: 14 characters take 22 bytes in UTF-8 and 28 in
            // UTF-16.
            EXPECT_EQ(RZ_Text_GetStorageSize(text), c.storage.size());
            EXPECT_EQ(Buffer(text), *c.forward);
            EXPECT_EQ(Walk(text, 1), *c.forward);
            EXPECT_EQ(Walk(text, -1), *c.backward);
            // In the UTF-8 case index 8 is 文 at byte 12, so the index cannot be used as a byte
            // offset.
            EXPECT_EQ(RZ_Text_GetCharacterAt(text, 8), (*c.forward)[8]);
            RZ_Object_Delete(text);
        }
    }
    // ASCII hands its bytes through unchecked.
    RZ_Text_Abstract_t* ascii = RZ_Text_New(RZ_TEXT_MIB_ASCII, Storage("a\xE9"), 0, RZ_TEXT_TAKE_OWNERSHIP);
    // 0xE9 lies outside ASCII and must arrive as that value, not sign-extended to 0xFFFFFFE9.
    EXPECT_EQ(Walk(ascii, 1), (std::vector<RZ_Uint32>{'a', 0xE9}));
    RZ_Object_Delete(ascii);
}

TEST_F(BrowserText, SurrogatePairsInUtf16WalkAsOneCharacterBothWays) {
    // Six units, twelve bytes, but four characters: each emoji is the pair D83D DE00.
    const Bytes utf16 = Convert("UTF-8", "UTF-16LE", "a😀b😀");
    RZ_Text_Abstract_t* text = RZ_Text_UTF16_New(Storage(utf16), 0, RZ_TEXT_TAKE_OWNERSHIP);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount, 4);
    EXPECT_EQ(Walk(text, 1), (std::vector<RZ_Uint32>{'a', 0x1F600, 'b', 0x1F600}));
    RZ_Status_t end = 0;
    // Going backward, the iterator meets the low half DE00 first and has to step over two units to
    // read the pair from its high half.
    EXPECT_EQ(Walk(text, -1, &end), (std::vector<RZ_Uint32>{0x1F600, 'b', 0x1F600, 'a'}));
    EXPECT_EQ(end, RZ_STAT_ITERATE_DONE);
    // UCS-2 buffers keep the low 16 bits of characters above U+FFFF.
    EXPECT_EQ(Buffer(text), (std::vector<RZ_Uint32>{'a', 0xF600, 'b', 0xF600}));
    RZ_Object_Delete(text);
}

// Calls the readCharacter slot directly on a hand-made text, because creation would refuse the
// malformed samples before a decoder could be tried on its own.
TEST_F(BrowserText, Decoders) {
    // Rows that expect a failure leave character and numBytes at 0; these are compared only after
    // a success.
    struct Case {
        RZ_Uint32 mib;
        Bytes bytes;
        RZ_Status_t status;
        RZ_Uint32 character = 0, numBytes = 0;
    };
    // E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC, while 41 in second place is no continuation
    // byte. Four-byte UTF-8 is refused as well. The pair D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. Samples with a zero byte need an explicit length, or the string would end
    // there.
    const Case cases[] = {
        {RZ_TEXT_MIB_UTF8, "\xE2\x82\xAC", 1, 0x20AC, 3}, {RZ_TEXT_MIB_UTF8, "\xE2\x41\xAC", 20},
        {RZ_TEXT_MIB_UTF8, "\xF0\x9F\x98\x80", 20},       {RZ_TEXT_MIB_UTF8, "\xC3\xA9", 1, 0xE9, 2},
        {RZ_TEXT_MIB_UTF8, "\x80", 20},                   {RZ_TEXT_MIB_UTF8, "\xC3", 20},
        {RZ_TEXT_MIB_UTF16, Bytes("\x3D\xD8\x00\xDE", 4), 1, 0x1F600, 4},
        {RZ_TEXT_MIB_UTF16, Bytes("\x3D\xD8\x41\x00", 4), 20},
        {RZ_TEXT_MIB_UTF16, Bytes("\x00\xDE\x00\xDE", 4), 20},  // a pair starts high
        {RZ_TEXT_MIB_UTF16, Bytes("\xAC\x20", 2), 1, 0x20AC, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        RZ_Text_Abstract_t text{};
        // The class pointer alone selects the decoder; storage is the only other field filled in.
        text.core.objClass = RZ_Class(c.mib == RZ_TEXT_MIB_UTF8 ? &RZ_Text_UTF8_Class : &RZ_Text_UTF16_Class);
        // The zeros give a cut-off sequence such as a lone C3 something to read inside the string.
        // The text only borrows these bytes and is never terminated, so nothing tries to free
        // them.
        Bytes padded = c.bytes + Bytes(4, '\0');
        text.storage = reinterpret_cast<RZ_Uint8*>(padded.data());
        RZ_Uint32 character = 0, numBytes = 0;
        const auto read = RZ_ClassOf<RZ_Text_VariableWidth_Class_t>(&text)->readCharacter;
        EXPECT_EQ(read(&text, 0, &character, &numBytes), c.status);
        if (c.status == RZ_STAT_SUCCESS) {
            EXPECT_EQ(character, c.character);
            EXPECT_EQ(numBytes, c.numBytes);
        }
    }
    // Malformed storage makes no text, whether counted or not.
    EXPECT_EQ(RZ_Text_UTF8_New(Storage("a\xE2\x41\xAC"), 0, RZ_TEXT_TAKE_OWNERSHIP), nullptr);
    // The count of 2 takes in 'a' and the broken sequence behind it, so a given count does not
    // bypass the check.
    EXPECT_EQ(RZ_Text_UTF8_New(Storage("a\xE2\x41\xAC"), 2, RZ_TEXT_TAKE_OWNERSHIP), nullptr);
    // A high surrogate followed by 'A' instead of a low one.
    EXPECT_EQ(RZ_Text_UTF16_New(Storage(Bytes("\x3D\xD8\x41\x00", 4)), 1, RZ_TEXT_TAKE_OWNERSHIP), nullptr);
}

TEST_F(BrowserText, BackwardUtf8Walk) {
    // Characters of one, two and three bytes, starting at offsets 0, 1 and 3, so the backward walk
    // has to find a different width at each step.
    RZ_Text_Abstract_t* text = RZ_Text_UTF8_New(Storage("a\xC3\xA9\xE2\x82\xAC"), 3, RZ_TEXT_TAKE_OWNERSHIP);
    ASSERT_NE(text, nullptr);
    RZ_Status_t end = 0;
    EXPECT_EQ(Walk(text, -1, &end), (std::vector<RZ_Uint32>{0x20AC, 0xE9, 'a'}));
    EXPECT_EQ(end, RZ_STAT_ITERATE_DONE);

    // Offsets and moving to an index in either direction.
    RZ_Text_Iterator_t* it = nullptr;
    ASSERT_EQ(RZ_Text_CreateIterator(text, 1, &it), RZ_STAT_SUCCESS);
    // Starts at a value no offset can have, so a call that writes nothing shows up.
    RZ_Int32 offset = -1;
    // Index 2 lies behind 'a' (1 byte) and é (2 bytes), hence offset 3.
    EXPECT_EQ(RZ_Text_Iterator_SetIndex(it, 2), RZ_STAT_SUCCESS);
    RZ_Text_Iterator_GetOffset(it, &offset);
    EXPECT_EQ(offset, 3);
    // Moves a forward iterator back, over the two bytes of é, without turning its direction; the
    // next read shows that.
    EXPECT_EQ(RZ_Text_Iterator_SetIndex(it, 1), RZ_STAT_SUCCESS);
    RZ_Text_Iterator_GetOffset(it, &offset);
    EXPECT_EQ(offset, 1);
    RZ_Uint32 c = 0;
    EXPECT_EQ(RZ_Text_Iterator_GetNext(it, &c), RZ_STAT_SUCCESS);
    EXPECT_EQ(c, 0xE9u) << "still walking forwards";
    // The text has three characters, so index 9 is refused.
    EXPECT_EQ(RZ_Text_Iterator_SetIndex(it, 9), RZ_STAT_UNEXPECTED_ERROR);
    RZ_Object_Delete(it);
    RZ_Object_Delete(text);
}

TEST_F(BrowserText, CreationAndBuffers) {
    const Bytes abc = Convert("UTF-8", "UCS-2LE", "abc");
    // The count of 0 must look for a zero character, not a zero byte: 'a' is stored as 61 00, and
    // a byte scan would stop right there.
    RZ_Text_Abstract_t* text = RZ_Text_New(RZ_TEXT_MIB_UCS2, Storage(abc), 0, RZ_TEXT_TAKE_OWNERSHIP);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount, 3);
    EXPECT_EQ(text->flags, RZ_TEXT_OWNS_STORAGE | RZ_TEXT_TERMINATED);
    RZ_Object_Delete(text);
    // Neither 42 nor 0 is a known encoding. A failed creation frees the storage handed over, so
    // each call gets a fresh one.
    EXPECT_EQ(RZ_Text_New(42, Storage(abc), 3, RZ_TEXT_TAKE_OWNERSHIP), nullptr) << "freed, reported";
    EXPECT_EQ(RZ_Text_New(0, Storage(abc), 3, RZ_TEXT_TAKE_OWNERSHIP), nullptr);

    // A UCS-2 storage at an odd address.
    Bytes odd = "x" + abc + Bytes(2, '\0');
    // With flags 0 the text borrows the bytes, so `odd` has to outlive it. The two zeros at its
    // end are the character read past the count of 3.
    RZ_Text_Abstract_t* shared = RZ_Text_UCS2_New(odd.data() + 1, 3, 0);
    ASSERT_NE(shared, nullptr);
    RZ_Bool mustFree = true;
    // Without flags the answer is the storage itself, odd address and all. mustFree starts as true
    // to prove that the call sets it, and the count pointer may be null.
    RZ_Ucs2* own = RZ_Text_GetUCS2Buffer(shared, 0, nullptr, &mustFree);
    EXPECT_EQ(reinterpret_cast<char*>(own), odd.data() + 1);
    EXPECT_FALSE(mustFree);
    // Asking for alignment forces a copy here, which the caller must free.
    RZ_Ucs2* aligned = RZ_Text_GetUCS2Buffer(shared, RZ_TEXT_BUFFER_ALIGNED, nullptr, &mustFree);
    EXPECT_TRUE(mustFree);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 2, 0u);
    EXPECT_EQ(bt::S(aligned), "abc");
    RZ_Mem_Free(aligned);
    RZ_Object_Delete(shared);

    // In place, without owning.
    RZ_Text_Abstract_t inPlace;
    // The literal can lose its const because the text neither owns nor changes it.
    EXPECT_EQ(RZ_Text_Latin1_Initialize(&inPlace, const_cast<char*>("hi"), 0, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(inPlace.characterCount, 2);
    // Terminate rather than delete, as the object itself lives on the stack.
    EXPECT_EQ(RZ_Object_Terminate(&inPlace), RZ_STAT_SUCCESS);
}

TEST_F(BrowserText, WhiteSpaceCompression) {
    struct Case {
        Bytes text;
        std::vector<RZ_Uint32> result;
    };
    // A run of blanks, tabs and line feeds shrinks to one space, also at the start or end, where
    // it is not dropped: "a \t\n b" goes from six characters to three.
    const Case cases[] = {{"a \t\n b", {'a', ' ', 'b'}}, {"a   ", {'a', ' '}}, {"  x", {' ', 'x'}}, {"ab", {'a', 'b'}}};
    for (const Case& c : cases) {
        RZ_Text_Abstract_t* text = RZ_Text_ASCII_New(Storage(c.text), 0, RZ_TEXT_TAKE_OWNERSHIP);
        EXPECT_EQ(Buffer(text, RZ_TEXT_BUFFER_COMPRESS), c.result) << c.text;
        // The flag on the text has the same effect as the one passed with the call, so the next
        // request needs no flags.
        text->flags |= RZ_TEXT_COMPRESS_WHITE_SPACE;
        EXPECT_EQ(Buffer(text), c.result) << c.text;
        RZ_Object_Delete(text);
    }
}

// A new buffer written into the caller's room holds what the library's new
// buffer holds (every encoding, compressed or not); a room one character too
// short, or none, gives the new buffer itself.
TEST_F(BrowserText, ANewBufferInTheCallersRoomMatchesTheNewBuffer) {
    // Ten characters; compressed, the two runs of white space leave six.
    const Bytes utf8 = "a \t\n b\xC3\xA9  c";
    // ASCII has no iconv name here because é cannot be converted to it; that case uses a string
    // without the é.
    const struct {
        RZ_Uint32 mib;
        const char* iconvName;
    } encodings[] = {{RZ_TEXT_MIB_UCS2, "UCS-2LE"}, {RZ_TEXT_MIB_ASCII, nullptr}, {RZ_TEXT_MIB_LATIN1, "LATIN1"},
                     {RZ_TEXT_MIB_UTF8, "UTF-8"}, {RZ_TEXT_MIB_UTF16, "UTF-16LE"}};
    for (const auto& e : encodings)
        for (const RZ_Uint8 flags : {RZ_Uint8{0}, RZ_TEXT_BUFFER_COMPRESS, RZ_Uint8{RZ_TEXT_BUFFER_TERMINATED}}) {
            const Bytes bytes = e.iconvName ? Convert("UTF-8", e.iconvName, utf8) : Bytes("a \t\n b  c");
            RZ_Text_Abstract_t* text = RZ_Text_New(e.mib, Storage(bytes), 0, RZ_TEXT_TAKE_OWNERSHIP);
            ASSERT_NE(text, nullptr);
            RZ_Text_Length_t wantCount = 0;
            RZ_Bool wantFree = false;
            // The reference buffer asks for RZ_TEXT_BUFFER_NEW explicitly; the call with a room
            // adds that flag itself.
            RZ_Ucs2* want = RZ_Text_GetUCS2Buffer(text, flags | RZ_TEXT_BUFFER_NEW, &wantCount, &wantFree);
            ASSERT_NE(want, nullptr);
            EXPECT_TRUE(wantFree);
            // Based on the uncompressed count. The ten characters need a room of 11 even when
            // compression would leave only 7 units with the terminator, so a room of 10 is turned
            // down in both cases.
            const RZ_Uint32 fits = static_cast<RZ_Uint32>(text->characterCount) + 1;
            for (const RZ_Uint32 roomLength : {fits, fits - 1, fits + 5, RZ_Uint32{0}}) {
                // One element more than the callee is told about, as a guard. It also keeps the
                // vector non-empty for length 0, where null is passed instead.
                std::vector<RZ_Ucs2> room(roomLength + 1, 0x7777);
                RZ_Ucs2* at = roomLength ? room.data() : nullptr;
                RZ_Text_Length_t count = 0;
                RZ_Bool mustFree = true;
                RZ_Ucs2* got = RZ_Text_GetUCS2BufferIn(text, flags, at, roomLength, &count, &mustFree);
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(count, wantCount) << e.mib << " room " << roomLength;
                // One unit beyond the count, so the terminator is compared too.
                EXPECT_EQ(std::memcmp(got, want, (wantCount + 1) * sizeof(RZ_Ucs2)), 0) << e.mib << " room " << roomLength;
                const bool inRoom = at && roomLength >= fits;
                EXPECT_EQ(got == at, inRoom) << e.mib << " room " << roomLength;
                EXPECT_EQ(static_cast<bool>(mustFree), !inRoom);
                if (inRoom) EXPECT_EQ(room[roomLength], 0x7777) << "written past the room";
                // Only a buffer made by the library is freed; the room belongs to the vector.
                if (mustFree) RZ_Mem_Free(got);
            }
            RZ_Mem_Free(want);
            RZ_Object_Delete(text);
        }
}

TEST_F(BrowserText, CopySplitCompare) {
    const Bytes hello = Convert("UTF-8", "UCS-2LE", "hello");
    // Kept to check later which part still points at the start of the allocation.
    auto* storage = static_cast<char*>(Storage(hello));
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(storage, 5, RZ_TEXT_TAKE_OWNERSHIP);
    RZ_Text_Abstract_t* first = RZ_Text_Abstract_Split(text, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->characterCount, 2);
    EXPECT_TRUE(first->flags & RZ_TEXT_OWNS_STORAGE);
    EXPECT_EQ(reinterpret_cast<char*>(first->storage), storage);
    EXPECT_EQ(text->characterCount, 3);
    // Two characters of two bytes each: the rest begins at byte 4 of the same allocation, which
    // `first` now owns.
    EXPECT_EQ(reinterpret_cast<char*>(text->storage), storage + 4);
    EXPECT_FALSE(text->flags & RZ_TEXT_OWNS_STORAGE);
    EXPECT_EQ(Walk(text, 1), (std::vector<RZ_Uint32>{'l', 'l', 'o'}));

    // Copies: deep ones own a terminated copy, shallow ones share.
    RZ_Text_Abstract_t* deep = RZ_Text_Abstract_Copy(first, true);
    EXPECT_NE(deep->storage, first->storage);
    // The deep copy is terminated although its source is not, since it gets its own zero at the
    // end.
    EXPECT_EQ(deep->flags, RZ_TEXT_OWNS_STORAGE | RZ_TEXT_TERMINATED);
    EXPECT_FALSE(first->flags & RZ_TEXT_TERMINATED) << "'l' follows";
    RZ_Text_Abstract_t* shallow = RZ_Text_Abstract_Copy(first, false);
    EXPECT_EQ(shallow->storage, first->storage);
    EXPECT_EQ(shallow->flags & RZ_TEXT_OWNS_STORAGE, 0);
    // Equal by content, although the two use different storage.
    EXPECT_EQ(RZ_Text_Abstract_Compare(deep, shallow), 0);
    RZ_Object_Delete(shallow);
    RZ_Object_Delete(deep);
    // `text` still points into the storage owned by `first`, so it goes first; the shallow copy
    // had to go before `first` for the same reason.
    RZ_Object_Delete(text);
    RZ_Object_Delete(first);

    RZ_Text_Abstract_t* b = RZ_Text_ASCII_New(Storage("b"), 0, RZ_TEXT_TAKE_OWNERSHIP);
    RZ_Text_Abstract_t* aa = RZ_Text_ASCII_New(Storage("aa"), 0, RZ_TEXT_TAKE_OWNERSHIP);
    RZ_Text_Abstract_t* ab = RZ_Text_ASCII_New(Storage("ab"), 0, RZ_TEXT_TAKE_OWNERSHIP);
    RZ_Text_Abstract_t* ac = RZ_Text_UTF8_New(Storage("ac"), 0, RZ_TEXT_TAKE_OWNERSHIP);
    // Length decides before content: 'b' is greater than 'a', yet one character sorts before two.
    EXPECT_LT(RZ_Text_Abstract_Compare(b, aa), 0) << "shorter first";
    // Same length, so the characters decide, and they compare across encodings: ASCII against
    // UTF-8.
    EXPECT_EQ(RZ_Text_Abstract_Compare(ab, ac), -1);
    EXPECT_EQ(RZ_Text_Abstract_CompareN(ab, b, 2), 1) << "b has fewer than n characters";
    for (auto* t : {b, aa, ab, ac}) RZ_Object_Delete(t);
}

// ---- Unicode categories ----

TEST(BrowserUnicode, Membership) {
    struct Case {
        const RZ_Object_Core_t* category;
        RZ_Uint32 character;
        bool member;
    };
    // 0xD7 is the multiplication sign amid capital letters. 0x100 and 0x101 alternate between
    // upper and lower case, which a step of 2 can express. 0x220 is not yet assigned in Unicode
    // 3.1, and 0x1D7CE needs more than 16 bits.
    const Case cases[] = {
        {&RZ_Unicode_LetterUppercase, 'A', true},     {&RZ_Unicode_LetterUppercase, 'Z', true},
        {&RZ_Unicode_LetterUppercase, 0xC0, true},    {&RZ_Unicode_LetterUppercase, 0xD7, false},
        {&RZ_Unicode_LetterUppercase, 0x100, true},   {&RZ_Unicode_LetterUppercase, 0x101, false},
        {&RZ_Unicode_LetterUppercase, 0x220, false},  {&RZ_Unicode_LetterLowercase, 0x101, true},
        {&RZ_Unicode_NumberDecimalDigit, '0', true},  {&RZ_Unicode_NumberDecimalDigit, '9', true},
        {&RZ_Unicode_NumberDecimalDigit, 0x660, true}, {&RZ_Unicode_NumberDecimalDigit, 0x1D7CE, true},
        {&RZ_Unicode_NumberDecimalDigit, 'a', false}, {&RZ_Unicode_SymbolCurrency, '$', true},
        {&RZ_Unicode_SymbolCurrency, 0x20AC, true},   {&RZ_Unicode_PunctuationConnector, '_', true},
        {&RZ_Unicode_PunctuationConnector, 0x2040, true}, {&RZ_Unicode_PunctuationOpen, 0x3008, true},
        {&RZ_Unicode_PunctuationOpen, 0x3009, false}, {&RZ_Unicode_PunctuationClose, ')', true},
        {&RZ_Unicode_PunctuationDash, '-', true},     {&RZ_Unicode_PunctuationOther, '!', true},
        {&RZ_Unicode_SymbolMath, '+', true},          {&RZ_Unicode_SymbolModifier, '^', true},
        {&RZ_Unicode_SymbolOther, 0xA9, true},        {&RZ_Unicode_LetterModifier, 0x2B0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RZ_Unicode_Category_IsMember(c.category, c.character), c.member) << std::hex << c.character;
    for (const RZ_Object_Core_t* category :
         {&RZ_Unicode_LetterUppercase, &RZ_Unicode_LetterLowercase, &RZ_Unicode_LetterModifier,
          &RZ_Unicode_NumberDecimalDigit, &RZ_Unicode_PunctuationConnector, &RZ_Unicode_PunctuationDash,
          &RZ_Unicode_PunctuationOpen, &RZ_Unicode_PunctuationClose, &RZ_Unicode_PunctuationOther,
          &RZ_Unicode_SymbolMath, &RZ_Unicode_SymbolCurrency, &RZ_Unicode_SymbolModifier, &RZ_Unicode_SymbolOther}) {
        // The highest code point has no character, so each search must end without a match.
        EXPECT_FALSE(RZ_Unicode_Category_IsMember(category, 0x10FFFF));
        // Sorted, non-overlapping ranges whose steps land on their last.
        const auto* cls = RZ_ClassOf<RZ_Unicode_CategoryClass_t>(category);
        for (RZ_Uint16 i = 0; i < cls->numRanges; ++i) {
            const RZ_Unicode_Range_t& r = cls->ranges[i];
            // Step 0 is tested first, both because it means a single character and because it
            // cannot be a divisor. A range 0x100 to 0x104 with step 2 passes: 4 % 2 is 0.
            EXPECT_TRUE(r.step == 0 ? r.first == r.last : (r.last - r.first) % r.step == 0);
            if (i > 0) {
                // The binary search discards half the table at each step, which is right only if
                // every range starts after the previous one ends.
                EXPECT_GT(r.first, cls->ranges[i - 1].last);
            }
        }
    }
}

}  // namespace
