# Tests of the MMS delete_details dialog (filled by its owner).
