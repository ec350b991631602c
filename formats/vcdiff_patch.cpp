#include "vcdiff_patch.h"

#include <algorithm>

namespace {

constexpr unsigned char kHeader[] = {0xD6, 0xC3, 0xC4, 0x00, 0x00};
constexpr char kSourceWindow = 0x01;  // VCD_SOURCE: the window copies from the source
// The default code table's entries with a size of their own (RFC 3284, 5.6).
constexpr char kRun = 0;
constexpr char kAdd = 1;
constexpr char kCopySelf = 19;  // COPY, mode VCD_SELF: the address written as it is
// From this many bytes of one value on, a run is a RUN.
constexpr std::uint64_t kShortestRun = 4;

// RFC 3284's integers: 7 bits a byte, the highest first, every byte but the last with its top
// bit set.
void AppendInteger(std::string& out, std::uint64_t value) {
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out.push_back(static_cast<char>(digits[--count] | 0x80));
    }
    out.push_back(digits[0]);
}

// The three sections of one window's delta.
struct Sections {
    std::string Data;
    std::string Instructions;
    std::string Addresses;
};

void AppendChanged(Sections& sections, const ChangedFile& changed, std::uint64_t at,
                   std::uint64_t end) {
    std::string literal;
    const auto byteAt = [&changed](std::uint64_t offset) {
        char byte = '\0';
        changed.ByteAt(offset, byte);
        return byte;
    };
    const auto flush = [&] {
        if (!literal.empty()) {
            sections.Instructions.push_back(kAdd);
            AppendInteger(sections.Instructions, literal.size());
            sections.Data += literal;
            literal.clear();
        }
    };
    for (std::uint64_t p = at; p < end;) {
        const char value = byteAt(p);
        std::uint64_t run = p + 1;
        while (run < end && byteAt(run) == value) {
            ++run;
        }
        if (run - p < kShortestRun) {
            literal.append(static_cast<std::size_t>(run - p), value);
        } else {
            flush();
            sections.Instructions.push_back(kRun);
            AppendInteger(sections.Instructions, run - p);
            sections.Data.push_back(value);
        }
        p = run;
    }
    flush();
}

// The first offset in [at, end) whose byte the change makes differ; end where none.
std::uint64_t NextChanged(const ChangedFile& changed, std::uint64_t at, std::uint64_t end) {
    for (std::uint64_t next = changed.NextCandidate(at); next < end;
         next = changed.NextCandidate(next + 1)) {
        if (changed.Changed(next)) {
            return next;
        }
    }
    return end;
}

void AppendWindow(std::string& out, const ChangedFile& changed, std::uint64_t first,
                  std::uint64_t end) {
    const std::uint64_t sourceBytes =
        first < changed.OldSize() ? std::min(end, changed.OldSize()) - first : 0;
    Sections sections;
    for (std::uint64_t at = first; at < end;) {
        const std::uint64_t next = NextChanged(changed, at, end);
        if (next > at) {
            // Unchanged bytes stand within the source: a copy of them from the segment.
            sections.Instructions.push_back(kCopySelf);
            AppendInteger(sections.Instructions, next - at);
            AppendInteger(sections.Addresses, at - first);
            at = next;
            continue;
        }
        const std::uint64_t stop = std::min(end, changed.ChangedEnd(at));
        AppendChanged(sections, changed, at, stop);
        at = stop;
    }
    std::string delta;
    AppendInteger(delta, end - first);
    delta.push_back(0);  // Delta_Indicator: no section compressed
    AppendInteger(delta, sections.Data.size());
    AppendInteger(delta, sections.Instructions.size());
    AppendInteger(delta, sections.Addresses.size());
    delta += sections.Data;
    delta += sections.Instructions;
    delta += sections.Addresses;

    if (sourceBytes > 0) {
        out.push_back(kSourceWindow);
        AppendInteger(out, sourceBytes);
        AppendInteger(out, first);
    } else {
        out.push_back(0);
    }
    AppendInteger(out, delta.size());
    out += delta;
}

}  // namespace

std::string MakeVcdiffPatch(const FileChange& change) {
    const ChangedFile changed(change);
    std::string out(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
    for (std::uint64_t first = 0; first < change.NewSize; first += VcdiffWindowBytes) {
        AppendWindow(out, changed, first, std::min(change.NewSize, first + VcdiffWindowBytes));
    }
    return out;
}
