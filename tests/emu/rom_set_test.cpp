/*
 * Checks the reading of the four ROM set files, from the PLA text format up to a whole folder. The
 * first tests hand text straight to parsePla and evaluatePla. The LoadRomSet tests write real
 * files into a temporary folder, damage or move some of them, and compare the exact message that
 * loadRomSet gives. Since a set can have several faults at once, the order in which they are
 * reported is tested as well.
 */
#include "emu/rom_set.h"
#include "host/rom_loader.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> bytesOf(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// ---------------------------------------------------------------- parsePla

struct PlaCase {
    const char* name;
    // The file's whole content; inputs and outputs below are the widths the parser is told to
    // expect, whatever the text itself declares.
    std::string text;
    int inputs;
    int outputs;
    bool accepted;
    std::vector<PlaTerm> terms;
};

// Compares field by field and position by position, so terms in another order than the file's
// count as different.
bool sameTerms(const std::vector<PlaTerm>& a, const std::vector<PlaTerm>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].mask != b[i].mask || a[i].value != b[i].value || a[i].outputs != b[i].outputs) {
            return false;
        }
    }
    return true;
}

TEST(ParsePla, TableOfFiles) {
    // In "01-- 1" the first two inputs matter, giving mask 0x3, and only the second must be 1,
    // giving value 0x2. Outputs are numbered the same way: in "1111 0000 1010 0101" bits 0 to 3,
    // 8, 10, 13 and 15 are set, which is 0xA50F. The expected terms of a rejected file are left
    // empty and are not compared.
    const std::vector<PlaCase> cases = {
        {"inputs left to right are bits 0 up", "01-- 1", 4, 1, true, {{0x3, 0x2, 0x1}}},
        {"outputs left to right are bits 0 up", "1 0001", 1, 4, true, {{0x1, 0x1, 0x8}}},
        {"comments and directives skipped",
         "# 0101 1\n.i 4\n.o 1\n1111 1\n.e\n",
         4,
         1,
         true,
         {{0xF, 0xF, 0x1}}},
        {"directive with leading blanks holding no digits is blank",
         "  .e\n1 1\n",
         1,
         1,
         true,
         {{1, 1, 1}}},
        {"directive with leading blanks holding digits rejects", " .o 16\n1 1\n", 1, 1, false, {}},
        {"CR LF", "10 1\r\n01 0\r\n", 2, 1, true, {{3, 1, 1}, {3, 2, 0}}},
        {"CR only, no final terminator", "10 1\r01 0", 2, 1, true, {{3, 1, 1}, {3, 2, 0}}},
        {"output split by blanks",
         "10101010 1111 0000 1010 0101",
         8,
         16,
         true,
         {{0xFF, 0x55, 0xA50F}}},
        {"leading blanks and letters ignored", "  \t x1x0 |1| ", 2, 1, true, {{3, 1, 1}}},
        {"output chars other than 1 are clear", "1 -~0", 1, 3, true, {{1, 1, 0}}},
        {"tilde line gives no term", "1~ 1\n11 1\n", 2, 1, true, {{3, 3, 1}}},
        {"only tilde lines: no terms", "1~ 1\n~1 1\n", 2, 1, false, {}},
        {"seven inputs where eight are needed", "1010101 1111111111111111", 8, 16, false, {}},
        {"too many outputs", "1 11", 1, 1, false, {}},
        {"missing output field", "1\n", 1, 1, false, {}},
        {"tilde line with wrong width still rejects", "1~1 1", 2, 1, false, {}},
        {"empty file", "", 1, 1, false, {}},
        {"only comments", "# nothing\n.e\n", 1, 1, false, {}},
        {"bad line after good ones rejects all", "1 1\n11 1\n", 1, 1, false, {}},
    };
    for (const PlaCase& c : cases) {
        // The leftover term makes an accepted parse prove that it replaces the old contents; if it
        // appended, the sizes would differ.
        std::vector<PlaTerm> terms{{9, 9, 9}};
        bool accepted = parsePla(bytesOf(c.text), c.inputs, c.outputs, terms);
        EXPECT_EQ(accepted, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(sameTerms(terms, c.terms)) << c.name;
        }
    }
}

