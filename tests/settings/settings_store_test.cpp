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
#include "settings_store.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <random>

// The store against real config files, each test in a config folder of its own.
class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void roundTripsThroughConfigFile_data();
    void roundTripsThroughConfigFile();
    void laterWriteReplacesAnyStoredValue();
    void nothingReachesTheDiskBeforeSave();
    void savingOneValueKeepsTheOthers();
    void readsStoredText_data();
    void readsStoredText();
    void damagedFileGivesDefaultsAndIsRewritten_data();
    void damagedFileGivesDefaultsAndIsRewritten();
    void writeCreatesMissingFolder();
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
    void savingRemovesOnlyOurOwnLeftovers();

private:
    static constexpr int kDefault = 42;

    QString configPath(const QString& name = QStringLiteral("QARN.conf")) const {
        return configDir_->filePath(name);
    }
    void writeConfig(const QByteArray& content) const;
    QByteArray readConfig() const;
    QStringList sortedConfigLines() const;
    QStringList folderEntries() const;

    std::unique_ptr<QTemporaryDir> configDir_;
    std::unique_ptr<QTemporaryDir> otherDir_;
};

namespace {

// Writes a file's bytes; QFile would refuse nothing we ask it here.
bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file the parsers of Qt read afresh: QSettings keeps what it parsed per path for the whole
// process, so each check parses a copy under a new name.
QSettings::Status ParseWithQt(const QString& path, QVariant& theme, QVariant& tab) {
    static int copies = 0;
    const QString copy = QDir::temp().filePath(
        QStringLiteral("korvane-settings-copy-%1-%2.conf").arg(getpid()).arg(++copies));
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) {
        return QSettings::AccessError;
    }
    const auto remove = qScopeGuard([&copy] { QFile::remove(copy); });
    QSettings parsed(copy, QSettings::IniFormat);
    parsed.allKeys();
    theme = parsed.value(QStringLiteral("Settings/Theme"));
    tab = parsed.value(QStringLiteral("Settings/Tab"));
    return parsed.status();
}

// Opens the store as the program does, reads both values, sets new ones and saves them; the
// outcome as "theme tab saved".
std::string OpenReadWriteAndSave(int newTheme, int newTab) {
    SettingsStore store;
    const int theme = store.ReadSettingInt(kSettingsSection, kThemeValue, -1);
    const int tab = store.ReadSettingInt(kSettingsSection, kTabValue, -1);
    store.WriteSettingInt(kSettingsSection, kThemeValue, newTheme);
    store.WriteSettingInt(kSettingsSection, kTabValue, newTab);
    const bool saved = store.Save();
    return std::to_string(theme) + " " + std::to_string(tab) + " " + (saved ? "saved" : "kept");
}

char KindOf(const QString& path) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return '-';
    }
    switch (info.st_mode & S_IFMT) {
        case S_IFREG:
            return 'f';
        case S_IFDIR:
            return 'd';
        case S_IFLNK:
            return 'l';
        case S_IFIFO:
            return 'p';
        case S_IFSOCK:
            return 's';
        case S_IFCHR:
            return 'c';
        default:
            return '?';
    }
}

// Each entry of a folder as "name kind".
QStringList KindsIn(const QString& folder) {
    QStringList kinds;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot)) {
        kinds << name + u' ' + QChar::fromLatin1(KindOf(folder + u'/' + name));
    }
    return kinds;
}

mode_t ModeOf(const QString& path) {
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool MakeFifo(const QString& path) {
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool MakeLink(const QString& target, const QString& path) {
    return symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

// A listening socket bound at path; it stays open for the test's duration.
int MakeSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) {
        return -1;
    }
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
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
        if (mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            return false;
        }
    }
    return MakeLink(device, path);
}

void SetModificationTime(const QString& path, std::time_t time) {
    const timespec times[2] = {{time, 0}, {time, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

void SettingsStoreTest::init() {
    configDir_ = std::make_unique<QTemporaryDir>();
    otherDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(configDir_->isValid() && otherDir_->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir_->path()));
}

void SettingsStoreTest::writeConfig(const QByteArray& content) const {
    QVERIFY(WriteFile(configPath(), content));
}

QByteArray SettingsStoreTest::readConfig() const {
    QFile file(configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList SettingsStoreTest::sortedConfigLines() const {
    QStringList lines = QString::fromUtf8(readConfig()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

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
        SettingsStore store;
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), kDefault);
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
    QCOMPARE(ParseWithQt(configPath(), storedTheme, storedTab), QSettings::NoError);
    QCOMPARE(storedTheme, QVariant(QString::number(theme)));
    QCOMPARE(storedTab, QVariant(QString::number(tab)));

    const SettingsStore reopened;
    QCOMPARE(reopened.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), theme);
    QCOMPARE(reopened.ReadSettingInt(kSettingsSection, kTabValue, kDefault), tab);
}

void SettingsStoreTest::laterWriteReplacesAnyStoredValue() {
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
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), 3);

    QVERIFY(store.Save());
    QCOMPARE(sortedConfigLines(), (QStringList{"Tab=4", "Theme=3", "[Settings]"}));
}

