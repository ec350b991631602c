#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>
#include <vector>

#include "routine_spans.h"
#include "syntax_colors.h"

// Colours each line of the routine as the assembler reads it (AppendRoutineLineSpans): labels,
// mnemonics, directives, registers, numbers, strings, symbols and remarks, in the colours of
// the window's theme. Every line is read on its own, so an edit recolours its own line only.
class RoutineHighlighter : public QSyntaxHighlighter {
public:
    explicit RoutineHighlighter(QTextDocument* document);

    // Takes the theme's colours and recolours every line.
    void setColors(const SyntaxColors& colors);

protected:
    void highlightBlock(const QString& text) override;

private:
    std::array<QTextCharFormat, 8> formats_;  // by RoutineSpanRole
    std::vector<RoutineSpan> spans_;
    std::vector<int> positions_;  // of each UTF-8 byte of a line, in its UTF-16 text
};
