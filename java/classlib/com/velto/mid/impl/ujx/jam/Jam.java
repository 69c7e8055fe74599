package com.velto.mid.impl.ujx.jam;

/**
 * The application manager's services to installer code: storing a suite
 * (checked before it is kept), chaining to a transitory suite, and the HTTP
 * media switch.
 */
public final class Jam {
    private Jam() {
    }

    /** Stores and checks a suite in "applications"; IOException when refused. */
    public static native void install_appl(byte[] jad, int jadLength, byte[] jar, int jarLength)
            throws java.io.IOException;

    /** The same in the RAM drive, remembered as the transitory suite. */
    public static native void install_transitory_appl(byte[] jad, int jadLength, byte[] jar, int jarLength)
            throws java.io.IOException;

    /** Runs the transitory suite's class once this suite ends, then this one again. */
    public static native void chain_and_return(String className, int id, int cldcProtocols);

    public static native void http_media_set_wire();

    public static native void http_media_set_air();

    public static native int is_set_air();
}
