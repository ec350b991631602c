#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <span>

#include "about_box.h"
#include "after_first_paint.h"
#include "category_buttons.h"
#include "code_generator.h"
#include "compact_tab_style.h"
#include "description_list.h"
#include "field_rules.h"
#include "find_instruction_dialog.h"
#include "gradient_panel.h"
#include "group_box_style.h"
#include "hex_field.h"
#include "instr_catalog.h"
#include "instruction_finder.h"
#include "korvane_version.h"
#include "log_window.h"
#include "page_layout.h"
#include "qt_text.h"
#include "settings_store.h"
#include "themes.h"
#include "up_down.h"
#include "window_font.h"
#include "window_placement.h"
#include "wrapped_button.h"

namespace {

constexpr QSize kClientSize{704, 637};
constexpr int kRegisterCount = 16;
constexpr int kRegisterButtonWidth = 30;
constexpr int kButtonHeight = 24;
const QColor kReadOnlyFieldColour{0xE3, 0xE3, 0xE3};  // the 3-D light face colour

QString ControlName(const char* stem, int group, int page, const char* suffix = "") {
    return QStringLiteral("%1_%2%3%4")
        .arg(QLatin1String(stem))
        .arg(group + 1)
        .arg(page + 1)
        .arg(QLatin1String(suffix));
}

// Names a control after the window design and puts it in its place.
template <typename Widget>
Widget* Placed(Widget* widget, const QString& name, const QRect& geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QString LinesText(std::span<const std::string_view> lines) {
    QStringList texts;
    for (const std::string_view line : lines) {
        texts << ToQString(line);
    }
    return texts.join(QLatin1Char('\n'));
}

// A line edit with its caption label standing right above it, in the edit's parent.
template <typename Edit>
Edit* LabelledEdit(Edit* edit, const QString& name, const QString& caption, const QRect& geometry,
                   int labelLines) {
    Placed(edit, name, geometry);
    auto* label = new QLabel(caption, edit->parentWidget());
    label->setObjectName(name + QStringLiteral("Label"));
    label->setWordWrap(labelLines > 1);
    label->setBuddy(edit);
    int height = label->fontMetrics().height() * labelLines;
    // A one-line label is as wide as its text. A wrapped one is as wide as its field, or wider
    // up to the edge of its box where the font needs that for the text to keep to its lines,
    // and as tall as those lines are in the font.
    int width = geometry.width();
    if (labelLines == 1) {
        width = label->fontMetrics().horizontalAdvance(caption) + 2;
    } else {
        const int room = edit->parentWidget()->width() - geometry.left() - 2;
        const int oneLine = label->heightForWidth(label->fontMetrics().horizontalAdvance(caption) +
                                                  label->fontMetrics().averageCharWidth());
        const int lines = std::max(height, oneLine * labelLines);
        while (label->heightForWidth(width) > lines && width < room) {
            ++width;
        }
        height = std::max(height, label->heightForWidth(width));
    }
    label->setGeometry(geometry.left(), geometry.top() - 3 - height, width, height);
    return edit;
}

// The last stop of the Tab key among a control and the parts it is made of, such as the scroll
// buttons of a tab bar.
QWidget* LastTabStopIn(QWidget* control) {
    QWidget* last = control;
    for (QWidget* next = control->nextInFocusChain(); control->isAncestorOf(next);
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            last = next;
        }
    }
    return last;
}

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

}  // namespace

TForm1::TForm1(QWidget* parent, PageBuilding pageBuilding)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      pageBuilding_(pageBuilding) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("QARN - Korvane (v" KORVANE_SHORT_VERSION ")"));
    setFont(KorvaneWindowFont());
    setFixedSize(kClientSize);
    placement_ = new WindowPlacement(this);

    createBackground();
    createInstructionTabs();
    createRegistersBox();
    createResultBox();
    createHelpBox();
    createTopBar();
    setTabOrders();
    createFindInstruction();
    FormCreate();
    if (pageBuilding_ == PageBuilding::AfterFirstPaint) {
        new AfterFirstPaint(Back_X, [this] { return buildNextPage(); });
    }
}

TForm1::~TForm1() {
    // The controls go before this window stops being one; focus changes on the way out are
    // none of its business.
    disconnect(focusWatch_);
}

