/*
 * Turns assembly source text into a 2048-byte ROM image, a listing and a table of label addresses.
 * Text passes through readSource, which splices in include files, then expandMacros, then
 * assembleLines, where Layout gives each instruction an address and Encoding turns it into an
 * opcode. Layout has to finish before Encoding starts, because a branch may name a label further
 * down. The stages append to one shared error list, and success is judged by whether that list
 * grew, so a caller may pass in a list that already has entries. The program is written at the
 * very end, so a failed run leaves it as it was.
 */
#include "asm/assembler.h"

#include "emu/tms1100_core.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

// 32 pages of 64 slots make 2048 addresses: bits 0 to 5 hold the PC within the page, bits 6 to 9
// the page within the chapter and bit 10 the chapter. Encoding takes addresses apart with the
// shifts 6 and 10 and the masks 15 and 0x3F written out, so these constants cannot change on their
// own.
constexpr unsigned kPages = 32;
constexpr unsigned kSlotsPerPage = 64;
constexpr unsigned kPagesPerChapter = 16;
// The include stack counts the top file too, so 16 leaves room for 15 nested includes below it.
constexpr std::size_t kMaxIncludeDepth = 16;

// The casts matter: isspace is undefined for a negative char, which a byte above 127 can be. Text
// of nothing but space comes back empty, as begin runs up to end.
std::string trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Used for directives, mnemonics and macro names, which therefore match in either case. Labels,
// .equ names and macro parameters do not pass through it, so Loop and loop are two labels.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return text;
}

bool isIdentifierStart(char ch) {
    return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.';
}

bool isIdentifierChar(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.';
}

// A leading dot is refused here so that a directive can't be taken for a label or a constant name;
// a dot further in is fine, so loop.1 is a name and .loop is not.
bool isIdentifier(const std::string& text) {
    if (text.empty() || !isIdentifierStart(text[0]) || text[0] == '.') {
        return false;
    }
    return std::all_of(text.begin(), text.end(), isIdentifierChar);
}

// The slash is kept so that a file name can be appended directly. A path without a slash gives an
// empty folder, and the include is then looked for relative to the current directory.
std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Binary mode hands the bytes over unchanged; readSource takes off the carriage returns. An empty
// file counts as read, so callers must go by the result and not by the text.
bool readFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

// One term: a number (decimal, 0x hex or 0b binary, up to 0xFFFF) or an
// .equ name. Returns false with a message.
bool termValue(const std::string& word, const std::map<std::string, long>& symbols, long& term,
               std::string& message) {
    // A leading digit decides for a number, which cannot clash with a name since names don't start
    // with one. The base is passed explicitly: 0x1F is 31, 0b101 is 5, and 010 is decimal 10.
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        int base = 10;
        std::string digits = word;
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            base = 16;
            digits = word.substr(2);
        } else if (word.size() > 2 && word[0] == '0' && (word[1] == 'b' || word[1] == 'B')) {
            base = 2;
            digits = word.substr(2);
        }
        char* end = nullptr;
        term = std::strtol(digits.c_str(), &end, base);
        // strtol stops at the first character that is no digit of the base, so 12ab leaves end on
        // the a and is refused. A number too big for long comes back as LONG_MAX, which the upper
        // limit catches.
        if (digits.empty() || *end != '\0' || term > 0xFFFF) {
            message = "bad number '" + word + "'";
            return false;
        }
        return true;
    }
    // The map fills while pass one walks the source, so in that pass a name is known only below
    // its .equ.
    auto found = symbols.find(word);
    if (found == symbols.end()) {
        message = "unknown name '" + word + "'";
        return false;
    }
    term = found->second;
    return true;
}

// Numbers and .equ names joined by + and -. Returns false with a message.
bool evaluate(const std::string& expression, const std::map<std::string, long>& symbols,
              long& value, std::string& message) {
    std::string text = trim(expression);
    if (text.empty()) {
        message = "missing operand";
        return false;
    }
    // Works strictly left to right with two states, term expected or operator expected. With A =
    // 5, A-1+0x10 runs through 5, 4 and 20.
    value = 0;
    std::size_t i = 0;
    int sign = 1;
    bool expectTerm = true;
    while (i < text.size()) {
        char ch = text[i];
        if (std::isspace(static_cast<unsigned char>(ch))) {
            ++i;
            continue;
        }
        // Signs in front of a term multiply: in 3--2 the first minus is the operator and sets sign
        // to -1, the second flips it back to 1, and the result is 5.
        if (expectTerm && (ch == '+' || ch == '-')) {
            sign = ch == '-' ? -sign : sign;
            ++i;
            continue;
        }
        // After a term nothing but + or - may follow, so "3 4" is refused instead of being read as
        // two values.
        if (!expectTerm) {
            if (ch != '+' && ch != '-') {
                message = "unexpected '" + text.substr(i) + "' in '" + text + "'";
                return false;
            }
            sign = ch == '-' ? -1 : 1;
            expectTerm = true;
            ++i;
            continue;
        }
        std::size_t start = i;
        while (i < text.size() && isIdentifierChar(text[i])) {
            ++i;
        }
        // A character that can't be part of a word, such as a bracket, leaves the word empty.
        // Stopping here keeps termValue from being given an empty word.
        if (start == i) {
            message = "unexpected '" + text.substr(i) + "' in '" + text + "'";
            return false;
        }
        const std::string word = text.substr(start, i - start);
        long term = 0;
        if (!termValue(word, symbols, term, message)) {
            return false;
        }
        value += sign * term;
        // Checked after each term, so the running sum has to stay in range as well: 0xFFFF+1-1 is
        // refused at 65536. This also keeps the sum far from overflowing a long.
        if (value > 0xFFFF || value < -0xFFFF) {
            message = "value of '" + text + "' is too large";
            return false;
        }
        sign = 1;
        expectTerm = false;
    }
    // Catches text such as 3+ or a lone minus, where the loop ended still waiting for a term.
    if (expectTerm) {
        message = "'" + text + "' ends with an operator";
        return false;
    }
    return true;
}

