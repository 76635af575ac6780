#pragma once
// The document list windows over test documents: the test class's lists of
// both grid families, the reference books they open answered from a queue,
// and the fixture that opens a list on a node where Ann writes.
#include "anns_node.h"
#include "docflow_ui_register.h"
#include "flow_cx_doc.h"
#include "flow_doc.h"
#include "flow_doc_fixture.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "sys_condition.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <deque>

// The documents' number, which the tests read the listed documents by.
inline void addNumColumn(GridView *Grid)
{
    GridColumn num;
    num.name = num.fieldName = QStringLiteral("Num");
    num.caption = QStringLiteral("Номер");
    num.width = 60;
    Grid->columns()->addColumn(num);
}

// The list of test documents, as a module derives it.
class TFormFlowTestDocList : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowTestDocList)
public:
    TFormFlowTestDocList(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
    {
        addNumColumn(Grid);
    }
    static const QMetaObject *GetPDClass() { return &TpdTestDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdTestDocList::staticMetaObject; }
};

// The same list in the older grid family, which shows the status tabs.
class TFormFlowTestDocListOld : public TFormFlowDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowTestDocListOld)
public:
    TFormFlowTestDocListOld(QWidget *AOwner, const QString &Section) : TFormFlowDoc2(AOwner, Section)
    {
        addNumColumn(Grid);
    }
    static const QMetaObject *GetPDClass() { return &TpdTestDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdTestDocList::staticMetaObject; }
};

// The record states and business processes as choosers: a list window, as
// the choosers require.
class TFormFlowListTestChooser : public TFormBaseCxGrid
{
    Q_OBJECT
};

namespace doclistfx {

using namespace flowfx;

// The messages shown, in one line.
inline std::string said(const ScriptedUi &Ui)
{
    return Ui.messages().join(QLatin1Char('|')).toStdString();
}

// Each chooser request is kept; each answer comes from the queue (none: cancelled).
inline std::deque<QVariant> g_answers;
inline QList<TChooseRequest> g_requests;

class DocListTest : public DocTest
{
protected:
    static void SetUpTestSuite()
    {
        DocTest::SetUpTestSuite();
        registerDocflowUiModule();
        static TFormClass chooser;
        if (!chooser.Meta) {
            chooser.Meta = &TFormFlowListTestChooser::staticMetaObject;
            chooser.Choose = [](TChooseRequest &R) {
                g_requests << R;
                if (g_answers.empty())
                    return false;
                R.Value = g_answers.front();
                g_answers.pop_front();
                return true;
            };
            RegisterFormClass(&chooser, QStringLiteral("Выбор"));
        }

        std::unique_ptr<TSDSession> s(open());
        auto addNode = [&](int Num, const QString &Form) {
            TpdTree node(s.get());
            node.SetParentID(-1);
            node.SetNum(Num);
            node.SetName(QStringLiteral("Узел ") + QString::number(Num));
            node.SetForm(Form);
            node.Save();
            return node.GetID();
        };
        // The record states, business processes, their entries, the logs, the
        // postings and the accounting operations; other suites of the program
        // claim books of these numbers for their own choosers.
        for (int book : {1030, 6032, 6110, 1022, 1025, 1243, 12019})
            claimBookNode(book, QStringLiteral("TFormFlowListTestChooser"));
        s_node = makeAnnsNode(s.get(), 7711);
        s_otherNode = addNode(7712, QString());
        s->Commit();
    }
    void SetUp() override
    {
        DocTest::SetUp();
        exec(QStringLiteral("delete from flow_condition where type_object = 0"));
        session->Commit();
        relogin(QStringLiteral("Ann"));
        g_answers.clear();
        g_requests.clear();
    }
    void TearDown() override
    {
        window.reset();
        node.reset();
        DocTest::TearDown();
    }
    void relogin(const QString &Name)
    {
        window.reset();
        node.reset();
        loginAs(Name);
        LoginAndSetUp();
        node.reset(TPDObject::CreateById<TpdTree>(session, s_node));
    }

    // A process of Node for test documents; committed.
    TpdProcessIn *nodeProcess(const QString &Kod, TObjectID Node = s_node)
    {
        TpdProcessIn *p = process(Kod);
        {
            TPDLoadingGuard quiet(p);
            p->SetTreeID(Node);
        }
        p->SetPDSClass(QStringLiteral("TpdTestDoc"));
        p->SetModified(true);
        p->Save();
        session->Commit();
        return p;
    }
    // A stored document of the process in Status; committed.
    TObjectID storedDoc(TpdProcessIn *P, qint64 Status, double Num, TObjectID Condition = 0)
    {
        std::unique_ptr<TpdTestDoc> d(newDoc(P));
        d->SetProcessStatusID(Status);
        d->SetNum(Num);
        if (Condition)
            d->SetConditionID(Condition);
        d->Save();
        session->Commit();
        return d->GetID();
    }
    TObjectID addState(const QString &Name, int Blocked)
    {
        TpdCondition c(session);
        c.SetName(Name);
        c.TypeObject()->SetValueIndex(TpdCondition::toDocument);
        c.SetIsBlocked(Blocked);
        c.Save();
        session->Commit();
        return c.GetID();
    }

    // The list window opened on the node, shown and loaded.
    TFormFlowTestDocList *openList(TpdTree *Node = nullptr)
    {
        window.reset(); // before the parameters it points at
        params = std::make_unique<TParamsCxGrid>();
        params->Session = session;
        params->Tree = Node ? Node : node.get();
        window = std::make_unique<TFormFlowTestDocList>(nullptr, QStringLiteral("DEF"));
        window->SetParams(params.get());
        window->resize(700, 400);
        window->show();
        QApplication::processEvents();
        return window.get();
    }
    // The numbers of the documents List shows, in order.
    static QList<int> listedNums(TFormBaseCxGrid *List)
    {
        QList<int> nums;
        QAbstractItemModel *m = List->GridModel();
        const int col = List->Grid->controller()->sourceColumnOfField(QStringLiteral("Num"));
        for (int r = 0; r < m->rowCount(); ++r)
            nums << m->index(r, col).data(Qt::EditRole).toInt();
        std::sort(nums.begin(), nums.end());
        return nums;
    }
    QList<int> listedNums() const { return listedNums(window.get()); }
    // Selects the rows of the documents IDs.
    void select(const QList<TObjectID> &IDs)
    {
        GridDataController *c = window->Grid->controller();
        c->clearSelection();
        for (TObjectID id : IDs) {
            const int row = c->findSourceRow(QStringLiteral("ID"), id, false, false);
            ASSERT_GE(row, 0) << id;
            c->locateSourceRow(row);
            c->selectSourceRow(row);
        }
    }
    static qint64 stored(const QString &Column, TObjectID Doc)
    {
        return valueOf(QStringLiteral("select %1 from test_doc where id = %2").arg(Column).arg(Doc)).toLongLong();
    }

    inline static TObjectID s_node = 0, s_otherNode = 0;
    std::unique_ptr<TpdTree> node;
    std::unique_ptr<TParamsCxGrid> params;
    std::unique_ptr<TFormFlowTestDocList> window;
};

} // namespace doclistfx
