// Integer matrices: products, transposes, determinants.
public class Matrix {
    static int[][] multiply(int[][] a, int[][] b) {
        int n = a.length, m = b[0].length, k = b.length;
        int[][] c = new int[n][m];
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < m; j++) {
                int s = 0;
                for (int x = 0; x < k; x++) {
                    s += a[i][x] * b[x][j];
                }
                c[i][j] = s;
            }
        }
        return c;
    }

    static int[][] transpose(int[][] a) {
        int[][] t = new int[a[0].length][a.length];
        for (int i = 0; i < a.length; i++) {
            for (int j = 0; j < a[0].length; j++) {
                t[j][i] = a[i][j];
            }
        }
        return t;
    }

    static long determinant(long[][] m) {
        int n = m.length;
        if (n == 1) {
            return m[0][0];
        }
        long d = 0;
        for (int col = 0; col < n; col++) {
            long[][] minor = new long[n - 1][n - 1];
            for (int i = 1; i < n; i++) {
                for (int j = 0, k = 0; j < n; j++) {
                    if (j != col) {
                        minor[i - 1][k++] = m[i][j];
                    }
                }
            }
            long sign = col % 2 == 0 ? 1 : -1;
            d += sign * m[0][col] * determinant(minor);
        }
        return d;
    }

    static String show(int[][] m) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < m.length; i++) {
            for (int j = 0; j < m[i].length; j++) {
                b.append(m[i][j]).append(j + 1 < m[i].length ? " " : "");
            }
            b.append(i + 1 < m.length ? "; " : "");
        }
        return b.toString();
    }

    public static void main(String[] args) {
        int[][] a = {{1, 2, 3}, {4, 5, 6}};
        int[][] b = {{7, 8}, {9, 10}, {11, 12}};
        System.out.println(show(multiply(a, b)) + " | " + show(transpose(a)) + " | " + show(multiply(b, a)));
        int[][] p = {{1, 1}, {1, 0}};
        int[][] r = {{1, 0}, {0, 1}};
        for (int i = 0; i < 40; i++) {
            r = multiply(r, p);
        }
        System.out.println(show(r));
        long[][] m = {{2, -3, 1, 5}, {4, 0, -2, 1}, {-1, 6, 3, 2}, {7, 1, 1, -4}};
        System.out.println(determinant(m));
    }
}
