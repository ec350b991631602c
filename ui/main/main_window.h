#pragma once

// Names: TForm1, its handlers (FormCreate, GenCode_XClick, PC_2Exit, CategoryCollapase, ...) and
// its controls (Back_X, Instr_types, Memo1, UpDown1, ...) are the window design's own names, its
// spelling included, kept on purpose so that the code can be traced to the design; the members
// that carry them are marked below. Everything else is named as Qt code is.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "color_schemes.h"
#include "instruction_pages.h"

class CategoryButtons;
class GradientPanel;
class HexField;
class QMenu;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStyle;
class QTabWidget;
class SettingsStore;
class TForm2;
struct FoundInstruction;
class UpDown;
class WindowPlacement;

// The main window (design name): the instruction catalogue as group and page tabs, the register
// pickers, the operand and PC fields, the result fields and the theme selector.
//
// main_window.cpp           the outline: the constructor, the design's handlers, the log window
// main_window_controls.cpp  the controls, where the design puts them, and the Tab order
// instruction_pages.h       the group and page tabs, and the pages built after the first paint
// main_window_find.cpp      "Find instruction", and a code shown in the catalogue
// main_window_state.cpp     the theme, and the settings read at the start and written on close
// main_window_routine.cpp   what the window asks of the routine window, and what it tells it
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{704, 637};

    // When the controls of the instruction pages are made; see InstructionPages.
    using PageBuilding = InstructionPages::Building;

    explicit TForm1(QWidget* parent = nullptr,
                    PageBuilding pageBuilding = PageBuilding::AfterFirstPaint);
    ~TForm1() override;

    // Makes at once every instruction page still waiting for its turn after the first paint.
    // Code that looks at pages nobody has opened yet, such as a test right after the window is
    // created, calls this first.
    void buildRemainingPages();

    // The log window is created after this one; until then there is none to append to or dock.
    void setLogWindow(TForm2* logWindow);

    // Design name. Writes the theme and the active group to the settings store; run whenever
    // the window is asked to close, and when the desktop session asks the program to save its
    // state.
    void FormCloseQuery();

public slots:
    void GenCode_XClick();  // design name: "Generate code"
    void UpDown1Click();    // design name: the theme selector
    void iLogClick();       // design name: "Show log" / "Hide log"
    void About_XClick();    // design name: "?"

    // Opens "Find instruction" with the text in its line; what the user shows there is selected
    // in the catalogue and generated.
    void findInstruction(const QString& text);
    // Selects the instruction of a code, read at the window's PC, and generates it; a code that
    // is no instruction changes nothing.
    void showCode(const QString& code);

public:
    // For the routine window (main_window_routine.cpp): the PC of the PC fields, the command
    // line last generated, and the theme's colour scheme.
    std::uint32_t pc() const;
    QString commandLine() const;
    ColorScheme colorScheme() const;

signals:
    // Ctrl+R, or "Routine..." in a result field's menu: the routine window is wanted.
    void routineRequested();
    // "Insert into routine" in a result field's menu or the Find dialog: the line goes into
    // the routine.
    void insertIntoRoutineRequested(const QString& line);
    void colorSchemeChanged(ColorScheme scheme);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls (main_window_controls.cpp).
    void createBackground();
    void createInstructionTabs();
    void createRegistersBox();
    void createResultBox();
    void createHelpBox();
    void createTopBar();
    void setTabOrders();

    // The design's handlers and their wiring (main_window.cpp). The three page handlers are
    // written once and connected to every page as it is built.
    void pageBuilt(const InstructionPage& page);
    void Name_XSelectedItemChange(const InstructionPage& page);  // design name, for Name_11X...
    void Oper_Click(const InstructionPage& page);                // design name, for Oper_11...
    void CategoryCollapase(CategoryButtons* list);  // design name and spelling: keeps it open
    void connectCollapseGuard(CategoryButtons* list);
    void PC_2Exit();  // design name: repairs the PC-low field when the focus leaves it

    // The routine window's entries (main_window_routine.cpp).
    void createRoutineShortcut();
    void addRoutineEntries(QMenu* menu);

    // Find and apply (main_window_find.cpp).
    void createFindInstruction();
    std::uint32_t windowPc() const;
    void showInstruction(const FoundInstruction& found);

    // Window state (main_window_state.cpp).
    void FormCreate();  // design name: reads the settings, then the window's first state
    void initialisePage(const InstructionPage& page);
    void applyTheme(int position);
    void colorCategory(CategoryButtons* list);

    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<InstructionPages> instructionPages_;
    PageBuilding pageBuilding_;
    bool created_ = false;  // FormCreate has run
    QPointer<TForm2> logWindow_;
    QPointer<QWidget> lastFocusedControl_;  // the last control of this window to hold the focus
    QMetaObject::Connection focusWatch_;
    QStyle* tabStyle_ = nullptr;
    QStyle* groupBoxStyle_ = nullptr;
    WindowPlacement* placement_ = nullptr;
    QString lastFindText_;  // what "Find instruction" held when it was last closed

    // The controls, by their design names.
    GradientPanel* Back_X = nullptr;    // the background
    QTabWidget* Instr_types = nullptr;  // the group tabs
    QGroupBox* RegVal_X = nullptr;      // "Registers and values"
    CategoryButtons* Rn_X = nullptr;    // the Rn picker
    CategoryButtons* Rm_X = nullptr;    // the Rm picker
    HexField* ValDisp_X = nullptr;      // displacement or immediate data
    QLineEdit* PC_1 = nullptr;          // the PC's fixed high digits
    HexField* PC_2 = nullptr;           // the PC's low digits
    QPushButton* iLog = nullptr;        // "Show log"
    QGroupBox* Result_X = nullptr;      // "Result"
    QLineEdit* String_X = nullptr;      // the command line
    QLineEdit* CodeHex_X = nullptr;     // the code
    QPushButton* GenCode_X = nullptr;   // "Generate code"
    QGroupBox* HelpFrame_0 = nullptr;   // "Help"
    QPlainTextEdit* Memo1 = nullptr;    // the notation legend
    QPushButton* About_X = nullptr;     // "?"
    QLabel* iThemes = nullptr;          // "Themes:"
    UpDown* UpDown1 = nullptr;          // the theme selector
};
