#include "routine_window.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWindow>

#include "find_bar.h"
#include "fixed_size_window.h"
#include "listing_pane.h"
#include "listing_pane_accessible.h"
#include "problems_list.h"
#include "qt_text.h"
#include "recent_files.h"
#include "routine_assembly.h"
#include "routine_editor.h"
#include "routine_origin.h"
#include "routine_output.h"
#include "settings_store.h"

namespace {

constexpr std::uint32_t kFallbackOrigin = 0x06004000;
constexpr QSize kStartSize{1100, 680};

QString OriginText(std::uint32_t origin) {
    return QStringLiteral("%1").arg(origin, 8, 16, QLatin1Char('0')).toUpper();
}

std::size_t WrittenBytes(const AssembledRoutine& routine) {
    std::size_t count = 0;
    for (const RoutinePiece& piece : routine.Pieces) {
        count += piece.End - piece.Begin;
    }
    return count;
}

}  // namespace

RoutineWindow::RoutineWindow(QWidget* mainWindow) : QMainWindow(mainWindow, Qt::Window) {
    setObjectName(QStringLiteral("RoutineWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    ListingPaneAccessible::installFactory();
    if (OnWaylandPlatform()) {
        // As the log window: a window of its own there, so that the compositor never gives the
        // main window's keyboard to it for good.
        create();
        windowHandle()->setTransientParent(nullptr);
    }
    defaultOrigin_ = [] { return kFallbackOrigin; };
    origin_ = kFallbackOrigin;
    colors_ = SyntaxColorsFor(ColorScheme::Desert);

    settings_ = std::make_unique<SettingsStore>();
    recent_ = std::make_unique<RecentFiles>();
    createOriginField();
    createEditorAndListing();
    createFileMenu();
    createEditMenu();
    createSendMenu();
    createStatusBar();
    setAcceptDrops(true);
    resize(kStartSize);
    takeStoredPlace();

    assembly_ = new RoutineAssembly(
        [this] {
            return RoutineAssembly::Source{ToStdString(fileName()),
                                           ToStdString(editor_->toPlainText()), origin()};
        },
        this);
    connect(assembly_, &RoutineAssembly::built, this, &RoutineWindow::showBuild);
    connect(assembly_, &RoutineAssembly::pauseEnded, this, &RoutineWindow::typingPaused);
    connect(assembly_, &RoutineAssembly::outdated, listing_, [this] { listing_->setStale(true); });
    connect(editor_->document(), &QTextDocument::contentsChanged, assembly_,
            &RoutineAssembly::changed);
    connect(editor_->document(), &QTextDocument::modificationChanged, this,
            &QWidget::setWindowModified);
    connect(editor_->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int) {
                if (position <= editor_->document()->firstBlock().length()) {
                    readOriginRemark();
                }
            });
    connect(editor_, &RoutineEditor::fileDropped, this, &RoutineWindow::openFile);
    connect(originField_, &QLineEdit::editingFinished, this, [this] {
        if (originGiven_) {
            writeOriginRemark();
        }
    });
    assembly_->current();
    updateTitle();
}

RoutineWindow::~RoutineWindow() {
    // The controls go before this window stops being one: what they say on the way out (the
    // origin field losing the focus, the editor its text) is no business of this window's, nor
    // of the listing's, which follows the editor.
    for (QObject* speaker : std::initializer_list<QObject*>{
             originField_, editor_, editor_->document(), editor_->verticalScrollBar(), assembly_}) {
        speaker->disconnect(this);
        speaker->disconnect(listing_);
    }
}

void RoutineWindow::createOriginField() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 0);
    auto* originRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Origin (hex):"), central);
    originField_ = new QLineEdit(central);
    originField_->setObjectName(QStringLiteral("Origin"));
    originField_->setAccessibleName(QStringLiteral("Origin"));
    originField_->setAccessibleDescription(
        QStringLiteral("The address the routine's first byte stands at, in hex"));
    originField_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(0[xX])?[0-9A-Fa-f]{0,8}")), originField_));
    originField_->setText(OriginText(origin_));
    originField_->setMaximumWidth(
        originField_->fontMetrics().horizontalAdvance(QStringLiteral("0x00000000")) + 24);
    label->setBuddy(originField_);
    originRow->addWidget(label);
    originRow->addWidget(originField_);
    originRow->addStretch(1);
    layout->addLayout(originRow);
    connect(originField_, &QLineEdit::textEdited, this, &RoutineWindow::originEdited);
    setCentralWidget(central);
}