// A line without its comment and its leading labels.
std::string statementOf(const std::string& line) {
    std::string code = trim(line.substr(0, line.find(';')));
    // Strips one label a turn, so "a: b: .page 3" leaves ".page 3". A colon after something that
    // is no identifier ends the loop and stays in the statement.
    for (std::size_t colon = code.find(':');
         colon != std::string::npos && isIdentifier(trim(code.substr(0, colon)));
         colon = code.find(':')) {
        code = trim(code.substr(colon + 1));
    }
    return code;
}

// Instructions from the line at `first` up to the next .section or .page.
template <typename Lines> std::size_t sectionSize(const Lines& lines, std::size_t first) {
    // The caller passes the line after .section, or the count would stop at once. The count has to
    // agree with what Layout::instruction later puts into slots.
    std::size_t count = 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string code = statementOf(lines[i].text);
        if (code.empty()) {
            continue;
        }
        const std::string word = upper(code.substr(0, code.find_first_of(" \t")));
        if (word == ".SECTION" || word == ".PAGE") {
            break;
        }
        // Instructions and .op take a slot each; the other dotted words, such as .equ, take none.
        if (word[0] != '.' || word == ".OP") {
            ++count;
        }
    }
    return count;
}

// Pages (indexes into `room`) for sections of the given sizes, largest
// first: each onto the page where it leaves the least room (best fit);
// where that leaves one without a page, a search over the placements, each
// section onto each page with room (one page for every amount of room, as
// pages with the same room are alike), finds one where all fit if there is
// one within a bounded effort. -1 for a section that found no page.
std::vector<int> packSections(const std::vector<std::size_t>& sizes,
                              const std::vector<unsigned>& room) {
    // Expects the sizes largest first, because small sections placed early could use up the room a
    // large one needs.
    std::vector<int> best(sizes.size(), -1);
    std::vector<unsigned> left = room;
    bool all = true;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        for (std::size_t p = 0; p < left.size(); ++p) {
            // The comparison is strict, so among pages with equal room the first one wins. With
            // room 64 and 20, a section of 18 goes onto the page with 20 and keeps the other
            // whole.
            if (left[p] >= sizes[i] && (best[i] < 0 || left[p] < left[best[i]])) {
                best[i] = static_cast<int>(p);
            }
        }
        if (best[i] >= 0) {
            left[static_cast<std::size_t>(best[i])] -= static_cast<unsigned>(sizes[i]);
        } else {
            // The loop goes on after a miss, so that the smaller sections behind it still get
            // pages if the search below fails too.
            all = false;
        }
    }
    if (all) {
        return best;
    }
    // Starts again from the full room. Two pages of 10 show why: for sizes 4, 4, 3, 3, 3, 3 best
    // fit puts both fours on one page and strands the last 3, while the search finds 4, 3, 3 on
    // each.
    std::vector<int> tried(sizes.size(), -1);
    left = room;
    // One budget for the whole search, spent on each placement tried. Once it is below zero every
    // further page is skipped, and the recursion unwinds with false.
    long effort = 2000000;
    std::function<bool(std::size_t)> place = [&](std::size_t i) {
        if (i == sizes.size()) {
            return true;
        }
        // Amounts of room already tried for this section. With 16 empty pages the first section is
        // tried on one of them and not on all 16.
        std::vector<unsigned> seen;
        for (std::size_t p = 0; p < left.size(); ++p) {
            if (left[p] < sizes[i] || std::find(seen.begin(), seen.end(), left[p]) != seen.end() ||
                --effort < 0) {
                continue;
            }
            seen.push_back(left[p]);
            left[p] -= static_cast<unsigned>(sizes[i]);
            tried[i] = static_cast<int>(p);
            if (place(i + 1)) {
                return true;
            }
            // Takes the placement back before the next page is tried; left must be the same on
            // each turn of this loop, as seen compares against it.
            left[p] += static_cast<unsigned>(sizes[i]);
        }
        return false;
    };
    // If the search fails, the best-fit result is the more useful one: it marks with -1 just the
    // sections that found no page, and the errors are reported for those.
    return place(0) ? tried : best;
}

// Where each .section goes, by the index of its line: a page, or -1 where
// none has room (or the chapter is not 0 or 1). For a chapter where some
// section found no page, `over` holds the instructions its sections need
// beyond the room its pages have (not above 0: the room was there, but not
// in pieces the sections fit).
struct SectionPlacement {
    // Keys are indexes into the vector of lines given to placeSections, so a lookup has to use
    // that same vector.
    std::map<std::size_t, int> pages;
    std::array<std::optional<int>, 2> over;
};

