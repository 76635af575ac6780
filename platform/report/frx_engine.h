#pragma once
// The preparation of a band report (internal to the report engine). The
// engine object is also the script's "Engine".
#include "frx_report.h"
#include <QHash>
#include <QSet>
#include <memory>
#include <unordered_map>
#include <vector>

class TfsScript;
class TfsExpression;

class TfrxEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int PageNo READ pageNo)
    Q_PROPERTY(int TotalPages READ totalPages)
    Q_PROPERTY(double CurY READ curY WRITE setCurY)
    Q_PROPERTY(bool FinalPass READ finalPass)
    Q_PROPERTY(double FreeSpace READ freeSpace)
public:
    explicit TfrxEngine(TfrxReport &report);
    ~TfrxEngine() override;

    void run();

    int pageNo() const { return m_pageIndex + 1; }
    int totalPages() const { return m_totalPages; }
    double curY() const;
    void setCurY(double y);
    bool finalPass() const { return m_finalPass; }
    double freeSpace() const;
    Q_INVOKABLE void NewPage();
    Q_INVOKABLE void NewColumn();

    // ---- expressions (public for the script callbacks) ----
    struct Expr;
    struct Aggregate;
    struct FieldRef
    {
        TfrxDataSource *source = nullptr;
        int field = -1;
    };
    QVariant evaluate(Expr &e);
    QVariant fieldValue(int slot);
    QVariant variableValue(int index);
    QVariant aggregateValue(int index);
    int line() const { return m_line; }
    QVariant getVariable(const QString &name);
    void setVariable(const QString &name, const QVariant &value);

private:
    struct Text;      // a text with [expression] parts
    struct DataNode;  // a data band with its headers, groups, footers and details
    struct PageBands; // the page-level bands of one template page
    struct BandState; // properties saved around a band's events

    // translation of report expressions into the script language
    QString translate(const QString &expression, TfrxBand *band, bool allowAggregates, bool *usesTotalPages);
    int fieldSlot(const QString &source, const QString &field);
    std::unique_ptr<Expr> makeExpr(const QString &expression, TfrxBand *band, bool allowAggregates, const QString &owner);
    Text &parsedText(const QString &text, TfrxBand *band, const QString &owner);
    QString evaluateText(const QString &text, TfrxBand *band, const TfrxView *view);
    QString formatValue(const QVariant &v, const TfrxMemoView *memo) const;
    void compileAll();
    void resolveChildBands();
    void setUpScript();
    void runEvent(const QString &procedure, QObject *sender);
    void refreshVariables();
    void flushBreak();

    // layout
    void preparePage(TfrxReportPage *page, PageBands &pb);
    void buildTree(TfrxReportPage *page, PageBands &pb);
    void runData(DataNode &node);
    bool hasRows(DataNode &node);
    void showBand(TfrxBand *band, bool accumulate = false);
    struct Laid; // a band's objects laid out, before they are placed on a page
    void layoutBand(TfrxBand *band, Laid &out);
    static bool cutBand(Laid &laid, double at, Laid &rest);
    bool splittable(const TfrxBand *band) const;
    void placeBand(TfrxBand *band, Laid &laid);
    void startPage(TfrxBand *title = nullptr);
    void endPage();
    void newColumnOrPage();
    bool pageLevel(const TfrxBand *band) const;
    double bottomLimit() const;
    double columnOffset() const;
    void resetAggregates(TfrxBand *owner);
    void accumulate(TfrxBand *dataBand);
    void finishTotalPages();
    void checkLimits();
    void progressed();

    TfrxReport &m_report;
    std::unique_ptr<TfsScript> m_script;
    std::vector<FieldRef> m_fields;
    QHash<QString, int> m_fieldByName;
    std::vector<std::unique_ptr<Aggregate>> m_aggregates;
    std::vector<std::unique_ptr<Expr>> m_variableExprs;
    std::vector<size_t> m_dynamicVariables;
    QHash<QString, QVariant> m_setValues; // Set(name, value) of the script
    std::unordered_map<QString, std::unique_ptr<Text>> m_texts; // by band pointer + text
    QSet<QString> m_identifiers;
    // The names the program's resolver answered, asked again before each band.
    QStringList m_resolvedNames;
    bool m_usesTotalPagesInExpressions = false;
    std::vector<std::unique_ptr<Expr>> m_groupConditions;
    QHash<TfrxBand *, Expr *> m_conditionOf;
    QHash<TfrxBand *, TfrxBand *> m_childOf; // the band printed right after each band that names one

    // layout state
    TfrxReportPage *m_page = nullptr;
    PageBands *m_pageBands = nullptr;
    TfrxPreparedReport m_out;
    int m_pageIndex = -1;
    int m_totalPages = 0;
    int m_firstPageIndex = 0;
    bool m_doublePass = false;
    int m_eventDepth = 0;
    bool m_hasScript = false;
    int m_pendingBreak = 0; // 1 a page, 2 a column asked for by the script
    bool m_finalPass = true;
    double m_curY = 0;      // units from the paper's top
    double m_columnTop = 0; // where columns start on the current page
    int m_column = 0;
    bool m_bodyOnPage = false;
    bool m_inPageBand = false;
    bool m_pageStart = false; // printing the headers of a new page or column
    bool m_pageFooterDue = false;
    int m_line = 0;
    qint64 m_outBytes = 0; // estimated memory of the pages made in this pass
    qint64 m_rowsSinceProgress = 0;
    QList<TfrxBand *> m_reprint; // open headers printed again on each new page
    TfrxBand *m_firstMasterBand = nullptr;
};
