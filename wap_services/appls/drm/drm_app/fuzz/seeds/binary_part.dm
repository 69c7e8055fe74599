--b1
Content-Type: image/png
Content-Transfer-Encoding: binary

‰PNG
--b1--
