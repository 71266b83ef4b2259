// show_data_entry PROGRAM_FOLDER [PHOTO.jpg 39|128]: opens the data-entry window with every
// field selected and a sample specimen typed in, to look at it under Xvfb with grab_screen.
// With a photo, the photo is loaded and scanned as in "Prompt Each Image" (orientation Both),
// so the window opens over it with the found line drawn. The program folder needs a
// Quenwick.db. Messages go to stderr (the console Ui). Ends when it is killed.
#include <cstdio>
#include <string>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include "FolderList.h"
#include "RadioGroup.h"
#include "FieldTable.h"
#include "Globals.h"
#include "ProcessPhoto.h"
#include "Renamer.h"
#include "Wait.h"

namespace {

const char* const Sample[] = {
    "QZX0012345", "BRY-88231", "J. A. Smith", "4711", "1995-05-01", "Quercus gambelii Nutt.", "R. Jones",
    "1996-02-11", "Isotype", "United States", "Arizona", "Pima", "Santa Catalina Mountains, Sabino Canyon",
    "Pinus ponderosa,Juniperus deppeana", "32°18'N 110°49'W", "32.3", "-110.82", "1250",
    "Rocky slope with oak woodland", "Granite", "Fertile; flowers white", "Shrub 2 m",
    "", "", "", "Stage 1", "Quenwick operator"};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: show_data_entry PROGRAM_FOLDER [PHOTO.jpg 39|128]\n");
        return 2;
    }
    QApplication app(argc, argv);
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    new TForm1(folder);
    new TWaitForm(Form1);
    for (FieldRecord& record : FieldTable) record.Selected = true;
    new TPhotoForm(Form1);
    for (int i = 0; i < Field::Count; ++i) SetFieldText(i, Sample[i]);
    FieldTable[2].KeepBox->setChecked(true);
    if (argc == 2) {
        PhotoForm->show();
        return QApplication::exec();
    }
    CollectFieldsFromPhotoForm();
    const QFileInfo photo(QString::fromLocal8Bit(argv[2]));
    Form1->SourceDirCombo->setDirectory(photo.absolutePath());
    Form1->CodeRadio->setItemIndex(std::string(argv[3]) == "39" ? 0 : 1);
    Form1->RotationRadio->setItemIndex(2);   // Both
    Form1->WatchModeRadio->setItemIndex(2);  // Prompt Each Image: the window always opens
    Form1->ContinueCheckBox->setChecked(true);
    LoadAndScanPhoto(ProgramPhotoHost(), ToAnsi(photo.fileName()));
    return 0;
}
