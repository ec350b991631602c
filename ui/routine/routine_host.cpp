#include "routine_host.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include "log_window.h"
#include "main_window.h"
#include "routine_editor.h"
#include "routine_window.h"

RoutineHost::RoutineHost(TForm1& mainWindow, TForm2& logWindow) : main_(mainWindow) {
    connect(&main_, &TForm1::routineRequested, this, &RoutineHost::show);
    connect(&main_, &TForm1::insertIntoRoutineRequested, this, &RoutineHost::insert);
    connect(&logWindow, &TForm2::insertIntoRoutineRequested, this, &RoutineHost::insert);
    connect(&main_, &TForm1::colorSchemeChanged, this, [this](ColorScheme scheme) {
        if (window_) {
            window_->setColorScheme(scheme);
        }
    });
    // Ending the desktop session asks about the routine's changes as closing the main window
    // does, where the session lets the program ask.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!window_) {
            return;
        }
        if (manager.allowsInteraction()) {
            const bool mayEnd = window_->maySaveOrDiscard();
            manager.release();
            if (!mayEnd) {
                manager.cancel();
                return;
            }
        }
        if (window_->isVisible()) {
            window_->savePlace();
        }
    });
    main_.installEventFilter(this);
}

RoutineHost::~RoutineHost() = default;

RoutineWindow* RoutineHost::window() {
    if (!window_) {
        window_ = new RoutineWindow(&main_);
        window_->setDefaultOrigin([this] { return main_.pc(); });
        window_->setGeneratedLine([this] { return main_.commandLine(); });
        window_->setColorScheme(main_.colorScheme());
    }
    return window_;
}

void RoutineHost::show() {
    RoutineWindow* routine = window();
    routine->show();
    routine->raise();
    routine->activateWindow();
    routine->editor()->setFocus(Qt::OtherFocusReason);
}

void RoutineHost::insert(const QString& line) {
    if (line.trimmed().isEmpty()) {
        return;
    }
    show();
    window_->insertLine(line);
}

bool RoutineHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &main_ && event->type() == QEvent::Close && window_) {
        if (!window_->maySaveOrDiscard()) {
            event->ignore();
            return true;  // the main window stays, and saves nothing yet
        }
        if (window_->isVisible()) {
            window_->savePlace();
        }
    }
    return QObject::eventFilter(watched, event);
}
