#pragma once

#include <QObject>
#include <QPointer>

#include "routine_window.h"

class QString;
class TForm1;
class TForm2;

// Where the routine window meets the main window and the log: made when it is first wanted
// (Ctrl+R or "Routine..." in the main window, or a line to insert), it takes the main window's
// PC as its default origin, its command line for "Insert into routine" and its theme. Closing
// the main window asks about the routine's changes not saved first (and closes nothing when the
// user would rather keep them), and keeps the routine window's place.
class RoutineHost : public QObject {
    Q_OBJECT
public:
    RoutineHost(TForm1& mainWindow, TForm2& logWindow);
    ~RoutineHost() override;
    RoutineHost(const RoutineHost&) = delete;
    RoutineHost& operator=(const RoutineHost&) = delete;

    // The routine window, made now where it is not yet; null until then for existing().
    RoutineWindow* window();
    RoutineWindow* existing() const { return window_; }

    // Shows the routine window in front, with the focus in its editor.
    void show();
    // Shows it and puts the line at its cursor.
    void insert(const QString& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TForm1& main_;
    QPointer<RoutineWindow> window_;
};
