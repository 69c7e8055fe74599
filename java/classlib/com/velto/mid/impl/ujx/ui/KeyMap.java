package com.velto.mid.impl.ujx.ui;

/**
 * How the phone's key codes map to game actions and back. The phone names
 * the map class it uses; its tables are made once, by the first caller.
 */
public abstract class KeyMap {
    /** The key code that no game action has. */
    public static final int NO_KEY = 0x80000000;
    /** The game action byte of a key code without one. */
    public static final int NO_ACTION = 0x81;
    /** Key code of entry 0 of the key to game action table. */
    public static final int FIRST_KEY_CODE = -11;

    private static KeyMap s_map;

    /** Entry i: the game action of key code i + FIRST_KEY_CODE, or NO_ACTION. */
    protected byte[] deviceKeyToGameKey;
    /** Entry g - 1: the key code of game action g, or NO_KEY. */
    protected int[] gameKeyToDeviceKey;

    protected KeyMap() {
    }

    /** The phone's map. */
    public static synchronized KeyMap getKeyMap() {
        if (s_map == null) {
            KeyMap m = null;
            try {
                m = (KeyMap) Class.forName(getKeyMapClassName()).newInstance();
            } catch (Exception e) {
                m = null;
            }
            if (m == null) {
                m = new ITUKeyMap();
            }
            s_map = m;
        }
        return s_map;
    }

    /**
     * The game action of a key code, 0 for a key without one; an
     * IllegalArgumentException for a code beyond the table.
     */
    public int getGameAction(int keyCode) {
        int i = keyCode - FIRST_KEY_CODE;
        byte[] map = deviceKeyToGameKey;
        if (map == null || i < 0 || i >= map.length) {
            throw new IllegalArgumentException();
        }
        int action = map[i] & 0xFF;
        return action == NO_ACTION ? 0 : action;
    }

    /** The key code of a game action; an IllegalArgumentException for none. */
    public int getKeyCode(int gameAction) {
        int i = gameAction - 1;
        int[] map = gameKeyToDeviceKey;
        if (map == null || i < 0 || i >= map.length || map[i] == NO_KEY) {
            throw new IllegalArgumentException();
        }
        return map[i];
    }

    /** Whether the code is one of the table's keys. */
    public boolean isKey(int keyCode) {
        int i = keyCode - FIRST_KEY_CODE;
        byte[] map = deviceKeyToGameKey;
        return map != null && i >= 0 && i < map.length && (map[i] & 0xFF) != NO_ACTION;
    }

    /** The name of the map class the phone uses ("a.b.C"). */
    public static native String getKeyMapClassName();
}
