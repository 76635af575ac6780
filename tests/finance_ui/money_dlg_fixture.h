#pragma once
// The money dialogs inside their document operation on the allocation
// fixture: a node of finance documents the users may write to, a process
// per dialog class and document class, the books the dialogs choose from,
// and a cashier.
#include "docflow_ui_register.h"
#include "fin_alloc_fixture.h"
#include "fin_pd_process_in.h"
#include "flow_pd_doc_log.h"
#include "flow_pd_process_update.h"
#include "mapper_tables.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_sequences.h"
#include "finance_ui_register.h"
#include "flow_operations.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "form_base_db.h"
#include "form_settings.h"
#include "utf8_text.h"
#include <QPushButton>
#include "fw_pd_list_dataset.h"
#include "modal_driver.h"
#include "qdl_controls.h"
#include "refbooks_ui_register.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>

namespace finfx {

using ::S;

class MoneyDlgTest : public AllocTest
{
protected:
    static void SetUpTestSuite()
    {
        AllocTest::SetUpTestSuite();
        registerFormsModule();
        registerFormsUiModule();
        registerRefbooksUiModule();
        registerDocflowUiModule();
        registerFinanceUiModule();
        // The operations' procedures and change log.
        {
            std::unique_ptr<TSDSession> s(open());
            testfx::createMapperTables(s.get(), {&TpdFlowProcessUpdate::staticMetaObject, &TpdFlowDocLog::staticMetaObject}, false);
            s->Commit();
        }
        // The books answer through the scripted chooser; a list window stands behind each node.
        for (int book : {6001, 6002, 6003, 6009, 6038, 6039, 6046, 12002, 12003, 12014, 12015, 12032, 12039, 12058})
            claimBookNode(book, S("TFormEmployesq"));
    }

    // A node of finance documents Ann may write to; committed.
    TObjectID documentNode(bool Admin = false)
    {
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(session));
        TpdTree n(session);
        n.SetParentID(-1);
        n.SetNum(7720 + int(m_nodes.size()));
        n.SetName(S("Деньги теста"));
        n.Save();
        TpdTreeRights rights(session);
        rights.SetTreeId(n.GetID());
        rights.SetGroupId(all->FindByName(S("Ann"))->GetID());
        rights.SetEnabled(S("1"));
        rights.SetTreeAdmin(Admin ? S("1") : S("0"));
        rights.SetOnlyOwn(S("0"));
        rights.Save();
        TpdTreeRightsAdd add(session);
        add.SetParentId(rights.GetID());
        add.SetGroupId(all->FindByName(S("Ann"))->GetID());
        add.SetCanRead(S("1"));
        add.SetCanWrite(S("1"));
        add.Save();
        session->Commit();
        return n.GetID();
    }

    void SetUp() override
    {
        AllocTest::SetUp();
        LoadTaskTree();
        LoginAndSetUp();
        const QString forms = QDir(QDir::tempPath()).filePath(S("veltra-money-dlg-forms-%1").arg(QCoreApplication::applicationPid()));
        QDir(forms).removeRecursively();
        QDir().mkpath(forms);
        m_forms = forms;
        SetFormFolder(forms);
        // The stored choices of the dialogs start empty in every test.
        for (const char *dlg : {"TFormFinMoneyDoc2OrgDlg", "TFormFinMoneyDoc2CashDlg", "TFormFinMoneyConvDlgOrg"})
            TFormStorage(FormRegistryRoot() + QLatin1Char('\\') + S(dlg) + S("DEF")).EraseSection(S("Config"));
        cashier = employee(S("Кассир"));
        SetDateWork(day(5));
        session->Commit();
    }
    void TearDown() override
    {
        ops.reset();
        node.reset();
        AllocTest::TearDown();
        QDir(m_forms).removeRecursively();
    }

