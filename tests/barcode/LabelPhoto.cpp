/*
 * Builds grey test photos of barcode labels. ZintModules runs the zint command-line tool and turns
 * the first row of its dump into dark/light modules, and WidenCode39 can stretch the wide elements
 * of those modules. RenderLabelPhoto paints a page gradient, then walks only the label's bounding
 * box, mapping each subsample back through the turn and skew into label coordinates. Pixels near
 * the label edge are blended with the paper.
 */
#include "LabelPhoto.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

std::vector<bool> ZintModules(int zintSymbology, const std::string& text) {
    // Code 39's own characters only: none of them means anything inside the shell's quotes.
    const std::string_view punctuation = "-. $/+%";
    // Any character outside upper-case letters, digits and these punctuation marks throws before
    // the text reaches the shell command, so a quote or a lower-case letter is rejected.
    for (unsigned char c : text)
        if (!std::isupper(c) && !std::isdigit(c) && punctuation.find(static_cast<char>(c)) == std::string_view::npos)
            throw std::invalid_argument("label text: " + text);
    const std::string command =
        "zint -b " + std::to_string(zintSymbology) + " --dump -d '" + text + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run zint");
    std::string dump;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) dump += buffer;
    // Stderr is discarded, so a non-zero exit or an empty dump is the only sign of failure.
    if (pclose(pipe) != 0 || dump.empty()) throw std::runtime_error("zint failed for " + text);

    // One row of hex digits, four modules each, most significant first.
    std::vector<bool> modules;
    // Only the first line is parsed: non-hex characters are skipped and the first newline stops
    // it. Each digit gives four modules, so 'B' becomes dark, light, dark, dark. Trailing light
    // modules are then trimmed, so a non-empty result ends on a dark module.
    for (char c : dump) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            if (c == '\n') break;
            continue;
        }
        const int value = std::stoi(std::string(1, c), nullptr, 16);
        for (int bit = 3; bit >= 0; --bit) modules.push_back(((value >> bit) & 1) != 0);
    }
    while (!modules.empty() && !modules.back()) modules.pop_back();
    return modules;
}

std::vector<bool> WidenCode39(const std::vector<bool>& modules, int ratio) {
    std::vector<bool> widened;
    for (std::size_t i = 0; i < modules.size();) {
        std::size_t run = 1;
        while (i + run < modules.size() && modules[i + run] == modules[i]) ++run;
        // Only runs of exactly two modules change; runs of one or of three or more keep their
        // length. With ratio 3, dark-dark-light-dark becomes dark×3, light, dark.
        const std::size_t length = run == 2 ? static_cast<std::size_t>(ratio) : run;
        widened.insert(widened.end(), length, modules[i]);
        i += run;
    }
    return widened;
}

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int PaperGrey = 200;   // the page
constexpr int LabelGrey = 240;   // the label's white
constexpr int InkGrey = 35;      // the bars
constexpr int QuietModules = 12; // white label margin left and right of the bars
constexpr int SubSamples = 3;    // per axis, for soft bar edges

}  // namespace

