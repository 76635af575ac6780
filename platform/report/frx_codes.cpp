/*
 * Encodes text as QR or bar codes, paints the result into RGB32 images and packs images as PNG
 * bytes. The C libraries allocate the encoded symbols, so each is held by a unique_ptr with the
 * library's own release function, which covers the early returns too. A failed encoding gives a
 * null image.
 */
#include "frx_codes.h"
#include <QBuffer>
#include <QPainter>
#include <qrencode.h>
#include <zint.h>
#include <memory>

QImage frxQrImage(const QString &text, int margin, int pixelSize)
{
    if (text.isEmpty())
        return QImage();
    margin = qMax(0, margin);
    pixelSize = qMax(1, pixelSize);
    const QByteArray data = text.toUtf8();
    // Version 0 lets the library pick the smallest size that holds the data at error correction
    // level M.
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0, QR_ECLEVEL_M),
        QRcode_free);
    if (!code)
        return QImage();
    const int modules = code->width;
    // For example, 21 modules with a margin of 4 and a pixel size of 3 give (21 + 8) × 3 = 87
    // pixels.
    const int side = (modules + 2 * margin) * pixelSize;
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 1)
                p.fillRect((x + margin) * pixelSize, (y + margin) * pixelSize, pixelSize, pixelSize, Qt::black);
    return img;
}

QImage frxBarcodeImage(const QString &type, const QString &text, bool showText, QString *error)
{
    struct Kind
    {
        const char *name;
        int symbology;
    };
    // Both EAN types share one symbology, and zint tells them apart by the number of digits.
    static const Kind kinds[] = {
        {"Code128", BARCODE_CODE128}, {"Code39", BARCODE_CODE39},   {"EAN13", BARCODE_EANX},
        {"EAN8", BARCODE_EANX},       {"UPCA", BARCODE_UPCA},       {"ITF14", BARCODE_ITF14},
        {"DataMatrix", BARCODE_DATAMATRIX}, {"PDF417", BARCODE_PDF417}, {"QR", BARCODE_QRCODE},
    };
    int symbology = -1;
    for (const Kind &k : kinds)
        if (type.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            symbology = k.symbology;
    if (symbology < 0) {
        if (error)
            *error = QStringLiteral("неизвестный тип штрих-кода %1").arg(type);
        return QImage();
    }
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> sym(ZBarcode_Create(), ZBarcode_Delete);
    sym->symbology = symbology;
    sym->show_hrt = showText ? 1 : 0;
    // This has to match the UTF-8 bytes passed below.
    sym->input_mode = UNICODE_MODE;
    sym->scale = 1;
    const QByteArray data = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer(sym.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                              int(data.size()), 0);
    // Codes below ZINT_ERROR are warnings, with which the image is still drawn.
    if (rc >= ZINT_ERROR || !sym->bitmap) {
        if (error)
            *error = QString::fromLatin1(sym->errtxt);
        return QImage();
    }
    const int w = sym->bitmap_width, h = sym->bitmap_height;
    QImage img(w, h, QImage::Format_RGB32);
    const unsigned char *px = sym->bitmap;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        // The bitmap is packed at three bytes a pixel with no padding between rows, so px simply
        // runs on while the target line is fetched anew for each row.
        for (int x = 0; x < w; ++x, px += 3)
            line[x] = qRgb(px[0], px[1], px[2]);
    }
    return img;
}

QByteArray frxPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    // A null image writes nothing, so the result is then an empty array.
    image.save(&b, "PNG");
    return bytes;
}
