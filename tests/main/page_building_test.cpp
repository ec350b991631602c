// The main window builds the instruction pages nobody can see yet after its first paint, or at
// once when something opens one first. These tests hold such a window against one that built
// every page with itself: after the same steps, the two must not differ in anything a user or a
// test can see.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "category_buttons.h"
#include "main_window.h"
#include "up_down.h"
#include "window_driver.h"

namespace {

// CPU seconds this process has used so far, in all its threads, in user and kernel mode.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

using Building = TForm1::PageBuilding;

// Where a widget stands in the window: its name, or its class and place among its siblings,
// for it and each of its parents.
QString PathOf(const QWidget* widget, const QWidget* window) {
    QStringList steps;
    for (const QWidget* at = widget; at != nullptr && at != window; at = at->parentWidget()) {
        QString step = at->objectName();
        if (step.isEmpty()) {
            step = QString::fromLatin1(at->metaObject()->className()) + QLatin1Char('#') +
                   QString::number(at->parent()->children().indexOf(const_cast<QWidget*>(at)));
        }
        steps.prepend(step);
    }
    return steps.join(QLatin1Char('/'));
}

// What a widget shows and how: the kind of control, its place and size, whether it is shown,
// its font and colours, how it takes the focus, and the state of the controls the window reads.
QString StateOf(const QWidget* widget) {
    QStringList state{
        QString::fromLatin1(widget->metaObject()->className()),
        QStringLiteral("%1,%2 %3x%4")
            .arg(widget->x())
            .arg(widget->y())
            .arg(widget->width())
            .arg(widget->height()),
        widget->isHidden() ? QStringLiteral("hidden") : QStringLiteral("not hidden"),
        widget->isVisible() ? QStringLiteral("visible") : QStringLiteral("invisible"),
        widget->testAttribute(Qt::WA_WState_ExplicitShowHide) ? QStringLiteral("shown by itself")
                                                              : QString(),
        widget->testAttribute(Qt::WA_WState_Polished) ? QStringLiteral("polished") : QString(),
        widget->font().toString(),
        QString::number(static_cast<int>(widget->focusPolicy())),
        widget->isEnabled() ? QString() : QStringLiteral("disabled"),
    };
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
          QPalette::ButtonText, QPalette::Highlight}) {
        state << widget->palette().color(role).name();
    }
    if (const auto* list = qobject_cast<const CategoryButtons*>(widget)) {
        state << list->categoryColor().name() << QString::number(list->selectedIndex())
              << QString::number(list->buttonCount()) << list->categoryCaption()
              << QString::number(list->isCollapsed());
    } else if (const auto* descriptions = qobject_cast<const QListWidget*>(widget)) {
        state << QString::number(descriptions->currentRow())
              << QString::number(descriptions->count());
    } else if (const auto* tabs = qobject_cast<const QTabWidget*>(widget)) {
        state << QString::number(tabs->currentIndex());
        for (int i = 0; i < tabs->count(); ++i) {
            state << tabs->tabText(i);
        }
    } else if (const auto* memo = qobject_cast<const QPlainTextEdit*>(widget)) {
        state << memo->toPlainText();
    } else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
        state << QString::number(bar->currentIndex());
    }
    return state.join(QLatin1Char('|'));
}

