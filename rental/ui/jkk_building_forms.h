#pragma once
// The rental reference books: buildings (8001), rooms (8002) with their
// dialog, the extra services of a building (8003) and the purposes a room
// is let for (8004). Only the rooms have a dialog; the others are edited in
// their grids. Their book numbers make them the pickers of the contracts.
#include "form_base_db.h"
#include "form_base_nsi.h"
#include "jkk_pd_building.h"

class QGroupBox;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;

class TFormJkkBuilding : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkBuilding)
public:
    TFormJkkBuilding(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkBuilding::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkBuildingList::staticMetaObject; }
    static int GetTreeNum() { return 8001; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    // 2 [tenant, finance contract]: the buildings of that tenant's rent contracts.
    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes() + QList<int>{2}; }
    void CreateListForMode() override;
    // The unit of measure of the current building (book 7011).
    void EdizButtonClick();
};

class TFormJKKRoom : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormJKKRoom)
public:
    TFormJKKRoom(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkRoom::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkRoomList::staticMetaObject; }
    static int GetTreeNum() { return 8002; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 2 [building]: the rooms of the building; 3 [tenant, finance contract,
    // building]: the rooms of that tenant's contract lines there.
    static QList<int> GetListModes() { return {2, 3}; }
    void CreateListForMode() override;

    // The room dialog in insert, edit and view mode.
    void InsertExecute();
    void EditExecute();
    void aFormExecute();

private:
    void runDialog(int Mode);
};

class TFormJKKRoomDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormJKKRoomDlg)
public:
    TFormJKKRoomDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkRoom::staticMetaObject; }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void InitDialog() override;
    // A negative area or coefficient is refused with its message.
    bool CheckBeforeSave() override;
    // The caller's room is the one stored.
    bool Save() override;

    QGroupBox *gbBuilding, *gbRoom;
    TqdlDBButtonEdit *edAdress;
    TqdlDBEdit *edBuildingFloor, *edSpace, *edKoefBuilding, *edBuildingInfo;
    TqdlDBEdit *edNum, *edFloor, *edNormSpace, *edDopKoef, *edRentSpace, *edInfo;
    TqdlDBDateEdit *edRentTo;
};

class TFormJkkServiceRabot : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkServiceRabot)
public:
    TFormJkkServiceRabot(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkServiceRabot::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkServiceRabotList::staticMetaObject; }
    static int GetTreeNum() { return 8003; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // The service (book 12063) and the building (book 8001) of the current row.
    void FinRabotyButtonClick();
    void JkkBuildingButtonClick();
};

class TFormJkkObjectRent : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkObjectRent)
public:
    TFormJkkObjectRent(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkObjectRent::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkObjectRentList::staticMetaObject; }
    static int GetTreeNum() { return 8004; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormBaseNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // The currency of the current purpose (book 6009).
    void CurrencyButtonClick();
};

// Chooses from Book (in ListMode, with ModeValue) into IdField of the
// window's current row, so that the row is marked changed and its linked
// columns shown again.
void ChooseIntoRow(TFormBaseCxGrid *Window, const QString &IdField, int Book, int ListMode = -100,
                   const QVariant &ModeValue = QVariant());
