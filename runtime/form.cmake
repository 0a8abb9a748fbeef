# Form runtime targets are defined here.
