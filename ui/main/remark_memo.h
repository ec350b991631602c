#pragma once

#include <QPlainTextEdit>

// The read-only memo of a remark box, its text in bold. Where the window font's bold is
// FreeType's emboldening, its letters are drawn a second time at a scale factor above 1, as
// other bold text is (see bold_text.h).
class RemarkMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RemarkMemo(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
