/*
 * Holds the register's number, derives the month name and year from the start of its period, and
 * blocks reopening while exports are pending.
 */
#include "fin_pd_doc_reestr.h"
#include "conventions.h"
#include "flow_pd_export.h"
#include "fw_dm_object.h"
#include "veltra_error.h"

void TpdFinDocReestr::SetNum(double Value)
{
    if (m_num == Value)
        return;
    m_num = Value;
    SetModified(true);
}

QString TpdFinDocReestr::Month() const
{
    static const QStringList names = {
        QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),     QStringLiteral("Апрель"),
        QStringLiteral("Май"),    QStringLiteral("Июнь"),    QStringLiteral("Июль"),     QStringLiteral("Август"),
        QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")};
    int y = 0, m = 0, d = 0;
    dt::decodeDate(DatBegin(), y, m, d);
    // Months count from 1 and the list from 0, so March, 3, reads index 2; value() gives an empty
    // string for an index outside the list.
    return names.value(m - 1);
}

int TpdFinDocReestr::Year() const
{
    int y = 0, m = 0, d = 0;
    dt::decodeDate(DatBegin(), y, m, d);
    return y;
}

QString TpdFinDocReestr::GetExportDescription()
{
    return QStringLiteral("№ ") + FloatToStr(Num()) + QStringLiteral(" от ") + dt::dateToStr(Dat());
}

bool TpdFinDocReestr::CanOpen()
{
    // A waiting export raises an exception instead of returning false; the inherited check runs
    // only on an empty queue.
    std::unique_ptr<TpdExportList> queue(TPDListCreate<TpdExportList>::All(Session()));
    if (queue->Count() > 0)
        throw EVeltraError(QStringLiteral("Очередь на экспорт не пуста. Возобновление работы невозможно."));
    return TpdFlowDoc::CanOpen();
}
