// What the main window asks of the routine window, and what it tells it: Ctrl+R and "Routine..."
// open it, "Insert into routine" hands it the command line; it reads the PC, the command line
// and the theme from here. The routine window is no part of this window: the program connects
// the two.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

#include "field_rules.h"
#include "gradient_panel.h"
#include "main_window.h"
#include "qt_text.h"

void TForm1::createRoutineShortcut() {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(shortcut, &QShortcut::activated, this, &TForm1::routineRequested);
}

void TForm1::addRoutineEntries(QMenu* menu) {
    QAction* open = menu->addAction(QStringLiteral("&Routine..."));
    open->setObjectName(QStringLiteral("RoutineAction"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(open, &QAction::triggered, this, &TForm1::routineRequested);
    QAction* insert = menu->addAction(QStringLiteral("Insert &into routine"));
    insert->setObjectName(QStringLiteral("InsertIntoRoutineAction"));
    insert->setEnabled(!commandLine().isEmpty());
    connect(insert, &QAction::triggered, this,
            [this] { emit insertIntoRoutineRequested(commandLine()); });
}

std::uint32_t TForm1::pc() const {
    return windowPc();
}

QString TForm1::commandLine() const {
    return String_X->text();
}

ColorScheme TForm1::colorScheme() const {
    return Back_X->colorScheme();
}
