--b1
Content-Type: text/plain
Content-Transfer-Encoding: quoted-
a=20b
--b1--
