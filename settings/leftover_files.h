#pragma once

#include <functional>
#include <string>
#include <string_view>

// Removes what saves of the file folder/name left behind when they were cut short: our own
// temporary files ("name.saving." and six letters or digits) and those of the program's
// earlier versions ("name." and six letters, at least one of them upper-case) that hold nothing
// but settings, as isSettingsText tells. Only regular files of this user that nobody has
// touched for a minute are removed, so a save that another instance makes right now keeps its
// file. Failures are ignored: this is tidying up, never needed for a save.
void RemoveLeftoverFiles(const std::string& folder, const std::string& name,
                         const std::function<bool(std::string_view)>& isSettingsText);