void TForm1::createBackground() {
    Back_X = Placed(new GradientPanel(this), QStringLiteral("Back_X"),
                    {-1, -1, kClientSize.width() + 2, kClientSize.height() + 2});
    Back_X->setFillDirection(FillDirection::Vertical);
}

QGroupBox* TForm1::groupBox(const QString& caption, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    box->setStyle(groupBoxStyle_);
    return box;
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

    const auto& groups = InstrCatalog().Groups;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        const auto& pages = groups[static_cast<std::size_t>(g)].Pages;
        for (int p = 0; p < static_cast<int>(pages.size()); ++p) {
            pages_.push_back({g, p});
        }
    }
    pageTabs_.assign(groups.size(), nullptr);
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        groupTabs_.push_back(new QWidget(Instr_types));
        if (pageBuilding_ == PageBuilding::AtOnce) {
            createGroup(g);
        }
        Instr_types->addTab(groupTabs_.back(),
                            ToQString(groups[static_cast<std::size_t>(g)].Caption));
    }
    connect(Instr_types, &QTabWidget::currentChanged, this, &TForm1::groupShown);
}

void TForm1::createGroup(int group) {
    QWidget* groupTab = groupTabs_[static_cast<std::size_t>(group)];
    auto* box = Placed(groupBox(QStringLiteral("Instructions"), groupTab),
                       QStringLiteral("Instructions_%1").arg(group + 1), {6, 2, 672, 448});
    box->setAutoFillBackground(true);

    auto* pageTabs =
        Placed(new QTabWidget(box), QStringLiteral("Pages_%1").arg(group + 1), {8, 16, 658, 424});
    pageTabs->tabBar()->setStyle(tabStyle_);
    pageTabs_[static_cast<std::size_t>(group)] = pageTabs;

    const auto& pages = InstrCatalog().Groups[static_cast<std::size_t>(group)].Pages;
    for (int p = 0; p < static_cast<int>(pages.size()); ++p) {
        const int index = flatIndex(group, p);
        pages_[static_cast<std::size_t>(index)].tab = new QWidget(pageTabs);
        if (pageBuilding_ == PageBuilding::AtOnce) {
            createInstructionPage(index);
        }
        pageTabs->addTab(pages_[static_cast<std::size_t>(index)].tab,
                         ToQString(pages[static_cast<std::size_t>(p)].Caption));
    }
    connect(pageTabs, &QTabWidget::currentChanged, this,
            [this, group](int page) { buildPage(group, page); });
}

void TForm1::createInstructionPage(int flatIndex) {
    InstructionPage& page = pages_[static_cast<std::size_t>(flatIndex)];
    const int group = page.group;
    const TInstrPage& catalogPage = InstrCatalog()
                                        .Groups[static_cast<std::size_t>(group)]
                                        .Pages[static_cast<std::size_t>(page.page)];
    const PageLayout& layout = PageLayouts[static_cast<std::size_t>(flatIndex)];
    QWidget* tab = page.tab;

    QStringList captions;
    QStringList descriptions;
    for (const TInstrEntry& entry : catalogPage.Entries) {
        captions << ToQString(entry.Caption);
        descriptions << ToQString(entry.Description);
    }

    auto* buttons =
        Placed(new CategoryButtons(tab), ControlName("Name", group, page.page, "X"),
               {ButtonListLeft, ButtonListTop, ButtonListWidth, layout.buttonListHeight});
    buttons->setCategoryCaption(QStringLiteral("Name"));
    buttons->setButtonWidth(catalogPage.ButtonWidth);
    buttons->setButtonHeight(kButtonHeight);
    buttons->setButtonCaptions(captions);

    // On pages with a narrow remark the remark box comes before the description list.
    const RemarkBoxLayout& remark = layout.remark;
    QWidget* remarkMemo = nullptr;
    const auto addRemark = [&] {
        if (remark.name == nullptr) {
            return;
        }
        auto* box = Placed(groupBox(QStringLiteral("Remark"), tab), QLatin1String(remark.name),
                           {remark.left, remark.top, remark.width, remark.height});
        auto* memo = Placed(new QPlainTextEdit(box), box->objectName() + QStringLiteral("Memo"),
                            {remark.memoLeft, remark.memoTop, remark.memoWidth, remark.memoHeight});
        memo->setReadOnly(true);
        memo->setFont(Bold(font()));
        memo->setPlainText(LinesText(catalogPage.RemarkLines));
        remarkMemo = memo;
    };
    const bool remarkFirst = layout.descriptionWidth < ButtonListWidth;
    if (remarkFirst) {
        addRemark();
    }

    auto* list =
        Placed(new DescriptionList(tab), ControlName("Oper", group, page.page),
               {DescriptionLeft, DescriptionTop, layout.descriptionWidth, DescriptionHeight});
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->addItems(descriptions);
    for (int i = 0; i < list->count(); ++i) {
        list->item(i)->setSizeHint(QSize(0, DescriptionItemHeight));
    }
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);

    if (!remarkFirst) {
        addRemark();
    }

    page.buttons = buttons;
    page.descriptions = list;
    page.lastControl = remarkMemo != nullptr && !remarkFirst ? remarkMemo : list;
    connect(buttons, &CategoryButtons::selectedItemChanged, this, [this, flatIndex] {
        Name_XSelectedItemChange(pages_[static_cast<std::size_t>(flatIndex)]);
    });
    connect(list, &QListWidget::currentRowChanged, this,
            [this, flatIndex] { Oper_Click(pages_[static_cast<std::size_t>(flatIndex)]); });
    connectCollapseGuard(buttons);

    if (pageBuilding_ == PageBuilding::AtOnce) {
        return;
    }
    // Made with the window, the page's controls would stand in the Tab order after those of the
    // pages before it, in the order they were made.
    QWidget* previous = lastControlBefore(group, page.page);
    for (QWidget* control : {static_cast<QWidget*>(buttons), remarkFirst ? remarkMemo : list,
                             remarkFirst ? list : remarkMemo}) {
        if (control != nullptr) {
            setTabOrder(previous, control);
            previous = control;
        }
    }
    if (created_) {
        initialisePage(page);
    }
}

