// The main window's controls, each where the design puts it, and their order for the Tab key.
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "category_buttons.h"
#include "compact_tab_style.h"
#include "design_controls.h"
#include "enter_presses_button.h"
#include "focus_mark.h"
#include "gradient_panel.h"
#include "group_box_style.h"
#include "hex_field.h"
#include "instr_catalog.h"
#include "main_window.h"
#include "qt_text.h"
#include "themes.h"
#include "up_down.h"
#include "window_font.h"
#include "wrapped_button.h"

namespace {

// Builds the window's fixed layout: a background panel, and on it the group tabs, the register,
// result and help boxes and the top bar, each at set pixel positions. The constructor runs the
// create functions in the order they stand here. The boxes need Back_X as their parent and the
// group box style made along with the tabs, and setTabOrders needs its controls to exist. Signals
// are connected as the controls are made, while the stored theme, the group tab and the first
// selections come later, from FormCreate.
constexpr int kRegisterCount = 16;
constexpr int kRegisterButtonWidth = 30;
const QColor kReadOnlyFieldColor{0xE3, 0xE3, 0xE3};  // the 3-D light face colour

}  // namespace

void TForm1::createBackground() {
    // The panel reaches one pixel past the client area on every side: 704 x 637 becomes 706 x 639,
    // starting at -1, -1. Controls placed on it are therefore one pixel further left and up in
    // window coordinates than their numbers say.
    Back_X = Placed(new GradientPanel(this), QStringLiteral("Back_X"),
                    {-1, -1, kClientSize.width() + 2, kClientSize.height() + 2});
    Back_X->setFillDirection(FillDirection::Vertical);
}

void TForm1::createInstructionTabs() {
    // The styles of tabs and group boxes, made after the background so that they outlive the
    // controls that use them when the window goes.
    tabStyle_ = new CompactTabStyle;
    tabStyle_->setParent(this);
    groupBoxStyle_ = new GroupBoxStyle;
    groupBoxStyle_->setParent(this);

    Instr_types = Placed(new QTabWidget(Back_X), QStringLiteral("Instr_types"), {6, 8, 693, 483});
    Instr_types->tabBar()->setStyle(tabStyle_);
    // Qt reads a tab bar out by its current tab; the tab control carries the name.
    Instr_types->setAccessibleName(QStringLiteral("Instruction groups"));
    Instr_types->tabBar()->setAccessibleName(QStringLiteral("Instruction groups"));
    instructionPages_ = std::make_unique<InstructionPages>(
        Instr_types, pageBuilding_, tabStyle_, groupBoxStyle_,
        [this](const InstructionPage& page) { pageBuilt(page); });
}

void TForm1::createRegistersBox() {
    RegVal_X = Placed(GroupBox(QStringLiteral("Registers and values"), Back_X, groupBoxStyle_),
                      QStringLiteral("RegVal_X"), {6, 495, 380, 137});

    QStringList registers;
    for (int r = 0; r < kRegisterCount; ++r) {
        registers << QStringLiteral("R%1").arg(r);
    }
    const auto createPicker = [&](const char* name, const char* caption, int left) {
        auto* picker =
            Placed(new CategoryButtons(RegVal_X), QLatin1String(name), {left, 15, 128, 116});
        picker->setCategoryCaption(QLatin1String(caption));
        picker->setButtonWidth(kRegisterButtonWidth);
        picker->setButtonHeight(ButtonHeight);
        picker->setButtonCaptions(registers);
        connectCollapseGuard(picker);
        return picker;
    };
    Rn_X = createPicker("Rn_X", "Rn", 4);
    Rm_X = createPicker("Rm_X", "Rm", 135);
    Rn_X->setAccessibleName(QStringLiteral("Register Rn"));
    Rm_X->setAccessibleName(QStringLiteral("Register Rm"));

    ValDisp_X = LabelledEdit(
        new HexField(HexField::Paste::Refused, 3, RegVal_X), QStringLiteral("ValDisp_X"),
        QStringLiteral("Displacement or immediate data (hex)"), {269, 40, 103, 21}, 2);
    ValDisp_X->setText(QStringLiteral("0"));

    PC_1 = LabelledEdit(new QLineEdit(RegVal_X), QStringLiteral("PC_1"),
                        QStringLiteral("PC address (hex)"), {269, 79, 27, 21}, 1);
    PC_1->setReadOnly(true);
    PC_1->setText(QStringLiteral("060"));

    PC_2 = Placed(new HexField(HexField::Paste::Allowed, 5, RegVal_X), QStringLiteral("PC_2"),
                  {304, 79, 68, 21});
    PC_2->setText(QStringLiteral("04000"));
    PC_2->setAccessibleName(QStringLiteral("PC address, low digits (hex)"));
    // The field is repaired when the focus moves on to another control of this window; not
    // when its own context menu or another window or program takes the focus for a while.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == nullptr || now->window() != this) {
            return;
        }
        if (now != PC_2 && lastFocusedControl_ == PC_2) {
            PC_2Exit();
        }
        lastFocusedControl_ = now;
    });

    iLog = Placed(new QPushButton(QStringLiteral("Show log"), RegVal_X), QStringLiteral("iLog"),
                  {267, 106, 105, 23});
    iLog->setToolTip(QStringLiteral("Show log window"));
    MakeEnterPressButton(iLog);
    connect(iLog, &QPushButton::clicked, this, &TForm1::iLogClick);
}

