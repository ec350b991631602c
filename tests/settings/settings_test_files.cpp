/*
 * Puts files in the states that settings tests need and reads back what is there. KindsIn and
 * ContentsIn turn a folder into plain values that can be compared before and after a step. The
 * case tables hold the data, and MakeUnreadableFile and MakeLeftover turn a row into files on
 * disk. Cases that rest on file modes have no effect on a privileged process until
 * GiveUpFileOverrides has run, and UndoUnreadableFile makes the folder writable again.
 * WarningCounter gathers Qt warnings through a process-wide handler and a list guarded by one
 * mutex.
 */
#include "settings_test_files.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

#include <initializer_list>

namespace {

QByteArray Name(const QString& path) {
    return QFile::encodeName(path);
}

char KindOf(const QString& path) {
    struct stat info {};
    // lstat looks at the link itself, so a link gives 'l' even when its target is missing; stat
    // would report the target's kind.
    if (lstat(Name(path).constData(), &info) != 0) {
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

// System is needed for FIFOs, sockets and broken links, and Hidden for dot files; without them
// such entries would be missing from the lists.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The id of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) {
        // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would
        // run and flush a second time.
        _exit(0);
    }
    // Until it is reaped, the ended child stays as a zombie and its id still counts as existing.
    waitpid(child, nullptr, 0);
    return child;
}

// For process 1234 and suffix Ab3xYz this gives QARN.conf.korvane-saving.1234.Ab3xYz.
QString SaveName(pid_t process, const char* suffix) {
    return QStringLiteral("QARN.conf.korvane-saving.%1.%2").arg(process).arg(QLatin1String(suffix));
}

constexpr uid_t kOtherUser = 65534;  // nobody

QMutex& WarningsLock() {
    static QMutex lock;
    return lock;
}
QStringList* warnings = nullptr;
QtMessageHandler previousHandler = nullptr;

// Qt may call this from any thread. The lock covers only the append and is released before the
// message is passed on, so the previous handler never runs under it.
void CountWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg) {
        const QMutexLocker locker(&WarningsLock());
        if (warnings != nullptr) {
            warnings->append(message);
        }
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

}  // namespace

bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// An empty result stands for an empty file as well as for one that can't be opened.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MakeFifo(const QString& path) {
    return mkfifo(Name(path).constData(), 0600) == 0;
}

bool MakeLink(const QString& target, const QString& path) {
    return symlink(Name(target).constData(), Name(path).constData()) == 0;
}