// Places every .section before the instructions are placed: the pages the
// .page code fills are counted first, then the sections of each chapter are
// packed into the room left (packSections).
template <typename Lines> SectionPlacement placeSections(const Lines& lines) {
    // Counts what the source asks for, which may be more than 64 on a page; the excess is dealt
    // with where the room is worked out.
    unsigned usedByPages[kPages] = {};
    struct Section {
        std::size_t line;
        int chapter;
        std::size_t size;
    };
    std::vector<Section> sections;
    int page = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string code = statementOf(lines[i].text);
        if (code.empty()) {
            continue;
        }
        const std::size_t space = code.find_first_of(" \t");
        const std::string word = upper(code.substr(0, space));
        const std::string operand = space == std::string::npos ? "" : trim(code.substr(space));
        if (word == ".SECTION") {
            sections.push_back(Section{i,
                                       operand == "1"   ? 1
                                       : operand == "0" ? 0
                                                        : -1,
                                       sectionSize(lines, i + 1)});
            // Instructions after a .section are already in that section's size. With page at -1
            // they are not counted again as .page code.
            page = -1;
        } else if (word == ".PAGE") {
            char* end = nullptr;
            const long value = std::strtol(operand.c_str(), &end, 0);
            page = end && *end == '\0' && value >= 0 && value < static_cast<long>(kPages)
                       ? static_cast<int>(value)
                       : -1;
        } else if ((word[0] != '.' || word == ".OP") && page >= 0) {
            ++usedByPages[page];
        }
    }
    // Gives packSections the largest first. The sort is stable, so sections of equal size keep
    // their source order and the same source gives the same layout each time.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const Section& a, const Section& b) { return a.size > b.size; });
    SectionPlacement placement;
    for (int chapter = 0; chapter < 2; ++chapter) {
        std::vector<std::size_t> sizes;
        for (const Section& section : sections) {
            if (section.chapter == chapter) {
                sizes.push_back(section.size);
            }
        }
        std::vector<unsigned> room(kPagesPerChapter);
        for (unsigned p = 0; p < kPagesPerChapter; ++p) {
            const unsigned used = usedByPages[chapter * kPagesPerChapter + p];
            // A page with 40 slots used has room for 24. One asked to hold more than 64 gets 0,
            // where a plain unsigned subtraction would wrap to a huge room.
            room[p] = used < kSlotsPerPage ? kSlotsPerPage - used : 0;
        }
        const std::vector<int> pages = packSections(sizes, room);
        if (std::find(pages.begin(), pages.end(), -1) != pages.end()) {
            const std::size_t need = std::accumulate(sizes.begin(), sizes.end(), std::size_t{0});
            const unsigned free = std::accumulate(room.begin(), room.end(), 0u);
            // Three sections of 40 with two pages of 64 free need 120 of 128 slots, which gives
            // -8: enough room, but in pieces that don't fit. Sections of 130 in the same room give
            // 2.
            placement.over[static_cast<std::size_t>(chapter)] =
                static_cast<int>(need) - static_cast<int>(free);
        }
        // Walks the sections in the same order as the loop that filled sizes, with the same
        // filter, so next picks the page that belongs to each section.
        std::size_t next = 0;
        for (const Section& section : sections) {
            if (section.chapter == chapter) {
                const int p = pages[next++];
                // packSections counts pages from 0 within the chapter, so the chapter's first page
                // is added: page 3 of chapter 1 is page 19.
                placement.pages[section.line] =
                    p < 0 ? -1 : static_cast<int>(chapter * kPagesPerChapter) + p;
            }
        }
    }
    // The loop above visits chapters 0 and 1, so sections with another operand are entered here.
    for (const Section& section : sections) {
        if (section.chapter < 0) {
            placement.pages[section.line] = -1;
        }
    }
    return placement;
}

} // namespace

// One instruction as placed in pass one, encoded in pass two.
struct Assembler::Placed {
    // Points into the vector of lines, and def points into the assembler's own tables. Both have
    // to stay alive and in place until pass two is done.
    const SourceLine* source = nullptr;
    const InstructionDef* def = nullptr;
    std::string operand;
    // The full ROM address, page * 64 + PC, not the slot number.
    unsigned address = 0;
    bool startsRun = false; // a label or .page precedes it
};

Assembler::Assembler(std::vector<InstructionDef> instructionSet)
    : instructionSet_(std::move(instructionSet)) {
    // One definition for each byte value, with first and last opcode the same, lets .op go through
    // the same placing and encoding as a named instruction.
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        InstructionDef& raw = rawOpcodes_[opcode];
        raw.mnemonic = ".OP";
        raw.firstOpcode = raw.lastOpcode = opcode;
    }
}

// A slot is a place in the order of execution, not an offset. The PC moves as the core's nextPc
// says, so the address is found by stepping slot times from 0; adding the slot to the page start
// would scatter straight code.
unsigned Assembler::slotAddress(unsigned page, unsigned slot) {
    unsigned pc = 0;
    for (unsigned i = 0; i < slot; ++i) {
        pc = Tms1100Core::nextPc(pc);
    }
    return page * kSlotsPerPage + pc;
}

// Compares with the upper-cased name, so the table must hold its mnemonics in upper case; the
// first match wins. The pointer is into instructionSet_ and lasts as long as that vector is left
// alone.
const InstructionDef* Assembler::findInstruction(const std::string& mnemonic) const {
    std::string name = upper(mnemonic);
    for (const InstructionDef& def : instructionSet_) {
        if (def.mnemonic == name) {
            return &def;
        }
    }
    return nullptr;
}

