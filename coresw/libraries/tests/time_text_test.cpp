// Times and dates as texts, the language's default formats and the format
// settings record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SettingsItems.h"
#include "SimConfig.h"
#include "corelibs_test_env.h"
#include "language_pack.h"
#include "os_mem.h"
#include "ppm_writer.h"
#include "text.h"
#include "text_ids.h"
#include "texts_en.h"
#include "time_text.h"

namespace {

// The hour is in the lowest byte, then the minute, then the second: 13:05:09 becomes 0x09050D.
std::uint32_t PackedTime(unsigned h, unsigned m, unsigned s) { return h | m << 8 | s << 16; }
// The year takes the low 16 bits, the month the next byte and the day the top byte: 2004-02-29
// becomes 0x1D0207D4. Sixteen bits for the year let the tests pass 10000.
std::uint32_t PackedDate(unsigned y, unsigned m, unsigned d) { return y | m << 16 | d << 24; }

// The current language, the text records, the language pack and the settings are shared by the
// whole program, so each test starts from the same state, and TearDown resets the language, the
// records and the settings.
class TimeTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        text_current_language = 35;
        text_records_use_for_test(nullptr, 0);
        const char* home = std::getenv("R740_HOME");
        // The slash is added here because the environment variable may come without one. Without
        // the variable the property is set to an empty string.
        SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        // The pack and the text cache are dropped after the properties are set, so nothing loaded
        // under earlier settings is used.
        ppm_unload_for_test();
        text_cache_reset_for_test();
        settings_items_clear_for_test();
    }
    void TearDown() override {
        // The registered list points into members of the fixture, so it has to be taken out before
        // they are destroyed.
        text_records_use_for_test(nullptr, 0);
        text_current_language = 35;
        settings_items_clear_for_test();
    }
    // Language 35 with our texts and the given format texts.
    void UseFormats(const std::u16string& clock, const std::u16string& hour, const std::u16string& date) {
        // Starts from a full copy of the English texts, so a test changes only the three formats
        // and the other texts stay as they were.
        std::vector<std::u16string> texts = ppmgen::english_texts();
        texts[TXT_CLOCK_FORMAT] = clock;
        texts[TXT_HOUR_FORMAT] = hour;
        texts[TXT_DATE_FORMAT] = date;
        // Only the texts from index 176 on go into the record, so a format text reaches it only if
        // its id is not below that.
        record_ = ppmgen::text_record(35, std::vector<std::u16string>(texts.begin() + 176, texts.end()), {},
                                      ppmgen::default_code_table());
        // A new record may lie at another address, so the pointer is taken again and the list
        // registered anew on each call.
        list_[0] = record_.data();
        text_records_use_for_test(list_, 1);
    }

private:
    // Owns the bytes that list_ points to, so it must live as long as the list is registered.
    ppmgen::Bytes record_;
    const std::uint8_t* list_[1] = {};
};

// The result is returned as a string of its own, so the stack buffer need not outlive the call.
std::u16string Time(std::uint32_t t, std::uint8_t format, bool secs, bool ampm) {
    ucs2_char buf[TIME_TEXT_UNITS];
    return S(time_text_format(t, buf, format, secs, ampm));
}

std::u16string Date(std::uint32_t d, std::uint8_t order, std::uint8_t sep) {
    ucs2_char buf[DATE_TEXT_UNITS];
    return S(date_text_format(d, buf, order, sep));
}

