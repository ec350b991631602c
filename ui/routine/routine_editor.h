#pragma once

#include <QPlainTextEdit>
#include <functional>
#include <vector>

#include "syntax_colors.h"

class RoutineHighlighter;

// The routine's source: a plain text editor in a fixed-pitch font, with line numbers in a
// margin, the line of the cursor and every line with an error marked, and the lines coloured
// as the assembler reads them. Tab inserts a tab, as GNU sources indent (or indents every line
// of a selection of several, and Shift+Tab takes one indent away from them); Ctrl+Tab and
// Ctrl+Shift+Tab move the focus on. A file dropped on it is handed on, not inserted as text.
class RoutineEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RoutineEditor(QWidget* parent = nullptr);

    void setColors(const SyntaxColors& colors);
    const SyntaxColors& colors() const { return colors_; }

    // The lines (from 1) to mark as holding errors.
    void setProblemLines(std::vector<int> lines);
    const std::vector<int>& problemLines() const { return problemLines_; }

    // Puts the cursor at the start of the line (from 1), shows it and takes the focus.
    void goToLine(int line);

    // Calls show(block number, top, height) for each line shown, top to bottom, in the
    // coordinates of the editor's viewport, and then for the rows past the last line that fit,
    // with block numbers counting on from the last.
    void forEachShownLine(const std::function<void(int block, int top, int height)>& show) const;
    // The height of one line.
    int lineHeight() const;
    // Scrolls so that the line (a block number) is shown.
    void showBlock(int block);

    int marginWidth() const;

signals:
    void fileDropped(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void changeEvent(QEvent* event) override;

private:
    friend class LineNumberMargin;
    void paintMargin(QPaintEvent* event);
    void updateMarginWidth();
    void updateMargin(const QRect& rect, int dy);
    void updateMarks();
    // Indents (or takes an indent away from) every line the selection touches.
    void indentLines(bool indent);
    void useFontMetrics();

    QWidget* margin_ = nullptr;
    RoutineHighlighter* highlighter_ = nullptr;
    SyntaxColors colors_;
    std::vector<int> problemLines_;
};
