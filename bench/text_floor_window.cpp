// The start-up floor of any Qt window that shows text: a bare window of the main window's size
// holding one label whose text is measured before the window shows, so that the font set-up and
// the first text measurement every such program pays are paid here too. Built like the korvane
// executable, for the start-up benchmark to compare the two side by side.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Text floor baseline"));
    window.setFixedSize(704, 637);
    QLabel label(QStringLiteral("Displacement or immediate data (hex)"), &window);
    label.move(8, 8);
    label.resize(label.sizeHint());
    window.show();

    return QApplication::exec();
}
