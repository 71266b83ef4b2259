// The photo on the left of the data-entry window: drawn stretched over Image1, the band where
// the label was read, zoom by double-click and back to full size.
#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <vector>
#include <QPainter>
#include <QPushButton>
#include "Globals.h"
#include "ImageView.h"
#include "ProcessPhoto.h"

namespace {

// The source rows or columns each target pixel takes: a run of them when shrinking, one
// (the nearest below) when enlarging.
struct Bins {
    std::vector<int> first, end;
};

Bins MakeBins(int source, int target)
{
    Bins bins;
    bins.first.resize(static_cast<std::size_t>(target));
    bins.end.resize(static_cast<std::size_t>(target));
    for (int t = 0; t < target; ++t) {
        const int a = static_cast<int>(std::int64_t{t} * source / target);
        const int b = static_cast<int>(std::int64_t{t + 1} * source / target);
        bins.first[static_cast<std::size_t>(t)] = a;
        bins.end[static_cast<std::size_t>(t)] = std::max(b, a + 1);
    }
    return bins;
}

// Adds a row of grey bytes into per-column sums, eight bytes at a time: each 64-bit word holds
// four 16-bit sums of the even columns and four of the odd ones (little-endian byte order).
// Sixteen bits hold up to 257 rows of 255.
class RowSummer {
public:
    static constexpr int MaxRows = 257;

    explicit RowSummer(int width) : width_(width), words_(width / 8), even_(words_), odd_(words_), tail_(width % 8) {}

    void clear()
    {
        std::fill(even_.begin(), even_.end(), 0);
        std::fill(odd_.begin(), odd_.end(), 0);
        std::fill(tail_.begin(), tail_.end(), 0);
    }

    void add(const std::uint8_t* line)
    {
        constexpr std::uint64_t lanes = 0x00FF00FF00FF00FFull;
        for (std::size_t k = 0; k < words_; ++k) {
            std::uint64_t v;
            std::memcpy(&v, line + 8 * k, 8);
            even_[k] += v & lanes;
            odd_[k] += (v >> 8) & lanes;
        }
        for (std::size_t j = 0; j < tail_.size(); ++j) tail_[j] += line[8 * words_ + j];
    }

    // The sums of each column, in column order.
    void unpack(std::vector<std::uint32_t>& sums) const
    {
        sums.resize(static_cast<std::size_t>(width_));
        for (std::size_t k = 0; k < words_; ++k)
            for (int lane = 0; lane < 4; ++lane) {
                sums[8 * k + 2 * lane] = static_cast<std::uint32_t>((even_[k] >> (16 * lane)) & 0xFFFF);
                sums[8 * k + 2 * lane + 1] = static_cast<std::uint32_t>((odd_[k] >> (16 * lane)) & 0xFFFF);
            }
        for (std::size_t j = 0; j < tail_.size(); ++j) sums[8 * words_ + j] = tail_[j];
    }

private:
    int width_;
    std::size_t words_;
    std::vector<std::uint64_t> even_, odd_;
    std::vector<std::uint32_t> tail_;
};
static_assert(std::endian::native == std::endian::little, "RowSummer reads bytes as little-endian words");

// The picture stretched to width x height, each pixel the mean of the source pixels it covers:
// a 24-megapixel photo shrinks to the view without the moiré that taking every sixth pixel gives.
QImage Stretch(const GreyImageView& source, int width, int height)
{
    QImage out(width, height, QImage::Format_Grayscale8);
    const Bins columns = MakeBins(source.Width, width);
    const Bins rows = MakeBins(source.Height, height);
    RowSummer summer(source.Width);
    std::vector<std::uint32_t> sums;
    for (int y = 0; y < height; ++y) {
        const int rowFirst = rows.first[static_cast<std::size_t>(y)];
        // A band taller than the sums can hold is sampled at its first rows.
        const int rowEnd = std::min(rows.end[static_cast<std::size_t>(y)], rowFirst + RowSummer::MaxRows);
        summer.clear();
        for (int sy = rowFirst; sy < rowEnd; ++sy) summer.add(source.row(sy));
        summer.unpack(sums);
        uchar* target = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int first = columns.first[static_cast<std::size_t>(x)];
            const int end = columns.end[static_cast<std::size_t>(x)];
            std::uint32_t sum = 0;
            for (int sx = first; sx < end; ++sx) sum += sums[static_cast<std::size_t>(sx)];
            const std::uint32_t count = static_cast<std::uint32_t>(rowEnd - rowFirst) * static_cast<std::uint32_t>(end - first);
            target[x] = static_cast<uchar>((sum + count / 2) / count);
        }
    }
    return out;
}