void SettingsStoreTest::savingOneValueKeepsTheOthers() {
    writeConfig("[Settings]\nTheme=$1F\nTab=4\nOdd=abc\n[Other]\nX=\"7\"\n");
    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kTabValue, 1);
    QVERIFY(store.Save());
    // Stored numbers stay, written as decimal; what reads as no number is gone.
    QCOMPARE(sortedConfigLines(),
             (QStringList{"Tab=1", "Theme=31", "X=7", "[Other]", "[Settings]"}));
}

void SettingsStoreTest::readsStoredText_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");

    const auto theme = [](const char* name, const QByteArray& storedText, int expected) {
        QTest::newRow(name) << "[Settings]\nTheme=" + storedText + "\n" << expected;
    };
    theme("number", "3", 3);
    theme("negative number", "-7", -7);
    theme("letters", "abc", kDefault);
    theme("empty text", "", kDefault);
    theme("quoted leading blank", "\" 2\"", 2);
    theme("quoted trailing blank", "\"2 \"", kDefault);
    // Unquoted blanks around a value are not part of it in an ini file.
    theme("unquoted leading blank", " 2", 2);
    theme("unquoted trailing blank", "2 ", 2);
    theme("0x hex", "0x10", 16);
    theme("dollar hex", "$1F", 31);
    theme("too large", "2147483648", kDefault);
    theme("text up to a NUL", "@String(3\\0x)", 3);
    theme("escaped digit", "\\x32", 2);
    theme("escaped blank kept", "2\\x20", kDefault);
    theme("comment after the value", "4 ; the theme", 4);
    theme("list", "1, 2", kDefault);
    theme("typed integer", "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x3)", kDefault);
    theme("byte array", "@ByteArray(3)", kDefault);
    theme("invalid", "@Invalid()", kDefault);
    QTest::newRow("later line wins") << QByteArray("[Settings]\nTheme=1\nTheme=5\n") << 5;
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

void SettingsStoreTest::damagedFileGivesDefaultsAndIsRewritten_data() {
    QTest::addColumn<QByteArray>("file");

    QByteArray noise;
    for (int i = 0; i < 4096; ++i) {
        noise.append(static_cast<char>((i * 131 + 7) & 0xFF));
    }
    QTest::newRow("binary noise") << noise;
    QTest::newRow("NUL bytes") << QByteArray(64, '\0');
    QTest::newRow("broken section header") << QByteArray("[Settings\n\x01\x02\x03\n[\n");
    QTest::newRow("invalid UTF-8 values")
        << QByteArray("[Settings]\nTheme=\xFF\xFE\nTab=\xC0\x80\n\xFF garbage\n");
    QTest::newRow("unterminated quote") << QByteArray("[Settings]\nTheme=\"3\nTab=4\n");
    QTest::newRow("larger than any settings file")
        << QByteArray("[Settings]\nTheme=3\nTab=4\n") + QByteArray(100000, ' ');
}

void SettingsStoreTest::damagedFileGivesDefaultsAndIsRewritten() {
    QFETCH(QByteArray, file);

    writeConfig(file);
    {
        SettingsStore store;
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), kDefault);
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kTabValue, kDefault), kDefault);
        store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
        store.WriteSettingInt(kSettingsSection, kTabValue, 4);
        QVERIFY(store.Save());
    }

    QVariant theme;
    QVariant tab;
    QCOMPARE(ParseWithQt(configPath(), theme, tab), QSettings::NoError);
    QCOMPARE(theme, QVariant(QStringLiteral("3")));
    QCOMPARE(tab, QVariant(QStringLiteral("4")));
}

void SettingsStoreTest::writeCreatesMissingFolder() {
    const QString folder = configDir_->filePath(QStringLiteral("missing/too"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));

    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kTabValue, 2);
    QVERIFY(store.Save());
    QVERIFY(QFile::exists(folder + QStringLiteral("/QARN.conf")));
}

