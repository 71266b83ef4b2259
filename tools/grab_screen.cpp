// grab_screen FILE.png [X Y W H]: saves the X screen, or the given part of it, as PNG
// (for looking at the windows under Xvfb).
#include <cstdio>
#include <cstdlib>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: grab_screen FILE.png [X Y W H]\n");
        return 2;
    }
    int part[4] = {0, 0, -1, -1};
    for (int i = 0; argc == 6 && i < 4; ++i) part[i] = std::atoi(argv[i + 2]);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen ||
        !screen->grabWindow(0, part[0], part[1], part[2], part[3]).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "grab_screen: could not grab the screen\n");
        return 1;
    }
    return 0;
}
