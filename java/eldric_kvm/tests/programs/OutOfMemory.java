// Fills the heap (there is no collector yet) and catches the
// OutOfMemoryError; the texts are made before, when there was room.
public class OutOfMemory {
    public static void main(String[] args) {
        String caught = "caught java.lang.OutOfMemoryError";
        String large = "a single large array: OutOfMemoryError";
        try {
            byte[] all = new byte[1 << 20];
            System.out.println(all.length);
        } catch (OutOfMemoryError e) {
            System.out.println(large);
        }
        Object[] chain = null;
        try {
            while (true) {
                Object[] next = new Object[64];
                next[0] = chain;
                chain = next;
            }
        } catch (OutOfMemoryError e) {
            System.out.println(caught);
        }
    }
}
