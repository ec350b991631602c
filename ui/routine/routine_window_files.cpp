// The routine's file: open, save, recent files, a dropped file, the origin remark on the first
// line, changes not saved, and the window's place kept between runs.
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTextBlock>
#include <QUrl>
#include <cstring>

#include "file_outcome_text.h"
#include "file_writer.h"
#include "recent_files.h"
#include "regular_file.h"
#include "routine_assembly.h"
#include "routine_editor.h"
#include "routine_origin.h"
#include "routine_window.h"
#include "routine_window_place.h"
#include "settings_store.h"

namespace {

// Far more than a routine written by hand; a larger file is no source for this window.
constexpr std::size_t kLargestSource = std::size_t{16} << 20;

constexpr QLatin1StringView kSourceFilter{
    "Assembler sources (*.s *.S *.asm *.inc *.src);;All files (*)"};

std::string FileSystemPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString QuotedName(const QString& path) {
    return QStringLiteral("'%1'").arg(QFileInfo(path).fileName());
}

// Why a source could not be read, in a message's words.
QString ReasonNotRead(const FileRead& read) {
    switch (read.status) {
        case FileReadStatus::Missing:
            return QStringLiteral("it does not exist");
        case FileReadStatus::NotRegular:
            return QStringLiteral("it is not a regular file");
        case FileReadStatus::TooLarge:
            return QStringLiteral("it is larger than %1 MiB").arg(kLargestSource >> 20);
        case FileReadStatus::Unreadable:
            return QString::fromLocal8Bit(std::strerror(read.error));
        case FileReadStatus::Read:
            break;
    }
    return {};
}

QString LocalFileOf(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    const QList<QUrl> urls = data->urls();
    return urls.size() == 1 && urls.constFirst().isLocalFile() ? urls.constFirst().toLocalFile()
                                                               : QString();
}

}  // namespace

void RoutineWindow::createFileMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&File"));
    const auto add = [this, menu](const QString& text, const char* name, const QKeySequence& keys) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1StringView(name));
        action->setShortcut(keys);
        addAction(action);
        return action;
    };
    connect(add(QStringLiteral("&Open..."), "OpenAction", QKeySequence::Open), &QAction::triggered,
            this, [this] {
                const QString folder =
                    path_.isEmpty() ? QDir::homePath() : QFileInfo(path_).absolutePath();
                const QString path = QFileDialog::getOpenFileName(
                    this, QStringLiteral("Open routine"), folder, QString(kSourceFilter));
                if (!path.isEmpty()) {
                    openFile(path);
                }
            });
    recentMenu_ = menu->addMenu(QStringLiteral("Open &recent"));
    recentMenu_->setObjectName(QStringLiteral("RecentMenu"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &RoutineWindow::updateRecentMenu);
    menu->addSeparator();
    connect(add(QStringLiteral("&Save"), "SaveAction", QKeySequence::Save), &QAction::triggered,
            this, &RoutineWindow::save);
    connect(add(QStringLiteral("Save &as..."), "SaveAsAction", QKeySequence::SaveAs),
            &QAction::triggered, this, &RoutineWindow::saveAs);
    menu->addSeparator();
    connect(add(QStringLiteral("&Close"), "CloseAction", QKeySequence::Close), &QAction::triggered,
            this, &QWidget::close);
    updateRecentMenu();
}

void RoutineWindow::updateRecentMenu() {
    recentMenu_->clear();
    const std::vector<std::string>& paths = recent_->paths();
    int number = 1;
    for (const std::string& path : paths) {
        const QString file = QFile::decodeName(QByteArray::fromStdString(path));
        // "&1 hook.s  (/home/me/game)": the number picks it from the keyboard.
        const QString text =
            QStringLiteral("%1%2 %3  (%4)")
                .arg(number < 10 ? QStringLiteral("&") : QString())
                .arg(number % 10)
                .arg(QFileInfo(file).fileName().replace(QLatin1Char('&'), QStringLiteral("&&")),
                     QFileInfo(file).absolutePath());
        QAction* action = recentMenu_->addAction(text);
        action->setData(file);
        connect(action, &QAction::triggered, this, [this, file] { openRecent(file); });
        ++number;
    }
    if (paths.empty()) {
        recentMenu_->addAction(QStringLiteral("No routines yet"))->setEnabled(false);
        return;
    }
    recentMenu_->addSeparator();
    connect(recentMenu_->addAction(QStringLiteral("Clear the list")), &QAction::triggered, this,
            [this] { recent_->clear(); });
}

void RoutineWindow::openRecent(const QString& path) {
    if (!QFileInfo::exists(path)) {
        recent_->remove(FileSystemPath(path));
    }
    openFile(path);
}

bool RoutineWindow::openFile(const QString& path) {
    if (!maySaveOrDiscard()) {
        return false;
    }
    const FileRead read = ReadRegularFile(FileSystemPath(path), kLargestSource);
    if (read.status != FileReadStatus::Read) {
        QMessageBox::warning(
            this, QStringLiteral("Routine"),
            QStringLiteral("Cannot open %1: %2.").arg(QuotedName(path), ReasonNotRead(read)));
        return false;
    }
    const SourceFormat format = FormatOf(read.content);
    const std::string text = EditorText(read.content, format);
    takeText(format.Encoding == TextEncoding::Utf8
                 ? QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                 : QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
             QFileInfo(path).absoluteFilePath(), format);
    recent_->add(FileSystemPath(path_));
    status_->setText(QStringLiteral("Opened %1").arg(QuotedName(path_)));
    return true;
}

