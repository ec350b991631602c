#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The rows of the log, in the order they were appended. Each row is one line "code=command line";
// the code column shows the text before the first "=", the command line column the text after it.
//
// A log may grow to millions of rows, so the lines are kept back to back in one UTF-8 buffer with
// one start offset per row; text becomes a QString only when a cell is drawn or copied.
// An empty log shows one empty row, so the grid always has a current row.
class LogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CodeColumn = 0, CommandLineColumn = 1, ColumnCount = 2 };

    explicit LogModel(QObject* parent = nullptr);

    void appendRow(const QString& code, const QString& commandLine);
    void clear();

    int lineCount() const;
    QString line(int index) const;
    // The line with its first "=" turned into a TAB; no line break.
    QString copySelectionText(int row) const;
    // Every line followed by CR LF, with every "=" turned into a TAB; empty for an empty log.
    QString copyAllText() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::string_view lineBytes(int index) const;

    std::string text_;                     // all lines back to back, UTF-8, no separators
    std::vector<std::size_t> lineStarts_;  // where each line starts in text_
};
