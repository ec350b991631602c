#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "color_schemes.h"
#include "routine_build.h"
#include "routine_file.h"
#include "syntax_colors.h"

class FindBar;
class PatchRomDialog;
class QMenu;
class RecentFiles;
class SettingsStore;
class ListingPane;
class ProblemsList;
class QAction;
class QLabel;
class QLineEdit;
class QSplitter;
class RoutineAssembly;
class RoutineEditor;

// The routine window: a routine written in an editor, its listing beside it line for line and
// its problems under them, all made again while the user types; the routine is kept in a file
// and sent where it goes (codes on the clipboard, a binary, an IPS patch, a patched ROM image)
// the way korvane-cli makes them.
//
// routine_window.cpp        the outline: the controls, the live listing, the title, the theme
// routine_window_files.cpp  the file: open, save, recent files, a dropped file, the origin
//                           remark, changes not saved, and the window's place between runs
// routine_window_send.cpp   sending it: codes and the listing on the clipboard, a binary, an
//                           IPS patch, a patched ROM image (patch_rom_dialog.h)
class RoutineWindow : public QMainWindow {
    Q_OBJECT
public:
    // The name messages give a routine that has no file yet.
    static constexpr const char* kUntitledName = "untitled.s";

    explicit RoutineWindow(QWidget* mainWindow = nullptr);
    ~RoutineWindow() override;

    // Where a routine without an origin of its own is assembled: the main window's PC.
    void setDefaultOrigin(std::function<std::uint32_t()> origin);
    void setColorScheme(ColorScheme scheme);

    // The origin the routine is assembled at now.
    std::uint32_t origin() const;
    // The routine as it is now, assembled (at once, where the newest assembly is older).
    std::shared_ptr<const RoutineBuild> currentBuild();
    // The newest assembly shown, which may be older than the source.
    std::shared_ptr<const RoutineBuild> shownBuild() const;
    // Whether what is shown was made from the source as it is now.
    bool listingUpToDate() const;

    RoutineEditor* editor() const { return editor_; }
    ListingPane* listing() const { return listing_; }
    ProblemsList* problems() const { return problems_; }
    QLineEdit* originField() const { return originField_; }
    // The name of the routine's file as messages and the title give it.
    QString fileName() const;
    // The routine's file; empty while it has none.
    QString filePath() const { return path_; }

    // Opens the routine in the file, after asking about changes not saved. False, said in a
    // message, when it cannot be read.
    bool openFile(const QString& path);
    bool save();
    bool saveAs();
    // Writes the routine into the file at path, which it is kept in from then on.
    bool saveTo(const QString& path);
    // Asks what to do with changes not saved, if there are any: false when the user would
    // rather keep the routine open. After "Discard" the routine is as it was last saved.
    bool maySaveOrDiscard();
    // Sets the origin, as if the user had typed it into the origin field.
    void setOrigin(std::uint32_t origin);
    // Where "Insert into routine" takes its line from: the main window's command line.
    void setGeneratedLine(std::function<QString()> line);
    // Puts the line at the cursor (after a tab, GNU's indent, at the start of a line) and moves
    // the cursor to the start of the next line, as one step to undo.
    void insertLine(const QString& line);
    // Keeps the window's place in the settings file.
    void savePlace();

    // The routine sent where it goes, as korvane-cli makes it.
    void copyActionReplay();
    void copyHexWords();
    void copyListing();
    void saveBinary();
    void writeIps();
    void patchRom();
    // Where "Save binary..." writes, without asking (for a caller that knows); empty to ask.
    void setBinaryPath(const QString& path) { binaryPath_ = path; }
    QLabel* statusLabel() const { return status_; }

signals:
    // An assembly of the source as it is now was shown.
    void listingShown();
    // The typing paused long enough: the source as it is now is being assembled.
    void typingPaused();
    // "Patch ROM image..." or "Write IPS patch..." opened its dialog, which runs until it closes.
    void patchDialogOpened(PatchRomDialog* dialog);

private:
    void createEditorAndListing();
    void createOriginField();
    void createEditMenu();
    void createStatusBar();

    void showBuild(const std::shared_ptr<const RoutineBuild>& build);
    void updateTitle();
    void originEdited();

    // routine_window_files.cpp
    void createFileMenu();
    void updateRecentMenu();
    void openRecent(const QString& path);
    void takeText(const QString& text, const QString& path, const SourceFormat& format);
    // The origin remark on the first line made to say the origin, as one step to undo.
    void writeOriginRemark();
    void readOriginRemark();
    void takeStoredPlace();

    // routine_window_send.cpp
    void createSendMenu();
    void updateSendActions(const RoutineBuild& build);
    // The routine as it is now where it can be sent (one image from one address, where asked),
    // else none, with the reason said.
    std::shared_ptr<const RoutineBuild> cleanBuild(bool oneImage);
    void copyText(const std::string& text, const QString& what);
    void sendToImage(bool ips);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    RoutineEditor* editor_ = nullptr;
    ListingPane* listing_ = nullptr;
    ProblemsList* problems_ = nullptr;
    FindBar* findBar_ = nullptr;
    QLineEdit* originField_ = nullptr;
    QLabel* status_ = nullptr;
    QSplitter* sides_ = nullptr;
    QSplitter* rows_ = nullptr;
    RoutineAssembly* assembly_ = nullptr;
    std::function<std::uint32_t()> defaultOrigin_;
    std::function<QString()> generatedLine_;
    QAction* insertAction_ = nullptr;
    std::uint32_t origin_ = 0;
    bool originGiven_ = false;  // the user or the file gave one; else the default is taken
    bool writingRemark_ = false;
    SyntaxColors colors_;
    QString path_;
    SourceFormat format_;
    QString savedText_;  // what the file holds, for "Discard"
    std::unique_ptr<RecentFiles> recent_;
    QMenu* recentMenu_ = nullptr;
    std::unique_ptr<SettingsStore> settings_;
    bool placeTaken_ = false;
    std::vector<QAction*> sendActions_;
    std::vector<QAction*> oneImageActions_;
    QString binaryPath_;
    QString imagePath_;  // the image last patched, and its base
    std::optional<std::uint32_t> imageBase_;
};