void RoutineWindow::createEditorAndListing() {
    QWidget* central = centralWidget();
    rows_ = new QSplitter(Qt::Vertical, central);
    rows_->setChildrenCollapsible(false);
    auto* top = new QWidget(rows_);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    sides_ = new QSplitter(Qt::Horizontal, top);
    sides_->setChildrenCollapsible(false);
    editor_ = new RoutineEditor(sides_);
    listing_ = new ListingPane(editor_, sides_);
    sides_->addWidget(editor_);
    sides_->addWidget(listing_);
    sides_->setStretchFactor(0, 1);
    sides_->setStretchFactor(1, 1);
    findBar_ = new FindBar(editor_, top);
    topLayout->addWidget(sides_, 1);
    topLayout->addWidget(findBar_);
    problems_ = new ProblemsList(rows_);
    rows_->addWidget(top);
    rows_->addWidget(problems_);
    rows_->setStretchFactor(0, 4);
    rows_->setStretchFactor(1, 1);
    static_cast<QVBoxLayout*>(central->layout())->addWidget(rows_, 1);
    connect(problems_, &ProblemsList::lineChosen, editor_, &RoutineEditor::goToLine);
    setTabOrder(originField_, editor_);
    setTabOrder(editor_, listing_);
    setTabOrder(listing_, problems_);
}

void RoutineWindow::createEditMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Edit"));
    const auto add = [menu](const QString& text, const char* name, const QKeySequence& keys) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1StringView(name));
        action->setShortcut(keys);
        return action;
    };
    // The editing keys belong to the editor: elsewhere (the listing's Ctrl+C) they do what
    // that control does.
    const auto forEditor = [this](QAction* action) {
        action->setShortcutContext(Qt::WidgetShortcut);
        editor_->addAction(action);
        return action;
    };
    QAction* undo = forEditor(add(QStringLiteral("&Undo"), "UndoAction", QKeySequence::Undo));
    QAction* redo = forEditor(add(QStringLiteral("&Redo"), "RedoAction", QKeySequence::Redo));
    menu->addSeparator();
    QAction* cut = forEditor(add(QStringLiteral("Cu&t"), "CutAction", QKeySequence::Cut));
    QAction* copy = forEditor(add(QStringLiteral("&Copy"), "CopyAction", QKeySequence::Copy));
    QAction* paste = forEditor(add(QStringLiteral("&Paste"), "PasteAction", QKeySequence::Paste));
    QAction* all =
        forEditor(add(QStringLiteral("Select &all"), "SelectAllAction", QKeySequence::SelectAll));
    menu->addSeparator();
    insertAction_ = add(QStringLiteral("&Insert into routine"), "InsertIntoRoutineAction",
                        QKeySequence(Qt::CTRL | Qt::Key_I));
    insertAction_->setEnabled(false);
    connect(insertAction_, &QAction::triggered, this, [this] {
        const QString line = generatedLine_ ? generatedLine_() : QString();
        if (line.isEmpty()) {
            status_->setText(
                QStringLiteral("Generate a code in the main window first: its "
                               "command line is what goes in"));
            return;
        }
        insertLine(line);
    });
    menu->addSeparator();
    QAction* find = add(QStringLiteral("&Find..."), "FindAction", QKeySequence::Find);
    QAction* next = add(QStringLiteral("Find &next"), "FindNextAction", QKeySequence::FindNext);
    QAction* previous =
        add(QStringLiteral("Find pre&vious"), "FindPreviousAction", QKeySequence::FindPrevious);
    undo->setEnabled(false);
    redo->setEnabled(false);
    cut->setEnabled(false);
    copy->setEnabled(false);
    connect(undo, &QAction::triggered, editor_, &QPlainTextEdit::undo);
    connect(redo, &QAction::triggered, editor_, &QPlainTextEdit::redo);
    connect(cut, &QAction::triggered, editor_, &QPlainTextEdit::cut);
    connect(copy, &QAction::triggered, editor_, &QPlainTextEdit::copy);
    connect(paste, &QAction::triggered, editor_, &QPlainTextEdit::paste);
    connect(all, &QAction::triggered, editor_, &QPlainTextEdit::selectAll);
    connect(editor_, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(editor_, &QPlainTextEdit::redoAvailable, redo, &QAction::setEnabled);
    connect(editor_, &QPlainTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(editor_, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);
    connect(find, &QAction::triggered, findBar_, &FindBar::open);
    connect(next, &QAction::triggered, this, [this] {
        if (findBar_->input()->text().isEmpty()) {
            findBar_->open();
        } else {
            findBar_->findNext();
        }
    });
    connect(previous, &QAction::triggered, this, [this] {
        if (findBar_->input()->text().isEmpty()) {
            findBar_->open();
        } else {
            findBar_->findPrevious();
        }
    });
}

void RoutineWindow::createStatusBar() {
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("RoutineStatus"));
    statusBar()->addWidget(status_, 1);
}

