/*
 * Drives the real application object under Qt Test, so the checks see the name, window icon and
 * exception handling it provides rather than plain Qt behaviour. main builds the application first
 * and then lets QTest::qExec run the slots of the test object on it. The exception test needs a
 * running event loop: it posts events to a handler that throws, while a timer answers the message
 * box that results. The other slots call into the application directly and compare texts or
 * pixels.
 */
#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "korvane_application.h"

namespace {

// An object whose event handler fails the way a faulty handler would.
class FailingHandler : public QObject {
public:
    int handled = 0;

    // The throw and the counter sit on neighbouring event types, so a test can post a failing
    // event and then one whose arrival proves that delivery went on. Other types must reach
    // QObject::event, or normal object events would be lost.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw std::runtime_error("Cannot open clipboard");
        }
        if (event->type() == QEvent::User + 1) {
            ++handled;
            return true;
        }
        return QObject::event(event);
    }
};

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

}  // namespace

class AppShellTest : public QObject {
    Q_OBJECT

private slots:
    // Only a full stop counts as an end: "Failed!" becomes "Failed!.", and an empty message still
    // gives ".".
    void errorTextEndsWithOneFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("without") << "Cannot open clipboard"
                                 << "Cannot open clipboard.";
        QTest::newRow("with") << "Access denied."
                              << "Access denied.";
        QTest::newRow("other end") << "Failed!"
                                   << "Failed!.";
        QTest::newRow("empty") << ""
                               << ".";
    }

    void errorTextEndsWithOneFullStop() {
        QFETCH(QString, message);
        QTEST(KorvaneApplication::ErrorText(message), "shown");
    }

    void anExceptionInAHandlerShowsAnErrorBoxAndTheProgramGoesOn() {
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Korvane"));
        FailingHandler handler;
        SeenBox seen;
        QTimer closer;
        closer.setInterval(50);
        // The timer repeats because a tick may come before the box is up; that tick finds no
        // message box and does nothing. The contents are copied before the click, since the click
        // dismisses the box. The closer is declared after seen and so destroyed first, which keeps
        // the captured reference valid.
        connect(&closer, &QTimer::timeout, this, [&seen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = {box->windowTitle(), box->text(), box->icon()};
                box->button(QMessageBox::Ok)->click();
            }
        });
        closer.start();

        // Posted events belong to the queue, which deletes them. With equal priority they arrive
        // in posting order, so the counter can reach 1 only after the throwing event was
        // delivered.
        QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&handler,
                                    new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
        QTRY_COMPARE(handler.handled, 1);

        QCOMPARE(seen.title, QStringLiteral("Korvane"));
        QCOMPARE(seen.text, QStringLiteral("Cannot open clipboard."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
    }

    // The icon made from the pixels built into the program is the picture of the icon file that
    // the desktop shows for the program, pixel for pixel.
    void windowIconIsThePictureOfTheIconFile() {
        // An unreadable file gives a null image, which fails the size check below. Both pictures
        // go to the same 32-bit format so that pixel values compare directly.
        const QImage file =
            QImage(QStringLiteral(KORVANE_ICON_FILE)).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(file.size(), QSize(48, 48));
        const QIcon icon = QApplication::windowIcon();
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(48, 48)});
        const QImage shown =
            icon.pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), file.size());
        for (int y = 0; y < file.height(); ++y) {
            for (int x = 0; x < file.width(); ++x) {
                QCOMPARE(shown.pixel(x, y), file.pixel(x, y));
            }
        }
    }
};

int main(int argc, char* argv[]) {
    KorvaneApplication application(argc, argv);
    AppShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "app_shell_test.moc"
