#pragma once
// Shared pieces of the output tests: a fake of the windows, JPEGs made with libjpeg, and
// the outside tools that check what we write.
#include <string>
#include <vector>
#include "OutputHost.h"

// Main window and data-entry window as plain values; records what the code does to them.
class FakeOutputHost : public OutputHost {
public:
    FakeOutputHost();
    std::string watched = ".";
    std::string destination = ".";
    std::string csvName = "Images.csv";
    bool sciname = false;
    bool sidecar = false;
    int database = 1;  // Lichen: every field is read back
    std::vector<std::string> entries;  // entry box of every field
    std::vector<std::pair<int, std::string>> setCalls;
    int pickListHides = 0;

    std::string watchedFolder() const override { return watched; }
    std::string destinationFolder() const override { return destination; }
    std::string csvFileName() const override { return csvName; }
    bool includeSciname() const override { return sciname; }
    bool createSidecar() const override { return sidecar; }
    int databaseChoice() const override { return database; }
    std::string entryText(int field) const override { return entries.at(field); }
    void collectFieldsFromPhotoForm() override;  // Value := entry, each '"' as two apostrophes
    void setFieldText(int field, const std::string& text) override;
    std::string extractSciName(const std::string& text) const override;
    void hidePickList() override { ++pickListHides; }

    // Sets entry box and Value of a field the way the data-entry window leaves them.
    void fill(int field, const std::string& value);
};

// Builds FieldTable afresh for a test.
void ResetFieldTable();

// A small colour JPEG made with libjpeg.
struct JpegOptions {
    bool jfif = true;
    bool progressive = false;
    int width = 48;
    int height = 32;
};
std::string MakeJpeg(const JpegOptions& options);
// The JPEG with a segment (marker + payload) inserted right after SOI or after the first segment.
std::string InsertSegmentAfterSoi(const std::string& jpeg, unsigned char marker, const std::string& payload);
std::string InsertSegmentAfterFirst(const std::string& jpeg, unsigned char marker, const std::string& payload);
// A minimal little-endian EXIF APP1 payload with one IFD entry (Make).
std::string ExifPayload();

// The file with its XMP segment (if any) taken out.
std::string WithoutXmpSegment(const std::string& jpeg);

struct ToolRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};
bool HaveTool(const std::string& name);
ToolRun RunTool(const std::string& commandLine);
std::string ShellQuote(const std::string& text);
std::string Sha256(const std::string& bytes);
