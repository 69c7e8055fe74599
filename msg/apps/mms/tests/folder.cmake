# Tests of the MMS folder dialog (filled by its owner).
