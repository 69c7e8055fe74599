# tel part of the WTA objects
