#include "instruction_pages.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <utility>

#include "category_buttons.h"
#include "description_list.h"
#include "design_controls.h"
#include "focus_mark.h"
#include "instr_catalog.h"
#include "page_layout.h"
#include "qt_text.h"
#include "remark_memo.h"

namespace {

// The last stop of the Tab key among a control and the parts it is made of, such as the scroll
// buttons of a tab bar.
QWidget* LastTabStopIn(QWidget* control) {
    QWidget* last = control;
    // The focus chain is a ring, and isAncestorOf is false for the control itself, so the walk
    // ends at the first widget outside the control. If no part takes the Tab key, the control
    // itself is the answer.
    for (QWidget* next = control->nextInFocusChain(); control->isAncestorOf(next);
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            last = next;
        }
    }
    return last;
}

void ShowBuiltControls(QWidget* container) {
    // Direct children are enough, because showing a control also shows the parts inside it. In a
    // container that is not visible they are left alone and appear together with it.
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
        // At most one round of the ring: if no control qualifies, the focus stays on the tab.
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

}  // namespace

InstructionPages::InstructionPages(QTabWidget* groupTabs, Building building, QStyle* tabStyle,
                                   QStyle* groupBoxStyle, PageBuilt pageBuilt)
    : groupTabs_(groupTabs),
      building_(building),
      tabStyle_(tabStyle),
      groupBoxStyle_(groupBoxStyle),
      pageBuilt_(std::move(pageBuilt)) {
    const auto& groups = InstrCatalog().Groups;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        const auto& pages = groups[static_cast<std::size_t>(g)].Pages;
        for (int p = 0; p < static_cast<int>(pages.size()); ++p) {
            pages_.push_back({g, p});
        }
    }
    pageTabs_.assign(groups.size(), nullptr);
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        groupTabPages_.push_back(new QWidget(groupTabs_));
        if (building_ == Building::AtOnce) {
            createGroup(g);
        }
        groupTabs_->addTab(groupTabPages_.back(),
                           ToQString(groups[static_cast<std::size_t>(g)].Caption));
    }
    connect(groupTabs_, &QTabWidget::currentChanged, this, &InstructionPages::groupShown);
    groupTabs_->installEventFilter(this);
}

void InstructionPages::createGroup(int group) {
    QWidget* groupTab = groupTabPages_[static_cast<std::size_t>(group)];
    auto* box = Placed(GroupBox(QStringLiteral("Instructions"), groupTab, groupBoxStyle_),
                       QStringLiteral("Instructions_%1").arg(group + 1), {6, 2, 672, 448});
    box->setAutoFillBackground(true);

    auto* pageTabs =
        Placed(new QTabWidget(box), QStringLiteral("Pages_%1").arg(group + 1), {8, 16, 658, 424});
    pageTabs->tabBar()->setStyle(tabStyle_);
    const auto& catalogGroup = InstrCatalog().Groups[static_cast<std::size_t>(group)];
    const QString pagesName = QStringLiteral("Pages of %1").arg(ToQString(catalogGroup.Caption));
    pageTabs->setAccessibleName(pagesName);
    pageTabs->tabBar()->setAccessibleName(pagesName);
    pageTabs_[static_cast<std::size_t>(group)] = pageTabs;

    const auto& pages = catalogGroup.Pages;
    for (int p = 0; p < static_cast<int>(pages.size()); ++p) {
        const int index = indexOf(group, p);
        pages_[static_cast<std::size_t>(index)].tab = new QWidget(pageTabs);
        if (building_ == Building::AtOnce) {
            createPage(index);
        }
        pageTabs->addTab(pages_[static_cast<std::size_t>(index)].tab,
                         ToQString(pages[static_cast<std::size_t>(p)].Caption));
    }
    connect(pageTabs, &QTabWidget::currentChanged, this,
            [this, group](int page) { buildPage(group, page); });
    pageTabs->installEventFilter(this);
}

