package javax.microedition.lcdui;

/** The number the phone shows beside a scrolled screen. */
final class ScrollBar {
    private ScrollBar() {
    }

    static void displayNumber(int number) {
        s_displayNumber(number);
    }

    static native void s_displayNumber(int number);
}
