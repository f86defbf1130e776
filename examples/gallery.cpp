// The dialog library's gallery: one window with a tabbed dialog host whose pages
// show every further control and helper of the library, each page a MyCDialog
// built from a template with bindings. A maintainer runs it to see and try them:
//
//   kelvo-gallery                      the window
//   kelvo-gallery --screenshot FILE    writes a picture of the window and ends
//   kelvo-gallery --page N ...         starts on page N (0 to 4)
//   kelvo-gallery --help | --version
//
// The window's position is kept between runs (under the sub key
// "Software\Kelvo\Gallery" of the per-user settings).

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "controls/color_static.h"
#include "controls/combo_boxes.h"
#include "controls/combo_fillers.h"
#include "controls/dialog_helpers.h"
#include "controls/dlg_tab_ctrl.h"
#include "controls/window_placement.h"
#include "ddx/my_dialog.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/command_line.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/display_check.h"
#include "platform/ui/notify_codes.h"

namespace {

using namespace ControlStyle;

// The style shared by every single-line edit field of the pages; the score edit adds kDigitsOnly
// on top of it.
constexpr uint32_t kEdit = kTabStop | kBorder | kAutoHScroll;
// The style of the drop-down lists without an edit part: the icon, index, pair, month and year
// combos all use it, and the first two add kOwnerDraw.
constexpr uint32_t kList = kDropDownList | kTabStop | kVScroll;
// Save and restore always use this same key and value pair, so a position written by the Save
// button or on closing is the one read back.
constexpr char kPlacementKey[] = "Software\\Kelvo\\Gallery";
constexpr char kPlacementValue[] = "Window";

// Icons of the gallery's resources (":/icons/<id>.png").
constexpr uint32_t kIconRed = 301;
// The icon combo gets these three ids, plus 9999, for which the gallery has no resource; that item
// shows a list entry without an icon.
constexpr uint32_t kIconGreen = 302;
constexpr uint32_t kIconBlue = 303;

// --- Page: combo boxes ---------------------------------------------------------

enum ComboPageIds : int {
  // Consecutive ids from 1100: kIconCombo is 1101 and kComboValues, the label of bound values, is
  // 1106.
  kOwnerDrawCombo = 1100,
  kIconCombo,
  kIndexCombo,
  kMonthCombo,
  kYearCombo,
  kPairCombo,
  kComboValues,
};

// Entries with id -1 are plain labels that no code looks up; each combo sits under its label.
constexpr ControlTemplate kComboControls[] = {
    {ControlKind::Static, -1, "Drawn by the list (try \"...\"):", 5, 5, 115, 8, 0},
    {ControlKind::ComboBox, kOwnerDrawCombo, "", 5, 15, 110, 80, kDropDown | kTabStop | kOwnerDraw},
    {ControlKind::Static, -1, "Icons, value in each item's record:", 125, 5, 120, 8, 0},
    {ControlKind::ComboBox, kIconCombo, "", 125, 15, 110, 90, kList | kOwnerDraw},
    {ControlKind::Static, -1, "Index cells:", 5, 40, 110, 8, 0},
    {ControlKind::ComboBox, kIndexCombo, "", 5, 50, 110, 80, kList},
    {ControlKind::Static, -1, "Value/text pairs:", 125, 40, 110, 8, 0},
    {ControlKind::ComboBox, kPairCombo, "", 125, 50, 110, 80, kList},
    {ControlKind::Static, -1, "Month:", 5, 72, 50, 8, 0},
    {ControlKind::ComboBox, kMonthCombo, "", 5, 82, 50, 100, kList},
    {ControlKind::Static, -1, "Year:", 65, 72, 50, 8, 0},
    {ControlKind::ComboBox, kYearCombo, "", 65, 82, 50, 100, kList},
    {ControlKind::Static, kComboValues, "", 5, 104, 235, 18, 0},
};
// Page template ids run 201 to 205 in the order the gallery adds the pages; main relies on that
// run, since --page N selects the page with id 201 + N.
constexpr DialogTemplate kComboPage{201, "Combo boxes", "MS Sans Serif", 8, 245, 125,
                                    0,   kComboControls};

// The {0, nullptr} entry ends the list for FillComboPairs and TextOfValue; for example, m_sport =
// 30 is shown as "Volleyball".
constexpr ComboPair kSports[] = {
    {10, "Ice hockey"}, {20, "Handball"}, {30, "Volleyball"}, {40, "Floorball"}, {0, nullptr}};
// Only this array's address, not its text, is stored as the item data of the drawn combo's last
// item. As a namespace-scope array it lasts as long as the program, so the stored pointer stays
// valid for every later draw.
const char kCentredCaption[] = "[ a caption of its own ]";

class ComboPage : public MyCDialog {
 public:
  ComboPage() : MyCDialog(kComboPage) {}

