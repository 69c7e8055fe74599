package javax.microedition.lcdui;

/**
 * The labels of the phone's soft keys: label 0 belongs to the left soft key
 * (key code -6), label 1 to the right one (-7). The phone shows what was
 * sent last; an empty text clears a label. The phone numbers its labels
 * 0 left, 1 middle and 2 right: the right one goes out as its label 2.
 */
final class SoftLabel {
    static final int LEFT = 0;
    static final int RIGHT = 1;
    static final int COUNT = 2;

    // The phone's label of each of ours.
    private static final int[] PHONE_INDEX = {0, 2};

    private static final String[] shown = new String[COUNT];

    private SoftLabel() {
    }

    /** Sends the label when it differs from the one the phone shows. */
    static synchronized void set(int index, String text) {
        if (index < 0 || index >= COUNT) {
            return;
        }
        String t = text == null ? "" : text;
        if (t.equals(shown[index])) {
            return;
        }
        shown[index] = t;
        updateNative(t, PHONE_INDEX[index]);
    }

    /** Forgets what was sent, so that the next set sends again. */
    static synchronized void reset() {
        for (int i = 0; i < COUNT; i++) {
            shown[i] = null;
        }
    }

    static native void updateNative(String text, int index);
}
