#include "jkk_pd_generator_acc_rent_doc.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include <memory>

void TpdJkkGeneratorAccRentDoc::SetDat(TDateTime Value)
{
    if (!SetDateField(m_dat, Value))
        return;
    if (m_month)
        m_month->SetValueIndex(jkk::dateOf(m_dat).month() - 1);
}

TPickObject *TpdJkkGeneratorAccRentDoc::Month()
{
    if (!m_month)
        m_month = jkk::monthPick(this, m_dat, [this](int Index) { SetDat(dt::encodeDate(Year(), Index + 1, 1)); });
    return m_month;
}

void TpdJkkGeneratorAccRentDoc::SetYear(int Value)
{
    if (!IsIdle() || Value == Year())
        return;
    SetDat(dt::encodeDate(Value, m_dat > 0 ? jkk::dateOf(m_dat).month() : Month()->ValueIndex() + 1, 1));
}

TpdJkkAccountRentDocList *TpdJkkGeneratorAccRentDoc::Lines()
{
    if (!m_lines)
        m_lines = HasID() ? TPDListCreate<TpdJkkAccountRentDocList>::ByFilterValues(
                                this, QStringLiteral("JkkGeneratorAccRentDocId"), QVariant(qint64(GetID())))
                          : TPDListCreate<TpdJkkAccountRentDocList>::Empty(this);
    return m_lines;
}

void TpdJkkGeneratorAccRentDoc::freeLines()
{
    delete m_lines;
    m_lines = nullptr;
}

void TpdJkkGeneratorAccRentDoc::Load(TObjectID ID)
{
    freeLines();
    TpdFlowDoc::Load(ID);
}

void TpdJkkGeneratorAccRentDoc::deleteInvoices()
{
    TpdJkkAccountRentDocList *lines = Lines();
    for (int i = 0; i < lines->Count(); ++i)
        if (lines->Items(i)->ProcessStatusID() != psImported)
            throw EVeltraError(
                QStringLiteral("Удаление невозможно. Статус созданного счёта отличается от импортирован."));
    // The newest first, so that every number goes back to the numerator.
    for (int i = lines->Count() - 1; i >= 0; --i)
        lines->Items(i)->Delete();
    freeLines();
}

void TpdJkkGeneratorAccRentDoc::Generate()
{
    if (!HasID())
        throw EVeltraError(QStringLiteral("TpdJkkGeneratorAccRentDoc.Generate: the generator is not stored"));
    TDMSession *s = Session();
    // A second user running the same generator waits here, then finds the
    // first one's invoices and replaces them: one set, never two.
    if (!HoldRowLock(static_cast<TSQLSession *>(s), DMObjectInstance()->TableName(),
                     DMObjectInstance()->KeyField(), this,
                     QStringLiteral("Счета по этому генератору сейчас формирует другой пользователь. Повторите позже.")))
        throw EVeltraError(QStringLiteral("Генератор счетов удалён другим пользователем."));
    freeLines();
    s->ClearCache();
    deleteInvoices();

    // The process is looked up before anything is made.
    std::unique_ptr<TpdProcessInList> processes(TpdProcessInList::CreateByClassAndForm(
        s, QStringLiteral("TpdJkkAccountRentDoc"), QStringLiteral("TFormJkkAccountRentDocDlg")));
    if (processes->Count() == 0)
        throw EVeltraError(QStringLiteral("Не настроен бизнес процесс по счетам за аренду."));
    const TObjectID processID = processes->Items(0)->GetID();

    const TDateTime accDat = jkk::lastOfMonth(m_dat) + dt::encodeTime(23, 59, 59, 999);
    std::unique_ptr<TpdJkkContractDocList> contracts(
        TpdJkkContractDocList::CreateActiveInBuilding(s, m_dat, JkkBuildingId()));
    TpdJkkAccountRentDocList *invoices = Lines();
    QList<TpdJkkContractDoc *> running;
    for (int i = 0; i < contracts->Count(); ++i)
        if (contracts->Items(i)->IsActiveOn(m_dat))
            running << contracts->Items(i);
    // The contracts' lines and the building's rooms are read in one go each;
    // the rooms are kept for the transaction, as a read of each would keep it.
    std::unique_ptr<TpdJkkContractLineList> contractLines(
        TpdJkkContractLineList::CreateOfActiveInBuilding(s, m_dat, JkkBuildingId()));
    QHash<TObjectID, QList<TpdJkkContractLine *>> linesOf;
    for (int i = 0; i < contractLines->Count(); ++i)
        linesOf[contractLines->Items(i)->DocId()] << contractLines->Items(i);
    if (!running.isEmpty()) {
        std::unique_ptr<TpdJkkRoomList> rooms(TpdJkkRoomList::CreateByBuilding(s, JkkBuildingId()));
        for (int i = 0; i < rooms->Count(); ++i)
            rooms->Items(i)->DMObjectInstance()->CacheObject(rooms->Items(i));
        // So are the finance contracts, which closing the invoices reads.
        std::unique_ptr<TpdContractList> finance(
            TpdJkkContractDocList::CreateFinanceOfActiveInBuilding(s, m_dat, JkkBuildingId()));
        for (int i = 0; i < finance->Count(); ++i)
            finance->Items(i)->DMObjectInstance()->CacheObject(finance->Items(i));
    }
    QList<double> numbers;
    for (int i = 0; i < running.size(); ++i) {
        TpdJkkContractDoc *c = running.at(i);
        auto *inv = static_cast<TpdJkkAccountRentDoc *>(invoices->New());
        inv->SetCurrencyId(c->CurrencyId());
        inv->SetAccDat(accDat);
        inv->SetDat(DatProv());
        inv->SetOrgId(c->OrgId());
        inv->SetContractId(c->ContractId());
        inv->SetJkkBuildingId(JkkBuildingId());
        inv->SetJkkGeneratorAccRentDocId(GetID());
        inv->SetFine(Fine());
        inv->SetFineMax(FineMax());
        inv->SetFineDat(FineDat());
        inv->SetPsumSNdsCurr(c->PsumCurr());
        inv->SetFlowProcessInID(processID);
        // The run's numbers in one go, in the order of the invoices.
        if (i == 0)
            numbers = inv->TakeNumbers(int(running.size()));
        inv->SetNum(numbers.at(i));
        inv->SetProcessStatusID(psImported);
        // The invoice is written once, with its lines and its total.
        for (TpdJkkContractLine *cl : std::as_const(linesOf[c->GetID()])) {
            auto *line = static_cast<TpdJkkAccountRentLine *>(inv->Lines()->New());
            {
                // The contract in hand is the one that covers the room: no
                // second look for it.
                TPDLoadingGuard quiet(line);
                line->SetJkkRoomId(cl->JkkRoomId());
            }
            line->FillFromContract(c, cl);
            line->SetPercentNds(PercentNds());
            // The month's full rent of the line, whatever days it covers.
            line->SetPsumSNdsCurr(cl->Psum());
        }
        inv->RecalcTotal();
        inv->Save();
    }
}

void TpdJkkGeneratorAccRentDoc::Delete()
{
    deleteInvoices();
    TpdFlowDoc::Delete();
}
