# wizard part of the WTA objects
