// A second user of the finance model: one session on a database, driven line
// by line through standard input; every answer is one line, "ok ..." or
// "error ...". It makes contracts and enclosures as a user's dialog does,
// pays debts with money documents and closes invoices that raise debts.
#include "fin_pd_contract.h"
#include "fin_pd_money_doc.h"
#include "fin_pd_money_doc2.h"
#include "fin_test_invoice.h"
#include "fin_pd_fiscal_ops.h"
#include "finance_register.h"
#include "fw_bin.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "program_folder.h"
#include "refbooks_register.h"
#include "sys_register.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <iostream>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TSDSession> g_session;

// A new record under Parent (0: a contract), saved; its number.
QString newContract(TObjectID Parent)
{
    TpdContract c(g_session.get());
    c.SetParentId(Parent);
    c.InitNew(QVariant());
    c.SetName(QStringLiteral("Договор"));
    c.Save();
    return QString::number(qint64(c.Num()));
}

// A money document with one line paying Record with Amount, made against the
// balance Seen; saved. The line's identifier.
QString pay(TObjectID Record, double Amount, double Seen)
{
    TpdMoneyControl r(g_session.get());
    r.Load(Record);
    TpdFinMoneyDoc doc(g_session.get());
    doc.SetCurrencyId(r.CurrencyId());
    doc.SetOrgId(r.OrgID());
    doc.SetDat(dt::today());
    doc.SetDatWire(dt::today());
    auto *line = static_cast<TpdFinMoneyDocContract *>(doc.MoneyDocContractList()->New());
    line->SetMoneyControlId(Record);
    line->SetPsumMoneyControlIn(Seen);
    line->SetPsumIn(Amount);
    doc.Save();
    return QString::number(line->GetID());
}

// An allocation document of Psum whose line takes the debt Record as a
// user's dialog does (the balance it sees, as much as is free); saved.
// An allocation of Psum against the debt Record, its line filled from the
// balance the user sees now; saved later, as a user saves after choosing.
std::unique_ptr<TpdFinMoneyDoc2> g_allocation;

void prepareAllocation(TObjectID Record, double Psum)
{
    TpdMoneyControl r(g_session.get());
    r.Load(Record);
    g_allocation = std::make_unique<TpdFinMoneyDoc2>(g_session.get());
    TpdFinMoneyDoc2 &doc = *g_allocation;
    doc.SetCurrencyId(r.CurrencyId());
    doc.SetDat(dt::today());
    doc.SetOrgId(r.OrgID());
    doc.SetTypeOplIndex(1);
    doc.SetDistrib(QStringLiteral("T"));
    doc.SetPsum(Psum);
    doc.NewLine()->SetMoneyControlId(Record);
}

QString saveAllocation()
{
    std::unique_ptr<TpdFinMoneyDoc2> doc = std::move(g_allocation);
    if (!doc)
        throw EVeltraError(QStringLiteral("no allocation prepared"));
    doc->Save();
    return QString::number(doc->GetID());
}

// An invoice of the contract's counterparty closes: its debt of Amount is
// opened on the contract.
void invoice(TObjectID Contract, double Amount)
{
    TpdContract c(g_session.get());
    c.Load(Contract);
    TpdFinTestInvoice doc(g_session.get());
    doc.SetOrgId(c.OrgKontrID());
    doc.SetCurrencyId(c.CurrencyID());
    doc.Save();
    TMoneyControlTerms t;
    t.TypeDK = tdkDebet;
    t.OrgID = c.OrgKontrID();
    t.CurrencyID = c.CurrencyID();
    t.PsumAccount = -Amount;
    t.DatInvoice = dt::today();
    CreateMoneyControlByDoc(&c, &doc, t);
}

