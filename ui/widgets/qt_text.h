#pragma once

#include <QString>
#include <QStringList>
#include <span>
#include <string>
#include <string_view>

// Where the windows turn UTF-8 text, the core's or their own, into a QString and back: ui/
// converts such text only through these. (Object names, which are ASCII, are read as Latin-1.)

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStdString(const QString& text) {
    return text.toUtf8().toStdString();
}

// Appends the text to a UTF-8 buffer, without a std::string of its own on the way.
inline void AppendUtf8(std::string& buffer, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    buffer.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The lines as one text, a line feed between each two.
inline QString JoinedLines(std::span<const std::string_view> lines) {
    QStringList texts;
    for (const std::string_view line : lines) {
        texts << ToQString(line);
    }
    return texts.join(QLatin1Char('\n'));
}
