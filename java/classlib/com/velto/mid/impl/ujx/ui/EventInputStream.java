package com.velto.mid.impl.ujx.ui;

/**
 * The phone's events as ints: each event is three, its type, subtype and
 * value. Reading waits until the phone delivers the next word; available
 * tells how many ints can be read without waiting.
 */
public class EventInputStream {
    public EventInputStream() {
        open();
    }

    private native void open();

    public native void close();

    public native int readInt();

    public native int available();
}