void SettingsStoreTest::writeToBlockedFolderFails_data() {
    QTest::addColumn<QString>("folder");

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
    // Something else where the file should be: defaults, and nothing written.
    QTest::newRow("FIFO") << "FIFO"
                          << "-1 -1 kept";
    QTest::newRow("link to a FIFO") << "link to FIFO"
                                    << "-1 -1 kept";
    QTest::newRow("socket") << "socket"
                            << "-1 -1 kept";
    QTest::newRow("link to a device") << "link to device"
                                      << "-1 -1 kept";
    QTest::newRow("folder") << "folder"
                            << "-1 -1 kept";
    QTest::newRow("dangling link") << "dangling link"
                                   << "-1 -1 kept";
    QTest::newRow("link to itself") << "link loop"
                                    << "-1 -1 kept";
}

void SettingsStoreTest::hostileFolderNeitherHangsNorHarms() {
    QFETCH(QString, setup);
    QFETCH(QString, outcome);

    const QString file = configPath();
    const QString lock = configPath(QStringLiteral("QARN.conf.lock"));
    const QString elsewhere = otherDir_->filePath(QStringLiteral("target"));
    int socketFd = -1;
    const auto closeSocket = qScopeGuard([&socketFd] {
        if (socketFd >= 0) {
            close(socketFd);
        }
    });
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
    }
    const QStringList configBefore = KindsIn(configDir_->path());
    const QStringList otherBefore = KindsIn(otherDir_->path());

    const ChildOutcome run = RunInChildProcess([] { return OpenReadWriteAndSave(5, 6); });
    QVERIFY2(run.ended, "opening or saving the store hung");
    QCOMPARE(QString::fromStdString(run.output), outcome);

    // Everything stands as it stood; a save changed nothing but the settings file's text.
    QCOMPARE(KindsIn(configDir_->path()), configBefore);
    QCOMPARE(KindsIn(otherDir_->path()), otherBefore);
    if (outcome.endsWith(QStringLiteral("saved"))) {
        QCOMPARE(sortedConfigLines(), (QStringList{"Tab=6", "Theme=5", "[Settings]"}));
    }
}

void SettingsStoreTest::linkedFileIsWrittenThroughAndStaysALink() {
    // Dotfiles kept in a folder of their own, linked into the config folder.
    const QString real = otherDir_->filePath(QStringLiteral("korvane.conf"));
    QVERIFY(WriteFile(real, "[Settings]\nTheme=1\nTab=2\n"));
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(MakeLink(QStringLiteral("../") + QFileInfo(otherDir_->path()).fileName() +
                         QStringLiteral("/korvane.conf"),
                     configPath()));
    QVERIFY(QFileInfo(configPath()).isSymLink() && QFileInfo(configPath()).isFile());

    SettingsStore store;
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), 1);
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
    store.WriteSettingInt(kSettingsSection, kTabValue, 4);
    QVERIFY(store.Save());

    QVERIFY(QFileInfo(configPath()).isSymLink());
    QCOMPARE(sortedConfigLines(), (QStringList{"Tab=4", "Theme=3", "[Settings]"}));
    QCOMPARE(ModeOf(real), mode_t{0640});
    QCOMPARE(folderEntries(), QStringList{"QARN.conf"});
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
    const bool writable = access(QFile::encodeName(configPath()).constData(), W_OK) == 0;

    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
    store.WriteSettingInt(kSettingsSection, kTabValue, 4);
    QCOMPARE(store.Save(), writable);

    QCOMPARE(ModeOf(configPath()), static_cast<mode_t>(mode));
    QVERIFY(chmod(QFile::encodeName(configPath()).constData(), 0600) == 0);
    QCOMPARE(readConfig(), writable ? QByteArray("[Settings]\nTab=4\nTheme=3\n") : stored);
    QCOMPARE(folderEntries(), QStringList{"QARN.conf"});
}

void SettingsStoreTest::readOnlyFolderWithWritableFileIsRewrittenInPlace_data() {
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("longer file") << QByteArray("[Settings]\nTheme=1\nTab=2\n; a long comment\n");
    QTest::newRow("shorter file") << QByteArray("[Settings]\nTab=2\n");
}

