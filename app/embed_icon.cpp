// Build tool: writes the pixels of an RGB picture as a C++ header, so that the program can make
// its icon from them at start-up without reading an image file.
//
//   embed_icon PICTURE HEADER
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <cstdio>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: embed_icon PICTURE HEADER\n");
        return 2;
    }
    const QImage picture =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB888);
    if (picture.isNull()) {
        std::fprintf(stderr, "embed_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray text =
        "// Made by embed_icon from the program's icon; rows from the top, red, green, blue.\n"
        "#pragma once\n\n";
    text += QByteArray("inline constexpr int kIconWidth = ") + QByteArray::number(picture.width()) +
            ";\ninline constexpr int kIconHeight = " + QByteArray::number(picture.height()) +
            ";\ninline constexpr unsigned char kIconPixels[] = {\n";
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* row = picture.constScanLine(y);
        for (int x = 0; x < picture.width() * 3; ++x) {
            text += QByteArray::number(row[x]) + (x % 16 == 15 ? ",\n" : ",");
        }
    }
    text += "};\n";
    QFile header(QString::fromLocal8Bit(argv[2]));
    if (!header.open(QIODevice::WriteOnly) || header.write(text) != text.size()) {
        std::fprintf(stderr, "embed_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