bool Assembler::assembleFile(const std::string& path, AssembledProgram& program,
                             std::vector<std::string>& errors) {
    std::string text;
    if (!readFile(path, text)) {
        errors.push_back(path + ": error: cannot read the file");
        return false;
    }
    return assembleText(path, text, program, errors);
}

bool Assembler::assembleText(const std::string& fileName, const std::string& text,
                             AssembledProgram& program, std::vector<std::string>& errors) {
    std::vector<SourceLine> lines;
    // The top file goes on the stack first, so that a file that includes it again is caught.
    std::vector<std::string> includeStack{fileName};
    std::size_t errorsBefore = errors.size();
    readSource(fileName, text, lines, errors, includeStack);
    std::vector<SourceLine> expanded;
    expandMacros(lines, expanded, errors);
    // Stops before placing: a missing include or a failed macro leaves out lines, and their
    // absence would cause a trail of further errors about unknown names.
    if (errors.size() != errorsBefore) {
        return false;
    }
    return assembleLines(expanded, program, errors);
}

namespace {

// .macro NAME [PARAM, ...] ... .endm defines a macro; NAME arg, ... expands
// it, with \PARAM replaced by the argument and \@ by a number unique to
// the expansion (for labels inside the macro). Expanded lines keep the
// file and line of the use. Macros may use macros defined before them.
template <typename SourceLine> class MacroExpander {
  public:
    MacroExpander(std::vector<SourceLine>& out, std::vector<std::string>& errors)
        : out_(out), errors_(errors) {}

    // One pass from top to bottom, so a macro is known only to lines below its definition.
    void expand(const std::vector<SourceLine>& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const SourceLine& line = lines[i];
            const std::string code = trim(line.text.substr(0, line.text.find(';')));
            if (upper(code.substr(0, 6)) == ".MACRO") {
                // define returns the index of the .endm and the loop's ++i steps past it. Without
                // an .endm it returns the number of lines, which ends the loop.
                i = define(lines, i, code);
            } else if (upper(code) == ".ENDM") {
                errors_.push_back(line.file + ":" + std::to_string(line.line) +
                                  ": error: .endm without .macro");
            } else {
                emit(line, 0);
            }
        }
    }

  private:
    struct Macro {
        std::vector<std::string> params;
        std::vector<std::string> body;
    };
    std::vector<SourceLine>& out_;
    std::vector<std::string>& errors_;
    std::map<std::string, Macro> macros_;
    // Counts the expansions of all macros together, nested ones included, so no two of them share
    // a number.
    int expansions_ = 0;

    // An empty item between commas is kept, so "a,,b" gives three items, the middle one empty.
    // Empty text gives none.
    static std::vector<std::string> commaList(const std::string& text) {
        std::vector<std::string> items;
        std::stringstream list(text);
        for (std::string item; std::getline(list, item, ',');) {
            items.push_back(trim(item));
        }
        return items;
    }

    // The macro whose .macro line is at first; the index of its .endm.
    std::size_t define(const std::vector<SourceLine>& lines, std::size_t first,
                       const std::string& code) {
        const SourceLine& line = lines[first];
        // The six characters skipped are the word .macro itself. The first word after it is the
        // name, and what remains of the statement is the parameter list.
        std::stringstream header(code.substr(6));
        std::string name;
        header >> name;
        name = upper(name);
        Macro macro;
        std::string params;
        std::getline(header, params);
        for (const std::string& param : commaList(params)) {
            if (!param.empty()) {
                macro.params.push_back(param);
            }
        }
        const std::string where = line.file + ":" + std::to_string(line.line) + ": error: ";
        if (name.empty()) {
            errors_.push_back(where + ".macro needs a name");
        }
        // Body lines are stored unread and end at the first .endm, so a .macro inside a body is
        // plain text and can't nest.
        std::size_t end = first + 1;
        while (end < lines.size() &&
               upper(trim(lines[end].text.substr(0, lines[end].text.find(';')))) != ".ENDM") {
            macro.body.push_back(lines[end].text);
            ++end;
        }
        if (end == lines.size()) {
            errors_.push_back(where + ".macro " + name + " has no .endm");
        }
        // A second definition under the same name replaces the first for the uses below it.
        macros_[name] = macro;
        return end;
    }

    // A line as it is, or the macro it uses expanded (a label before the
    // use stays on a line of its own).
    void emit(const SourceLine& line, int depth) {
        const std::string code = trim(line.text.substr(0, line.text.find(';')));
        std::string label, rest = code;
        const std::size_t colon = code.find(':');
        if (colon != std::string::npos && isIdentifier(trim(code.substr(0, colon)))) {
            label = trim(code.substr(0, colon)) + ":";
            rest = trim(code.substr(colon + 1));
        }
        const std::size_t space = rest.find_first_of(" \t");
        const std::string name = upper(rest.substr(0, space));
        const auto found = macros_.find(name);
        if (found == macros_.end()) {
            // A line that uses no macro goes through untouched, label and comment included; Layout
            // takes the labels off later.
            out_.push_back(line);
            return;
        }
        const std::string where = line.file + ":" + std::to_string(line.line) + ": error: ";
        // The check comes after the lookup, so plain lines pass at any depth. Uses at depth 0 to 8
        // are expanded and one at depth 9 is refused, which ends a macro that calls itself.
        if (depth > 8) {
            errors_.push_back(where + "macro " + name + " expands into itself");
            return;
        }
        const std::vector<std::string> args =
            space == std::string::npos ? std::vector<std::string>{} : commaList(rest.substr(space));
        const Macro& macro = found->second;
        // The counts must match exactly, because substitute uses the index of an argument to look
        // up its parameter.
        if (args.size() != macro.params.size()) {
            errors_.push_back(where + "macro " + name + " takes " +
                              std::to_string(macro.params.size()) + " arguments");
            return;
        }
        // Taken before the body is expanded: the first macro used gets 1 and a macro inside its
        // body gets 2, so wait\@ becomes wait1 in the outer one and wait2 in the inner one.
        const std::string unique = std::to_string(++expansions_);
        if (!label.empty()) {
            // A label on its own line waits for the next instruction, so it ends up naming the
            // first instruction of the expansion.
            out_.push_back(SourceLine{line.file, line.line, label});
        }
        for (const std::string& bodyLine : macro.body) {
            // The body line carries the file and line of the use, so errors point there. Arguments
            // are put in before the recursion, which lets a body pass its parameters on to another
            // macro.
            emit(SourceLine{line.file, line.line, substitute(bodyLine, macro, args, unique)},
                 depth + 1);
        }
    }

