// vx_icon_writer DIR SIZE...: writes the product icon as DIR/vendrix.svg and as
// DIR/vendrix-SIZE.png for each SIZE, for the package's icon theme folders.

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

#include "app/product_icon.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vx_icon_writer DIR SIZE...\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    QFile svg(dir.filePath(QStringLiteral("vendrix.svg")));
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        svg.write(vx::app::drawnIconSvg()) < 0)
        return 1;
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) return 2;
        const QString name = QStringLiteral("vendrix-%1.png").arg(size);
        if (!vx::app::drawnIcon(size).save(dir.filePath(name), "PNG")) return 1;
    }
    return 0;
}
