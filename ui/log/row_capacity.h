#pragma once

#include <QAbstractTableModel>

// The rows a view's vertical header holds sections for: as many as the view's model has, or
// more. Qt's header works out the position of all its sections again after any change of their
// number, which for a log of a million rows would cost more than the rest of an append; holding
// sections for rows still to come, in blocks that double, an append changes the header only
// once in a while. The header shows no text of its own.
class RowCapacity : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kFirstCapacity = 256;

    explicit RowCapacity(QObject* parent = nullptr);

    // Makes room for at least `rows` rows.
    void reserve(int rows);
    // Back to the first capacity, or the room `rows` need, whichever is more.
    void shrinkTo(int rows);

    int capacity() const { return capacity_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    static int capacityFor(int rows);

    int capacity_ = kFirstCapacity;
};