// Every widget of the window in tree order with its state, then the stops of the Tab key in
// their order, then the widget holding the focus.
QStringList Dump(TForm1& window) {
    QCoreApplication::processEvents();
    QStringList lines;
    std::function<void(const QWidget*)> walk = [&](const QWidget* widget) {
        lines << PathOf(widget, &window) + QStringLiteral(" = ") + StateOf(widget);
        for (const QObject* child : widget->children()) {
            if (child->isWidgetType()) {
                walk(static_cast<const QWidget*>(child));
            }
        }
    };
    walk(&window);
    for (QWidget* stop = window.nextInFocusChain(); stop != &window;
         stop = stop->nextInFocusChain()) {
        if ((stop->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            lines << QStringLiteral("Tab stop: ") + PathOf(stop, &window);
        }
    }
    const QWidget* focus = QApplication::focusWidget();
    lines << QStringLiteral("focus: ") +
                 (focus != nullptr ? PathOf(focus, &window) : QStringLiteral("none"));
    return lines;
}

// What the user or the program does to the window before the two are compared.
struct Steps {
    const char* name;
    QByteArray config;  // the settings file the window starts with
    std::function<void(TForm1&)> run;
};

void PressKey(const char* controlName, TForm1& window, Qt::Key key,
              Qt::KeyboardModifiers modifiers = {}) {
    auto* control = window.findChild<QWidget*>(QLatin1String(controlName));
    control->setFocus();
    QTest::keyClick(control, key, modifiers);
}

const Steps kSteps[] = {
    {"nothing", {}, [](TForm1&) {}},
    {"click a hidden group tab",
     {},
     [](TForm1& window) {
         WindowDriver ui(&window);
         ui.clickTab(ui.groupTabs(), 6);
     }},
    {"click a hidden page tab of the showing group",
     {},
     [](TForm1& window) {
         WindowDriver ui(&window);
         ui.clickTab(ui.pageTabs(0), 1);
     }},
    {"Ctrl+Tab from the page on show",
     {},
     [](TForm1& window) { PressKey("Name_11X", window, Qt::Key_Tab, Qt::ControlModifier); }},
    {"arrow key on the group tabs",
     {},
     [](TForm1& window) {
         QTabBar* bar = WindowDriver(&window).groupTabs()->tabBar();
         bar->setFocus();
         QTest::keyClick(bar, Qt::Key_Right);
         QTest::keyClick(bar, Qt::Key_Right);
     }},
    {"a code shown from the log selects a hidden page",
     {},
     [](TForm1& window) { window.showCode(QStringLiteral("C900")); }},  // AND #imm, R0
    {"stored group tab", QByteArray("[Settings]\nTab=5\nTheme=3\n"), [](TForm1&) {}},
    {"theme changed before the pages are built",
     {},
     [](TForm1& window) {
         auto* themes = WindowDriver(&window).find<UpDown>(QStringLiteral("UpDown1"));
         QTest::mouseClick(themes->raiseButton(), Qt::LeftButton);
         QTest::mouseClick(themes->raiseButton(), Qt::LeftButton);
     }},
    {"generate on a page opened first",
     {},
     [](TForm1& window) {
         WindowDriver ui(&window);
         ui.pickInstruction(5, 2, 3);
         ui.generate();
     }},
};

}  // namespace

class PageBuildingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void pagesBuiltLaterMatchPagesBuiltAtOnce_data();
    void pagesBuiltLaterMatchPagesBuiltAtOnce();
    void hiddenPagesWaitForTheFirstPaint();
    void aHiddenTabOpenedFirstIsBuiltAndShownAtOnce();
    void theWindowGoesIdleOnceEveryPageIsBuilt();

private:
    std::unique_ptr<TForm1> openWindow(Building building) const;
    void writeConfig(const QByteArray& content) const;

    std::unique_ptr<QTemporaryDir> config_;
};

void PageBuildingTest::initTestCase() {
    config_ = std::make_unique<QTemporaryDir>();
    QVERIFY(config_->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_->path()));
}

void PageBuildingTest::init() {
    QFile::remove(config_->path() + QStringLiteral("/QARN.conf"));
}

