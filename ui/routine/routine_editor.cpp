#include "routine_editor.h"

#include <QFontDatabase>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QUrl>
#include <algorithm>

#include "routine_highlighter.h"

// The margin beside the editor that holds the line numbers; the editor paints it.
class LineNumberMargin : public QWidget {
public:
    explicit LineNumberMargin(RoutineEditor* editor) : QWidget(editor), editor_(editor) {}
    QSize sizeHint() const override { return {editor_->marginWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { editor_->paintMargin(event); }

private:
    RoutineEditor* editor_;
};

namespace {

constexpr int kTabColumns = 8;  // as GNU sources are laid out
constexpr int kMarginPadding = 6;

QString LocalFileOf(const QMimeData* source) {
    if (source == nullptr || !source->hasUrls()) {
        return {};
    }
    const QList<QUrl> urls = source->urls();
    return urls.size() == 1 && urls.front().isLocalFile() ? urls.front().toLocalFile() : QString();
}

}  // namespace

RoutineEditor::RoutineEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("RoutineSource"));
    setAccessibleName(QStringLiteral("Routine source"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    margin_ = new LineNumberMargin(this);
    highlighter_ = new RoutineHighlighter(document());
    connect(this, &QPlainTextEdit::blockCountChanged, this, &RoutineEditor::updateMarginWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &RoutineEditor::updateMargin);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &RoutineEditor::updateMarks);
    useFontMetrics();
    setColors(SyntaxColorsFor(ColorScheme::Desert));
}

void RoutineEditor::useFontMetrics() {
    setTabStopDistance(kTabColumns * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    updateMarginWidth();
}

void RoutineEditor::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        useFontMetrics();
    }
}

void RoutineEditor::setColors(const SyntaxColors& colors) {
    colors_ = colors;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, colors.background);
    palette.setColor(QPalette::Text, colors.text);
    setPalette(palette);
    highlighter_->setColors(colors);
    updateMarks();
    margin_->update();
}

void RoutineEditor::setProblemLines(std::vector<int> lines) {
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    if (lines == problemLines_) {
        return;
    }
    problemLines_ = std::move(lines);
    updateMarks();
    margin_->update();
}

void RoutineEditor::updateMarks() {
    QList<QTextEdit::ExtraSelection> marks;
    for (const int line : problemLines_) {
        const QTextBlock block = document()->findBlockByNumber(line - 1);
        if (!block.isValid()) {
            continue;
        }
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(colors_.problemLine);
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        mark.cursor = QTextCursor(block);
        marks.append(mark);
        // The line's text itself is underlined as a spelling mistake is.
        QTextEdit::ExtraSelection underline;
        underline.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        underline.format.setUnderlineColor(colors_.problem);
        underline.cursor = QTextCursor(block);
        underline.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        marks.append(underline);
    }
    const bool onProblem = std::binary_search(problemLines_.begin(), problemLines_.end(),
                                              textCursor().blockNumber() + 1);
    if (!onProblem) {
        QTextEdit::ExtraSelection current;
        current.format.setBackground(colors_.currentLine);
        current.format.setProperty(QTextFormat::FullWidthSelection, true);
        current.cursor = textCursor();
        current.cursor.clearSelection();
        marks.prepend(current);
    }
    setExtraSelections(marks);
}

int RoutineEditor::marginWidth() const {
    int digits = 1;
    for (int count = std::max(1, blockCount()); count >= 10; count /= 10) {
        ++digits;
    }
    digits = std::max(digits, 3);
    return 2 * kMarginPadding + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void RoutineEditor::updateMarginWidth() {
    setViewportMargins(marginWidth(), 0, 0, 0);
}

void RoutineEditor::updateMargin(const QRect& rect, int dy) {
    if (dy != 0) {
        margin_->scroll(0, dy);
    } else {
        margin_->update(0, rect.y(), margin_->width(), rect.height());
    }
    if (rect.contains(viewport()->rect())) {
        updateMarginWidth();
    }
}

void RoutineEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    margin_->setGeometry(QRect(area.left(), area.top(), marginWidth(), area.height()));
}

int RoutineEditor::lineHeight() const {
    const QTextBlock block = document()->firstBlock();
    const int height = qRound(blockBoundingRect(block).height());
    return height > 0 ? height : fontMetrics().height();
}

