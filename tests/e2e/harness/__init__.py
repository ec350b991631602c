"""The end-to-end harness: the desktops the program runs on (X11 with openbox, Weston with
XWayland), and the driver that works the program's windows on them."""
