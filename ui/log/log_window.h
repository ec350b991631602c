#pragma once

#include <QWidget>

class LogGrid;
class LogModel;
class QTableView;

// The log window: a small tool window of the main window that collects every generated code
// with its command line and copies one row or all of them to the clipboard. Its close box only
// hides it: the close is accepted (refusing it would also refuse the application's own request
// to quit while the log is showing) and the window is never deleted on close.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{259, 218};

    explicit TForm2(QWidget* mainWindow);

    // Adds one row below the others; the current row and the scroll position stay where they
    // are. Works the same whether the window is shown or hidden.
    void AppendLogRow(const QString& code, const QString& commandLine);

    LogModel* logModel() const { return model_; }
    QTableView* grid() const;

public slots:
    void CopyClick();     // "Copy all"
    void Button2Click();  // "Copy selection"
    void Button1Click();  // "Clear window"

signals:
    // The user double-clicked a row of the log or pressed Enter on it: the code of that row.
    void codeChosen(const QString& code);

private:
    void createGrid();
    void chooseRow(int row);

    LogModel* model_ = nullptr;
    LogGrid* grid_ = nullptr;
};
