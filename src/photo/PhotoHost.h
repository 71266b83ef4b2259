#pragma once
// What loading a photo, its scan and the hand-off to the data-entry window need of the main
// window, on top of what the CSV and XMP readers need (OutputHost). Each value is read at
// the moment it is needed: the operator may click "Stop Watching" during the retries, the
// scan or the modal window.
#include "OutputHost.h"
#include "ScanSettings.h"

class PhotoHost : public OutputHost {
public:
    // Orientation, code type, catalog-number format and LastYWindow, read once per scan.
    virtual ScanSettings scanSettings() const = 0;
    virtual int watchingMode() const = 0;      // WatchingMode(), a WatchMode index
    virtual bool runFlag() const = 0;          // ContinueCheckBox
    virtual void setRunFlag(bool on) = 0;
    virtual bool pauseEachLine() const = 0;    // PauseCheckBox, a debugging aid
    virtual bool demoMode() const = 0;         // ModeRadioGroup on "Demo/Debug"
};

// The program's host: the main window's controls (Form1) and the data-entry window's entry
// boxes (PhotoForm), both read at each call. The CSV and XMP writers of watching use it as
// their OutputHost too.
class MainWindowPhotoHost : public PhotoHost {
public:
    std::string watchedFolder() const override;
    std::string destinationFolder() const override;
    std::string csvFileName() const override;
    bool includeSciname() const override;
    bool createSidecar() const override;
    int databaseChoice() const override;

    std::string entryText(int field) const override;
    void collectFieldsFromPhotoForm() override;
    void setFieldText(int field, const std::string& text) override;
    std::string extractSciName(const std::string& text) const override;
    void hidePickList() override;

    ScanSettings scanSettings() const override;
    int watchingMode() const override;
    bool runFlag() const override;
    void setRunFlag(bool on) override;
    bool pauseEachLine() const override;
    bool demoMode() const override;
};

// The one program host; needs Form1 and PhotoForm to exist when its methods run.
MainWindowPhotoHost& ProgramPhotoHost();
