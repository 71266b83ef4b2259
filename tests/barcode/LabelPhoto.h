#pragma once
// Test photos: a barcode label rendered by zint, pasted on a light page at a given place,
// turned by a multiple of 90 degrees plus a small skew.
#include <cstdint>
#include <string>
#include <vector>

struct LabelPhotoSpec {
    int PageWidth = 4000;        // before the turn
    int PageHeight = 3000;
    int TurnDegrees = 0;         // 0, 90, 180 or 270: the whole photo turned clockwise
    double SkewDegrees = 0;      // the label's own tilt on the page
    double LabelCentreX = 1800;  // on the unturned page
    double LabelCentreY = 1400;
    double ModulePixels = 4;     // narrow bar width
    int BarHeightPixels = 320;
};

struct LabelPhoto {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;  // rows top to bottom, no padding
};

// The symbol's modules (true = dark) as zint lays them out for symbology 8 (Code 39) or
// 20 (Code 128); the text must be upper-case letters and digits.
std::vector<bool> ZintModules(int zintSymbology, const std::string& text);

// Code 39 modules with every wide element (two modules in zint's layout) made `ratio` wide.
std::vector<bool> WidenCode39(const std::vector<bool>& modules, int ratio);

LabelPhoto RenderLabelPhoto(const std::vector<bool>& modules, const LabelPhotoSpec& spec);