TEST(ParsePla, EvaluateOrsMatchingTerms) {
    std::vector<PlaTerm> terms;
    ASSERT_TRUE(parsePla(bytesOf("1- 10\n-1 01\n00 11\n"), 2, 2, terms));
    // Input 0 matches only the third term, which sets both outputs. Input 3 matches the first two,
    // and their outputs 1 and 2 combine to 3.
    EXPECT_EQ(evaluatePla(terms, 0), 3u);
    EXPECT_EQ(evaluatePla(terms, 1), 1u);
    EXPECT_EQ(evaluatePla(terms, 2), 2u);
    EXPECT_EQ(evaluatePla(terms, 3), 3u);
}

// -------------------------------------------------------------- loadRomSet

const char* const kFileNames[4] = {"mp1343.u1", "cm72010.u3", "tms1100_common1_micro.pla",
                                   "tms1100_vclock3_output.pla"};

// A term of dashes matches every input. Its single 1 is the last of sixteen outputs, so it is bit
// 15 and reads back as 0x8000; the last of eight in the output PLA reads back as 0x80.
const std::string kMicroPla = ".i 8\n.o 16\n-------- 0000000000000001\n";
const std::string kOutputPla = ".i 5\n.o 8\n----- 00000001\n";

// Gives each test a folder of its own, empty at the start and deleted with all its contents at the
// end.
class LoadRomSet : public ::testing::Test {
  protected:
    fs::path folder;

