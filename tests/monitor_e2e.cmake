# End-to-end tests of the real program on the private screen and sound server.
