#include "routine_highlighter.h"

#include <QFont>

RoutineHighlighter::RoutineHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    setColors(SyntaxColorsFor(ColorScheme::Desert));
}

void RoutineHighlighter::setColors(const SyntaxColors& colors) {
    for (std::size_t role = 0; role < formats_.size(); ++role) {
        QTextCharFormat& format = formats_[role];
        format = QTextCharFormat();
        format.setForeground(colors.roles[role]);
        switch (static_cast<RoutineSpanRole>(role)) {
            case RoutineSpanRole::Label:
            case RoutineSpanRole::Mnemonic:
                format.setFontWeight(QFont::Bold);
                break;
            case RoutineSpanRole::Remark:
                format.setFontItalic(true);
                break;
            case RoutineSpanRole::Directive:
            case RoutineSpanRole::Register:
            case RoutineSpanRole::Number:
            case RoutineSpanRole::String:
            case RoutineSpanRole::Symbol:
                break;
        }
    }
    rehighlight();
}

void RoutineHighlighter::highlightBlock(const QString& text) {
    const QByteArray line = text.toUtf8();
    spans_.clear();
    AppendRoutineLineSpans(
        std::string_view(line.constData(), static_cast<std::size_t>(line.size())), spans_);
    if (spans_.empty()) {
        return;
    }
    const bool ascii = line.size() == text.size();
    if (!ascii) {
        // Where each byte of the UTF-8 text stands in the line's UTF-16 text.
        positions_.assign(static_cast<std::size_t>(line.size()) + 1, 0);
        std::size_t byte = 0;
        for (int at = 0; at < text.size(); ++at) {
            const char16_t unit = text.at(at).unicode();
            std::size_t bytes = unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
            if (QChar::isHighSurrogate(unit)) {
                bytes = 4;
                ++at;  // its low surrogate is part of the same character
            }
            for (std::size_t i = 0; i < bytes && byte < positions_.size(); ++i) {
                positions_[byte++] = at - (bytes == 4 ? 1 : 0);
            }
        }
        positions_.back() = static_cast<int>(text.size());
    }
    const auto position = [&](std::size_t byte) {
        return ascii ? static_cast<int>(byte) : positions_[byte];
    };
    for (const RoutineSpan& span : spans_) {
        const int begin = position(span.Begin);
        const int end = position(span.Begin + span.Length);
        setFormat(begin, end - begin, formats_[static_cast<std::size_t>(span.Role)]);
    }
}