void SettingsStoreTest::readOnlyFolderWithWritableFileIsRewrittenInPlace() {
    QFETCH(QByteArray, stored);

    writeConfig(stored);
    const QString folder = configDir_->path();
    struct stat before {};
    QCOMPARE(stat(QFile::encodeName(configPath()).constData(), &before), 0);
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const auto restore = qScopeGuard([&folder] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    // Run as a user whom the folder's rights bind, even when the suite runs as root.
    const ChildOutcome run = RunInChildProcess(
        [this] {
            if (WriteFile(configPath(QStringLiteral("probe")), "x")) {
                return std::string("folder writable");
            }
            return OpenReadWriteAndSave(5, 6);
        },
        ChildRights::BoundByFileModes);
    QVERIFY2(run.ended, "saving hung");
    QCOMPARE(QString::fromStdString(run.output),
             stored.contains("Theme") ? QStringLiteral("1 2 saved") : QStringLiteral("-1 2 saved"));

    QCOMPARE(readConfig(), QByteArray("[Settings]\nTab=6\nTheme=5\n"));
    struct stat after {};
    QCOMPARE(stat(QFile::encodeName(configPath()).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(folderEntries(), QStringList{"QARN.conf"});

    // Without a file there is nothing to rewrite, and nothing can be created.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::remove(configPath()));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const ChildOutcome none =
        RunInChildProcess([] { return OpenReadWriteAndSave(5, 6); }, ChildRights::BoundByFileModes);
    QCOMPARE(QString::fromStdString(none.output), QStringLiteral("-1 -1 kept"));
    QCOMPARE(folderEntries(), QStringList{});
}

void SettingsStoreTest::killedSaveLeavesOldOrNewValuesWhole() {
    writeConfig("[Settings]\nTheme=0\nTab=0\n");
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 20000);  // microseconds
    for (int round = 0; round < 40; ++round) {
        const pid_t saver = fork();
        QVERIFY(saver >= 0);
        if (saver == 0) {
            // Saves one matching pair after another until it is killed.
            for (int value = 1;; value = value % 1000 + 1) {
                SettingsStore store;
                store.WriteSettingInt(kSettingsSection, kThemeValue, value);
                store.WriteSettingInt(kSettingsSection, kTabValue, value);
                store.Save();
            }
        }
        usleep(static_cast<useconds_t>(pause(random)));
        kill(saver, SIGKILL);
        waitpid(saver, nullptr, 0);

        const SettingsStore store;
        const int theme = store.ReadSettingInt(kSettingsSection, kThemeValue, -1);
        QVERIFY2(theme >= 0, qPrintable(QString::fromUtf8(readConfig())));
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kTabValue, -1), theme);
    }
}

void SettingsStoreTest::savingRemovesOnlyOurOwnLeftovers() {
    struct Leftover {
        const char* name;
        QByteArray content;
        bool old;
        bool removed;
    };
    const QByteArray settings("[Settings]\nTheme=1\nTab=2\n");
    const Leftover leftovers[] = {
        {"QARN.conf.saving.Ab3xYz", "[Settings]\nThe", true, true},
        {"QARN.conf.saving.Q1w2E3", "", true, true},
        {"QARN.conf.KkJydr", settings, true, true},
        {"QARN.conf.uOTHHV", "", true, true},
        // Another instance saving right now.
        {"QARN.conf.saving.Zz9Yy8", settings, false, false},
        {"QARN.conf.GCPHGU", settings, false, false},
        // Files of the user's that merely look alike.
        {"QARN.conf.backup", settings, true, false},
        {"QARN.conf.Backup", "[Settings]\nTheme=1\n[Notes]\nFirst=2\n", true, false},
        {"QARN.conf.saving.toolong1", settings, true, false},
        {"QARN.conf.lock", "", true, false},
        {"QARN.conf.Ab3xY", settings, true, false},
        {"other.conf.KkJydr", settings, true, false},
    };
    const std::time_t anHourAgo = std::time(nullptr) - 3600;
    for (const Leftover& leftover : leftovers) {
        const QString path = configPath(QString::fromLatin1(leftover.name));
        QVERIFY(WriteFile(path, leftover.content));
        if (leftover.old) {
            SetModificationTime(path, anHourAgo);
        }
    }
    // Only regular files are ever removed.
    QVERIFY(QDir().mkdir(configPath(QStringLiteral("QARN.conf.saving.Dir123"))));
    QVERIFY(MakeLink(configPath(QStringLiteral("QARN.conf.KkJydr")),
                     configPath(QStringLiteral("QARN.conf.LinkAb"))));
    SetModificationTime(configPath(QStringLiteral("QARN.conf.LinkAb")), anHourAgo);

    SettingsStore store;
    store.WriteSettingInt(kSettingsSection, kThemeValue, 3);
    QVERIFY(store.Save());

    for (const Leftover& leftover : leftovers) {
        QCOMPARE(QFile::exists(configPath(QString::fromLatin1(leftover.name))), !leftover.removed);
    }
    QVERIFY(QFileInfo(configPath(QStringLiteral("QARN.conf.saving.Dir123"))).isDir());
    QVERIFY(QFileInfo(configPath(QStringLiteral("QARN.conf.LinkAb"))).isSymLink());
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
