#pragma once
// The bank statements (12057) with the lines of the current statement below
// them: imported from the two banks' files, unloaded into money documents by
// their routes, their balances recalculated; and the plain list of statement
// lines (6148) from which the statement dialog takes the lines that payment
// orders made.
#include "bank_pd_money_doc.h"
#include "bank_pd_money_line.h"
#include "flow_cx_doc.h"
#include "form_cx_frame_adapter.h"
#include "frame_base_cx_grid.h"

class QMenu;
class QPlainTextEdit;
class QTabWidget;
class TFrameWireSpravkaLine;

// The statement's lines and their routing commands.
class TFrameBankMoneyLine : public TFrameBasecxGrid
{
    Q_OBJECT
public:
    explicit TFrameBankMoneyLine(QWidget *AOwner = nullptr);

    // The selected lines (the first selected first), or the current one.
    QList<TpdBankMoneyLine *> SelectedLines() const;
    // "Экспортировать" and "Отменить экспорт": the selected lines, committed together.
    void pmRunExportToMoneyDocClick();
    void pmRunUnExportToMoneyDocClick();
    // "Экспортировать все", "Откатить все": every line of the statement.
    void pmRunExportToMoneyDocAllClick();
    void pmRunUnExportToMoneyDocAllClick();

    QAction *pmRunExportToMoneyDoc, *pmRunExportToMoneyDocAll, *pmRunUnExportToMoneyDoc, *pmRunUnExportToMoneyDocAll;
    // Reloads the lines after a command.
    std::function<void()> OnChanged;
    TDMSession *Session = nullptr;

private:
    void walk(const QList<TpdBankMoneyLine *> &Lines, bool Export, bool SaveEach);
};

class TFormFrameAdapterMoneyLine : public TFormCxFrameAdapter
{
    Q_OBJECT
public:
    explicit TFormFrameAdapterMoneyLine(TFormBaseCxGrid *AListForm);
    ~TFormFrameAdapterMoneyLine() override;
    // The lines of the current row's statement.
    TPDList *GetDetailList() override;
    TFrameBankMoneyLine *Lines() const { return static_cast<TFrameBankMoneyLine *>(Frame); }
    // Told the statement the lines are read for (0: none).
    std::function<void(TObjectID)> OnStatement;
};

class TFormBankMoneyDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormBankMoneyDoc)
public:
    TFormBankMoneyDoc(QWidget *AOwner, const QString &Section);
    ~TFormBankMoneyDoc() override;
    static const QMetaObject *GetPDClass() { return &TpdBankMoneyDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBankMoneyDocList::staticMetaObject; }
    static int GetTreeNum() { return 12057; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.7$"); }

    // The export routes of the statement's process: the incoming, then the
    // outgoing ones; the postings' close procedure once it is exported.
    void RunUnload(TpdBankMoneyDoc *Doc);
    // "Выгрузить выписку": every selected statement, committed once.
    void pmUnloadClick();
    // "БПС банк (xml)" and "Приорбанк/Белинвест (txt)".
    void XML1Click();
    void pmPriorClick();
    // "Пересчитать остатки".
    void pmReclcClick();
    // "Сеанс связи": the statements in a send state go to the exchange service.
    void qdlServerSessionClick();

    TFormFrameAdapterMoneyLine *Detail = nullptr;
    QAction *pmUnload, *XML1, *pmPrior, *pmReclc, *qdlServerSession;
    // Below the statements: "Линии выписки" and "Лог импорта" (the current statement's ImpLog).
    QTabWidget *PageControl = nullptr;
    QPlainTextEdit *mImpLog = nullptr;
    // "Проводки": the current statement's postings, shown to accountants.
    TFrameWireSpravkaLine *Postings = nullptr;

protected:
    void FormShow() override;

private:
    using TImport = std::function<void(TDMSession *, const QString &, TpdBankMoneyDoc *, bool &)>;
    void importStatement(const TImport &Import, const QString &DeleteConstant);
};

class TFormBankMoneyLine : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBankMoneyLine)
public:
    TFormBankMoneyLine(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankMoneyLine::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBankMoneyLineList::staticMetaObject; }
    static int GetTreeNum() { return 6148; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    // 1 [currency, date, balance account, bank account]: the loose lines a statement may take.
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
};

void registerBankMoneyDocForms();
