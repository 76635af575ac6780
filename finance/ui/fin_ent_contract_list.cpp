/*
 * Sets up the list window of contracts: the constructor adds the columns, tells the grid that they
 * changed and then declares their fields, and a separate function registers the form class so that
 * the window can be opened.
 */
#include "fin_ent_contract_list.h"
#include "fin_list_columns.h"
#include "form_registry.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"

TFormFinEntContract::TFormFinEntContract(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Договора"));
    finui::addListColumns(this, {{"Num", "№", 60},        {"Org.Name", "Организация", 180}, {"Address", "Адрес", 160},
                          {"Name", "Наименование", 180}, {"DatBeg", "С", 80},         {"DatEnd", "По", 80},
                          {"DatReg", "Дата", 80},  {"Owner", "Владелец", 80},        {"ChangeTime", "Время изменения", 110}});
    Grid->columns()->changed();
    declareColumnFields(this);
}

void registerFinEntContractWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinEntContract>(), QString());
}