// The rectangle of the picture at (left, top), width x height, enlarged to the whole picture.
void EnlargePart(GreyBitmap& picture, int left, int top, int width, int height)
{
    GreyBitmap part;
    part.Width = width;
    part.Height = height;
    part.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::copy_n(picture.row(top + y) + left, width, part.row(y));
    const Bins columns = MakeBins(width, picture.Width);
    const Bins rows = MakeBins(height, picture.Height);
    for (int y = 0; y < picture.Height; ++y) {
        const std::uint8_t* source = part.row(rows.first[static_cast<std::size_t>(y)]);
        std::uint8_t* target = picture.row(y);
        for (int x = 0; x < picture.Width; ++x) target[x] = source[columns.first[static_cast<std::size_t>(x)]];
    }
}

// A filled rectangle from (x1, y1) up to, not including, (x2, y2), in either order.
void FillBand(QImage& canvas, int x1, int y1, int x2, int y2, const QColor& colour)
{
    const QRect band = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                           .adjusted(0, 0, -1, -1);
    if (band.isEmpty()) return;
    QPainter painter(&canvas);
    painter.fillRect(band, colour);
}

}  // namespace

void DrawIntoImage1(const GreyImageView& picture)
{
    ImageView* view = PhotoForm->Image1;
    if (picture.empty()) return;
    view->setPicture(Stretch(picture, view->width(), view->height()).convertToFormat(QImage::Format_RGB32));
}

void DrawScanLine(int colour)
{
    if (ScanBitmap.empty()) return;
    ImageView* view = PhotoForm->Image1;
    const float sx = static_cast<float>(view->width()) / static_cast<float>(ScanBitmap.Width);
    const float sy = static_cast<float>(view->height()) / static_cast<float>(ScanBitmap.Height);
    // A row, or a column in a vertical scan: "along" runs with the line, "across" picks it.
    const bool column = ScanVertical;
    const float along = column ? sy : sx;
    const float across = column ? sx : sy;
    int from = 0;
    int to = column ? view->height() : view->width();
    if (colour == 255) {  // red: the find itself, drawn over the found region only
        from = std::max(0, static_cast<int>(static_cast<float>(FoundRegionStart) * along));
        if (static_cast<float>(to) > static_cast<float>(FoundRegionEnd) * along)
            to = static_cast<int>(static_cast<float>(FoundRegionEnd) * along);
    }
    const int at = static_cast<int>(static_cast<float>(GlobalY) * across);
    const int atEnd = static_cast<int>(static_cast<float>(GlobalY) * across + 2.0);
    const QColor pen(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    QImage& canvas = view->canvas();
    if (column)
        FillBand(canvas, at, from, atEnd, to, pen);
    else
        FillBand(canvas, from, at, to, atEnd, pen);
}

void TPhotoForm::Image1DblClick(QPoint position)
{
    if (DisplayBitmap.empty()) return;
    const float fx = static_cast<float>(position.x()) / static_cast<float>(Image1->width());
    const float fy = static_cast<float>(position.y()) / static_cast<float>(Image1->height());
    const int w = DisplayBitmap.Width;
    const int h = DisplayBitmap.Height;
    const int cx = static_cast<int>(fx * static_cast<float>(w));
    const int cy = static_cast<int>(fy * static_cast<float>(h));
    // The quarter around the pointer, kept inside the picture.
    const int left = std::clamp(cx - w / 4, 0, w / 2);
    const int top = std::clamp(cy - h / 4, 0, h / 2);
    EnlargePart(DisplayBitmap, left, top, std::max(w / 2, 1), std::max(h / 2, 1));
    DrawIntoImage1(ViewOf(DisplayBitmap));
    FullSizeButton->show();
}

void TPhotoForm::FullSizeButtonClick()
{
    DisplayBitmap = ScanBitmap;
    DrawIntoImage1(ViewOf(ScanBitmap));
    FullSizeButton->hide();
}
