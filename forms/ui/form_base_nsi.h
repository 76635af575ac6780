#pragma once
// The list windows of reference books, one base per grid family
// (TFormBaseCxGridNSI, TFormBaseNSI), and the generic reference book over the
// shared table of small books (TFormBaseNSI2, book 1000). Both bases hide
// records in a deleted state unless "Показать все" is checked, give a record
// posted without a code its identifier as code, refuse editing, copying and
// deleting as the record's state says, and run the external merge program on
// the book's table for administrators.
#include "form_base_dbgrid.h"
#include "form_report_info.h"
#include "form_utils.h"
#include "sprstd_pd_form_base_nsi.h"
#include <memory>

class QPlainTextEdit;
class GridView;
#include <QPointer>
class TpdBaseNsi;

// The merge program of a session's database kind: "ic" for InterBase and
// Firebird, "oc" for the others, in the folder of the common constant
// LinkerPath (the program's folder when empty). Its arguments name the
// database and the table; the user and password go in its environment
// (ISC_USER, ISC_PASSWORD), never on its command line.
struct TMergeCommand
{
    QString Program;
    QStringList Arguments;
    QStringList Environment; // "NAME=value" entries added to the program's environment
};
TMergeCommand BuildMergeCommand(TDMSession *Session, const QString &Table);
// Runs the command with its output captured (at most the captured-run
// limit); a program that does not end in Timeout ms is stopped with all it started.
TCapturedRun RunMergeCommand(const TMergeCommand &Command, int Timeout = 600000);

// What the two bases share; Window is the list window that owns it.
class TNsiListRules : public QObject
{
    Q_OBJECT
public:
    TNsiListRules(TFormBaseCxGrid *Window, bool Newer);

    // The window's condition with the states and links the book hides.
    QString FilterSQL(const QString &Inherited) const;
    // The commands guarded by the record's state; each shows its balloon and
    // gives false when the state refuses.
    bool CanEditRecord(TPDObject *Obj) const;
    bool CanCopyRecord(TPDObject *Obj) const;
    bool CanDeleteRecords();
    // An empty code becomes the record's identifier.
    void AfterPost(TPDObject *Obj) const;
    // Runs the merge program and shows what it printed; a stop at the time
    // limit is shown and reported too.
    void MergeExecute();
    int MergeTimeoutMs = 600000;
    // "Состояние": the chosen state for every selected record (or the current
    // one); a blocked record keeps its state, with a balloon.
    void ChangeStateExecute();
    bool IsTreeAdminOrAdmin() const;

    QAction *pmShowAllRecords, *pmExecuteLink, *qdlCondition;
    QPlainTextEdit *mLinkRes;

private:
    TFormBaseCxGrid *m_window;
    bool m_newer;
};

// The newer family's reference-book base.
class TFormBaseCxGridNSI : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseCxGridNSI)
public:
    TFormBaseCxGridNSI(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.4$"); }
    QString GetFilterSQL() override;
    bool CanEditCurrent() override;
    void AfterPostRecord() override;
    // List mode 100: the records of the book that may be linked into the
    // record the mode value names (its "CreateForLink" script); other modes
    // list by the filter.
    static QList<int> GetListModes() { return {100}; }
    void CreateListForMode() override;
    // On a "LINK" node a tree admin's window shows, under each record, the
    // records linked into it ("<mode>_link_detail.sql<level>", by database kind first).
    QString GetDetailSQLFile(int Level) override;
    // "Добавить": a record the user chooses from the book is linked into the current one.
    void AddLinkExecute();
    // "Исключить": the current record of the detail level is linked into none.
    void DelLinkExecute();
    TNsiListRules *Rules;
    // The pop-up menu of the detail grids in link mode.
    QMenu *PopupMenuLink;
    QAction *pmAddLink, *pmDelLink, *pmEditLinked;

protected:
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // Told before Record is linked into another record and saved.
    virtual void BeforeRecordLink(TPDObject *Record) { Q_UNUSED(Record); }
    // The "ID" of the current row of the detail grid the link menu is on; 0 without one.
    TObjectID LinkedRowID() const;

private:
    bool LinkMode() const;
    // Record ID of the book linked into LinkID (0: into none), saved and committed.
    void SetRecordLink(TObjectID ID, TObjectID LinkID);
    // The detail grid the link menu was opened on.
    QPointer<GridView> m_linkView;
};

// The older family's reference-book base: the same refusals (the older
// windows once let blocked records be edited and deleted).
class TFormBaseNSI : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseNSI)
public:
    TFormBaseNSI(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    QString GetFilterSQL() override;
    bool CanEditCurrent() override;
    void AfterPostRecord() override;
    TNsiListRules *Rules;

protected:
    void FormShow() override;
};

// The generic reference book: the entries of one book kind of BASE_NSI (the
// node's filter name, or the mode value as text in list modes other than 0).
class TFormBaseNSI2 : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseNSI2)
public:
    TFormBaseNSI2(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFormBaseNsi::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormBaseNsiList::staticMetaObject; }
    static int GetTreeNum() { return 1000; }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    QString BookKind() const;
    QString GetFilterSQL() override;
    void CreateListForMode() override { CreateListByFilter(); }
    void AfterPostRecord() override;
    // The "Nsi.list" line of the book kind on the window's node (read once,
    // kept while the window lives); null when there is none.
    TpdNsiInfo *KindSettings();
    // The NsiName button: the referenced record from the book that the kind's
    // settings name ("<book>,<class>,<field>").
    void ChooseNsiName();

protected:
    void FormShow() override;

private:
    std::unique_ptr<TpdNsiInfoList> m_kinds;
    TpdNsiInfo *m_kind = nullptr;
    bool m_kindRead = false;
};

// The book kinds of the generic book: the lines of "Nsi.list" (book 6999).
class TFormBaseNsiInfo : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseNsiInfo)
public:
    TFormBaseNsiInfo(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass();
    static const QMetaObject *GetPDListClass();
    static int GetTreeNum() { return 6999; }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void CreateListForMode() override;
    // The Settings button: a book and one of its fields as "<book>,<class>,<field>".
    void ChooseSettings();
    void AfterPostRecord() override;
    // With the store in use the list is read from it, but saved into the
    // reports folder, and the store takes the saved text at once.
    void SyncStore();
};

void registerNsiForms();
