/*
 * Shows the invoices of the work period in a grid and marks those without a posting date. The
 * constructor builds the columns and hooks in the row colours, CreateListByFilter() loads the list
 * from the node's condition, and RowStyle() finds the object behind a row. A separate function
 * registers the journal, its dialogs and the report.
 */
#include "fin_account.h"
#include "fw_dm_object.h"
#include "fin_account_dlg.h"
#include "fin_account_rep.h"
#include "flow_dialog_forms.h"
#include "form_registry.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "flow_base_report.h"

TFormAccount::TFormAccount(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Счета-фактуры"));
    GridColumnSet *cols = Grid->columns();
    const struct
    {
        const char *field, *caption;
        int width;
        const char *format;
        bool visible;
    } columns[] = {{"Num", "№", 60, nullptr, true},
                   {"NumReg", "Номер", 80, nullptr, true},
                   {"Dat", "Дата", 80, nullptr, true},
                   {"DatWire", "Дата проведения", 90, nullptr, true},
                   {"OrgFromName", "Поставщик", 180, nullptr, true},
                   {"OrgToName", "Получатель", 180, nullptr, true},
                   {"CurrencyKod", "Вал.", 40, nullptr, true},
                   {"Psum", "Сумма", 90, ",0.##", true},
                   {"PsumNds", "НДС", 90, ",0.##", true},
                   {"PsumWithNds", "с НДС", 90, ",0.##", true},
                   {"Contract.EnclosureOnlyInfo", "Основание", 160, nullptr, true},
                   {"Rem", "Примечание", 150, nullptr, true},
                   {"Owner", "Владелец", 80, nullptr, false},
                   {"ChangeTime", "Время изменения", 110, nullptr, false}};
    for (const auto &c : columns) {
        GridColumn g = BookColumn(c.field, c.caption, c.width, true, c.visible);
        // Only the three sums carry a format of their own; the other columns keep what BookColumn
        // gives them.
        if (c.format)
            g.displayFormat = QLatin1String(c.format);
        cols->addColumn(g);
    }
    cols->changed();
    declareColumnFields(this);
    Grid->setContentStyle([this](int Row, int) { return RowStyle(Row); });
}

void TFormAccount::CreateListByFilter()
{
    // The condition "and a=1" becomes "0=0 and a=1", and an empty one becomes "0=0 ", so the text
    // is a complete condition in both cases.
    QString filter = GetFilterSQL().trimmed();
    // The node's conditions come joined on: they need a condition in front.
    if (filter.isEmpty() || filter.startsWith(QLatin1String("and "), Qt::CaseInsensitive))
        filter.prepend(QStringLiteral("0=0 "));
    List = TpdFinAccountList::CreateInPeriod(GetSession(), filter, &TpdFinAccount::staticMetaObject);
}

GridCellStyle TFormAccount::RowStyle(int Row) const
{
    // A grid row need not equal a list position, so it is translated first. A row with no object
    // behind it gets the default style.
    const int source = Grid->controller()->sourceRow(Row);
    TPDList *list = FDataset->PDList();
    if (!list || source < 0 || source >= list->Count())
        return {};
    auto *a = qobject_cast<TpdFinAccount *>(list->Items(source));
    // A posting date of 0 counts as not posted; 45000 would give the default style.
    if (a && a->DatWire() <= 0)
        return {Qt::red, Qt::white};
    return {};
}

void registerFinAccountWindows()
{
    RegisterFormClass(TFormClassOf<TFormAccount>(), QString());
    RegisterDialogForm(TFormClassOf<TFormAccountDlg>(), QStringLiteral("Счет-фактура"));
    RegisterDialogForm(TFormClassOf<TFormAccountDlgBy>(), QStringLiteral("Счет-фактура"));
    RegisterDialogForm(TFormClassOf<TFormAccountSaleDlg>(), QStringLiteral("Счета - продажа. Прямой расчёт"));
    // The report is registered twice, as a form class and as a report form.
    RegisterFormClass(TFormClassOf<TFormAccountReport>(), QString());
    RegisterReportForm(TFormClassOf<TFormAccountReport>(), QString());
}