    // The process, alone on a node of its own, whose documents of PDClass open in Dialog; committed.
    TObjectID dialogProcess(const char *Dialog, const char *PDClass, bool Admin = false)
    {
        const TObjectID n = documentNode(Admin);
        m_nodes << n;
        // The money documents' numerator; its count starts over in every test.
        TpdSequences numerator(session);
        if (!numerator.LoadByKodValue(S("MONEY_TEST_SEQ"))) {
            numerator.SetName(S("MONEY_TEST_SEQ"));
            numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
            numerator.SetDatBeg(dt::encodeDate(2024, 1, 1));
            numerator.SetDatEnd(dt::encodeDate(2024, 12, 31));
        }
        numerator.SetModified(true);
        numerator.Save();
        exec(S("update sequences set fvalue = 0 where name = 'MONEY_TEST_SEQ'"));
        TpdFinProcessIn p(session);
        p.SetSequenceID(numerator.GetID());
        p.SetKod(S(Dialog).left(20));
        p.SetName(S(Dialog));
        p.SetPDSClass(S(PDClass));
        p.SetForm(S(Dialog));
        p.SetModified(true);
        p.Save();
        {
            TPDLoadingGuard quiet(&p);
            p.SetTreeID(n);
        }
        p.SetModified(true);
        p.Save();
        session->Commit();
        m_processNodes[p.GetID()] = n;
        // The rights of the new node are read at login.
        LoadTaskTree();
        LoginAndSetUp();
        return p.GetID();
    }

    // A new document of the process through the insert operation; Act drives its dialog.
    template <class Dlg> bool insert(TObjectID Process, std::function<void(Dlg &)> Act)
    {
        return run<Dlg>(foInsert, Process, 0, std::move(Act));
    }
    // The operation on the stored document Doc of the process.
    template <class Dlg> bool run(int Operation, TObjectID Process, TObjectID Doc, std::function<void(Dlg &)> Act)
    {
        ops = std::make_unique<TProcOperationsDoc>();
        ops->Session = session;
        ops->Operation = Operation;
        ops->DocID = Doc;
        node.reset(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(Process)));
        ops->Tree = node.get();
        ops->AutoCommit = true;
        ops->FastMode = true;
        ops->ProcessInID = Process;
        testfx::driveModal<Dlg>(std::move(Act));
        return ops->Execute();
    }

    // The value of the counterparty parameter Code of Org (the parameter made when missing).
    void orgParam(TObjectID Org, const QString &Code, const QString &Value) { finfx::orgParam(session, Org, Code, Value); }

    // The text of a PDF file as pdftotext lays it out.
    static QString pdfText(const QString &File)
    {
        QProcess p;
        p.start(S("pdftotext"), {S("-layout"), File, S("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Typed as a user types it (Cyrillic too, which QTest's key clicks refuse), then Tab.
    static void type(QWidget *Editor, const QString &Text)
    {
        Editor->setFocus();
        QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
        if (Text.isEmpty())
            QTest::keyClick(Editor, Qt::Key_Backspace);
        for (const QChar c : Text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Editor, &press);
            QApplication::sendEvent(Editor, &release);
        }
        QTest::keyClick(Editor, Qt::Key_Tab);
    }
    static void ok(TFormBaseDB &D) { QTest::mouseClick(D.btnOk, Qt::LeftButton); }

    // The amounts of the dialog's lines on their side, in grid order.
    static QList<double> amounts(TPDListDataset *Lines, const char *Side)
    {
        QList<double> r;
        for (int row = 0; row < Lines->RecordCount(); ++row)
            r << Lines->FieldValue(row, Lines->FieldByName(S(Side))).toDouble();
        return r;
    }

    QList<TObjectID> m_nodes;
    QHash<TObjectID, TObjectID> m_processNodes;
    std::unique_ptr<TpdTree> node;
    std::unique_ptr<TProcOperationsDoc> ops;
    TObjectID cashier = 0;
    QString m_forms;
};

} // namespace finfx
