#pragma once
// What the CSV and XMP code needs of the main window and the data-entry window. The windows
// implement it; tests use a fake. Texts are UTF-8; field numbers index FieldTable.
#include <string>

class OutputHost {
public:
    virtual ~OutputHost() = default;

    // Main-window settings, read at each use.
    virtual std::string watchedFolder() const = 0;       // SourceDirCombo's folder
    virtual std::string destinationFolder() const = 0;   // DestDirCombo's folder
    virtual std::string csvFileName() const = 0;         // CSVFileNameEdit
    virtual bool includeSciname() const = 0;             // ScinameCheckBox, "Include sciname"
    virtual bool createSidecar() const = 0;              // SidecarCheckBox, "Create XMP Sidecar"
    virtual int databaseChoice() const = 0;              // DatabaseGroup: 0 Vascular, 1 Lichen, 2 Bryophyte

    // Data-entry window.
    virtual std::string entryText(int field) const = 0;          // the field's entry box
    virtual void collectFieldsFromPhotoForm() = 0;               // CollectFieldsFromPhotoForm
    virtual void setFieldText(int field, const std::string& text) = 0;  // SetFieldText, with cascades
    virtual std::string extractSciName(const std::string& text) const = 0;  // ExtractSciName
    virtual void hidePickList() = 0;                             // hides MultiListBox
};
