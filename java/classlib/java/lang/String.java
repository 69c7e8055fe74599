package java.lang;

/**
 * An immutable run of characters: `count` characters of `value` from
 * `offset`. The VM makes the strings of class constants and reads these
 * three fields by name.
 */
public final class String {
    private final char[] value;
    private final int offset;
    private final int count;

    public String() {
        value = new char[0];
        offset = 0;
        count = 0;
    }

    public String(String original) {
        value = original.value;
        offset = original.offset;
        count = original.count;
    }

    public String(char[] chars) {
        this(chars, 0, chars.length);
    }

    public String(char[] chars, int offset, int count) {
        checkRange(chars.length, offset, count);
        value = new char[count];
        System.arraycopy(chars, offset, value, 0, count);
        this.offset = 0;
        this.count = count;
    }

    /** Bytes in the default encoding (ISO-8859-1: one character each). */
    public String(byte[] bytes) {
        this(bytes, 0, bytes.length);
    }

    public String(byte[] bytes, int offset, int length) {
        this(defaultChars(bytes, offset, length), true);
    }

    private static char[] defaultChars(byte[] bytes, int offset, int length) {
        checkRange(bytes.length, offset, length);
        try {
            return com.sun.cldc.i18n.Helper.byteToCharArray(bytes, offset, length, null);
        } catch (java.io.UnsupportedEncodingException e) {
            throw new RuntimeException("the default encoding is missing");
        }
    }

    public String(byte[] bytes, int off, int len, String enc) throws java.io.UnsupportedEncodingException {
        this(com.sun.cldc.i18n.Helper.byteToCharArray(bytes, off, len, enc), true);
    }

    public String(byte[] bytes, String enc) throws java.io.UnsupportedEncodingException {
        this(bytes, 0, bytes.length, enc);
    }

    /** Takes the array made for it. */
    private String(char[] made, boolean adopt) {
        value = made;
        offset = 0;
        count = made.length;
    }

    public String(StringBuffer buffer) {
        String s = buffer.toString();
        value = s.value;
        offset = s.offset;
        count = s.count;
    }

    /** Shares the array: for the string buffers' toString. */
    String(int offset, int count, char[] value) {
        this.value = value;
        this.offset = offset;
        this.count = count;
    }

    private static void checkRange(int length, int offset, int count) {
        if (offset < 0 || count < 0 || offset > length - count) {
            throw new StringIndexOutOfBoundsException();
        }
    }

    public int length() {
        return count;
    }

    /** StringIndexOutOfBoundsException outside 0 to length() - 1. */
    public native char charAt(int index);

    public void getChars(int srcBegin, int srcEnd, char[] dst, int dstBegin) {
        if (srcBegin < 0) {
            throw new StringIndexOutOfBoundsException(srcBegin);
        }
        if (srcEnd > count) {
            throw new StringIndexOutOfBoundsException(srcEnd);
        }
        if (srcBegin > srcEnd) {
            throw new StringIndexOutOfBoundsException(srcEnd - srcBegin);
        }
        System.arraycopy(value, offset + srcBegin, dst, dstBegin, srcEnd - srcBegin);
    }

    /** In the default encoding (ISO-8859-1: '?' for what it lacks). */
    public byte[] getBytes() {
        try {
            return com.sun.cldc.i18n.Helper.charToByteArray(value, offset, count, null);
        } catch (java.io.UnsupportedEncodingException e) {
            throw new RuntimeException("the default encoding is missing");
        }
    }

    public byte[] getBytes(String enc) throws java.io.UnsupportedEncodingException {
        return com.sun.cldc.i18n.Helper.charToByteArray(value, offset, count, enc);
    }

    /** Only another String of the same characters is equal. */
    public native boolean equals(Object other);

    public int hashCode() {
        int h = 0;
        for (int i = 0; i < count; i++) {
            h = 31 * h + value[offset + i];
        }
        return h;
    }

    public int compareTo(String other) {
        int n = Math.min(count, other.count);
        for (int i = 0; i < n; i++) {
            int d = value[offset + i] - other.value[other.offset + i];
            if (d != 0) {
                return d;
            }
        }
        return count - other.count;
    }

    public boolean regionMatches(boolean ignoreCase, int toffset, String other, int ooffset, int len) {
        if (ooffset < 0 || toffset < 0 || toffset > (long) count - len || ooffset > (long) other.count - len) {
            return false;
        }
        for (int i = 0; i < len; i++) {
            char c1 = value[offset + toffset + i];
            char c2 = other.value[other.offset + ooffset + i];
            if (c1 == c2) {
                continue;
            }
            if (ignoreCase) {
                char u1 = Character.toUpperCase(c1);
                char u2 = Character.toUpperCase(c2);
                if (u1 == u2 || Character.toLowerCase(u1) == Character.toLowerCase(u2)) {
                    continue;
                }
            }
            return false;
        }
        return true;
    }

