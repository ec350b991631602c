#pragma once

// Windows on a Wayland session cannot place themselves, and the log window docks beside the
// main window by position. Where XWayland is there, run through it instead; a platform the
// user chose with QT_QPA_PLATFORM or -platform is left alone.
void PreferXWaylandOnWayland();
