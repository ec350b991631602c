#include "ips_patch.h"

#include <algorithm>

namespace {

constexpr std::string_view kHeader = "PATCH";
constexpr std::string_view kTrailer = "EOF";
constexpr std::size_t kMaxRecordBytes = 0xFFFF;
// The offset whose three bytes spell the trailer: an applier would stop there.
constexpr std::size_t kTrailerOffset = 0x454F46;

void AppendBigEndian(std::string& out, std::size_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

IpsPatch MakeIpsPatch(std::string_view original, std::string_view patched) {
    IpsPatch patch;
    patch.Bytes = kHeader;
    const auto changed = [&](std::size_t at) {
        return at >= original.size() || original[at] != patched[at];
    };
    for (std::size_t at = 0; at < patched.size();) {
        if (!changed(at)) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        while (end < patched.size() && changed(end)) {
            ++end;
        }
        if (end > IpsOffsetLimit) {
            patch.Bytes.clear();
            patch.Unplaced = std::max(at, IpsOffsetLimit);
            return patch;
        }
        // The run of changes in records of at most kMaxRecordBytes; a record that would start
        // at kTrailerOffset starts a byte earlier, with the byte before, which it leaves as it is.
        for (std::size_t start = at; start < end;) {
            if (start == kTrailerOffset) {
                --start;
            }
            const std::size_t size = std::min(end - start, kMaxRecordBytes);
            AppendBigEndian(patch.Bytes, start, 3);
            AppendBigEndian(patch.Bytes, size, 2);
            patch.Bytes.append(patched.substr(start, size));
            start += size;
        }
        at = end;
    }
    patch.Bytes.append(kTrailer);
    return patch;
}
