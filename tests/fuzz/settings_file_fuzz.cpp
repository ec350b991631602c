// The reader of the settings file, over any bytes, and its agreement with the writer.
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
    return 0;
}