TEST_F(TimeTextTest, TimesInTheLanguagesFormat) {
    // Our English texts: 12-hour clock, two-digit hours, ':' and " am"/" pm".
    std::uint8_t format = 0;
    // The clock format is derived from the language's text, so it is asked for again after
    // UseFormats below.
    time_clock_format_default(&format);
    EXPECT_EQ(format, TIME_CLOCK_12);
    // The default format resolves to the 12-hour clock, where hour 0 is shown as 12 am. Hour 13
    // below becomes 01 pm, and noon stays 12 with pm.
    EXPECT_EQ(Time(PackedTime(0, 30, 0), TIME_CLOCK_DEFAULT, false, true), u"12:30 am");
    EXPECT_EQ(Time(PackedTime(13, 0, 0), TIME_CLOCK_12, false, true), u"01:00 pm");
    EXPECT_EQ(Time(PackedTime(12, 5, 0), TIME_CLOCK_12, false, true), u"12:05 pm");
    EXPECT_EQ(Time(PackedTime(11, 59, 0), TIME_CLOCK_12, false, true), u"11:59 am");
    // The am/pm argument is set but has no effect on the 24-hour clock.
    EXPECT_EQ(Time(PackedTime(13, 5, 9), TIME_CLOCK_24, true, true), u"13:05:09");
    EXPECT_EQ(Time(PackedTime(23, 59, 59), TIME_CLOCK_24, true, true), u"23:59:59");
    // An hour out of range gives dashes in place of the digits, with the separators kept and the
    // seconds shown only if asked for.
    EXPECT_EQ(Time(PackedTime(25, 0, 0), TIME_CLOCK_24, false, false), u"--:--");
    EXPECT_EQ(Time(PackedTime(25, 0, 0), TIME_CLOCK_24, true, false), u"--:--:--");
    UseFormats(u"H:mm", u"-", u"DD.MM.YYYY");
    time_clock_format_default(&format);
    EXPECT_EQ(format, TIME_CLOCK_24);
    // These formats give the hour without a leading zero, and the placeholder for hour 24 below
    // shrinks to one dash as well.
    EXPECT_EQ(Time(PackedTime(7, 5, 0), TIME_CLOCK_DEFAULT, false, true), u"7:05");
    EXPECT_EQ(Time(PackedTime(24, 0, 0), TIME_CLOCK_24, false, false), u"-:--");
    text_current_language = 16;
    // No texts of language 16: no separator, but its digits.
    EXPECT_EQ(Time(PackedTime(9, 41, 0), TIME_CLOCK_24, false, false), u"\u0669\u0664\u0661");
    // With no buffer given the function allocates one, which the caller has to release.
    ucs2_char* fresh = time_text_format(PackedTime(10, 0, 0), nullptr, TIME_CLOCK_24, false, false);
    ASSERT_NE(fresh, nullptr);
    os_block_dealloc(fresh);
}

TEST_F(TimeTextTest, DatesInEveryOrder) {
    const std::uint32_t leap = PackedDate(2004, 2, 29);
    EXPECT_EQ(Date(leap, DATE_ORDER_DMY, DATE_SEP_DOT), u"29.02.2004");
    EXPECT_EQ(Date(leap, DATE_ORDER_MDY, DATE_SEP_DASH), u"02-29-2004");
    EXPECT_EQ(Date(leap, DATE_ORDER_YMD, DATE_SEP_SPACE), u"2004 02 29");
    // The named orders print the month as digits here, just like the plain ones.
    EXPECT_EQ(Date(leap, DATE_ORDER_DMY_NAMED, DATE_SEP_SLASH), u"29/02/2004");
    EXPECT_EQ(Date(leap, DATE_ORDER_MDY_NAMED, DATE_SEP_SLASH), u"02/29/2004");
    // The default order brings the language's own separator with it: a dot is passed, but slashes
    // come out.
    EXPECT_EQ(Date(leap, DATE_ORDER_DEFAULT, DATE_SEP_DOT), u"02/29/2004");  // our MM/DD/YYYY
    EXPECT_EQ(Date(PackedDate(9999, 12, 31), DATE_ORDER_YMD, DATE_SEP_DASH), u"9999-12-31");
    // A year with five digits does not fit the four places, so the whole date becomes dashes in
    // the chosen order.
    EXPECT_EQ(Date(PackedDate(10000, 1, 1), DATE_ORDER_YMD, DATE_SEP_DASH), u"----------");
    EXPECT_EQ(Date(PackedDate(10000, 1, 1), DATE_ORDER_DMY, DATE_SEP_DOT), u"--.--.----");
    // A month out of range is treated differently from such a year: no dashes, just the year on
    // its own.
    EXPECT_EQ(Date(PackedDate(2004, 13, 1), DATE_ORDER_DMY, DATE_SEP_DOT), u"2004");
    // Short years are filled up to four digits.
    EXPECT_EQ(Date(PackedDate(7, 1, 2), DATE_ORDER_DMY, DATE_SEP_DOT), u"02.01.0007");
    text_current_language = 40;
    // Language 40 changes the digits only, not the order or the separator.
    EXPECT_EQ(Date(PackedDate(2004, 1, 2), DATE_ORDER_DMY, DATE_SEP_DOT),
              u"\u06F0\u06F2.\u06F0\u06F1.\u06F2\u06F0\u06F0\u06F4");
}