    static std::string substitute(std::string text, const Macro& macro,
                                  const std::vector<std::string>& args, const std::string& unique) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string key = "\\" + macro.params[i];
            // The search goes on behind the inserted text. Starting over from the front would loop
            // without end when an argument contains the parameter's own \NAME.
            for (std::size_t at = text.find(key); at != std::string::npos;
                 at = text.find(key, at + args[i].size())) {
                text.replace(at, key.size(), args[i]);
            }
        }
        for (std::size_t at = text.find("\\@"); at != std::string::npos;
             at = text.find("\\@", at)) {
            text.replace(at, 2, unique);
        }
        return text;
    }
};

} // namespace

void Assembler::expandMacros(const std::vector<SourceLine>& lines, std::vector<SourceLine>& out,
                             std::vector<std::string>& errors) {
    // The expander lives for this one call, so macros don't carry over from one program to the
    // next.
    MacroExpander<SourceLine>(out, errors).expand(lines);
}

void Assembler::readSource(const std::string& path, const std::string& text,
                           std::vector<SourceLine>& lines, std::vector<std::string>& errors,
                           std::vector<std::string>& includeStack) {
    std::istringstream stream(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(stream, raw)) {
        ++lineNumber;
        // getline cuts at the newline, which leaves the carriage return of a CRLF file at the end
        // of the line.
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
        std::string code = trim(raw.substr(0, raw.find(';')));
        std::string where = path + ":" + std::to_string(lineNumber) + ": error: ";
        // Includes are resolved before macros are looked at. An .include inside a macro body is
        // therefore read once, where the macro is defined, and its lines become part of the body.
        if (upper(code.substr(0, 8)) != ".INCLUDE") {
            lines.push_back(SourceLine{path, lineNumber, raw});
            continue;
        }
        std::string argument = trim(code.substr(8));
        // The size check comes first because a single quote mark would pass as both front and
        // back, and the substr below would then get a length that wraps.
        if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') {
            errors.push_back(where + ".include needs a file name in double quotes");
            continue;
        }
        std::string name = argument.substr(1, argument.size() - 2);
        // The including file's own folder comes first, then includeFolders in their order; the
        // first file that can be read wins. From src/main.asm, "io.asm" is tried as src/io.asm.
        std::vector<std::string> candidates{folderOf(path) + name};
        for (const std::string& folder : includeFolders) {
            candidates.push_back(folder + "/" + name);
        }
        std::string includedText;
        std::string includedPath;
        for (const std::string& candidate : candidates) {
            if (readFile(candidate, includedText)) {
                includedPath = candidate;
                break;
            }
        }
        // Tests the path and not the text, since an included file may be empty.
        if (includedPath.empty()) {
            errors.push_back(where + "cannot find the include file '" + name + "'");
            continue;
        }
        // The stack holds the files open at this moment, so including a file twice in a row is
        // allowed. Paths are compared as text; a file that includes itself as ./x gets a longer
        // path each time, and the depth limit is what ends that.
        if (includeStack.size() >= kMaxIncludeDepth ||
            std::find(includeStack.begin(), includeStack.end(), includedPath) !=
                includeStack.end()) {
            errors.push_back(where + "'" + name + "' includes itself");
            continue;
        }
        includeStack.push_back(includedPath);
        // The included lines are added right here, between the lines before and after the
        // .include, and keep their own file and line numbers for errors.
        readSource(includedPath, includedText, lines, errors, includeStack);
        includeStack.pop_back();
    }
}

// Pass one: every instruction placed on its page, labels and constants
// bound, directives obeyed.
struct Assembler::Layout {
    const Assembler& assembler;
    const std::vector<SourceLine>& lines;
    std::vector<std::string>& errors;
    // Worked out in the constructor, before any line is placed, because a section's page depends
    // on all the .page code, including code further down.
    SectionPlacement sections;
    std::map<std::string, long> symbols;
    // Full ROM addresses, so both the page and the chapter of a label can be read from its entry.
    std::map<std::string, unsigned> labels;
    std::vector<Placed> placed;
    std::vector<std::pair<std::string, std::string>> pendingLabels; // name, where
    // The next free slot of each page. It is kept when the code moves elsewhere, so a second .page
    // with the same number goes on after the earlier code.
    unsigned slotsUsed[kPages] = {};
    bool pageFullReported[kPages] = {};
    // -1 means no page has been chosen, and an instruction is then an error.
    int page = -1;
    // Set by a label, .page or .section and handed to the next instruction placed, which clears
    // it. Encoding starts afresh with its page and chapter there.
    bool runStarts = true;