int TForm1::flatIndex(int group, int page) const {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].group == group && pages_[i].page == page) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QWidget* TForm1::lastControlBefore(int group, int page) const {
    for (int p = page - 1; p >= 0; --p) {
        if (QWidget* last = pages_[static_cast<std::size_t>(flatIndex(group, p))].lastControl) {
            return last;
        }
    }
    return LastTabStopIn(pageTabs_[static_cast<std::size_t>(group)]->tabBar());
}

QWidget* TForm1::lastControlOfGroupsBefore(int group) const {
    for (int g = group - 1; g >= 0; --g) {
        if (pageTabs_[static_cast<std::size_t>(g)] != nullptr) {
            return lastControlBefore(g, pageTabs_[static_cast<std::size_t>(g)]->count());
        }
    }
    return LastTabStopIn(Instr_types->tabBar());
}

void TForm1::buildPage(int group, int page) {
    if (pageTabs_[static_cast<std::size_t>(group)] == nullptr) {
        createGroup(group);
        setTabOrder(lastControlOfGroupsBefore(group), pageTabs_[static_cast<std::size_t>(group)]);
        showBuiltControls(groupTabs_[static_cast<std::size_t>(group)]);
    }
    const int index = flatIndex(group, page);
    if (index >= 0 && pages_[static_cast<std::size_t>(index)].buttons == nullptr) {
        createInstructionPage(index);
        showBuiltControls(pages_[static_cast<std::size_t>(index)].tab);
    }
}

void TForm1::createRegistersBox() {
    RegVal_X = Placed(groupBox(QStringLiteral("Registers and values"), Back_X),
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
        picker->setButtonHeight(kButtonHeight);
        picker->setButtonCaptions(registers);
        connectCollapseGuard(picker);
        return picker;
    };
    Rn_X = createPicker("Rn_X", "Rn", 4);
    Rm_X = createPicker("Rm_X", "Rm", 135);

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
    connect(iLog, &QPushButton::clicked, this, &TForm1::iLogClick);
}

void TForm1::createResultBox() {
    Result_X = Placed(groupBox(QStringLiteral("Result"), Back_X), QStringLiteral("Result_X"),
                      {392, 495, 307, 61});

    String_X = LabelledEdit(new QLineEdit(Result_X), QStringLiteral("String_X"),
                            QStringLiteral("Command line"), {9, 30, 149, 21}, 1);
    CodeHex_X = LabelledEdit(new QLineEdit(Result_X), QStringLiteral("CodeHex_X"),
                             QStringLiteral("Code (hex)"), {164, 30, 64, 21}, 1);
    for (QLineEdit* field : {String_X, CodeHex_X}) {
        field->setReadOnly(true);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, kReadOnlyFieldColour);
        field->setPalette(palette);
    }

    GenCode_X = Placed(new WrappedButton(QStringLiteral("Generate code"), Result_X),
                       QStringLiteral("GenCode_X"), {234, 18, 65, 33});
    GenCode_X->setFont(Bold(font()));
    GenCode_X->setAutoDefault(false);
    GenCode_X->setDefault(false);
    connect(GenCode_X, &QPushButton::clicked, this, &TForm1::GenCode_XClick);
}

