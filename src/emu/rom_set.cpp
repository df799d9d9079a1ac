/*
 * Turns PLA text into mask-and-value terms and evaluates an input word against them. parsePla
 * hands the text to parsePlaLines, which cuts it into lines, passes over comments and directives
 * and gives the rest to parseTermLine. One rejected line fails the whole text, and whenever
 * parsePla returns false the term list is empty. evaluatePla needs only the finished list.
 */
#include "emu/rom_set.h"

#include <algorithm>
#include <new>

namespace {

bool isBlank(unsigned char byte) {
    return byte == ' ' || byte == '\t';
}

bool isInputCharacter(unsigned char byte) {
    return byte == '0' || byte == '1' || byte == '-' || byte == '~';
}

// The decimal count after ".p" and blanks; -1 when there is none.
long declaredCount(const unsigned char* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length && isBlank(text[i])) {
        ++i;
    }
    long count = -1;
    // The bound on count stops the loop after seven significant digits, so a long cannot overflow:
    // 12345678 gives 1234567.
    for (; i < length && text[i] >= '0' && text[i] <= '9' && count < 1000000; ++i) {
        count = (count < 0 ? 0 : count * 10) + (text[i] - '0');
    }
    return count;
}

// One term line, already known not to be a comment or directive.
enum class LineResult { Blank, Term, NoTerm, Reject };

LineResult parseTermLine(const unsigned char* line, std::size_t length, int inputs, int outputs,
                         PlaTerm& term) {
    // Fields longer than the widths are counted, not stored: a PLA never
    // has more than 16 outputs, and an over-long field rejects the file.
    char inputField[32];
    char outputField[32];
    std::size_t inputCount = 0;
    std::size_t outputCount = 0;
    bool inOutputField = false;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char byte = line[i];
        if (isInputCharacter(byte)) {
            if (inOutputField) {
                if (outputCount < sizeof outputField) {
                    outputField[outputCount] = static_cast<char>(byte);
                }
                ++outputCount;
            } else {
                if (inputCount < sizeof inputField) {
                    inputField[inputCount] = static_cast<char>(byte);
                }
                ++inputCount;
            }
        } else if (isBlank(byte) && inputCount > 0) {
            // The first blank after an input character ends the input field. Leading blanks do
            // nothing, and later ones may split the output field.
            inOutputField = true;
        }
    }
    if (inputCount == 0) {
        return LineResult::Blank;
    }
    // The counts include characters that were not stored, so equality also proves that both fields
    // fit their buffers, given widths of at most 32.
    if (inputCount != static_cast<std::size_t>(inputs) ||
        outputCount != static_cast<std::size_t>(outputs)) {
        return LineResult::Reject;
    }
    term = PlaTerm{};
    // The first character is bit 0. With three inputs, "1-0" gives mask 5 and value 1, which
    // matches words 1 and 3. A value bit is set only along with its mask bit, or the term could
    // not match.
    for (int i = 0; i < inputs; ++i) {
        switch (inputField[i]) {
        case '~':
            // The line yields no term, but its field lengths have been checked and the caller
            // still counts it.
            return LineResult::NoTerm;
        case '0':
            term.mask |= 1u << i;
            break;
        case '1':
            term.mask |= 1u << i;
            term.value |= 1u << i;
            break;
        default:
            break;
        }
    }
    for (int j = 0; j < outputs; ++j) {
        if (outputField[j] == '1') {
            term.outputs |= 1u << j;
        }
    }
    return LineResult::Term;
}

bool parsePlaLines(const std::vector<unsigned char>& bytes, int inputs, int outputs,
                   std::vector<PlaTerm>& terms, PlaProblem* problem) {
    terms.clear();
    std::size_t lineNumber = 1;
    std::size_t termLines = 0;
    // Widths up to 32 keep parseTermLine's shifts defined and its accepted fields inside their
    // buffers.
    if (inputs < 1 || inputs > 32 || outputs < 1 || outputs > 32) {
        return false;
    }
    const unsigned char* data = bytes.data();
    std::size_t size = bytes.size();
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n') {
            ++end;
        }
        std::size_t length = end - start;
        bool skipped = length > 0 && (data[start] == '#' || data[start] == '.');
        // The blank keeps out longer directive names that start with p. For ".p 12" the text " 12"
        // is passed on and gives 12; a later .p line replaces the count.
        if (problem && length > 3 && data[start] == '.' && data[start + 1] == 'p' &&
            isBlank(data[start + 2])) {
            problem->declaredTerms = declaredCount(data + start + 2, length - 2);
        }
        if (!skipped) {
            PlaTerm term;
            switch (parseTermLine(data + start, length, inputs, outputs, term)) {
            case LineResult::Reject:
                terms.clear();
                if (problem) {
                    problem->line = lineNumber;
                    problem->text.assign(data + start,
                                         data + start + std::min<std::size_t>(length, 60));
                }
                return false;
            case LineResult::Term:
                terms.push_back(term);
                ++termLines;
                break;
            case LineResult::NoTerm:
                ++termLines;
                break;
            case LineResult::Blank:
                break;
            }
        }
        // Only '\n' counts. In CRLF text the empty stretch between the two bytes parses as Blank,
        // so the pair adds one line.
        if (end < size && data[end] == '\n') {
            ++lineNumber;
        }
        start = end + 1;
    }
    if (problem) {
        // Reached only when no line was rejected; termLines exceeds the number of terms by the '~'
        // lines.
        problem->termLines = termLines;
        if (terms.empty()) {
            problem->line = 0;
            problem->text.clear();
        }
    }
    return !terms.empty();
}

} // namespace

bool parsePla(const std::vector<unsigned char>& bytes, int inputs, int outputs,
              std::vector<PlaTerm>& terms, PlaProblem* problem) {
    try {
        return parsePlaLines(bytes, inputs, outputs, terms, problem);
    } catch (const std::bad_alloc&) {
        // Memory can run out while terms grows, so a partial list is dropped here.
        terms.clear();
        return false;
    }
}

uint32_t evaluatePla(const std::vector<PlaTerm>& terms, uint32_t input) {
    uint32_t result = 0;
    for (const PlaTerm& term : terms) {
        // A term whose inputs are all '-' has mask 0 and value 0 and matches every word.
        if ((input & term.mask) == term.value) {
            result |= term.outputs;
        }
    }
    return result;
}
