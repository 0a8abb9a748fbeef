# Tests of the installed desktop integration: menu entry, metainfo, package, Wayland.
