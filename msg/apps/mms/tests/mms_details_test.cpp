// The MMS details dialog's tests (below).