LabelPhoto RenderLabelPhoto(const std::vector<bool>& modules, const LabelPhotoSpec& spec) {
    // A quarter turn either way swaps the photo's width and height against the page.
    const bool sideways = spec.TurnDegrees == 90 || spec.TurnDegrees == 270;
    LabelPhoto photo;
    photo.Width = sideways ? spec.PageHeight : spec.PageWidth;
    photo.Height = sideways ? spec.PageWidth : spec.PageHeight;
    photo.Pixels.assign(static_cast<std::size_t>(photo.Width) * photo.Height, PaperGrey);

    // A faint gradient across the page, so the paper is not one flat value.
    for (int y = 0; y < photo.Height; ++y)
        for (int x = 0; x < photo.Width; ++x)
            photo.Pixels[static_cast<std::size_t>(y) * photo.Width + x] =
                static_cast<std::uint8_t>(PaperGrey - 20 * x / std::max(1, photo.Width));

    // Label frame: u along the bars' sequence, v along the bars; origin at the label centre.
    const double labelHalfU = (modules.size() / 2.0 + QuietModules) * spec.ModulePixels;
    // The label reaches 20 pixels beyond the bars' ends on each side.
    const double labelHalfV = spec.BarHeightPixels / 2.0 + 20;
    // The bars are centred on the label centre. For 100 modules at 4 pixels, they run from u =
    // -200 to 200, inside a label half-width of 248.
    const double barsStartU = -(modules.size() / 2.0) * spec.ModulePixels;

    // Photo pixel -> unturned page point -> label frame.
    const double skew = spec.SkewDegrees * Pi / 180;
    const double cs = std::cos(skew), sn = std::sin(skew);
    // Undoes the clockwise turn. With TurnDegrees 90, photo point (px, py) comes from page point
    // (py, PageHeight - px).
    auto toPage = [&](double px, double py, double& x, double& y) {
        switch (spec.TurnDegrees) {
        case 90: x = py; y = spec.PageHeight - px; break;
        case 180: x = spec.PageWidth - px; y = spec.PageHeight - py; break;
        case 270: x = spec.PageWidth - py; y = px; break;
        default: x = px; y = py; break;
        }
    };
    auto sample = [&](double px, double py, bool& onLabel) {
        double x, y;
        toPage(px, py, x, y);
        const double dx = x - spec.LabelCentreX, dy = y - spec.LabelCentreY;
        // Rotates the page offset by the skew into the label's own axes.
        const double u = cs * dx + sn * dy, v = -sn * dx + cs * dy;
        onLabel = std::abs(u) <= labelHalfU && std::abs(v) <= labelHalfV;
        // The 0 is never used, because the caller counts only samples with onLabel set.
        if (!onLabel) return 0;
        if (std::abs(v) > spec.BarHeightPixels / 2.0) return LabelGrey;
        // Truncating m to an index picks the module that the sample falls inside.
        const double m = (u - barsStartU) / spec.ModulePixels;
        if (m < 0 || m >= static_cast<double>(modules.size())) return LabelGrey;
        return modules[static_cast<std::size_t>(m)] ? InkGrey : LabelGrey;
    };

    // Only the label's bounding box needs the slow path.
    const double reach = std::hypot(labelHalfU, labelHalfV) + 2;
    // The turn applied forward to the label centre. The reach is the label's half-diagonal plus
    // two pixels, which covers any skew.
    double cx = 0, cy = 0;  // the label centre in photo pixels
    switch (spec.TurnDegrees) {
    case 90: cx = spec.PageHeight - spec.LabelCentreY; cy = spec.LabelCentreX; break;
    case 180: cx = spec.PageWidth - spec.LabelCentreX; cy = spec.PageHeight - spec.LabelCentreY; break;
    case 270: cx = spec.LabelCentreY; cy = spec.PageWidth - spec.LabelCentreX; break;
    default: cx = spec.LabelCentreX; cy = spec.LabelCentreY; break;
    }
    const int x0 = std::max(0, static_cast<int>(cx - reach)), x1 = std::min(photo.Width, static_cast<int>(cx + reach));
    const int y0 = std::max(0, static_cast<int>(cy - reach)), y1 = std::min(photo.Height, static_cast<int>(cy + reach));
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            int sum = 0, hits = 0;
            for (int sy = 0; sy < SubSamples; ++sy)
                for (int sx = 0; sx < SubSamples; ++sx) {
                    bool onLabel = false;
                    // Subsample centres sit at 1/6, 1/2 and 5/6 of the pixel on each axis.
                    const int g = sample(px + (sx + 0.5) / SubSamples, py + (sy + 0.5) / SubSamples, onLabel);
                    if (onLabel) { sum += g; ++hits; }
                }
            if (hits == 0) continue;
            std::uint8_t& pixel = photo.Pixels[static_cast<std::size_t>(py) * photo.Width + px];
            const int total = SubSamples * SubSamples;
            // Subsamples that miss the label keep the paper's value. For example, 4 ink hits of 35
            // over paper 190 give (140 + 190·5) / 9 = 121.
            pixel = static_cast<std::uint8_t>((sum + pixel * (total - hits)) / total);
        }
    }
    return photo;
}
