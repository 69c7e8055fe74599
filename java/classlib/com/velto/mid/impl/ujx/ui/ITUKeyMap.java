package com.velto.mid.impl.ujx.ui;

/**
 * The key map of a phone with the ITU-T keypad: the number keys, star and
 * hash, the arrow keys, select, the two soft keys and send.
 */
public class ITUKeyMap extends KeyMap {
    public ITUKeyMap() {
        deviceKeyToGameKey = createDeviceKeyToGameKeyMap();
        gameKeyToDeviceKey = createGameKeyToDeviceKeyMap();
    }

    /** 69 entries: entry i the game action of key code i - 11, 0x81 for none. */
    private static native byte[] createDeviceKeyToGameKeyMap();

    /** 12 entries: entry g - 1 the key code of game action g, 0x80000000 for none. */
    private static native int[] createGameKeyToDeviceKeyMap();
}
