#pragma once
// The administrators' SQL console: scripts and single statements, a query
// with its rows, and the tables and procedures of the database. It works on
// a connection of its own, so that its commit or rollback never touches the
// work of the user's other windows.
#include "form_base.h"
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSqlQuery;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class TSDSession;

class TFormFlowScriptExecutive : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowScriptExecutive)
public:
    // Refused for anyone but an administrator.
    TFormFlowScriptExecutive(QWidget *AOwner, const QString &Section);
    ~TFormFlowScriptExecutive() override;
    static int GetTreeNum() { return 1032; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseMDI::GetRevision() + QStringLiteral("$Revision:1.5$"); }
    bool IgnoreEnterKey() const override { return true; }

    // The catalogue statements of the session's kind (a table or procedure
    // travels as the parameter :name); empty for a kind without a catalogue.
    enum Catalogue { ctTables, ctFields, ctPrimaryKey, ctForeignKeys, ctDependencies, ctProcedures, ctProcedureSource };
    static QString CatalogueSQL(TSDSession *Session, Catalogue What);

    // Script page: every statement of the editor in turn ("SET TERM" aware);
    // the first failure stops the run, what ran before stays uncommitted.
    void RunScript();
    // Script page: the editor's whole text as one statement.
    void RunStatement();
    // Query page: the rows of the query into the result grid.
    void RunQuery();
    void Commit();
    void Rollback();
    // The tables and procedures of the database.
    void LoadStructure();
    void ShowTable(const QString &Table);
    void ShowProcedure(const QString &Procedure);
    // The document of the current result row (F3): its process and
    // document columns both not 0.
    void EditDocument();
    // F3 is offered while there is no result yet or the result has both columns.
    bool DocumentCommandEnabled() const;

    TSDSession *Session() const { return m_session.get(); }

    QTabWidget *Pages, *QueryPages, *TablePages;
    QPlainTextEdit *ScriptEditor, *QueryEditor, *ProcedureEditor;
    QTableWidget *ResultGrid, *FieldsGrid, *PrimaryKeyGrid, *ForeignKeysGrid, *DataGrid, *DependenciesGrid;
    QLabel *StatusLine;
    QListWidget *Tables, *Procedures;
    QStackedWidget *StructureDetail;
    QAction *aRunScript, *aRunStatement, *aRunQuery, *aEditDoc;

protected:
    void FormShow() override;

private:
    // Runs one statement in the console's transaction; a select leaves its rows in Query.
    void exec(QSqlQuery &Query, const QString &SQL, const QVariant &Name = QVariant());
    void fill(QTableWidget *Grid, QSqlQuery &Query, bool Numbered);
    void loadFile(QPlainTextEdit *Editor);
    void saveFile(QPlainTextEdit *Editor);
    std::unique_ptr<TSDSession> m_session;
    bool m_hasResult = false;
};

void registerScriptExecutiveWindow();
