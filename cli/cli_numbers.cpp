/*
 * Reads the numeric values of options through ReadNumber and turns its faults into usage errors
 * that name the option. On an error the caller's variable keeps its value, so a default set
 * beforehand survives.
 */
#include "cli_numbers.h"

#include "message_text.h"
#include "number_text.h"

namespace {

constexpr std::uint64_t kLastAddress = 0xFFFFFFFF;

std::string Refused(std::string_view what, std::string_view option, std::string_view text,
                    const NumberReading& reading, std::string_view limitText) {
    std::string message = "bad " + std::string(what) + " " + std::string(option) + ": ";
    // Text that is no number gets the accepted notations in its message; other faults are worded
    // by NumberFaultMessage, which is given the limit as text.
    if (reading.Fault == NumberFault::NotANumber) {
        return message + QuoteText(text) + " is no number; give decimal or hex (0x1F, $1F, 1Fh)";
    }
    return message + NumberFaultMessage(text, reading.Fault, limitText);
}

}  // namespace

std::string ReadCountOption(std::string_view option, std::string_view text, std::uint64_t limit,
                            std::uint64_t& value) {
    const NumberReading reading = ReadNumber(text, limit);
    if (reading.Fault != NumberFault::None) {
        return Refused("number", option, text, reading, "64 bits");
    }
    value = reading.Value;
    return {};
}

std::string ReadAddressOption(std::string_view option, std::string_view text,
                              std::uint32_t& address) {
    const NumberReading reading = ReadNumber(text, kLastAddress);
    if (reading.Fault != NumberFault::None) {
        return Refused("address", option, text, reading, "32 bits");
    }
    // 0x06004001 leaves 1 and is refused; the highest address that passes is 0xFFFFFFFE.
    if (reading.Value % 2 != 0) {
        return "bad address " + std::string(option) + " " + QuoteText(text) +
               ": instructions stand at even addresses";
    }
    // Loses nothing: ReadNumber was given kLastAddress as its limit, the largest value 32 bits
    // hold.
    address = static_cast<std::uint32_t>(reading.Value);
    return {};
}