    Layout(const Assembler& owner, const std::vector<SourceLine>& source,
           std::vector<std::string>& errorList)
        : assembler(owner), lines(source), errors(errorList), sections(placeSections(source)) {}

    void placeAll() {
        for (const SourceLine& line : lines) {
            placeLine(line);
        }
        // Labels are bound when an instruction is placed, so those still waiting at the end have
        // nothing to name. The stored position lets the error point at the label's own line.
        for (const auto& label : pendingLabels) {
            errors.push_back(label.second + "label '" + label.first + "' names no instruction");
        }
    }

    // Labels and constants share one set of names. The pending labels have to be searched too, or
    // the same label twice in front of one instruction would go unnoticed.
    bool defined(const std::string& name) const {
        return labels.count(name) || symbols.count(name) ||
               std::any_of(pendingLabels.begin(), pendingLabels.end(),
                           [&](const auto& label) { return label.first == name; });
    }

    // The leading labels, which name the next instruction; the rest of the
    // statement.
    std::string takeLabels(std::string code, const std::string& where) {
        for (std::size_t colon = code.find(':'); colon != std::string::npos;
             colon = code.find(':')) {
            const std::string name = trim(code.substr(0, colon));
            // Text before a colon that is no identifier stays in the statement and is reported
            // when the statement is read as an instruction.
            if (!isIdentifier(name)) {
                break;
            }
            if (defined(name)) {
                errors.push_back(where + "'" + name + "' is defined twice");
            } else {
                pendingLabels.emplace_back(name, where);
            }
            // A branch can arrive at a label, so what the lines above did to the page buffer says
            // nothing about the state here.
            runStarts = true;
            code = trim(code.substr(colon + 1));
        }
        return code;
    }

    void placeLine(const SourceLine& line) {
        const std::string where = line.file + ":" + std::to_string(line.line) + ": error: ";
        const std::string code = takeLabels(trim(line.text.substr(0, line.text.find(';'))), where);
        if (code.empty()) {
            return;
        }
        const std::size_t space = code.find_first_of(" \t");
        const std::string word = code.substr(0, space);
        const std::string operand = space == std::string::npos ? "" : trim(code.substr(space));
        const std::string directive = upper(word);
        if (directive == ".SECTION") {
            section(line, operand, where);
        } else if (directive == ".PAGE") {
            pageDirective(operand, where);
        } else if (directive == ".EQU") {
            equ(operand, where);
        } else {
            // .op and unknown dotted words come this way too; definition tells them apart. The
            // word is passed as written so that errors quote the source.
            instruction(line, word, operand, where);
        }
    }

    // The code up to the next .section or .page goes whole onto the first
    // page of the chapter with room for it, so that its own branches need
    // no LDP.
    void section(const SourceLine& line, const std::string& operand, const std::string& where) {
        std::string message;
        long value = 0;
        if (!evaluate(operand, symbols, value, message)) {
            errors.push_back(where + message);
        } else if (value != 0 && value != 1) {
            errors.push_back(where + ".section takes a chapter, 0 or 1");
        } else {
            // The index comes from pointer subtraction, which holds only while line is an element
            // of lines. Handing in a copy of the line would break the lookup.
            const std::size_t at = static_cast<std::size_t>(&line - lines.data());
            const auto found = sections.pages.find(at);
            page = found == sections.pages.end() ? -1 : found->second;
            if (page < 0) {
                // Has a value when some section of this chapter found no page. The number is taken
                // over the whole chapter and not for this section alone.
                const std::optional<int>& over = sections.over[static_cast<std::size_t>(value)];
                errors.push_back(where + "no page of chapter " + std::to_string(value) +
                                 " has room for the " + std::to_string(sectionSize(lines, at + 1)) +
                                 " instructions of this section" +
                                 (over ? " (the chapter's sections need " + std::to_string(*over) +
                                             " more than its free room)"
                                       : std::string()));
            }
        }
        runStarts = true;
    }

    void pageDirective(const std::string& operand, const std::string& where) {
        std::string message;
        long value = 0;
        if (!evaluate(operand, symbols, value, message)) {
            errors.push_back(where + message);
        } else if (value < 0 || value >= static_cast<long>(kPages)) {
            errors.push_back(where + "page " + std::to_string(value) +
                             " is past the end of the 2048-byte ROM (pages 0 to 31)");
        } else {
            // Pages count through both chapters, so .page 19 is page 3 of chapter 1. A refused
            // operand leaves the page as it was.
            page = static_cast<int>(value);
        }
        runStarts = true;
    }

    void equ(const std::string& operand, const std::string& where) {
        // Accepts "N 5", "N, 5" and "N , 5". In the last one the split is at the space, which
        // leaves ", 5", and the comma is dropped below.
        const std::size_t split = operand.find_first_of(" \t,");
        const std::string name = trim(operand.substr(0, split));
        std::string expression = split == std::string::npos ? "" : operand.substr(split + 1);
        if (!expression.empty() && trim(expression).front() == ',') {
            expression = trim(expression).substr(1);
        }
        std::string message;
        long value = 0;
        if (!isIdentifier(name)) {
            errors.push_back(where + ".equ needs a name and a value");
        } else if (defined(name)) {
            errors.push_back(where + "'" + name + "' is defined twice");
        } else if (!evaluate(expression, symbols, value, message)) {
            errors.push_back(where + message);
        } else {
            // Bound as soon as it is read, so the expression can use constants defined above it
            // but none from below.
            symbols[name] = value;
        }
    }

