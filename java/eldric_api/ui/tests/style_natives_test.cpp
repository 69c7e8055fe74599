// The style natives in a VM on a phone task: colour conversion, the zone
// map and its flags, the style metrics and statics, the colour scheme's
// colours, the device information and the date format setting.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "colorscheme.h"
#include "gdi.h"
#include "java_display.h"
#include "style_colors.h"
#include "style_natives.h"
#include "time_text.h"
#include "ui_natives_support.h"
#include "uilayout.h"

namespace style_natives_test {

namespace {

// Each method answers one int; the cases name them.
const char kProbe[] = R"(
import com.velto.mid.impl.ujx.ui.DeviceInfo;
import com.velto.mid.impl.ujx.ui.gdi.ColorCtrl;
import com.velto.mid.impl.ujx.ui.gdi.RgbColorCtrl;
import com.velto.mid.impl.ujx.ui.style.UIStyle;
import com.velto.mid.impl.ujx.ui.style.Zone;
import com.velto.mid.impl.ujx.ui.style.pallo4.Pallo4Style;

public class StyleProbe {
    static int metric(int id) { return UIStyle.getStyleMetric(id); }
    static int metric4() { return metric(4); }
    static int metric0() { return metric(0); }
    static int metric3() { return metric(3); }
    static int metricMinus1() { return metric(-1); }

    static Zone zone;
    static int assign(int id) {
        zone = new Zone(7, 7, 7, 7, 7);
        return UIStyle.assignZoneFields(id, zone);
    }
    static int zone33() { return assign(33) * 1000 + zone.x * 100 + zone.y * 10 + (zone.width == 122 && zone.height == 18 ? 1 : 0); }
    static int rect(int id) { return assign(id) << 28 | zone.x << 21 | zone.y << 14 | zone.width << 7 | zone.height; }
    static int zone0() { return rect(0); }
    static int zone2() { return rect(2); }
    static int zone20() { return rect(20); }
    static int zone31() { return rect(31); }
    static int zone36Flags() { assign(36); return zone.flags; }
    static int zone39Flags() { assign(39); return zone.flags; }
    static int zone33Flags() { assign(33); return zone.flags; }
    static int zone19Flags() { assign(19); return zone.flags; }
    static int zone20Flags() { assign(20); return zone.flags; }
    static int zone20Aligned() {
        UIStyle.nativeStaticSetAlignment(true);
        assign(20);
        UIStyle.nativeStaticSetAlignment(false);
        return zone.flags;
    }
    // Refused ids leave the zone as it was.
    static int zone40() { return assign(40) * 100 + zone.x + zone.flags; }
    static int zoneMinus1() { return assign(-1) * 100 + zone.x + zone.flags; }
    static int zoneNull() { return UIStyle.assignZoneFields(33, null); }
    static int zoneNullRefused() { return UIStyle.assignZoneFields(40, null); }

    static int statics() {
        return UIStyle.num_soft_keys * 100 + (UIStyle.ui_colour ? 10 : 0) + (UIStyle.four_way_scroll ? 1 : 0);
    }
    static int className() {
        UIStyle s = UIStyle.getStyle();
        return UIStyle.getStyleClassName().equals("com.velto.mid.impl.ujx.ui.style.pallo4.Pallo4Style")
                && s instanceof Pallo4Style ? 1 : 0;
    }
    static int white() { return Pallo4Style.COLOUR_WHITE; }
    static int black() { return Pallo4Style.COLOUR_BLACK; }
    static int highlight() { return Pallo4Style.COLOUR_SCHEME_HIGHLIGHT; }
    static int background1() { return Pallo4Style.COLOUR_SCHEME_BACKGROUND1; }

    static int fromGdi444() { return new RgbColorCtrl(8).fromGdi(0xF00); }
    static int fromGdi8888() { return new RgbColorCtrl(12).fromGdi(0xFF123456); }
    static int toGdi444() { return new RgbColorCtrl(8).toGdi(0xFF8040); }
    static int toGdi8888() { return new RgbColorCtrl(12).toGdi(0x123456); }
    static int toGdiMonoAlpha() { return new RgbColorCtrl(10).toGdi(0x000000) * 10 + new RgbColorCtrl(10).toGdi(0xFFFFFF); }
    static int brighter() { return new RgbColorCtrl(8).brighter(0x000080, 0x800000); }
    static int darker() { return new RgbColorCtrl(8).darker(0x0000FF, 0xFF0080); }
    static int unknownType() { return new RgbColorCtrl(99).fromGdi(0x123) + new RgbColorCtrl(1).brighter(1, 2); }

