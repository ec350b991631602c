#include "delay_slots.h"

#include <algorithm>

namespace {

constexpr std::string_view kKnownTarget[] = {"bra", "bsr"};
constexpr std::string_view kConditional[] = {"bt.s", "bf.s"};
constexpr std::string_view kUnknownTarget[] = {"braf", "bsrf", "jmp", "jsr", "rts", "rte"};
constexpr std::string_view kSlotIllegalOthers[] = {"bt", "bf", "trapa"};

// The first letters compared before the rest: few mnemonics get past them.
template <std::size_t N>
bool Names(const std::string_view (&list)[N], std::string_view mnemonic) {
    return std::any_of(std::begin(list), std::end(list), [mnemonic](std::string_view name) {
        return name.size() == mnemonic.size() && name.front() == mnemonic.front() &&
               name == mnemonic;
    });
}

}  // namespace

bool IsDelayedBranch(std::string_view mnemonic) {
    // Every delayed branch starts with b, j or r: most instructions are none.
    if (mnemonic.empty() || (mnemonic[0] != 'b' && mnemonic[0] != 'j' && mnemonic[0] != 'r')) {
        return false;
    }
    return Names(kKnownTarget, mnemonic) || Names(kConditional, mnemonic) ||
           Names(kUnknownTarget, mnemonic);
}

DelayedBranchTarget TargetOfDelayedBranch(std::string_view mnemonic) {
    if (Names(kKnownTarget, mnemonic)) {
        return DelayedBranchTarget::Known;
    }
    return Names(kConditional, mnemonic) ? DelayedBranchTarget::Conditional
                                         : DelayedBranchTarget::Unknown;
}

bool IsSlotIllegal(std::string_view mnemonic) {
    if (mnemonic.empty() ||
        (mnemonic[0] != 'b' && mnemonic[0] != 'j' && mnemonic[0] != 'r' && mnemonic[0] != 't')) {
        return false;
    }
    return IsDelayedBranch(mnemonic) || Names(kSlotIllegalOthers, mnemonic);
}
