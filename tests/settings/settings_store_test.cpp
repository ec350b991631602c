#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

#include "settings_store.h"

// The store against real config files, each test in a config folder of its own.
class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void roundTripsThroughConfigFile_data();
    void roundTripsThroughConfigFile();
    void laterWriteReplacesAnyStoredValue();
    void readsStoredText_data();
    void readsStoredText();
    void damagedFileGivesDefaultsAndIsRewritten_data();
    void damagedFileGivesDefaultsAndIsRewritten();
    void writeCreatesMissingFolder();
    void writeToBlockedFolderFails_data();
    void writeToBlockedFolderFails();
    void writeToReadOnlyFolderFails();
    void ignoresSystemWideSettings();

private:
    static constexpr int kDefault = 42;

    QString configFile() const { return configDir_->filePath(QStringLiteral("QARN.conf")); }
    void writeConfig(const QByteArray& content) const;
    QByteArray readConfig() const;
    QStringList sortedConfigLines() const;
    QString copyOfConfig() const;

    std::unique_ptr<QTemporaryDir> configDir_;
    std::unique_ptr<QTemporaryDir> systemDir_;
    std::unique_ptr<QTemporaryDir> copyDir_;
};

void SettingsStoreTest::init() {
    configDir_ = std::make_unique<QTemporaryDir>();
    systemDir_ = std::make_unique<QTemporaryDir>();
    copyDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(configDir_->isValid() && systemDir_->isValid() && copyDir_->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir_->path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemDir_->path());
}

void SettingsStoreTest::writeConfig(const QByteArray& content) const {
    QFile file(configFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QByteArray SettingsStoreTest::readConfig() const {
    QFile file(configFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList SettingsStoreTest::sortedConfigLines() const {
    QStringList lines = QString::fromUtf8(readConfig()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// QSettings keeps what it parsed per path for the whole process; a copy under a new name is
// parsed afresh from the bytes on disk.
QString SettingsStoreTest::copyOfConfig() const {
    const QString copy = copyDir_->filePath(QStringLiteral("copy.conf"));
    QFile::remove(copy);
    return QFile::copy(configFile(), copy) ? copy : QString();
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
        QVERIFY(store.WriteSettingInt(kSettingsSection, kThemeValue, theme));
        QVERIFY(store.WriteSettingInt(kSettingsSection, kTabValue, tab));
    }

    // The file is replaced in one step: no temporary or lock file is left beside it.
    const QStringList entries =
        QDir(configDir_->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(entries, QStringList{"QARN.conf"});
    QCOMPARE(sortedConfigLines(), lines);
    QSettings onDisk(copyOfConfig(), QSettings::IniFormat);
    onDisk.allKeys();
    QCOMPARE(onDisk.status(), QSettings::NoError);
    QCOMPARE(onDisk.value("Settings/Theme"), QVariant(QString::number(theme)));

    const SettingsStore reopened;
    QCOMPARE(reopened.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), theme);
    QCOMPARE(reopened.ReadSettingInt(kSettingsSection, kTabValue, kDefault), tab);
}

void SettingsStoreTest::laterWriteReplacesAnyStoredValue() {
    writeConfig("[Settings]\nTheme=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x3)\nTab=1, 2\n");
    SettingsStore store;
    // A close that is asked for, cancelled and asked for again writes twice; the last one stays.
    QVERIFY(store.WriteSettingInt(kSettingsSection, kThemeValue, 1));
    QVERIFY(store.WriteSettingInt(kSettingsSection, kTabValue, 1));
    QVERIFY(store.WriteSettingInt(kSettingsSection, kThemeValue, 5));
    QVERIFY(store.WriteSettingInt(kSettingsSection, kTabValue, 6));

    QCOMPARE(sortedConfigLines(), (QStringList{"Tab=6", "Theme=5", "[Settings]"}));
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
    theme("list", "1, 2", kDefault);
    theme("typed integer", "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x3)", kDefault);
    theme("byte array", "@ByteArray(3)", kDefault);
    theme("invalid", "@Invalid()", kDefault);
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
}

void SettingsStoreTest::damagedFileGivesDefaultsAndIsRewritten() {
    QFETCH(QByteArray, file);

    writeConfig(file);
    {
        SettingsStore store;
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), kDefault);
        QCOMPARE(store.ReadSettingInt(kSettingsSection, kTabValue, kDefault), kDefault);
        QVERIFY(store.WriteSettingInt(kSettingsSection, kThemeValue, 3));
        QVERIFY(store.WriteSettingInt(kSettingsSection, kTabValue, 4));
    }

    QSettings onDisk(copyOfConfig(), QSettings::IniFormat);
    onDisk.allKeys();
    QCOMPARE(onDisk.status(), QSettings::NoError);
    QCOMPARE(onDisk.value("Settings/Theme"), QVariant(QStringLiteral("3")));
    QCOMPARE(onDisk.value("Settings/Tab"), QVariant(QStringLiteral("4")));
}

void SettingsStoreTest::writeCreatesMissingFolder() {
    const QString folder = configDir_->filePath(QStringLiteral("missing/too"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);

    SettingsStore store;
    QVERIFY(store.WriteSettingInt(kSettingsSection, kTabValue, 2));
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
    QFile blocker(configDir_->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write(blockerContent);
    blocker.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir_->filePath(folder));

    SettingsStore store;
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), kDefault);
    QVERIFY(!store.WriteSettingInt(kSettingsSection, kThemeValue, 3));
    QVERIFY(!store.WriteSettingInt(kSettingsSection, kTabValue, 4));

    QVERIFY(blocker.open(QIODevice::ReadOnly));
    QCOMPARE(blocker.readAll(), blockerContent);
}

void SettingsStoreTest::writeToReadOnlyFolderFails() {
    const QByteArray stored("[Settings]\nTheme=1\nTab=2\n");
    writeConfig(stored);
    const QString folder = configDir_->path();
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const auto restore = qScopeGuard([&folder] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QFile probe(configDir_->filePath(QStringLiteral("probe")));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QSKIP("This user may write into read-only folders.");
    }

    SettingsStore store;
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), 1);
    QVERIFY(!store.WriteSettingInt(kSettingsSection, kThemeValue, 3));
    QCOMPARE(readConfig(), stored);
}

void SettingsStoreTest::ignoresSystemWideSettings() {
    QFile systemFile(systemDir_->filePath(QStringLiteral("QARN.conf")));
    QVERIFY(systemFile.open(QIODevice::WriteOnly));
    systemFile.write("[Settings]\nTheme=5\nTab=6\n");
    systemFile.close();

    const SettingsStore store;
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kThemeValue, kDefault), kDefault);
    QCOMPARE(store.ReadSettingInt(kSettingsSection, kTabValue, kDefault), kDefault);
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
