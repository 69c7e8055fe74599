// Sorting ints and strings: insertion sort, quicksort, merge sort.
public class Sorting {
    static int seed = 12345;

    static int next() {
        seed = seed * 1103515245 + 12345;
        return (seed >>> 8) % 10000;
    }

    static void insertion(int[] a) {
        for (int i = 1; i < a.length; i++) {
            int v = a[i];
            int j = i - 1;
            while (j >= 0 && a[j] > v) {
                a[j + 1] = a[j];
                j--;
            }
            a[j + 1] = v;
        }
    }

    static void quick(int[] a, int lo, int hi) {
        if (lo >= hi) {
            return;
        }
        int p = a[(lo + hi) >>> 1];
        int i = lo, j = hi;
        while (i <= j) {
            while (a[i] < p) {
                i++;
            }
            while (a[j] > p) {
                j--;
            }
            if (i <= j) {
                int t = a[i];
                a[i] = a[j];
                a[j] = t;
                i++;
                j--;
            }
        }
        quick(a, lo, j);
        quick(a, i, hi);
    }

    static void merge(String[] a, String[] tmp, int lo, int hi) {
        if (hi - lo < 2) {
            return;
        }
        int mid = (lo + hi) / 2;
        merge(a, tmp, lo, mid);
        merge(a, tmp, mid, hi);
        int i = lo, j = mid, k = lo;
        while (i < mid && j < hi) {
            tmp[k++] = a[i].compareTo(a[j]) <= 0 ? a[i++] : a[j++];
        }
        while (i < mid) {
            tmp[k++] = a[i++];
        }
        while (j < hi) {
            tmp[k++] = a[j++];
        }
        System.arraycopy(tmp, lo, a, lo, hi - lo);
    }

    static long checksum(int[] a) {
        long c = 0;
        for (int i = 0; i < a.length; i++) {
            c = c * 31 + a[i];
        }
        return c;
    }

    public static void main(String[] args) {
        int[] a = new int[500];
        for (int i = 0; i < a.length; i++) {
            a[i] = next();
        }
        int[] b = a.clone();
        insertion(a);
        quick(b, 0, b.length - 1);
        boolean same = true;
        for (int i = 0; i < a.length; i++) {
            same &= a[i] == b[i];
        }
        System.out.println(same + " " + a[0] + " " + a[499] + " " + checksum(a));
        String[] words = new String[200];
        for (int i = 0; i < words.length; i++) {
            words[i] = "w" + next();
        }
        merge(words, new String[words.length], 0, words.length);
        System.out.println(words[0] + " " + words[100] + " " + words[199]);
    }
}
