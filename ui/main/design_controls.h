#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QGroupBox;
class QStyle;
class QWidget;

// How the main window's controls are named and placed after the window design.

inline constexpr int ButtonHeight = 24;  // of the buttons in every button list

// The name the design gives a control of an instruction page: the stem, the group and the page
// (both counted from 1), then the suffix; "Name_11X", "Oper_34".
QString ControlName(const char* stem, int group, int page, const char* suffix = "");

// Names a control after the window design and puts it in its place.
template <typename Widget>
Widget* Placed(Widget* widget, const QString& name, const QRect& geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// Makes the caption label that stands right above an edit, in the edit's parent, on
// `labelLines` lines.
void AddCaptionLabel(QWidget* edit, const QString& caption, const QRect& geometry, int labelLines);

// A line edit with its caption label standing right above it, in the edit's parent.
template <typename Edit>
Edit* LabelledEdit(Edit* edit, const QString& name, const QString& caption, const QRect& geometry,
                   int labelLines) {
    Placed(edit, name, geometry);
    AddCaptionLabel(edit, caption, geometry, labelLines);
    return edit;
}

// A group box drawn in `style`, which frames it to clear the controls placed under its caption.
QGroupBox* GroupBox(const QString& caption, QWidget* parent, QStyle* style);

QFont Bold(QFont font);
