#pragma once
// Texts in the system's code page (WIN1251) and in DOS files (CP866).
#include <QByteArray>
#include <QString>

QString fromWin1251(const QByteArray &bytes);
QByteArray toWin1251(const QString &text);
QString fromCp866(const QByteArray &bytes);
QByteArray toCp866(const QString &text);
// Upper case as the system's code page knows it (Cyrillic included).
QString upperWin1251(const QString &text);
