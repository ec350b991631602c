#include "delay_slots.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::string_view kKnownTarget[] = {"bra", "bsr"};
constexpr std::string_view kConditional[] = {"bt.s", "bf.s"};
constexpr std::string_view kUnknownTarget[] = {"braf", "bsrf", "jmp", "jsr", "rts", "rte"};
constexpr std::string_view kSlotIllegalOthers[] = {"bt", "bf", "trapa"};

// A mnemonic of up to eight characters packed into a word, first character lowest; 0 for a
// longer one, which none of the lists above holds.
constexpr std::uint64_t Pack(std::string_view mnemonic) {
    if (mnemonic.empty() || mnemonic.size() > sizeof(std::uint64_t)) {
        return 0;
    }
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < mnemonic.size(); ++i) {
        key |= std::uint64_t{static_cast<unsigned char>(mnemonic[i])} << (8 * i);
    }
    return key;
}

// The lists packed, as the lists are asked of nearly every instruction of a routine.
template <std::size_t N>
constexpr std::array<std::uint64_t, N> PackAll(const std::string_view (&list)[N]) {
    std::array<std::uint64_t, N> keys{};
    for (std::size_t i = 0; i < N; ++i) {
        keys[i] = Pack(list[i]);
    }
    return keys;
}

constexpr auto kKnownTargetKeys = PackAll(kKnownTarget);
constexpr auto kConditionalKeys = PackAll(kConditional);
constexpr auto kUnknownTargetKeys = PackAll(kUnknownTarget);
constexpr auto kSlotIllegalOtherKeys = PackAll(kSlotIllegalOthers);

template <std::size_t N>
bool Names(const std::array<std::uint64_t, N>& keys, std::uint64_t key) {
    return key != 0 && std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

bool IsDelayedBranch(std::string_view mnemonic) {
    // Every delayed branch starts with b, j or r: most instructions are none.
    if (mnemonic.empty() || (mnemonic[0] != 'b' && mnemonic[0] != 'j' && mnemonic[0] != 'r')) {
        return false;
    }
    const std::uint64_t key = Pack(mnemonic);
    return Names(kKnownTargetKeys, key) || Names(kConditionalKeys, key) ||
           Names(kUnknownTargetKeys, key);
}

DelayedBranchTarget TargetOfDelayedBranch(std::string_view mnemonic) {
    const std::uint64_t key = Pack(mnemonic);
    if (Names(kKnownTargetKeys, key)) {
        return DelayedBranchTarget::Known;
    }
    return Names(kConditionalKeys, key) ? DelayedBranchTarget::Conditional
                                        : DelayedBranchTarget::Unknown;
}

bool IsSlotIllegal(std::string_view mnemonic) {
    if (mnemonic.empty() ||
        (mnemonic[0] != 'b' && mnemonic[0] != 'j' && mnemonic[0] != 'r' && mnemonic[0] != 't')) {
        return false;
    }
    return IsDelayedBranch(mnemonic) || Names(kSlotIllegalOtherKeys, Pack(mnemonic));
}