void PageBuildingTest::writeConfig(const QByteArray& content) const {
    QFile file(config_->path() + QStringLiteral("/QARN.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

std::unique_ptr<TForm1> PageBuildingTest::openWindow(Building building) const {
    auto window = std::make_unique<TForm1>(nullptr, building);
    window->show();
    QApplication::setActiveWindow(window.get());
    if (!QTest::qWaitForWindowActive(window.get())) {
        qWarning("the window did not become active");
    }
    return window;
}

void PageBuildingTest::pagesBuiltLaterMatchPagesBuiltAtOnce_data() {
    QTest::addColumn<int>("steps");
    for (int i = 0; i < static_cast<int>(std::size(kSteps)); ++i) {
        QTest::newRow(kSteps[i].name) << i;
    }
}

void PageBuildingTest::pagesBuiltLaterMatchPagesBuiltAtOnce() {
    QFETCH(int, steps);
    const Steps& step = kSteps[steps];
    if (!step.config.isEmpty()) {
        writeConfig(step.config);
    }
    QStringList atOnce;
    {
        const std::unique_ptr<TForm1> window = openWindow(Building::AtOnce);
        step.run(*window);
        atOnce = Dump(*window);
    }
    const std::unique_ptr<TForm1> window = openWindow(Building::AfterFirstPaint);
    step.run(*window);
    window->buildRemainingPages();
    const QStringList later = Dump(*window);

    QCOMPARE(later.size(), atOnce.size());
    for (int i = 0; i < later.size(); ++i) {
        QCOMPARE(later[i], atOnce[i]);
    }
}

void PageBuildingTest::hiddenPagesWaitForTheFirstPaint() {
    // Made, not yet shown: only the page on show exists.
    TForm1 window;
    WindowDriver ui(&window);
    QVERIFY(ui.buttons(0, 0) != nullptr);
    QVERIFY(ui.buttons(0, 1) == nullptr);
    QVERIFY(ui.pageTabs(6) == nullptr);

    // Shown: the others follow the first paint, each in a turn of the event loop of its own.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(ui.buttons(6, 2) != nullptr);
    for (int group = 0; group < 7; ++group) {
        QVERIFY(ui.pageTabs(group) != nullptr);
    }
}

void PageBuildingTest::aHiddenTabOpenedFirstIsBuiltAndShownAtOnce() {
    // Opened before the event loop has had a turn, so before any page could be built after the
    // first paint.
    TForm1 window;
    window.show();
    WindowDriver ui(&window);
    ui.clickTab(ui.groupTabs(), 5);
    CategoryButtons* list = ui.buttons(5, 0);
    QListWidget* descriptions = ui.descriptions(5, 0);
    if (list == nullptr || descriptions == nullptr) {
        QFAIL("the page opened first was not built");
    }
    QVERIFY(list->isVisible());
    QVERIFY(descriptions->isVisible());
    QCOMPARE(list->selectedIndex(), 0);
    QCOMPARE(descriptions->currentRow(), 0);
    QVERIFY(ui.buttons(5, 1) == nullptr);  // its neighbours still wait for their turn
    QVERIFY(ui.pageTabs(6) == nullptr);
}

void PageBuildingTest::theWindowGoesIdleOnceEveryPageIsBuilt() {
    TForm1 window;
    WindowDriver ui(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(ui.buttons(6, 2) != nullptr);

    // Nothing more to do: the event loop waits, and a timer left firing would keep a core busy.
    constexpr int kIdleMs = 3000;
    QEventLoop idle;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &idle, &QEventLoop::quit);
    end.start(kIdleMs);
    QElapsedTimer wall;
    const double cpuBefore = CpuSeconds();
    wall.start();
    idle.exec();
    const double cpuUsed = CpuSeconds() - cpuBefore;
    const double wallUsed = static_cast<double>(wall.elapsed()) / 1000.0;
    qInfo("idle: %.3f CPU seconds in %.3f seconds", cpuUsed, wallUsed);
    QVERIFY2(
        cpuUsed < 0.1 * wallUsed,
        qPrintable(
            QStringLiteral("%1 CPU seconds in %2 seconds of waiting").arg(cpuUsed).arg(wallUsed)));
}

QTEST_MAIN(PageBuildingTest)
#include "page_building_test.moc"
