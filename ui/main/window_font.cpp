#include "window_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStandardPaths>
#include <algorithm>

#include "category_buttons.h"
#include "instr_catalog.h"
#include "qt_text.h"

namespace {

constexpr int kDesignPixelSize = 11;  // Tahoma 8 pt at 96 dpi
constexpr int kSmallestPixelSize = 8;

// Wine ships a metric-compatible Tahoma in its data folder, which fontconfig does not index.
// Only its regular face is taken: Wine's bold face (tahomabd.ttf) has the regular strokes, only
// wider letters, so bold text would not look bold. Without a bold face of its own, Qt emboldens
// the regular one, which looks bold and keeps the regular advances; at a scale factor above 1
// the windows widen those strokes further (bold_text.h).
constexpr const char* kWineTahoma = "wine/fonts/tahoma.ttf";

bool TahomaAvailable() {
    // Wine's copy is found in the data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS) and registered
    // by file; a Tahoma that fontconfig knows is found by its family name.
    const QString wineTahoma =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QLatin1String(kWineTahoma));
    if (!wineTahoma.isEmpty() && QFontDatabase::addApplicationFont(wineTahoma) >= 0) {
        return true;
    }
    return QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
}

bool EveryCaptionFits(const QFont& font) {
    for (const TInstrGroup& group : InstrCatalog().Groups) {
        for (const TInstrPage& page : group.Pages) {
            for (const TInstrEntry& entry : page.Entries) {
                if (CaptionWidthInButton(font, ToQString(entry.Caption)) > page.ButtonWidth) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

int CaptionWidthInButton(const QFont& font, const QString& caption) {
    return QFontMetrics(font).horizontalAdvance(caption) + 2 * CategoryButtons::CaptionPadding;
}

int OneLineTextWidth(const QFontMetrics& metrics, const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    // The blank a last character such as ":" leaves after its ink needs no room.
    return metrics.horizontalAdvance(text) - std::max(0, metrics.rightBearing(text.back()));
}

QFont KorvaneWindowFont() {
    static const QFont font = [] {
        QFont chosen;
        chosen.setPixelSize(kDesignPixelSize);
        if (TahomaAvailable()) {
            chosen.setFamily(QStringLiteral("Tahoma"));
            return chosen;  // the face the layout was drawn for
        }
        chosen.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        while (!EveryCaptionFits(chosen) && chosen.pixelSize() > kSmallestPixelSize) {
            chosen.setPixelSize(chosen.pixelSize() - 1);
        }
        return chosen;
    }();
    return font;
}
