// Closing the main window saves the theme and the group: what the save may change in the
// user's config folder, and what it must leave alone, through the real window.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "file_call_recorder.h"
#include "main_window.h"
#include "settings_test_files.h"
#include "up_down.h"
#include "window_driver.h"

// Runs the real main window against a config folder made fresh for each test, then compares that
// folder with what it held before. A test first puts files into the folder, then calls
// openPickAndClose, which constructs the window, changes theme and group through mouse clicks, and
// closes it. What is left is judged by entry names and kinds, file bytes, warnings or recorded
// file calls. The files have to be in place before openPickAndClose. The window stays in window_
// after closing, so a test can show and close it again, until cleanup destroys it.
class SettingsCloseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closingChangesOnlyTheTwoValues_data();
    void closingChangesOnlyTheTwoValues();
    void closingLeavesAnUnreadableFileAlone_data();
    void closingLeavesAnUnreadableFileAlone();
    void closingRemovesOnlyOurOwnLeftovers();
    void closingFlushesTheFileBeforeItTakesTheName();
    void closingReplacesNothingPutThereMeanwhile_data();
    void closingReplacesNothingPutThereMeanwhile();

private:
    QString configFile() const { return config_->filePath(QStringLiteral("QARN.conf")); }
    // Opens the main window, picks theme 5 and the seventh group, and closes it.
    void openPickAndClose();

    std::unique_ptr<QTemporaryDir> config_;
    // A second folder outside the config folder, for files that a close must not reach, such as
    // the target of a link.
    std::unique_ptr<QTemporaryDir> other_;
    std::unique_ptr<TForm1> window_;
};

void SettingsCloseTest::initTestCase() {
    // The whole program as a user whom files' modes bind, even when the tests run as root.
    GiveUpFileOverrides();
}

// Assigning new folders deletes those of the previous test, so no file carries over. The variable
// is set here, before a test constructs its window.
void SettingsCloseTest::init() {
    config_ = std::make_unique<QTemporaryDir>();
    other_ = std::make_unique<QTemporaryDir>();
    QVERIFY(config_->isValid() && other_->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_->path()));
}

void SettingsCloseTest::cleanup() {
    // The window goes first, while its config folder still exists. The undo then runs after every
    // test, including those that made nothing unreadable.
    window_.reset();
    UndoUnreadableFile(config_->path());
}

void SettingsCloseTest::openPickAndClose() {
    window_ = std::make_unique<TForm1>();
    window_->show();
    QApplication::setActiveWindow(window_.get());
    // A check that fails in this helper marks the test as failed but returns only from the helper,
    // so the calling test goes on.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    const WindowDriver ui(window_.get());
    auto* themes = ui.find<UpDown>(QStringLiteral("UpDown1"));
    // The loop only raises: a window that starts at theme 1 is clicked up to 5, while one that
    // starts above 5 would keep its theme.
    while (themes->position() < 5) {
        QTest::mouseClick(themes->raiseButton(), Qt::LeftButton);
    }
    // Tabs count from zero, so 6 is the seventh group and is saved as Tab=6.
    ui.clickTab(ui.groupTabs(), 6);
    QVERIFY(window_->close());
}

void SettingsCloseTest::closingChangesOnlyTheTwoValues_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    for (const SavedFileCase& saved : SavedFileCases()) {
        QTest::newRow(saved.name) << saved.before << saved.after;
    }
}

void SettingsCloseTest::closingChangesOnlyTheTwoValues() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    QVERIFY(WriteFile(configFile(), before));
    openPickAndClose();
    QCOMPARE(ReadFile(configFile()), after);
    // The exact list also proves that the save left no second file beside the settings.
    QCOMPARE(KindsIn(config_->path()), QStringList{"QARN.conf f"});
}

void SettingsCloseTest::closingLeavesAnUnreadableFileAlone_data() {
    QTest::addColumn<QByteArray>("setup");
    for (const UnreadableFileCase& unreadable : UnreadableFileCases()) {
        QTest::newRow(unreadable.name) << QByteArray(unreadable.setup);
    }
}

