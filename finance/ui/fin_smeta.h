#pragma once
// The expense estimate: the list of every year's lines (12082) and the
// dialog that edits all lines of one year at a time.
#include "fin_pd_smeta.h"
#include "form_base_grid_dlg.h"

class QAction;
class QLineEdit;
class TSmallBook;

class TFormSmeta : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormSmeta)
public:
    TFormSmeta(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinSmeta::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinSmetaList::staticMetaObject; }
    static int GetTreeNum() { return 12082; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }

    // "Добавить смету": the latest year copied into the next one and shown;
    // a first line when there is none yet. Cancel takes the copies back.
    void AddSmeta();
    // "Редактировать смету": the current line's year.
    void EditSmeta();
    // The current line's year, read-only.
    void ViewSmeta();

    TSmallBook *Book;
    QAction *aAddSmeta, *aEditSmeta;

private:
    // The dialog on Line; OK commits, Cancel rolls back (when the list commits itself).
    void runDialog(TpdFinSmeta *Line, int Mode);
};

class TFormSmetaDlg : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    VELTRA_FORM(TFormSmetaDlg)
public:
    TFormSmetaDlg(QWidget *AOwner, const QString &Section);
    ~TFormSmetaDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdFinSmeta::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinSmetaList::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }

    void InitDialog() override;
    // The handed line stays marked changed: OK always saves the year shown.
    bool KeepModifiedAfterInit() const override { return true; }
    bool Save() override;
    // The lines of the year in "Год"; "Неправильно заполнен год" for a text that is no year.
    void RefreshExecute();
    // The year typed in "Год", 0 when it makes no date.
    int TypedYear() const;

    QLineEdit *edYear;
    TSmallBook *Book;

private:
    std::unique_ptr<TpdFinSmetaList> m_lines;
    int m_shownYear = 0;
};
