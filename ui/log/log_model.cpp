/*
 * Keeps the log in one growing string and cuts rows out of it on demand. appendRow writes a line
 * at the end and notes its start and address; the readers get a view of one line from lineBytes
 * and convert it to a QString last. The text, the starts and the addresses must change together,
 * and the number of starts is the number of lines. Views see at least one row, so the first append
 * changes the empty row while later ones insert.
 */
#include "log_model.h"

#include <algorithm>

#include "action_replay.h"
#include "hex_digits.h"
#include "qt_text.h"

namespace {

constexpr char kKeySeparator = '=';
constexpr char kTab = '\t';
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::size_t kCodeDigits = 4;

}  // namespace

LogModel::LogModel(QObject* parent) : QAbstractTableModel(parent) {}

void LogModel::appendRow(const QString& code, const QString& commandLine,
                         std::optional<std::uint32_t> address) {
    // Read before the line is added, since lineCount() changes as soon as its start is pushed.
    const bool replacesEmptyRow = lineCount() == 0;
    const int row = lineCount();
    if (!replacesEmptyRow) {
        // Qt wants an insertion announced before the data changes. The first line is not
        // announced, because rowCount() is 1 both before and after it.
        beginInsertRows({}, row, row);
    }
    // Taken before the bytes go in: if the first line is "0009=NOP", 8 bytes long, the second
    // starts at 8.
    lineStarts_.push_back(text_.size());
    addresses_.push_back(address.value_or(kNoAddress));
    AppendUtf8(text_, code);
    text_.push_back(kKeySeparator);
    AppendUtf8(text_, commandLine);
    if (replacesEmptyRow) {
        // The empty row becomes the first line in place, so the view keeps it current.
        emit dataChanged(index(0, CodeColumn), index(0, CommandLineColumn), {Qt::DisplayRole});
    } else {
        endInsertRows();
    }
}

void LogModel::clear() {
    if (lineCount() == 0) {
        return;
    }
    beginResetModel();
    std::string().swap(text_);  // give the memory of a long log back
    std::vector<std::size_t>().swap(lineStarts_);
    std::vector<std::uint32_t>().swap(addresses_);
    endResetModel();
}

int LogModel::lineCount() const {
    return static_cast<int>(lineStarts_.size());
}

// The index must be in range; callers check it. The view points into text_, so it must not be kept
// across appendRow or clear. A line ends where the next one starts, and the last at the end of the
// buffer.
std::string_view LogModel::lineBytes(int index) const {
    const auto at = static_cast<std::size_t>(index);
    const std::size_t begin = lineStarts_[at];
    const std::size_t end = at + 1 < lineStarts_.size() ? lineStarts_[at + 1] : text_.size();
    return std::string_view(text_).substr(begin, end - begin);
}

QString LogModel::line(int index) const {
    if (index < 0 || index >= lineCount()) {
        return {};
    }
    return ToQString(lineBytes(index));
}

QString LogModel::copySelectionText(int row) const {
    if (row < 0 || row >= lineCount()) {
        return {};
    }
    std::string bytes(lineBytes(row));
    if (const auto separator = bytes.find(kKeySeparator); separator != std::string::npos) {
        bytes[separator] = kTab;
    }
    return ToQString(bytes);
}

QString LogModel::copyAllText() const {
    std::string bytes;
    // This is the exact final size: a TAB takes the place of "=" byte for byte, so only the line
    // breaks add to the length.
    bytes.reserve(text_.size() + lineStarts_.size() * kLineBreak.size());
    for (int row = 0; row < lineCount(); ++row) {
        const std::string_view lineText = lineBytes(row);
        const std::size_t lineBegin = bytes.size();
        bytes.append(lineText);
        // Starts at the line just added, so earlier lines are not scanned again for each new one.
        std::replace(bytes.begin() + static_cast<std::ptrdiff_t>(lineBegin), bytes.end(),
                     kKeySeparator, kTab);
        bytes.append(kLineBreak);
    }
    return ToQString(bytes);
}

// The row must be in range. The result is empty when the row has no address or its code is not
// exactly four hex digits.
std::string LogModel::actionReplayCodes(int row) const {
    const std::uint32_t address = addresses_[static_cast<std::size_t>(row)];
    const std::string_view code = lineBytes(row).substr(0, lineBytes(row).find(kKeySeparator));
    std::uint32_t word = 0;
    for (const char c : code) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return {};
        }
        // Each digit moves the earlier ones up four bits: "1A2F" gives 0x1, 0x1A, 0x1A2 and
        // 0x1A2F.
        word = word << 4 | static_cast<std::uint32_t>(digit);
    }
    // With exactly four digits the word fits 16 bits, so the cast below loses nothing. A longer
    // code may have shifted digits out of the word, but it is refused here.
    if (address == kNoAddress || code.size() != kCodeDigits) {
        return {};
    }
    return ActionReplayWordCodes(address, static_cast<std::uint16_t>(word), kLineBreak);
}

QString LogModel::actionReplayText(int row) const {
    if (row < 0 || row >= lineCount()) {
        return {};
    }
    std::string codes = actionReplayCodes(row);
    if (!codes.empty()) {
        // Drops only the final line break; one between two codes stays.
        codes.resize(codes.size() - kLineBreak.size());
    }
    return ToQString(codes);
}

QString LogModel::actionReplayAllText() const {
    std::string codes;
    for (int row = 0; row < lineCount(); ++row) {
        // A row without codes adds an empty string and so leaves no blank line.
        codes += actionReplayCodes(row);
    }
    return ToQString(codes);
}

int LogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(1, lineCount());
}

int LogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    if (index.row() >= lineCount()) {
        return QString();  // the empty row of an empty log
    }
    const std::string_view lineText = lineBytes(index.row());
    // Only the first separator splits the line: "0009=a=b" shows "0009" and "a=b". Without one,
    // the whole line belongs to the code column.
    const std::size_t separator = lineText.find(kKeySeparator);
    if (index.column() == CodeColumn) {
        return ToQString(lineText.substr(0, separator));
    }
    return separator == std::string_view::npos ? QString()
                                               : ToQString(lineText.substr(separator + 1));
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case CodeColumn:
            return tr("Code (hex)");
        case CommandLineColumn:
            return tr("Command Line");
        default:
            return {};
    }
}

Qt::ItemFlags LogModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
