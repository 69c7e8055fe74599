# library part of the WTA objects
