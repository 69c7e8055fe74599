package java.lang;

/**
 * A growable run of characters. `toString` hands its array to the new
 * string and marks it shared; the next change copies it first.
 */
public final class StringBuffer {
    private char[] value;
    private int count;
    private boolean shared;

    public StringBuffer() {
        this(16);
    }

    public StringBuffer(int length) {
        value = new char[length];
    }

    public StringBuffer(String str) {
        this(str.length() + 16);
        append(str);
    }

    public synchronized int length() {
        return count;
    }

    public synchronized int capacity() {
        return value.length;
    }

    private void copy() {
        char[] copy = new char[value.length];
        System.arraycopy(value, 0, copy, 0, count);
        value = copy;
        shared = false;
    }

    /** Grows to the minimum or, when larger, twice the array's length. */
    private void expand(int minimum) {
        int capacity = value.length * 2;
        if (capacity < minimum) {
            capacity = minimum;
        }
        char[] larger = new char[capacity];
        System.arraycopy(value, 0, larger, 0, count);
        value = larger;
        shared = false;
    }

    public synchronized void ensureCapacity(int minimum) {
        if (minimum > value.length) {
            expand(minimum);
        }
    }

    /** Room for `more` characters behind the current ones, in an array of our own. */
    private void reserve(int more) {
        int needed = count + more;
        if (needed > value.length) {
            expand(needed);
        } else if (shared) {
            copy();
        }
    }

    public synchronized void setLength(int newLength) {
        if (newLength < 0) {
            throw new StringIndexOutOfBoundsException(newLength);
        }
        if (newLength > value.length) {
            expand(newLength);
        } else if (shared) {
            copy();
        }
        for (int i = count; i < newLength; i++) {
            value[i] = '\0';
        }
        count = newLength;
    }

    public synchronized char charAt(int index) {
        if (index < 0 || index >= count) {
            throw new StringIndexOutOfBoundsException(index);
        }
        return value[index];
    }

    public synchronized void getChars(int srcBegin, int srcEnd, char[] dst, int dstBegin) {
        if (srcBegin < 0) {
            throw new StringIndexOutOfBoundsException(srcBegin);
        }
        if (srcEnd < 0 || srcEnd > count) {
            throw new StringIndexOutOfBoundsException(srcEnd);
        }
        if (srcBegin > srcEnd) {
            throw new StringIndexOutOfBoundsException(srcEnd - srcBegin);
        }
        System.arraycopy(value, srcBegin, dst, dstBegin, srcEnd - srcBegin);
    }

    public synchronized void setCharAt(int index, char ch) {
        if (index < 0 || index >= count) {
            throw new StringIndexOutOfBoundsException(index);
        }
        if (shared) {
            copy();
        }
        value[index] = ch;
    }

    public synchronized StringBuffer append(Object obj) {
        return append(String.valueOf(obj));
    }

    /** A null `str` appends "null". */
    public native StringBuffer append(String str);

    public synchronized StringBuffer append(char[] str) {
        return append(str, 0, str.length);
    }

    public synchronized StringBuffer append(char[] str, int offset, int len) {
        if (offset < 0 || len < 0 || offset > str.length - len) {
            throw new StringIndexOutOfBoundsException();
        }
        reserve(len);
        System.arraycopy(str, offset, value, count, len);
        count += len;
        return this;
    }

    public synchronized StringBuffer append(boolean b) {
        return append(String.valueOf(b));
    }

    public synchronized StringBuffer append(char c) {
        reserve(1);
        value[count++] = c;
        return this;
    }

    public native StringBuffer append(int i);

    public synchronized StringBuffer append(long l) {
        return append(Long.toString(l));
    }

    public synchronized StringBuffer delete(int start, int end) {
        if (end > count) {
            end = count;
        }
        if (start < 0 || start > end) {
            throw new StringIndexOutOfBoundsException(start);
        }
        int len = end - start;
        if (len > 0) {
            if (shared) {
                copy();
            }
            System.arraycopy(value, end, value, start, count - end);
            count -= len;
        }
        return this;
    }

    public synchronized StringBuffer deleteCharAt(int index) {
        if (index < 0 || index >= count) {
            throw new StringIndexOutOfBoundsException(index);
        }
        return delete(index, index + 1);
    }

    public synchronized StringBuffer insert(int offset, Object obj) {
        return insert(offset, String.valueOf(obj));
    }

    public synchronized StringBuffer insert(int offset, String str) {
        if (offset < 0 || offset > count) {
            throw new StringIndexOutOfBoundsException(offset);
        }
        if (str == null) {
            str = "null";
        }
        int len = str.length();
        reserve(len);
        System.arraycopy(value, offset, value, offset + len, count - offset);
        str.getChars(0, len, value, offset);
        count += len;
        return this;
    }

    public synchronized StringBuffer insert(int offset, char[] str) {
        return insert(offset, new String(str));
    }

    public synchronized StringBuffer insert(int offset, boolean b) {
        return insert(offset, String.valueOf(b));
    }

    public synchronized StringBuffer insert(int offset, char c) {
        return insert(offset, String.valueOf(c));
    }

    public synchronized StringBuffer insert(int offset, int i) {
        return insert(offset, Integer.toString(i));
    }

    public synchronized StringBuffer insert(int offset, long l) {
        return insert(offset, Long.toString(l));
    }

    public synchronized StringBuffer reverse() {
        if (shared) {
            copy();
        }
        for (int i = 0, j = count - 1; i < j; i++, j--) {
            char c = value[i];
            value[i] = value[j];
            value[j] = c;
        }
        return this;
    }

    /** Shares the array with the new string (see above). */
    public native String toString();
}
