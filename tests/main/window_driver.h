#pragma once

#include <QString>
#include <QWidget>

class CategoryButtons;
class QLineEdit;
class QListWidget;
class QTabWidget;

// Drives the main window the way a user does: by clicking its tabs and buttons and typing
// into its fields. Controls are found by their object names.
class WindowDriver {
public:
    explicit WindowDriver(QWidget* window) : window_(window) {}

    template <typename T>
    T* find(const QString& name) const {
        return window_->findChild<T*>(name);
    }

    CategoryButtons* buttons(int group, int page) const;
    QListWidget* descriptions(int group, int page) const;
    QTabWidget* groupTabs() const;
    QTabWidget* pageTabs(int group) const;
    QLineEdit* field(const char* name) const;

    void clickTab(QTabWidget* tabs, int index) const;
    void clickButton(CategoryButtons* list, int index) const;
    void clickWidget(const char* name) const;
    // Shows group, page and entry the way a user picks them.
    void pickInstruction(int group, int page, int entry) const;
    void pickRegisters(int rn, int rm) const;
    // Empties the field with Backspace and types the text into it.
    void retype(const char* fieldName, const QString& text) const;
    // Generate code, with a real click.
    void generate() const;

private:
    QWidget* window_;
};
