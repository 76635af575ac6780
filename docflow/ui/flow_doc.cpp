#include "flow_doc.h"
#include "flow_bookmark_doc.h"
#include "flow_cx_doc.h"
#include "flow_pd_doc_numdat.h"
#include "fw_dm_object.h"
#include "grid_view.h"
#include <QMenu>

TFormFlowDoc::TFormFlowDoc(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    AddFlowDocColumns(this);
    CreateCloseOpenActions(this, ActCloseDoc, ActOpenDoc);
}

TFormFlowDoc2::TFormFlowDoc2(QWidget *AOwner, const QString &Section)
    : TFormFlowDoc(AOwner, Section), Commands(this, this, TGridFamily::Older)
{
    setWindowTitle(QStringLiteral("Документ"));
    SetupFlowDocCommands(this, Commands, ActCloseDoc, ActOpenDoc, aCondition, aChangeProcess);
    btAdmin->addAction(aChangeProcess);
}

std::unique_ptr<TProcOperationsBase> TFormFlowDoc2::CreateOperations()
{
    return std::make_unique<TProcOperationsDoc>(TGridFamily::Older);
}

TFormBaseBookmark *TFormFlowDoc2::CreateBookmarks()
{
    return new TFlowDocBookmark();
}

TFormFlowDocNumDat::TFormFlowDocNumDat(QWidget *AOwner, const QString &Section) : TFormFlowDoc2(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Документы"));
    ListMode = 1;
    GridColumn num;
    num.name = num.fieldName = QStringLiteral("Num");
    num.caption = QStringLiteral("Документ №");
    num.width = 80;
    GridColumn dat;
    dat.name = dat.fieldName = QStringLiteral("Dat");
    dat.caption = QStringLiteral("Дата");
    dat.width = 80;
    Grid->columns()->addColumn(num);
    Grid->columns()->addColumn(dat);
}

void TFormFlowDocNumDat::CreateListForMode()
{
    if (ListMode != 1) {
        TFormFlowDoc2::CreateListForMode();
        return;
    }
    List = TpdFlowDocDatNumList::CreateInPeriod(GetSession(), GetFilterSQL(), GetObjectPDClass());
}
