# Tests of the embedded media.
