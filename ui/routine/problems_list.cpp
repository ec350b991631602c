#include "problems_list.h"

#include <QAccessible>
#include <QPainter>

#include "qt_text.h"

namespace {

constexpr int kLineRole = Qt::UserRole;

}  // namespace

QString ProblemCountText(std::size_t count) {
    return count == 1 ? QStringLiteral("1 problem") : QStringLiteral("%1 problems").arg(count);
}

ProblemsList::ProblemsList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("Problems"));
    setAccessibleName(QStringLiteral("Problems"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setWordWrap(false);
    connect(this, &QListWidget::itemClicked, this, &ProblemsList::choose);
    connect(this, &QListWidget::itemActivated, this, &ProblemsList::choose);
    setProblems({});
}

void ProblemsList::setProblems(const std::vector<RoutineProblem>& problems) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(problems.size()));
    for (const RoutineProblem& problem : problems) {
        texts << ToQString(problem.Text);
    }
    bool same = texts.size() == count();
    for (int row = 0; same && row < count(); ++row) {
        same = item(row)->text() == texts[row];
    }
    if (!same) {
        const int kept = currentRow();
        clear();
        for (std::size_t i = 0; i < problems.size(); ++i) {
            auto* row = new QListWidgetItem(texts[static_cast<qsizetype>(i)], this);
            row->setData(kLineRole, static_cast<int>(problems[i].Line));
            row->setToolTip(row->text());
        }
        if (kept >= 0 && kept < count()) {
            setCurrentRow(kept, QItemSelectionModel::NoUpdate);
        }
    }
    const QString summary =
        problems.empty() ? QStringLiteral("No problems: the routine assembles cleanly.")
                         : ProblemCountText(problems.size()) + QStringLiteral(". ") + texts.front();
    if (summary != summary_) {
        summary_ = summary;
        setAccessibleDescription(summary_);
        // Told as it happens, whether or not the list has the focus.
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
    viewport()->update();
}

void ProblemsList::choose(const QListWidgetItem* item) {
    if (item != nullptr) {
        const int line = item->data(kLineRole).toInt();
        if (line > 0) {
            emit lineChosen(line);
        }
    }
}

void ProblemsList::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (count() == 0) {
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("No problems"));
    }
}
