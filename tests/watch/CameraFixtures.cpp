#include "CameraFixtures.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <jpeglib.h>

#include "LabelPhoto.h"
#include "Paths.h"
#include "TempDir.h"

namespace {

constexpr int ZintCode39 = 8;

std::string EncodeGreyJpeg(const LabelPhoto& photo) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(photo.Width);
    cinfo.image_height = static_cast<JDIMENSION>(photo.Height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(photo.Pixels.data() + static_cast<std::size_t>(cinfo.next_scanline) * photo.Width);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string jpeg(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return jpeg;
}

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

void LetGo(const std::string& path) {
    const timespec past{std::time(nullptr) - 60, 0};
    const timespec times[2] = {past, past};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

std::string SpecimenPhotoJpeg(const std::string& number, unsigned seed) {
    return EncodeGreyJpeg(RenderLabelPhoto(WidenCode39(ZintModules(ZintCode39, number), 3), PageSpec(seed)));
}

std::string UnlabelledPhotoJpeg(unsigned seed) {
    LabelPhotoSpec spec = PageSpec(seed);
    spec.LabelCentreX = -5000;  // off the page
    return EncodeGreyJpeg(RenderLabelPhoto(ZintModules(ZintCode39, "X"), spec));
}

std::string DjpegGreyPixels(const std::string& path) {
    std::FILE* pipe = ::popen(("djpeg -grayscale -pnm '" + path + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return {};
    std::string pgm;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) pgm.append(buffer, n);
    if (::pclose(pipe) != 0) return {};
    // "P5\n<w> <h>\n255\n": three header lines.
    std::size_t at = 0;
    for (int line = 0; line < 3; ++line) {
        at = pgm.find('\n', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    return pgm.substr(at);
}

void Camera::shoot(const CameraShot& shot) {
    const std::string final = JoinPath(folder_, shot.name);
    if (shot.viaTemporary) {
        const std::string temporary = JoinPath(folder_, shot.name.substr(0, shot.name.rfind('.')) + ".tmp");
        const std::size_t half = shot.bytes.size() / 2;
        steps_.push_back([=] { WriteWhole(temporary, shot.bytes.substr(0, half), O_CREAT | O_EXCL); });
        steps_.push_back([=] { WriteWhole(temporary, shot.bytes.substr(half), O_APPEND); });
        steps_.push_back([=] {
            LetGo(temporary);
            if (::rename(temporary.c_str(), final.c_str()) != 0) throw std::runtime_error("rename " + temporary);
        });
    } else {
        steps_.push_back([=] {
            WriteWhole(final, shot.bytes, O_CREAT | O_EXCL);
            LetGo(final);
        });
    }
    for (const auto& [name, bytes] : shot.besides) {
        const std::string path = JoinPath(folder_, name);
        steps_.push_back([=] {
            WriteWhole(path, bytes, O_CREAT | O_EXCL);
            LetGo(path);
        });
    }
}

bool Camera::step() {
    if (steps_.empty()) return false;
    const auto next = std::move(steps_.front());
    steps_.pop_front();
    next();
    return true;
}
