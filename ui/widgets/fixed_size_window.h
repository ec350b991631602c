#pragma once

class QSize;
class QWidget;

// Makes a top-level window of one size: setFixedSize, no maximise box asked for, and no
// maximised or full-screen state kept. Qt's own title bar on Wayland offers a maximise box on
// every window whatever its flags, and acknowledges the compositor's answer before the program
// hears of it; the compositor then holds the window to the size it gave, and ends the
// connection of a client whose window keeps its own. So on Wayland the window may grow (its
// controls keep their places at the top left), and the state is taken back once the window has
// shown itself at that size, which gives it its own size again.
void MakeFixedSizeWindow(QWidget* window, const QSize& size);

// Whether the program runs as a native Wayland client.
bool OnWaylandPlatform();

// Whether the program runs as an X11 client under an X11 window manager, not through XWayland
// on a Wayland session, where the compositor manages the X11 windows as well.
bool OnX11WindowManager();

// Whether the program runs as an X11 client through XWayland, on a Wayland session.
bool OnXWayland();