void TForm1::createHelpBox() {
    HelpFrame_0 = Placed(groupBox(QStringLiteral("Help"), Back_X), QStringLiteral("HelpFrame_0"),
                         {392, 559, 306, 73});
    Memo1 = Placed(new QPlainTextEdit(HelpFrame_0), QStringLiteral("Memo1"), {8, 15, 291, 49});
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->viewport()->setAutoFillBackground(false);
    Memo1->setFrameShape(QFrame::StyledPanel);
    Memo1->setPlainText(LinesText(InstrCatalog().NotationLegend));
}

void TForm1::createTopBar() {
    About_X = Placed(new QPushButton(QStringLiteral("?"), Back_X), QStringLiteral("About_X"),
                     {367, 9, 46, 19});
    About_X->setFont(Bold(font()));
    About_X->setAutoDefault(false);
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
    connect(UpDown1, &UpDown::clicked, this, &TForm1::UpDown1Click);
}

void TForm1::setTabOrders() {
    QWidget* chain[] = {Memo1, Instr_types, ValDisp_X, PC_1,     PC_2,    iLog,   Rn_X,
                        Rm_X,  GenCode_X,   CodeHex_X, String_X, About_X, UpDown1};
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
}

void TForm1::createFindInstruction() {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(shortcut, &QShortcut::activated, this, [this] { findInstruction(lastFindText_); });

    // The result fields keep their own menu entries and gain one more, which starts from the
    // field's text.
    for (QLineEdit* field : {String_X, CodeHex_X}) {
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QWidget::customContextMenuRequested, this, [this, field](QPoint at) {
            const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
            menu->addSeparator();
            const QAction* find = menu->addAction(QStringLiteral("&Find instruction...\tCtrl+F"));
            if (menu->exec(field->mapToGlobal(at)) == find) {
                findInstruction(field->text());
            }
        });
    }
}

void TForm1::FormCreate() {
    settings_ = std::make_unique<SettingsStore>();

    UpDown1->setPosition(
        ValidThemePosition(settings_->ReadSettingInt(kSettingsSection, kThemeValue, 0)));
    Back_X->setColorScheme(ThemeSchemes[static_cast<std::size_t>(UpDown1->position())]);

    const int storedTab = settings_->ReadSettingInt(kSettingsSection, kTabValue, 0);
    Instr_types->setCurrentIndex(storedTab >= 0 && storedTab < Instr_types->count() ? storedTab
                                                                                    : 0);
    groupShown(Instr_types->currentIndex());

    // Pages built later start the same way when they are built.
    for (const InstructionPage& page : pages_) {
        if (page.buttons != nullptr) {
            initialisePage(page);
        }
    }
    created_ = true;
    colourCategory(Rm_X);
    colourCategory(Rn_X);
    Rn_X->setSelectedIndex(0);
    Rm_X->setSelectedIndex(0);
}

void TForm1::initialisePage(const InstructionPage& page) {
    {
        const QSignalBlocker silent(page.descriptions);
        page.descriptions->setCurrentRow(0);
    }
    page.buttons->setSelectedIndex(0);
    colourCategory(page.buttons);
}

void TForm1::groupShown(int group) {
    if (group < 0 || group >= static_cast<int>(groupTabs_.size())) {
        return;
    }
    const QTabWidget* pageTabs = pageTabs_[static_cast<std::size_t>(group)];
    buildPage(group, pageTabs != nullptr ? pageTabs->currentIndex() : 0);
}

void TForm1::showBuiltControls(QWidget* container) {
    const QList<QWidget*> controls = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (container->isVisible()) {
        // Controls made inside a shown tab wait to be shown; the tab shows them as it would have
        // when it was shown.
        for (QWidget* control : controls) {
            if (control->isHidden()) {
                control->show();
            }
        }
    }
    // A tab switched to while the focus was on the tab before it passes the focus to its first
    // control; with no control in it yet, the focus was left on the tab itself.
    if (QApplication::focusWidget() == container) {
        for (QWidget* next = container->nextInFocusChain(); next != container;
             next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                next->focusProxy() == nullptr && next->isVisibleTo(container) &&
                next->isEnabled() && container->isAncestorOf(next)) {
                next->setFocus();
                break;
            }
        }
    }
}

