/*
 * Draws, level with the lines the editor shows, the build rows of the same index. No row positions
 * are stored: painting, hit testing and rowRect() each walk the editor's shown lines and shift
 * them by editorTop(). The build is shared and read-only, and is replaced whole by setBuild(). The
 * current row is kept in step both ways: the editor's cursor moves arrive through followEditor(),
 * while keys and clicks go through setCurrentRow(), which moves the editor's cursor in turn.
 */
#include "listing_pane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>

#include "qt_text.h"
#include "routine_editor.h"

namespace {

constexpr int kPadding = 6;
constexpr int kAddressColumns = 10;  // "06004000" and a gap
constexpr int kWordsColumns = 21;    // four words and a gap

// The row beside a line the listing holds nothing for.
const ListingRow& NoRow() {
    // Static, because row() hands out a reference that has to outlive the call.
    static const ListingRow row;
    return row;
}

}  // namespace

ListingPane::ListingPane(RoutineEditor* editor, QWidget* parent) : QFrame(parent), editor_(editor) {
    setObjectName(QStringLiteral("Listing"));
    setAccessibleName(QStringLiteral("Listing"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setFont(editor->font());
    setAutoFillBackground(false);
    // Room for 31 digits, the address and words columns; a note gets what a wider pane leaves and
    // is elided to fit.
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) *
                    (kAddressColumns + kWordsColumns));
    // The editor also sends this for small areas, such as a blinking cursor. Only a scroll or a
    // repaint of the whole viewport can shift the rows, so the rest is skipped.
    connect(editor_, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0 || rect.contains(editor_->viewport()->rect())) {
            update();
        }
    });
    connect(editor_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<>(&QWidget::update));
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &ListingPane::followEditor);
    connect(editor_, &QPlainTextEdit::blockCountChanged, this, qOverload<>(&QWidget::update));
}

void ListingPane::setBuild(std::shared_ptr<const RoutineBuild> build) {
    build_ = std::move(build);
    stale_ = false;
    update();
    // The current row keeps its number but may now read differently, so it is announced again.
    if (hasFocus()) {
        announceCurrentRow();
    }
}

void ListingPane::setStale(bool stale) {
    if (stale_ != stale) {
        stale_ = stale;
        update();
    }
}

// With 12 lines and 15 built rows this gives 15, and rows 12 to 14 stand past the source. Without
// a build it is the editor's line count.
int ListingPane::rowCount() const {
    const int built = build_ ? static_cast<int>(build_->Rows.size()) : 0;
    return std::max(editor_->blockCount(), built);
}

// Takes any index, negative or past the end. A reference into the build holds only as long as that
// build does, so don't keep it across setBuild().
const ListingRow& ListingPane::row(int index) const {
    if (!build_ || index < 0 || index >= static_cast<int>(build_->Rows.size())) {
        return NoRow();
    }
    return build_->Rows[static_cast<std::size_t>(index)];
}

QString ListingPane::rowText(int index) const {
    const int lines = editor_->blockCount();
    const QString where = index < lines ? QStringLiteral("Line %1").arg(index + 1)
                                        : QStringLiteral("After line %1").arg(lines);
    const ListingRow& shown = row(index);
    if (shown.Empty() && shown.Note.empty()) {
        return where + QStringLiteral(": no code");
    }
    return where + QStringLiteral(": ") + ToQString(shown.Text());
}

// mapTo() needs an ancestor of the widget, and the window is one for both, so pane and editor must
// share a window. A viewport at 42 and a pane at 40 give 2.
int ListingPane::editorTop() const {
    const QWidget* top = window();
    return editor_->viewport()->mapTo(top, QPoint()).y() - mapTo(top, QPoint()).y();
}

// Empty when the row is not among the shown lines, and cut to the part inside the frame.
QRect ListingPane::rowRect(int index) const {
    QRect found;
    const int offset = editorTop();
    editor_->forEachShownLine([&](int block, int top, int height) {
        if (block == index) {
            found = QRect(contentsRect().left(), offset + top, contentsRect().width(), height);
        }
    });
    return found.intersected(contentsRect());
}

// A row's bottom edge belongs to the next row, so no point falls in two. Gives -1 where no row
// stands.
int ListingPane::rowAt(QPoint at) const {
    int found = -1;
    const int offset = editorTop();
    editor_->forEachShownLine([&](int block, int top, int height) {
        if (at.y() >= offset + top && at.y() < offset + top + height) {
            found = block;
        }
    });
    return found < rowCount() ? found : -1;
}