void InstructionPages::createPage(int index) {
    InstructionPage& page = pages_[static_cast<std::size_t>(index)];
    const int group = page.group;
    const TInstrPage& catalogPage = InstrCatalog()
                                        .Groups[static_cast<std::size_t>(group)]
                                        .Pages[static_cast<std::size_t>(page.page)];
    const PageLayout& layout = PageLayouts[static_cast<std::size_t>(index)];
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
    const QString pageCaption = ToQString(catalogPage.Caption);
    buttons->setAccessibleName(QStringLiteral("Instructions: %1").arg(pageCaption));
    buttons->setButtonWidth(catalogPage.ButtonWidth);
    buttons->setButtonHeight(ButtonHeight);
    buttons->setButtonCaptions(captions);

    // On pages with a narrow remark the remark box comes before the description list.
    const RemarkBoxLayout& remark = layout.remark;
    QWidget* remarkMemo = nullptr;
    const auto addRemark = [&] {
        if (remark.name == nullptr) {
            return;
        }
        auto* box = Placed(GroupBox(QStringLiteral("Remark"), tab, groupBoxStyle_),
                           QLatin1String(remark.name),
                           {remark.left, remark.top, remark.width, remark.height});
        auto* memo = Placed(new RemarkMemo(box), box->objectName() + QStringLiteral("Memo"),
                            {remark.memoLeft, remark.memoTop, remark.memoWidth, remark.memoHeight});
        memo->setFont(Bold(groupTabs_->window()->font()));
        memo->setPlainText(JoinedLines(catalogPage.RemarkLines));
        ShowFocusMark(memo);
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
    list->setAccessibleName(QStringLiteral("Descriptions: %1").arg(pageCaption));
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

    // The Tab key goes through the page as its controls stand on the screen: the buttons on
    // top, then a wide remark under them, or the descriptions and a narrow remark beside them,
    // left to right.
    const bool remarkAbove = remark.top + remark.height <= DescriptionTop;
    QList<QWidget*> tabStops{buttons};
    if (remarkMemo != nullptr && remarkAbove) {
        tabStops << remarkMemo;
    }
    tabStops << list;
    if (remarkMemo != nullptr && !remarkAbove) {
        tabStops << remarkMemo;
    }
    page.buttons = buttons;
    page.descriptions = list;
    page.lastControl = tabStops.constLast();

    // Made with the window, the page's controls stand in the Tab order after those of the pages
    // before it; made later, they are put there.
    QWidget* previous =
        building_ == Building::AfterFirstPaint ? lastControlBefore(group, page.page) : buttons;
    for (QWidget* control : std::as_const(tabStops)) {
        if (control != previous) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
    pageBuilt_(page);
}

// Gives -1 for a pair the catalogue lacks, including the page index -1 of a tab widget without
// tabs.
int InstructionPages::indexOf(int group, int page) const {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].group == group && pages_[i].page == page) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const InstructionPage* InstructionPages::pageAt(int group, int page) const {
    const int index = indexOf(group, page);
    return index >= 0 ? &pages_[static_cast<std::size_t>(index)] : nullptr;
}

// The page returned may still be unbuilt, with null `buttons`.
const InstructionPage* InstructionPages::shownPage() const {
    const int group = groupTabs_->currentIndex();
    if (group < 0 || group >= static_cast<int>(pageTabs_.size())) {
        return nullptr;
    }
    return pageAt(group, pageTabs_[static_cast<std::size_t>(group)]->currentIndex());
}

// Pages not made yet have no last control and are passed over. With pages 0 and 3 made, page 2
// goes after page 0's last control and so ahead of page 3. The group's tab widget must exist
// already, as its tab bar is the fallback.
QWidget* InstructionPages::lastControlBefore(int group, int page) const {
    for (int p = page - 1; p >= 0; --p) {
        if (QWidget* last = pageAt(group, p)->lastControl) {
            return last;
        }
    }
    return LastTabStopIn(pageTabs_[static_cast<std::size_t>(group)]->tabBar());
}

QWidget* InstructionPages::lastControlOfGroupsBefore(int group) const {
    for (int g = group - 1; g >= 0; --g) {
        if (pageTabs_[static_cast<std::size_t>(g)] != nullptr) {
            // The page count as the page number makes the search start at the group's last page.
            return lastControlBefore(g, pageTabs_[static_cast<std::size_t>(g)]->count());
        }
    }
    return LastTabStopIn(groupTabs_->tabBar());
}

void InstructionPages::buildShownPage() {
    groupShown(groupTabs_->currentIndex());
}

void InstructionPages::groupShown(int group) {
    if (group < 0 || group >= static_cast<int>(groupTabPages_.size())) {
        return;
    }
    const QTabWidget* pageTabs = pageTabs_[static_cast<std::size_t>(group)];
    // A group not made yet will have its first page current, hence 0.
    buildPage(group, pageTabs != nullptr ? pageTabs->currentIndex() : 0);
}

void InstructionPages::buildPage(int group, int page) {
    if (pageTabs_[static_cast<std::size_t>(group)] == nullptr) {
        createGroup(group);
        // Only earlier groups are searched, so groups can be made in any order and still be
        // reached by Tab in catalogue order.
        QWidget::setTabOrder(lastControlOfGroupsBefore(group),
                             pageTabs_[static_cast<std::size_t>(group)]);
        ShowBuiltControls(groupTabPages_[static_cast<std::size_t>(group)]);
    }
    const int index = indexOf(group, page);
    // The index is looked up after the group is made, because createGroup gives the page the tab
    // it is built in.
    if (index >= 0 && pages_[static_cast<std::size_t>(index)].buttons == nullptr) {
        createPage(index);
        ShowBuiltControls(pages_[static_cast<std::size_t>(index)].tab);
    }
}

// Makes one page per call and returns true for it, even for the last one; the call after that
// returns false. That is the contract of an AfterFirstPaint step.
bool InstructionPages::buildNextPage() {
    for (const InstructionPage& page : pages_) {
        if (page.buttons == nullptr) {
            buildPage(page.group, page.page);
            return true;
        }
    }
    return false;
}

void InstructionPages::buildRemainingPages() {
    // Ends because each round sets the `buttons` of one more page.
    while (buildNextPage()) {
    }
}

void InstructionPages::showPage(int group, int page) {
    // Built before the switch, so the group's tab widget exists for the last line. Changing the
    // group emits currentChanged, and groupShown then also builds the page that was current in
    // that group, if it is another one and still missing.
    buildPage(group, page);
    groupTabs_->setCurrentIndex(group);
    pageTabs_[static_cast<std::size_t>(group)]->setCurrentIndex(page);
}

int InstructionPages::turnedTab(const QTabWidget* tabs, const QKeyEvent* key) {
    if (!(key->modifiers() & Qt::ControlModifier) || tabs->count() < 2) {
        return -1;
    }
    int step = 0;
    switch (key->key()) {
        case Qt::Key_Tab:
            step = (key->modifiers() & Qt::ShiftModifier) ? -1 : 1;
            break;
        case Qt::Key_Backtab:
            step = -1;
            break;
        default:
            return -1;
    }
    // As the tab controls turn: round, over tabs that are disabled.
    const int count = tabs->count();
    int tab = tabs->currentIndex();
    for (int tried = 0; tried < count; ++tried) {
        tab = (tab + step + count) % count;
        if (tabs->isTabEnabled(tab)) {
            return tab;
        }
    }
    return -1;
}

QWidget* InstructionPages::focusOnArrival(int group, int page) {
    buildPage(group, page);
    const InstructionPage* arrival = pageAt(group, page);
    if (arrival == nullptr || arrival->buttons == nullptr) {
        return nullptr;
    }
    // The control that had the focus when the page was left, else its button list.
    QWidget* last = arrival->tab->focusWidget();
    return last != nullptr && arrival->tab->isAncestorOf(last) ? last : arrival->buttons;
}

bool InstructionPages::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* tabs = qobject_cast<QTabWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (tabs == nullptr || tabs->currentWidget() == nullptr || focus == nullptr ||
        !tabs->currentWidget()->isAncestorOf(focus)) {
        return false;  // from the tab bar the tab control turns the tab itself
    }
    const int tab = turnedTab(tabs, static_cast<QKeyEvent*>(event));
    if (tab < 0) {
        return false;
    }
    int group = tabs == groupTabs_ ? tab : -1;
    int page = 0;
    for (int g = 0; g < static_cast<int>(pageTabs_.size()); ++g) {
        if (pageTabs_[static_cast<std::size_t>(g)] == tabs) {
            group = g;
            page = tab;
        }
    }
    if (group < 0) {
        return false;
    }
    if (tabs == groupTabs_) {
        buildPage(group, 0);  // the group's tabs, at least
        page = pageTabs_[static_cast<std::size_t>(group)]->currentIndex();
    }
    if (QWidget* arrival = focusOnArrival(group, page)) {
        arrival->setFocus(Qt::TabFocusReason);
    }
    tabs->setCurrentIndex(tab);
    return true;
}
