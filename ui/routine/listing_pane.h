#pragma once

#include <QFrame>
#include <QString>
#include <memory>

#include "routine_build.h"

class RoutineEditor;

// The listing beside the source, line for line: each row stands level with its source line,
// whatever the editor scrolls to, and shows the line's address, code words and remark
// (ListingRow). The rows past the source's last line show what the assembler added after it.
// Its current row is the editor's current line: the arrow keys, Page Up and Down, Home and End
// move both; Enter goes to the line in the editor, Ctrl+C copies the row. While the source has
// changed since the rows were made, they are shown faded.
class ListingPane : public QFrame {
    Q_OBJECT
public:
    explicit ListingPane(RoutineEditor* editor, QWidget* parent = nullptr);

    void setBuild(std::shared_ptr<const RoutineBuild> build);
    const RoutineBuild* build() const { return build_.get(); }
    void setStale(bool stale);
    bool stale() const { return stale_; }

    int rowCount() const;
    // The row beside a block of the editor, or an empty one.
    const ListingRow& row(int index) const;
    // "Line 3: 06004004  AFFB", as a screen reader reads the row.
    QString rowText(int index) const;
    int currentRow() const { return current_; }
    QRect rowRect(int index) const;
    int rowAt(QPoint at) const;

signals:
    void currentRowChanged(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followEditor();
    void setCurrentRow(int row, bool moveEditor);
    int editorTop() const;  // where the editor's viewport starts, in this pane
    void announceCurrentRow();

    RoutineEditor* editor_;
    std::shared_ptr<const RoutineBuild> build_;
    int current_ = 0;
    bool stale_ = false;
};
