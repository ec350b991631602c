#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "routine_build.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Patch ROM image..." and "Write IPS patch...": the routine put into an image file that holds
// memory from a base address on, as korvane-cli patch puts it there. The dialog shows what the
// patch would do, as "korvane-cli patch --dry-run" shows it (each line's address and its words
// before and after), or every reason it cannot be done (a .expect the image does not meet, a
// piece outside the image); nothing is written unless all of it can be. Patching keeps a backup
// (IMAGE.orig) when asked; an IPS patch leaves the image as it is and is written where the user
// says. Where the image changed between the preview and the press, nothing is written and the
// new preview is shown.
class PatchRomDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Patch, Ips };

    PatchRomDialog(Mode mode, std::shared_ptr<const RoutineBuild> build, QWidget* parent);

    void setImage(const QString& path);
    void setBase(std::uint32_t base);
    QString image() const;
    std::uint32_t base() const { return base_; }
    bool backup() const;
    bool grow() const;
    QString preview() const;
    bool ready() const { return ready_; }
    // What was done, once the dialog was accepted: "Patched 'game.bin': ...".
    QString outcome() const { return outcome_; }

    // Where the IPS patch goes: asked with a file dialog unless given here.
    void setIpsPath(const QString& path) { ipsPath_ = path; }

private:
    void createControls();
    void refresh();
    void browse();
    void apply();
    void patchImage();
    void writeIps();
    void showProblems(const QStringList& problems);
    QStringList problemsOf(const struct RomPatch& patch) const;

    Mode mode_;
    std::shared_ptr<const RoutineBuild> build_;
    std::uint32_t base_ = 0;
    bool baseValid_ = true;
    bool ready_ = false;
    QString shown_;  // the listing the preview shows
    QString outcome_;
    QString ipsPath_;
    QLineEdit* image_ = nullptr;
    QLineEdit* baseField_ = nullptr;
    QCheckBox* backup_ = nullptr;
    QCheckBox* grow_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* apply_ = nullptr;
    QTimer refresh_;
};