    static int colors444() { return new ColorCtrl(8).getColorsNo(); }
    static int colorsMonoAlpha() { return new ColorCtrl(10).getColorsNo(); }
    static int colors8888() { return new ColorCtrl(12).getColorsNo(); }
    static int colors332() { return new ColorCtrl(3).getColorsNo(); }

    static int device() {
        return (DeviceInfo.isColor ? 1000000 : 0) + DeviceInfo.numColorS * 100 + (DeviceInfo.hasRepeatEvents ? 10 : 0)
                + (DeviceInfo.hasPointerEvents ? 5 : 0) + (DeviceInfo.hasPointerMotionEvents ? 3 : 0);
    }
    static int softButtons() { return DeviceInfo.numSoftButtons; }
    static int dateConstants() {
        int[] c = {DeviceInfo.java_ui_date_format_language, DeviceInfo.java_ui_date_format_DD_MM_YYYY,
                DeviceInfo.java_ui_date_format_DD_MMM_YYYY, DeviceInfo.java_ui_date_format_MM_DD_YYYY,
                DeviceInfo.java_ui_date_format_MMM_DD_YYYY, DeviceInfo.java_ui_date_format_YYYY_MM_DD,
                DeviceInfo.java_ui_date_separator_language, DeviceInfo.java_ui_date_separator_dot,
                DeviceInfo.java_ui_date_separator_slash, DeviceInfo.java_ui_date_separator_dash,
                DeviceInfo.java_ui_date_separator_space};
        int[] want = {3, 0, 16, 1, 17, 2, 3, 0, 4, 8, 32};
        for (int i = 0; i < c.length; i++) {
            if (c[i] != want[i]) {
                return -1 - i;
            }
        }
        return 1;
    }
    static int dateInUse() {
        DeviceInfo.updateNativeDateFormatAndSeparator();
        return DeviceInfo.dateFormatInUse * 100 + DeviceInfo.dateSeparatorInUse;
    }
    static int ticker() { return DeviceInfo.getTickerPollInterval() * 10 + DeviceInfo.getTickerIncrement(); }
    static int displayWithoutSuite() {
        return DeviceInfo.getDisplayWidth(0) + DeviceInfo.getDisplayHeight(3) + DeviceInfo.getDisplayWidth(4);
    }
}
)";

std::string Classes() {
    static const std::string classes = ui_test::CompileJava({{"StyleProbe", kProbe}});
    return classes;
}

std::int32_t Call(const char* method) {
    const ui_test::JavaRun r = ui_test::RunStatic(Classes(), "StyleProbe", method);
    EXPECT_TRUE(r.finished()) << method << ": " << r;
    return r.value;
}

// The RGB of a colour id of the current scheme, as the LCD shows it.
std::int32_t SchemeRgb(std::uint8_t id) {
    const std::uint16_t c = colorscheme_get_display_color(colorscheme_get_current(), id);
    std::uint8_t r, g, b;
    gdi_color_to_rgb(GDI_TYPE_RGB444, c, &r, &g, &b);
    return static_cast<std::int32_t>(0xFF000000u | r << 16 | g << 8 | b);
}

std::int32_t Rect(int found, int x, int y, int width, int height) {
    return found << 28 | x << 21 | y << 14 | width << 7 | height;
}

TEST(StyleNatives, MetricsZonesColoursAndDeviceInformation) {
    ASSERT_FALSE(Classes().empty());
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const struct {
            const char* method;
            std::int64_t expected;
        } cases[] = {
            {"metric4", -999999},
            {"metric0", 20},
            {"metric3", 1},
            {"metricMinus1", -999999},
            // The fixed rectangle of the rows without a layout.
            {"zone33", 1000 + 0 + 0 + 1},
            {"zone33Flags", 0x80200000},
            // Rows with a layout: the layout zone's rectangle.
            {"zone2", Rect(1, 0, 23 - 9, 122, 94)},
            // The Java area's zone on the whole screen (bit 31: not moved).
            {"zone0", Rect(1, 0, 0, 128, 128)},
            {"zone20", Rect(1, 66, 0, 62, 11)},
            {"zone31", Rect(1, 2, 0, 13, 13)},
            {"zone36Flags", 0x00222222},
            {"zone39Flags", 0x40224444},
            // Alignment off: nibbles 0 and 1 change places when they differ.
            {"zone19Flags", 0x80201011},
            {"zone20Flags", static_cast<std::int32_t>(0x80201120u)},
            {"zone20Aligned", static_cast<std::int32_t>(0x80201102u)},
            {"zone40", 7 + 7},
            {"zoneMinus1", 7 + 7},
            {"zoneNullRefused", 0},
            {"statics", 211},
            {"className", 1},
            {"white", SchemeRgb(0)},
            {"black", SchemeRgb(215)},
            {"highlight", SchemeRgb(244)},
            {"background1", SchemeRgb(227)},
            // Back from display colours with the top byte 0.
            {"fromGdi444", 0xFF0000},
            {"fromGdi8888", 0x123456},
            // 0xFF8040 in 4-bit components 15, 7, 3; an ARGB 8888 colour keeps its low 16 bits.
            {"toGdi444", 0xF73},
            {"toGdi8888", 0x3456},
            // Type 10 converts as monochrome by the luminance: black 0, white 1.
            // Black is 1 and white 0 on the one-bit types, as fromGdi reads them.
            {"toGdiMonoAlpha", 10},
            // 0x000080 is 0x007 and 0x800000 0x700 on RGB 444: the larger red
            // and the larger blue, 0x707, is 0x770077.
            {"brighter", 0x770077},
            {"darker", 0x000077},
            {"unknownType", 0},
            {"colors444", 4096},
            {"colorsMonoAlpha", 2},
            {"colors8888", 0},
            {"colors332", 256},
            {"device", 1000000 + 4096 * 100 + 10},
            {"softButtons", 0},
            {"dateConstants", 1},
            {"ticker", 1002},
            {"displayWithoutSuite", 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.method);
            EXPECT_EQ(Call(c.method), static_cast<std::int32_t>(c.expected));
        }
        // The natives that allocate or fill objects, with a collection at
        // every allocation.
        ui_test::RunOptions stress;
        stress.collect_every_allocation = true;
        for (const char* method : {"className", "zone33", "zone20Flags", "dateConstants"}) {
            SCOPED_TRACE(std::string(method) + " under stress");
            const ui_test::JavaRun s = ui_test::RunStatic(Classes(), "StyleProbe", method, "()I", stress);
            EXPECT_TRUE(s.finished()) << s;
            EXPECT_EQ(s.value, Call(method));
        }
        // A null zone of a good id throws.
        const ui_test::JavaRun r = ui_test::RunStatic(Classes(), "StyleProbe", "zoneNull");
        EXPECT_EQ(r.uncaught, "java.lang.NullPointerException") << r;

        // The first RgbColorCtrl registered the RGB converter; a second
        // registration is refused and the first stays.
        EXPECT_EQ(eldric_ui::color_converter_register([](std::uint8_t, std::int32_t) -> std::uint32_t { return 1; }), -1);
        EXPECT_EQ(eldric_ui::color_convert(GDI_TYPE_RGB444, 0xFFFFFF), 0xFFFu);

        // The date format comes from the clock format setting, or from the
        // language's default when the setting cannot be read.
        std::uint8_t format = 0, separator = 0;
        eldric_ui::style_date_format(&format, &separator);
        EXPECT_EQ(Call("dateInUse"), format * 100 + separator);
        const std::uint8_t setting[3] = {0, 2, 8};
        ASSERT_EQ(time_format_setting_write(setting), 0);
        EXPECT_EQ(Call("dateInUse"), 2 * 100 + 8);
    }), 0);
}

