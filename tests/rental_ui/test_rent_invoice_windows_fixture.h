#pragma once
// The rental document windows on a real database: their task-tree nodes
// (Ann writes there), the business processes of the invoices, the
// generators and the costs on those nodes, a tenant with a two-room
// contract, and the reference books the dialogs choose from answered by
// the scripted Ui. Modal windows are driven by modal().
#include "books_ui_fixture.h"
#include "docflow_register.h"
#include "docflow_ui_register.h"
#include "fin_pd_process_in.h"
#include "flow_pd_process_update.h"
#include "flow_pd_task.h"
#include "sprstd_pd_org.h"
#include "form_base_cxgrid.h"
#include "forms_register.h"
#include "form_services_ui.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "rental_fixture.h"
#include "rental_ui_register.h"
#include "rental_ui_text.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "shipped_store.h"
#include "sprstd_pd_sequences.h"
#include "sys_rights.h"
#include "ui_service.h"
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <functional>

// The books the rental dialogs choose from, as a list window the choosers require.
class TFormRentTestChooser : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormRentTestChooser)
public:
    using TFormBaseCxGrid::TFormBaseCxGrid;
};

namespace rentuifx {

class RentDocWindows : public rentfx::RentalTest
{
protected:
    static void SetUpTestSuite()
    {
        RentalTest::SetUpTestSuite();
        registerFormsModule();
        registerFormsUiModule();
        registerDocflowModule();
        registerDocflowUiModule();
        registerReportsModule();
        registerReportsUiModule();
        registerRentalUiModule();
        if (!FindFormClass(S("TFormRentTestChooser")))
            RegisterFormClass(TFormClassOf<TFormRentTestChooser>(), QString());
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
        std::unique_ptr<TSDSession> s(open());
        // What the document operations and the print forms read besides the finance tables.
        testfx::createMapperTables(s.get(), {&TpdFlowProcessUpdate::staticMetaObject, &TpdOrgParams::staticMetaObject,
                                             &TpdOrgParamsValues::staticMetaObject},
                                   false);
        s->Commit();
        for (const auto &[num, form] : {std::pair{8007, "TFormAccountRentDoc"}, std::pair{8009, "TFormJkkGeneratorAccDoc"},
                                        std::pair{8006, "TFormFlowJkkCostDoc"}, std::pair{8008, "TFormAccountCostDoc"}})
            writersNode(s.get(), num, S(form));
        for (int book : {8001, 8002, 6001, 6009, 12003, 12063, 1030})
            claimBookNode(book, S("TFormRentTestChooser"));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        RentalTest::SetUp();
        LoadTaskTree();
        LoginAndSetUp();
        SetWorkPeriod(date(1, 1), date(31, 12));
        SetDateWork(date(15, 5));
        SetBaseCurrencyID(rub);
        const QString forms = QDir(testfx::TempFirebird::shared().folder()).filePath(QStringLiteral("forms"));
        QDir().mkpath(forms);
        SetFormFolder(forms);
        house = building(S("ул. Садовая, 1"), 1);
        r1 = room(house, S("101"), 20);
        r2 = room(house, S("102"), 30);
        office = purpose(S("Офис"), 10, rub);
        tenant = org(S("T1"), S("ООО Арендатор"));
        contract = rentContract(tenant, house, date(1, 1), date(31, 12), {{r1, office}, {r2, office}});
        rentProc = rentProcess();
        exec(QStringLiteral("update flow_process_in set tree_id = %1 where id = %2").arg(nodeID(8007)).arg(rentProc));
        generatorProc = flowProcess(S("JKK_GEN"), S("TpdJkkGeneratorAccRentDoc"), S("TFormJkkGeneratorAccRentDocDlg"), 8009);
        session->Commit();
    }
    void TearDown() override
    {
        window.reset();
        RentalTest::TearDown();
    }

    // A node of the root that opens Form, where Ann reads and writes.
    static void writersNode(TSDSession *Session, int Num, const QString &Form)
    {
        claimBookNode(Num, Form);
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(Session));
        QSqlQuery q(Session->DataConnection());
        q.prepare(QStringLiteral("select min(tree_id) from tree where num = ?"));
        q.addBindValue(Num);
        q.exec();
        q.next();
        TpdTreeRights rights(Session);
        rights.SetTreeId(q.value(0).toLongLong());
        rights.SetGroupId(all->FindByName(S("Ann"))->GetID());
        rights.SetEnabled(S("1"));
        rights.SetTreeAdmin(S("0"));
        rights.SetOnlyOwn(S("0"));
        rights.Save();
        TpdTreeRightsAdd add(Session);
        add.SetParentId(rights.GetID());
        add.SetGroupId(-1);
        add.SetCanRead(S("1"));
        add.SetCanWrite(S("1"));
        add.Save();
    }
    TObjectID nodeID(int Num) { return value(QStringLiteral("select min(tree_id) from tree where num = %1").arg(Num)).toLongLong(); }

    // A process of Class on the node Num whose documents open in Dialog,
    // numbered by a yearly numerator of its own.
    TObjectID flowProcess(const QString &Kod, const QString &Class, const QString &Dialog, int Num)
    {
        TpdSequences numerator(session);
        if (!numerator.LoadByKodValue(Kod)) {
            numerator.SetName(Kod);
            numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
            numerator.SetDatBeg(date(1, 1));
            numerator.SetDatEnd(date(31, 12));
            numerator.Save();
        }
        TpdFinProcessIn p(session);
        p.SetKod(Kod);
        p.SetName(Kod);
        p.SetPDSClass(Class);
        p.SetSequenceID(numerator.GetID());
        p.SetTreeID(nodeID(Num));
        p.Save();
        dialogOf(p.GetID(), Dialog);
        return p.GetID();
    }

    // Runs Open, which shows a modal window of class W, and Act on it while it
    // shows; a window still open afterwards is cancelled.
    template <class W> void modal(const std::function<void()> &Open, const std::function<void(W *)> &Act)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
            if (!w) {
                QWidget *shown = QApplication::activeModalWidget();
                ADD_FAILURE() << "no " << W::staticMetaObject.className() << ", shown: "
                              << (shown ? shown->metaObject()->className() : "nothing");
                if (QWidget *other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            seen = true;
            QApplication::setActiveWindow(w);
            Act(w);
            if (w->isVisible())
                w->QDialog::done(2);
        });
        Open();
        EXPECT_TRUE(seen) << W::staticMetaObject.className();
    }

    // The value of the grid's column Field in every row, in display order.
    static QStringList columnTexts(TFormBaseCxGrid *W, const QString &Field)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOfField(Field);
        QStringList out;
        for (int p = 0; p < c->dataRowCount(); ++p)
            out << c->sourceDisplayText(c->sourceRowAt(p), col);
        return out;
    }

    static bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }
    static QString pdfText(const QString &File)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    std::unique_ptr<QWidget> window;
    TObjectID house = 0, r1 = 0, r2 = 0, office = 0, tenant = 0, rentProc = 0, generatorProc = 0;
    TpdJkkContractDoc *contract = nullptr;
};

} // namespace rentuifx