bool TForm1::buildNextPage() {
    for (const InstructionPage& page : pages_) {
        if (page.buttons == nullptr) {
            buildPage(page.group, page.page);
            return true;
        }
    }
    return false;
}

void TForm1::buildRemainingPages() {
    while (buildNextPage()) {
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
    PC_2->setText(ToQString(NormalizePcLow(ToStdString(PC_2->text()))));
}

const TForm1::InstructionPage* TForm1::pageAt(int group, int page) const {
    for (const InstructionPage& candidate : pages_) {
        if (candidate.group == group && candidate.page == page) {
            return &candidate;
        }
    }
    return nullptr;
}

const TForm1::InstructionPage* TForm1::visiblePage() const {
    const int group = Instr_types->currentIndex();
    if (group < 0 || group >= static_cast<int>(pageTabs_.size())) {
        return nullptr;
    }
    return pageAt(group, pageTabs_[static_cast<std::size_t>(group)]->currentIndex());
}

void TForm1::GenCode_XClick() {
    const InstructionPage* page = visiblePage();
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
    ValDisp_X->setText(ToQString(result.OperandText));
    CodeHex_X->setText(code);
    String_X->setText(commandLine);
    if (logWindow_) {
        logWindow_->AppendLogRow(code, commandLine);
    }
}

std::uint32_t TForm1::windowPc() const {
    return PcOfFields(ToStdString(PC_1->text()), ToStdString(PC_2->text()));
}

void TForm1::findInstruction(const QString& text) {
    FindInstructionDialog dialog(windowPc(), text, this);
    const bool shown = dialog.exec() == QDialog::Accepted;
    lastFindText_ = dialog.text();
    if (shown) {
        showInstruction(dialog.found());
    }
}

void TForm1::showCode(const QString& code) {
    showInstruction(FindInstruction(ToStdString(code), windowPc()));
}

void TForm1::showInstruction(const TFoundInstruction& found) {
    const TGenRequest& request = found.Request;
    const InstructionPage* page = pageAt(request.Group, request.Page);
    if (found.Status != FindStatus::Found || page == nullptr) {
        return;
    }
    // As the user picks them: group tab, page tab, button (the description line follows), the
    // registers and the operand the code holds; then the code is generated as by the button.
    buildPage(request.Group, request.Page);
    Instr_types->setCurrentIndex(request.Group);
    pageTabs_[static_cast<std::size_t>(request.Group)]->setCurrentIndex(request.Page);
    page->buttons->setSelectedIndex(request.Entry);
    if (found.UsesRn) {
        Rn_X->setSelectedIndex(request.RnIndex);
    }
    if (found.UsesRm) {
        Rm_X->setSelectedIndex(request.RmIndex);
    }
    if (found.UsesOperand) {
        ValDisp_X->setText(ToQString(request.OperandText));
    }
    GenCode_XClick();
}

void TForm1::colourCategory(CategoryButtons* list) {
    list->setCategoryColor(Back_X->colorGrad());
}

void TForm1::applyTheme(int position) {
    Back_X->setColorScheme(ThemeSchemes[static_cast<std::size_t>(ValidThemePosition(position))]);
    colourCategory(Rn_X);
    colourCategory(Rm_X);
    for (const InstructionPage& page : pages_) {
        if (page.buttons != nullptr) {  // the others take the colour when they are built
            colourCategory(page.buttons);
        }
    }
}

void TForm1::UpDown1Click() {
    applyTheme(UpDown1->position());
}

void TForm1::FormCloseQuery() {
    if (!settings_) {
        return;
    }
    settings_->WriteSettingInt(kSettingsSection, kThemeValue, UpDown1->position());
    settings_->WriteSettingInt(kSettingsSection, kTabValue, Instr_types->currentIndex());
    settings_->Save();
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    event->accept();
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
    logWindow_->setVisible(show);
    iLog->setText(show ? QStringLiteral("Hide log") : QStringLiteral("Show log"));
    activateWindow();
    raise();
}

void TForm1::About_XClick() {
    AboutBox box(this);
    box.exec();
}
