/*
 * Builds the document lists of the older grid as a chain of windows, in which each constructor
 * runs after its base's and adds columns or commands to what is already there. Row commands end in
 * the shared Commands object, which TFormFlowDoc2 ties to itself so that the operations it creates
 * can serve them. The numbered list picks its contents in CreateListForMode from the session, the
 * filter and the object class.
 */
#include "flow_doc.h"
#include "flow_bookmark_doc.h"
#include "flow_pd_doc_numdat.h"
#include "form_group_tree.h"
#include "fw_dm_object.h"
#include "grid_view.h"
#include <QAction>
#include <QMenu>
#include <QRegularExpression>

TFormFlowDoc::TFormFlowDoc(QWidget *AOwner, const QString &Section)
    : TFormBaseEQGrid(AOwner, Section), Commands(this, nullptr, TGridFamily::Older)
{
    AddFlowDocColumns(this);
    SetupFlowDocBase(this, Commands, *this, TGridFamily::Older);
    // A list derived from this window directly closes, reopens and deletes
    // by itself; the operations window routes them through its operations.
    TFlowDocCommands *c = &Commands;
    connect(ActCloseDoc, &QAction::triggered, this, [c] { RunGuarded([c] { c->CloseOrReopen(true); }); });
    connect(ActOpenDoc, &QAction::triggered, this, [c] { RunGuarded([c] { c->CloseOrReopen(false); }); });
    // Drops every connection from aDelete to this window first, so one click cannot run an
    // inherited handler besides DeleteInWork.
    disconnect(aDelete, &QAction::triggered, this, nullptr);
    connect(aDelete, &QAction::triggered, this, [c] { RunGuarded([c] { c->DeleteInWork(); }); });
}

void TFormFlowDoc::FormShow()
{
    TFormBaseEQGrid::FormShow();
    ShowFlowDocItems(*this, nullptr);
}

void TFormFlowDoc::ApplyLangResource()
{
    TFormBaseEQGrid::ApplyLangResource();
    ApplyFlowDocLangResource(this);
}

TFormFlowDoc2::TFormFlowDoc2(QWidget *AOwner, const QString &Section) : TFormFlowDoc(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Документ"));
    // TFormFlowDoc built Commands with a null pointer; this is the first window in the chain that
    // implements IFlowDocList and can supply the hooks.
    Commands.SetHooks(this);
    SetupFlowDocCommands(this, Commands, *this, *this, TGridFamily::Older);
    aDetail = new QAction(QStringLiteral("Подробнее"), this);
    aDetail->setObjectName(QStringLiteral("qdlDetail"));
    aDetail->setToolTip(QStringLiteral("Вкл./Выкл. панель режимов"));
    // The action is looked up by name on each click, so an adapter embedded after construction is
    // found too; with none the click does nothing.
    connect(aDetail, &QAction::triggered, this, [this] {
        // The detail adapter's "Окно режимов", once one is embedded.
        if (auto *show = findChild<QAction *>(QStringLiteral("pmIsShow")))
            show->trigger();
    });
    addAction(aDetail);
    AddFlowDocToolButton(this, "qdlDetail", aDetail, QStyle::SP_TitleBarUnshadeButton);
}

void TFormFlowDoc2::FormShow()
{
    TFormFlowDoc::FormShow();
    // The base FormShow has just passed null for the second group of commands; this call repeats
    // the work with the log commands included.
    ShowFlowDocItems(*this, this);
}

void TFormFlowDoc2::TableView1CellDblClick()
{
    RunGuarded([this] { Commands.OpenByStatus(aEdit, aForm); });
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
    // Makes CreateListForMode below take the work-period list; with another value it falls back to
    // the base window's list.
    ListMode = 1;
    AddFlowDocColumn(Grid, QStringLiteral("Num"), QStringLiteral("Документ №"), 80, true, 0);
    AddFlowDocColumn(Grid, QStringLiteral("Dat"), QStringLiteral("Дата"), 80, true, 0);
    // This column and the next are added hidden, the two before them visible.
    AddFlowDocColumn(Grid, QStringLiteral("ChangeTime"), QStringLiteral("Изменён"), 110, false, 0);
    AddFlowDocColumn(Grid, QStringLiteral("Owner"), QStringLiteral("Владелец"), 80, false, 0);
}

QString TFormFlowDocNumDat::GetRevision()
{
    QString r = TFormFlowDoc2::GetRevision() + QStringLiteral("$Revision:1.0$");
    // The marker is added whole and then stripped together with the inherited text:
    // "$Revision:1.0$" leaves "1.0" after whatever the base returned.
    r.remove(QRegularExpression(QStringLiteral("Revision:"), QRegularExpression::CaseInsensitiveOption));
    r.remove(QLatin1Char('$'));
    return r;
}

void TFormFlowDocNumDat::CreateListForMode()
{
    if (ListMode != 1) {
        TFormFlowDoc2::CreateListForMode();
        return;
    }
    List = TpdFlowDocDatNumList::CreateInPeriod(GetSession(), GetFilterSQL(), GetObjectPDClass());
}

TFormFlowDocCur::TFormFlowDocCur(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDat(AOwner, Section)
{
    AddFlowDocColumn(Grid, QStringLiteral("Currency.Kod"), QStringLiteral("Валюта"), 50, true, 0);
    AddFlowDocColumn(Grid, QStringLiteral("Course"), QStringLiteral("Курс"), 70, true, 0);
}

QString TFormFlowDocCur::GetRevision()
{
    return TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$");
}
