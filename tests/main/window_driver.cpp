/*
 * Turns user actions, given as group, page and entry indexes starting at 0, into Qt Test mouse and
 * key events on the window's own controls. The controls are looked up by object name, and the
 * names count groups and pages from 1. Higher steps such as pickInstruction() are built from the
 * click helpers, which send events to a point inside the control. Lookup results are used without
 * a check, so a control has to exist before it is driven.
 */
#include "window_driver.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "category_buttons.h"

namespace {

// Adds 1 to both indexes: the stem "Name", group 0, page 2 and the suffix "X" give "Name_13X".
QString PageName(const char* stem, int group, int page, const char* suffix = "") {
    return QStringLiteral("%1_%2%3%4")
        .arg(QLatin1String(stem))
        .arg(group + 1)
        .arg(page + 1)
        .arg(QLatin1String(suffix));
}

}  // namespace

CategoryButtons* WindowDriver::buttons(int group, int page) const {
    return find<CategoryButtons>(PageName("Name", group, page, "X"));
}

QListWidget* WindowDriver::descriptions(int group, int page) const {
    return find<QListWidget>(PageName("Oper", group, page));
}

QTabWidget* WindowDriver::groupTabs() const {
    return find<QTabWidget>(QStringLiteral("Instr_types"));
}

QTabWidget* WindowDriver::pageTabs(int group) const {
    return find<QTabWidget>(QStringLiteral("Pages_%1").arg(group + 1));
}

QLineEdit* WindowDriver::field(const char* name) const {
    return find<QLineEdit>(QLatin1String(name));
}

void WindowDriver::clickTab(QTabWidget* tabs, int index) const {
    QTabBar* bar = tabs->tabBar();
    // tabRect() is in the tab bar's coordinates, so the click goes to the bar and not to the tab
    // widget around it.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

void WindowDriver::clickButton(CategoryButtons* list, int index) const {
    QRect rect = list->buttonRect(index);
    // An empty rectangle leaves no point to click. The keyboard then walks there, Home and index
    // times Right, and the rectangle is asked for again.
    if (rect.isEmpty()) {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(list, Qt::Key_Right);
        }
        rect = list->buttonRect(index);
    }
    QTest::mouseClick(list, Qt::LeftButton, {}, rect.center());
}

void WindowDriver::clickWidget(const char* name) const {
    auto* widget = find<QWidget>(QLatin1String(name));
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void WindowDriver::pickInstruction(int group, int page, int entry) const {
    // The order matters: the group has to be in front before its page tabs can be clicked, and the
    // page before its buttons.
    clickTab(groupTabs(), group);
    clickTab(pageTabs(group), page);
    clickButton(buttons(group, page), entry);
}

void WindowDriver::pickRegisters(int rn, int rm) const {
    clickButton(find<CategoryButtons>(QStringLiteral("Rn_X")), rn);
    clickButton(find<CategoryButtons>(QStringLiteral("Rm_X")), rm);
}

void WindowDriver::retype(const char* fieldName, const QString& text) const {
    QLineEdit* edit = field(fieldName);
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    QTest::keyClick(edit, Qt::Key_End);
    while (!edit->text().isEmpty()) {
        const QString before = edit->text();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Stops when a Backspace removes nothing, for example in a read-only field, where the loop
        // would otherwise not end.
        if (edit->text() == before) {
            break;
        }
    }
    QTest::keyClicks(edit, text);
}

void WindowDriver::generate() const {
    clickWidget("GenCode_X");
}
