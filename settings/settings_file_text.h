#pragma once

#include <compare>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The text of the settings file: an ini file of "[section]" headers and "name=value" lines,
// read the way the program has always written it and the way people edit it by hand.

struct SettingKey {
    std::string section;
    std::string name;
    auto operator<=>(const SettingKey&) const = default;
};

// Every value of an ini text by section and name; a later line for the same name replaces an
// earlier one. A value is unquoted text with its outer blanks dropped, or text in double quotes
// kept as it stands; backslash escapes (\n, \t, \", \\, \0, \x41, \101 ...) are decoded and
// "@String(...)" holds its text in the brackets. A list (a comma outside quotes) is no text:
// its entry is std::nullopt. Lines without "=", ";" comments and damage are skipped; no input
// is an error.
std::map<SettingKey, std::optional<std::string>> ReadSettingsText(std::string_view text);

// The text with each of values set and every other byte as it was: the line that holds a value
// (the last one, where several do) gets the new value in place of the old one; a value without
// a line gets one after the last line of its section, a missing section is added at the end, in
// the text's own line breaks. Section names, names and values must be plain words and numbers.
// Nothing when the edited text would not read as the old one with these values set (where a
// line's damage would swallow or free other lines), or where a value to set runs over a line
// break (an unclosed quote that swallowed the lines after it).
std::optional<std::string> EditSettingsText(std::string_view text,
                                            const std::map<SettingKey, std::string>& values);

// Letters, digits and "_": a section or value name the writer writes as it stands.
bool IsPlainWord(std::string_view text);

// The ini text of the given values: each section once, in order, each value on a line of its
// own. Section names, names and values are written as they stand, so they must be plain words
// (IsPlainWord) and numbers.
std::string WriteSettingsText(const std::map<SettingKey, std::string>& values);
