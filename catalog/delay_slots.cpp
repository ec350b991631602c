#include "delay_slots.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "instr_forms.h"

namespace {

constexpr std::string_view kKnownTarget[] = {"bra", "bsr"};
constexpr std::string_view kConditional[] = {"bt.s", "bf.s"};
constexpr std::string_view kUnknownTarget[] = {"braf", "bsrf", "jmp", "jsr", "rts", "rte"};
constexpr std::string_view kSlotIllegalOthers[] = {"bt", "bf", "trapa"};

// The lists packed as mnemonics are (PackMnemonic), as the lists are asked of nearly every
// instruction of a routine: a longer mnemonic than any of them packs to none of their keys.
template <std::size_t N>
constexpr std::array<std::uint64_t, N> PackAll(const std::string_view (&list)[N]) {
    std::array<std::uint64_t, N> keys{};
    for (std::size_t i = 0; i < N; ++i) {
        keys[i] = PackMnemonic(list[i]);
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
    const std::uint64_t key = PackMnemonic(mnemonic);
    return Names(kKnownTargetKeys, key) || Names(kConditionalKeys, key) ||
           Names(kUnknownTargetKeys, key);
}

DelayedBranchTarget TargetOfDelayedBranch(std::string_view mnemonic) {
    const std::uint64_t key = PackMnemonic(mnemonic);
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
    return IsDelayedBranch(mnemonic) || Names(kSlotIllegalOtherKeys, PackMnemonic(mnemonic));
}
