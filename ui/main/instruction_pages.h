#pragma once

#include <QObject>
#include <functional>
#include <vector>

class CategoryButtons;
class QKeyEvent;
class QListWidget;
class QStyle;
class QTabWidget;
class QWidget;

// The controls of one instruction page, in catalogue order. The controls are null until the
// page is built.
struct InstructionPage {
    int group = 0;
    int page = 0;
    QWidget* tab = nullptr;  // the page tab, made with its group
    CategoryButtons* buttons = nullptr;
    QListWidget* descriptions = nullptr;
    QWidget* lastControl = nullptr;  // the page's last stop of the Tab key
};

// The catalogue's groups and pages as tabs in the window's group tab control, and the controls
// of each page. Only the page on show is needed for the window's first paint; the others can be
// made after it, a page per turn of the event loop, or at once when something opens one of them
// first. Made either way, the window is the same: a page made late takes the place in the Tab
// order it would have had if it had been made with the window.
class InstructionPages : public QObject {
public:
    enum class Building { AfterFirstPaint, AtOnce };
    // Told about each page once its controls are made, in their place in the Tab order, and
    // before they are shown.
    using PageBuilt = std::function<void(const InstructionPage&)>;

    // Makes the group tabs in `groupTabs`; with Building::AtOnce, every page as well. The styles
    // draw the tab bars and the group boxes.
    InstructionPages(QTabWidget* groupTabs, Building building, QStyle* tabStyle,
                     QStyle* groupBoxStyle, PageBuilt pageBuilt);

    // Builds the page on show in the group on show.
    void buildShownPage();
    // Builds a page, with its group tab, unless it is built already.
    void buildPage(int group, int page);
    // Builds the first page still waiting; false when none is left.
    bool buildNextPage();
    void buildRemainingPages();
    // Builds a page and brings it on show.
    void showPage(int group, int page);

    // The page at a group and page, built or not; null for none.
    const InstructionPage* pageAt(int group, int page) const;
    // The page on show; null if there is none.
    const InstructionPage* shownPage() const;
    const std::vector<InstructionPage>& pages() const { return pages_; }

protected:
    // Ctrl+Tab and Ctrl+Shift+Tab in a page turn its page, or its group when the group has one
    // page, as the tab controls do, but with the focus put on the next page's control before
    // the page it leaves goes out of sight: left to the tab controls, the focus would stop on
    // the first control outside the tabs (the operand field) on the way.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tab a Ctrl+Tab chord turns to, or -1 for a key that is no such chord.
    static int turnedTab(const QTabWidget* tabs, const QKeyEvent* key);
    // The control of a page tab the focus goes to when the tab is turned to.
    QWidget* focusOnArrival(int group, int page);
    // The page's index in catalogue order, or -1.
    int indexOf(int group, int page) const;
    // A group tab switched to gets its page on show built now, and so does a page wanted before
    // its turn, with its group tab.
    void groupShown(int group);
    void createGroup(int group);
    void createPage(int index);
    // Controls made after the window has taken its place in the Tab order are put where they
    // would stand had they been made with it.
    QWidget* lastControlBefore(int group, int page) const;
    QWidget* lastControlOfGroupsBefore(int group) const;

    QTabWidget* groupTabs_;
    Building building_;
    QStyle* tabStyle_;
    QStyle* groupBoxStyle_;
    PageBuilt pageBuilt_;
    std::vector<InstructionPage> pages_;
    std::vector<QWidget*> groupTabPages_;  // the tab of each group in groupTabs_
    std::vector<QTabWidget*> pageTabs_;    // Pages_1 .. Pages_7, null until built
};