    // The instruction a mnemonic or .op names, or null with the error told.
    const InstructionDef* definition(const std::string& word, const std::string& operand,
                                     const std::string& where) {
        if (upper(word) == ".OP") {
            // A raw opcode, for tests of the core and for opcodes the table
            // gives no mnemonic.
            std::string message;
            long value = 0;
            if (!evaluate(operand, symbols, value, message)) {
                errors.push_back(where + message);
                return nullptr;
            }
            if (value < 0 || value > 255) {
                errors.push_back(where + "constant " + std::to_string(value) +
                                 " is out of range for .op (0 to 255)");
                return nullptr;
            }
            // Points into the assembler's own table, like the result of findInstruction, so the
            // assembler must outlive the layout.
            return &assembler.rawOpcodes_[static_cast<std::size_t>(value)];
        }
        if (word[0] == '.') {
            errors.push_back(where + "unknown directive '" + word + "'");
            return nullptr;
        }
        const InstructionDef* def = assembler.findInstruction(word);
        if (def == nullptr) {
            errors.push_back(where + "unknown mnemonic '" + word + "'");
        }
        return def;
    }

    void instruction(const SourceLine& line, const std::string& word, const std::string& operand,
                     const std::string& where) {
        // Looked up before a slot is taken, so an unknown mnemonic uses no room on the page.
        const InstructionDef* def = definition(word, operand, where);
        if (def == nullptr) {
            return;
        }
        if (page < 0) {
            errors.push_back(where + "instruction before the first .page");
            return;
        }
        if (slotsUsed[page] >= kSlotsPerPage) {
            // Said once a page; what follows on it is not placed.
            if (!pageFullReported[page]) {
                errors.push_back(where + "page " + std::to_string(page) +
                                 " is full: a page holds 64 instructions");
                pageFullReported[page] = true;
            }
            return;
        }
        // The third instruction on page 2 gets slot 2, so its address is 128 plus the PC after two
        // steps. The count goes up after the slot is used.
        const unsigned address = slotAddress(static_cast<unsigned>(page), slotsUsed[page]++);
        // Several labels may wait for the same instruction; all of them get its address.
        for (const auto& label : pendingLabels) {
            labels[label.first] = address;
        }
        pendingLabels.clear();
        // The operand of .op is dropped because its value has already picked the definition.
        placed.push_back(
            Placed{&line, def, upper(word) == ".OP" ? std::string() : operand, address, runStarts});
        runStarts = false;
    }
};

// Pass two: every placed instruction encoded, following the page and
// chapter buffers along each straight run of code.
struct Assembler::Encoding {
    const Layout& layout;
    std::vector<std::string>& errors;
    // Slots that no instruction fills stay 0.
    std::vector<unsigned char> image = std::vector<unsigned char>(Tms1100Core::kRomBytes, 0);
    std::ostringstream listing;
    // What the page buffer and chapter buffer are reckoned to hold at this point of a straight
    // run. The page is counted within the chapter, 0 to 15.
    unsigned knownPage = 0;
    unsigned knownChapter = 0;

    Encoding(const Layout& placedLayout, std::vector<std::string>& errorList)
        : layout(placedLayout), errors(errorList) {}

    void encodeAll() {
        // Goes in the order of the source and not by address, because each instruction inherits
        // the buffers from the one before it.
        for (const Placed& item : layout.placed) {
            encode(item);
        }
    }

    void encode(const Placed& item) {
        const SourceLine& line = *item.source;
        const std::string where = line.file + ":" + std::to_string(line.line) + ": error: ";
        const InstructionDef& def = *item.def;
        // A run is taken to begin with the buffers on its own page and chapter. For address 0x4C5
        // that is page 3 ((0x4C5 >> 6) & 15) and chapter 1 (0x4C5 >> 10).
        if (item.startsRun) {
            knownPage = (item.address >> 6) & 15;
            knownChapter = item.address >> 10;
        }
        unsigned opcode = def.firstOpcode;
        switch (def.operand) {
        case OperandKind::None:
            if (!item.operand.empty()) {
                errors.push_back(where + def.mnemonic + " takes no operand");
            }
            // Toggles, so two COMC in a row cancel out. It goes by mnemonic, so the same opcode
            // written with .op is not followed.
            if (def.mnemonic == "COMC") {
                knownChapter ^= 1;
            }
            break;
        case OperandKind::Label:
            opcode = branch(item, where);
            break;
        case OperandKind::Page:
        case OperandKind::Constant:
        case OperandKind::File:
        case OperandKind::Bit:
            opcode = withValue(item, where);
            break;
        }
        // Written after an error too, with the first opcode standing in, so that one run reports
        // as many errors as it can. assembleLines throws such an image away.
        image[item.address] = static_cast<unsigned char>(opcode);
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%03X  %02X  ", item.address, opcode);
        listing << prefix << line.file << ":" << line.line << "  " << trim(line.text) << "\n";
    }

