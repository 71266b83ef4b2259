#pragma once
// Code 39 symbols for tests, made by an outside encoder (zint) so that the tests do not lean
// on the engine's own tables, and laid out as element lists or grey profiles with any module
// size, wide-to-narrow ratio and blur.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>
#include "Bar.h"
#include "ScanContext.h"
#include "RecordingScanHost.h"

namespace code39test {

// Width digits ('1' narrow, '2' wide) of every element of text's barcode, start to stop, made
// by zint. Full ASCII (a lower-case letter as '+' and the capital) when fullAscii is set.
inline std::string ZintRawWidthDigits(const std::string& text, bool fullAscii = false)
{
    static std::map<std::string, std::string> cache;
    const std::string key = (fullAscii ? "9:" : "8:") + text;
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '+')
            throw std::invalid_argument("unsafe text for the encoder: " + text);
    const std::string command =
        std::string("zint --barcode=") + (fullAscii ? "9" : "8") + " --dump -d '" + text + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run zint");
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pclose(pipe) != 0) throw std::runtime_error("zint failed: " + out);

    // The dump is one row of modules, as 0/1 text or as hexadecimal bytes.
    std::string modules;
    const bool binary = out.find_first_not_of("01 \r\n") == std::string::npos;
    for (char c : out) {
        if (binary) {
            if (c == '0' || c == '1') modules += c;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            const int v = std::stoi(std::string(1, c), nullptr, 16);
            for (int bit = 3; bit >= 0; --bit) modules += ((v >> bit) & 1) ? '1' : '0';
        }
    }
    modules.erase(modules.find_last_of('1') + 1);  // padding of the last byte
    std::vector<int> runs;
    for (std::size_t i = 0; i < modules.size();) {
        std::size_t j = i;
        while (j < modules.size() && modules[j] == modules[i]) ++j;
        runs.push_back(static_cast<int>(j - i));
        i = j;
    }
    const int narrow = *std::min_element(runs.begin(), runs.end());
    std::string digits;
    for (int r : runs) digits += r > narrow ? '2' : '1';
    cache[key] = digits;
    return digits;
}

// The same as ZintRawWidthDigits, for many texts: the encoder's patterns of every character
// are taken from one run and put together start, characters, stop, with a narrow gap between.
inline std::string ZintWidthDigits(const std::string& text, bool fullAscii = false)
{
    static const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-+";
    if (fullAscii || text.find_first_not_of(alphabet) != std::string::npos) return ZintRawWidthDigits(text, fullAscii);
    static const std::string all = ZintRawWidthDigits(alphabet);
    const auto pattern = [](std::size_t slot) { return all.substr(10 * slot, 9); };
    std::string digits = pattern(0);  // start
    for (char c : text) digits += "1" + pattern(alphabet.find(c) + 1);
    return digits + "1" + pattern(alphabet.size() + 1);  // stop
}

// One element of a barcode laid out along a line.
struct Element {
    double From = 0;
    double To = 0;
    bool Dark = false;
    bool Wide = false;
};

// Lays the digits out from origin with narrow elements of width narrow and wide ones of
// narrow x ratio. Upside down, the same barcode runs from its stop character to its start.
inline std::vector<Element> Layout(const std::string& digits, double narrow, double ratio, double origin,
                                   bool upsideDown = false)
{
    std::string order = digits;
    if (upsideDown) std::reverse(order.begin(), order.end());
    std::vector<Element> elements;
    double x = origin;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const double w = order[i] == '2' ? narrow * ratio : narrow;
        elements.push_back({x, x + w, i % 2 == 0, order[i] == '2'});
        x += w;
    }
    return elements;
}

inline Bar ToBar(const Element& e, std::int32_t darkGrey = 30, std::int32_t lightGrey = 220)
{
    Bar bar;
    bar.Position = static_cast<float>((e.From + e.To) / 2);
    bar.Width = static_cast<float>(e.To - e.From);
    bar.IsDark = e.Dark;
    bar.Level = e.Dark ? darkGrey : lightGrey;
    return bar;
}

// The wide elements only, in position order: what a finder hands to the decoders.
inline BarList WideList(const std::vector<Element>& elements)
{
    BarList wide;
    for (const Element& e : elements)
        if (e.Wide) wide.push_back(ToBar(e));
    return wide;
}

// Every element, as an edge finder would list them.
inline BarList AllElements(const std::vector<Element>& elements)
{
    BarList all;
    for (const Element& e : elements) all.push_back(ToBar(e));
    return all;
}

struct Look {
    double Blur = 0.0;     // standard deviation of the Gaussian blur, pixels
    double Noise = 0.0;    // standard deviation of the grey noise
    double Dark = 30.0;    // grey of the print
    double Light = 215.0;  // grey of the paper
};

// Grey profile of a line across the elements: each pixel the share of paper it covers, blurred,
// noised and rounded to 0..255. The line is length pixels long.
inline std::vector<std::int32_t> Render(const std::vector<Element>& elements, int length, const Look& look,
                                        std::mt19937& rng)
{
    std::vector<double> cover(static_cast<std::size_t>(length), 1.0);  // 1 = paper
    for (const Element& e : elements) {
        if (!e.Dark) continue;
        for (int px = std::max(0, static_cast<int>(std::floor(e.From))); px < length && px < e.To + 1; ++px) {
            const double overlap = std::min(e.To, px + 1.0) - std::max(e.From, static_cast<double>(px));
            if (overlap > 0) cover[static_cast<std::size_t>(px)] -= overlap;
        }
    }
    std::vector<double> blurred = cover;
    if (look.Blur > 0) {
        const int reach = static_cast<int>(std::ceil(3 * look.Blur));
        std::vector<double> kernel;
        double sum = 0;
        for (int k = -reach; k <= reach; ++k) {
            kernel.push_back(std::exp(-0.5 * k * k / (look.Blur * look.Blur)));
            sum += kernel.back();
        }
        for (int px = 0; px < length; ++px) {
            double v = 0;
            for (int k = -reach; k <= reach; ++k) {
                const int at = std::clamp(px + k, 0, length - 1);
                v += kernel[static_cast<std::size_t>(k + reach)] * cover[static_cast<std::size_t>(at)];
            }
            blurred[static_cast<std::size_t>(px)] = v / sum;
        }
    }
    std::normal_distribution<double> noise(0.0, look.Noise > 0 ? look.Noise : 1.0);
    std::vector<std::int32_t> profile;
    for (double c : blurred) {
        double grey = look.Dark + std::clamp(c, 0.0, 1.0) * (look.Light - look.Dark);
        if (look.Noise > 0) grey += noise(rng);
        profile.push_back(static_cast<std::int32_t>(std::lround(std::clamp(grey, 0.0, 255.0))));
    }
    return profile;
}

// Host, settings and state of one decoding, with the default catalog-number format.
struct Engine {
    RecordingScanHost host;
    ScanSettings settings;
    ScanState state;
    ScanContext context{host, settings, state};

    explicit Engine(std::string format = "QZX0######")
    {
        settings.Format = std::move(format);
        settings.CodeType = BarcodeType::Code39;
    }
    int logged(const std::string& line) const
    {
        return static_cast<int>(std::count(host.log.begin(), host.log.end(), line));
    }
};

inline std::string RandomCatalogNumber(std::mt19937& rng, int digits = 6)
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text = "QZX0";
    for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + digit(rng));
    return text;
}

}  // namespace code39test
