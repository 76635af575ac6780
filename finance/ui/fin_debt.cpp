/*
 * Fills a banded grid with debt-control records, chosen by list mode. The constructor lays out the
 * bands and columns, and FormShow locks the window before the base class shows it.
 * CreateListForMode reads the caller's array strictly by position through idAt, sideAt and dateAt,
 * then hands the values to one of the list's factories or to a bound script. A position the caller
 * leaves out reads as 0 or an empty text, so a short array widens or changes the selection without
 * raising an error.
 */
#include "fin_debt.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include <QAction>

namespace {
// The caller's values come as numbers or texts; identifiers are whole numbers.
TObjectID idAt(const QVariantList &V, int I) { return V.value(I).toLongLong(); }
TTypeDK sideAt(const QVariantList &V, int I) { return TTypeDK(V.value(I).toInt()); }
// The invoice date comes as a text; one that is no date filters nothing.
TDateTime dateAt(const QVariantList &V, int I)
{
    // The parsed value counts only when the parse succeeds; otherwise the result is 0, whatever
    // was left in d.
    TDateTime d = 0;
    return dt::tryStrToDate(V.value(I).toString(), d) ? d : 0;
}
} // namespace

TFormFinDebt::TFormFinDebt(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Таблица баланса"));
    GridColumnSet *cols = Grid->columns();
    const auto band = [cols](const char *Caption, bool Visible = true) {
        GridBand b;
        b.caption = QString::fromUtf8(Caption);
        b.visible = Visible;
        return cols->addBand(b);
    };
    // Band 0 is edited in place rather than added, which is why the two balance columns name it by
    // a literal 0 while the others use the indexes returned by band().
    cols->editBand(0).caption = QStringLiteral("Сальдо");
    const int op = band("Бизнес операция"), paid = band("Оплачено"), ground = band("Основание"),
              other = band("Прочее", false);
    const auto add = [cols](int Band, const char *Field, const char *Caption, int Width, const char *Format = nullptr,
                            bool Visible = true) {
        GridColumn c = BookColumn(Field, Caption, Width, true, Visible);
        c.bandIndex = Band;
        if (Format)
            c.displayFormat = QLatin1String(Format);
        return cols->addColumn(c);
    };
    add(0, "SaldoDCur", "Д-т", 80, ",0.##");
    add(0, "SaldoKCur", "К-т", 80, ",0.##");
    add(op, "FlowProcessIn.Name", "Бизнес операция", 150);
    add(op, "NumDoc", "№", 60);
    add(op, "DatInvoice", "Дата", 80);
    add(op, "Currency.Kod", "Валюта", 50);
    // The column's index is kept because the footer total below is set by index, so columns can be
    // inserted above without breaking it.
    const int sum = add(op, "PsumAccount", "Сумма", 90, ",0.######");
    add(op, "Org.Name", "Контрагент", 160);
    add(op, "Info", "Примечание", 150);
    add(paid, "DatOpl", "Дата", 80);
    add(paid, "PsumOpl", "Сумма", 90, ",0.######");
    add(paid, "PsumOst", "Остаток", 90, ",0.######", false);
    add(ground, "Contract.ContractInfo", "Договор", 160);
    add(other, "ID", "ID", 60);
    add(other, "Owner", "Вдаделец", 80);
    add(other, "ChangeTime", "Время изменения", 110);
    cols->setFooterKind(sum, SummaryKind::Sum);
    cols->setShowBands(true);
    cols->setShowFooter(true);
    cols->changed();
    declareColumnFields(this);
    // Debt records come from the documents that raise and pay them: nothing is added here.
    disconnect(aInsert, &QAction::triggered, this, nullptr);
    resize(900, 420);
}

void TFormFinDebt::FormShow()
{
    SetReadOnly(true);
    SetListReadOnly(true);
    TFormBaseCxGrid::FormShow();
}

void TFormFinDebt::CreateListForMode()
{
    TDMSession *s = GetSession();
    // With no parameters the array is empty, and so it is when ModeValue holds a single number
    // instead of a list.
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    switch (ListMode) {
    case 1:
        List = TpdMoneyControlList::CreateOpenByOrg(s, idAt(v, 0), idAt(v, 1), sideAt(v, 2));
        return;
    case 2:
    case 3:
        // Both modes share the call. The fourth value counts in mode 3 only: [5, 8, 1, true]
        // passes true there, but false in mode 2.
        List = TpdMoneyControlList::CreateOpenForMoneyDoc(s, idAt(v, 0), idAt(v, 1), v.value(2).toInt(),
                                                          ListMode == 3 && v.value(3).toBool());
        return;
    case 4:
        // The act's period, task and currency are not known here: the script takes every one.
        List = CreateListByBoundScript(&TpdMoneyControlList::staticMetaObject, s, &TpdMoneyControl::staticMetaObject,
                                       QStringLiteral("CreateToAct"),
                                       {QStringLiteral("OrgId"), QStringLiteral("ContractId"), QStringLiteral("DatBeg"),
                                        QStringLiteral("DatEnd"), QStringLiteral("TaskID"), QStringLiteral("OrgTreeId"),
                                        QStringLiteral("NotUsePrevious"), QStringLiteral("CurrencyId")},
                                       {qint64(idAt(v, 0)), qint64(idAt(v, 1)), 0.0, 0.0, qint64(0), qint64(idAt(v, 3)),
                                        qint64(v.value(4).toInt()), qint64(0)});
        return;
    case 5:
        List = TpdMoneyControlList::CreateForPayment(s, sideAt(v, 3), idAt(v, 0), idAt(v, 1), idAt(v, 2), 0,
                                                     v.value(4).toInt(), v.value(5).toInt());
        return;
    case 7:
        // The side and the process change places with the call's arguments: the side is at
        // position 4 of the array but goes first.
        List = TpdMoneyControlList::CreateByFlowProcIn(s, sideAt(v, 4), idAt(v, 0), idAt(v, 1), idAt(v, 2), idAt(v, 3),
                                                       dateAt(v, 5), v.value(6).toString(),
                                                       v.value(7).toInt());
        return;
    case 8:
        // The same factory as mode 5, but position 4 means something else: here it is the money
        // document's identifier, there a number passed near the end. [3, 0, 1, 2, 40] leaves out
        // what document 40 has allocated.
        List = TpdMoneyControlList::CreateForPayment(s, sideAt(v, 3), idAt(v, 0), idAt(v, 1), idAt(v, 2), idAt(v, 4),
                                                     0, 0);
        return;
    default:
        CreateListByFilter();
    }
}
