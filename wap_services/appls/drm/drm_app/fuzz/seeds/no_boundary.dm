Content-Type: image/png

xx