void SetModificationTime(const QString& path, std::time_t time) {
    const timespec times[2] = {{time, 0}, {time, 0}};
    // Sets access and modification time alike, and on a link itself rather than on its target.
    utimensat(AT_FDCWD, Name(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Follows links, unlike KindOf. The mask keeps the set-id and sticky bits too; 0 means a failed
// stat or a file with no permissions.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    return stat(Name(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QStringList KindsIn(const QString& folder) {
    QStringList kinds;
    for (const QString& name : Entries(folder)) {
        kinds << name + u' ' + QChar::fromLatin1(KindOf(folder + u'/' + name));
    }
    return kinds;
}

QMap<QString, QByteArray> ContentsIn(const QString& folder) {
    QMap<QString, QByteArray> contents;
    for (const QString& name : Entries(folder)) {
        // Opening a FIFO for reading could block without a writer, so only regular files are read;
        // links are left out as well.
        if (KindOf(folder + u'/' + name) == 'f') {
            contents.insert(name, ReadFile(folder + u'/' + name));
        }
    }
    return contents;
}

// Makes permission checks apply to a test run as root. CAP_CHOWN is not dropped, so MakeLeftover
// can still give files away where the process holds it.
void GiveUpFileOverrides() {
#ifdef __linux__
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return;
    }
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // Capabilities are spread over 32-bit words: number 1 is bit 1 of data[0], number 33 would
        // be bit 1 of data[1].
        const unsigned bit = 1U << (capability % 32);
        data[capability / 32].effective &= ~bit;
        // With the permitted bit gone too, the thread can't simply raise the capability again.
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    syscall(SYS_capset, &header, data);
#endif
}

// The list and previous handler are shared by the whole process, so only one counter may live at a
// time: a second would replace the list and make CountWarning forward to itself.
WarningCounter::WarningCounter() {
    const QMutexLocker locker(&WarningsLock());
    warnings = new QStringList;
    previousHandler = qInstallMessageHandler(CountWarning);
}

WarningCounter::~WarningCounter() {
    // The handler goes first so that new messages bypass the list; a call already under way finds
    // either the list or null under the lock.
    qInstallMessageHandler(previousHandler);
    const QMutexLocker locker(&WarningsLock());
    delete warnings;
    warnings = nullptr;
}

int WarningCounter::count() const {
    return static_cast<int>(messages().size());
}

QStringList WarningCounter::messages() const {
    const QMutexLocker locker(&WarningsLock());
    return *warnings;
}

// In each row Theme ends as 5 and Tab as 6, while all other text stays byte for byte. Added lines
// go after the section's last filled line, Tab before Theme, with the file's own line ends.
const std::vector<SavedFileCase>& SavedFileCases() {
    static const std::vector<SavedFileCase> cases = {
        {"other sections, comments and blank lines",
         "; my settings\n\n[Settings]\nTheme=3 ; dark\nTab = 4\n\n[Keep]\nMine=42\n",
         "; my settings\n\n[Settings]\nTheme=5 ; dark\nTab = 6\n\n[Keep]\nMine=42\n"},
        {"CR LF line ends", "[Keep]\r\nMine=42\r\n[Settings]\r\nTheme=3\r\nTab=4\r\n",
         "[Keep]\r\nMine=42\r\n[Settings]\r\nTheme=5\r\nTab=6\r\n"},
        {"lists, text and quoted values",
         "[Settings]\nOdd=abc\nList=1, 2\nTheme=\"3\"\nTab=@String(4)\nHex=$1F\n",
         "[Settings]\nOdd=abc\nList=1, 2\nTheme=5\nTab=6\nHex=$1F\n"},
        {"sections and names with spaces",
         "[My Section]\nKey Name = some text \n[Settings]\nTheme=1\nTab=2\n[Last One]\nA B=\"c, "
         "d\"\n",
         "[My Section]\nKey Name = some text \n[Settings]\nTheme=5\nTab=6\n[Last One]\nA B=\"c, "
         "d\"\n"},
        {"values added to their section", "[Settings]\r\nOther=x\r\n\r\n[Keep]\r\nMine=42\r\n",
         "[Settings]\r\nOther=x\r\nTab=6\r\nTheme=5\r\n\r\n[Keep]\r\nMine=42\r\n"},
        {"section added, no last line end", "[Keep]\nMine=42",
         "[Keep]\nMine=42\n\n[Settings]\nTab=6\nTheme=5\n"},
        {"the later of two lines changes", "[Settings]\nTheme=1\nTab=2\n[Settings]\nTheme=3\n",
         "[Settings]\nTheme=1\nTab=6\n[Settings]\nTheme=5\n"},
        {"byte order mark", "\xEF\xBB\xBF[Settings]\nTheme=3\nTab=4\n",
         "\xEF\xBB\xBF[Settings]\nTheme=5\nTab=6\n"},
        {"empty file", "", "[Settings]\nTab=6\nTheme=5\n"},
    };
    return cases;
}

// The second string selects the branch in MakeUnreadableFile and must match it exactly, or the
// setup returns false.
const std::vector<UnreadableFileCase>& UnreadableFileCases() {
    static const std::vector<UnreadableFileCase> cases = {
        {"larger than any settings file", "too large"},
        {"larger, through a link", "too large through a link"},
        {"larger, in a read-only folder", "too large in a read-only folder"},
        {"write-only", "write-only"},
        {"write-only, through a link", "write-only through a link"},
        {"a FIFO", "FIFO"},
        {"a folder", "folder"},
    };
    return cases;
}

bool MakeUnreadableFile(const char* setup, const QString& configFolder,
                        const QString& otherFolder) {
    const QString file = configFolder + QStringLiteral("/QARN.conf");
    const QString elsewhere = otherFolder + QStringLiteral("/elsewhere.conf");
    const QByteArray settings("[Settings]\nTheme=3\nTab=4\n[Keep]\nMine=42\n");
    // The padding is one comment line, so only the size is unusual: 40 bytes of settings plus
    // 70002 make 70042.
    const QByteArray large = settings + ';' + QByteArray(70000, '0') + '\n';
    const QString kind = QString::fromLatin1(setup);
    if (kind == QStringLiteral("too large")) {
        return WriteFile(file, large);
    }
    if (kind == QStringLiteral("too large through a link")) {
        return WriteFile(elsewhere, large) && MakeLink(elsewhere, file);
    }
    if (kind == QStringLiteral("too large in a read-only folder")) {
        // The file has to be written before the folder loses its write permission, as none can be
        // created in it afterwards.
        return WriteFile(file, large) && chmod(Name(configFolder).constData(), 0500) == 0;
    }
    if (kind == QStringLiteral("write-only")) {
        return WriteFile(file, settings) && chmod(Name(file).constData(), 0200) == 0;
    }
    if (kind == QStringLiteral("write-only through a link")) {
        return WriteFile(elsewhere, settings) && chmod(Name(elsewhere).constData(), 0200) == 0 &&
               MakeLink(elsewhere, file);
    }
    if (kind == QStringLiteral("FIFO")) {
        return MakeFifo(file);
    }
    if (kind == QStringLiteral("folder")) {
        // The file inside keeps the folder from being removed by rmdir or replaced by a rename.
        return QDir().mkdir(file) && WriteFile(file + QStringLiteral("/inside"), settings);
    }
    return false;
}

void UndoUnreadableFile(const QString& configFolder) {
    chmod(Name(configFolder).constData(), 0700);
}

// Built anew on each call because the names carry live process ids. The last flag is true only for
// the first two rows: old, the user's own, from an ended process and with a six-character suffix.
// Later rows each break a part of that, such as 12x for the id or the seven characters of Ab3xYz7.
std::vector<LeftoverCase> LeftoverCases() {
    const QByteArray settings("[Settings]\nTheme=1\nTab=2\n");
    const pid_t ended = EndedProcess();
    // The parent is a running process other than the test itself.
    const pid_t running = getppid();
    return {
        {SaveName(ended, "Ab3xYz"), "[Settings]\nThe", false, false, true},
        {SaveName(ended, "Q1w2E3"), "", false, false, true},
        // A save that another instance makes right now.
        {SaveName(ended, "Zz9Yy8"), settings, true, false, false},
        {SaveName(running, "Pp0Oo9"), settings, false, false, false},
        // Named as ours, but another user's.
        {SaveName(ended, "Uu7Ii6"), settings, false, true, false},
        // The user's own files, whatever they look like.
        {QStringLiteral("QARN.conf.Backup"), settings, false, false, false},
        {QStringLiteral("QARN.conf.BACKUP"), settings, false, false, false},
        {QStringLiteral("QARN.conf.Before"), settings, false, false, false},
        {QStringLiteral("QARN.conf.KkJydr"), settings, false, false, false},
        {QStringLiteral("QARN.conf.saving.Ab3xYz"), settings, false, false, false},
        {QStringLiteral("QARN.conf.korvane-saving.12x.Ab3xYz"), settings, false, false, false},
        {SaveName(ended, "Ab3xYz7"), settings, false, false, false},
        {QStringLiteral("other.conf.korvane-saving.%1.Ab3xYz").arg(ended), settings, false, false,
         false},
    };
}

bool MakeLeftover(const QString& folder, const LeftoverCase& leftover) {
    const QString path = folder + u'/' + leftover.name;
    if (!WriteFile(path, leftover.content)) {
        return false;
    }
    if (!leftover.fresh) {
        // An hour back, so the file can't pass for a save in progress; a fresh one keeps the time
        // of its writing.
        SetModificationTime(path, std::time(nullptr) - 3600);
    }
    // Given away last: only the owner may set the file's time.
    return !leftover.otherUsers || chown(Name(path).constData(), kOtherUser, kOtherUser) == 0;
}
