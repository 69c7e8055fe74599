package javax.microedition.rms;

/** Chooses the records an enumeration holds. */
public interface RecordFilter {
    /** true when the record with these bytes belongs to the enumeration. */
    boolean matches(byte[] candidate);
}
