package com.sun.cldc.io;

/**
 * The base of the protocols that reach the network: the networking of the
 * platform is set up once, when the first of them is loaded.
 */
public abstract class NetworkConnectionBase extends ConnectionBase {
    static {
        initializeInternal();
    }

    protected NetworkConnectionBase() {
    }

    private static native void initializeInternal();
}
