#include "window_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>

#include "instr_catalog.h"
#include "qt_text.h"

namespace {

constexpr int kDesignPixelSize = 11;  // Tahoma 8 pt at 96 dpi
constexpr int kSmallestPixelSize = 8;
constexpr int kCaptionPadding = 4;  // each side of a caption inside its button

// Wine ships a metric-compatible Tahoma that fontconfig does not index.
constexpr const char* kTahomaFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

bool TahomaAvailable() {
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        return true;
    }
    bool loaded = false;
    for (const char* path : kTahomaFiles) {
        if (QFile::exists(QString::fromLatin1(path))) {
            loaded = QFontDatabase::addApplicationFont(QString::fromLatin1(path)) >= 0 || loaded;
        }
    }
    return loaded && QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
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
    return QFontMetrics(font).horizontalAdvance(caption) + 2 * kCaptionPadding;
}

QFont KorvaneWindowFont() {
    static const QFont font = [] {
        QFont chosen;
        if (TahomaAvailable()) {
            chosen = QFont(QStringLiteral("Tahoma"));
        } else {
            chosen = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        }
        chosen.setPixelSize(kDesignPixelSize);
        while (!EveryCaptionFits(chosen) && chosen.pixelSize() > kSmallestPixelSize) {
            chosen.setPixelSize(chosen.pixelSize() - 1);
        }
        return chosen;
    }();
    return font;
}
