#pragma once
// Images of QR codes (libqrencode) and bar codes (libzint).
#include <QByteArray>
#include <QImage>
#include <QString>

// A QR code of the text's UTF-8 bytes: (modules + 2 × margin) × pixelSize
// pixels each way, black modules on white. Null for an empty text or a text
// too long for a QR code.
QImage frxQrImage(const QString &text, int margin, int pixelSize);
// A bar code of the given type (Code128, Code39, EAN13, EAN8, UPCA, ITF14,
// DataMatrix, PDF417, QR); null with the library's message when the text does
// not fit the type.
QImage frxBarcodeImage(const QString &type, const QString &text, bool showText, QString *error = nullptr);
QByteArray frxPng(const QImage &image);
