package javax.microedition.lcdui;

/** Hears that the user changed an item of a form. */
public interface ItemStateListener {
    void itemStateChanged(Item item);
}
