// quillrun: the headless runner.
#include "runner/runner.h"

#include <iostream>

// Drops the program's name; runHeadless's result is the exit code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return runHeadless(args, std::cout, std::cerr);
}
