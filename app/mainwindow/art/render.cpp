/*
 * Draws an SVG, stretched to the given width and height, antialiased onto a transparent image and
 * saves it; the writer takes the format from the output file's suffix, and a failed write prints
 * its reason and returns 1.
 */
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // render <svg> <out> <w> <h>
    QSvgRenderer r(QString::fromLocal8Bit(argv[1]));
    QImage img(atoi(argv[3]), atoi(argv[4]), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    r.render(&p);
    p.end();
    QImageWriter w(QString::fromLocal8Bit(argv[2]));
    if (!w.write(img)) {
        fprintf(stderr, "%s\n", qPrintable(w.errorString()));
        return 1;
    }
    return 0;
}
