#pragma once

#include <QMessageBox>

// The About message, in the windows' font: an information box with a credit line, a licence
// line and a contact line (the README's section on reports), and one OK button, which Enter,
// Space and Esc press. It stands centred on the screen, not on the window that opened it, and
// blocks both windows of the program while it is open.
class AboutBox : public QMessageBox {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* mainWindow);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* mainWindow_;
};
