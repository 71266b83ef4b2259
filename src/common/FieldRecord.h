#pragma once
#include <string>
#include "TextTypes.h"

class QComboBox;
class QCheckBox;

// One specimen field. Copies share the three control pointers; the windows own the controls.
struct FieldRecord {
    FieldRecord(AnsiString name, std::string term, std::string group)
        : FieldName(std::move(name)), Term(std::move(term)), Group(std::move(group)) {}

    bool Selected = true;
    AnsiString Value;
    AnsiString FieldName;
    std::string Term;   // XMP property, e.g. "dwc:catalogNumber"
    std::string Group;  // XMP element, e.g. "dwc:Occurrence"
    QComboBox* EntryControl = nullptr;
    QCheckBox* KeepBox = nullptr;
    QCheckBox* SelectBox = nullptr;
    bool Keep = false;
};
