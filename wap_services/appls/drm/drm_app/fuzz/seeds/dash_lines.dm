--b1
Content-Type: image/jpeg
Content-Transfer-Encoding: binary

ÿØ
--x
--b
--ÿÙ
--b1--