TEST_F(TimeTextTest, DefaultDateFormatFromTheLanguage) {
    // The order follows the sequence of the letters, in upper or lower case, and three or more M
    // select a named order. In "D. MMMM" the space wins over the dot. An empty text falls back to
    // day, month, year with slashes.
    const struct {
        std::u16string text;
        std::uint8_t order, sep;
    } cases[] = {
        {u"MM/DD/YYYY", DATE_ORDER_MDY, DATE_SEP_SLASH},
        {u"DD.MM.YYYY", DATE_ORDER_DMY, DATE_SEP_DOT},
        {u"YYYY-MM-DD", DATE_ORDER_YMD, DATE_SEP_DASH},
        {u"MMM DD YYYY", DATE_ORDER_MDY_NAMED, DATE_SEP_SPACE},
        {u"D. MMMM", DATE_ORDER_DMY_NAMED, DATE_SEP_SPACE},
        {u"dd-mm-yyyy", DATE_ORDER_DMY, DATE_SEP_DASH},
        {u"", DATE_ORDER_DMY, DATE_SEP_SLASH},
    };
    for (const auto& c : cases) {
        // Narrowing each unit to a char is enough because the format texts are plain ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        UseFormats(u"hh:mm", u"h", c.text);
        // Neither output may keep 99, so a value the function does not set would fail the
        // comparison.
        std::uint8_t order = 99, sep = 99;
        date_format_default(&order, &sep);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(sep, c.sep);
    }
}

TEST_F(TimeTextTest, SettingsRecord) {
    std::uint8_t time3[3] = {9, 9, 9};
    // Without a record the read returns 1, where success is 0.
    EXPECT_EQ(time_format_setting_read(time3), 1);  // no record yet
    const std::uint8_t t[3] = {2, 1, 0};
    // This first write creates the record, which the later writes share.
    EXPECT_EQ(time_format_setting_write(t), 0);
    const std::uint8_t d[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(date_format_setting_write(d), 0);
    EXPECT_EQ(time_setting_byte_write(0x77), 0);
    EXPECT_EQ(time_setting_pair_write(0x11223344, 0x55667788), 0);
    // Reading starts only after all four parts are written, so a write that spills into a
    // neighbouring part is noticed.
    std::uint8_t d5[5] = {}, b = 0;
    std::uint32_t p1 = 0, p2 = 0;
    EXPECT_EQ(time_format_setting_read(time3), 0);
    EXPECT_EQ(date_format_setting_read(d5), 0);
    EXPECT_EQ(time_setting_byte_read(&b), 0);
    EXPECT_EQ(time_setting_pair_read(&p1, &p2), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(time3, time3 + 3), std::vector<std::uint8_t>(t, t + 3));
    EXPECT_EQ(std::vector<std::uint8_t>(d5, d5 + 5), std::vector<std::uint8_t>(d, d + 5));
    EXPECT_EQ(b, 0x77);
    EXPECT_EQ(p1, 0x11223344u);
    EXPECT_EQ(p2, 0x55667788u);
}

// The time source: without a record neither reads nor writes (and the
// write makes none); with one it changes byte 8 alone.
TEST_F(TimeTextTest, TimeSourceByte) {
    std::uint8_t source = 9;
    EXPECT_EQ(time_source_read(&source), 1);
    // A failed read leaves the caller's variable alone.
    EXPECT_EQ(source, 9);
    EXPECT_EQ(time_source_write(TIME_SOURCE_USER), 1);
    EXPECT_EQ(time_source_read(&source), 1) << "a failed write made a record";
    // These parts are filled so that the end of the test can show they survive the change of the
    // source byte.
    const std::uint8_t t[3] = {3, 2, 8};
    const std::uint8_t d[5] = {1, 1, 0, 0, 0};
    ASSERT_EQ(time_format_setting_write(t), 0);
    ASSERT_EQ(date_format_setting_write(d), 0);
    ASSERT_EQ(time_setting_pair_write(0xA1A2A3A4, 0xB1B2B3B4), 0);
    EXPECT_EQ(time_source_read(&source), 0);
    // The record was made by the writes of other parts, so its source must still read as never
    // set.
    EXPECT_EQ(source, TIME_SOURCE_NEVER_SET);
    EXPECT_EQ(time_source_write(TIME_SOURCE_NETWORK), 0);
    EXPECT_EQ(time_source_read(&source), 0);
    EXPECT_EQ(source, TIME_SOURCE_NETWORK);
    std::uint8_t t3[3] = {}, d5[5] = {};
    std::uint32_t p1 = 0, p2 = 0;
    // Everything around the source byte is read back to prove that the write touched nothing else.
    ASSERT_EQ(time_format_setting_read(t3), 0);
    ASSERT_EQ(date_format_setting_read(d5), 0);
    ASSERT_EQ(time_setting_pair_read(&p1, &p2), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(t3, t3 + 3), std::vector<std::uint8_t>(t, t + 3));
    EXPECT_EQ(std::vector<std::uint8_t>(d5, d5 + 5), std::vector<std::uint8_t>(d, d + 5));
    EXPECT_EQ(p1, 0xA1A2A3A4u);
    EXPECT_EQ(p2, 0xB1B2B3B4u);
}

}  // namespace
