#pragma once

#include <QListWidget>

// The one-line descriptions of an instruction page. Its highlighted line is always the current
// line, the one its button list points at: nothing the user does takes the highlight away
// (a click below the last line, Ctrl+click or Ctrl+Space on the highlighted line).
class DescriptionList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
};
