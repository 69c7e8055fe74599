package java.util;

/**
 * Pseudo-random numbers from a 48-bit linear congruential generator
 * (multiplier 0x5DEECE66D, addend 11): a seeded sequence is the same on
 * every Java platform.
 */
public class Random {
    private static final long MULTIPLIER = 0x5DEECE66DL;
    private static final long ADDEND = 0xBL;
    private static final long MASK = (1L << 48) - 1;
    private static long uniquifier = 8682522807148012L;

    private long seed;

    public Random() {
        this(nextUniquifier() ^ System.currentTimeMillis());
    }

    private static synchronized long nextUniquifier() {
        uniquifier *= 181783497276652981L;
        return uniquifier;
    }

    public Random(long seed) {
        setSeed(seed);
    }

    public synchronized void setSeed(long seed) {
        this.seed = (seed ^ MULTIPLIER) & MASK;
    }

    /** The next `bits` (1 to 32) random bits. */
    protected synchronized int next(int bits) {
        seed = (seed * MULTIPLIER + ADDEND) & MASK;
        return (int) (seed >>> (48 - bits));
    }

    public int nextInt() {
        return next(32);
    }

    public long nextLong() {
        return ((long) next(32) << 32) + next(32);
    }
}
