#include "log_window.h"

#include "enter_presses_button.h"
#include "fixed_size_window.h"
#include "log_grid.h"
#include "log_model.h"
#include "qt_text.h"
#include "window_accessible.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

namespace {

struct ButtonLayout {
    const char* objectName;
    const char* text;
    QRect geometry;
    // A pointer to member needs no object yet, so the layouts can be compile-time constants;
    // createButton binds it to a form.
    void (TForm2::*onClick)();
};

// The buttons stand in one line under the grid: "Copy all", "Copy selection", "Clear window".
constexpr ButtonLayout kCopyAllButton{"Copy", "Copy all", {9, 185, 70, 25}, &TForm2::CopyClick};
constexpr ButtonLayout kClearButton{
    "Button1", "Clear window", {174, 185, 75, 25}, &TForm2::Button1Click};
constexpr ButtonLayout kCopySelectionButton{
    "Button2", "Copy selection", {86, 185, 80, 25}, &TForm2::Button2Click};
constexpr QRect kGridGeometry{9, 8, 241, 168};

QPushButton* createButton(TForm2* form, const ButtonLayout& layout) {
    auto* button = new QPushButton(ToQString(layout.text), form);
    button->setObjectName(QLatin1StringView(layout.objectName));
    button->setGeometry(layout.geometry);
    button->setAutoDefault(false);
    MakeEnterPressButton(button);
    QObject::connect(button, &QPushButton::clicked, form, layout.onClick);
    return button;
}

// A tool window with a close box only: a minimise box would hide it with the main window, its
// owner, and leave nothing on the screen to bring them back by. Through XWayland it is a window
// of its own (see TForm2::showEvent), and Qt raises a tool window right before it maps it, which
// Weston's window manager answers by moving the window from where it was made to the top left
// of the screen.
Qt::WindowFlags LogWindowFlags() {
    return (OnXWayland() ? Qt::Window : Qt::Tool) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowCloseButtonHint;
}

}  // namespace

TForm2::TForm2(QWidget* mainWindow) : QWidget(mainWindow, LogWindowFlags()) {
    setWindowTitle(QStringLiteral("Log"));
    ReadAsWindow(this);
    MakeFixedSizeWindow(this, kClientSize);
    hidden_.setSingleShot(true);
    hidden_.setInterval(0);
    connect(&hidden_, &QTimer::timeout, this, &TForm2::destroyHiddenWindow);
    // Created in tab order, which Qt takes as the focus chain.
    createButton(this, kCopyAllButton);
    createButton(this, kClearButton);
    createGrid();
    createButton(this, kCopySelectionButton);
    move(0, 0);
}

void TForm2::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (OnXWayland()) {
        // Made anew each time it is shown, where it is to stand (see showEvent): Weston's window
        // manager moves a window it has shown once to the top left of the screen when it is
        // shown again. Once the hiding is done.
        hidden_.start();
    }
}

void TForm2::destroyHiddenWindow() {
    if (!isVisible() && testAttribute(Qt::WA_WState_Created)) {
        destroy();
        windowTypeSet_ = false;
    }
}

void TForm2::showEvent(QShowEvent* event) {
    // The window has just been made (or made anew) and is not mapped yet. Qt's X11 platform
    // applies a window type attribute to a window already made, and to a new one only when the
    // attribute changes.
    if (!windowTypeSet_ && OnX11WindowManager()) {
        // The window flags give X11 window managers a close box only, in the Motif hints;
        // openbox reads those for everything but the boxes, and leaves the minimise box out only
        // for a torn-off toolbar (or a menu). So the log is such a toolbar first, and a utility
        // window (the type of Qt's tool windows) for window managers that know no toolbars.
        setAttribute(Qt::WA_X11NetWmWindowTypeToolBar, false);
        setAttribute(Qt::WA_X11NetWmWindowTypeToolBar);
    } else if (!windowTypeSet_ && OnXWayland()) {
        // Weston's window manager puts a utility window of the main window over the main
        // window's top left corner and keeps it there, and gives the keyboard to a window of
        // another type; a utility window of its own it shows where the window was made, beside
        // the main window, and leaves the keyboard where it is.
        setAttribute(Qt::WA_X11NetWmWindowTypeUtility, false);
        setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
    }
    windowTypeSet_ = true;
    if (OnWaylandPlatform()) {
        // A Wayland compositor may give the keyboard to a window's last child whenever the
        // window is clicked (Weston does, as for a dialog): the log would keep it for good.
        // There the log is a window of its own, not the main window's child.
        windowHandle()->setTransientParent(nullptr);
    }
    QWidget::showEvent(event);
}