void TForm1::createResultBox() {
    Result_X = Placed(GroupBox(QStringLiteral("Result"), Back_X, groupBoxStyle_),
                      QStringLiteral("Result_X"), {392, 495, 307, 61});

    String_X = LabelledEdit(new QLineEdit(Result_X), QStringLiteral("String_X"),
                            QStringLiteral("Command line"), {9, 30, 149, 21}, 1);
    CodeHex_X = LabelledEdit(new QLineEdit(Result_X), QStringLiteral("CodeHex_X"),
                             QStringLiteral("Code (hex)"), {164, 30, 64, 21}, 1);
    for (QLineEdit* field : {String_X, CodeHex_X}) {
        field->setReadOnly(true);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, kReadOnlyFieldColor);
        field->setPalette(palette);
    }

    GenCode_X = Placed(new WrappedButton(QStringLiteral("Generate code"), Result_X),
                       QStringLiteral("GenCode_X"), {234, 18, 65, 33});
    GenCode_X->setFont(Bold(font()));
    GenCode_X->setAutoDefault(false);
    GenCode_X->setDefault(false);
    MakeEnterPressButton(GenCode_X);
    connect(GenCode_X, &QPushButton::clicked, this, &TForm1::GenCode_XClick);
}

void TForm1::createHelpBox() {
    HelpFrame_0 = Placed(GroupBox(QStringLiteral("Help"), Back_X, groupBoxStyle_),
                         QStringLiteral("HelpFrame_0"), {392, 559, 306, 73});
    Memo1 = Placed(new QPlainTextEdit(HelpFrame_0), QStringLiteral("Memo1"), {8, 15, 291, 49});
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->viewport()->setAutoFillBackground(false);
    Memo1->setFrameShape(QFrame::StyledPanel);
    Memo1->setPlainText(JoinedLines(InstrCatalog().NotationLegend));
    Memo1->setAccessibleName(QStringLiteral("Help: notation"));
    ShowFocusMark(Memo1);  // it holds the focus from the start, and shows no cursor
}

void TForm1::createTopBar() {
    About_X = Placed(new WrappedButton(QStringLiteral("?"), Back_X), QStringLiteral("About_X"),
                     {367, 9, 46, 19});
    About_X->setFont(Bold(font()));
    About_X->setAccessibleName(QStringLiteral("About"));
    About_X->setAutoDefault(false);
    MakeEnterPressButton(About_X);
    connect(About_X, &QPushButton::clicked, this, &TForm1::About_XClick);

    // Laid out for Tahoma. A wider font widens the label to the left, over the empty end of the
    // tab line, so that it keeps its gap to the theme selector.
    const QString themesCaption = QStringLiteral("Themes:");
    QRect themesLabel{606, 11, 41, 13};
    themesLabel.setLeft(
        std::min(themesLabel.left(),
                 themesLabel.right() + 1 - OneLineTextWidth(QFontMetrics(font()), themesCaption)));
    iThemes = Placed(new QLabel(themesCaption, Back_X), QStringLiteral("iThemes"), themesLabel);
    UpDown1 = Placed(new UpDown(Back_X), QStringLiteral("UpDown1"), {655, 6, 43, 22});
    UpDown1->setRange(0, ThemeCount - 1);
    UpDown1->setToolTip(QStringLiteral("Change color theme"));
    UpDown1->setAccessibleName(QStringLiteral("Color theme"));
    QStringList themeNames;
    for (const char* name : ThemeNames) {
        themeNames << QLatin1String(name);
    }
    UpDown1->setPositionNames(themeNames);
    UpDown1->lowerButton()->setAccessibleName(QStringLiteral("Previous color theme"));
    UpDown1->raiseButton()->setAccessibleName(QStringLiteral("Next color theme"));
    iThemes->setBuddy(UpDown1);
    connect(UpDown1, &UpDown::clicked, this, &TForm1::UpDown1Click);
}

void TForm1::setTabOrders() {
    QWidget* chain[] = {Memo1, Instr_types, ValDisp_X, PC_1,     PC_2,    iLog,   Rn_X,
                        Rm_X,  GenCode_X,   CodeHex_X, String_X, About_X, UpDown1};
    // Each call puts one control right after its predecessor, so the pairs must be linked from
    // front to back.
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
}
