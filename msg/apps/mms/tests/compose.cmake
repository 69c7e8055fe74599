# Tests of the MMS compose dialog (filled by its owner).
