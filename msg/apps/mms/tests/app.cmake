# Tests of the MMS app dialog (filled by its owner).
