--b1
Content-Type: audio/midi; x=1
Content-Transfer-Encoding: base64

TVRoZA==
--b1--
