#pragma once

// Names: TForm2, AppendLogRow and the handlers CopyClick, Button1Click and Button2Click, like the
// objectNames of the buttons ("Copy", "Button1", "Button2"), are the window design's own names,
// kept on purpose so that the code can be traced to the design; they are marked "design name"
// below. Everything else is named as Qt code is.

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>

class LogGrid;
class LogModel;
class QTableView;

// The log window (design name): a small tool window of the main window that collects every
// generated code with its command line and copies one row or all of them to the clipboard. Its
// close box only hides it: the close is accepted (refusing it would also refuse the application's
// own request to quit while the log is showing) and the window is never deleted on close.
// The grid's context menu also copies the current row or all rows as Action Replay codes, each
// code written at the address it was made for.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{259, 218};

    explicit TForm2(QWidget* mainWindow);

    // Design name. Adds one row below the others; the current row and the scroll position stay
    // where they are. Works the same whether the window is shown or hidden. address: where the
    // code was made to stand, for its Action Replay code.
    void AppendLogRow(const QString& code, const QString& commandLine,
                      std::optional<std::uint32_t> address = std::nullopt);

    LogModel* logModel() const { return model_; }
    QTableView* grid() const;

public slots:
    void CopyClick();     // design name: "Copy all"
    void Button2Click();  // design name: "Copy selection"
    void Button1Click();  // design name: "Clear window"
    void copySelectionAsActionReplay();
    void copyAllAsActionReplay();

signals:
    // The user double-clicked a row of the log or pressed Enter on it: the code of that row.
    void codeChosen(const QString& code);
    // "Insert into routine" in the grid's menu: the command line of the current row.
    void insertIntoRoutineRequested(const QString& commandLine);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createGrid();
    void destroyHiddenWindow();
    void chooseRow(int row);
    void showGridMenu(const QPoint& at);
    int currentLogRow() const;  // -1 when the log is empty

    LogModel* model_ = nullptr;
    LogGrid* grid_ = nullptr;
    bool windowTypeSet_ = false;  // the window is of the type it is to be (see showEvent)
    QTimer hidden_;               // the hiding is done
};
