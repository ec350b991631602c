#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "routine_statements.h"

// What both ways of assembling a routine share (the passes of routine_assembler.cpp and the
// single pass of routine_one_pass.cpp): register names, the directives, the bytes of a string,
// and an operand written out as the line encoder reads it.

inline constexpr std::uint16_t kNopCode = 0x0009;
inline constexpr std::int64_t kAddressSpace = std::int64_t{1} << 32;
// How far forward mov.l and mov.w @(disp,pc) reach, in bytes from where they count.
inline constexpr std::uint32_t kLongPoolReach = 1020;
inline constexpr std::uint32_t kWordPoolReach = 510;

// "0x" and eight hex digits (more for a value past 32 bits).
std::string RoutineHex(std::uint64_t value);

// r0..r15 or a named register (gbr, pr, ...), in any case.
bool IsRegisterName(std::string_view text);
bool IsPc(std::string_view text);

// The mnemonic as GNU spells it: "bt/s" is "bt.s".
std::string GnuMnemonic(std::string mnemonic);

// The values a data item of size bytes (1, 2 or 4) may hold: signed or not.
struct DataRange {
    std::int64_t Lowest;
    std::int64_t Highest;
};
DataRange DataRangeOf(int size);
// The values that mov.l #value and mov.w #value (size 4 or 2) load from their pool.
DataRange PoolRangeOf(int size);

// Whether an instruction is mov.l #value,rn or mov.w #value,rn, which loads its value from a
// literal pool.
bool IsPoolLoad(std::string_view operation, std::span<const std::string_view> operands);

// Where mov.l or mov.w (size 4 or 2) at pc counts its pool constant from, and how far forward it
// reaches from there.
struct PoolLoadReach {
    std::uint32_t From;
    std::uint32_t Reach;
};
PoolLoadReach PoolLoadReachOf(int size, std::uint32_t pc);

// The pool load as the line encoder reads it, for its constant at address.
std::string PoolLoadText(int size, std::uint32_t address, std::string_view reg);

// A literal pool as it fills: its constants (of a Size of 4 or 2, the value as stored) in the
// order first loaded, each with the loads that read it. A constant loaded again is found by its
// size and value at once, however many the pool holds.
template <class Load>
class LiteralPool {
public:
    struct Constant {
        int Size = 4;
        std::int64_t Value = 0;
        std::vector<Load> Loads;
    };

    // The constant of this size and value, added where the pool has none yet.
    Constant& Entry(int size, std::int64_t value) {
        const std::uint64_t key =
            std::uint64_t{static_cast<std::uint32_t>(value)} | std::uint64_t(size) << 32;
        const auto [found, added] = index_.try_emplace(key, constants_.size());
        if (added) {
            constants_.push_back({size, value, {}});
        }
        return constants_[found->second];
    }

    bool empty() const { return constants_.empty(); }
    std::size_t size() const { return constants_.size(); }
    const Constant& operator[](std::size_t i) const { return constants_[i]; }
    void clear() {
        constants_.clear();
        index_.clear();
    }

private:
    std::vector<Constant> constants_;
    std::unordered_map<std::uint64_t, std::size_t> index_;
};

// The layout of a literal pool (constants with a Size of 4 or 2), as both ways of assembling
// place it: its longwords, then its words, each in the order first loaded and each kind from a
// boundary of its size. Calls align(size) where a kind starts, then place(index into pool) for
// each constant; stops, giving false, where place gives false.
template <class Pool, class Align, class Place>
bool LayOutPool(const Pool& pool, Align&& align, Place&& place) {
    for (const int size : {4, 2}) {
        bool aligned = false;
        for (std::size_t i = 0; i < pool.size(); ++i) {
            if (pool[i].Size != size) {
                continue;
            }
            if (!aligned) {
                align(size);
                aligned = true;
            }
            if (!place(i)) {
                return false;
            }
        }
    }
    return true;
}

// The bytes of a quoted string with GNU as's escapes added to out; the reason when the text is
// no such string, empty when it is one.
std::string StringBytes(std::string_view text, std::string& out);

// The operand with its expressions turned into numbers, as the line encoder reads them; the
// absolute target of a PC-relative or branch operand in target. evaluate(text) gives an
// expression's value, or nothing (having said why) when it has none; then so does this.
template <class Evaluate>
std::optional<std::string> OperandForEncoder(std::string_view operand, std::uint32_t pc,
                                             std::optional<std::int64_t>& target,
                                             Evaluate&& evaluate) {
    if (operand.empty() || IsRegisterName(operand)) {
        return std::string(operand);
    }
    if (operand.front() == '#') {
        const std::optional<std::int64_t> value = evaluate(operand.substr(1));
        if (!value) {
            return std::nullopt;
        }
        return "#" + std::to_string(*value);
    }
    if (operand.front() == '@') {
        const std::string_view inner = TrimStatement(operand.substr(1));
        if (!inner.starts_with('(') || !inner.ends_with(')')) {
            return std::string(operand);  // @rn, @rn+, @-rn
        }
        const std::vector<std::string_view> parts =
            SplitOperands(inner.substr(1, inner.size() - 2));
        if (parts.size() != 2 || IsRegisterName(parts[0]) || !IsRegisterName(parts[1])) {
            return std::string(operand);  // @(r0,rn), or for the encoder to refuse
        }
        const std::optional<std::int64_t> value = evaluate(parts[0]);
        if (!value) {
            return std::nullopt;
        }
        if (IsPc(parts[1])) {
            // A byte displacement from the instruction's own address, as GNU as reads it.
            target = std::int64_t{pc} + *value;
            return RoutineHex(static_cast<std::uint64_t>(*target));
        }
        return "@(" + std::to_string(*value) + "," + std::string(parts[1]) + ")";
    }
    const std::optional<std::int64_t> value = evaluate(operand);
    if (!value) {
        return std::nullopt;
    }
    target = *value;
    return *value < 0 ? std::to_string(*value) : RoutineHex(static_cast<std::uint64_t>(*value));
}