// Zones without bit 31 of their flags lie below the status strip: its y is
// taken off theirs, down to 0 for a zone that starts within it (the Java
// area of layout 826 at the top of the screen, zone 1).
TEST(StyleZones, TheStatusOffsetMovesZonesWithoutBit31) {
    EXPECT_EQ(eldric_ui::style_status_offset(), 9) << "the y of the Java area between indicator bar and soft keys";
    eldric_ui::StyleZone z{};
    eldric_ui::style_status_offset_set(10);
    ASSERT_TRUE(eldric_ui::style_zone_get(2, &z));
    EXPECT_EQ(z.y, 23 - 10);
    ASSERT_TRUE(eldric_ui::style_zone_get(19, &z));
    EXPECT_EQ(z.y, 0) << "bit 31 set: placed as the layout says";
    eldric_ui::style_status_offset_set(23);
    ASSERT_TRUE(eldric_ui::style_zone_get(2, &z));
    EXPECT_EQ(z.y, 0);
    eldric_ui::style_status_offset_set(24);
    ASSERT_TRUE(eldric_ui::style_zone_get(2, &z));
    EXPECT_EQ(z.y, 0) << "the strip reaches below the zone's top";
    eldric_ui::style_status_offset_set(9);
    ASSERT_TRUE(eldric_ui::style_zone_get(1, &z));
    EXPECT_EQ(z.y, 0) << "layout 826's zone 575 starts at the top";
    ASSERT_TRUE(eldric_ui::style_zone_get(0, &z));
    EXPECT_EQ(z.height, 128) << "layout 824's zone 575 is the whole screen";
    eldric_ui::style_status_offset_set(0);
    EXPECT_FALSE(eldric_ui::style_zone_get(40, &z));
    EXPECT_FALSE(eldric_ui::style_zone_get(-1, &z));
    ASSERT_TRUE(eldric_ui::style_zone_get(39, &z));
    EXPECT_EQ(z.flags, 0x40224444u);
}