void RoutineEditor::forEachShownLine(
    const std::function<void(int block, int top, int height)>& show) const {
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int number = block.blockNumber();
    const int bottomEdge = viewport()->height();
    while (block.isValid() && top <= bottomEdge) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible()) {
            show(number, top, height);
        }
        top += height;
        block = block.next();
        ++number;
    }
    for (const int height = lineHeight(); top <= bottomEdge; top += height, ++number) {
        show(number, top, height);
    }
}

void RoutineEditor::showBlock(int blockNumber) {
    // Without wrapping every line is one step of the scroll bar, the first line shown its value.
    QScrollBar* bar = verticalScrollBar();
    const int shown = std::max(1, viewport()->height() / std::max(1, lineHeight()));
    if (blockNumber < bar->value()) {
        bar->setValue(blockNumber);
    } else if (blockNumber >= bar->value() + shown) {
        bar->setValue(blockNumber - shown + 1);
    }
}

void RoutineEditor::goToLine(int line) {
    const QTextBlock block = document()->findBlockByNumber(std::max(0, line - 1));
    if (!block.isValid()) {
        return;
    }
    setTextCursor(QTextCursor(block));
    centerCursor();
    setFocus(Qt::OtherFocusReason);
}

void RoutineEditor::paintMargin(QPaintEvent* event) {
    QPainter painter(margin_);
    painter.fillRect(event->rect(), colors_.margin);
    const int current = textCursor().blockNumber();
    const int width = margin_->width() - kMarginPadding;
    const int last = blockCount();
    QFont bold = font();
    bold.setBold(true);
    forEachShownLine([&](int block, int top, int height) {
        if (block >= last || top + height < event->rect().top()) {
            return;
        }
        const int line = block + 1;
        const bool problem = std::binary_search(problemLines_.begin(), problemLines_.end(), line);
        if (problem) {
            painter.fillRect(0, top, kMarginPadding / 2, height, colors_.problem);
        }
        painter.setFont(problem || block == current ? bold : font());
        painter.setPen(problem            ? colors_.problem
                       : block == current ? colors_.text
                                          : colors_.lineNumber);
        painter.drawText(0, top, width, height, Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(line));
    });
}

void RoutineEditor::keyPressEvent(QKeyEvent* event) {
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && control) {
        // The editor's own focusNextPrevChild keeps the focus, as Tab is text here.
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                    (event->modifiers() & Qt::ShiftModifier) == 0);
        return;
    }
    if (event->key() == Qt::Key_Backtab ||
        (event->key() == Qt::Key_Tab && textCursor().hasSelection() &&
         textCursor().selectedText().contains(QChar::ParagraphSeparator))) {
        indentLines(event->key() == Qt::Key_Tab);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void RoutineEditor::indentLines(bool indent) {
    QTextCursor cursor = textCursor();
    const int first = document()->findBlock(cursor.selectionStart()).blockNumber();
    QTextBlock lastBlock = document()->findBlock(cursor.selectionEnd());
    // A selection that ends at the start of a line does not take that line.
    if (cursor.hasSelection() && cursor.selectionEnd() == lastBlock.position() &&
        lastBlock.blockNumber() > first) {
        lastBlock = lastBlock.previous();
    }
    cursor.beginEditBlock();
    for (QTextBlock block = document()->findBlockByNumber(first);
         block.isValid() && block.blockNumber() <= lastBlock.blockNumber(); block = block.next()) {
        QTextCursor at(block);
        if (indent) {
            at.insertText(QStringLiteral("\t"));
            continue;
        }
        const QString text = block.text();
        int remove = 0;
        if (text.startsWith(QLatin1Char('\t'))) {
            remove = 1;
        } else {
            while (remove < text.size() && remove < kTabColumns &&
                   text.at(remove) == QLatin1Char(' ')) {
                ++remove;
            }
        }
        at.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, remove);
        at.removeSelectedText();
    }
    cursor.endEditBlock();
}

bool RoutineEditor::canInsertFromMimeData(const QMimeData* source) const {
    return !LocalFileOf(source).isEmpty() || QPlainTextEdit::canInsertFromMimeData(source);
}

void RoutineEditor::insertFromMimeData(const QMimeData* source) {
    const QString path = LocalFileOf(source);
    if (!path.isEmpty()) {
        emit fileDropped(path);
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}
