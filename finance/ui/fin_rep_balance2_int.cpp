/*
 * Adds a contract selector to the settings layout that the base constructor has already built, and
 * hands its position to the script after the base variables.
 */
#include "fin_rep_balance2_int.h"
#include "fs_script.h"
#include <QComboBox>
#include <QFormLayout>

TFormFinBalanceRep2Int::TFormFinBalanceRep2Int(QWidget *AOwner, const QString &Section)
    : TFormFinBalanceRepInt(AOwner, Section)
{
    cbTypeContract = new QComboBox(TabSheetSetting);
    cbTypeContract->setObjectName(QStringLiteral("cbTypeContract"));
    cbTypeContract->addItems({QStringLiteral("все"), QStringLiteral("клиентов"), QStringLiteral("поставщиков")});
    SettingsLayout->addRow(QStringLiteral("Показать"), cbTypeContract);
    connect(cbTypeContract, &QComboBox::currentIndexChanged, this, [this] { MarkChanged(); });
}

void TFormFinBalanceRep2Int::AddSystemVariables(TfsScript &Script)
{
    TFormFinBalanceRepInt::AddSystemVariables(Script);
    // The script receives the position, 0 to 2, so reordering the items changes its meaning.
    Script.addVariable(QStringLiteral("TypeContract"), QStringLiteral("integer"), cbTypeContract->currentIndex());
}
