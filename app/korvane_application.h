#pragma once

#include <QApplication>
#include <QString>

// The application object. An exception that escapes any event handler is caught here and
// shown in an error box; the program then goes on with its next event.
class KorvaneApplication : public QApplication {
    Q_OBJECT
public:
    KorvaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The text of the error box: the message with a full stop added when it lacks one.
    static QString ErrorText(const QString& message);
    static void ShowErrorBox(const QString& message);
};
