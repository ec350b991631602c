/*
 * Hands the arguments after the program's name and the standard streams to RunCli.
 */
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli_main.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCli(arguments, stdin, stdout, stderr);
}
