#include "listing.h"

#include <cstddef>

#include "gnu_code_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kAddressDigits = 8;
constexpr std::size_t kCodeDigits = 4;

char* PutHex(char* at, std::uint32_t value, std::size_t digits) {
    for (std::size_t i = digits; i > 0; --i) {
        at[i - 1] = kHexDigits[value & 0xF];
        value >>= 4;
    }
    return at + digits;
}

}  // namespace

void AppendListingLine(OutputBuffer& out, std::uint32_t address, std::uint16_t code) {
    char* const start = out.Reserve(kAddressDigits + kCodeDigits + 3 + GnuCodeTextMaxLength);
    char* at = PutHex(start, address, kAddressDigits);
    *at++ = ':';
    *at++ = '\t';
    at = PutHex(at, code, kCodeDigits);
    *at++ = '\t';
    at += WriteGnuCodeText(at, code, address);
    out.Commit(static_cast<std::size_t>(at - start));
    out.EndLine();
}

void AppendCodeLine(OutputBuffer& out, std::uint16_t code) {
    char* const start = out.Reserve(kCodeDigits);
    PutHex(start, code, kCodeDigits);
    out.Commit(kCodeDigits);
    out.EndLine();
}