 protected:
  // Only the three ids below get library combo classes; for any other entry combo stays null and
  // the base class builds the control. SetUpComboFromTemplate then applies the entry to the combo
  // made here.
  QWidget* CreateControl(const ControlTemplate& entry, QWidget* parent) override {
    QComboBox* combo = nullptr;
    if (entry.id == kOwnerDrawCombo) combo = new MyCComboBox(parent);
    if (entry.id == kIconCombo) combo = new CIconComboBox(parent);
    if (entry.id == kIndexCombo) combo = new CIndexComboBox(parent);
    if (!combo) return MyCDialog::CreateControl(entry, parent);
    SetUpComboFromTemplate(combo, entry);
    return combo;
  }

  bool OnInitDialog() override {
    // The base call comes first: it creates the controls that the ControlAs calls below look up.
    MyCDialog::OnInitDialog();
    auto* drawn = ControlAs<MyCComboBox>(kOwnerDrawCombo);
    FillComboStrings(drawn, kDrawnTexts);
    // AddString returns the new item's index, and that index is where the caption's address goes.
    const int captioned = drawn->AddString(QStringLiteral("list text under the caption"));
    SetComboItemData(drawn, captioned, reinterpret_cast<quintptr>(kCentredCaption));

    auto* icons = ControlAs<CIconComboBox>(kIconCombo);
    icons->SetIconSize(16, 2);
    icons->AddItem(1, kIconRed, "Home team");
    icons->AddItem(2, kIconGreen, "Referee");
    icons->AddItem(3, kIconBlue, "Guest team");
    icons->AddItem(4, 9999, "No icon resource");

    auto* indexes = ControlAs<CIndexComboBox>(kIndexCombo);
    indexes->AddItem(100, "First period");
    indexes->AddItem(200, "Second period");
    indexes->AddItem(300, "Third period");
    indexes->AddItem(400, "Overtime");

    // These fills come before the bindings and Exchange, so each combo already holds the items its
    // bound value refers to.
    FillComboPairs(ControlAs<QComboBox>(kPairCombo), kSports);
    FillComboOneToTwelve(ControlAs<QComboBox>(kMonthCombo), "(none)");
    FillComboYearsWithFirst(ControlAs<QComboBox>(kYearCombo), 2015, 2, "(none)");

    // The starting values match items added above: m_team 3 is "Guest team" and m_period 200 is
    // "Second period".
    BindComboDataRef(kIconCombo, &m_team);
    BindComboDataRef(kIndexCombo, &m_period);
    BindComboData(kPairCombo, &m_sport);
    BindComboData(kMonthCombo, &m_month);
    BindComboData(kYearCombo, &m_year);
    // Exchange runs only after all five bindings, so it covers every bound combo.
    Exchange(0, 0);
    return true;
  }

  // The label may not be found (ControlAs gives null), and then nothing is written; otherwise it
  // lists all bound values, the sport also by its name from kSports.
  void OnDataChanged(int) override {
    auto* values = ControlAs<QLabel>(kComboValues);
    if (!values) return;
    values->setText(
        QStringLiteral("Bound values: team %1, period %2, sport %3 (\"%4\"), month %5, year %6")
            .arg(m_team)
            .arg(m_period)
            .arg(m_sport)
            .arg(AnsiToQString(TextOfValue(m_sport, kSports)))
            .arg(m_month)
            .arg(m_year));
  }