void RoutineWindow::setDefaultOrigin(std::function<std::uint32_t()> origin) {
    defaultOrigin_ = std::move(origin);
    if (!originGiven_) {
        origin_ = defaultOrigin_();
        originField_->setText(OriginText(origin_));
        assembly_->changed();
    }
}

std::uint32_t RoutineWindow::origin() const {
    return origin_;
}

void RoutineWindow::originEdited() {
    const std::optional<std::uint32_t> read = ReadOriginField(ToStdString(originField_->text()));
    if (!read) {
        if (!originField_->text().isEmpty()) {
            status_->setText(QStringLiteral(
                "The origin is an address in hex, and even: instructions stand at even "
                "addresses"));
        }
        return;
    }
    if (*read == origin_) {
        return;
    }
    origin_ = *read;
    originGiven_ = true;
    assembly_->changed();
}

void RoutineWindow::setGeneratedLine(std::function<QString()> line) {
    generatedLine_ = std::move(line);
    insertAction_->setEnabled(static_cast<bool>(generatedLine_));
}

void RoutineWindow::insertLine(const QString& line) {
    QTextCursor cursor = editor_->textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const bool lineStart = cursor.positionInBlock() == 0;
    cursor.insertText((lineStart ? QStringLiteral("\t") : QString()) + line.trimmed() +
                      QLatin1Char('\n'));
    cursor.endEditBlock();
    editor_->setTextCursor(cursor);
    editor_->ensureCursorVisible();
    status_->setText(QStringLiteral("Inserted %1").arg(line.trimmed()));
}

void RoutineWindow::setColorScheme(ColorScheme scheme) {
    colors_ = SyntaxColorsFor(scheme);
    editor_->setColors(colors_);
    listing_->update();
}

QString RoutineWindow::fileName() const {
    return path_.isEmpty() ? QString::fromLatin1(kUntitledName) : QFileInfo(path_).fileName();
}

std::shared_ptr<const RoutineBuild> RoutineWindow::currentBuild() {
    return assembly_->current();
}

std::shared_ptr<const RoutineBuild> RoutineWindow::shownBuild() const {
    return assembly_->latest();
}

bool RoutineWindow::listingUpToDate() const {
    return assembly_->upToDate();
}

void RoutineWindow::showBuild(const std::shared_ptr<const RoutineBuild>& build) {
    listing_->setBuild(build);
    problems_->setProblems(build->Problems);
    std::vector<int> lines;
    for (const RoutineProblem& problem : build->Problems) {
        if (problem.Line != 0) {
            lines.push_back(static_cast<int>(problem.Line));
        }
    }
    editor_->setProblemLines(std::move(lines));
    updateSendActions(*build);
    if (build->Clean()) {
        const std::size_t bytes = WrittenBytes(build->Routine);
        const std::size_t pieces = build->Routine.Pieces.size();
        status_->setText(
            QStringLiteral("Assembles cleanly: %1 %2 from %3%4")
                .arg(QString::number(bytes),
                     bytes == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"),
                     ToQString(AddressText(build->Origin)),
                     pieces > 1 ? QStringLiteral(", in %1 pieces").arg(pieces) : QString()));
    } else {
        status_->setText(ProblemCountText(build->Problems.size()));
    }
    updateTitle();
    emit listingShown();
}

void RoutineWindow::updateTitle() {
    const std::shared_ptr<const RoutineBuild> build = assembly_->latest();
    QString state;
    if (build) {
        state = build->Clean() ? QStringLiteral("assembles cleanly")
                               : ProblemCountText(build->Problems.size());
    }
    setWindowTitle(
        QStringLiteral("%1[*] - Routine%2")
            .arg(fileName(), state.isEmpty() ? QString() : QStringLiteral(" - ") + state));
}
