// Renders the program's icon from its SVG file to PNG files for the icon theme:
//
//   mkicons ICON.svg FOLDER SIZE...
//
// writes FOLDER/<SIZE>x<SIZE>/apps/velmora.png for each size. The program draws its own
// pictures with the same renderer, so the menu shows the icon as the program does.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    // No screen is needed to draw into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fputs("usage: mkicons ICON.svg FOLDER SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "mkicons: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (int i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int side = args.at(i).toInt(&ok);
        if (!ok || side <= 0) {
            std::fprintf(stderr, "mkicons: bad size %s\n", qPrintable(args.at(i)));
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, side, side));
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(side);
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/velmora.png"))) {
            std::fprintf(stderr, "mkicons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