 private:
  // The list ends with nullptr for FillComboStrings.
  static constexpr const char* kDrawnTexts[] = {"Open...", "Save as...", "Plain item", nullptr};
  int32_t m_team = 3;
  int32_t m_period = 200;
  int32_t m_sport = 30;
  int32_t m_month = 0;
  int32_t m_year = 0;
};

// --- Page: colour static ---------------------------------------------------------

enum ColourPageIds : int {
  // kRedButton to kRepaintButton follow as 1201 to 1204.
  kScoreText = 1200,
  kRedButton,
  kGreenButton,
  kBlackButton,
  kRepaintButton,
};

constexpr ControlTemplate kColourControls[] = {
    {ControlKind::Static, kScoreText, "Home 3 : 2 Guests", 5, 5, 235, 36, kCenter},
    {ControlKind::Static, -1,
     "A new colour is stored at once and shows the next time the text is painted: "
     "choose one, then repaint.",
     5, 48, 235, 20, 0},
    {ControlKind::PushButton, kRedButton, "Red", 5, 75, 50, 14, kTabStop | kGroup},
    {ControlKind::PushButton, kGreenButton, "Green", 60, 75, 50, 14, kTabStop},
    {ControlKind::PushButton, kBlackButton, "Black", 115, 75, 50, 14, kTabStop},
    {ControlKind::PushButton, kRepaintButton, "Repaint", 190, 75, 50, 14, kTabStop},
};
constexpr DialogTemplate kColourPage{202, "Colour static", "MS Sans Serif", 8, 245, 125,
                                     0,   kColourControls};

class ColourPage : public MyCDialog {
 public:
  ColourPage() : MyCDialog(kColourPage) {}

 protected:
  QWidget* CreateControl(const ControlTemplate& entry, QWidget* parent) override {
    if (entry.id != kScoreText) return MyCDialog::CreateControl(entry, parent);
    // The score text is the only ColorCStatic of this page, so OnCommand's qobject_cast finds it.
    // It starts in the same colour the Red button sets.
    auto* score = new ColorCStatic(parent);
    score->setText(AnsiToQString(entry.text));
    score->setAlignment(Qt::AlignCenter);
    score->SetColor(MakeColorRef(0xC0, 0x20, 0x20));
    return score;
  }

  bool OnInitDialog() override {
    MyCDialog::OnInitDialog();
    // RequireControl is used here because the font below is applied without any null check.
    QWidget* score = RequireControl(kScoreText);
    // Twice the dialog font, bold; made once, kept by the page object.
    CreateDerivedFont(score, m_scoreFont, 2.0, 700);
    score->setFont(*m_scoreFont);
    return true;
  }

  // The base handler always runs first. Its result is returned for anything other than a click on
  // one of the four buttons below, and true is returned for those. The colour buttons only store
  // the colour. Only Repaint calls update(), which is why the page text asks for a repaint.
  bool OnCommand(int id, int code, QWidget* control) override {
    const bool handled = MyCDialog::OnCommand(id, code, control);
    auto* score = qobject_cast<ColorCStatic*>(Control(kScoreText));
    if (code != BN_CLICKED || !score) return handled;
    switch (id) {
      case kRedButton:
        score->SetColor(MakeColorRef(0xC0, 0x20, 0x20));
        break;
      case kGreenButton:
        score->SetColor(MakeColorRef(0x20, 0x90, 0x30));
        break;
      case kBlackButton:
        score->SetColor(MakeColorRef(0, 0, 0));
        break;
      case kRepaintButton:
        score->update();
        break;
      default:
        return handled;
    }
    return true;
  }

