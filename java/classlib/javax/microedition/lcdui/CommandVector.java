package javax.microedition.lcdui;

/**
 * The commands of a screen in the order they were added, as a plain array
 * and a count so that the phone's editor can read them directly:
 * `commands[0]` to `commands[length - 1]` are the commands, the rest of the
 * array is null.
 */
final class CommandVector {
    Command[] commands;
    int length;

    CommandVector() {
        commands = new Command[4];
    }

    int size() {
        return length;
    }

    Command elementAt(int index) {
        if (index < 0 || index >= length) {
            throw new ArrayIndexOutOfBoundsException(index);
        }
        return commands[index];
    }

    int indexOf(Command c) {
        for (int i = 0; i < length; i++) {
            if (commands[i] == c) {
                return i;
            }
        }
        return -1;
    }

    boolean contains(Command c) {
        return indexOf(c) >= 0;
    }

    /** Adds c at the end unless it is there already; true when added. */
    boolean addElement(Command c) {
        if (c == null || contains(c)) {
            return false;
        }
        if (length == commands.length) {
            Command[] bigger = new Command[length * 2];
            System.arraycopy(commands, 0, bigger, 0, length);
            commands = bigger;
        }
        commands[length++] = c;
        return true;
    }

    /** Removes c; true when it was there. */
    boolean removeElement(Command c) {
        int i = indexOf(c);
        if (i < 0) {
            return false;
        }
        System.arraycopy(commands, i + 1, commands, i, length - i - 1);
        commands[--length] = null;
        return true;
    }

    void removeAllElements() {
        for (int i = 0; i < length; i++) {
            commands[i] = null;
        }
        length = 0;
    }
}
