// screengrab OUT.png [X Y W H]: saves what the X display shows (all of it, or the given part).

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2 && argc != 6) {
    std::fputs("usage: screengrab OUT.png [X Y W H]\n", stderr);
    return 2;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  const QPixmap picture = argc == 6 ? screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]),
                                                         std::atoi(argv[4]), std::atoi(argv[5]))
                                    : screen->grabWindow(0);
  return picture.save(argv[1], "PNG") ? 0 : 1;
}