 private:
  // Stays empty until OnInitDialog lets CreateDerivedFont fill it.
  std::optional<QFont> m_scoreFont;
};

// --- Page: dialog helpers ----------------------------------------------------------

enum HelperPageIds : int {
  // kScoreLabel (1302) and kScoreEdit (1303) are adjacent. ShowItemRange hides or shows the ids
  // from the first to the second, so both must stay next to each other, with nothing between them.
  kNameLabel = 1300,
  kNameEdit,
  kScoreLabel,
  kScoreEdit,
  kTodayLabel,
  kTodayEdit,
  kReadOnlyCheck,
  kHideCheck,
  kExtraCheck,
  kReplaceStatic,
  kReplaceButton,
};

// kDigitsOnly limits the score field to digits; the bound m_score is a number.
constexpr ControlTemplate kHelperControls[] = {
    {ControlKind::Static, kNameLabel, "Team name:", 5, 7, 50, 8, 0},
    {ControlKind::Edit, kNameEdit, "", 60, 5, 110, 12, kEdit},
    {ControlKind::Static, kScoreLabel, "Score:", 5, 22, 50, 8, 0},
    {ControlKind::Edit, kScoreEdit, "", 60, 20, 40, 12, kEdit | kDigitsOnly},
    {ControlKind::Static, kTodayLabel, "Today:", 5, 37, 50, 8, 0},
    {ControlKind::Edit, kTodayEdit, "", 60, 35, 60, 12, kEdit},
    {ControlKind::CheckBox, kReadOnlyCheck, "Team name read-only", 5, 55, 110, 10,
     kTabStop | kGroup},
    {ControlKind::CheckBox, kHideCheck, "Hide the score row", 5, 68, 110, 10, kTabStop},
    {ControlKind::CheckBox, kExtraCheck, "Show the \"Extra\" page", 5, 81, 110, 10, kTabStop},
    {ControlKind::Static, kReplaceStatic, "This text becomes an edit field", 125, 55, 115, 12,
     kBorder},
    {ControlKind::PushButton, kReplaceButton, "Replace with edit", 125, 72, 80, 14, kTabStop},
    {ControlKind::Static, -1, "Enter moves to the next field inside a page.", 5, 105, 235, 8, 0},
};
constexpr DialogTemplate kHelperPage{203, "Helpers", "MS Sans Serif", 8, 245,
                                     125, 0,         kHelperControls};

class HelperPage : public MyCDialog {
 public:
  HelperPage() : MyCDialog(kHelperPage) {}

 protected:
  bool OnInitDialog() override {
    MyCDialog::OnInitDialog();
    // Today's date is read before the date field is bound and exchanged, so the field starts with
    // it.
    GetToday(m_today);
    // sizeof m_name (40) gives the binding the size of the buffer it may fill.
    BindEditText(kNameEdit, m_name, sizeof m_name);
    BindEditNumber(kScoreEdit, &m_score);
    BindEditDate(kTodayEdit, &m_today);
    Exchange(0, 0);
    return true;
  }

  // For a click from a control that is not a checkbox, check is null and checked is false. Clicks
  // on the three checkboxes and the Replace button return true; anything else returns the base
  // result.
  bool OnCommand(int id, int code, QWidget* control) override {
    const bool handled = MyCDialog::OnCommand(id, code, control);
    if (code != BN_CLICKED) return handled;
    const auto* check = qobject_cast<QCheckBox*>(control);
    const bool checked = check && check->isChecked();
    switch (id) {
      case kReadOnlyCheck:
        SetItemReadOnly(this, kNameEdit, checked);
        break;
      case kHideCheck:
        ShowItemRange(this, kScoreLabel, kScoreEdit, checked ? SW_HIDE : SW_SHOW);
        break;
      case kExtraCheck:
        // The page may have no tab host, and then nothing happens. The name must match the one
        // given to AddPage for the extra page.
        if (DlgCTabCtrl* host = GetTabHost()) host->SetPageVisibleByName("Extra", checked);
        break;
      case kReplaceButton:
        // The button is disabled only when the replacement succeeded, so a failed one can be tried
        // again.
        if (ReplaceWithEdit(this, kReplaceStatic)) EnableItem(kReplaceButton, false);
        break;
      default:
        return handled;
    }
    return true;
  }

 private:
  // The binding in OnInitDialog reads and writes this buffer directly.
  char m_name[40] = "HC Kelvo";
  int32_t m_score = 3;
  DDX_Date m_today{};
};

// --- Page: created while shown ---------------------------------------------------------

constexpr int kBuiltText = 1400;
// These ids are independent of the page enums; 1400 and 1401 do not clash with them.
constexpr int kNoteEdit = 1401;
constexpr ControlTemplate kOnDemandControls[] = {
    {ControlKind::Static, kBuiltText, "", 5, 5, 235, 16, 0},
    {ControlKind::Static, -1, "Note (kept by the page object):", 5, 28, 120, 8, 0},
    {ControlKind::Edit, kNoteEdit, "", 5, 38, 235, 12, kEdit},
};
constexpr DialogTemplate kOnDemandPage{204, "On demand", "MS Sans Serif",  8, 245,
                                       125, 0,           kOnDemandControls};

// Its window exists only while its tab is selected.
class OnDemandPage : public MyCDialog {
 public:
  OnDemandPage() : MyCDialog(kOnDemandPage) {}

