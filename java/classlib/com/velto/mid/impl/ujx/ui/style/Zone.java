package com.velto.mid.impl.ujx.ui.style;

/** A rectangle of the screen and its style flags. */
public class Zone {
    public int x;
    public int y;
    public int width;
    public int height;
    public int flags;

    public Zone() {
    }

    public Zone(int x, int y, int width, int height, int flags) {
        this.x = x;
        this.y = y;
        this.width = width;
        this.height = height;
        this.flags = flags;
    }

    public boolean contains(int px, int py) {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
}
