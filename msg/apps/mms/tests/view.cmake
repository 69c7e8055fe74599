# Tests of the MMS view dialog (filled by its owner).