    void SetUp() override {
        std::random_device random;
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("quill_roms_" + std::to_string(random()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static void write(const fs::path& path, const std::string& bytes) {
        // Lets a set be written into a subfolder that does not exist yet, or into the main folder
        // after a test has removed it.
        fs::create_directories(path.parent_path());
        // Binary mode keeps sizes and line ends exact; in text mode Windows would write two bytes
        // for each "\n".
        std::ofstream file(path, std::ios::binary);
        file << bytes;
    }
    // Writes a valid set; contents[i] replaces file i when given.
    void writeSet(const fs::path& where, std::vector<const std::string*> contents = {}) {
        std::string defaults[4] = {std::string(2048, '\x11'), std::string(4096, '\x22'), kMicroPla,
                                   kOutputPla};
        for (int i = 0; i < 4; ++i) {
            // Pointers tell "use the default" (null, or past the end of the list) from "write an
            // empty file" (a pointer to an empty string).
            const std::string* given =
                i < static_cast<int>(contents.size()) ? contents[i] : nullptr;
            write(where / kFileNames[i], given ? *given : defaults[i]);
        }
    }
    bool load(RomSet& set, std::string& error) { return loadRomSet(folder.wstring(), set, error); }
};

TEST_F(LoadRomSet, LoadsAValidSet) {
    writeSet(folder);
    RomSet set;
    // Any starting text will do: a successful load must leave the caller's string as it was.
    std::string error = "untouched";
    ASSERT_TRUE(load(set, error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(set.programRom, std::vector<unsigned char>(2048, 0x11));
    EXPECT_EQ(set.speechRom, std::vector<unsigned char>(4096, 0x22));
    EXPECT_EQ(set.microPla, bytesOf(kMicroPla));
    // Stops the test here if the count is wrong, since the next line indexes the first term.
    ASSERT_EQ(set.microTerms.size(), 1u);
    EXPECT_EQ(set.microTerms[0].outputs, 0x8000u);
    ASSERT_EQ(set.outputTerms.size(), 1u);
    EXPECT_EQ(set.outputTerms[0].outputs, 0x80u);
}

TEST_F(LoadRomSet, MissingFilesReportTheFirstInOrder) {
    // For each file: remove it and every later one; the message names it.
    for (int missing = 0; missing < 4; ++missing) {
        fs::remove_all(folder);
        writeSet(folder);
        // With missing = 1 the last three files are gone, yet the message must name only
        // cm72010.u3, the first of them.
        for (int i = missing; i < 4; ++i) {
            fs::remove(folder / kFileNames[i]);
        }
        RomSet set;
        std::string error;
        EXPECT_FALSE(load(set, error));
        EXPECT_EQ(error, std::string("Could not find the ROM file ") + kFileNames[missing] + ".");
    }
}

TEST_F(LoadRomSet, SubfolderAndPrecedence) {
    // The whole set in vclock3/ loads.
    writeSet(folder / "vclock3");
    RomSet set;
    std::string error;
    ASSERT_TRUE(load(set, error)) << error;
    // The folder itself wins over the subfolder.
    std::string mine(2048, '\x33');
    // Only the program ROM is in the main folder now and the other three are still in vclock3/, so
    // the search is made for each file and not for the set as a whole. 0x33 instead of the default
    // 0x11 shows which copy was read.
    write(folder / kFileNames[0], mine);
    ASSERT_TRUE(load(set, error)) << error;
    EXPECT_EQ(set.programRom[0], 0x33);
    // A directory with the file's name is not the file.
    fs::remove_all(folder / "vclock3");
    // The program ROM is still in place, so the search gets as far as the speech ROM and meets the
    // directory there.
    fs::create_directories(folder / kFileNames[1]);
    EXPECT_FALSE(load(set, error));
    EXPECT_EQ(error, "Could not find the ROM file cm72010.u3.");
}

TEST_F(LoadRomSet, ChecksInOrderOfPrecedence) {
    const std::string empty;
    // The wrong sizes are one byte under and one byte over, so a check that is off by one in
    // either direction would fail.
    const std::string shortProgram(2047, '\0');
    const std::string longSpeech(4097, '\0');
    const std::string badMicro = "1010101 1111111111111111\n";
    const std::string badOutput = "10101 1111111\n";
    // Both fields have the right width, so no line is at fault; the file is refused because it
    // yields no terms.
    const std::string onlyTildes = "~~~~~~~~ 1111111111111111\n";
    // The bad line is the third only if CR LF counts as one line end and if comments and empty
    // lines are counted too. The message quotes the line without its line end.
    const std::string badThirdLine = "# a comment\r\n\r\n10101010 111111111111111\r\n";
    // Cut short at a line boundary: two of the three terms its header
    // declares (a line with ~ counts as one).
    const std::string cutShortPla = ".i 5\n.o 8\n.p 3\n----- 00000001\n~---- 00000010\n";
    // One more term brings the count to the declared three, the ~ line included, and the set
    // loads.
    const std::string wholePla = cutShortPla + "1---- 00000100\n";
    const char* speechMessage = "The speech ROM (cm72010.u3) should be 4096 bytes.";
    const char* programMessage = "The clock program ROM (mp1343.u1) should be 2048 bytes.";
    const char* microEmpty = "The microinstruction PLA file could not be read. "
                             "tms1100_common1_micro.pla holds no product terms.";
    const char* microLine1 = "The microinstruction PLA file could not be read. In "
                             "tms1100_common1_micro.pla, line 1 could not be read: "
                             "\"1010101 1111111111111111\".";
    const char* outputMessage = "The output PLA file could not be read. In "
                                "tms1100_vclock3_output.pla, line 1 could not be read: "
                                "\"10101 1111111\".";
    // A null message marks a set that must load and leave the error empty.
    struct Case {
        const char* name;
        std::vector<const std::string*> files;
        const char* message;
    } cases[] = {
        {"empty speech ROM", {nullptr, &empty}, speechMessage},
        {"empty program ROM", {&empty}, programMessage},
        {"both sizes wrong: speech first", {&shortProgram, &longSpeech}, speechMessage},
        {"empty microinstruction PLA", {nullptr, nullptr, &empty}, microEmpty},
        {"seven-input microinstruction PLA", {nullptr, nullptr, &badMicro}, microLine1},
        {"no terms", {nullptr, nullptr, &onlyTildes}, microEmpty},
        {"a bad third line",
         {nullptr, nullptr, &badThirdLine},
         "The microinstruction PLA file could not be read. In tms1100_common1_micro.pla, line 3 "
         "could not be read: \"10101010 111111111111111\"."},
        {"both PLAs bad: micro first", {nullptr, nullptr, &badMicro, &badOutput}, microLine1},
        {"bad output PLA", {nullptr, nullptr, nullptr, &badOutput}, outputMessage},
        {"empty output PLA",
         {nullptr, nullptr, nullptr, &empty},
         "The output PLA file could not be read. tms1100_vclock3_output.pla holds no product "
         "terms."},
        {"program size wrong beats a bad PLA", {&shortProgram, nullptr, &badMicro}, programMessage},
        {"an output PLA cut short",
         {nullptr, nullptr, nullptr, &cutShortPla},
         "The output PLA file could not be read. tms1100_vclock3_output.pla declares 3 product "
         "terms but holds only 2: it may be cut short."},
        {"the same whole", {nullptr, nullptr, nullptr, &wholePla}, nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder, so nothing from the case before can affect it.
        fs::remove_all(folder);
        writeSet(folder, c.files);
        RomSet set;
        std::string error;
        EXPECT_EQ(load(set, error), c.message == nullptr) << c.name;
        EXPECT_EQ(error, c.message ? c.message : "") << c.name;
    }
}

TEST_F(LoadRomSet, HugeFilesAreRejectedWithoutReadingThemWhole) {
    writeSet(folder);
    // Sparse files far over any dump: the size check and the PLA check
    // still give their messages.
    fs::resize_file(folder / kFileNames[0], 3ull << 30);
    RomSet set;
    std::string error;
    EXPECT_FALSE(load(set, error));
    EXPECT_EQ(error, "The clock program ROM (mp1343.u1) should be 2048 bytes.");
    // Puts a valid program ROM back; its size is checked before the PLAs, so the old message would
    // come again otherwise.
    writeSet(folder);
    {
        // The inner block closes the stream, so the file is complete on disk before load() opens
        // it.
        std::ofstream pla(folder / kFileNames[3], std::ios::binary | std::ios::trunc);
        std::string line = "11111 11111111\n";
        // Stops only once the total has passed the limit. Every line is a valid term, which leaves
        // the size as the only reason to refuse the file.
        for (std::size_t written = 0; written <= kMaxDumpFileBytes; written += line.size()) {
            pla << line;
        }
    }
    EXPECT_FALSE(load(set, error));
    EXPECT_EQ(error, "The output PLA file could not be read. tms1100_vclock3_output.pla is larger "
                     "than a PLA file can be.");
}

#ifndef _WIN32
TEST_F(LoadRomSet, AFileThatIsThereButCannotBeReadSaysSo) {
    writeSet(folder);
    // mkfifo fails if the name is taken, so the regular file goes first. A plain open of a FIFO
    // for reading waits for a writer, so a loader that did that would hang here instead of
    // reporting an error.
    fs::remove(folder / kFileNames[1]);
    ASSERT_EQ(mkfifo((folder / kFileNames[1]).c_str(), 0600), 0); // there, but no file to read
    RomSet set;
    std::string error;
    EXPECT_FALSE(load(set, error));
    EXPECT_EQ(error,
              "Could not open the ROM file cm72010.u3. It is there, but it could not be read.");
}
#endif

TEST_F(LoadRomSet, WideFolderNames) {
    // The name mixes a space, accented letters and CJK characters. The set is written through a
    // path and loaded through a wide string, and both must lead to the same folder.
    writeSet(folder / fs::path(u8"Uhr \u00e9t\u00e9 \u6642\u8a08"));
    RomSet set;
    std::string error;
    std::wstring wide = folder.wstring() + L"/Uhr \u00e9t\u00e9 \u6642\u8a08";
    EXPECT_TRUE(loadRomSet(wide, set, error)) << error;
}

} // namespace
