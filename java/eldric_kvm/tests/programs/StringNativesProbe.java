import com.sun.cldc.i18n.j2me.Conv;

// The cases of the string and converter natives, one static method each,
// called directly by the tests.
public class StringNativesProbe {
    static int indexOfFromNegative() {
        return "abc".indexOf('c', -5);
    }

    static int indexOfFromPastEnd() {
        return "abc".indexOf('a', 3);
    }

    static int indexOfInSubstring() {
        // Relative to the substring's own start, not to its array's.
        return "xxabcab".substring(2).indexOf('b', 2);
    }

    static int indexOfWide() {
        return "a\u0100b".indexOf(0x100) * 10 + "a\u0100b".indexOf(0x10100);
    }

    static int equalsNull() {
        return "abc".equals(null) ? 1 : 0;
    }

    static int equalsBuffer() {
        return "abc".equals(new StringBuffer("abc")) ? 1 : 0;
    }

    static int equalsCopy() {
        return "abc".equals(new String(new char[] {'a', 'b', 'c'})) ? 1 : 0;
    }

    static int equalsSubstring() {
        return "zabc".substring(1).equals("abc") ? 1 : 0;
    }

    static int equalsDiffers() {
        return "abd".equals("abc") || "ab".equals("abc") ? 1 : 0;
    }

    static int growBy10() {
        StringBuffer b = new StringBuffer(16);
        b.append("0123456789");
        b.append("abcdefghij");
        return b.capacity() * 1000 + b.length();
    }

    static int growBy30() {
        StringBuffer b = new StringBuffer(16);
        b.append("0123456789");
        b.append("abcdefghijabcdefghijabcdefghij");
        return b.capacity() * 1000 + b.length();
    }

    static int appendNull() {
        String s = null;
        StringBuffer b = new StringBuffer("<");
        return b.append(s).append(">").toString().equals("<null>") ? 1 : 0;
    }

    static int appendInts() {
        StringBuffer b = new StringBuffer(2);
        b.append(0).append(',').append(-1).append(',').append(Integer.MIN_VALUE).append(',').append(Integer.MAX_VALUE);
        return b.toString().equals("0,-1,-2147483648,2147483647") ? b.capacity() : -1;
    }

    static int charAtPastEnd() {
        try {
            return "abc".charAt(3);
        } catch (StringIndexOutOfBoundsException e) {
            return -1;
        }
    }

    static int charAtNegative() {
        try {
            return "abc".charAt(-1);
        } catch (StringIndexOutOfBoundsException e) {
            return -1;
        }
    }

    static int charAtLast() {
        return "zabc".substring(1).charAt(2);
    }

    // toString shares the array: appending behind it leaves the string as it
    // was, and a change inside it copies the array first.
    static int sharedArray() {
        StringBuffer b = new StringBuffer(32);
        b.append("abc");
        String first = b.toString();
        b.append("def");
        String second = b.toString();
        b.setCharAt(0, 'X');
        b.setLength(1);
        b.append("yz");
        return first.equals("abc") && second.equals("abcdef") && b.toString().equals("Xyz") ? 1 : 0;
    }

    // A growth the heap cannot hold is the VM's OutOfMemoryError, and the
    // buffer keeps what it had.
    static int appendOutOfMemory() {
        char[] chars = new char[30000];
        String big = new String(chars);
        chars = null;
        StringBuffer b = new StringBuffer(16);
        b.append(big);
        try {
            b.append(big);
            return -b.length();
        } catch (OutOfMemoryError e) {
            return b.length() + (b.capacity() == 30000 ? 1 : 0);
        }
    }

    // Without the property native the default encoding is ISO-8859-1.
    static int defaultEncoding() {
        byte[] b = "\u00e9\u20ac".getBytes();
        return b.length * 1000 + (b[0] & 0xFF) * 10 + (new String(b).equals("\u00e9?") ? 1 : 0);
    }

    // Each native takes its arguments off the stack: what lies below them
    // is still there to be added.
    static int convAnswers() {
        byte[] bytes = new byte[4];
        char[] chars = new char[4];
        int sum = 1 + Conv.getHandler("UTF_8");
        sum = 2 * sum + Conv.getMaxByteLength(7);
        sum = 2 * sum + Conv.getByteLength(7, bytes, 1, 2);
        sum = 2 * sum + Conv.byteToChar(7, bytes, 0, 4, chars, 0, 4);
        sum = 2 * sum + Conv.charToByte(7, chars, 0, 4, bytes, 0, 4);
        sum = 2 * sum + Conv.sizeOfByteInUnicode(7, bytes, 0, 4);
        sum = 2 * sum + Conv.sizeOfUnicodeInByte(7, chars, 0, 4);
        return sum;
    }
}
