// A routine's file: its origin remark, its bytes read and written back as they were, and the
// list of recent files kept between runs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "recent_files.h"
#include "routine_file.h"
#include "routine_origin.h"

namespace {

// Tests the plain functions and the list class behind a routine's file, without a window. Tables
// drive the parsing of the origin remark and the trip from file bytes to editor text and back,
// where the format found on reading is what lets the writing side restore the same bytes. The
// recent list is tested through a file in a folder of its own for each test, and a second
// RecentFiles on that file plays the part of the next run or of another window.
struct RemarkCase {
    const char* name;
    const char* line;
    bool remark;
    // Empty while remark is true means that the line is the origin remark but its number is
    // refused; the two results are checked apart.
    std::optional<std::uint32_t> origin;
};

class OriginRemarks : public testing::TestWithParam<RemarkCase> {};

TEST_P(OriginRemarks, AreReadAsTheAssemblerReadsNumbers) {
    EXPECT_EQ(IsOriginRemark(GetParam().line), GetParam().remark) << GetParam().line;
    EXPECT_EQ(ReadOriginRemark(GetParam().line), GetParam().origin) << GetParam().line;
}

// Decimal 100679680 is 0x06004000, and 0x100000000 is one more than 32 bits can hold. An odd
// address is refused, and so is 0100, which could be octal or decimal. "originally" shows that the
// word must end after "origin", not just begin with it.
const RemarkCase kRemarkCases[] = {
    {"AsWritten", "! korvane: origin 0x06004000", true, 0x06004000},
    {"BlanksAnywhere", "  !korvane:\torigin   0x06010000  \r", true, 0x06010000},
    {"DollarHex", "! korvane: origin $6004000", true, 0x06004000},
    {"SuffixHex", "! korvane: origin 6004000h", true, 0x06004000},
    {"Decimal", "! korvane: origin 100679680", true, 0x06004000},
    {"Odd", "! korvane: origin 0x06004001", true, std::nullopt},
    {"TooLarge", "! korvane: origin 0x100000000", true, std::nullopt},
    {"AmbiguousOctal", "! korvane: origin 0100", true, std::nullopt},
    {"NoNumber", "! korvane: origin", true, std::nullopt},
    {"Garbage", "! korvane: origin here", true, std::nullopt},
    {"AnotherWord", "! korvane: originally 0x06004000", false, std::nullopt},
    {"AnotherRemark", "! origin 0x06004000", false, std::nullopt},
    {"NoRemark", "\tmov #1,r0", false, std::nullopt},
    {"Empty", "", false, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Lines, OriginRemarks, testing::ValuesIn(kRemarkCases),
                         [](const testing::TestParamInfo<RemarkCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(OriginRemarks, AreWrittenSoThatTheyReadBack) {
    // Zero and 0xFFFFFFFE are the lowest and highest even addresses of 32 bits.
    for (const std::uint32_t origin : {0U, 0x06004000U, 0x0600FFFEU, 0xFFFFFFFEU}) {
        const std::string remark = OriginRemark(origin);
        EXPECT_TRUE(remark.starts_with("! korvane: origin 0x")) << remark;
        EXPECT_EQ(ReadOriginRemark(remark), origin) << remark;
    }
    EXPECT_EQ(OriginRemark(0x06004000), "! korvane: origin 0x06004000");
}

TEST(OriginField, TakesEvenHexAddresses) {
    // The field takes hex with or without 0x, so the marks that the remark accepts, a leading $
    // and a trailing h, are refused here. 106004000 has nine hex digits and does not fit 32 bits.
    // Capitals, small letters and blanks around the number make no difference.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"06004000", 0x06004000},
        {"0x0600FFFC", 0x0600FFFC},
        {" 6004000 ", 0x06004000},
        {"ffffFFFe", 0xFFFFFFFE},
        {"0", 0},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"06004001", std::nullopt},
        {"106004000", std::nullopt},
        {"$6004000", std::nullopt},
        {"6004000h", std::nullopt},
    };
    for (const auto& [text, origin] : cases) {
        EXPECT_EQ(ReadOriginField(text), origin) << "'" << text << "'";
    }
}

struct FormatCase {
    const char* name;
    std::string bytes;
    SourceFormat format;
    std::string text;
};

class SourceBytes : public testing::TestWithParam<FormatCase> {};

TEST_P(SourceBytes, ReadAndWrittenBackAsTheyWere) {
    const FormatCase& c = GetParam();
    // The format is taken from the bytes once and then handed to both conversions: the text alone
    // no longer tells which line ends or byte order mark the file had.
    const SourceFormat format = FormatOf(c.bytes);
    EXPECT_EQ(format.Encoding, c.format.Encoding);
    EXPECT_EQ(format.Ends, c.format.Ends);
    EXPECT_EQ(format.ByteOrderMark, c.format.ByteOrderMark);
    const std::string text = EditorText(c.bytes, format);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(FileBytes(text, format), c.bytes);
}

// The text has bare line feeds whatever the file used, and no byte order mark. In ShiftJisRemark
// 0x83 follows an ASCII blank, where UTF-8 allows no continuation byte, so the bytes are taken as
// Latin-1, in which each byte is a character and can be written back unchanged. An empty file
// counts as UTF-8 with line feeds.
const FormatCase kFormatCases[] = {
    {"Lf", "\tnop\n\trts\n", {TextEncoding::Utf8, LineEnds::Lf, false}, "\tnop\n\trts\n"},
    {"CrLf", "\tnop\r\n\trts\r\n", {TextEncoding::Utf8, LineEnds::CrLf, false}, "\tnop\n\trts\n"},
    {"Cr", "\tnop\r\trts\r", {TextEncoding::Utf8, LineEnds::Cr, false}, "\tnop\n\trts\n"},
    {"NoLastLineEnd",
     "\tnop\r\n\trts",
     {TextEncoding::Utf8, LineEnds::CrLf, false},
     "\tnop\n\trts"},
    {"ByteOrderMark", "\xEF\xBB\xBF\tnop\n", {TextEncoding::Utf8, LineEnds::Lf, true}, "\tnop\n"},
    {"Utf8Remark",
     "\tnop ! \xE3\x82\xAB\n",
     {TextEncoding::Utf8, LineEnds::Lf, false},
     "\tnop ! \xE3\x82\xAB\n"},
    {"ShiftJisRemark",
     "\tnop ! \x83\x4A\x83\x45\r\n",
     {TextEncoding::Latin1, LineEnds::CrLf, false},
     "\tnop ! \x83\x4A\x83\x45\n"},
    {"Empty", "", {TextEncoding::Utf8, LineEnds::Lf, false}, ""},
    {"BlankLines", "\n\n\n", {TextEncoding::Utf8, LineEnds::Lf, false}, "\n\n\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, SourceBytes, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(SourceBytes, Utf8IsValidOnlyAsTheStandardSays) {
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xE3\x82\xAB", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC0\xAF", false},          // an overlong "/"
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE3\x82", false},          // cut short
        {"\x80", false},              // a continuation alone
        {"\xFF", false},
    };
    for (const auto& [bytes, valid] : cases) {
        // The bytes are printed escaped, as most of the refused ones could not be shown as text.
        EXPECT_EQ(IsValidUtf8(bytes), valid) << testing::PrintToString(bytes);
    }
}

class RecentFilesTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = testing::TempDir() + "/recent_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        // The folder's name is the same in each run, so what an earlier run left has to go first.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // The korvane folder is not made here, so that the first add has to make it.
        file_ = folder_ + "/korvane/recent-routines";
    }
    std::string Content() const {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string folder_;
    std::string file_;
};

