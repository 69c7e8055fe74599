package javax.microedition.lcdui;

/**
 * A screen for editing a text: the phone's own full-screen text editor
 * edits it while it is shown, with the TextBox's title as the prompt and
 * its commands in the editor's options.
 *
 * The editor works on the fields below directly (their names and types are
 * fixed): the text lives in `textHandler`, the commands in
 * `optionMenuCommands` in the order they were added (for a number or an
 * address the library's phonebook command last), the prompt is the
 * screen's title.
 *
 * The editor opens when the TextBox becomes the current displayable; the
 * thread that shows it waits until the editor has taken over (the options
 * opened, or the editor ended). A command chosen in the editor's options
 * reaches the command listener; when the user ends the editor the TextBox
 * stays current and shows its text, and select or a digit opens the editor
 * again.
 *
 * A TextField edits through a TextBox too (editorFor): one on the field's
 * own TextHandler with the field as `contentsObserver`; when that editor
 * ends, the display goes back to the field's form and the field hears
 * editorEnded.
 */
public class TextBox extends Screen {
    /** The type of the library's own phonebook command (fetches a number or an address). */
    static final int FETCH_COMMAND_TYPE = 11;
    private static final String FETCH_LABEL = "Phonebook";

    // The box whose editor is open (one at a time).
    private static TextBox s_editing;

    TextHandler textHandler;
    int posOfFirstDisplayedChar;
    CommandVector optionMenuCommands;
    /** Non-null for a TextField's editor. */
    TextField contentsObserver;

    // The MIDlet's commands in the order they were added.
    private final CommandVector added = new CommandVector();
    private Command fetchCommand;
    private final EditorAdapter adapter;
    // The editor is open; the user ended it while the box stayed current.
    private boolean editing;
    private boolean ended;
    // Where a field's editor goes back to.
    private Displayable back;

    public TextBox(String title, String text, int maxSize, int constraints) {
        this(new TextHandler(text, maxSize, constraints), title);
    }

    private TextBox(TextHandler handler, String title) {
        textHandler = handler;
        optionMenuCommands = new CommandVector();
        this.title = title;
        updateCommands();
        adapter = new EditorAdapter(this);
    }

    public String getString() {
        return textHandler.getString();
    }

    public void setString(String text) {
        textHandler.setString(text);
        contentSet();
    }

    public void setChars(char[] data, int offset, int length) {
        textHandler.setChars(data, offset, length);
        contentSet();
    }

    public int getChars(char[] data) {
        return textHandler.getChars(data);
    }

    public void insert(String src, int position) {
        textHandler.insert(src, position);
        contentSet();
    }

    public void insert(char[] data, int offset, int length, int position) {
        textHandler.insert(data, offset, length, position);
        contentSet();
    }

    public void delete(int offset, int length) {
        textHandler.delete(offset, length);
        contentSet();
    }

    public int getMaxSize() {
        return textHandler.getMaxSize();
    }

    public int setMaxSize(int maxSize) {
        int size = textHandler.setMaxSize(maxSize);
        if (editing) {
            adapter.setBufferSize();
            adapter.setBufferContent();
        }
        contentChanged();
        return size;
    }

    public int size() {
        return textHandler.size();
    }

    public int getCaretPosition() {
        return textHandler.getCaretPosition();
    }

    public void setConstraints(int constraints) {
        textHandler.setConstraints(constraints);
        boolean commands = updateCommands();
        if (editing) {
            adapter.setInputConstraints();
            if (commands) {
                adapter.setCommands();
            }
        }
        contentChanged();
    }

    public int getConstraints() {
        return textHandler.getConstraints();
    }

    public void setTitle(String s) {
        super.setTitle(s);
        if (editing) {
            adapter.setPromptText();
        }
    }

    public void addCommand(Command cmd) {
        super.addCommand(cmd);
        if (added.addElement(cmd)) {
            commandsEdited();
        }
    }

    public void removeCommand(Command cmd) {
        super.removeCommand(cmd);
        if (added.removeElement(cmd)) {
            commandsEdited();
        }
    }

    // ---- For the library ----

    /**
     * The editor of a TextField: a TextBox on the field's own handler,
     * titled with the field's label; its end goes back to the field's form.
     */
    static TextBox editorFor(TextField field, TextHandler handler, String label) {
        TextBox box = new TextBox(handler, label);
        box.contentsObserver = field;
        box.back = field.form();
        return box;
    }

