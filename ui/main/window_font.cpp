#include "window_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>

#include "category_buttons.h"
#include "instr_catalog.h"
#include "qt_text.h"

namespace {

constexpr int kDesignPixelSize = 11;  // Tahoma 8 pt at 96 dpi
constexpr int kSmallestPixelSize = 8;

// Wine ships a metric-compatible Tahoma that fontconfig does not index.
constexpr const char* kTahomaFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

bool TahomaAvailable() {
    // Registering the files first spares a scan of every installed family.
    bool registered = false;
    for (const char* path : kTahomaFiles) {
        if (QFile::exists(QString::fromLatin1(path))) {
            registered =
                QFontDatabase::addApplicationFont(QString::fromLatin1(path)) >= 0 || registered;
        }
    }
    return registered || QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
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
