#include "dbf_writer.h"
#include "codepage.h"
#include "veltra_error.h"
#include <QFile>
#include <shapefil.h>
#include <algorithm>

void WriteDbfFile(const QString &FileName, const QList<TDbfColumn> &Columns, const QList<QVariantList> &Rows)
{
    QFile::remove(FileName);
    DBFHandle h = DBFCreate(QFile::encodeName(FileName).constData());
    if (!h)
        raiseError(QStringLiteral("Не могу создать файл ") + FileName);
    struct Closer
    {
        DBFHandle h;
        ~Closer() { DBFClose(h); }
    } closer{h};
    for (int c = 0; c < Columns.size(); ++c) {
        const QByteArray name = toWin1251(Columns.at(c).Name).left(10);
        int added = -1;
        switch (Columns.at(c).Kind) {
        case TDbfColumn::Integer:
            added = DBFAddField(h, name.constData(), FTInteger, 18, 0);
            break;
        case TDbfColumn::Number:
            added = DBFAddField(h, name.constData(), FTDouble, 20, 6);
            break;
        case TDbfColumn::Text: {
            int width = 1;
            for (const QVariantList &row : Rows)
                width = std::max(width, int(toWin1251(row.value(c).toString()).size()));
            added = DBFAddField(h, name.constData(), FTString, std::min(width, 254), 0);
            break;
        }
        }
        if (added < 0)
            raiseError(QStringLiteral("Не могу создать файл ") + FileName);
    }
    for (int r = 0; r < Rows.size(); ++r) {
        for (int c = 0; c < Columns.size(); ++c) {
            const QVariant v = Rows.at(r).value(c);
            bool ok = true;
            if (v.isNull())
                ok = DBFWriteNULLAttribute(h, r, c);
            else if (Columns.at(c).Kind == TDbfColumn::Integer)
                ok = DBFWriteDoubleAttribute(h, r, c, double(v.toLongLong()));
            else if (Columns.at(c).Kind == TDbfColumn::Number)
                ok = DBFWriteDoubleAttribute(h, r, c, v.toDouble());
            else
                ok = DBFWriteStringAttribute(h, r, c, toWin1251(v.toString()).left(254).constData());
            if (!ok)
                raiseError(QStringLiteral("Не могу записать файл ") + FileName);
        }
    }
}