    /**
     * The phone's events for the TextBox being edited (type 4): subtype 1 a
     * command chosen in the editor (its index in optionMenuCommands),
     * subtype 2 the editor ended. On the event thread.
     */
    static void dispatchEditorEvent(int subtype, int value) {
        TextBox box = s_editing;
        if (box == null) {
            return;
        }
        if (subtype == 1) {
            box.commandChosen(value);
        } else if (subtype == 2) {
            box.editorEnded();
        }
    }

    // The commands the editor offers: the MIDlet's, then the phonebook
    // command for a number or an address. True when they changed.
    private boolean updateCommands() {
        int kind = textHandler.getConstraints() & TextHandler.CONSTRAINT_MASK;
        boolean fetch = kind == TextHandler.PHONENUMBER || kind == TextHandler.EMAILADDR;
        boolean had = fetchCommand != null;
        if (fetch && fetchCommand == null) {
            fetchCommand = new Command(FETCH_LABEL, FETCH_COMMAND_TYPE, Integer.MAX_VALUE, true);
        } else if (!fetch) {
            fetchCommand = null;
        }
        CommandVector v = new CommandVector();
        for (int i = 0; i < added.size(); i++) {
            v.addElement(added.elementAt(i));
        }
        if (fetchCommand != null) {
            v.addElement(fetchCommand);
        }
        optionMenuCommands = v;
        return fetch != had;
    }

    private void commandsEdited() {
        updateCommands();
        if (editing) {
            adapter.setCommands();
        }
    }

    // The text changed from the MIDlet's side.
    private void contentSet() {
        if (editing) {
            adapter.setBufferContent();
        }
        contentChanged();
    }

    private void openEditor() {
        synchronized (TextBox.class) {
            if (editing) {
                return;
            }
            TextBox other = s_editing;
            if (other != null) {
                other.closeEditor();
            }
            editing = true;
            ended = false;
            s_editing = this;
        }
        // Waits while the editor takes over.
        adapter.open();
    }

    private void closeEditor() {
        synchronized (TextBox.class) {
            if (!editing) {
                return;
            }
            editing = false;
            if (s_editing == this) {
                s_editing = null;
            }
        }
        adapter.close();
    }

    private void commandChosen(int index) {
        if (index < 0 || index >= optionMenuCommands.size()) {
            return;
        }
        Command c = optionMenuCommands.elementAt(index);
        CommandListener l = getCommandListener();
        if (l != null && c != fetchCommand) {
            l.commandAction(c, this);
        }
    }

    private void editorEnded() {
        synchronized (TextBox.class) {
            editing = false;
            ended = true;
            if (s_editing == this) {
                s_editing = null;
            }
        }
        TextField field = contentsObserver;
        if (field != null) {
            Display d = display;
            if (d != null && back != null) {
                d.setCurrent(back);
            }
            field.editorEnded(this);
            return;
        }
        contentChanged();
        repaintScreen();
    }

    // ---- Screen ----

    void contentShown() {
        if (!editing && !ended) {
            openEditor();
        }
    }

    void detached() {
        super.detached();
        ended = false;
        closeEditor();
    }

    boolean contentKey(int kind, int keyCode) {
        if (kind != Display.KEY_PRESS) {
            return false;
        }
        if (keyCode == -5 || (keyCode >= '0' && keyCode <= '9') || keyCode == '*' || keyCode == '#') {
            if (!editing) {
                ended = false;
                openEditor();
            }
            return true;
        }
        return false;
    }

    // The text as shown once the editor has ended (stars for a password).
    private String shownText() {
        String t = textHandler.getString();
        if ((textHandler.getConstraints() & TextHandler.PASSWORD) == 0) {
            return t;
        }
        char[] stars = new char[t.length()];
        for (int i = 0; i < stars.length; i++) {
            stars[i] = '*';
        }
        return new String(stars);
    }

    void paintContent(Graphics g, int width, int height) {
        int m = ScreenStyle.margin();
        ScreenStyle.paintText(g, shownText(), ScreenStyle.contentFont(), m, m, width - 2 * m);
    }

    int contentHeight(int width) {
        int m = ScreenStyle.margin();
        return ScreenStyle.textHeight(shownText(), ScreenStyle.contentFont(), width - 2 * m) + 2 * m;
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

        /** Opens the editor on the client (the calling thread waits until it has taken over). */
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