// A layout set without the style's layouts: rows with a layout give
// nothing (the zone is left alone), the fixed rows still give their
// rectangle.
TEST(StyleZones, AMissingLayoutZoneGivesNothing) {
    const UILAYOUT_ZONE zones[] = {{1, 0, 0, 0, 10, 10}};
    const UILAYOUT_RECORD layouts[] = {{831, 0, 0, 1, zones}};
    const UILAYOUT_SET set = {layouts, 1, nullptr, 0};
    uilayout_set_install(&set);
    eldric_ui::StyleZone z{1, 2, 3, 4, 5};
    EXPECT_FALSE(eldric_ui::style_zone_get(2, &z)) << "layout 831 without zone 579";
    EXPECT_FALSE(eldric_ui::style_zone_get(38, &z)) << "no layout 703";
    EXPECT_EQ(z.x, 1);
    EXPECT_EQ(z.flags, 5u);
    EXPECT_TRUE(eldric_ui::style_zone_get(32, &z));
    EXPECT_EQ(z.width, 122);
    EXPECT_EQ(eldric_ui::style_status_offset(), 0) << "no layout 978";
    uilayout_set_install(nullptr);
}

// Without a registration the drawing natives still get the RGB converter.
TEST(StyleColours, ConverterRegistrationAndTheWayBack) {
    eldric_ui::color_converter_reset_for_test();
    EXPECT_EQ(eldric_ui::color_convert(GDI_TYPE_RGB565, 0xFF0000), 0xF800u);
    EXPECT_EQ(eldric_ui::color_converter_register(nullptr), -1);
    EXPECT_EQ(eldric_ui::color_converter_register(eldric_ui::rgb_color_convert), 0);
    EXPECT_EQ(eldric_ui::color_converter_register(eldric_ui::rgb_color_convert), -1);
    EXPECT_EQ(eldric_ui::color_to_rgb(GDI_TYPE_ARGB4444, 0xF0F0), 0x00FF00);
    EXPECT_EQ(eldric_ui::color_to_rgb(GDI_TYPE_GREY2_VER, 3), 0) << "a type without components";
    eldric_ui::color_converter_reset_for_test();
}

}  // namespace

namespace {

const char kDeviceMidlet[] = R"(
import com.velto.mid.impl.ujx.ui.DeviceInfo;
public class DeviceMidlet extends javax.microedition.midlet.MIDlet {
    protected void startApp() {
        DeviceInfo.updateDeviceEvents();
        StringBuffer b = new StringBuffer("device ").append(DeviceInfo.numSoftButtons);
        for (int z = 0; z <= 4; z++) {
            b.append(' ').append(DeviceInfo.getDisplayWidth(z)).append('x').append(DeviceInfo.getDisplayHeight(z));
        }
        System.out.println(b.toString());
        notifyDestroyed();
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// In a running suite DeviceInfo reads the Java display: its soft key count
// and the sizes of its four zones; a fifth zone has none.
TEST(StyleNatives, DeviceInfoReadsTheRunningSuitesDisplay) {
    const std::string classes = ui_test::CompileJava({{"DeviceMidlet", kDeviceMidlet}});
    const ui_test::Suite suite = ui_test::PackSuite(classes, "DeviceMidlet");
    ASSERT_FALSE(suite.jar.empty());
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        const JAVA_ZONE zones[4] = {{0, 9, 128, 108}, {0, 9, 128, 108}, {0, 0, 128, 117}, {0, 0, 128, 128}};
        std::uint16_t display = java_display_create(3, &zones[0], &zones[1], &zones[2], &zones[3]);
        ASSERT_EQ(display, JAVA_DISPLAY_HANDLE);
        {
        ui_test::RunningSuite run(suite, display);
        ASSERT_TRUE(run.ok()) << run.start_result();
        EXPECT_TRUE(run.RunToEnd());
        const std::string out = run.TakeConsole();
        std::string notes;
        for (const ui_test::Notification& n : run.notifications())
            notes += std::to_string(n.type) + " " + std::to_string(n.reason) + " " + n.text1 + " " + n.text2 + "\n";
        EXPECT_NE(out.find("device 3 128x108 128x108 128x117 128x128 0x0\n"), std::string::npos) << out << notes;
        }
        EXPECT_EQ(java_display_destroy(&display), 1);
    }), 0);
}

}  // namespace

}  // namespace style_natives_test
