// The start-up baseline: the least a Qt Widgets program does to put one window on the screen.
// It is built like the korvane executable (same compiler, flags and Qt modules) so that the
// start-up benchmark can compare the two side by side.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Korvane baseline"));
    window.setFixedSize(704, 637);
    window.show();

    return QApplication::exec();
}