// Adding a path again moves it to the front: one, two, one gives one, two. The twenty further
// paths push the list over its limit, and the oldest drop off the end.
TEST_F(RecentFilesTest, KeepTheNewestFirstOnceEach) {
    RecentFiles recent(file_);
    EXPECT_TRUE(recent.paths().empty());
    recent.add("/a/one.s");
    recent.add("/a/two.s");
    recent.add("/a/one.s");
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{"/a/one.s", "/a/two.s"}));
    EXPECT_EQ(Content(), "/a/one.s\n/a/two.s\n");  // its folder made on the way
    for (int i = 0; i < 20; ++i) {
        recent.add("/b/" + std::to_string(i) + ".s");
    }
    EXPECT_EQ(recent.paths().size(), RecentFiles::kMostFiles);
    EXPECT_EQ(recent.paths().front(), "/b/19.s");
    EXPECT_EQ(RecentFiles(file_).paths(), recent.paths());  // as the next run reads it
    recent.remove("/b/19.s");
    EXPECT_EQ(recent.paths().front(), "/b/18.s");
    recent.clear();
    // Read through a new object, since clear has to empty the file and not just the list in
    // memory.
    EXPECT_TRUE(RecentFiles(file_).paths().empty());
}

// The file holds one path a line, so "/a/two\n/etc/passwd" would come back as two entries, the
// second a path that was not added.
TEST_F(RecentFilesTest, NeverKeepAPathWithALineBreak) {
    RecentFiles recent(file_);
    recent.add("/a/one.s");
    recent.add("/a/two\n/etc/passwd");
    recent.add("/a/three\r.s");
    EXPECT_EQ(RecentFiles(file_).paths(), std::vector<std::string>{"/a/one.s"});
}

TEST_F(RecentFilesTest, OfTwoWindowsJoinRatherThanUndoEachOther) {
    RecentFiles first(file_);
    // Both lists are read before either add, so the second knows nothing of one.s. Had it written
    // only what it held in memory, one.s would be lost; add has to take in what the file holds by
    // then.
    RecentFiles second(file_);
    first.add("/a/one.s");
    second.add("/a/two.s");
    EXPECT_EQ(RecentFiles(file_).paths(), (std::vector<std::string>{"/a/two.s", "/a/one.s"}));
}

TEST_F(RecentFilesTest, LeaveWhatIsNoRegularFileAlone) {
    // mkfifo does not make the folder above it, so it is made first.
    std::filesystem::create_directories(folder_ + "/korvane");
    ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    RecentFiles recent(file_);  // a FIFO is never opened, so nothing waits on it
    recent.add("/a/one.s");
    EXPECT_TRUE(std::filesystem::is_fifo(file_));
    // The list still works in memory when it cannot be kept in the file.
    EXPECT_EQ(recent.paths(), std::vector<std::string>{"/a/one.s"});
}

}  // namespace
