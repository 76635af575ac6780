#pragma once
// The rental windows on the rental database: their task-tree nodes (Ann
// writes there, Bob only reads), the books their pickers open, the process
// of rent contracts, and helpers that type into editors and open a node's
// window as the task tree does.
#include "books_ui_fixture.h"
#include "docflow_ui_register.h"
#include "flow_pd_process_update.h"
#include "flow_pd_processes.h"
#include "flow_pd_update.h"
#include "form_base_cxgrid.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "modal_driver.h"
#include "refbooks_constants.h"
#include "refbooks_ui_register.h"
#include "rental_fixture.h"
#include "rental_ui_register.h"
#include "rental_ui_text.h"
#include "shipped_store.h"
#include "sprstd_pd_sequences.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

// The window of the books no window of this program stands for yet (the
// services, the finance contracts): pickers answer through the Ui service.
class TFormRentalTestBook : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormRentalTestBook)
public:
    TFormRentalTestBook(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
};

namespace rentuifx {

class RentalWindows : public rentfx::RentalTest
{
protected:
    static void SetUpTestSuite()
    {
        RentalTest::SetUpTestSuite();
        registerFormsModule();
        registerFormsUiModule();
        registerRefbooksUiModule();
        registerDocflowUiModule();
        registerRentalUiModule();
        if (!FindFormClass(S("TFormRentalTestBook")))
            RegisterFormClass(TFormClassOf<TFormRentalTestBook>(), QString());
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
        std::unique_ptr<TSDSession> s(open());
        // What a process runs when its documents are saved.
        testfx::createMapperTables(s.get(), {&TpdVeltraUpdate::staticMetaObject, &TpdFlowProcessUpdate::staticMetaObject},
                                   false);
        for (const auto &[num, form] : {std::pair{8001, "TFormJkkBuilding"}, std::pair{8002, "TFormJKKRoom"},
                                        std::pair{8003, "TFormJkkServiceRabot"}, std::pair{8004, "TFormJkkObjectRent"},
                                        std::pair{8005, "TFormJkkContractDoc"}, std::pair{8010, "TFormJkkConstants"},
                                        std::pair{6001, "TFormOrg"}, std::pair{6009, "TFormCurrency"},
                                        std::pair{7011, "TFormEDIZ"}, std::pair{12063, "TFormRentalTestBook"},
                                        std::pair{12031, "TFormRentalTestBook"}})
            node(s.get(), num, S(form));
        s->Commit();
    }

    void SetUp() override
    {
        RentalTest::SetUp();
        relogin(S("Ann"));
        // The dialogs keep their settings in the user's form folder.
        const QString forms = QDir(testfx::TempFirebird::shared().folder()).filePath(S("forms"));
        QDir().mkpath(forms);
        SetFormFolder(forms);
        SetDateWork(date(15, 3));
        session->Commit();
    }

    void relogin(const QString &Name)
    {
        login(Name);
        LoadTaskTree();
        LoginAndSetUp();
    }

    // The node of Num opening Form, Ann writing and Bob reading there; a
    // node a suite before made is taken over.
    static void node(TSDSession *Session, int Num, const QString &Form)
    {
        testfx::addNode(Session, Num, Form);
        std::unique_ptr<TpdTree> n(new TpdTree(Session));
        {
            QSqlQuery q(Session->DataConnection());
            q.prepare(S("select min(tree_id) from tree where num = ?"));
            q.addBindValue(Num);
            if (q.exec() && q.next())
                n->Load(q.value(0).toLongLong());
        }
        n->SetDll(S("jkk"));
        n->Save();
        {
            QSqlQuery q(Session->DataConnection());
            q.prepare(S("select count(*) from tree_rights where tree_id = ?"));
            q.addBindValue(n->GetID());
            if (q.exec() && q.next() && q.value(0).toInt() > 0)
                return;
        }
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(Session));
        for (const QString &who : {S("Ann"), S("Bob")}) {
            TpdTreeRights rights(Session);
            rights.SetTreeId(n->GetID());
            rights.SetGroupId(all->FindByName(who)->GetID());
            rights.SetEnabled(S("1"));
            rights.SetTreeAdmin(S("0"));
            rights.SetOnlyOwn(S("0"));
            rights.Save();
            for (const QString &owner : {S("Ann"), S("Bob")}) {
                TpdTreeRightsAdd add(Session);
                add.SetParentId(rights.GetID());
                add.SetGroupId(all->FindByName(owner)->GetID());
                add.SetCanRead(S("1"));
                add.SetCanWrite(who == S("Ann") ? S("1") : S("0"));
                add.Save();
            }
        }
    }

    // The process of rent contracts on their node, opening their dialog; committed.
    TObjectID contractProcess()
    {
        TpdSequences numerator(session);
        if (!numerator.LoadByKodValue(S("JKK_CONTRACT"))) {
            numerator.SetName(S("JKK_CONTRACT"));
            numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
            numerator.SetDatBeg(date(1, 1));
            numerator.SetDatEnd(date(31, 12));
            numerator.Save();
        }
        TpdProcessIn p(session);
        p.SetKod(S("JKK_CONTRACT"));
        p.SetName(S("Договоры аренды"));
        p.SetPDSClass(S("TpdJkkContractDoc"));
        p.SetSequenceID(numerator.GetID());
        {
            TPDLoadingGuard quiet(&p);
            p.SetTreeID(FindRefBookNode(8005)->GetID());
        }
        p.SetForm(S("TFormJkkContractDocDlg"));
        p.SetModified(true);
        p.Save();
        session->Commit();
        return p.GetID();
    }

    // Types Text over what the editor holds and leaves it, as a user does.
    static void type(QWidget *Edit, const QString &Text)
    {
        QLineEdit *line = qobject_cast<QLineEdit *>(Edit);
        if (!line)
            line = Edit->findChild<QLineEdit *>();
        ASSERT_TRUE(line) << Edit->objectName().toStdString();
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        // Key by key, Cyrillic letters too.
        for (const QChar ch : Text)
            QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(line, Qt::Key_Tab);
        QApplication::processEvents();
    }

    // The texts a column of the window's grid shows, sorted.
    static QStringList shown(TFormBaseCxGrid *W, const char *Field)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOfField(S(Field));
        QStringList out;
        for (int p = 0; p < c->dataRowCount(); ++p)
            out << c->sourceDisplayText(c->sourceRowAt(p), col);
        out.sort();
        return out;
    }

    // The visible columns' captions under their band's caption: "band/column".
    static QStringList captions(GridView *Grid)
    {
        GridColumnSet *cols = Grid->columns();
        QStringList out;
        for (int i : cols->displayOrder(true))
            out << cols->band(cols->at(i).bandIndex).caption + S("/") + cols->at(i).caption;
        return out;
    }

    static void saveLook(QWidget *W, const QString &Name)
    {
        QDir().mkpath(S("looks"));
        W->grab().save(S("looks/") + Name + S(".png"));
    }
};

} // namespace rentuifx
