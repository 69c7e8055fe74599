package com.velto.mid.impl.ujx.ui.gdi;

/**
 * One prepared line of text for Graphics.renderText: its characters, its
 * size in pixels, the distance from its top to the baseline, its font and
 * the text that ends it when it is cut (null: none).
 */
public class TextLine {
    char[] _text;
    int _textWidth;
    int _textHeight;
    int _textAbove;
    String _truncation;
    Font _font;

    public TextLine(char[] text, int textWidth, int textHeight, int textAbove, Font font, String truncation) {
        _text = text;
        _textWidth = textWidth;
        _textHeight = textHeight;
        _textAbove = textAbove;
        _font = font;
        _truncation = truncation;
    }

    public char[] getText() {
        return _text;
    }

    public int getTextWidth() {
        return _textWidth;
    }

    public int getTextHeight() {
        return _textHeight;
    }

    public int getTextAbove() {
        return _textAbove;
    }

    public Font getFont() {
        return _font;
    }

    public String getTruncation() {
        return _truncation;
    }

    public void setTruncation(String truncation) {
        _truncation = truncation;
    }
}
