#pragma once

class QWidget;

// Makes screen readers read a top-level window of a plain QWidget class as a window (a frame,
// over AT-SPI) rather than as a filler, the role Qt gives any widget of a class it does not
// know. Called in the window's constructor; its class is read so from then on.
void ReadAsWindow(QWidget* window);
