package javax.microedition.rms;

/** Orders the records of an enumeration. */
public interface RecordComparator {
    /** rec1 comes before rec2. */
    int PRECEDES = -1;
    /** rec1 and rec2 are equal in the order. */
    int EQUIVALENT = 0;
    /** rec1 comes after rec2. */
    int FOLLOWS = 1;

    /** PRECEDES, EQUIVALENT or FOLLOWS for the bytes of two records. */
    int compare(byte[] rec1, byte[] rec2);
}
