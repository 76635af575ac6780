#pragma once
// A band report: the template (pages, bands, views, variables in categories
// and the template's own script) and its preparation into pages.
//
// Texts hold [expression] parts, evaluated by the script engine in the scope
// of the template's script. Besides the script language an expression may use
// <DS."Field"> or DS."Field" (the current row of a data source), <Name> (a
// report variable or a value the program answers), Page#, TotalPages#, Line#
// (the row number within its band), and SUM, COUNT, MIN, MAX, AVG over a data
// band: SUM(<DS."Sum">), SUM(<DS."Sum">, MasterData1), COUNT(MasterData1).
// Without a band name an aggregate runs over the data band that the band of
// its text belongs to (a group footer's or a footer's data band; the first
// master band for page footers and the summary). An aggregate starts again
// after the band of its text is printed, so a page footer sums its page, a
// group footer its group.
//
// The script's procedures named by the OnBeforePrint and OnAfterPrint
// properties of bands and views run with the object as Sender (changes the
// script makes to an object last until the object has been printed); the
// report's OnStartReport and OnStopReport run at the start and the end. The
// script sees every band and view by name, Engine (PageNo, TotalPages, CurY,
// FinalPass, NewPage), the functions Get(name) and Set(name, value) for
// report variables, IIF(condition, a, b), ValidInt and ValidFloat, and the
// report's classes as types: "Sender: TfrxComponent", "Sender is TfrxBand",
// the checked cast "TfrxMemoView(Sender).Text := ...".
//
// A band that names another in Child has it printed right after itself; a
// missing child band or a chain of them that comes back is refused.
#include "frx_dataset.h"
#include "frx_objects.h"
#include "frx_prepared.h"
#include <QIODevice>
#include <QVariant>
#include <functional>
#include <memory>

class TfsScript;

struct TfrxVariable
{
    QString category;
    QString name;
    QString expression; // a report expression: 'text', 12, <DS."F"> ...
    // A value the program hands over as it is, never read as an expression
    // (a name with a quote prints as typed); not kept in the template file.
    bool isValue = false;
    QVariant value;
};

class TfrxReport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Title MEMBER m_title)
    Q_PROPERTY(bool DoublePass MEMBER m_doublePass)
    Q_PROPERTY(QString OnStartReport MEMBER m_onStartReport)
    Q_PROPERTY(QString OnStopReport MEMBER m_onStopReport)
public:
    explicit TfrxReport(QObject *parent = nullptr);
    ~TfrxReport() override;

    // ---- the template ----
    QList<TfrxReportPage *> pages() const;
    TfrxReportPage *addPage(const QString &name = QString());
    void clear(); // an empty template: no pages, variables or script
    QString script() const { return m_script; }
    void setScript(const QString &text) { m_script = text; }

    // Variables keep the order they were added in; a name is unique
    // (case-insensitive) across categories.
    const QList<TfrxVariable> &variables() const { return m_variables; }
    void setVariable(const QString &category, const QString &name, const QString &expression);
    // A text value, written as a quoted expression.
    void setTextVariable(const QString &category, const QString &name, const QString &value);
    // A typed value (text, number, date ...) that the report takes as it is.
    void setValueVariable(const QString &category, const QString &name, const QVariant &value);
    bool removeVariable(const QString &name);
    void clearVariables() { m_variables.clear(); }
    QString variableExpression(const QString &name) const;

    // The template file (.fr3, .frf): our own XML. Reading a file that is no
    // template raises EVeltraError and leaves the template empty.
    void loadFromFile(const QString &fileName);
    void load(QIODevice &in);
    void saveToFile(const QString &fileName) const;
    void save(QIODevice &out) const;
    QByteArray saveToData() const;

    // ---- data ----
    // Sources are found by name (case-insensitive); the report does not own
    // them unless given as shared pointers.
    void addDataSource(TfrxDataSource *source);
    void addDataSource(std::shared_ptr<TfrxDataSource> source);
    void removeDataSources() { m_sources.clear(); m_ownedSources.clear(); }
    TfrxDataSource *dataSource(const QString &name) const;
    QList<TfrxDataSource *> dataSources() const { return m_sources; }

    // Answers names that neither the variables nor the script know (the report
    // window's own values). Return false when the name is unknown too.
    using ValueResolver = std::function<bool(const QString &name, QVariant &value)>;
    void setValueResolver(ValueResolver r) { m_resolver = std::move(r); }
    const ValueResolver &valueResolver() const { return m_resolver; }
    // The unit whose functions the template's script sees (the global unit by default).
    void setScriptParent(TfsScript *parent) { m_scriptParent = parent; }
    // Preparation progress: the number of pages made so far, told at every
    // new page and now and then between, so that a window can stay live and
    // offer to cancel.
    void setProgress(std::function<void(int page)> progress) { m_progress = std::move(progress); }
    const std::function<void(int page)> &progress() const { return m_progress; }
    // Asks the preparation under way to stop (from the progress callback or a
    // window it keeps live): prepare() then ends with EAbort, and the pages
    // prepared before stay as they were.
    void terminate() { m_terminated = true; }
    bool terminated() const { return m_terminated; }
    // What one preparation may make: pages, and memory held by the prepared
    // pages (an estimate). Past either prepare() ends with EVeltraError.
    void setLimits(int maxPages, qint64 maxBytes)
    {
        m_maxPages = maxPages;
        m_maxBytes = maxBytes;
    }
    int maxPages() const { return m_maxPages; }
    qint64 maxBytes() const { return m_maxBytes; }
    static constexpr int kDefaultMaxPages = 20000;
    static constexpr qint64 kDefaultMaxBytes = 1024LL * 1024 * 1024;

    // ---- preparing ----
    // Prepares the pages; script, expression and data errors raise
    // EVeltraError (the message names the object). On any error the pages
    // prepared before stay as they were.
    void prepare();
    // While prepare() runs (from its progress callback): a copy of the first
    // page once it is finished in the pass whose pages are kept, the total
    // page count, not known yet, shown as "..."; false before that.
    bool firstPageSoFar(TfrxPreparedPage &page) const;
    const TfrxPreparedReport &prepared() const { return m_prepared; }
    TfrxPreparedReport &prepared() { return m_prepared; }

    QString m_title;
    bool m_doublePass = false;
    QString m_onStartReport, m_onStopReport;

private:
    friend class TfrxEngine;
    QString m_script;
    QList<TfrxVariable> m_variables;
    QList<TfrxDataSource *> m_sources;
    QList<std::shared_ptr<TfrxDataSource>> m_ownedSources;
    ValueResolver m_resolver;
    TfsScript *m_scriptParent = nullptr;
    std::function<void(int)> m_progress;
    bool m_terminated = false;
    int m_maxPages = kDefaultMaxPages;
    qint64 m_maxBytes = kDefaultMaxBytes;
    TfrxPreparedReport m_prepared;
    const TfrxPreparedReport *m_soFar = nullptr; // the engine's pages of the kept pass
};
