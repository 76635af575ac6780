#pragma once
// The lines a finance print form lists: a template data source over objects,
// each field a property path ("FinRaboty.EDIZ.NameShort") of the row.
#include "frx_dataset.h"
#include "fw_pd_object.h"
#include <QPointer>

class TFinPrintRows : public TfrxDataSource
{
public:
    TFinPrintRows(const QString &Name, const QStringList &Fields) : TfrxDataSource(Name), m_fields(Fields) {}
    void Fill(const QList<TPDObject *> &Rows)
    {
        m_rows.clear();
        for (TPDObject *o : Rows)
            m_rows << o;
    }
    int fieldCount() const override { return m_fields.size(); }
    QString fieldName(int Field) const override { return m_fields.at(Field); }
    int rowCount() override { return m_rows.size(); }
    QVariant value(int Row, int Field) override { return PathValue(m_rows.value(Row), m_fields.at(Field)); }
    // The value of a property path of an object; none past an empty link.
    static QVariant PathValue(QObject *O, const QString &Path)
    {
        const QStringList parts = Path.split(QLatin1Char('.'));
        for (int i = 0; O && i < parts.size(); ++i) {
            const QVariant v = O->property(parts.at(i).toLatin1().constData());
            if (i == parts.size() - 1)
                return v;
            O = v.value<QObject *>();
        }
        return QVariant();
    }

private:
    QStringList m_fields;
    QList<QPointer<TPDObject>> m_rows;
};
