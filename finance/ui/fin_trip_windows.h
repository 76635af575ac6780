#pragma once
// Business trip certificates (12056): the list of the work period and the
// certificate's dialog, where the days and the end date follow each other.
#include "fin_pd_dover_doc.h"
#include "flow_doc.h"
#include "form_base_db.h"

class QLineEdit;
class QPushButton;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;

class TFormFinKomandirovkaDoc : public TFormFlowDocNumDat
{
    Q_OBJECT
    VELTRA_FORM(TFormFinKomandirovkaDoc)
public:
    TFormFinKomandirovkaDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinKomandirovkaDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinKomandirovkaDocList::staticMetaObject; }
    static int GetTreeNum() { return 12056; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision();
};

class TFormFinKomandirovkaDocDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFinKomandirovkaDocDlg)
public:
    TFormFinKomandirovkaDocDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinKomandirovkaDoc::staticMetaObject; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void InitDialog() override;
    bool Save() override;

    TpdFinKomandirovkaDoc *Trip() const { return qobject_cast<TpdFinKomandirovkaDoc *>(EditObject); }
    // Whole days from the start to the end, both counted.
    static int DaysOf(TDateTime Beg, TDateTime End);
    void DaysChanged();
    void DatEndChanged();
    void MolExit();
    void PrintClick();

    TqdlDBEdit *edNum, *edInfoKom, *edPrikazNum, *edInfoDoc;
    TqdlDBDateEdit *edDat, *edDatBeg, *edDatEnd, *edPrikazDat;
    TqdlDBButtonEdit *edMol, *edOrg, *edPdr, *edPost, *edCity, *edCountry;
    QLineEdit *edDays;
    QPushButton *btPrint;

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override;

private:
    // Saves the certificate and leaves its changed mark as it was.
    void saveQuietly();
    void lockPdrPost();
    void showDays();
    // A typed name looked up in Book in ListMode; Set takes the identifier.
    void resolve(TqdlDBButtonEdit *Edit, int Book, int ListMode, const QVariant &Value, bool Mark,
                 const std::function<void(TObjectID)> &Set);
};

void registerFinTripWindows();