    public boolean startsWith(String prefix, int toffset) {
        if (toffset < 0 || toffset > count - prefix.count) {
            return false;
        }
        for (int i = 0; i < prefix.count; i++) {
            if (value[offset + toffset + i] != prefix.value[prefix.offset + i]) {
                return false;
            }
        }
        return true;
    }

    public boolean startsWith(String prefix) {
        return startsWith(prefix, 0);
    }

    public boolean endsWith(String suffix) {
        return startsWith(suffix, count - suffix.count);
    }

    public native int indexOf(int ch);

    /** From `fromIndex` (a negative one counts as 0); -1 when not found. */
    public native int indexOf(int ch, int fromIndex);

    public int lastIndexOf(int ch) {
        return lastIndexOf(ch, count - 1);
    }

    public int lastIndexOf(int ch, int fromIndex) {
        if (fromIndex >= count) {
            fromIndex = count - 1;
        }
        for (int i = fromIndex; i >= 0; i--) {
            if (value[offset + i] == ch) {
                return i;
            }
        }
        return -1;
    }

    public int indexOf(String str) {
        return indexOf(str, 0);
    }

    public int indexOf(String str, int fromIndex) {
        if (fromIndex >= count) {
            return str.count == 0 ? count : -1;
        }
        if (fromIndex < 0) {
            fromIndex = 0;
        }
        int last = count - str.count;
        for (int i = fromIndex; i <= last; i++) {
            if (startsWith(str, i)) {
                return i;
            }
        }
        return -1;
    }

    public String substring(int beginIndex) {
        return substring(beginIndex, count);
    }

    public String substring(int beginIndex, int endIndex) {
        if (beginIndex < 0) {
            throw new StringIndexOutOfBoundsException(beginIndex);
        }
        if (endIndex > count) {
            throw new StringIndexOutOfBoundsException(endIndex);
        }
        if (beginIndex > endIndex) {
            throw new StringIndexOutOfBoundsException(endIndex - beginIndex);
        }
        if (beginIndex == 0 && endIndex == count) {
            return this;
        }
        return new String(offset + beginIndex, endIndex - beginIndex, value);
    }

    public String concat(String str) {
        if (str.count == 0) {
            return this;
        }
        char[] chars = new char[count + str.count];
        getChars(0, count, chars, 0);
        str.getChars(0, str.count, chars, count);
        return new String(0, chars.length, chars);
    }

    public String replace(char oldChar, char newChar) {
        if (oldChar == newChar || indexOf(oldChar) < 0) {
            return this;
        }
        char[] chars = toCharArray();
        for (int i = 0; i < chars.length; i++) {
            if (chars[i] == oldChar) {
                chars[i] = newChar;
            }
        }
        return new String(0, chars.length, chars);
    }

    public String toLowerCase() {
        for (int i = 0; i < count; i++) {
            char c = value[offset + i];
            if (Character.toLowerCase(c) != c) {
                char[] chars = toCharArray();
                for (int j = i; j < chars.length; j++) {
                    chars[j] = Character.toLowerCase(chars[j]);
                }
                return new String(0, chars.length, chars);
            }
        }
        return this;
    }

    public String toUpperCase() {
        for (int i = 0; i < count; i++) {
            char c = value[offset + i];
            if (Character.toUpperCase(c) != c) {
                char[] chars = toCharArray();
                for (int j = i; j < chars.length; j++) {
                    chars[j] = Character.toUpperCase(chars[j]);
                }
                return new String(0, chars.length, chars);
            }
        }
        return this;
    }

    public String trim() {
        int begin = 0;
        int end = count;
        while (begin < end && value[offset + begin] <= ' ') {
            begin++;
        }
        while (end > begin && value[offset + end - 1] <= ' ') {
            end--;
        }
        return substring(begin, end);
    }

    public String toString() {
        return this;
    }

    public char[] toCharArray() {
        char[] chars = new char[count];
        System.arraycopy(value, offset, chars, 0, count);
        return chars;
    }

    public static String valueOf(Object obj) {
        return obj == null ? "null" : obj.toString();
    }

    public static String valueOf(char[] data) {
        return new String(data);
    }

    public static String valueOf(char[] data, int offset, int count) {
        return new String(data, offset, count);
    }

    public static String valueOf(boolean b) {
        return b ? "true" : "false";
    }

    public static String valueOf(char c) {
        char[] chars = {c};
        return new String(0, 1, chars);
    }

    public static String valueOf(int i) {
        return Integer.toString(i);
    }

    public static String valueOf(long l) {
        return Long.toString(l);
    }
}
