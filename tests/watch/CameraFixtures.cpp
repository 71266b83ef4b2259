/*
 * Makes test photos of a page with a zint label, encoded as JPEG, and a Camera that turns each
 * shot into a queue of file-writing closures. shoot() only appends to steps_, and the folder
 * changes only when step() pops and runs the front closure, so a test can let the program look at
 * the folder between the camera's writes. DjpegPixels decodes with the external djpeg tool, apart
 * from the program's own loader.
 */
#include "CameraFixtures.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LabelPhoto.h"
#include "Paths.h"
#include "PhotoTestSupport.h"
#include "TempDir.h"

namespace {

constexpr int ZintCode39 = 8;
constexpr int ZintCode128 = 20;

// The seed moves the label: X by 20 pixels per seed % 7 and Y by 15 per seed % 5, so seed 3
// centres it at (760, 545), and positions repeat every 35 seeds.
LabelPhotoSpec PageSpec(unsigned seed) {
    LabelPhotoSpec spec;
    spec.PageWidth = 1600;
    spec.PageHeight = 1200;
    spec.TurnDegrees = 90;
    spec.ModulePixels = 3;
    spec.BarHeightPixels = 160;
    spec.LabelCentreX = 700 + 20.0 * (seed % 7);
    spec.LabelCentreY = 500 + 15.0 * (seed % 5);
    return spec;
}

// Loops because write() may take fewer bytes than asked; a zero or negative return closes the
// descriptor and throws. O_EXCL in flags refuses an existing file, and O_APPEND extends one.
void WriteWhole(const std::string& path, const std::string& bytes, int flags) {
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("short write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

std::string SpecimenPhotoJpeg(const std::string& number, unsigned seed) {
    const LabelPhoto page = RenderLabelPhoto(WidenCode39(ZintModules(ZintCode39, number), 3), PageSpec(seed));
    return EncodeJpeg(page.Pixels, page.Width, page.Height);
}

std::string Code128PhotoJpeg(const std::string& number, unsigned seed) {
    const LabelPhoto page = RenderLabelPhoto(ZintModules(ZintCode128, number), PageSpec(seed));
    return EncodeJpeg(page.Pixels, page.Width, page.Height);
}

std::string UnlabelledPhotoJpeg(unsigned seed) {
    LabelPhotoSpec spec = PageSpec(seed);
    spec.LabelCentreX = -5000;  // off the page
    const LabelPhoto page = RenderLabelPhoto(ZintModules(ZintCode39, "X"), spec);
    return EncodeJpeg(page.Pixels, page.Width, page.Height);
}

std::string DjpegPixels(const std::string& path) {
    std::FILE* pipe = ::popen(("djpeg -pnm '" + path + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return {};
    std::string pgm;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) pgm.append(buffer, n);
    // A nonzero exit status yields an empty string, just as a failed popen does.
    if (::pclose(pipe) != 0) return {};
    // "P6\n<w> <h>\n255\n": three header lines.
    std::size_t at = 0;
    // Skips three newline-ended lines, e.g. "P6\n1600 1200\n255\n", leaving only the pixel bytes.
    for (int line = 0; line < 3; ++line) {
        at = pgm.find('\n', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    return pgm.substr(at);
}

void Camera::shoot(const CameraShot& shot) {
    // The camera writes the raw file and any sidecar first, the JPEG last.
    for (const auto& [name, bytes] : shot.besides) {
        const std::string path = JoinPath(folder_, name);
        steps_.push_back([=] {
            // With O_EXCL, a companion whose name already exists makes this step throw.
            WriteWhole(path, bytes, O_CREAT | O_EXCL);
            SettleFile(path);
        });
    }
    const std::string final = JoinPath(folder_, shot.name);
    if (shot.pauseSteps > 0) {
        // The descriptor lives in a shared_ptr so that the opening step and the closing step,
        // which run at separate step() calls, see the same value; a plain captured int would be
        // copied before open sets it.
        const auto fd = std::make_shared<int>(-1);
        // Rounds down: 1001 bytes go as 500 now and 501 after the pause.
        const std::size_t half = shot.bytes.size() / 2;
        steps_.push_back([=] {
            *fd = ::open(final.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
            if (*fd < 0 || ::write(*fd, shot.bytes.data(), half) != static_cast<ssize_t>(half))
                throw std::runtime_error("cannot write " + final);
            SettleFile(final);
        });
        for (int i = 0; i < shot.pauseSteps; ++i) steps_.push_back([] {});
        steps_.push_back([=] {
            const std::size_t rest = shot.bytes.size() - half;
            const bool whole = ::write(*fd, shot.bytes.data() + half, rest) == static_cast<ssize_t>(rest);
            ::close(*fd);
            if (!whole) throw std::runtime_error("short write " + final);
            SettleFile(final);
        });
    } else if (shot.viaTemporary) {
        // Replaces the last extension, so IMG_0001.JPG gives IMG_0001.tmp; with no dot, rfind
        // gives npos and the whole name gains .tmp.
        const std::string temporary = JoinPath(folder_, shot.name.substr(0, shot.name.rfind('.')) + ".tmp");
        const std::size_t half = shot.bytes.size() / 2;
        // Creates the file with the first half, appends the rest in a later step, then renames, so
        // the final name appears only with every byte.
        steps_.push_back([=] { WriteWhole(temporary, shot.bytes.substr(0, half), O_CREAT | O_EXCL); });
        steps_.push_back([=] { WriteWhole(temporary, shot.bytes.substr(half), O_APPEND); });
        steps_.push_back([=] {
            SettleFile(temporary);
            if (::rename(temporary.c_str(), final.c_str()) != 0) throw std::runtime_error("rename " + temporary);
        });
    } else {
        steps_.push_back([=] {
            WriteWhole(final, shot.bytes, O_CREAT | O_EXCL);
            SettleFile(final);
        });
    }
}

bool Camera::step() {
    if (steps_.empty()) return false;
    // The step leaves the queue before it runs, so a step that throws is not run again by the next
    // call.
    const auto next = std::move(steps_.front());
    steps_.pop_front();
    next();
    return true;
}
