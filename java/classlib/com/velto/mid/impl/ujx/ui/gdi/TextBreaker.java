package com.velto.mid.impl.ujx.ui.gdi;

/**
 * Breaks a text into lines of a given width in a font, with or without word
 * wrapping. Line feeds, form feeds and carriage returns end lines.
 *
 * The metrics of a line (nextLine's int[5]): 0 its width, 1 the rows from
 * its top to the baseline, 2 its height (both with the leading above the
 * line, unless it is the first line and the leading is not asked for on
 * it), 3 the leading (0 when left out), 4 set to 1 when nextLine stopped at
 * a line break (and returned null). Spaces that end a line hang past the
 * width and count in its width.
 */
public class TextBreaker {
    public static final int METRIC_WIDTH = 0;
    public static final int METRIC_ABOVE = 1;
    public static final int METRIC_HEIGHT = 2;
    public static final int METRIC_LEADING = 3;
    public static final int METRIC_STOPPED = 4;
    public static final int METRICS = 5;

    private char[] _chars;
    private Font _font;
    private int _nativeBreakerRef;
    private int _nativeBufferRef;
    private int _temp_line;
    private boolean _word_wrapping_allowed;
    private int _leading;
    private boolean _currently_breaking;
    private boolean _leading_on_first_line;
    private boolean _is_first_line;
    private int _current_breaker_offset;

    public TextBreaker() {
        CreateNativeBreaker();
    }

    /**
     * Starts breaking chars in font; false when the text could not be laid
     * out (nextLine then gives nothing).
     */
    public synchronized boolean startBreaking(char[] chars, Font font, int leading, boolean wordWrapping,
            boolean leadingOnFirstLine) {
        if (chars == null || font == null) {
            throw new NullPointerException();
        }
        destroyBreakerImpl();
        _chars = chars;
        _font = font;
        _leading = leading;
        _word_wrapping_allowed = wordWrapping;
        _leading_on_first_line = leadingOnFirstLine;
        _is_first_line = true;
        _current_breaker_offset = 0;
        _currently_breaking = initNativeBreaker();
        return _currently_breaking;
    }

    /** Whether lines are left. */
    public synchronized boolean isBreaking() {
        return _currently_breaking;
    }

    /** Where the line after the last one given starts in the text. */
    public synchronized int getOffset() {
        return _current_breaker_offset;
    }

    /**
     * The next line of at most width pixels, or null when none is left (or,
     * with stopAtBreak, when the last line ended at a line break:
     * metrics[METRIC_STOPPED] is then 1; a call without stopAtBreak goes on
     * past the break).
     */
    public synchronized char[] nextLine(int width, int[] metrics, boolean stopAtBreak) {
        if (metrics == null || metrics.length < METRICS) {
            throw new IllegalArgumentException();
        }
        if (!_currently_breaking) {
            return null;
        }
        metrics[METRIC_STOPPED] = 0;
        char[] line = getLine(width, metrics, stopAtBreak ? 1 : 0);
        if (metrics[METRIC_STOPPED] == 0) {
            _is_first_line = false;
        }
        return line;
    }

    /** Ends breaking and lets the text go. */
    public synchronized void stopBreaking() {
        destroyBreakerImpl();
    }

    private native void CreateNativeBreaker();

    private native boolean initNativeBreaker();

    private native void destroyBreakerImpl();

    private native char[] getLine(int width, int[] metrics, int stopAtBreak);
}