    // BR and CALL: the target's raw PC, reachable with the buffers as they
    // are known here.
    unsigned branch(const Placed& item, const std::string& where) {
        const InstructionDef& def = *item.def;
        // The whole operand has to be the label, in the same case; expressions such as loop+1 are
        // not worked out here.
        const auto found = layout.labels.find(item.operand);
        if (item.operand.empty()) {
            errors.push_back(where + def.mnemonic + " needs a label");
            return def.firstOpcode;
        }
        if (found == layout.labels.end()) {
            errors.push_back(where + "unknown label '" + item.operand + "'");
            return def.firstOpcode;
        }
        const unsigned target = found->second;
        const unsigned targetChapter = target >> 10;
        const unsigned targetPage = (target >> 6) & 15;
        const unsigned chapter = item.address >> 10;
        const unsigned pageInChapter = (item.address >> 6) & 15;
        const std::string what = def.mnemonic + " to '" + item.operand + "'";
        // The chapter is checked first and the page only if the chapter agrees, so a branch gives
        // one error at a time.
        if (targetChapter != knownChapter) {
            errors.push_back(where + what + " in chapter " + std::to_string(targetChapter) +
                             " needs COMC before it");
        } else if (targetPage != knownPage) {
            // The target shares the branch's page, but an earlier LDP has moved the buffer away:
            // on page 3 after LDP 5, a branch to a label on page 3 is refused.
            if (targetPage == pageInChapter && targetChapter == chapter) {
                errors.push_back(where + what + " on this page comes after LDP " +
                                 std::to_string(knownPage));
            } else {
                errors.push_back(where + what + " on page " +
                                 std::to_string(targetChapter * kPagesPerChapter + targetPage) +
                                 " needs LDP " + std::to_string(targetPage) + " before it");
            }
        }
        // CALL is told by its first opcode. BR leaves knownPage alone, since the code after it
        // runs when the branch is not taken and the buffer then still holds its value.
        if (def.firstOpcode == 0xC0) {
            // A call comes back with the page buffer on this page.
            knownPage = pageInChapter;
        }
        // The opcode's low six bits are the PC within the target page: first opcode 0xC0 and
        // target 0x4C5 give 0xC5. This needs a first opcode whose low six bits are clear.
        return def.firstOpcode | (target & 0x3F);
    }

    // An operand that picks one of the instruction's opcodes: a constant,
    // a file, a bit, or a page (a number or a label on it).
    unsigned withValue(const Placed& item, const std::string& where) {
        const InstructionDef& def = *item.def;
        std::string message;
        long value = 0;
        const auto label = layout.labels.find(item.operand);
        if (def.operand == OperandKind::Page && label != layout.labels.end()) {
            // A label stands for its page within the chapter, so one on page 19 gives 3. The
            // chapter is left to COMC.
            value = (label->second >> 6) & 15;
        } else if (!evaluate(item.operand, layout.symbols, value, message)) {
            errors.push_back(where + message);
            return def.firstOpcode;
        }
        unsigned lowest = 0xFFFF;
        unsigned highest = 0;
        std::optional<unsigned> opcode;
        // Tries every opcode of the instruction and keeps the one whose decoded operand equals the
        // value. The encoding is thus the exact reverse of operandValueOf, with no second table to
        // keep in step, and the loop also finds the limits for the error message.
        for (unsigned candidate = def.firstOpcode; candidate <= def.lastOpcode; ++candidate) {
            const unsigned encodedValue = operandValueOf(def.operand, candidate);
            lowest = std::min(lowest, encodedValue);
            highest = std::max(highest, encodedValue);
            if (static_cast<long>(encodedValue) == value) {
                opcode = candidate;
            }
        }
        if (!opcode) {
            errors.push_back(where + "constant " + std::to_string(value) + " is out of range for " +
                             def.mnemonic + " (" + std::to_string(lowest) + " to " +
                             std::to_string(highest) + ")");
            return def.firstOpcode;
        }
        // Later branches in this run are checked against the new page.
        if (def.operand == OperandKind::Page) {
            knownPage = static_cast<unsigned>(value);
        }
        return *opcode;
    }
};

bool Assembler::assembleLines(const std::vector<SourceLine>& lines, AssembledProgram& program,
                              std::vector<std::string>& errors) {
    const std::size_t errorsBefore = errors.size();
    Layout layout(*this, lines, errors);
    layout.placeAll();
    Encoding encoding(layout, errors);
    // Runs even if placing reported errors, so the errors of both passes come out together.
    encoding.encodeAll();
    if (errors.size() != errorsBefore) {
        return false;
    }
    encoding.listing << "\nLabels:\n";
    // The map is ordered, so the listing shows the labels by name. Here the page is counted over
    // the whole ROM, 0 to 31, as .page takes it.
    for (const auto& [name, address] : layout.labels) {
        char text[64];
        std::snprintf(text, sizeof text, "%03X  page %2u  ", address, address >> 6);
        encoding.listing << text << name << "\n";
    }
    program.image = std::move(encoding.image);
    program.listing = encoding.listing.str();
    // Moved last, after the listing has read the labels.
    program.labels = std::move(layout.labels);
    return true;
}

Assembler makeOpenAssembler() {
    std::vector<InstructionDef> defs;
    std::string error;
    if (!parseInstructionSet(builtInInstructionSetText(), defs, error)) {
        // The text is built in and not user input, so a parse error is thrown instead of being
        // added to an error list.
        throw std::runtime_error("built-in instruction set: " + error);
    }
    return Assembler(std::move(defs));
}
