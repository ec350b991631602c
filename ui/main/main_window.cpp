#include "main_window.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "about_box.h"
#include "after_first_paint.h"
#include "category_buttons.h"
#include "code_generator.h"
#include "field_rules.h"
#include "fixed_size_window.h"
#include "gradient_panel.h"
#include "hex_field.h"
#include "korvane_version.h"
#include "log_window.h"
#include "qt_text.h"
#include "settings_store.h"
#include "up_down.h"
#include "window_accessible.h"
#include "window_font.h"
#include "window_placement.h"

namespace {

// Setting a field's text tells screen readers of a change even when the text stays the same:
// a field is set only when its text changes.
void SetChangedText(QLineEdit* field, const QString& text) {
    if (field->text() != text) {
        field->setText(text);
    }
}

}  // namespace

TForm1::TForm1(QWidget* parent, PageBuilding pageBuilding)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      pageBuilding_(pageBuilding) {
    setObjectName(QStringLiteral("Form1"));
    ReadAsWindow(this);
    setWindowTitle(QStringLiteral("QARN - Korvane (v" KORVANE_SHORT_VERSION ")"));
    setFont(KorvaneWindowFont());
    MakeFixedSizeWindow(this, kClientSize);
    placement_ = new WindowPlacement(this);

    createBackground();
    createInstructionTabs();
    createRegistersBox();
    createResultBox();
    createHelpBox();
    createTopBar();
    setTabOrders();
    createFindInstruction();
    createRoutineShortcut();
    FormCreate();
    if (pageBuilding_ == PageBuilding::AfterFirstPaint) {
        new AfterFirstPaint(Back_X, [this] { return instructionPages_->buildNextPage(); });
    }
}

TForm1::~TForm1() {
    // The controls go before this window stops being one; focus changes on the way out are
    // none of its business.
    disconnect(focusWatch_);
}

void TForm1::buildRemainingPages() {
    instructionPages_->buildRemainingPages();
}

void TForm1::pageBuilt(const InstructionPage& page) {
    connect(page.buttons, &CategoryButtons::selectedItemChanged, this,
            [this, page] { Name_XSelectedItemChange(page); });
    connect(page.descriptions, &QListWidget::currentRowChanged, this,
            [this, page] { Oper_Click(page); });
    connectCollapseGuard(page.buttons);
    // Pages built with the window start in FormCreate; those built later start the same way.
    if (created_) {
        initialisePage(page);
    }
}

void TForm1::Name_XSelectedItemChange(const InstructionPage& page) {
    const int index = page.buttons->selectedIndex();
    if (index < 0 || page.descriptions->currentRow() == index) {
        return;
    }
    const QSignalBlocker silent(page.descriptions);
    page.descriptions->setCurrentRow(index);
}

void TForm1::Oper_Click(const InstructionPage& page) {
    const int index = page.descriptions->currentRow();
    if (index >= 0) {
        page.buttons->setSelectedIndex(index);
    }
}

void TForm1::CategoryCollapase(CategoryButtons* list) {
    list->setCollapsed(false);
}

void TForm1::connectCollapseGuard(CategoryButtons* list) {
    connect(list, &CategoryButtons::categoryCollapsedChanged, this,
            [this, list] { CategoryCollapase(list); });
}

void TForm1::PC_2Exit() {
    SetChangedText(PC_2, ToQString(NormalizePcLow(ToStdString(PC_2->text()))));
}

void TForm1::GenCode_XClick() {
    const InstructionPage* page = instructionPages_->shownPage();
    if (page == nullptr) {
        return;
    }
    // The PC-low field is repaired whenever the focus leaves it, which a click on this button
    // does; repairing it here too covers a press that left the focus where it was.
    PC_2Exit();

    TGenRequest request;
    request.Group = page->group;
    request.Page = page->page;
    request.Entry = page->buttons->selectedIndex();
    request.RnIndex = Rn_X->selectedIndex();
    request.RmIndex = Rm_X->selectedIndex();
    request.OperandText = ToStdString(ValDisp_X->text());
    request.PcHighText = ToStdString(PC_1->text());
    request.PcLowText = ToStdString(PC_2->text());
    const TGenResult result = GenerateCode(request);

    const QString code = ToQString(result.Code);
    const QString commandLine = ToQString(result.CommandLine);
    SetChangedText(ValDisp_X, ToQString(result.OperandText));
    SetChangedText(CodeHex_X, code);
    SetChangedText(String_X, commandLine);
    if (logWindow_) {
        logWindow_->AppendLogRow(code, commandLine,
                                 PcOfFields(request.PcHighText, request.PcLowText));
    }
    // Screen readers read out what a press made: the button's description, told once on every
    // press, also when it reads as before. A new description is told by Qt as it is set.
    const QString made = QStringLiteral("Code %1, %2")
                             .arg(code.isEmpty() ? QStringLiteral("none") : code, commandLine);
    if (GenCode_X->accessibleDescription() != made) {
        GenCode_X->setAccessibleDescription(made);
    } else {
        QAccessibleEvent again(GenCode_X, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&again);
    }
}

void TForm1::UpDown1Click() {
    applyTheme(UpDown1->position());
}

void TForm1::About_XClick() {
    AboutBox box(this);
    box.exec();
}

void TForm1::setLogWindow(TForm2* logWindow) {
    logWindow_ = logWindow;
    if (logWindow_) {
        logWindow_->setFont(font());  // a window of its own does not inherit the font
    }
    placement_->setLogWindow(logWindow_);
    if (logWindow_) {
        connect(logWindow_, &TForm2::codeChosen, this, &TForm1::showCode);
    }
}

void TForm1::iLogClick() {
    if (!logWindow_) {
        return;
    }
    const bool show = !logWindow_->isVisible();
    if (show) {
        placement_->logAboutToShow();
    }
    logWindow_->setVisible(show);
    iLog->setText(show ? QStringLiteral("Hide log") : QStringLiteral("Show log"));
    // The hint, which screen readers read as the button's description, says the same.
    iLog->setToolTip(show ? QStringLiteral("Hide log window") : QStringLiteral("Show log window"));
    activateWindow();
    raise();
}
