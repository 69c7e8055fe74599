package javax.microedition.lcdui;

/**
 * A screen for editing a text: the phone's own full-screen text editor
 * edits it while it is shown, with the TextBox's title as the prompt and
 * its commands in the editor's options.
 *
 * The editor works on the fields below directly (their names and types are
 * fixed): the text lives in `textHandler`, the commands in
 * `optionMenuCommands` in the order they were added, the prompt is the
 * screen's title.
 *
 * A TextField edits through a TextBox too: it makes one on its own
 * TextHandler with itself as `contentsObserver` (editorFor below) and shows
 * it; the editor then reports every change into the field's handler, and
 * when the editor ends the display goes back to the displayable shown before
 * the TextBox.
 */
public class TextBox extends Displayable {
    /** The type of the library's own phonebook command (fetches a number or an address). */
    static final int FETCH_COMMAND_TYPE = 11;

    TextHandler textHandler;
    int posOfFirstDisplayedChar;
    CommandVector optionMenuCommands;
    /** Non-null for a TextField's editor: the editor reports each change. */
    Object contentsObserver;

    // The editor while it is open (null otherwise) and the displayable the
    // display goes back to when a field's editor ends.
    private EditorAdapter editor;
    private Displayable previous;

    public TextBox(String title, String text, int maxSize, int constraints) {
        textHandler = new TextHandler(text, maxSize, constraints);
        optionMenuCommands = new CommandVector();
        this.title = title;
    }

    public String getString() {
        return textHandler.getString();
    }

    public void setString(String text) {
        textHandler.setString(text);
    }

    public void setChars(char[] data, int offset, int length) {
        textHandler.setChars(data, offset, length);
    }

    public int getChars(char[] data) {
        return textHandler.getChars(data);
    }

    public void insert(String src, int position) {
        textHandler.insert(src, position);
    }

    public void insert(char[] data, int offset, int length, int position) {
        textHandler.insert(data, offset, length, position);
    }

    public void delete(int offset, int length) {
        textHandler.delete(offset, length);
    }

    public int getMaxSize() {
        return textHandler.getMaxSize();
    }

    public int setMaxSize(int maxSize) {
        return textHandler.setMaxSize(maxSize);
    }

    public int size() {
        return textHandler.size();
    }

    public int getCaretPosition() {
        return textHandler.getCaretPosition();
    }

    public void setConstraints(int constraints) {
        textHandler.setConstraints(constraints);
    }

    public int getConstraints() {
        return textHandler.getConstraints();
    }

    // ---- For the library ----

    /**
     * The editor of a TextField: a TextBox on the field's own handler that
     * reports each change to it, titled with the field's label.
     */
    static TextBox editorFor(Object field, TextHandler handler, String label) {
        TextBox box = new TextBox(label, null, 1, TextHandler.ANY);
        box.textHandler = handler;
        box.contentsObserver = field;
        return box;
    }

    /**
     * The phone's events for the TextBox being edited (type 4): subtype 1 a
     * command chosen in the editor (its index in optionMenuCommands),
     * subtype 2 the editor ended.
     */
    static void dispatchEditorEvent(int subtype, int value) {
    }

    /**
     * The Java side of the phone's editor for one TextBox: the natives make
     * and drive the editor and copy the user's changes into the TextBox's
     * fields.
     */
    static final class EditorAdapter {
        TextBox client;

        EditorAdapter(TextBox client) {
            this.client = client;
            editorAdapterInit();
        }

        /** Opens the editor on the client (the calling thread waits until it has started). */
        void open() {
            create();
        }

        /** Closes the editor. */
        void close() {
            destroy();
        }

        native void editorAdapterInit();

        private native void create();

        private native void destroy();

        /** The text or the cursor changed. */
        native void setBufferContent();

        /** The maximum size changed. */
        native void setBufferSize();

        /** The constraints changed. */
        native void setInputConstraints();

        /** The commands changed. */
        native void setCommands();

        /** The title changed. */
        native void setPromptText();
    }
}
