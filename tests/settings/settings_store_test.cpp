/*
 * Drives a SettingsStore against a real QARN.conf and checks the bytes, modes, inodes and folder
 * entries that a save leaves behind. init() makes fresh folders for every test and points the XDG
 * variables at them, so a store has to be created after those are set. The usual path is to write
 * a file, open a store, set Theme and Tab, call Save() and read the file back without the store.
 * Steps that could hang, or that need a user without root's powers, run OpenReadWriteAndSave() in
 * a child process and compare the text it returns. The last tests interrupt a save by killing it
 * or by changing the file while it is being flushed.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

#include "child_process.h"
#include "file_call_recorder.h"
#include "file_writer.h"
#include "settings_store.h"
#include "settings_test_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <ctime>
#include <random>

// The store against real config files, each test in a config folder of its own.
class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and before every row of a test's data, so rows do not see each
    // other's files.
    void init();

    void roundTripsThroughConfigFile_data();
    void roundTripsThroughConfigFile();
    void laterWriteReplacesAnyStoredValue();
    void nothingReachesTheDiskBeforeSave();
    void savingOneValueKeepsTheOthers();
    void saveChangesOnlyItsTwoValues_data();
    void saveChangesOnlyItsTwoValues();
    void readsStoredText_data();
    void readsStoredText();
    void damagedFileGivesDefaultsAndKeepsItsBytes_data();
    void damagedFileGivesDefaultsAndKeepsItsBytes();
    void lineSwallowedByAnUnclosedQuoteIsLeftAlone_data();
    void lineSwallowedByAnUnclosedQuoteIsLeftAlone();
    void writeCreatesMissingFolder();
    void newFileGetsTheModeOfAnyNewFile();
    void saveThatChangesNothingWritesNothing();
    void writeToBlockedFolderFails_data();
    void writeToBlockedFolderFails();
    void hostileFolderNeitherHangsNorHarms_data();
    void hostileFolderNeitherHangsNorHarms();
    void linkedFileIsWrittenThroughAndStaysALink();
    void savingKeepsTheFileMode_data();
    void savingKeepsTheFileMode();
    void readOnlyFolderWithWritableFileIsRewrittenInPlace_data();
    void readOnlyFolderWithWritableFileIsRewrittenInPlace();
    void killedSaveLeavesOldOrNewValuesWhole();
    void saveCutShortInPlaceIsPutBackAtStart();
    void savingRemovesOnlyOurOwnLeftovers_data();
    void savingRemovesOnlyOurOwnLeftovers();
    void savedFileIsFlushedBeforeItTakesTheName();
    void somethingPutAtTheNameMeanwhileIsNotReplaced_data();
    void somethingPutAtTheNameMeanwhileIsNotReplaced();

private:
    // None of the texts in readsStoredText_data() stands for 42, so this value coming back means
    // that the default was used and not a number from the file.
    static constexpr int kDefault = 42;

    QString configPath(const QString& name = QStringLiteral("QARN.conf")) const {
        return configDir_->filePath(name);
    }
    // Used for its effect only: it returns nothing, and a failed write is reported inside it.
    void writeConfig(const QByteArray& content) const;
    QByteArray readConfig() const;
    QStringList sortedConfigLines() const;
    QStringList folderEntries() const;

    // Held by pointer so that init() can put new folders in place; the old ones are deleted with
    // their content at that moment.
    std::unique_ptr<QTemporaryDir> configDir_;
    // Stands for places outside the config folder, mainly the targets of links, so that tests can
    // show nothing there was touched.
    std::unique_ptr<QTemporaryDir> otherDir_;
    std::unique_ptr<QTemporaryDir> stateDir_;
};

namespace {

// A file the parsers of Qt read afresh: QSettings keeps what it parsed per path for the whole
// process, so each check parses a copy under a new name.
QSettings::Status ParseWithQt(const QString& path, QVariant& theme, QVariant& tab) {
    // The process number keeps two test programs apart and the counter two calls, so no path is
    // parsed twice under the same name.
    static int copies = 0;
    const QString copy = QDir::temp().filePath(
        QStringLiteral("korvane-settings-copy-%1-%2.conf").arg(getpid()).arg(++copies));
    // QFile::copy() never overwrites, so a file left by an earlier process with the same number
    // has to go first.
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) {
        return QSettings::AccessError;
    }
    // Declared before the QSettings object, so it runs after that object is gone and the copy is
    // removed last.
    const auto remove = qScopeGuard([&copy] { QFile::remove(copy); });
    QSettings parsed(copy, QSettings::IniFormat);
    // Asks for all keys first, so that the status returned at the end speaks for more than the two
    // values read below.
    parsed.allKeys();
    theme = parsed.value(QStringLiteral("Settings/Theme"));
    tab = parsed.value(QStringLiteral("Settings/Tab"));
    return parsed.status();
}

// Opens the store as the program does, reads both values, sets new ones and saves them, twice
// (as a close that is cancelled and asked for again does); the outcome as "theme tab saved" or
// "theme tab kept", and how many times it said something on standard error.
std::string OpenReadWriteAndSave(int newTheme, int newTab) {
    // Made before the store, so that messages given while the store opens are counted as well.
    const WarningCounter warnings;
    SettingsStore store;
    // The default of -1 marks a value that could not be read, which the outcome then shows.
    const int theme = store.ReadSettingInt(kSettingsSection, kThemeValue, -1);
    const int tab = store.ReadSettingInt(kSettingsSection, kTabValue, -1);
    store.WriteSettingInt(kSettingsSection, kThemeValue, newTheme);
    store.WriteSettingInt(kSettingsSection, kTabValue, newTab);
    const bool saved = store.Save();
    // Saving again must end as the first time did; otherwise " once" is added to the outcome and a
    // comparison with the expected text fails.
    const bool savedAgain = store.Save();
    // Stored values 3 and 4 and two good saves give "3 4 saved". Nothing readable, two refused
    // saves and one message give "-1 -1 kept, said so 1x".
    std::string outcome = std::to_string(theme) + " " + std::to_string(tab) + " " +
                          (saved ? "saved" : "kept") + (savedAgain == saved ? "" : " once");
    if (warnings.count() > 0) {
        outcome += ", said so " + std::to_string(warnings.count()) + "x";
    }
    return outcome;
}

// A listening socket bound at path; it stays open for the test's duration.
int MakeSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its ending NUL as well, so a name that fills sun_path exactly is
    // refused. The NUL itself comes from the address being zeroed.
    if (static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) {
        return -1;
    }
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // bind() is what creates the socket's entry in the folder. The caller gets -1 if any of the
    // steps fails, and otherwise owns the descriptor.
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 1) != 0) {
        return -1;
    }
    return fd;
}

// A character device the test owns: the null device's numbers, made in the test's folder as
// root. Elsewhere a link to /dev/null stands in, which a user cannot replace.
bool MakeDeviceLink(const QString& folder, const QString& path) {
    QString device = QStringLiteral("/dev/null");
    if (geteuid() == 0) {
        device = folder + QStringLiteral("/device");
        // Even root can be refused a device node, for example in a container. The false then fails
        // the caller's check before the store is run.
        if (mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            return false;
        }
    }
    return MakeLink(device, path);
}

}  // namespace

void SettingsStoreTest::init() {
    // Replacing the pointers removes the folders of the test before, together with whatever it
    // left in them.
    configDir_ = std::make_unique<QTemporaryDir>();
    otherDir_ = std::make_unique<QTemporaryDir>();
    stateDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(configDir_->isValid() && otherDir_->isValid() && stateDir_->isValid());
    // Set again for every test, which also undoes the changes some tests make to this variable.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir_->path()));
    // Where a save in place keeps its undo journal.
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateDir_->path()));
}

// QVERIFY returns from the function it stands in without a value, so the helper has to be void.
void SettingsStoreTest::writeConfig(const QByteArray& content) const {
    QVERIFY(WriteFile(configPath(), content));
}

// A file that is missing or cannot be opened gives the same empty array as an empty file. Tests
// that take rights away give them back before they read.
QByteArray SettingsStoreTest::readConfig() const {
    QFile file(configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorted, so that a check does not depend on which of the two values is written first. Capital
// letters come before the bracket in ASCII, which is why the section line stands last in the
// expected lists.
QStringList SettingsStoreTest::sortedConfigLines() const {
    QStringList lines = QString::fromUtf8(readConfig()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// Hidden and System are needed to see names that begin with a dot, FIFOs, sockets and dangling
// links. Without them a leftover or a special file could go unnoticed.
QStringList SettingsStoreTest::folderEntries() const {
    return QDir(configDir_->path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void SettingsStoreTest::roundTripsThroughConfigFile_data() {
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("theme 3, tab 4") << 3 << 4 << QStringList{"Tab=4", "Theme=3", "[Settings]"};
    QTest::newRow("zeros") << 0 << 0 << QStringList{"Tab=0", "Theme=0", "[Settings]"};
    // The smallest int has no positive counterpart, so a writer or reader that handled sign and
    // digits apart would fail on it.
    QTest::newRow("negative") << -1 << std::numeric_limits<int>::min()
                              << QStringList{"Tab=-2147483648", "Theme=-1", "[Settings]"};
    QTest::newRow("largest") << std::numeric_limits<int>::max() << 10
                             << QStringList{"Tab=10", "Theme=2147483647", "[Settings]"};
}

void SettingsStoreTest::roundTripsThroughConfigFile() {
    QFETCH(int, theme);
    QFETCH(int, tab);
    QFETCH(QStringList, lines);

    {
        // The block ends the first store before the file is examined, so the checks see what
        // Save() wrote and a second store starts from the file alone.
        SettingsStore store;
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), kDefault);
        // Asks with another default than the line above, so a store that always answered with one
        // fixed number would be caught.
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kTabValue, 0), 0);
        store.WriteSettingInt(kSettingsSection, kThemeValue, theme);
        store.WriteSettingInt(kSettingsSection, kTabValue, tab);
        QVERIFY(store.Save());
    }

    // The file is replaced in one step: no temporary or lock file is left beside it.
    QCOMPARE(folderEntries(), QStringList{"QARN.conf"});
    QCOMPARE(sortedConfigLines(), lines);
    // Qt's own reader, which wrote the files of earlier versions, reads ours the same.
    QVariant storedTheme;
    QVariant storedTab;
    // Qt reads plain ini values as text, so the numbers are compared as strings.
    QCOMPARE(ParseWithQt(configPath(), storedTheme, storedTab), QSettings::NoError);
    QCOMPARE(storedTheme, QVariant(QString::number(theme)));
    QCOMPARE(storedTab, QVariant(QString::number(tab)));

    const SettingsStore reopened;
    QCOMPARE(reopened.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), theme);
    QCOMPARE(reopened.ReadSettingInt(kSettingsSection, kTabValue, kDefault), tab);
}

void SettingsStoreTest::laterWriteReplacesAnyStoredValue() {
    // A typed value and a list, neither of which reads as a number. Both have to be replaced as a
    // whole: a save that swapped only the first item would leave "Tab=6, 2".
    writeConfig("[Settings]\nTheme=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x3)\nTab=1, 2\n");
    SettingsStore store;
    // A close that is asked for, cancelled and asked for again saves twice; the last one stays.
    store.WriteSettingInt(kSettingsSection, kThemeValue, 1);
    store.WriteSettingInt(kSettingsSection, kTabValue, 1);
    QVERIFY(store.Save());
    store.WriteSettingInt(kSettingsSection, kThemeValue, 5);
    store.WriteSettingInt(kSettingsSection, kTabValue, 6);
    QVERIFY(store.Save());

    QCOMPARE(sortedConfigLines(), (QStringList{"Tab=6", "Theme=5", "[Settings]"}));
}

void SettingsStoreTest::nothingReachesTheDiskBeforeSave() {
    const QByteArray stored("[Settings]\nTheme=1\nTab=2\n");
    writeConfig(stored);
    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
    QCOMPARE(readConfig(), stored);
    store.WriteSettingInt(kSettingsSection, kTabValue, 4);
    QCOMPARE(readConfig(), stored);
    // The store already answers with the new value while the file still holds the old one, so
    // unsaved values take precedence when reading.
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), 3);

    QVERIFY(store.Save());
    QCOMPARE(sortedConfigLines(), (QStringList{"Tab=4", "Theme=3", "[Settings]"}));
}

void SettingsStoreTest::savingOneValueKeepsTheOthers() {
    // Theme is hexadecimal and was not set, so it has to stay $1F. A store that wrote every value
    // it knows would turn it into 31.
    writeConfig("[Settings]\nTheme=$1F\nTab=4\nOdd=abc\n[Other]\nX=\"7\"\n");
    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kTabValue, 1);
    QVERIFY(store.Save());
    // The value set changes; every other byte stays as it was.
    QCOMPARE(readConfig(), QByteArray("[Settings]\nTheme=$1F\nTab=1\nOdd=abc\n[Other]\nX=\"7\"\n"));
}

void SettingsStoreTest::saveChangesOnlyItsTwoValues_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // The cases come from the shared test files; each is the text before the save and the exact
    // text expected after it.
    for (const SavedFileCase& saved : SavedFileCases()) {
        QTest::newRow(saved.name) << saved.before << saved.after;
    }
}

void SettingsStoreTest::saveChangesOnlyItsTwoValues() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    writeConfig(before);
    // Sets Theme to 5 and Tab to 6, the values that the expected texts contain. The child process
    // turns a hang into a failure.
    const ChildOutcome run = RunInChildProcess([] { return OpenReadWriteAndSave(5, 6); });
    QVERIFY(run.ended);
    QVERIFY2(run.output.find("saved") != std::string::npos, run.output.c_str());
    QCOMPARE(readConfig(), after);
    QCOMPARE(folderEntries(), QStringList{"QARN.conf"});
}

void SettingsStoreTest::readsStoredText_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");

    // Wraps the text in a file with one section and one Theme line, so each row differs only in
    // how the value is written.
    const auto theme = [](const char* name, const QByteArray& storedText, int expected) {
        QTest::newRow(name) << "[Settings]\nTheme=" + storedText + "\n" << expected;
    };
    theme("number", "3", 3);
    theme("negative number", "-7", -7);
    theme("letters", "abc", kDefault);
    theme("empty text", "", kDefault);
    // Inside quotes blanks belong to the value. The number may then follow a leading blank, but a
    // trailing one makes the text no number, so the next row gives the default.
    theme("quoted leading blank", "\" 2\"", 2);
    theme("quoted trailing blank", "\"2 \"", kDefault);
    // Unquoted blanks around a value are not part of it in an ini file.
    theme("unquoted leading blank", " 2", 2);
    theme("unquoted trailing blank", "2 ", 2);
    theme("0x hex", "0x10", 16);
    theme("dollar hex", "$1F", 31);
    // One more than the largest int. The default is expected, not a number that has wrapped round
    // to the negative side.
    theme("too large", "2147483648", kDefault);
    theme("text up to a NUL", "@String(3\\0x)", 3);
    // The escape \x32 is the character 2. In the next row \x20 is a blank that counts as part of
    // the value, so it spoils the number as a quoted trailing blank does.
    theme("escaped digit", "\\x32", 2);
    theme("escaped blank kept", "2\\x20", kDefault);
    theme("comment after the value", "4 ; the theme", 4);
    theme("list", "1, 2", kDefault);
    theme("typed integer", "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x3)", kDefault);
    theme("byte array", "@ByteArray(3)", kDefault);
    theme("invalid", "@Invalid()", kDefault);
    QTest::newRow("later line wins") << QByteArray("[Settings]\nTheme=1\nTheme=5\n") << 5;
    // The mark must not hide the section header behind it, and the CR must not become part of the
    // value.
    QTest::newRow("CR LF lines and a byte order mark")
        << QByteArray("\xEF\xBB\xBF[Settings]\r\nTheme=4\r\n") << 4;
    QTest::newRow("commented out") << QByteArray("[Settings]\n;Theme=3\n") << kDefault;
    QTest::newRow("no such value") << QByteArray("[Settings]\nTab=4\n") << kDefault;
    QTest::newRow("no such section") << QByteArray("[Other]\nTheme=3\n") << kDefault;
    QTest::newRow("empty file") << QByteArray() << kDefault;
}

void SettingsStoreTest::readsStoredText() {
    QFETCH(QByteArray, file);
    QFETCH(int, expected);

    writeConfig(file);
    const SettingsStore store;
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), expected);
}

void SettingsStoreTest::damagedFileGivesDefaultsAndKeepsItsBytes_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");  // the file after the save

    // What a save appends when it finds no section to write into. In the rows that use it another
    // line end goes before it, which closes the file's last line and leaves an empty line.
    const QByteArray added("\n[Settings]\nTab=4\nTheme=3\n");
    QByteArray noise;
    for (int i = 0; i < 4096; ++i) {
        // The same bytes on every run. As 131 is odd, 256 steps reach each byte value once, so the
        // 4096 bytes hold each of them 16 times, line ends, quotes and NULs included.
        noise.append(static_cast<char>((i * 131 + 7) & 0xFF));
    }
    QTest::newRow("binary noise") << noise << noise + '\n' + added;
    QTest::newRow("NUL bytes") << QByteArray(64, '\0') << QByteArray(64, '\0') + '\n' + added;
    // A header without its closing bracket still counts as the section, so the values go right
    // under it and no second section is added.
    QTest::newRow("broken section header")
        << QByteArray("[Settings\n\x01\x02\x03\n[\n")
        << QByteArray("[Settings\nTab=4\nTheme=3\n\x01\x02\x03\n[\n");
    // The bytes that are no UTF-8 vanish where they were the two values, while the garbage line
    // after them stays as it was, byte for byte.
    QTest::newRow("invalid UTF-8 values")
        << QByteArray("[Settings]\nTheme=\xFF\xFE\nTab=\xC0\x80\n\xFF garbage\n")
        << QByteArray("[Settings]\nTheme=3\nTab=4\n\xFF garbage\n");
}

void SettingsStoreTest::lineSwallowedByAnUnclosedQuoteIsLeftAlone_data() {
    QTest::addColumn<QByteArray>("file");

    // Theme's quote opens and never closes, so the line Tab=4 is part of Theme's text and not a
    // value of its own.
    QTest::newRow("the values' own lines") << QByteArray("[Settings]\nTheme=\"3\nTab=4\n");
    QTest::newRow("lines of other sections")
        << QByteArray("[Settings]\nTheme=\"1\nTab=2\n[B]\nz=3\n");
    // The same with the order turned round: here Tab has swallowed the line of Theme.
    QTest::newRow("the other value") << QByteArray("[Settings]\nTab=\"2\nTheme=1\n");
}

// A value whose quote is never closed runs to the end of the file: setting it would drop what
// it swallowed, so the file stays as it is, and that is said once.
void SettingsStoreTest::lineSwallowedByAnUnclosedQuoteIsLeftAlone() {
    QFETCH(QByteArray, file);

    writeConfig(file);
    const WarningCounter warnings;
    {
        SettingsStore store;
        store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
        store.WriteSettingInt(kSettingsSection, kTabValue, 4);
        // Both saves have to fail, but the count at the end allows one message only, so the store
        // must remember that it has already spoken.
        QVERIFY(!store.Save());
        QVERIFY(!store.Save());
    }
    QCOMPARE(readConfig(), file);
    QCOMPARE(warnings.count(), 1);
}

void SettingsStoreTest::damagedFileGivesDefaultsAndKeepsItsBytes() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);

    writeConfig(file);
    {
        // The damaged values read as missing, yet the store can still be written to and saved.
        SettingsStore store;
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), kDefault);
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kTabValue, kDefault), kDefault);
        store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
        store.WriteSettingInt(kSettingsSection, kTabValue, 4);
        QVERIFY(store.Save());
    }
    // Compares the whole file, so the damaged bytes have to be there unchanged next to the new
    // lines.
    QCOMPARE(readConfig(), saved);
    const SettingsStore reopened;
    QCOMPARE(reopened.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), 3);
    QCOMPARE(reopened.ReadSettingInt(kSettingsSection, kTabValue, kDefault), 4);
}

void SettingsStoreTest::writeCreatesMissingFolder() {
    // Two levels are missing, so creating only the last folder would not be enough.
    const QString folder = configDir_->filePath(QStringLiteral("missing/too"));
    // Has to come before the store is made, so that the store looks in this folder from the start.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));

    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kTabValue, 2);
    QVERIFY(store.Save());
    QVERIFY(QFile::exists(folder + QStringLiteral("/QARN.conf")));
}

void SettingsStoreTest::newFileGetsTheModeOfAnyNewFile() {
    // The mask turns the 0666 of an ordinary new file into 0640. A save that went through a
    // private temporary file and kept that file's usual 0600 would fail here.
    const mode_t before = umask(027);
    // The mask belongs to the whole process, so it is put back on every way out, a failed check
    // included.
    const auto restore = qScopeGuard([before] { umask(before); });
    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kTabValue, 2);
    QVERIFY(store.Save());
    QCOMPARE(ModeOf(configPath()), mode_t{0640});
}

// The file as it stands, its inode and its time untouched, where the values are those it holds.
void SettingsStoreTest::saveThatChangesNothingWritesNothing() {
    writeConfig("[Settings]\nTheme=3\nTab=4\n");
    // Sets the file's times to 1000 seconds after the epoch. Any write would move them to the
    // present, so comparing whole seconds is enough.
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(configPath()).constData(),
                      std::array<timespec, 2>{timespec{1000, 0}, timespec{1000, 0}}.data(),
                      0) == 0);
    struct stat before {};
    QCOMPARE(stat(QFile::encodeName(configPath()).constData(), &before), 0);
    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
    store.WriteSettingInt(kSettingsSection, kTabValue, 4);
    // Having nothing to write counts as success.
    QVERIFY(store.Save());
    struct stat after {};
    QCOMPARE(stat(QFile::encodeName(configPath()).constData(), &after), 0);
    // A replaced file would have another inode even if its text and time were the same.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(folderEntries(), QStringList{"QARN.conf"});
}

void SettingsStoreTest::writeToBlockedFolderFails_data() {
    QTest::addColumn<QString>("folder");

    // In this row the config folder's own path is a regular file; in the next the folder would
    // have to be created below one. Neither can be made into a folder.
    QTest::newRow("folder is a file") << QStringLiteral("blocker");
    QTest::newRow("folder below a file") << QStringLiteral("blocker/config");
}

void SettingsStoreTest::writeToBlockedFolderFails() {
    QFETCH(QString, folder);

    const QByteArray blockerContent("not a folder");
    QVERIFY(WriteFile(configPath(QStringLiteral("blocker")), blockerContent));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configPath(folder)));

    SettingsStore store;
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), kDefault);
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
    QVERIFY(!store.Save());

    // The file in the way must not be removed or overwritten to make room for the folder.
    QFile blocker(configPath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::ReadOnly));
    QCOMPARE(blocker.readAll(), blockerContent);
}

void SettingsStoreTest::hostileFolderNeitherHangsNorHarms_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("outcome");  // theme and tab read, and whether the save was made

    // Stored values beside a lock of an earlier version's kind: read, and saved past it.
    QTest::newRow("lock folder") << "lock folder"
                                 << "3 4 saved";
    QTest::newRow("lock FIFO") << "lock FIFO"
                               << "3 4 saved";
    QTest::newRow("fresh empty lock file") << "lock file"
                                           << "3 4 saved";
    // Something else where the file should be, or a file the store cannot read whole: defaults,
    // nothing written, and one message that says so.
    const QString said = QStringLiteral("-1 -1 kept, said so 1x");
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, so a store
    // that simply opened the file would hang here.
    QTest::newRow("FIFO") << "FIFO" << said;
    QTest::newRow("link to a FIFO") << "link to FIFO" << said;
    QTest::newRow("socket") << "socket" << said;
    QTest::newRow("link to a device") << "link to device" << said;
    QTest::newRow("folder") << "folder" << said;
    QTest::newRow("dangling link") << "dangling link" << said;
    // Following this link never reaches a file; the system gives up with an error.
    QTest::newRow("link to itself") << "link loop" << said;
    // Cases shared with other tests. The name of the setup is passed on, and the test hands it to
    // MakeUnreadableFile().
    for (const UnreadableFileCase& unreadable : UnreadableFileCases()) {
        QTest::newRow(unreadable.name) << QString::fromLatin1(unreadable.setup) << said;
    }
}

void SettingsStoreTest::hostileFolderNeitherHangsNorHarms() {
    QFETCH(QString, setup);
    QFETCH(QString, outcome);

    const QString file = configPath();
    const QString lock = configPath(QStringLiteral("QARN.conf.lock"));
    const QString elsewhere = otherDir_->filePath(QStringLiteral("target"));
    // Stays -1 unless the socket row runs. The guard is set up beforehand, so the descriptor is
    // closed however the test returns.
    int socketFd = -1;
    const auto closeSocket = qScopeGuard([&socketFd] {
        if (socketFd >= 0) {
            close(socketFd);
        }
    });
    // The rows with a lock begin with a good settings file. In the others the object under test
    // takes the place of that file.
    if (setup.startsWith(QStringLiteral("lock"))) {
        writeConfig("[Settings]\nTheme=3\nTab=4\n");
    }
    if (setup == QStringLiteral("lock folder")) {
        QVERIFY(QDir().mkdir(lock));
    } else if (setup == QStringLiteral("lock FIFO")) {
        QVERIFY(MakeFifo(lock));
    } else if (setup == QStringLiteral("lock file")) {
        QVERIFY(WriteFile(lock, {}));
    } else if (setup == QStringLiteral("FIFO")) {
        QVERIFY(MakeFifo(file));
    } else if (setup == QStringLiteral("link to FIFO")) {
        QVERIFY(MakeFifo(elsewhere));
        QVERIFY(MakeLink(elsewhere, file));
    } else if (setup == QStringLiteral("socket")) {
        socketFd = MakeSocket(file);
        QVERIFY(socketFd >= 0);
    } else if (setup == QStringLiteral("link to device")) {
        QVERIFY(MakeDeviceLink(otherDir_->path(), file));
    } else if (setup == QStringLiteral("folder")) {
        QVERIFY(QDir().mkdir(file));
    } else if (setup == QStringLiteral("dangling link")) {
        QVERIFY(MakeLink(elsewhere, file));
    } else if (setup == QStringLiteral("link loop")) {
        QVERIFY(MakeLink(file, file));
    } else if (!setup.startsWith(QStringLiteral("lock"))) {
        // Reached by every setup that is not named above, which leaves the shared cases.
        QVERIFY(MakeUnreadableFile(qPrintable(setup), configDir_->path(), otherDir_->path()));
    }
    const auto undo = qScopeGuard([this] { UndoUnreadableFile(configDir_->path()); });
    // The pictures of both folders are taken after the setup and before the child runs, so any
    // difference later is the store's doing. The second folder matters because links lead there.
    const QStringList configBefore = KindsIn(configDir_->path());
    const QStringList otherBefore = KindsIn(otherDir_->path());
    const QMap<QString, QByteArray> configContents = ContentsIn(configDir_->path());
    const QMap<QString, QByteArray> otherContents = ContentsIn(otherDir_->path());

    // As a user bound by the files' modes, even when the tests run as root.
    const ChildOutcome run =
        RunInChildProcess([] { return OpenReadWriteAndSave(5, 6); }, ChildRights::BoundByFileModes);
    // Checked first, because a child that was killed has no outcome worth comparing.
    QVERIFY2(run.ended, "opening or saving the store hung");
    QCOMPARE(QString::fromStdString(run.output), outcome);

    // Everything stands as it stood; a save changed nothing but the settings file's text.
    QCOMPARE(KindsIn(configDir_->path()), configBefore);
    QCOMPARE(KindsIn(otherDir_->path()), otherBefore);
    QCOMPARE(ContentsIn(otherDir_->path()), otherContents);
    if (outcome.endsWith(QStringLiteral("saved"))) {
        // After a good save the settings file differs from the picture taken before, so its new
        // text is checked. After a refused one the whole folder must be as it was.
        QCOMPARE(readConfig(), QByteArray("[Settings]\nTheme=5\nTab=6\n"));
    } else {
        QCOMPARE(ContentsIn(configDir_->path()), configContents);
    }
}

void SettingsStoreTest::linkedFileIsWrittenThroughAndStaysALink() {
    // Dotfiles kept in a folder of their own, linked into the config folder.
    const QString real = otherDir_->filePath(QStringLiteral("korvane.conf"));
    QVERIFY(WriteFile(real, "[Settings]\nTheme=1\nTab=2\n"));
    // Mode 0640, unlike the 0600 of a private temporary file, so the check of the mode below means
    // something.
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // The link is relative and works because both temporary folders have the same parent. It has
    // to be resolved from the folder the link is in, not from the current directory.
    QVERIFY(MakeLink(QStringLiteral("../") + QFileInfo(otherDir_->path()).fileName() +
                         QStringLiteral("/korvane.conf"),
                     configPath()));
    QVERIFY(QFileInfo(configPath()).isSymLink() && QFileInfo(configPath()).isFile());

    SettingsStore store;
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), 1);
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
    store.WriteSettingInt(kSettingsSection, kTabValue, 4);
    QVERIFY(store.Save());

    // Renaming a new file over the link would leave a regular file here and the old text in the
    // real one.
    QVERIFY(QFileInfo(configPath()).isSymLink());
    QCOMPARE(sortedConfigLines(), (QStringList{"Tab=4", "Theme=3", "[Settings]"}));
    QCOMPARE(ModeOf(real), mode_t{0640});
    QCOMPARE(folderEntries(), QStringList{"QARN.conf"});
    // Neither folder may hold a temporary file afterwards, whichever of them the save used for it.
    QCOMPARE(QDir(otherDir_->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"korvane.conf"});
}

void SettingsStoreTest::savingKeepsTheFileMode_data() {
    QTest::addColumn<uint>("mode");

    QTest::newRow("user only") << 0600U;
    QTest::newRow("readable by all") << 0644U;
    QTest::newRow("group writable") << 0664U;
    QTest::newRow("read-only") << 0444U;
    // Only root may write a file without rights; for anyone else it stays as it is.
    QTest::newRow("no rights at all") << 0000U;
}

void SettingsStoreTest::savingKeepsTheFileMode() {
    QFETCH(uint, mode);

    const QByteArray stored("[Settings]\nTheme=1\nTab=2\n");
    writeConfig(stored);
    QCOMPARE(chmod(QFile::encodeName(configPath()).constData(), mode), 0);
    // Asks the system instead of working it out from the mode, since root may write even with 0444
    // or 0000. The answer decides whether the save must succeed and which text is expected.
    const bool writable = access(QFile::encodeName(configPath()).constData(), W_OK) == 0;

    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
    store.WriteSettingInt(kSettingsSection, kTabValue, 4);
    QCOMPARE(store.Save(), writable);

    // Must come before the next line, which changes the mode so that the text can be read back.
    QCOMPARE(ModeOf(configPath()), static_cast<mode_t>(mode));
    QVERIFY(chmod(QFile::encodeName(configPath()).constData(), 0600) == 0);
    QCOMPARE(readConfig(), writable ? QByteArray("[Settings]\nTheme=3\nTab=4\n") : stored);
    QCOMPARE(folderEntries(), QStringList{"QARN.conf"});
}

void SettingsStoreTest::readOnlyFolderWithWritableFileIsRewrittenInPlace_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("longer file") << QByteArray("[Settings]\nTheme=1\nTab=2\n; a long comment\n")
                                 << QByteArray("[Settings]\nTheme=5\nTab=6\n; a long comment\n");
    // The line for Theme is added, so the text grows by eight bytes, "Theme=5" and its line end,
    // and what follows has to move along.
    QTest::newRow("shorter file") << QByteArray("[Settings]\nTab=2\n; long\n")
                                  << QByteArray("[Settings]\nTab=6\nTheme=5\n; long\n");
    QTest::newRow("same length") << QByteArray("[Settings]\nTab=2\nTheme=1\n")
                                 << QByteArray("[Settings]\nTab=6\nTheme=5\n");
}

void SettingsStoreTest::readOnlyFolderWithWritableFileIsRewrittenInPlace() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, saved);

    writeConfig(stored);
    const QString folder = configDir_->path();
    // The inode is kept to show at the end that the same file was rewritten and not replaced.
    struct stat before {};
    QCOMPARE(stat(QFile::encodeName(configPath()).constData(), &before), 0);
    // Without the right to write, nothing can be created, renamed or removed in the folder, but
    // the file in it can still be written.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // Gives the rights back on every way out, as the folder could not be emptied and deleted
    // otherwise.
    const auto restore = qScopeGuard([&folder] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    // Run as a user whom the folder's rights bind, even when the suite runs as root.
    const ChildOutcome run = RunInChildProcess(
        [this] {
            // Proves that the folder really refuses new files for this child. If it did not, the
            // text returned here would fail the comparison and not let the test pass for the wrong
            // reason.
            if (WriteFile(configPath(QStringLiteral("probe")), "x")) {
                return std::string("folder writable");
            }
            return OpenReadWriteAndSave(5, 6);
        },
        ChildRights::BoundByFileModes);
    QVERIFY2(run.ended, "saving hung");
    // The row without a Theme line reads -1 for it; the other two read 1.
    QCOMPARE(QString::fromStdString(run.output),
             stored.contains("Theme") ? QStringLiteral("1 2 saved") : QStringLiteral("-1 2 saved"));

    QCOMPARE(readConfig(), saved);
    struct stat after {};
    QCOMPARE(stat(QFile::encodeName(configPath()).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(folderEntries(), QStringList{"QARN.conf"});

    // Without a file there is nothing to rewrite, and nothing can be created.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Removing the file needs the right to write to the folder, so it is given back just before
    // and taken away again after.
    QVERIFY(QFile::remove(configPath()));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const ChildOutcome none =
        RunInChildProcess([] { return OpenReadWriteAndSave(5, 6); }, ChildRights::BoundByFileModes);
    QCOMPARE(QString::fromStdString(none.output), QStringLiteral("-1 -1 kept, said so 1x"));
    QCOMPARE(folderEntries(), QStringList{});
}

// A save in place (a read-only folder) cut short after its journal was kept and part of the
// new text written: the next start puts the old text back before reading it.
void SettingsStoreTest::saveCutShortInPlaceIsPutBackAtStart() {
    const QByteArray stored("[Settings]\nTheme=1\nTab=2\n[Mine]\nkeep=yes\n");
    writeConfig(stored);
    const std::string path = QFile::encodeName(configPath()).toStdString();
    {
        // Plays the first half of a save by hand, with the same helpers, and stops. The block ends
        // the hold on the file before a store opens it.
        HeldFile file = HeldFile::Open(path);
        QVERIFY(file.Held());
        const std::string saved("[Settings]\nTheme=5\nTab=6\n");
        const FileEdit edit = WholeFileEdit(saved);
        const FileIdentity identity{file.Stamp().device, file.Stamp().inode};
        // The journal is complete before the first new byte is written, which is what makes the
        // old text recoverable at any later point.
        QVERIFY(WriteUndoJournal(file.Descriptor(), identity, path, file.Size(), edit).Written);
        // The first bytes of the new text, and the cut to its length not made yet.
        QVERIFY(WriteAllAt(file.Descriptor(), saved.data(), 20, 0));
    }
    // The 20 bytes are the section line (11), "Theme=5" with its line end (8) and the T of Tab.
    // The file now mixes the new Theme with the old Tab and still looks like a sound one.
    QVERIFY(readConfig() != stored);
    const SettingsStore store;
    // Read before the store is asked for a value: creating it is enough to restore the file.
    QCOMPARE(readConfig(), stored);
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), 1);
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kTabValue, kDefault), 2);
    // The journal is used up. Left behind, it could put this old text back over a later one.
    QCOMPARE(QDir(stateDir_->path() + QStringLiteral("/korvane")).entryList(QDir::Files),
             QStringList{});
}

void SettingsStoreTest::killedSaveLeavesOldOrNewValuesWhole() {
    writeConfig("[Settings]\nTheme=0\nTab=0\n[Keep]\nMine=42\n");
    // The user's own copies, which look like leftovers of a save to a careless eye.
    const QStringList copies{"QARN.conf.Backup", "QARN.conf.BACKUP", "QARN.conf.Before"};
    const std::time_t anHourAgo = std::time(nullptr) - 3600;
    for (const QString& copy : copies) {
        // Each copy has six letters after the dot, like the random ending of a temporary file, and
        // gets an old date, so neither length nor age alone tells it from a leftover.
        QVERIFY(WriteFile(configPath(copy), "[Settings]\nTheme=1\nTab=1\n"));
        SetModificationTime(configPath(copy), anHourAgo);
    }
    // A fixed seed gives the same pauses on every run, though where in a save the kill strikes
    // still depends on the machine.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 20000);  // microseconds
    // Each round begins with what the killed save before it left, temporary files included, so the
    // rounds also test saving among leftovers.
    for (int round = 0; round < 40; ++round) {
        const pid_t saver = fork();
        QVERIFY(saver >= 0);
        // The child never leaves this loop, so it cannot return into the test framework; the kill
        // ends it.
        if (saver == 0) {
            // Saves one matching pair after another until it is killed.
            for (int value = 1;; value = value % 1000 + 1) {
                // Both values are always equal, from 1 to 1000 and round again, so two different
                // numbers in the file would give away a half-written save.
                SettingsStore store;
                store.WriteSettingInt(kSettingsSection, kThemeValue, value);
                store.WriteSettingInt(kSettingsSection, kTabValue, value);
                store.Save();
            }
        }
        usleep(static_cast<useconds_t>(pause(random)));
        kill(saver, SIGKILL);
        // Waits until the child is gone, so nothing writes to the file while it is checked.
        waitpid(saver, nullptr, 0);

        const SettingsStore store;
        const int theme = store.ReadSettingInt(kSettingsSection, kThemeValue, -1);
        // The stored value is 0 at the start and positive after any save, so -1 means that the
        // file was lost, emptied or cut short.
        QVERIFY2(theme >= 0, qPrintable(QString::fromUtf8(readConfig())));
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kTabValue, -1), theme);
        QVERIFY2(readConfig().endsWith("[Keep]\nMine=42\n"), readConfig().constData());
    }

    // Once the killed saves' temporary files are old, the next save removes them, and only them.
    for (const QString& name : folderEntries()) {
        // Files that are still fresh might belong to a save under way, so the leftovers are made
        // an hour old to count as abandoned.
        SetModificationTime(configPath(name), anHourAgo);
    }
    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kThemeValue, 5000);  // a value no saver above wrote
    QVERIFY(store.Save());
    QStringList left = folderEntries();
    QStringList expected = copies + QStringList{"QARN.conf"};
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
}

void SettingsStoreTest::savingRemovesOnlyOurOwnLeftovers_data() {
    QTest::addColumn<bool>("otherUsers");
    QTest::newRow("this user's files") << false;
    QTest::newRow("and another user's") << true;
}

void SettingsStoreTest::savingRemovesOnlyOurOwnLeftovers() {
    QFETCH(bool, otherUsers);
    // Handing a file to another user needs root, so for anyone else the row is reported as skipped
    // and not as passed.
    if (otherUsers && geteuid() != 0) {
        QSKIP("only root can give a file to another user");
    }

    const std::vector<LeftoverCase> leftovers = LeftoverCases();
    for (const LeftoverCase& leftover : leftovers) {
        // Only the cases of this row are made, and the loop after the save leaves out the same
        // ones.
        if (leftover.otherUsers == otherUsers) {
            QVERIFY2(MakeLeftover(configDir_->path(), leftover), qPrintable(leftover.name));
        }
    }
    // Only regular files are ever removed.
    QString ownName = leftovers.front().name;
    // Cuts off the six-character ending and the names below put another in its place. The folder
    // and the link thus have names of the same form as a leftover, and only their kind protects
    // them.
    ownName.chop(6);
    const QString folderName = ownName + QStringLiteral("Dir123");
    const QString linkName = ownName + QStringLiteral("Lnk123");
    QVERIFY(QDir().mkdir(configPath(folderName)));
    QVERIFY(MakeLink(configPath(QStringLiteral("QARN.conf.Backup")), configPath(linkName)));
    for (const QString& name : {folderName, linkName}) {
        // An hour old, so they are not spared merely for being new.
        SetModificationTime(configPath(name), std::time(nullptr) - 3600);
    }

    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
    QVERIFY(store.Save());

    for (const LeftoverCase& leftover : leftovers) {
        if (leftover.otherUsers == otherUsers) {
            // Each case says itself whether it must be gone, so files wrongly kept fail as well as
            // files wrongly removed.
            QVERIFY2(QFile::exists(configPath(leftover.name)) == !leftover.removed,
                     qPrintable(leftover.name));
        }
    }
    QVERIFY(QFileInfo(configPath(folderName)).isDir());
    QVERIFY(QFileInfo(configPath(linkName)).isSymLink());
}

void SettingsStoreTest::savedFileIsFlushedBeforeItTakesTheName() {
    writeConfig("[Settings]\nTheme=1\nTab=2\n");
    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
    // Starts after the store has been opened and changed, so only the calls made by Save() are
    // recorded.
    const FileCallRecording recording;
    QVERIFY(store.Save());
    QCOMPARE(recording.renames(), 1);
    // If the name moved first, a crash could leave it on a file whose text had not reached the
    // disk.
    QVERIFY(recording.everyRenamedFileWasFlushedFirst());
}

void SettingsStoreTest::somethingPutAtTheNameMeanwhileIsNotReplaced_data() {
    QTest::addColumn<QString>("put");
    QTest::addColumn<bool>("fileBefore");  // whether the settings file stood there at the start

    QTest::newRow("a folder") << "folder" << true;
    QTest::newRow("a link to a file elsewhere") << "link" << true;
    QTest::newRow("another regular file") << "file" << true;
    QTest::newRow("the same file, changed") << "changed" << true;
    QTest::newRow("a FIFO") << "FIFO" << true;
    // With no settings file at the start there is nothing to compare with later, and the save
    // still must not overwrite what has appeared.
    QTest::newRow("a file where none was") << "file" << false;
    QTest::newRow("a link where none was") << "link" << false;
}

void SettingsStoreTest::somethingPutAtTheNameMeanwhileIsNotReplaced() {
    QFETCH(QString, put);
    QFETCH(bool, fileBefore);

    if (fileBefore) {
        writeConfig("[Settings]\nTheme=1\nTab=2\n");
    }
    const QString elsewhere = otherDir_->filePath(QStringLiteral("elsewhere.conf"));
    // Differs from the stored text and from what the save would write, so the file shows whose
    // text won.
    const QByteArray theirs("[Settings]\nTheme=4\nTab=4\n; theirs\n");
    QVERIFY(WriteFile(elsewhere, theirs));
    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);

    // What the user or another program puts there while the new text is on its way to disk.
    const QString file = configPath();
    // Called before each flush, by which time the store has read the file and prepared its text.
    // Running again does no harm: it leaves the same kind of thing with the same bytes.
    const auto putThere = [&](const std::string&) {
        if (put == QStringLiteral("changed")) {
            WriteFile(file, theirs);  // in place: the same file, other bytes
            return;
        }
        // Frees the name, since a folder, link or FIFO can only be made where nothing stands. On a
        // link it removes the link and not its target.
        QFile::remove(file);
        if (put == QStringLiteral("folder")) {
            QDir().mkdir(file);
        } else if (put == QStringLiteral("link")) {
            MakeLink(elsewhere, file);
        } else if (put == QStringLiteral("file")) {
            WriteFile(file, theirs);
        } else if (put == QStringLiteral("FIFO")) {
            MakeFifo(file);
        }
    };
    bool saved = true;
    {
        const WarningCounter warnings;
        // The name is taken over only while this object lives, so the checks after the block work
        // with ordinary file calls.
        const FileCallRecording recording(putThere);
        saved = store.Save();
        // The new file may have taken the name for a moment: the two change places in one
        // step, and change back where the one taken out is no longer the file that was read.
        QCOMPARE(warnings.count(), 1);
    }
    // The save has to report that it failed, even if its new file held the name for a moment.
    QVERIFY(!saved);

    const QStringList kinds = KindsIn(configDir_->path());
    QCOMPARE(kinds.size(), 1);  // what was put there, and no temporary file beside it
    if (put == QStringLiteral("file") || put == QStringLiteral("changed")) {
        QCOMPARE(readConfig(), theirs);
    } else if (put == QStringLiteral("link")) {
        QVERIFY(QFileInfo(file).isSymLink());
    }
    // In the row with the link this shows that the save did not write through it; in the others
    // the file simply must not change.
    QCOMPARE(ReadFile(elsewhere), theirs);
}

// Runs with a QCoreApplication and no display, which is enough here because the store and its
// tests use no widgets.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