void RoutineWindow::takeText(const QString& text, const QString& path, const SourceFormat& format) {
    path_ = path;
    format_ = format;
    savedText_ = text;
    originGiven_ = false;
    editor_->setPlainText(text);
    editor_->document()->setModified(false);
    editor_->moveCursor(QTextCursor::Start);
    readOriginRemark();
    if (!originGiven_) {
        origin_ = defaultOrigin_();
        originField_->setText(QStringLiteral("%1").arg(origin_, 8, 16, QLatin1Char('0')).toUpper());
    }
    assembly_->changed();
    updateTitle();
}

bool RoutineWindow::save() {
    return path_.isEmpty() ? saveAs() : saveTo(path_);
}

bool RoutineWindow::saveAs() {
    const QString start =
        path_.isEmpty() ? QDir::home().filePath(QString::fromLatin1(kUntitledName)) : path_;
    QFileDialog dialog(this, QStringLiteral("Save routine as"), start, QString(kSourceFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("s"));
    dialog.selectFile(start);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const QStringList chosen = dialog.selectedFiles();
    return !chosen.isEmpty() && saveTo(chosen.constFirst());
}

bool RoutineWindow::saveTo(const QString& path) {
    writeOriginRemark();
    const QString text = editor_->toPlainText();
    SourceFormat format = format_;
    QByteArray bytes;
    if (format.Encoding == TextEncoding::Latin1) {
        const bool fits =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
        if (!fits) {
            format.Encoding = TextEncoding::Utf8;  // a character Latin-1 cannot hold was typed
        }
    }
    bytes = format.Encoding == TextEncoding::Utf8 ? text.toUtf8() : text.toLatin1();
    const std::string content = FileBytes(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), format);
    const FileOutcome written = WriteWholeFile(FileSystemPath(path), content);
    if (const auto reason = FileOutcomeText(written)) {
        QMessageBox::warning(this, QStringLiteral("Routine"),
                             QStringLiteral("Cannot save %1: %2.")
                                 .arg(QuotedName(path), QString::fromLocal8Bit(reason->c_str())));
        return false;
    }
    path_ = QFileInfo(path).absoluteFilePath();
    format_ = format;
    savedText_ = text;
    editor_->document()->setModified(false);
    recent_->add(FileSystemPath(path_));
    status_->setText(QStringLiteral("Saved %1").arg(QuotedName(path_)));
    assembly_->changed();  // the messages name the file
    updateTitle();
    return true;
}

bool RoutineWindow::maySaveOrDiscard() {
    if (!editor_->document()->isModified()) {
        return true;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Routine"),
                    QStringLiteral("%1 has changes that are not saved.").arg(fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("UnsavedChanges"));
    box.setInformativeText(QStringLiteral("Save them first?"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return save();
        case QMessageBox::Discard:
            editor_->setPlainText(savedText_);
            editor_->document()->setModified(false);
            readOriginRemark();
            return true;
        default:
            return false;
    }
}

void RoutineWindow::readOriginRemark() {
    const QByteArray first = editor_->document()->firstBlock().text().toUtf8();
    const std::optional<std::uint32_t> origin = ReadOriginRemark(
        std::string_view(first.constData(), static_cast<std::size_t>(first.size())));
    if (!origin) {
        return;
    }
    originGiven_ = true;
    if (*origin != origin_) {
        origin_ = *origin;
        originField_->setText(QStringLiteral("%1").arg(origin_, 8, 16, QLatin1Char('0')).toUpper());
        assembly_->changed();
    }
}

void RoutineWindow::writeOriginRemark() {
    const QTextBlock first = editor_->document()->firstBlock();
    const QByteArray line = first.text().toUtf8();
    const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
    if (ReadOriginRemark(text) == origin_) {
        return;
    }
    const QString remark = QString::fromStdString(OriginRemark(origin_));
    QTextCursor cursor(first);
    cursor.beginEditBlock();
    if (IsOriginRemark(text)) {
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(remark);
    } else {
        cursor.insertText(remark + QLatin1Char('\n'));
    }
    cursor.endEditBlock();
}

void RoutineWindow::setOrigin(std::uint32_t origin) {
    originField_->setText(QStringLiteral("%1").arg(origin, 8, 16, QLatin1Char('0')).toUpper());
    originEdited();
    writeOriginRemark();
}

void RoutineWindow::closeEvent(QCloseEvent* event) {
    if (!maySaveOrDiscard()) {
        event->ignore();
        return;
    }
    savePlace();
    event->accept();
}

void RoutineWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFileOf(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void RoutineWindow::dropEvent(QDropEvent* event) {
    const QString path = LocalFileOf(event->mimeData());
    if (!path.isEmpty()) {
        event->acceptProposedAction();
        openFile(path);
    }
}

void RoutineWindow::takeStoredPlace() {
    const std::optional<WindowPlace> place = ReadWindowPlace(*settings_);
    if (!place) {
        return;
    }
    resize(place->frame.size());
    // A place on no screen (one that is gone) is left to the window manager.
    const QPoint centre = place->frame.topLeft() + QPoint(place->frame.width() / 2, 20);
    if (QGuiApplication::screenAt(centre) != nullptr) {
        move(place->frame.topLeft());
    }
    placeTaken_ = !place->maximized;
}

void RoutineWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!placeTaken_) {
        placeTaken_ = true;
        if (const std::optional<WindowPlace> place = ReadWindowPlace(*settings_);
            place && place->maximized) {
            setWindowState(windowState() | Qt::WindowMaximized);
        }
    }
}

void RoutineWindow::savePlace() {
    WindowPlace place;
    place.maximized = isMaximized();
    if (!place.maximized && !isFullScreen()) {
        place.frame = QRect(pos(), size());
    }
    WriteWindowPlace(*settings_, place);
    settings_->Save();
}
