#include "syntax_colors.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// How far round the colour wheel from the theme's colour each role stands, in degrees, so that
// the roles a line mixes differ in hue and not only in lightness.
constexpr std::array<int, 8> kHueTurns = {
    0,    // Label
    0,    // Mnemonic
    300,  // Directive
    150,  // Register
    210,  // Number
    210,  // String
    60,   // Symbol
    0,    // Remark: the quiet grey below, not the theme's hue
};

// A theme of greys has no hue to turn: it takes a cool blue's, faintly.
constexpr int kGreyHue = 215;
constexpr double kGreySaturation = 0.5;
constexpr double kSmallestSaturation = 0.55;
// The hues, either side of red, of a theme whose line colour reads as an error's.
constexpr int kReddestHues = 25;

double Linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& color) {
    return 0.2126 * Linear(color.redF()) + 0.7152 * Linear(color.greenF()) +
           0.0722 * Linear(color.blueF());
}

// The colour made darker, step by step, until it has the contrast on each background.
QColor Readable(QColor color, std::initializer_list<QColor> backgrounds) {
    const auto readable = [&color, backgrounds] {
        return std::all_of(backgrounds.begin(), backgrounds.end(), [&color](const QColor& on) {
            return ContrastRatio(color, on) >= kMinimumTextContrast;
        });
    };
    while (!readable() && color.lightnessF() > 0.0F) {
        color = QColor::fromHslF(color.hslHueF(), color.hslSaturationF(),
                                 std::max(0.0F, color.lightnessF() - 0.02F));
    }
    return color;
}

QColor Mixed(const QColor& one, const QColor& other, double share) {
    const auto mix = [share](float a, float b) { return static_cast<float>(a + (b - a) * share); };
    return QColor::fromRgbF(mix(one.redF(), other.redF()), mix(one.greenF(), other.greenF()),
                            mix(one.blueF(), other.blueF()));
}

}  // namespace

int ColorDistance(const QColor& one, const QColor& other) {
    return std::abs(one.red() - other.red()) + std::abs(one.green() - other.green()) +
           std::abs(one.blue() - other.blue());
}

double ContrastRatio(const QColor& one, const QColor& other) {
    const double a = Luminance(one);
    const double b = Luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

SyntaxColors SyntaxColorsFor(ColorScheme scheme) {
    const SchemeColors* found = FindSchemeColors(scheme);
    if (found == nullptr) {
        found = &NamedSchemeColors().front();
    }
    SyntaxColors colors;
    colors.background = ColorFromRgb(found->face);
    colors.text = QColor(0x1A, 0x1A, 0x1A);
    const QColor grad = ColorFromRgb(found->grad);
    colors.currentLine = Mixed(colors.background, grad, 0.5);
    colors.margin = Mixed(colors.background, grad, 0.35);
    colors.problemLine = QColor(0xFF, 0xD0, 0xD0);
    const int gradHue = grad.hslHue();
    if (gradHue >= 0 && (gradHue <= kReddestHues || gradHue >= 360 - kReddestHues)) {
        // A theme of reds would mark the cursor's line as if it held an error: it takes a grey.
        colors.currentLine = QColor(0xEB, 0xEB, 0xEB);
    }
    const std::initializer_list<QColor> textBackgrounds = {colors.background, colors.currentLine,
                                                           colors.problemLine};
    colors.quiet = Readable(QColor(0x70, 0x70, 0x70), textBackgrounds);
    colors.lineNumber = Readable(QColor(0x80, 0x80, 0x80), {colors.margin});
    colors.problem = Readable(QColor(0xC0, 0x10, 0x10), textBackgrounds);

    const QColor dark = ColorFromRgb(found->dark);
    const bool grey = dark.hslSaturationF() < 0.1F;
    const int hue = grey ? kGreyHue : dark.hslHue();
    const double saturation =
        grey ? kGreySaturation : std::max<double>(dark.hslSaturationF(), kSmallestSaturation);
    for (std::size_t role = 0; role < colors.roles.size(); ++role) {
        const QColor turned =
            QColor::fromHslF(static_cast<float>((hue + kHueTurns[role]) % 360) / 360.0F,
                             static_cast<float>(saturation), 0.45F);
        colors.roles[role] = Readable(turned, textBackgrounds);
    }
    colors.roles[static_cast<std::size_t>(RoutineSpanRole::Remark)] = colors.quiet;
    colors.roles[static_cast<std::size_t>(RoutineSpanRole::Label)] =
        Readable(colors.role(RoutineSpanRole::Mnemonic).darker(140), textBackgrounds);
    return colors;
}
