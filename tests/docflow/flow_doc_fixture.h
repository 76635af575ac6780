#pragma once
// Documents of the test class on the engine's database: their tables, the
// process statuses, currencies with rates (GetCourse), stub procedures of
// every kind whose behaviour each test sets, and the routes window (book
// 6049) answering the route choice from a queue.
#include "flow_fixture.h"
#include "flow_pd_export.h"
#include "flow_proc_factory.h"
#include "flow_test_doc.h"
#include "form_base_cxgrid.h"
#include "form_services.h"
#include <deque>
#include <functional>

// The class the routes window is registered under: a list window, as the
// choosers require.
class TFormFlowTestRoutes : public TFormBaseCxGrid
{
    Q_OBJECT
};

namespace flowfx {

// Stub procedures: each records its call as "<kind>:<name>" and then runs
// the test's function for its name, when there is one.
struct Stubs
{
    static inline QStringList calls;
    static inline QHash<QString, std::function<void(TFlowCloseArgs &)>> close;
    static inline QHash<QString, std::function<void(TFlowOpenArgs &)>> open;
    static inline QHash<QString, std::function<void(TFlowExportArgs &)>> exports;
    static inline QHash<QString, std::function<bool(TFlowCheckArgs &)>> check;   // true without one
    static inline QHash<QString, std::function<bool(TFlowUpdateDocArgs &)>> update;
    static void reset();
};

// The routes window as a chooser: each request is kept, each answer taken
// from the queue (none, or a null value: cancelled).
struct RouteChooser
{
    static inline std::deque<QVariant> answers;
    static inline QList<TChooseRequest> requests;
};

class DocTest : public FlowTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    void wipeDocuments();

    // A saved process of code Kod for test documents, numbered by the yearly
    // numerator Sequence of 2024 (made when missing), keeping the change log;
    // committed.
    TpdProcessIn *process(const QString &Kod, const QString &Sequence = QStringLiteral("TEST_SEQ"));
    // A new entry of the process (saved with it).
    TpdProcessOut *entry(TpdProcessIn *P, int Kind, const QString &Proc);
    // An external route (InExt 0) and an internal one to the process NextKod.
    TpdProcessOut *route(TpdProcessIn *P, const QString &Proc, const QString &Info = QString());
    TpdProcessOut *internalRoute(TpdProcessIn *P, const QString &Proc, const QString &NextKod);
    // A new document of the process in status 1, dated Dat.
    TpdTestDoc *newDoc(TpdProcessIn *P, TDateTime Dat = dt::encodeDate(2024, 3, 5));
    // A saved currency of code Kod rounding to Digits decimals, with rates (date, rate).
    TObjectID currency(const QString &Kod, int Digits = 2, const QList<QPair<TDateTime, double>> &Rates = {});

    static int count(const QString &Table, const QString &Where = QStringLiteral("0=0"));
    static qint64 statusOf(TObjectID DocID);
};

} // namespace flowfx
