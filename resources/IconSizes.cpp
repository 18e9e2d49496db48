// Build tool: writes the application's icon into an XDG icon theme folder in each given
// size, as <theme>/<N>x<N>/apps/<name>.png, scaled smoothly from one source image.
//   icon_sizes <source.png> <theme folder> <icon name> <size>...
#include <QDir>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <source.png> <theme folder> <icon name> <size>...\n", argv[0]);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const QString theme = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        const QString folder = QString("%1/%2x%2/apps").arg(theme).arg(size);
        const QString path = folder + "/" + name + ".png";
        if (size <= 0 || !QDir().mkpath(folder)
            || !source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write the %s icon %s\n", argv[0], argv[i], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