void SettingsCloseTest::closingLeavesAnUnreadableFileAlone() {
    QFETCH(QByteArray, setup);

    QVERIFY(MakeUnreadableFile(setup.constData(), config_->path(), other_->path()));
    // Taken after the setup and before the window exists, so these describe the folders exactly as
    // the window finds them.
    const QStringList kinds = KindsIn(config_->path());
    const QMap<QString, QByteArray> contents = ContentsIn(config_->path());
    const QMap<QString, QByteArray> otherContents = ContentsIn(other_->path());

    // Counting starts before the window opens, so the single warning expected below covers opening
    // and both closes.
    const WarningCounter warnings;
    openPickAndClose();
    // A close that is asked for again says nothing new.
    window_->show();
    QVERIFY(window_->close());

    QCOMPARE(KindsIn(config_->path()), kinds);
    QCOMPARE(ContentsIn(config_->path()), contents);
    QCOMPARE(ContentsIn(other_->path()), otherContents);
    const QStringList said = warnings.messages();
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.front().contains(configFile()), qPrintable(said.front()));
}

void SettingsCloseTest::closingRemovesOnlyOurOwnLeftovers() {
    const bool root = geteuid() == 0;
    const std::vector<LeftoverCase> leftovers = LeftoverCases();
    for (const LeftoverCase& leftover : leftovers) {
        // Leftovers belonging to other users are made only as root. The loop after the close needs
        // the same condition, or it would judge files that were never made.
        if (!leftover.otherUsers || root) {
            QVERIFY2(MakeLeftover(config_->path(), leftover), qPrintable(leftover.name));
        }
    }

    openPickAndClose();

    for (const LeftoverCase& leftover : leftovers) {
        if (!leftover.otherUsers || root) {
            QVERIFY2(QFileInfo::exists(config_->filePath(leftover.name)) == !leftover.removed,
                     qPrintable(leftover.name));
        }
    }
}

void SettingsCloseTest::closingFlushesTheFileBeforeItTakesTheName() {
    QVERIFY(WriteFile(configFile(), "[Settings]\nTheme=1\nTab=2\n"));
    const FileCallRecording recording;
    openPickAndClose();
    // Requiring exactly one rename also keeps the next check from passing with nothing to look at.
    QCOMPARE(recording.renames(), 1);
    QVERIFY(recording.everyRenamedFileWasFlushedFirst());
    QCOMPARE(ReadFile(configFile()), QByteArray("[Settings]\nTheme=5\nTab=6\n"));
}

void SettingsCloseTest::closingReplacesNothingPutThereMeanwhile_data() {
    QTest::addColumn<QString>("put");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to a file elsewhere") << "link";
    QTest::newRow("another regular file") << "file";
}

void SettingsCloseTest::closingReplacesNothingPutThereMeanwhile() {
    QFETCH(QString, put);

    QVERIFY(WriteFile(configFile(), "[Settings]\nTheme=1\nTab=2\n"));
    const QString elsewhere = other_->filePath(QStringLiteral("elsewhere.conf"));
    // These values differ from both the starting 1 and 2 and the picked 5 and 6, so the bytes show
    // whose file survived.
    const QByteArray theirs("[Settings]\nTheme=4\nTab=4\n; theirs\n");
    QVERIFY(WriteFile(elsewhere, theirs));
    const QString file = configFile();
    // Handed to the recorder to run during the save. It removes the settings file first, because a
    // folder or link cannot be made under a name in use. It captures by reference, so the locals
    // above must outlive the recorder.
    const auto putThere = [&](const std::string&) {
        QFile::remove(file);
        if (put == QStringLiteral("folder")) {
            QDir().mkdir(file);
        } else if (put == QStringLiteral("link")) {
            MakeLink(elsewhere, file);
        } else {
            WriteFile(file, theirs);
        }
    };
    {
        // The inner scope ends the recording before the folder is examined.
        const WarningCounter warnings;
        const FileCallRecording recording(putThere);
        openPickAndClose();
        // The new file may have taken the name for a moment, and given it back.
        QCOMPARE(warnings.count(), 1);
    }
    QCOMPARE(KindsIn(config_->path()).size(), 1);
    if (put == QStringLiteral("file")) {
        QCOMPARE(ReadFile(file), theirs);
    }
    // For the link case, this shows that the save did not write through the link.
    QCOMPARE(ReadFile(elsewhere), theirs);
}

QTEST_MAIN(SettingsCloseTest)
#include "settings_close_test.moc"