 protected:
  // Runs each time the page's window is built. m_builds and m_note live in the page object, which
  // the gallery owns, so the count keeps rising and the note survives from one build to the next.
  bool OnInitDialog() override {
    MyCDialog::OnInitDialog();
    ++m_builds;
    if (auto* built = ControlAs<QLabel>(kBuiltText))
      built->setText(
          QStringLiteral(
              "This page's window is built each time its tab is chosen: built %1 time(s).")
              .arg(m_builds));
    // The note is bound again on every build, since each build makes a new edit control.
    BindEditText(kNoteEdit, m_note, sizeof m_note);
    Exchange(0, 0);
    return true;
  }

 private:
  int m_builds = 0;
  char m_note[80] = "";
};

// --- Page: hidden at first ---------------------------------------------------------------

constexpr ControlTemplate kExtraControls[] = {
    {ControlKind::Static, -1, "A page added without a tab; the Helpers page gives it one.", 5, 5,
     235, 16, 0},
};
// This page needs no behaviour of its own, so the gallery holds it as a plain MyCDialog.
constexpr DialogTemplate kExtraPage{205, "Extra", "MS Sans Serif", 8, 245, 125, 0, kExtraControls};

// --- The gallery window ------------------------------------------------------------------

enum GalleryIds : int {
  kSelectingText = 1500,
  kSavePosition,
  kRestorePosition,
};

// The Close button carries IDCANCEL, which ends in OnCancel and so saves the position.
constexpr ControlTemplate kGalleryControls[] = {
    {ControlKind::Static, kSelectingText, "", 5, 176, 150, 10, 0},
    {ControlKind::PushButton, kSavePosition, "Save position", 5, 190, 60, 14, kTabStop | kGroup},
    {ControlKind::PushButton, kRestorePosition, "Restore position", 70, 190, 65, 14, kTabStop},
    {ControlKind::DefPushButton, IDCANCEL, "Close", 215, 190, 50, 14, kTabStop},
};
constexpr DialogTemplate kGalleryDialog{200,
                                        "Kelvo dialog library gallery",
                                        "MS Sans Serif",
                                        8,
                                        270,
                                        210,
                                        DialogStyle::kSysMenu | DialogStyle::kMinimizeBox,
                                        kGalleryControls};

class GalleryDialog : public MyCDialog {
 public:
  GalleryDialog() : MyCDialog(kGalleryDialog) {}

  DlgCTabCtrl* Tabs() const { return m_tabs; }

  // Shows the page index and tab position the host passes in; it does nothing if the label or the
  // host is missing.
  void OnPageSelecting(DlgCTabCtrl* host, int pageIndex, int tabPosition) override {
    auto* text = qobject_cast<ColorCStatic*>(Control(kSelectingText));
    if (!text || !host) return;
    text->setText(QStringLiteral("Selecting page %1 (tab %2)").arg(pageIndex).arg(tabPosition));
  }

 protected:
  // Only the status label of page selection becomes a ColorCStatic; OnPageSelecting relies on that
  // when it casts.
  QWidget* CreateControl(const ControlTemplate& entry, QWidget* parent) override {
    if (entry.id != kSelectingText) return MyCDialog::CreateControl(entry, parent);
    auto* text = new ColorCStatic(parent);
    text->SetColor(MakeColorRef(0x30, 0x30, 0x90));
    return text;
  }

  bool OnInitDialog() override {
    MyCDialog::OnInitDialog();
    // m_tabs stays null until this point, so Tabs() returns null before the dialog is created.
    m_tabs = new DlgCTabCtrl(this);
    m_tabs->setGeometry(DialogUnitsToPixels(QRect(5, 5, 260, 166)));
    m_tabs->AddPage("Combo boxes", &m_comboPage, kComboPage.id, 1, 0);
    m_tabs->AddPage("Colour static", &m_colourPage, kColourPage.id, 1, 0);
    m_tabs->AddPage("Helpers", &m_helperPage, kHelperPage.id, 1, 0);
    // "On demand" is the only page added with a last argument of 1. "Extra" is the only one added
    // with 0 as the fourth argument, and its own text calls it a page added without a tab.
    m_tabs->AddPage("On demand", &m_onDemandPage, kOnDemandPage.id, 1, 1);
    m_tabs->AddPage("Extra", &m_extraPage, kExtraPage.id, 0, 0);
    m_tabs->SelectPage(0);
    // The position is restored only after the tab host and pages are in place.
    RestoreWindowPos(kPlacementKey, kPlacementValue, this);
    return true;
  }

