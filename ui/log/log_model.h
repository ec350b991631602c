#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows of the log, in the order they were appended. Each row is one line "code=command line";
// the code column shows the text before the first "=", the command line column the text after it.
//
// A log may grow to millions of rows, so the lines are kept back to back in one UTF-8 buffer with
// one start offset per row; text becomes a QString only when a cell is drawn or copied.
// An empty log shows one empty row, so the grid always has a current row.
//
// A row may also know the address its code was made for; such rows copy as Action Replay codes
// that write the code there.
class LogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CodeColumn = 0, CommandLineColumn = 1, ColumnCount = 2 };

    explicit LogModel(QObject* parent = nullptr);

    void appendRow(const QString& code, const QString& commandLine,
                   std::optional<std::uint32_t> address = std::nullopt);
    void clear();

    int lineCount() const;
    QString line(int index) const;
    // The line with its first "=" turned into a TAB; no line break.
    QString copySelectionText(int row) const;
    // Every line followed by CR LF, with every "=" turned into a TAB; empty for an empty log.
    QString copyAllText() const;
    // The Action Replay code(s) that write the row's code at its address, CR LF between two
    // (a word at an odd address is two byte writes); empty for a row without code or address.
    QString actionReplayText(int row) const;
    // Those of every row that has them, each line followed by CR LF.
    QString actionReplayAllText() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::string_view lineBytes(int index) const;
    std::string actionReplayCodes(int row) const;

    std::string text_;                     // all lines back to back, UTF-8, no separators
    std::vector<std::size_t> lineStarts_;  // where each line starts in text_
    // Each row's address, or kNoAddress: no code stands at an odd address the window makes, so
    // that value is free.
    static constexpr std::uint32_t kNoAddress = 0xFFFFFFFF;
    std::vector<std::uint32_t> addresses_;
};