void ListingPane::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const SyntaxColors& colors = editor_->colors();
    QPainter painter(this);
    const QRect area = contentsRect();
    // Keeps a partly scrolled line from painting over the frame.
    painter.setClipRect(area.intersected(event->rect()));
    painter.fillRect(area, colors.background);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int addressX = area.left() + kPadding;
    const int wordsX = addressX + kAddressColumns * digit;
    const int offset = editorTop();
    const int count = rowCount();
    const QColor text = stale_ ? colors.quiet : colors.text;
    editor_->forEachShownLine([&](int block, int top, int height) {
        if (block >= count) {
            return;
        }
        const QRect line(area.left(), offset + top, area.width(), height);
        const ListingRow& shown = row(block);
        // Refusal wins over the current row's colour; such a row shows that it is current only by
        // the focus frame.
        if (shown.Refused) {
            painter.fillRect(line, colors.problemLine);
        } else if (block == current_) {
            painter.fillRect(line, colors.currentLine);
        }
        painter.setPen(colors.quiet);
        painter.drawText(QRect(addressX, line.top(), wordsX - addressX, height), Qt::AlignVCenter,
                         ToQString(shown.Address));
        const QString words = ToQString(shown.Words);
        painter.setPen(text);
        const int wordsWidth = fontMetrics().horizontalAdvance(words);
        painter.drawText(QRect(wordsX, line.top(), wordsWidth, height), Qt::AlignVCenter, words);
        if (!shown.Note.empty()) {
            // With digits 7 wide and wordsX at 76, notes line up at 76 + 147 = 223. Words 150 wide
            // would run into that, so their note moves to 76 + 150 + 14 = 240.
            const int noteX =
                std::max(wordsX + kWordsColumns * digit, wordsX + wordsWidth + 2 * digit);
            const QString note = shown.Refused ? ToQString(shown.Note)
                                               : QStringLiteral("! ") + ToQString(shown.Note);
            painter.setPen(shown.Refused ? colors.problem
                           : stale_      ? colors.quiet
                                         : colors.role(RoutineSpanRole::Remark));
            // Negative in a narrow pane, hence the limit to 0 below.
            const int noteWidth = area.right() - kPadding - noteX;
            painter.drawText(
                QRect(noteX, line.top(), std::max(0, noteWidth), height), Qt::AlignVCenter,
                fontMetrics().elidedText(note, Qt::ElideRight, std::max(0, noteWidth)));
        }
        if (block == current_ && hasFocus()) {
            // The focus, plainly: a frame in the highlight colour round the current row.
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.setBrush(Qt::NoBrush);
            // Drawn 1 pixel in, so that the 2 pixel pen stays within the row.
            painter.drawRect(line.adjusted(1, 1, -1, -1));
        }
    });
}

// The editor must not be moved from here: that would put its cursor at the start of the line and
// drop the selection.
void ListingPane::followEditor() {
    setCurrentRow(editor_->textCursor().blockNumber(), false);
}

// Moving the editor's cursor to another line comes back through followEditor() before
// setTextCursor() returns. That inner call sets current_ and emits the signal, and the outer one
// then stops at the comparison, so the change is reported once. For a row past the last line the
// cursor stays put, and current_ is set by the outer call itself.
void ListingPane::setCurrentRow(int row, bool moveEditor) {
    row = std::clamp(row, 0, std::max(0, rowCount() - 1));
    if (moveEditor) {
        const int lines = editor_->blockCount();
        if (row < lines) {
            QTextCursor cursor(editor_->document()->findBlockByNumber(row));
            editor_->setTextCursor(cursor);
        }
        editor_->showBlock(row);
    }
    // Checked only after the editor was moved, so Home on row 0 still calls showBlock() when the
    // user has scrolled away.
    if (row == current_) {
        return;
    }
    current_ = row;
    update();
    emit currentRowChanged(row);
    if (hasFocus()) {
        announceCurrentRow();
    }
}

void ListingPane::announceCurrentRow() {
    QAccessibleEvent focus(this, QAccessible::Focus);
    // The row index goes as the child, so that the event points at the row and not at the pane as
    // a whole.
    focus.setChild(current_);
    QAccessible::updateAccessibility(&focus);
}

void ListingPane::keyPressEvent(QKeyEvent* event) {
    // One line less than fits: a height of 400 with lines of 16 gives 25 - 1 = 24. The limits
    // prevent a division by zero and a step below 1.
    const int page =
        std::max(1, editor_->viewport()->height() / std::max(1, editor_->lineHeight()) - 1);
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(ToQString(row(current_).Text()));
        return;
    }
    switch (event->key()) {
        case Qt::Key_Up:
            // Steps beyond either end are clamped by setCurrentRow().
            setCurrentRow(current_ - 1, true);
            return;
        case Qt::Key_Down:
            setCurrentRow(current_ + 1, true);
            return;
        case Qt::Key_PageUp:
            setCurrentRow(current_ - page, true);
            return;
        case Qt::Key_PageDown:
            setCurrentRow(current_ + page, true);
            return;
        case Qt::Key_Home:
            setCurrentRow(0, true);
            return;
        case Qt::Key_End:
            setCurrentRow(rowCount() - 1, true);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // goToLine() is given lines counted from 1. A row past the source goes to the last
            // line: row 13 of 12 lines gives 11 + 1 = 12.
            editor_->goToLine(std::min(current_, editor_->blockCount() - 1) + 1);
            return;
        default:
            QFrame::keyPressEvent(event);
    }
}

void ListingPane::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row >= 0) {
        setCurrentRow(row, true);
    }
    QFrame::mousePressEvent(event);
}

void ListingPane::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    // Unlike Enter, a double click past the last source line goes nowhere.
    if (row >= 0 && row < editor_->blockCount()) {
        editor_->goToLine(row + 1);
    }
}

void ListingPane::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // paintEvent() draws the focus frame only while the pane has the focus, so gaining it needs a
    // repaint.
    update();
    announceCurrentRow();
}

void ListingPane::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
}

bool ListingPane::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        if (row >= 0 && !this->row(row).Empty()) {
            // Given the row's rectangle, the tip goes away once the mouse leaves that row.
            QToolTip::showText(help->globalPos(), ToQString(this->row(row).Text()), this,
                               rowRect(row));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QFrame::event(event);
}