QString run(const QStringList &w)
{
    const QString cmd = w.value(0);
    if (cmd == QLatin1String("connect")) { // connect <user> <password> <database>
        auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        s->Params = QStringList{QStringLiteral("USER NAME=") + w.value(1), QStringLiteral("PASSWORD=") + w.value(2),
                                QStringLiteral("REMOTE DATABASE=") + w.value(3)};
        s->UserName = QStringLiteral("peer");
        g_session.reset(s);
        s->Connect();
        return QString();
    }
    if (!g_session)
        throw EVeltraError(QStringLiteral("not connected"));
    if (cmd == QLatin1String("contracts")) { // contracts <parent> <count>: each saved and committed alone
        QStringList numbers;
        for (int i = 0; i < w.value(2).toInt(); ++i) {
            numbers << newContract(w.value(1).toLongLong());
            g_session->Commit();
        }
        return numbers.join(QLatin1Char(','));
    }
    if (cmd == QLatin1String("pay")) { // pay <record> <amount> <seen> <commit|hold>
        const QString line = pay(w.value(1).toLongLong(), w.value(2).toDouble(), w.value(3).toDouble());
        if (w.value(4) == QLatin1String("commit"))
            g_session->Commit();
        return line;
    }
    if (cmd == QLatin1String("allocate")) { // allocate <record> <psum> <commit|hold>
        prepareAllocation(w.value(1).toLongLong(), w.value(2).toDouble());
        const QString doc = saveAllocation();
        if (w.value(3) == QLatin1String("commit"))
            g_session->Commit();
        return doc;
    }
    if (cmd == QLatin1String("prepare")) { // prepare <record> <psum>: the line filled, nothing saved
        prepareAllocation(w.value(1).toLongLong(), w.value(2).toDouble());
        return QString();
    }
    if (cmd == QLatin1String("save")) { // save: the prepared allocation, committed
        const QString doc = saveAllocation();
        g_session->Commit();
        return doc;
    }
    if (cmd == QLatin1String("invoices")) { // invoices <contract> <amount> <count>: each committed alone
        for (int i = 0; i < w.value(3).toInt(); ++i) {
            invoice(w.value(1).toLongLong(), w.value(2).toDouble());
            g_session->Commit();
        }
        return QString();
    }
    if (cmd == QLatin1String("hold")) // hold <parent>: saved, not committed
        return newContract(w.value(1).toLongLong());
    if (cmd == QLatin1String("commit")) {
        g_session->Commit();
        return QString();
    }
    if (cmd == QLatin1String("receipts")) { // receipts <register> <currency> <amount> <count>: each committed alone
        for (int i = 1; i <= w.value(4).toInt(); ++i) {
            TpdFiscalOperations op(g_session.get());
            op.SetRegisterNum(w.value(1));
            op.SetCurrencyKod(w.value(2));
            op.SetPSumm(w.value(3).toDouble());
            op.SetPSummNde(w.value(3).toDouble());
            op.TypeOper()->SetValueIndex(1);
            op.SetNumCheck(i);
            op.Record();
            g_session->Commit();
        }
        return QString();
    }
    if (cmd == QLatin1String("invoice")) { // invoice <contract> <amount>: not committed, the contract held
        invoice(w.value(1).toLongLong(), w.value(2).toDouble());
        return QString();
    }
    throw EVeltraError(QStringLiteral("unknown command ") + cmd);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir logs;
    SetProgramFolder(logs.path());
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    registerFinTestInvoice();
    // The scripts the model runs, as the program ships them.
    const QString store = QStringLiteral(VELTRA_RESOURCES_DIR "/stores/veltra");
    for (QDirIterator it(store, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            VeltraStore().AddEntry(QDir(store).relativeFilePath(file.fileName()).replace(QLatin1Char('/'), QLatin1Char('\\')),
                                   file.readAll());
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.value(0) == QLatin1String("quit"))
            break;
        QString answer;
        try {
            answer = QStringLiteral("ok ") + run(w);
        } catch (const EVeltraError &e) {
            if (g_session)
                g_session->Rollback();
            answer = QStringLiteral("error ") + QString(e.message()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        std::cout << answer.trimmed().toStdString() << std::endl;
    }
    g_session.reset();
    return 0;
}
