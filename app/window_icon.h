#pragma once

#include <QIcon>

// The program's icon, made from pixels built into the program: no image file is read for it.
QIcon KorvaneWindowIcon();
