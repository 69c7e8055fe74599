// The key map natives in a VM of their own: every entry of both tables, the
// map class's name, and the same under a collection before every
// allocation (the new arrays must stay rooted while they are filled).
#include <gtest/gtest.h>

#include <string>

#include "ui_natives_support.h"

namespace keys_maps_test {

namespace {

const char kMaps[] = R"java(
import com.velto.mid.impl.ujx.ui.ITUKeyMap;
import com.velto.mid.impl.ujx.ui.KeyMap;
public class Maps extends ITUKeyMap {
    // Every entry: "code:action" for keys with an action byte other than
    // 0x81, then "action:code" for game actions with a key.
    static int dump() {
        Maps m = new Maps();
        StringBuffer b = new StringBuffer();
        b.append(m.deviceKeyToGameKey.length).append(' ').append(m.gameKeyToDeviceKey.length).append('\n');
        for (int i = 0; i < m.deviceKeyToGameKey.length; i++) {
            if ((m.deviceKeyToGameKey[i] & 0xFF) != 0x81) {
                b.append(i - 11).append(':').append(m.deviceKeyToGameKey[i]).append(' ');
            }
        }
        b.append('\n');
        for (int g = 0; g < m.gameKeyToDeviceKey.length; g++) {
            if (m.gameKeyToDeviceKey[g] != 0x80000000) {
                b.append(g + 1).append(':').append(m.gameKeyToDeviceKey[g]).append(' ');
            }
        }
        System.out.println(b.toString());
        System.out.println(KeyMap.getKeyMapClassName() + " " + (KeyMap.getKeyMap() instanceof ITUKeyMap));
        return m.deviceKeyToGameKey[64] * 1000 + m.deviceKeyToGameKey[6];
    }
}
)java";

TEST(KeysMaps, TablesAndTheMapClass) {
    const std::string classes = ui_test::CompileJava({{"Maps", kMaps}});
    ASSERT_FALSE(classes.empty());
    const int phone = ui_test::RunOnPhone([&] {
        ui_test::RunOptions stress;
        stress.collect_every_allocation = true;
        for (const ui_test::RunOptions& options : {ui_test::RunOptions{}, stress}) {
            SCOPED_TRACE(options.collect_every_allocation ? "collecting before every allocation" : "plain");
            const ui_test::JavaRun r = ui_test::RunStatic(classes, "Maps", "dump", "()I", options);
            ASSERT_TRUE(r.finished()) << r;
            // Entry 64 (the 5 key) is FIRE, entry 6 (key code -5) has none.
            EXPECT_EQ(r.value, 8 * 1000 - 127) << r;
            ASSERT_EQ(r.lines.size(), 4u) << r;
            EXPECT_EQ(r.lines[0], "69 12");
            EXPECT_EQ(r.lines[1],
                      "-11:0 -10:8 -7:0 -6:0 -4:5 -3:2 -2:6 -1:1 35:12 42:11 48:0 49:0 50:1 51:0 52:2 53:8 54:5 55:9 "
                      "56:6 57:10 ");
            // Game actions 3, 4 and 7 have no key.
            EXPECT_EQ(r.lines[2], "1:50 2:52 5:54 6:56 8:53 9:55 10:57 11:42 12:35 ");
            EXPECT_EQ(r.lines[3], "com.velto.mid.impl.ujx.ui.ITUKeyMap true");
        }
    });
    EXPECT_EQ(phone, 0);
}

}  // namespace

}  // namespace keys_maps_test
