package com.sun.cldc.i18n.j2me;

/**
 * The platform's native character converters, by handle. The phone has
 * none: every call answers 0 (no handler), and the readers and writers of
 * com.sun.cldc.i18n keep to their Java converters.
 */
public class Conv {
    private Conv() {
    }

    public static native int getHandler(String encoding);

    public static native int getMaxByteLength(int handler);

    public static native int getByteLength(int handler, byte[] b, int offset, int length);

    public static native int byteToChar(int handler, byte[] input, int inOffset, int inLength, char[] output,
            int outOffset, int outLength);

    public static native int charToByte(int handler, char[] input, int inOffset, int inLength, byte[] output,
            int outOffset, int outLength);

    public static native int sizeOfByteInUnicode(int handler, byte[] b, int offset, int length);

    public static native int sizeOfUnicodeInByte(int handler, char[] c, int offset, int length);
}
