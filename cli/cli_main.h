#pragma once

#include <cstdio>
#include <span>
#include <string_view>

// The whole program on the given streams; returns the exit status.
int RunCli(std::span<const std::string_view> arguments, std::FILE* in, std::FILE* out,
           std::FILE* err);
