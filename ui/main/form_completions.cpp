#include "form_completions.h"

#include "instr_catalog.h"
#include "qt_text.h"

QStringList FormsNamedFrom(const QString& prefix) {
    QStringList forms;
    if (prefix.isEmpty()) {
        return forms;
    }
    for (const TInstrGroup& group : InstrCatalog().Groups) {
        for (const TInstrPage& page : group.Pages) {
            for (const TInstrEntry& entry : page.Entries) {
                const QString caption = ToQString(entry.Caption);
                const QString name =
                    caption.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
                if (name.startsWith(prefix, Qt::CaseInsensitive)) {
                    forms << caption.section(QLatin1Char('*'), 0, 0).simplified();
                }
            }
        }
    }
    return forms;
}
