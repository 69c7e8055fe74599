// The sieve of Eratosthenes.
public class Sieve {
    public static void main(String[] args) {
        int n = 20000;
        boolean[] composite = new boolean[n + 1];
        int count = 0, last = 0;
        long sum = 0;
        for (int i = 2; i <= n; i++) {
            if (composite[i]) {
                continue;
            }
            count++;
            last = i;
            sum += i;
            for (int j = i * 2; j <= n; j += i) {
                composite[j] = true;
            }
        }
        System.out.println(count + " " + last + " " + sum);
        int twins = 0;
        for (int i = 3; i + 2 <= n; i += 2) {
            if (!composite[i] && !composite[i + 2]) {
                twins++;
            }
        }
        System.out.println(twins);
    }
}
