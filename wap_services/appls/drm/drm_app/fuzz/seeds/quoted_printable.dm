--b1
Content-Type: text/plain
Content-Transfer-Encoding: quoted-printable

a=20b
--b1--
