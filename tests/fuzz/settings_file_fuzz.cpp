// The reader of the settings file, over any bytes, and its agreement with the writer and with the
// edit that a save makes.
#include <cstdint>
#include <map>
#include <string>

#include "fuzz_check.h"
#include "setting_text.h"
#include "settings_file_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto values = ReadSettingsText(text);

    // The numbers it found, written back out, read back as the same numbers and nothing else.
    std::map<SettingKey, std::string> numbers;
    for (const auto& [key, value] : values) {
        if (!value || !IsPlainWord(key.section) || !IsPlainWord(key.name)) {
            continue;
        }
        if (const std::optional<std::int32_t> number = ParseStoredSettingInt(*value)) {
            numbers[key] = std::to_string(*number);
        }
    }
    const auto reread = ReadSettingsText(WriteSettingsText(numbers));
    FuzzCheck(reread.size() == numbers.size(), "the writer's text holds the values written");
    for (const auto& [key, number] : numbers) {
        const auto found = reread.find(key);
        FuzzCheck(found != reread.end() && found->second == number,
                  "the reader reads what the writer wrote");
    }

    // An edit of any text sets the values and keeps every other one, or is refused; editing its
    // result again changes nothing more; a text the writer wrote is always edited.
    const std::map<SettingKey, std::string> set = {{{"Settings", "Theme"}, "5"},
                                                   {{"Settings", "Tab"}, "-6"}};
    const auto Check = [&set](std::string_view before) {
        const std::optional<std::string> edited = EditSettingsText(before, set);
        if (!edited) {
            return false;
        }
        auto expected = ReadSettingsText(before);
        for (const auto& [key, value] : set) {
            expected[key] = value;
        }
        FuzzCheck(ReadSettingsText(*edited) == expected, "an edit changes only the values set");
        FuzzCheck(EditSettingsText(*edited, set) == edited, "an edit of an edit changes nothing");
        return true;
    };
    Check(text);
    FuzzCheck(Check(WriteSettingsText(numbers)), "the writer's text can be edited");
    return 0;
}
