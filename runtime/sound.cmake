# Sound layer targets (hc_wav, hc_sound) are defined here.
