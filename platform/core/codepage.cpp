#include "codepage.h"
#include <QStringDecoder>
#include <QStringEncoder>

QString fromWin1251(const QByteArray &bytes)
{
    QStringDecoder d("windows-1251");
    return d.decode(bytes);
}

QByteArray toWin1251(const QString &text)
{
    QStringEncoder e("windows-1251");
    return e.encode(text);
}

QString fromCp866(const QByteArray &bytes)
{
    QStringDecoder d("CP866");
    return d.decode(bytes);
}

QByteArray toCp866(const QString &text)
{
    QStringEncoder e("CP866");
    return e.encode(text);
}

QString upperWin1251(const QString &text)
{
    // Round trip through the code page keeps only what it can hold, like the original.
    return fromWin1251(toWin1251(text)).toUpper();
}
