#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

// The temporary files that replacing a file makes beside it. Their names say whose they are:
// the file's name, a marker, the id of the process that made them and six random letters or
// digits ("QARN.conf.korvane-saving.4242.Ab3xYz"), a name no person types.

// A new temporary name for name, made by this process.
std::string TemporaryName(std::string_view name);

// The process that made the temporary file candidate for name, or 0 when candidate is not such
// a name.
pid_t TemporaryNameProcess(std::string_view candidate, std::string_view name);

// Removes the temporary files for folder/name that saves cut short have left: only regular
// files named as ours, of this user, made by a process that has ended and untouched for a
// minute, so that a save that another instance makes right now keeps its file. Failures are
// ignored: this is tidying up, never needed for a save.
void RemoveLeftoverTemporaryFiles(const std::string& folder, const std::string& name);
