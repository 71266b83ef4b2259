#pragma once
// Photos of specimen sheets made at test time, and a camera that drops them into a watched
// folder the way cameras do: under a temporary name first, in parts, then the final name,
// with a raw file and a sidecar beside some of them.
#include <deque>
#include <functional>
#include <string>
#include <vector>

// A light page with a Code 39 label (zint, wide ratio 3) carrying the number, turned a quarter
// so the default "Vertical" orientation reads it, as a colour JPEG the way cameras write it.
// The seed moves the label, so every photo's bytes differ.
std::string SpecimenPhotoJpeg(const std::string& number, unsigned seed);
// The same page with a Code 128 label, which can carry any printable character.
std::string Code128PhotoJpeg(const std::string& number, unsigned seed);
// The same page without a label: the scan finds nothing.
std::string UnlabelledPhotoJpeg(unsigned seed);

// The pixels of a JPEG as djpeg decodes them (PPM without its header); empty on failure.
std::string DjpegPixels(const std::string& path);

struct CameraShot {
    std::string name;                                           // e.g. "IMG_0001.JPG"
    std::string bytes;
    bool viaTemporary = false;                                  // written as "<base>.tmp", then renamed
    std::vector<std::pair<std::string, std::string>> besides;   // companions: name, bytes
    int pauseSteps = 0;  // under its final name: half, held open this many steps, then the rest
};

// Works through its shots one step at a time (the test calls step() from the program's pauses):
// the companions first, then the photo; a photo shot via a temporary is written in two halves
// under "<base>.tmp" and then renamed, so the program can meet it half written; a photo shot
// with a pause is written under its final name and held open, half written, for its pause.
// Files get a modification time a minute back: the program sees no fresh change, only what is
// in the file and whether it is still open.
class Camera {
public:
    explicit Camera(std::string folder) : folder_(std::move(folder)) {}
    void shoot(const CameraShot& shot);
    bool step();  // false when nothing was left to do
    bool idle() const { return steps_.empty(); }
    void finish() { while (step()) {} }

private:
    std::string folder_;
    std::deque<std::function<void()>> steps_;
};