  // The gallery's own two buttons are handled here without reaching the base; all other commands
  // go to MyCDialog::OnCommand.
  bool OnCommand(int id, int code, QWidget* control) override {
    if (code == BN_CLICKED && id == kSavePosition) {
      SaveWindowPos(kPlacementKey, kPlacementValue, this);
      return true;
    }
    if (code == BN_CLICKED && id == kRestorePosition) {
      RestoreWindowPos(kPlacementKey, kPlacementValue, this);
      return true;
    }
    return MyCDialog::OnCommand(id, code, control);
  }

  void OnCancel() override {
    // The position is saved before the base cancel handling runs.
    SaveWindowPos(kPlacementKey, kPlacementValue, this);
    MyCDialog::OnCancel();
  }

 private:
  // The pages are the gallery's; the tab host only creates their windows.
  ComboPage m_comboPage;
  ColourPage m_colourPage;
  HelperPage m_helperPage;
  OnDemandPage m_onDemandPage;
  // Built straight from the template, with no overrides.
  MyCDialog m_extraPage{kExtraPage};
  DlgCTabCtrl* m_tabs = nullptr;  // child of this window
};

// Ten rounds of event processing let pending layout and paint events run before grab(). The result
// becomes the exit code: 1 when the file cannot be saved, 0 otherwise.
int WriteScreenshot(GalleryDialog& gallery, const QString& file) {
  gallery.show();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const QPixmap picture = gallery.grab();
  if (!picture.save(file)) {
    std::fprintf(stderr, "kelvo-gallery: cannot write %s\n", qPrintable(file));
    return 1;
  }
  return 0;
}

}  // namespace

// The command line is parsed before the application object exists.
int main(int argc, char** argv) {
  QApplication::setApplicationVersion(ProgramVersion());
  ProgramCommandLine commandLine(
      QStringLiteral("kelvo-gallery"),
      QStringLiteral("Shows every further control of the dialog library on the pages of a "
                     "tabbed dialog host."));
  const QCommandLineOption pageOption(QStringLiteral("page"),
                                      QStringLiteral("Start on page N (0 to 4)."),
                                      QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption screenshotOption(
      QStringLiteral("screenshot"), QStringLiteral("Write a picture of the window and end."),
      QStringLiteral("FILE"));
  commandLine.AddOption(pageOption);
  commandLine.AddOption(screenshotOption);
  // Parse gives a status when the program should end at once, and that status is returned as the
  // exit code.
  if (const auto status = commandLine.Parse(argc, argv)) return *status;
  bool pageOk = false;
  // Without --page the default "0" still parses. For example, "--page x" fails toInt, and "--page
  // 7" is out of range; both end through Fail.
  const int page = commandLine.Value(pageOption).toInt(&pageOk);
  if (!pageOk || page < 0 || page > 4)
    return commandLine.Fail(QStringLiteral("The page must be a number from 0 to 4, not \"%1\".")
                                .arg(commandLine.Value(pageOption)));

  const auto app = CreateApplicationOrExit(argc, argv, QStringLiteral("kelvo-gallery"));
  GalleryDialog gallery;
  // Create must come before Tabs() is used, since the tab host is made in OnInitDialog.
  gallery.Create();
  // Pages are chosen by their template id, as a dialog that hosts them would.
  if (commandLine.IsSet(pageOption)) gallery.Tabs()->SelectPageById(kComboPage.id + page);
  // A screenshot run ends after writing the file, without DoModal.
  if (commandLine.IsSet(screenshotOption))
    return WriteScreenshot(gallery, commandLine.Value(screenshotOption));
  // The DoModal result is ignored, and the program always exits with 0 here.
  gallery.DoModal();
  return 0;
}
