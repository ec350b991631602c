#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class CategoryButtons;
class GradientPanel;
class HexField;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStyle;
class QTabWidget;
class SettingsStore;
class TForm2;
struct FoundInstruction;
class UpDown;
class WindowPlacement;

// The main window: the instruction catalogue as group and page tabs, the register pickers,
// the operand and PC fields, the result fields and the theme selector.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // When the controls of the instruction pages are made. Only the page on show is needed for
    // the window's first paint; the others are made after it, a page per turn of the event loop,
    // or at once when something opens one of them first. Made either way, the window is the same.
    enum class PageBuilding { AfterFirstPaint, AtOnce };

    explicit TForm1(QWidget* parent = nullptr,
                    PageBuilding pageBuilding = PageBuilding::AfterFirstPaint);
    ~TForm1() override;

    // Makes at once every instruction page still waiting for its turn after the first paint.
    // Code that looks at pages nobody has opened yet, such as a test right after the window is
    // created, calls this first.
    void buildRemainingPages();

    // The log window is created after this one; until then there is none to append to or dock.
    void setLogWindow(TForm2* logWindow);

    // Writes the theme and the active group to the settings store; run whenever the window
    // is asked to close, and when the desktop session asks the program to save its state.
    void FormCloseQuery();

public slots:
    void GenCode_XClick();
    void UpDown1Click();
    void iLogClick();
    void About_XClick();

    // Opens "Find instruction" with the text in its line; what the user shows there is selected
    // in the catalogue and generated.
    void findInstruction(const QString& text);
    // Selects the instruction of a code, read at the window's PC, and generates it; a code that
    // is no instruction changes nothing.
    void showCode(const QString& code);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls of one instruction page, in catalogue order. The controls are null until
    // the page is built.
    struct InstructionPage {
        int group = 0;
        int page = 0;
        QWidget* tab = nullptr;  // the page tab, made with its group
        CategoryButtons* buttons = nullptr;
        QListWidget* descriptions = nullptr;
        QWidget* lastControl = nullptr;  // the page's last stop of the Tab key
    };

    // A group box framed to clear the controls placed under its caption.
    QGroupBox* groupBox(const QString& caption, QWidget* parent);
    void createBackground();
    void createInstructionTabs();
    // The group box and page control of a group tab, with its page tabs.
    void createGroup(int group);
    void createInstructionPage(int flatIndex);
    // A group tab switched to gets its page on show built now, and so does a page wanted
    // before its turn, with its group tab.
    void groupShown(int group);
    void buildPage(int group, int page);
    bool buildNextPage();
    // Controls made after the window has taken its place in the Tab order are put where they
    // would stand had they been made with it.
    QWidget* lastControlBefore(int group, int page) const;
    QWidget* lastControlOfGroupsBefore(int group) const;
    void showBuiltControls(QWidget* container);
    void initialisePage(const InstructionPage& page);
    int flatIndex(int group, int page) const;
    void createRegistersBox();
    void createResultBox();
    void createHelpBox();
    void createTopBar();
    void setTabOrders();
    void createFindInstruction();
    void FormCreate();

    void Name_XSelectedItemChange(const InstructionPage& page);
    void Oper_Click(const InstructionPage& page);
    void CategoryCollapase(CategoryButtons* list);
    void PC_2Exit();

    void applyTheme(int position);
    void colourCategory(CategoryButtons* list);
    void connectCollapseGuard(CategoryButtons* list);
    const InstructionPage* pageAt(int group, int page) const;
    const InstructionPage* visiblePage() const;
    std::uint32_t windowPc() const;
    void showInstruction(const FoundInstruction& found);

    std::unique_ptr<SettingsStore> settings_;
    std::vector<InstructionPage> pages_;
    std::vector<QWidget*> groupTabs_;    // the group tabs of Instr_types
    std::vector<QTabWidget*> pageTabs_;  // Pages_1 .. Pages_7, null until built
    PageBuilding pageBuilding_;
    bool created_ = false;  // FormCreate has run
    QPointer<TForm2> logWindow_;
    QPointer<QWidget> lastFocusedControl_;  // the last control of this window to hold the focus
    QMetaObject::Connection focusWatch_;
    QStyle* tabStyle_ = nullptr;
    QStyle* groupBoxStyle_ = nullptr;
    WindowPlacement* placement_ = nullptr;
    QString lastFindText_;  // what "Find instruction" held when it was last closed

    GradientPanel* Back_X = nullptr;
    QTabWidget* Instr_types = nullptr;
    QGroupBox* RegVal_X = nullptr;
    CategoryButtons* Rn_X = nullptr;
    CategoryButtons* Rm_X = nullptr;
    HexField* ValDisp_X = nullptr;
    QLineEdit* PC_1 = nullptr;
    HexField* PC_2 = nullptr;
    QPushButton* iLog = nullptr;
    QGroupBox* Result_X = nullptr;
    QLineEdit* String_X = nullptr;
    QLineEdit* CodeHex_X = nullptr;
    QPushButton* GenCode_X = nullptr;
    QGroupBox* HelpFrame_0 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* About_X = nullptr;
    QLabel* iThemes = nullptr;
    UpDown* UpDown1 = nullptr;
};
