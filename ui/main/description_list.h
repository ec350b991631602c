#pragma once

#include <QListWidget>

// The one-line descriptions of an instruction page. Its highlighted line is always the current
// line, the one its button list points at: nothing the user does takes the highlight away
// (a click below the last line, Ctrl+click or Ctrl+Space on the highlighted line). While the
// list has the focus, its current line carries the windows' focus mark. Screen readers
// hear of a focus on a line only while the list has the focus (see description_list_accessible.h).
class DescriptionList : public QListWidget {
    Q_OBJECT
public:
    explicit DescriptionList(QWidget* parent = nullptr);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* event) override;
};