void TForm2::createGrid() {
    model_ = new LogModel(this);
    grid_ = new LogGrid(this);
    grid_->setObjectName(QStringLiteral("ValueListEditor1"));
    grid_->setAccessibleName(QStringLiteral("Log"));
    grid_->setGeometry(kGridGeometry);
    grid_->setModel(model_);
    connect(grid_, &LogGrid::copyRequested, this, &TForm2::Button2Click);
    connect(grid_, &LogGrid::rowChosen, this, &TForm2::chooseRow);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, &TForm2::showGridMenu);
}

void TForm2::showGridMenu(const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("LogMenu"));
    const bool empty = model_->lineCount() == 0;
    const auto add = [&menu](const QString& text, const char* name, bool enabled) {
        QAction* action = menu.addAction(text);
        action->setObjectName(QLatin1StringView(name));
        action->setEnabled(enabled);
        return action;
    };
    const QAction* copySelection = add(QStringLiteral("Copy &selection"), "CopySelection", !empty);
    const QAction* copyAll = add(QStringLiteral("Copy &all"), "CopyAll", !empty);
    menu.addSeparator();
    const QAction* selectionCodes =
        add(QStringLiteral("Copy selection as Action &Replay code"), "CopySelectionActionReplay",
            !model_->actionReplayText(currentLogRow()).isEmpty());
    const QAction* allCodes =
        add(QStringLiteral("Copy all as Action Replay &codes"), "CopyAllActionReplay", !empty);
    menu.addSeparator();
    const int row = currentLogRow();
    const QString commandLine =
        row < 0 ? QString()
                : model_->data(model_->index(row, LogModel::CommandLineColumn)).toString();
    const QAction* insert =
        add(QStringLiteral("&Insert into routine"), "InsertIntoRoutine", !commandLine.isEmpty());
    const QAction* chosen = menu.exec(grid_->viewport()->mapToGlobal(at));
    if (chosen == copySelection) {
        Button2Click();
    } else if (chosen == copyAll) {
        CopyClick();
    } else if (chosen == selectionCodes) {
        copySelectionAsActionReplay();
    } else if (chosen == allCodes) {
        copyAllAsActionReplay();
    } else if (chosen == insert) {
        emit insertIntoRoutineRequested(commandLine);
    }
}

// Turns the empty row into -1: its index is 0, but lineCount() is 0 as well, so it fails the upper
// bound. An invalid index has row -1 already.
int TForm2::currentLogRow() const {
    const int row = grid_->currentIndex().row();
    return row >= 0 && row < model_->lineCount() ? row : -1;
}

void TForm2::copySelectionAsActionReplay() {
    const QString codes = model_->actionReplayText(currentLogRow());
    // Setting an empty text would wipe what the user had copied earlier, so the clipboard is left
    // alone.
    if (!codes.isEmpty()) {
        QGuiApplication::clipboard()->setText(codes);
    }
}

void TForm2::copyAllAsActionReplay() {
    const QString codes = model_->actionReplayAllText();
    // Reached with an empty text when no row has a usable code and address; the clipboard then
    // keeps its content.
    if (!codes.isEmpty()) {
        QGuiApplication::clipboard()->setText(codes);
    }
}

void TForm2::chooseRow(int row) {
    if (row < 0 || row >= model_->lineCount()) {
        return;  // the empty row of an empty log
    }
    // Asks the model for the code cell, so the line is split in one place only and the signal
    // carries the text the grid shows.
    emit codeChosen(model_->data(model_->index(row, LogModel::CodeColumn)).toString());
}

QTableView* TForm2::grid() const {
    return grid_;
}

void TForm2::AppendLogRow(const QString& code, const QString& commandLine,
                          std::optional<std::uint32_t> address) {
    model_->appendRow(code, commandLine, address);
}

void TForm2::CopyClick() {
    QGuiApplication::clipboard()->setText(model_->copyAllText());
}

void TForm2::Button2Click() {
    if (model_->lineCount() == 0) {
        return;
    }
    const int row = grid_->currentIndex().row();
    if (row < 0) {
        return;
    }
    QGuiApplication::clipboard()->setText(model_->copySelectionText(row));
}

void TForm2::Button1Click() {
    // For a log with lines this resets the model, and the grid answers the reset by making its
    // first row current, so nothing is left to do here.
    model_->clear();
}
