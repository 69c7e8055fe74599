package com.sun.midp.io.j2me.socket;

/**
 * The "socket:" scheme of Connector: a plain TCP stream connection over the
 * emulator's raw protocol (see its class for names, switch and exceptions).
 */
public class Protocol extends com.velto.mid.impl.ujx.io.protocol.internal.tck.Protocol {
    public Protocol() {
    }
}
