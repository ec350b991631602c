// The window's state: the theme, the settings read at the start and written on close, and the
// state each instruction page starts in.
#include <QCloseEvent>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabWidget>

#include "category_buttons.h"
#include "gradient_panel.h"
#include "main_window.h"
#include "settings_store.h"
#include "themes.h"
#include "up_down.h"

// Restores the theme and group tab, gives instruction pages their first selection and colour,
// recolours on a theme change and saves on close. Category colours are read from Back_X, so its
// scheme is set before anything is coloured. Once created_ is true, pageBuilt initialises each
// later page itself.
void TForm1::FormCreate() {
    settings_ = std::make_unique<SettingsStore>();

    UpDown1->setPosition(
        ValidThemePosition(settings_->ReadSettingInt(kSettingsSection, kThemeValue, 0)));
    Back_X->setColorScheme(ThemeSchemes[static_cast<std::size_t>(UpDown1->position())]);

    const int storedTab = settings_->ReadSettingInt(kSettingsSection, kTabValue, 0);
    // A stored index outside the tabs falls back to the first group: with seven tabs, 6 is kept,
    // while 7 or -1 gives 0.
    Instr_types->setCurrentIndex(storedTab >= 0 && storedTab < Instr_types->count() ? storedTab
                                                                                    : 0);
    instructionPages_->buildShownPage();

    // Pages built later start the same way when they are built.
    for (const InstructionPage& page : instructionPages_->pages()) {
        if (page.buttons != nullptr) {
            initialisePage(page);
        }
    }
    created_ = true;
    colorCategory(Rm_X);
    colorCategory(Rn_X);
    Rn_X->setSelectedIndex(0);
    Rm_X->setSelectedIndex(0);
}

void TForm1::initialisePage(const InstructionPage& page) {
    {
        // Without the blocker, the row change would run Oper_Click and select the button from
        // there. The button is selected below instead, and its handler finds the row already
        // matching.
        const QSignalBlocker silent(page.descriptions);
        page.descriptions->setCurrentRow(0);
    }
    page.buttons->setSelectedIndex(0);
    colorCategory(page.buttons);
}

void TForm1::colorCategory(CategoryButtons* list) {
    list->setCategoryColor(Back_X->colorGrad());
}

void TForm1::applyTheme(int position) {
    Back_X->setColorScheme(ThemeSchemes[static_cast<std::size_t>(ValidThemePosition(position))]);
    colorCategory(Rn_X);
    colorCategory(Rm_X);
    for (const InstructionPage& page : instructionPages_->pages()) {
        if (page.buttons != nullptr) {  // the others take the colour when they are built
            colorCategory(page.buttons);
        }
    }
    emit colorSchemeChanged(Back_X->colorScheme());
}

void TForm1::FormCloseQuery() {
    // The store exists only once FormCreate has run; before that there is nothing to write.
    if (!settings_) {
        return;
    }
    settings_->WriteSettingInt(kSettingsSection, kThemeValue, UpDown1->position());
    settings_->WriteSettingInt(kSettingsSection, kTabValue, Instr_types->currentIndex());
    settings_->Save();
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    event->accept();
}
