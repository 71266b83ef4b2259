// The main window's settings file, suffix display and the Help and View commands.
#include <QCheckBox>
#include <QLineEdit>
#include "About.h"
#include "FolderList.h"
#include "Globals.h"
#include "Help.h"
#include "LogViewer.h"
#include "Misc.h"
#include "RadioGroup.h"
#include "Renamer.h"
#include "SettingsFile.h"
#include "SuffixNumbering.h"
#include "Ui.h"
#include "UpDown.h"

namespace {

Settings SettingsFromWindow(const TForm1& w)
{
    Settings s;
    s.BarcodeFormat = ToAnsi(w.FormatEdit->text());
    s.Rotation = w.RotationRadio->itemIndex();
    s.SuffixFormat = ToAnsi(w.SuffixFormatEdit->text());
    s.FirstSuffix = w.FirstSuffixCheckBox->isChecked();
    s.Rename = w.RenameCheckBox->isChecked();
    s.Database = w.DatabaseGroup->itemIndex();
    s.WriteCSV = w.WriteCSVCheckBox->isChecked();
    s.CSVFile = ToAnsi(w.CSVFileNameEdit->text());
    s.Source = ToAnsi(w.SourceDirCombo->directory());
    s.Dest = ToAnsi(w.DestDirCombo->directory());
    s.Mode = w.WatchModeRadio->itemIndex();
    s.Sidecar = w.SidecarCheckBox->isChecked();
    s.Sciname = w.ScinameCheckBox->isChecked();
    s.LastYWindow = LastYWindow;
    s.Code = w.CodeRadio->itemIndex();
    for (std::size_t i = 0; i < s.Fields.size(); ++i)
        s.Fields[i] = i < FieldTable.size() && FieldTable[i].Selected;
    return s;
}

// A saved folder that is gone is named to the operator: the list stays where it is, and
// photos must not silently go to a folder nobody chose.
void SelectSavedFolder(FolderList& list, const AnsiString& folder, const char* caption)
{
    try {
        list.setDirectory(ToUnicode(folder));
    } catch (const std::exception&) {
        ui().showMessage(std::string("The ") + caption + " saved in Config.txt cannot be opened: " + folder);
    }
}

// Sets only the keys the file gave, in the writer's order. Setting a control runs its
// change handler as the operator's change would (the mode, database and suffix format).
void ApplySettings(TForm1& w, const SettingsReadResult& read)
{
    const Settings& s = read.settings;
    using K = SettingsKey;
    if (read.has(K::BarcodeFormat)) w.FormatEdit->setText(ToUnicode(s.BarcodeFormat));
    if (read.has(K::Rotation)) w.RotationRadio->setItemIndex(s.Rotation);
    if (read.has(K::SuffixFormat)) w.SuffixFormatEdit->setText(ToUnicode(s.SuffixFormat));
    if (read.has(K::FirstSuffix)) w.FirstSuffixCheckBox->setChecked(s.FirstSuffix);
    if (read.has(K::Rename)) w.RenameCheckBox->setChecked(s.Rename);
    if (read.has(K::Database)) w.DatabaseGroup->setItemIndex(s.Database);
    if (read.has(K::WriteCSV)) w.WriteCSVCheckBox->setChecked(s.WriteCSV);
    if (read.has(K::CSVFile)) w.CSVFileNameEdit->setText(ToUnicode(s.CSVFile));
    if (read.has(K::Source)) SelectSavedFolder(*w.SourceDirCombo, s.Source, "Watched Folder");
    if (read.has(K::Dest)) SelectSavedFolder(*w.DestDirCombo, s.Dest, "Destination Folder");
    if (read.has(K::Mode)) w.WatchModeRadio->setItemIndex(s.Mode);
    if (read.has(K::Sidecar)) w.SidecarCheckBox->setChecked(s.Sidecar);
    if (read.has(K::Sciname)) w.ScinameCheckBox->setChecked(s.Sciname);
    if (read.has(K::LastYWindow)) LastYWindow = s.LastYWindow;
    if (read.has(K::Code)) w.CodeRadio->setItemIndex(s.Code);
    if (read.has(K::Fields)) {
        for (std::size_t i = 0; i < FieldTable.size() && i < s.Fields.size(); ++i)
            FieldTable[i].Selected = s.Fields[i];
    }
}

}  // namespace

void TForm1::LoadSettings()
{
    try {
        // The file is UTF-8, as the writer leaves it.
        const AnsiString text = ToAnsi(ReadTextFile(ToUnicode(ConfigFilePath())));
        const SettingsReadResult read = ParseSettings(text, SettingsFromWindow(*this));
        for (const std::string& message : read.messages)
            ui().showMessage(message);
        ApplySettings(*this, read);
    } catch (...) {
        // Whatever was applied so far stays; everything else keeps its design value.
        ui().showMessage(SettingsReadErrorMessage);
    }
}

void TForm1::SaveSettings1Click()
{
    // WTTF replaces the file safely: a failed write leaves the old file as it was and
    // shows its own message.
    if (WTTF(FormatSettings(SettingsFromWindow(*this)), ConfigFilePath(), true))
        ui().showMessage("Settings saved");
}

void TForm1::UpdateSuffixDisplay()
{
    SuffixStartState state;
    state.tens = TensUpDown->position();
    state.ones = OnesUpDown->position();
    state.onesMin = OnesUpDown->min();
    state.onesMax = OnesUpDown->max();
    state.tensMin = TensUpDown->min();
    state.tensMax = TensUpDown->max();
    state.tensEnabled = TensUpDown->isEnabled();
    state = NormaliseSuffixStart(state, ToAnsi(SuffixFormatEdit->text()));
    // Limits first, so that the new positions are not cut by the old ones.
    OnesUpDown->setMax(state.onesMax);
    TensUpDown->setMax(state.tensMax);
    TensUpDown->setPosition(state.tens);
    OnesUpDown->setPosition(state.ones);
    TensUpDown->setEnabled(state.tensEnabled);
    InitialEdit->setText(ToUnicode(FormatSuffix(SuffixStart())));
}

void TForm1::OnesUpDownClick()
{
    UpdateSuffixDisplay();
}

void TForm1::SuffixFormatEditChange()
{
    UpdateSuffixDisplay();
}

void TForm1::ViewLogFile1Click()
{
    ShowLogViewer(*LogViewerForm);
}

void TForm1::Help2Click()
{
    ShowHelpWindow(*HelpForm);
}

void TForm1::About1Click()
{
    ShowAboutBox(*AboutBox);
}

int SuffixStart()
{
    return StrToIntDef(ToAnsi(Form1->TensEdit->text()), 0) + StrToIntDef(ToAnsi(Form1->OnesEdit->text()), 0);
}

AnsiString FormatSuffix(int n)
{
    return FormatSuffix(n, ToAnsi(Form1->SuffixFormatEdit->text()));
}
