#pragma once

#include <array>

// Where the controls of each instruction page stand inside its page tab. The button list is
// always at (4, 3) and 640 wide, the description list at (4, 150) and 240 high.

struct RemarkBoxLayout {
    const char* name = nullptr;  // nullptr: the page has no remark box
    int left = 0, top = 0, width = 0, height = 0;
    int memoLeft = 0, memoTop = 0, memoWidth = 0, memoHeight = 0;
};

struct PageLayout {
    int buttonListHeight;
    int descriptionWidth;
    RemarkBoxLayout remark;
};

inline constexpr int ButtonListLeft = 4;
inline constexpr int ButtonListTop = 3;
inline constexpr int ButtonListWidth = 640;
inline constexpr int DescriptionLeft = 4;
inline constexpr int DescriptionTop = 150;
inline constexpr int DescriptionHeight = 240;
inline constexpr int DescriptionItemHeight = 13;

inline constexpr RemarkBoxLayout WideRemark(const char* name) {
    return {name, 4, 75, 640, 68, 9, 17, 624, 40};
}
inline constexpr RemarkBoxLayout NarrowRemark(const char* name) {
    return {name, 492, 144, 152, 249, 9, 17, 134, 221};
}

// In catalogue order: every page of every group.
inline constexpr std::array<PageLayout, 12> PageLayouts = {{
    {140, 640, {}},                         // Simple calculations
    {140, 640, {}},                         // Division / Multiplication
    {68, 640, WideRemark("GroupBox2")},     // Branch to
    {68, 640, WideRemark("GroupBox3")},     // Compare with
    {140, 480, NarrowRemark("GroupBox5")},  // Logical operations
    {68, 640, WideRemark("GroupBox4")},     // Shift to
    {116, 640, {}},                         // Load
    {116, 640, {}},                         // Store
    {116, 640, {}},                         // Others
    {140, 480, NarrowRemark("GroupBox1")},  // Load from
    {140, 640, {}},                         // Write to
    {92, 640, {}},                          // Assign
}};
