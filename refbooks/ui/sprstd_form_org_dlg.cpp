/*
 * Edits one organisation with its groups, parameter values, bank accounts and people. InitDialog
 * loads the links to groups and fills the tree; FormShow then adapts the window to the user's
 * rights and builds the parameters grid. A mark changed in the tree rewrites the links, and these
 * decide which pages show and which values exist. The values belong to the organisation and are
 * shared by the parameters page and the administrators' page; m_gridValues pairs them with the
 * grid's rows, and gridToValues must carry typed text back before the values are checked or
 * redrawn. Save checks them, composes the code and stores the organisation.
 */
#include "sprstd_form_org_dlg.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "grid_view.h"
#include "fw_dm_object.h"
#include "qdl_controls.h"
#include "sprstd_dlg_fields.h"
#include "sprstd_frame_org_params2.h"
#include "sprstd_frame_people.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_org_lists.h"
#include "sprstd_script_lists.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// Both roles sit on column 0 of a tree item: the group's identifier, by which links are matched,
// and the index of the group's type, compared with ClosedKind.
constexpr int NodeRole = Qt::UserRole;
constexpr int KindRole = Qt::UserRole + 1;
// The kind of the group of closed organisations.
constexpr int ClosedKind = 5;
// The editor kind that chooses its value from a reference book.
constexpr int ButtonEditKind = 2;
// Such a value is kept as "1" or "0" and shown as a check mark, so its cell has no text.
constexpr int CheckBoxKind = 4;
// Background of a read-only value cell, and, together with red text, of a row whose required value
// is missing.
const QColor InfoBk(0xFF, 0xFF, 0xE1);

// The rows a script of the parameter values gives, copied out of the mapper's dataset.
QList<QSqlRecord> scriptRows(TDMSession *Session, const char *Name, const QStringList &Names, const QVariantList &Values)
{
    QList<QSqlRecord> rows;
    QSqlQuery *q = OpenBoundScript(Session, &TpdOrgParamsValues::staticMetaObject, S(Name), Names, Values);
    // No query, or one that is not active, gives an empty list, which the callers take as nothing
    // found.
    if (!q || !q->isActive())
        return rows;
    // The mapper leaves its dataset on the first row.
    for (bool on = q->isValid() || q->next(); on; on = q->next())
        rows << q->record();
    // The query belongs to the mapper, so it is only released for its next use and not deleted.
    q->finish();
    return rows;
}

// A command's refusal shows its message; a silent one shows nothing.
void guarded(const std::function<void()> &Fn)
{
    // Slots run their commands through this, since Qt does not support exceptions that escape from
    // a slot into its event loop. Exceptions of other kinds still pass through.
    try {
        Fn();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

// The value cell's editor kind (the definition's TypeEdit) and its settings (EditParams).
constexpr int EditKindRole = Qt::UserRole + 2;
constexpr int EditParamsRole = Qt::UserRole + 3;
constexpr int LabelKind = 9;
// Dates and times are kept as text in these two formats, and the delegate converts both ways with
// them. Values stored in another format would no longer parse.
const QString DayFormat = QStringLiteral("dd.MM.yyyy");
const QString TimeFormat = QStringLiteral("HH:mm:ss");

// Each value in the editor of its kind; the values stay texts.
class TParamEditorDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Starts from a plain text editor of up to 500 characters and changes it by kind. A kind
    // without a case keeps the plain editor, so the text of a ButtonEditKind value can also be
    // typed.
    static GridEditorOptions optionsOf(const QModelIndex &Index)
    {
        GridEditorOptions o;
        o.type = FieldType::String;
        o.maxLength = 500;
        const QString settings = Index.data(EditParamsRole).toString();
        // A cell without the role, such as a check-box cell, reads as 0 and takes the default
        // branch.
        switch (Index.data(EditKindRole).toInt()) {
        case 1: o.editorKind = GridEditorKind::Memo; break;
        case 3: o.editorKind = GridEditorKind::Calc; break;
        case 5:
            o.editorKind = GridEditorKind::Pick;
            // The settings are the choices themselves, parted by commas: "A,B,C" offers three
            // items.
            o.pickItems = settings.split(QLatin1Char(','));
            o.firstButtonLeft = true;
            break;
        case 6:
            o.editorKind = GridEditorKind::Date;
            o.type = FieldType::Date;
            break;
        case 7: o.editorKind = GridEditorKind::Hyperlink; break;
        case 8: o.editMask = settings; break;
        case 10:
            o.editorKind = GridEditorKind::Number;
            o.type = FieldType::Integer;
            o.maxLength = 0;
            break;
        case 12:
            o.editorKind = GridEditorKind::Time;
            o.type = FieldType::Time;
            break;
        default: break;
        }
        return o;
    }

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &Index) const override
    {
        QWidget *editor = createGridEditor(optionsOf(Index), Parent);
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // A choice is the value at once.
            auto *self = const_cast<TParamEditorDelegate *>(this);
            // The signal activated comes from the user's choice and not from a value set by code,
            // so filling the editor does not commit anything. The delegate is const here but
            // commitData is a signal of the non-const object, hence the cast.
            connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
        }
        return editor;
    }

    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        const GridEditorOptions o = optionsOf(Index);
        const QString text = Index.data(Qt::EditRole).toString();
        QVariant value = text;
        // Empty text becomes a null value, so the editor starts blank instead of trying to parse
        // nothing as a date.
        if (o.editorKind == GridEditorKind::Date)
            value = text.isEmpty() ? QVariant() : QVariant(QDate::fromString(text, DayFormat));
        else if (o.editorKind == GridEditorKind::Time)
            value = text.isEmpty() ? QVariant() : QVariant(QTime::fromString(text, TimeFormat));
        setGridEditorValue(Editor, o, value);
    }

    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override
    {
        const GridEditorOptions o = optionsOf(Index);
        bool ok = true;
        // When the editor cannot give a valid value, the cell keeps the text it had.
        const QVariant value = gridEditorValue(Editor, o, &ok);
        if (!ok)
            return;
        QString text = value.toString();
        // toString on a date variant would give the ISO form, so the text is made with DayFormat:
        // 5 March 2024 is written as "05.03.2024". An invalid or cleared date becomes empty text.
        if (o.editorKind == GridEditorKind::Date)
            text = value.toDate().isValid() ? value.toDate().toString(DayFormat) : QString();
        else if (o.editorKind == GridEditorKind::Time)
            text = value.toTime().isValid() ? value.toTime().toString(TimeFormat) : QString();
        // An editor opened and left unchanged writes nothing, so itemChanged does not mark the
        // organisation as modified.
        if (Index.data(Qt::EditRole).toString() != text)
            Model->setData(Index, text);
    }

    void updateEditorGeometry(QWidget *Editor, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QRect r = Option.rect;
        // Long text gets room for a few lines.
        if (qobject_cast<QPlainTextEdit *>(Editor))
            r.setHeight(std::max(r.height(), 80));
        Editor->setGeometry(r);
        Q_UNUSED(Index);
    }
};

// Visits the descendants, a parent before its children. Item itself is not passed to Fn, so a
// caller that means it too handles it apart, as checkChanged does with the top row.
void forEachItem(QTreeWidgetItem *Item, const std::function<void(QTreeWidgetItem *)> &Fn)
{
    for (int i = 0; i < Item->childCount(); ++i) {
        Fn(Item->child(i));
        forEachItem(Item->child(i), Fn);
    }
}
} // namespace

TFormOrgDlg::TFormOrgDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Клиент"));
    auto *lay = new QVBoxLayout(ClientArea);
    PanelHead = new QWidget(ClientArea);
    PanelHead->setObjectName(S("PanelHead"));
    lay->addWidget(PanelHead);
    auto *head = new QGridLayout(PanelHead);
    head->setContentsMargins(0, 0, 0, 0);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    head->setColumnStretch(5, 2);
    // The first two lines are everybody's; the lines below them the administrators'.
    const auto place = [&](const QString &Caption, QWidget *Editor, int Row, int Column, int Span) {
        auto *label = new QLabel(Caption, PanelHead);
        label->setBuddy(Editor);
        // The layout columns come in pairs, the caption at Column and its editor one to the right,
        // so callers pass 0, 2 or 4. The short name with a span of 5 fills columns 1 to 5.
        head->addWidget(label, Row, Column);
        head->addWidget(Editor, Row, Column + 1, 1, Span);
        if (Row > 1)
            m_adminOnly << label << Editor;
        return label;
    };
    const auto field = [&](const char *Name, const QString &Caption, const char *Field, bool ReadOnly, int Row,
                           int Column, int Span = 1) {
        auto *e = new TqdlDBEdit(PanelHead);
        e->setObjectName(S(Name));
        e->setReadOnly(ReadOnly);
        place(Caption, e, Row, Column, Span);
        Bind(e, S(Field));
        return e;
    };
    edName = field("edName", QStringLiteral("Краткое наименование*"), "Name", false, 0, 0, 5);
    TypeInUpperCase(edName);
    // The helper returns the editor, so its caption is fetched by its place in the layout to be
    // made bold.
    if (QLayoutItem *item = head->itemAtPosition(0, 0)) {
        QFont f = item->widget()->font();
        f.setBold(true);
        item->widget()->setFont(f);
    }
    const auto lookup = [&](const char *Name, const QString &Caption, const char *IDField, const char *NameField,
                            int Column) {
        auto *e = new TqdlDBLookupEdit(PanelHead);
        e->setObjectName(S(Name));
        // The editor is bound to the identifier field and shows the text of this name field.
        e->DataFieldName = S(NameField);
        // The country's editor takes column 1; the city's starts in column 3 and runs to column 5.
        place(Caption, e, 1, Column, Column == 0 ? 1 : 3);
        Bind(e, S(IDField));
        return e;
    };
    edCountry = lookup("edCountry", QStringLiteral("Страна"), "CountryID", "Country.Name", 0);
    edCity = lookup("edCity", QStringLiteral("Город"), "CityID", "City.Name", 2);
    // The organisation is fetched by a function at the time of use, because no object is being
    // edited yet when the constructor runs. Without one the country is 0.
    m_places = new TCountryCityLookups(edCountry, edCity, [this] { return Org() ? qint64(Org()->CountryID()) : qint64(0); });
    edKod = field("edKod", QStringLiteral("Ключ(код)"), "Kod", true, 2, 0);
    edID = field("edID", QStringLiteral("ID"), "ID", true, 2, 2);
    edGUID = field("edGUID", QStringLiteral("GUID"), "GUID", true, 2, 4);
    edCondition = field("edCondition", QStringLiteral("Состояние"), "ConditionName", true, 3, 0);
    auto *link = new QWidget(PanelHead);
    auto *linkRow = new QHBoxLayout(link);
    linkRow->setContentsMargins(0, 0, 0, 0);
    edLinkID = new QLineEdit(link);
    edLinkID->setObjectName(S("edLinkID"));
    edLinkID->setReadOnly(true);
    btLinkID = new QToolButton(link);
    btLinkID->setObjectName(S("btLinkID"));
    btLinkID->setText(S("..."));
    linkRow->addWidget(edLinkID, 1);
    linkRow->addWidget(btLinkID);
    place(S("LinkID"), link, 3, 2, 1);
    connect(btLinkID, &QToolButton::clicked, this, [this] {
        QVariant v;
        // A LinkID other than 0 has consequences on saving: Save then deletes the parameter values
        // of this organisation and skips the checks.
        if (ChooseFromRefBook(S("ID"), v, 6001, 0) && Org()) {
            Org()->SetLinkID(v.toLongLong());
            edLinkID->setText(IDToStr(Org()->LinkID()));
        }
    });

    auto *split = new QSplitter(Qt::Horizontal, ClientArea);
    lay->addWidget(split, 1);
    dxTreeListInclude = new QTreeWidget(split);
    dxTreeListInclude->setObjectName(S("dxTreeListInclude"));
    dxTreeListInclude->setHeaderLabels({QStringLiteral("Группа"), QStringLiteral("Вкл.")});
    dxTreeListInclude->setColumnWidth(0, 180);
    connect(dxTreeListInclude, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Item, int Column) {
        // Code that sets marks raises the same signal, so m_filling keeps it from being taken for
        // a click by the user.
        if (Column == 1 && !m_filling)
            checkChanged(Item);
    });
    connect(dxTreeListInclude, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Item, int) {
        if (!Item->parent())
            Item->setExpanded(true);
    });

    PageControlLine = new QTabWidget(split);
    PageControlLine->setObjectName(S("PageControlLine"));
    cxVGridParams = new QTableWidget(0, 3, PageControlLine);
    cxVGridParams->setObjectName(S("cxVGridParams"));
    cxVGridParams->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение"), QString()});
    cxVGridParams->verticalHeader()->hide();
    cxVGridParams->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    cxVGridParams->setColumnWidth(0, 170);
    cxVGridParams->setColumnWidth(2, 28);
    cxVGridParams->installEventFilter(this);
    // A view does not own a delegate it is given; the table is passed as parent so that it frees
    // this one.
    cxVGridParams->setItemDelegateForColumn(1, new TParamEditorDelegate(cxVGridParams));
    connect(cxVGridParams, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *Item) {
        // Filling the grid raises this signal for each cell too; without the m_filling test,
        // opening the dialog would mark the organisation as modified.
        if (m_filling || Item->column() != 1)
            return;
        if (Org())
            Org()->SetModified(true);
        MarkModified();
        // A typed value can be part of a composite one, so the composites are put together again
        // after each change.
        ComposeValues();
    });
    PageControlLine->addTab(cxVGridParams, QStringLiteral("Параметры"));
    FrameBankParams1 = new TFrameBankParams(PageControlLine);
    FrameBankParams1->OnChanged = [this] {
        if (Org())
            Org()->SetModified(true);
        MarkModified();
    };
    connect(FrameBankParams1->aRefresh, &QAction::triggered, this, [this] {
        if (!Org())
            return;
        // The frame lets go of the list first, because the reset destroys the old one while the
        // frame would still be showing it.
        FrameBankParams1->SetList(nullptr);
        m_accounts.reset(TpdOrgBankAccList::CreateByOrgId(GetSession(), Org()->GetID()));
        FrameBankParams1->SetList(m_accounts.get());
    });
    PageControlLine->addTab(FrameBankParams1, QStringLiteral("Банковские счета"));
    TabSheetType = new QWidget(PageControlLine);
    TabSheetType->setObjectName(S("TabSheetType"));
    PageControlLine->addTab(TabSheetType, QStringLiteral("Тип организации"));
    FramePeople1 = new TFramePeople(PageControlLine);
    // The frame's own handler is replaced: the organisation has to be stored before a person can
    // be added to it.
    disconnect(FramePeople1->aInsert, &QAction::triggered, FramePeople1, nullptr);
    connect(FramePeople1->aInsert, &QAction::triggered, this, [this] { guarded([this] { FramePeople1aInsertExecute(); }); });
    PageControlLine->addTab(FramePeople1, QStringLiteral("Сотрудники"));

    AdminGrid = new TFrameBaseGrid(PageControlLine);
    AdminGrid->setObjectName(S("AdminGrid"));
    GridColumnSet *cols = AdminGrid->DBGrid->columns();
    cols->addColumn(BookColumn("OrgParams.NameRus", "Название", 150, true));
    GridColumn value = BookColumn("Fvalue", "Значение", 190);
    value.editorKind = GridEditorKind::Button;
    value.maxLength = 500;
    cols->addColumn(value);
    cols->addColumn(CheckColumn("IsClosed", "Locked", 50));
    cols->addColumn(BookColumn("CommitUser", "Владелец", 80, true));
    // Neither field has a column. ID is needed by reopenAdmin, which finds the former row by it.
    for (const char *f : {"ID", "FvalueID"})
        AdminGrid->FDataset->AddField(S(f), FieldType::LargeInt);
    AdminGrid->FDataset->AddField(S("OrgParams.NameRus"), FieldType::String);
    AdminGrid->FDataset->AddField(S("Fvalue"), FieldType::String, 500);
    AdminGrid->FDataset->AddField(S("IsClosed"), FieldType::Integer);
    AdminGrid->FDataset->AddField(S("CommitUser"), FieldType::String);
    auto beforeEdit = AdminGrid->FDataset->BeforeEdit;
    // The handler set earlier is kept and runs first; then the value column is set up for the row
    // about to be edited.
    AdminGrid->FDataset->BeforeEdit = [this, beforeEdit](TDataSet *D) {
        if (beforeEdit)
            beforeEdit(D);
        adminBeforeEdit();
    };
    // The frame's own handlers are cut off. Inserting and copying are hidden as well, since values
    // come from the settings of the groups, and deleting is routed through DeleteExecute.
    for (QAction *a : {AdminGrid->aInsert, AdminGrid->aCopy, AdminGrid->aDelete})
        disconnect(a, &QAction::triggered, AdminGrid, nullptr);
    AdminGrid->aInsert->setVisible(false);
    AdminGrid->aCopy->setVisible(false);
    connect(AdminGrid->aDelete, &QAction::triggered, this, [this] { guarded([this] { DeleteExecute(); }); });
    connect(AdminGrid->DBGrid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (AdminGrid->DBGrid->columns()->at(Column).fieldName == S("Fvalue"))
            guarded([this] { ColumnFvaluePropertiesButtonClick(); });
    });
    PageControlLine->addTab(AdminGrid, QStringLiteral("Параметры для администратора"));
    // The pages start hidden; showPages and FormShow reveal those that the groups and the user's
    // rights call for.
    for (QWidget *page : {static_cast<QWidget *>(FrameBankParams1), TabSheetType,
                          static_cast<QWidget *>(FramePeople1), static_cast<QWidget *>(AdminGrid)})
        PageControlLine->setTabVisible(PageControlLine->indexOf(page), false);
    // currentChanged tells only the new page, so the page being left is remembered here. The
    // connection is made after the tabs have been added and hidden, which would otherwise already
    // call pageChanged.
    m_page = cxVGridParams;
    connect(PageControlLine, &QTabWidget::currentChanged, this, [this](int Index) { guarded([&] { pageChanged(Index); }); });
    split->setStretchFactor(1, 1);
    resize(820, 500);
}

TFormOrgDlg::~TFormOrgDlg()
{
    // Members are destroyed before the base class deletes the child widgets, so the frames must
    // let go of their lists here or they would be left with pointers to freed ones.
    FrameBankParams1->SetList(nullptr);
    FramePeople1->SetList(nullptr);
    AdminGrid->SetList(nullptr);
}

// Gives null when no object is being edited or it is not a TpdOrg; the handlers that can run at
// such a time test for it.
TpdOrg *TFormOrgDlg::Org() const { return qobject_cast<TpdOrg *>(EditObject); }

// The order matters: the organisation needs an identifier before it can be linked, the links must
// be complete before the tree takes its marks from them, and the accounts are loaded by that
// identifier.
void TFormOrgDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    TpdOrg *org = Org();
    if (!org)
        return;
    const int mode = GetEditMode();
    m_places->Setup();
    edLinkID->setText(IDToStr(org->LinkID()));
    btLinkID->setEnabled(mode != emView);
    // A new organisation is written at once, so that its links have an identifier to hold.
    if (mode == emInsert) {
        org->SetModified(true);
        org->SaveKeepModified();
    }
    // On entry the parameter value is the group the new organisation was started from. Text that
    // is not a number gives 0, meaning no group.
    const TObjectID node = GetParamValue().toString().toLongLong();
    m_links.reset(TpdOrgTreeRefList::CreateByOrg(GetSession(), org->GetID()));
    // Adds the link to m_links and stores it at once, without waiting for the dialog to be
    // confirmed.
    const auto linkTo = [&](TObjectID Tree) {
        TpdOrgTreeRef *ref = m_links->New();
        ref->SetOrgID(org->GetID());
        ref->SetTreeID(Tree);
        ref->Save();
    };
    if (mode == emInsert && node != 0)
        linkTo(node);
    m_root.reset(TpdOrgTree::CreateRoot(GetSession()));
    if (m_root->HasID()) {
        bool rootLinked = false;
        for (int i = 0; i < m_links->Count(); ++i)
            rootLinked = rootLinked || m_links->Items(i)->TreeID() == m_root->GetID();
        // An existing organisation without links gets the root, and a new one gets it unless it
        // was started there. A new organisation started in group 7 thus has two links, to 7 and to
        // the root.
        if ((mode == emEdit && m_links->Count() == 0) || (mode == emInsert && !rootLinked))
            linkTo(m_root->GetID());
    }
    fillTree();
    FrameBankParams1->OrgID = org->GetID();
    m_accounts.reset(TpdOrgBankAccList::CreateByOrgId(GetSession(), org->GetID()));
    FrameBankParams1->SetList(m_accounts.get());
    FrameBankParams1->SetReadOnly(mode == emView);
    showPages();
    if (mode == emView) {
        dxTreeListInclude->setEnabled(false);
        // This stops text editing; check boxes do not depend on edit triggers and are locked by
        // their flags in buildGrid.
        cxVGridParams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // The administrators' grid works on the same value objects as the parameters page, not on
    // copies.
    AdminGrid->SetList(org->ParamsValues());
    AdminGrid->SetReadOnly(mode == emView);
    // The parameter brought the group in and will carry an answer out, set by Save or abortWith.
    // It is cleared so that the group is not taken for an answer.
    SetParamValue(0);
    FramePeople1->SetReadOnly(mode == emView);
    FramePeople1->SetHostOrg(org);
}

bool TFormOrgDlg::isAdmin() const { return IsTreeAdmin(Tree); }

void TFormOrgDlg::FormShow()
{
    TFormBaseDB::FormShow();
    // The rights decide which header lines, columns and pages are shown, so they are settled
    // before the grid is built at the end.
    const bool admin = isAdmin();
    for (QWidget *w : m_adminOnly)
        w->setVisible(admin);
    // The user starts typing the short name.
    if (GetEditMode() != emView)
        edName->setFocus();
    // The GUID can be typed in developer mode alone, and not while viewing. Its line is also among
    // those hidden from users who are not administrators.
    edGUID->setReadOnly(!DeveloperMode() || GetEditMode() == emView);
    // Two header lines for everybody take 50 pixels, and the two further administrators' lines
    // double that.
    PanelHead->setFixedHeight(admin ? 100 : 50);
    GridColumnSet *cols = AdminGrid->DBGrid->columns();
    cols->beginUpdate();
    for (const char *f : {"IsClosed", "CommitUser"})
        cols->edit(cols->indexOf(S(f))).visible = admin;
    cols->edit(cols->indexOf(S("IsClosed"))).readOnly = !admin;
    cols->changed(false);
    cols->endUpdate();
    AdminGrid->aDelete->setVisible(admin);
    PageControlLine->setTabVisible(PageControlLine->indexOf(AdminGrid), admin);
    // A new organisation that comes with more than two groups opens on the
    // third page; otherwise its values are completed for the administrator.
    if (GetEditMode() == emInsert) {
        if (m_links && m_links->Count() > 2) {
            PageControlLine->setCurrentIndex(2);
        } else {
            completeValues();
            reopenAdmin();
        }
    }
    showPages();
    buildGrid();
}

// Tells whether the page's tab is offered, not whether the page is in front.
bool TFormOrgDlg::PageVisible(QWidget *Page) const { return PageControlLine->isTabVisible(PageControlLine->indexOf(Page)); }

void TFormOrgDlg::pageChanged(int Index)
{
    // m_page still names the page being left and is moved on in the next step, so the page left
    // must be read first.
    QWidget *left = m_page;
    m_page = PageControlLine->widget(Index);
    if (!Org() || left == m_page)
        return;
    // What was typed on one page is what the other shows.
    if (left == cxVGridParams)
        gridToValues();
    if (AdminGrid->CurrentObject()) {
        if (AdminGrid->FDataset->Editing()) {
            // The open editor's text goes into the row first and Post then stores the row; the
            // other way round, the last typed text would miss the post.
            if (AdminGrid->DBGrid->isEditing())
                AdminGrid->DBGrid->postEditor();
            AdminGrid->FDataset->Post();
        }
        completeValues();
        reopenAdmin();
    }
    // The values the administrator changed show on the parameters page.
    if (left == AdminGrid)
        buildGrid();
    // People may have changed since the page was last shown, so it is read anew each time it is
    // entered.
    if (m_page == FramePeople1)
        FramePeople1->RefreshExecute();
}

// ---- employees

void TFormOrgDlg::FramePeople1aInsertExecute()
{
    TpdOrg *org = Org();
    if (!org || FramePeople1->ReadOnly())
        return;
    // The people are committed with their dialog: the organisation is stored first.
    org->SetModified(true);
    MarkModified();
    org->SaveKeepModified();
    if (org->Name().trimmed().isEmpty())
        throw EVeltraError(QStringLiteral("Заполните \"Краткое наименование\""));
    FramePeople1->InsertExecute();
}

// ---- the administrators' grid

void TFormOrgDlg::reopenAdmin()
{
    TFrameBaseGrid *g = AdminGrid;
    // A row still being edited is posted before the list is replaced, so that its changes are not
    // dropped.
    if (g->FDataset->Editing())
        g->FDataset->Post();
    TPDObject *current = g->CurrentObject();
    // The current row is remembered by identifier, since its position may change with the sort;
    // with no row the identifier is 0.
    const QVariant id = current ? current->GetID() : QVariant(qint64(0));
    // The same order as on the parameters page.
    Org()->ParamsValues()->Sort(S("OrgParams.OrderNum"));
    // Set anew, so that the commands follow whether there are rows.
    g->SetList(Org()->ParamsValues());
    g->FDataset->Locate(S("ID"), id);
}

void TFormOrgDlg::adminBeforeEdit()
{
    auto *value = qobject_cast<TpdOrgParamsValues *>(AdminGrid->CurrentObject());
    GridColumnSet *cols = AdminGrid->DBGrid->columns();
    const int column = cols->indexOf(S("Fvalue"));
    // A value chosen from a book is changed by choosing again.
    cols->edit(column).readOnly = value && value->FvalueID() != 0;
    // The column's button appears only for a parameter whose definition has a non-empty Parameter,
    // the same test that ColumnFvaluePropertiesButtonClick makes.
    cols->edit(column).buttonCount = value && !value->OrgParams()->Parameter().isEmpty() ? 1 : 0;
    cols->changed(false);
    if (value && value->IsClosed() == 1 && !isAdmin())
        AdminGrid->DBGrid->setEditable(false);
}

void TFormOrgDlg::DeleteExecute()
{
    auto *value = qobject_cast<TpdOrgParamsValues *>(AdminGrid->CurrentObject());
    // A locked value cannot be deleted even by an administrator; the lock has to be lifted first.
    if (!value || !isAdmin() || value->IsClosed() == 1)
        return;
    // The row's object is about to be freed, and gridToValues would still write through a pointer
    // left in m_gridValues.
    m_gridValues.removeAll(value);
    AdminGrid->aDeleteExecute();
    // The rebuild fills m_gridValues again and completes the values, so a parameter that a linked
    // group still asks for comes back as a new empty value.
    buildGrid();
}

bool TFormOrgDlg::chooseParamValue(TpdOrgParamsValues *Value)
{
    qint64 id = 0;
    QString text;
    // Shared by the buttons of both pages. False means that nothing was chosen, and then neither
    // the value nor the modified mark changes.
    if (!ChooseOrgParamValue(Value->OrgParams(), id, text))
        return false;
    // Identifier and text are set together; an identifier other than 0 later makes the
    // administrators' column read-only for typing.
    Value->SetFvalueID(id);
    Value->SetFvalue(text);
    Org()->SetModified(true);
    MarkModified();
    return true;
}

void TFormOrgDlg::ColumnFvaluePropertiesButtonClick()
{
    auto *value = qobject_cast<TpdOrgParamsValues *>(AdminGrid->CurrentObject());
    if (!value || value->OrgParams()->Parameter().isEmpty())
        return;
    if (!chooseParamValue(value))
        return;
    // The editor shows the chosen value, not what it held before.
    if (AdminGrid->DBGrid->isEditing())
        AdminGrid->DBGrid->cancelEditor();
    // The value was changed in the object and not through the dataset, so the grid is told to
    // repaint.
    AdminGrid->DBGrid->viewport()->update();
}

// ---- group tree

void TFormOrgDlg::fillTree()
{
    // Setting the check marks raises itemChanged; the flag keeps checkChanged from rewriting the
    // links while the tree is being filled.
    m_filling = true;
    dxTreeListInclude->clear();
    if (m_root->HasID()) {
        auto *top = new QTreeWidgetItem(dxTreeListInclude, {m_root->Name()});
        top->setData(0, NodeRole, qint64(m_root->GetID()));
        top->setData(0, KindRole, m_root->TypeObject()->ValueIndex());
        // An organisation with no links at all is shown as belonging to the root, so the search
        // starts from true in that case.
        bool linked = m_links->Count() == 0;
        for (int i = 0; i < m_links->Count(); ++i)
            linked = linked || m_links->Items(i)->TreeID() == m_root->GetID();
        top->setCheckState(1, linked ? Qt::Checked : Qt::Unchecked);
        // The root counts as seen from the start, so a group that names it as a child does not
        // begin the walk again.
        QSet<TObjectID> seen{m_root->GetID()};
        addChildren(top, m_root.get(), seen, IsTreeAdmin(Tree));
        top->setExpanded(true);
    }
    m_filling = false;
}

void TFormOrgDlg::addChildren(QTreeWidgetItem *Item, TpdOrgTree *Node, QSet<TObjectID> &Seen, bool Admin)
{
    // Without a logged-on user the identifier is 0, which is then what the membership test is
    // asked about.
    const TObjectID user = LoginContext().User ? LoginContext().User->GetID() : 0;
    TpdOrgTreeList *children = Node->Children();
    QList<TpdOrgTree *> sorted;
    for (int i = 0; i < children->Count(); ++i)
        sorted << children->Items(i);
    std::sort(sorted.begin(), sorted.end(), [](TpdOrgTree *a, TpdOrgTree *b) { return a->Name() < b->Name(); });
    for (TpdOrgTree *child : sorted) {
        // Parents written in a circle by an older version end the walk.
        if (Seen.contains(child->GetID()))
            continue;
        // Users other than administrators see a group only if it has a user group and they belong
        // to it. The step leaves before the recursion, so everything below a hidden group is
        // hidden with it.
        if (!Admin && (child->UserGroupsId() == 0 || !IsUserInGroup(user, child->UserGroupsId())))
            continue;
        // The set is shared by the whole walk, so a group reachable through two parents appears
        // once, under the parent visited first.
        Seen.insert(child->GetID());
        auto *item = new QTreeWidgetItem(Item, {child->Name()});
        item->setData(0, NodeRole, qint64(child->GetID()));
        item->setData(0, KindRole, child->TypeObject()->ValueIndex());
        bool linked = false;
        for (int i = 0; i < m_links->Count(); ++i)
            linked = linked || m_links->Items(i)->TreeID() == child->GetID();
        item->setCheckState(1, linked ? Qt::Checked : Qt::Unchecked);
        addChildren(item, child, Seen, Admin);
    }
}

void TFormOrgDlg::checkChanged(QTreeWidgetItem *Item)
{
    QTreeWidgetItem *top = dxTreeListInclude->topLevelItem(0);
    const bool checked = Item->checkState(1) == Qt::Checked;
    // The marks set below raise itemChanged again; with the flag up these changes do not re-enter
    // this method.
    m_filling = true;
    if (Item == top) {
        // The root row stays as it was.
        Item->setCheckState(1, checked ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
        return;
    }
    Org()->SetModified(true);
    MarkModified();
    // What is typed must reach the values now: removeSurplus deletes values that are empty, and
    // buildGrid redraws the cells from the values.
    gridToValues();
    if (checked && Item->data(0, KindRole).toInt() == ClosedKind) {
        // A closed organisation belongs to that group only.
        top->setCheckState(1, Qt::Unchecked);
        // The descendants are cleared in one sweep, the clicked item among them, which is why its
        // own mark is set again afterwards.
        forEachItem(top, [](QTreeWidgetItem *i) { i->setCheckState(1, Qt::Unchecked); });
        Item->setCheckState(1, Qt::Checked);
    } else if (checked) {
        // Membership in a group implies its parents: checking C below B below A checks B and A
        // too.
        for (QTreeWidgetItem *up = Item->parent(); up; up = up->parent())
            up->setCheckState(1, Qt::Checked);
    } else {
        // The reverse of the rule above: leaving a group leaves everything below it. The item's
        // own mark is already cleared by the click.
        forEachItem(Item, [](QTreeWidgetItem *i) { i->setCheckState(1, Qt::Unchecked); });
    }
    m_filling = false;
    // The links follow the marks at once, whatever the group.
    linksFromChecks();
    // From here on the links must be up to date, because showPages reads them for the pages and
    // buildGrid, through completeValues, for the parameters.
    removeSurplus();
    showPages();
    buildGrid();
}

void TFormOrgDlg::showPages()
{
    // One linked group that asks for a page is enough to show it. With no links loaded the loop
    // does not run and both pages are hidden.
    bool accounts = false, people = false;
    for (int i = 0; m_links && i < m_links->Count(); ++i) {
        // The link holds just the group's identifier, so the group is loaded for its flags; one
        // that cannot be loaded has no identifier and asks for nothing.
        TpdOrgTree node(GetSession());
        node.Load(m_links->Items(i)->TreeID());
        accounts = accounts || (node.HasID() && node.SettAccount() == 1);
        people = people || (node.HasID() && node.People() == 1);
    }
    PageControlLine->setTabVisible(PageControlLine->indexOf(FrameBankParams1), accounts);
    PageControlLine->setTabVisible(PageControlLine->indexOf(FramePeople1), people);
}

void TFormOrgDlg::linksFromChecks()
{
    TpdOrg *org = Org();
    // The walk covers the groups shown in the tree, so a link to a group hidden from this user is
    // neither found nor removed.
    forEachItem(dxTreeListInclude->topLevelItem(0), [&](QTreeWidgetItem *Item) {
        const TObjectID node = Item->data(0, NodeRole).toLongLong();
        const bool on = Item->checkState(1) == Qt::Checked;
        bool has = false;
        // Backwards, because a deleted link drops out of the list and would shift the ones after
        // it.
        for (int i = m_links->Count() - 1; i >= 0; --i) {
            TpdOrgTreeRef *ref = m_links->Items(i);
            if (ref->TreeID() != node)
                continue;
            // The first link met is kept for a checked group and further ones are duplicates.
            // Three links to one group leave one when it is checked and none when it is not.
            if (on && !has) {
                has = true;
            } else {
                ref->Delete();
                delete ref;
            }
        }
        // The new link is stored at once, like those made in InitDialog.
        if (on && !has) {
            TpdOrgTreeRef *ref = m_links->New();
            ref->SetOrgID(org->GetID());
            ref->SetTreeID(node);
            ref->Save();
        }
    });
}

// ---- parameter values

TpdOrgParamsAndTreeList *TFormOrgDlg::settings()
{
    // Loaded at first use and kept for the life of the dialog, so completeValues can run often
    // without reading them again; settings changed elsewhere in the meantime are not seen.
    if (!m_settings)
        m_settings.reset(TPDListCreate<TpdOrgParamsAndTreeList>::All(GetSession()));
    return m_settings.get();
}

void TFormOrgDlg::completeValues()
{
    TpdOrg *org = Org();
    TpdOrgParamsValuesList *values = org->ParamsValues();
    TpdOrgParamsAndTreeList *all = settings();
    for (int l = 0; l < m_links->Count(); ++l)
        for (int s = 0; s < all->Count(); ++s) {
            TpdOrgParamsAndTree *set = all->Items(s);
            // A setting ties a parameter to a group. It counts when the organisation is linked to
            // that group and the parameter is not closed.
            if (set->OrgTreeID() != m_links->Items(l)->TreeID() || set->OrgParams()->FlClose() == 1)
                continue;
            // A parameter asked for by two linked groups gets one value: the first setting creates
            // it and the second finds it.
            bool has = false;
            for (int v = 0; v < values->Count() && !has; ++v)
                has = values->Items(v)->OrgParamsID() == set->OrgParamsID();
            if (has)
                continue;
            // The value is stored while still empty, so it has an identifier for the scripts and
            // for reopenAdmin.
            TpdOrgParamsValues *value = values->New();
            value->SetOrgID(org->GetID());
            value->SetOrgParamsID(set->OrgParamsID());
            value->Save();
        }
}

void TFormOrgDlg::removeSurplus()
{
    TpdOrgParamsValuesList *values = Org()->ParamsValues();
    // The script gives the identifiers of values no longer called for; the deletion goes through
    // the loaded objects, so that the list on screen changes with the stored data.
    const QList<QSqlRecord> rows =
        scriptRows(GetSession(), "CleateSurplus", {S("OrgId")}, {QVariant(qint64(Org()->GetID()))});
    for (const QSqlRecord &r : rows) {
        const TObjectID id = r.value(S("org_params_values_id")).toLongLong();
        // Backwards, since an entry may be deleted on the way.
        for (int v = values->Count() - 1; v >= 0; --v) {
            TpdOrgParamsValues *value = values->Items(v);
            // What holds something is kept.
            if (value->GetID() == id && value->Fvalue().isEmpty()) {
                // The pointer leaves m_gridValues before the object is freed, so that a later
                // gridToValues does not touch it.
                m_gridValues.removeAll(value);
                value->Delete();
                delete value;
            }
        }
    }
}

bool TFormOrgDlg::isRequired(TpdOrgParamsValues *Value)
{
    // Any row from the script means the value is required. Each call runs the script, so callers
    // ask only about empty values.
    return !scriptRows(GetSession(), "CheckParamOb", {S("OrgParamId"), S("OrgId")},
                       {QVariant(qint64(Value->OrgParamsID())), QVariant(qint64(Org()->GetID()))})
                .isEmpty();
}

void TFormOrgDlg::setRowStyle(int Row, bool Error)
{
    for (int c = 0; c < 2; ++c)
        if (QTableWidgetItem *i = cxVGridParams->item(Row, c)) {
            // An empty brush hands the colour back to the table's own style.
            i->setBackground(Error ? QBrush(InfoBk) : QBrush());
            i->setForeground(Error ? QBrush(Qt::red) : QBrush());
        }
}

void TFormOrgDlg::buildGrid()
{
    // Missing values are created first, so that each gets its row below.
    completeValues();
    TpdOrgParamsValuesList *values = Org()->ParamsValues();
    m_gridValues.clear();
    for (int i = 0; i < values->Count(); ++i)
        m_gridValues << values->Items(i);
    // Row n of the grid stands for m_gridValues[n]; gridToValues, Save and the buttons rely on
    // that. The stable sort keeps parameters of equal OrderNum in the order of the list.
    std::stable_sort(m_gridValues.begin(), m_gridValues.end(), [](TpdOrgParamsValues *a, TpdOrgParamsValues *b) {
        return a->OrgParams()->OrderNum() < b->OrgParams()->OrderNum();
    });
    const bool view = GetEditMode() == emView;
    m_filling = true;
    cxVGridParams->clearContents();
    cxVGridParams->setRowCount(m_gridValues.size());
    for (int row = 0; row < m_gridValues.size(); ++row) {
        TpdOrgParamsValues *value = m_gridValues.at(row);
        TpdOrgParams *param = value->OrgParams();
        // Three causes lock a value: the dialog only views, the parameter is read-only by
        // definition, or this value has been locked by an administrator.
        const bool readOnly = view || param->FlReadonly() == 1 || value->IsClosed() == 1;
        // The emptiness test stands first, so the script runs only for values that are empty.
        const bool required = value->Fvalue().isEmpty() && isRequired(value);
        auto *caption = new QTableWidgetItem(param->NameRus() + (required ? S("*") : QString()));
        // The caption cell carries the parameter's code, by which ParamRow and ComposeValues
        // recognise the row.
        caption->setData(Qt::UserRole, param->Kod());
        caption->setFlags(Qt::ItemIsEnabled);
        cxVGridParams->setItem(row, 0, caption);
        auto *cell = new QTableWidgetItem(value->Fvalue());
        const int kind = param->TypeEdit()->ValueIndex();
        if (kind == CheckBoxKind) {
            cell->setText(QString());
            // Only "1" is checked; any other text, empty included, shows as unchecked.
            cell->setCheckState(value->Fvalue() == S("1") ? Qt::Checked : Qt::Unchecked);
            cell->setFlags(readOnly ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        } else {
            cell->setData(EditKindRole, kind);
            cell->setData(EditParamsRole, param->EditParams());
            // A label shows its value only.
            cell->setFlags(readOnly || kind == LabelKind ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                                         : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        }
        if (readOnly)
            cell->setBackground(QBrush(InfoBk));
        cxVGridParams->setItem(row, 1, cell);
        if (kind == ButtonEditKind && !param->Parameter().isEmpty()) {
            auto *button = new QToolButton(cxVGridParams);
            button->setText(S("..."));
            button->setObjectName(S("btParam_") + param->Kod());
            button->setEnabled(!readOnly);
            // The button writes into the row it stands in.
            connect(button, &QToolButton::clicked, this,
                    [this, value] { guarded([this, value] { ParamButtonClick(m_gridValues.indexOf(value)); }); });
            cxVGridParams->setCellWidget(row, 2, button);
        }
        if (required)
            setRowStyle(row, true);
    }
    m_filling = false;
    // The administrators' grid shows the same values, some of which may just have been added or
    // removed.
    reopenAdmin();
}

void TFormOrgDlg::gridToValues()
{
    // Both bounds are tested, because the pairs and the rows are filled at different moments and
    // the shorter of the two decides.
    for (int row = 0; row < m_gridValues.size() && row < cxVGridParams->rowCount(); ++row) {
        QTableWidgetItem *cell = cxVGridParams->item(row, 1);
        if (!cell)
            continue;
        // A read-only check box lacks the user-checkable flag, so the parameter's kind is asked as
        // well. Taken for a text cell, it would write its empty text over a stored "1".
        const bool check = cell->flags().testFlag(Qt::ItemIsUserCheckable) ||
                           m_gridValues.at(row)->OrgParams()->TypeEdit()->ValueIndex() == CheckBoxKind;
        // An unchecked box gives "0" and not empty text, so a check-box value that was empty
        // counts as filled after this.
        const QString text = check ? (cell->checkState() == Qt::Checked ? S("1") : S("0")) : cell->text();
        // Setting the value only on a difference keeps untouched values from being written to.
        if (m_gridValues.at(row)->Fvalue() != text)
            m_gridValues.at(row)->SetFvalue(text);
    }
}

int TFormOrgDlg::ParamRow(const QString &Kod) const
{
    // Codes are compared without regard to case. The result is the row's number, or -1 when no row
    // carries the code.
    for (int row = 0; row < cxVGridParams->rowCount(); ++row)
        if (QTableWidgetItem *i = cxVGridParams->item(row, 0); i && i->data(Qt::UserRole).toString().compare(Kod, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

void TFormOrgDlg::ComposeValues()
{
    try {
        // The texts come from the grid and not from the values, so what was just typed counts
        // before gridToValues has run. The map is filled once: a composite made of another
        // composite sees the text that one had at the start.
        QHash<QString, QString> byKod;
        for (int row = 0; row < cxVGridParams->rowCount(); ++row)
            if (cxVGridParams->item(row, 0) && cxVGridParams->item(row, 1))
                byKod.insert(cxVGridParams->item(row, 0)->data(Qt::UserRole).toString().toUpper(),
                             cxVGridParams->item(row, 1)->text());
        for (int row = 0; row < m_gridValues.size(); ++row) {
            TpdOrgParams *param = m_gridValues.at(row)->OrgParams();
            if (param->FlComposite() != 1)
                continue;
            QString text;
            bool filled = false;
            // Pieces between plus signs are either codes or literal text. "A+ / +B" with A holding
            // "x" and B holding "y" gives "x / y"; the middle piece is no known code and is taken
            // with its blanks.
            for (const QString &piece : param->CompositeParams().split(QLatin1Char('+'))) {
                const QString kod = piece.trimmed().toUpper();
                if (byKod.contains(kod)) {
                    text += byKod.value(kod);
                    filled = filled || !byKod.value(kod).isEmpty();
                } else {
                    text += piece;
                }
            }
            // If none of the named parameters holds anything, the old value stays; otherwise the
            // literal pieces alone, such as " / ", would be written.
            if (text.isEmpty() || !filled)
                continue;
            m_gridValues.at(row)->SetFvalue(text);
            // The flag keeps setText from raising itemChanged into this same method, which would
            // call itself again.
            m_filling = true;
            if (QTableWidgetItem *cell = cxVGridParams->item(row, 1))
                cell->setText(text);
            m_filling = false;
        }
    } catch (const std::exception &) {
        // A composite that cannot be built keeps its value.
        m_filling = false;
    }
}

void TFormOrgDlg::ParamButtonClick(int Row)
{
    // The button passes the position of its value in m_gridValues, which is -1 once the value is
    // no longer there.
    if (Row < 0 || Row >= m_gridValues.size())
        return;
    TpdOrgParamsValues *value = m_gridValues.at(Row);
    if (!chooseParamValue(value))
        return;
    // The object already holds the choice, so the cell is only brought in line with it; the
    // composites are then rebuilt by hand, because the flag silences itemChanged.
    m_filling = true;
    if (QTableWidgetItem *cell = cxVGridParams->item(Row, 1))
        cell->setText(value->Fvalue());
    m_filling = false;
    ComposeValues();
}

bool TFormOrgDlg::eventFilter(QObject *Object, QEvent *Event)
{
    if (Object == cxVGridParams && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete &&
        !cxVGridParams->isPersistentEditorOpen(cxVGridParams->currentItem())) {
        // Whichever column is current, the value cell of the row is the one emptied. Read-only
        // cells, labels and check boxes lack the editable flag and stay as they are.
        QTableWidgetItem *cell = cxVGridParams->item(cxVGridParams->currentRow(), 1);
        if (cell && cell->flags().testFlag(Qt::ItemIsEditable))
            cell->setText(QString());
        ComposeValues();
        // The key is consumed here, so the table does not act on it as well.
        return true;
    }
    return TFormBaseDB::eventFilter(Object, Event);
}

// ---- saving

void TFormOrgDlg::abortWith(TObjectID SwitchTo)
{
    // Tells the caller which organisation to go to after the dialog has closed; 0 means none.
    SetParamValue(qint64(SwitchTo));
    // While the flag is up, FormCloseQuery lets the window close without the base class's query.
    m_aborting = true;
    CloseWith(mrAbort);
    m_aborting = false;
    // Leaves Save from the middle, so the steps that would store the organisation are not reached;
    // guarded treats this exception as silent.
    throw EAbort();
}

bool TFormOrgDlg::FormCloseQuery(int &ModalResult)
{
    if (!m_aborting)
        return TFormBaseDB::FormCloseQuery(ModalResult);
    // The base query is passed over on this path, so the closing step is called from here.
    BeforeCloseDialog();
    ModalResult = mrAbort;
    return true;
}

bool TFormOrgDlg::Save()
{
    // The answer the caller finds unless abortWith replaces it with an organisation's identifier
    // or 0.
    SetParamValue(qint64(-11000));
    TpdOrg *org = Org();
    if (!org)
        return TFormBaseDB::Save();
    TpdOrgParamsValuesList *values = org->ParamsValues();
    // A duplicate of another organisation keeps no values and needs no checks.
    if (org->LinkID() != 0) {
        // Backwards, since each deleted value drops out of the list.
        for (int i = values->Count() - 1; i >= 0; --i) {
            values->Items(i)->Delete();
            delete values->Items(i);
        }
        // The pointers refer to the values just freed, so none of them may stay behind.
        m_gridValues.clear();
        return saveHead();
    }
    if (org->Name().trimmed().isEmpty())
        throw EVeltraError(QStringLiteral("Заполните сначала \"Краткое наименование\""));
    // The checks below read the values and not the cells, so the typed text is carried over first
    // and then each value is stored.
    gridToValues();
    for (TpdOrgParamsValues *v : m_gridValues)
        v->Save();

    // The loop does not stop at the first gap: each missing row is reported and coloured, the
    // current cell ends on the last of them, and only then is the save given up with the dialog
    // still open.
    bool missing = false;
    for (int row = 0; row < m_gridValues.size(); ++row) {
        setRowStyle(row, false);
        TpdOrgParamsValues *v = m_gridValues.at(row);
        // A filled value passes without the script being run for it.
        if (!v->Fvalue().isEmpty() || !isRequired(v))
            continue;
        Ui().trayBalloon(QStringLiteral("Заполните обязательные поля"),
                         QStringLiteral("Параметр %1 не заполнен.").arg(v->OrgParams()->NameRus()), BalloonKind::Error);
        setRowStyle(row, true);
        cxVGridParams->setCurrentCell(row, 1);
        missing = true;
    }
    if (missing)
        throw EAbort();

    for (TpdOrgParamsValues *v : m_gridValues) {
        if (v->Fvalue().isEmpty())
            continue;
        // The value's own identifier and its organisation go along with the text and the
        // parameter; rows coming back mean that the value is not unique.
        const QList<QSqlRecord> rows =
            scriptRows(GetSession(), "CheckParam", {S("FValue"), S("ParamID"), S("ParamValueID"), S("OrgId")},
                       {v->Fvalue(), QVariant(qint64(v->OrgParamsID())), QVariant(qint64(v->GetID())),
                        QVariant(qint64(org->GetID()))});
        if (rows.isEmpty())
            continue;
        const QString name = v->OrgParams()->NameRus();
        // For a new organisation the user may go to the one already holding the value. A refusal
        // just ends the save and leaves the dialog open for correction.
        if (GetEditMode() == emInsert) {
            UiQuestion q;
            q.text = QStringLiteral("Параметр %1 не уникален.").arg(name) + S("\r\n") +
                     QStringLiteral("Перейти на данную организацию?");
            if (Ui().ask(q) != UiButton::Yes)
                throw EAbort();
            const TObjectID other = rows.first().value(S("org_id")).toLongLong();
            // InitDialog has already written the new organisation, so it has to be deleted before
            // the dialog closes in favour of the other one.
            org->Delete();
            abortWith(other);
        }
        Ui().message(QStringLiteral("Параметр %1 не уникален.").arg(name) + S("\r\n") +
                         QStringLiteral("Организация %1").arg(rows.first().value(S("OrgName")).toString()) + S("\r\n") +
                         QStringLiteral("Обратитесь к администратору"),
                     UiMessageKind::Information);
        // An existing organisation is not offered the switch: after the message the dialog closes,
        // with no organisation to go to.
        abortWith(0);
    }

    // A name used twice is allowed if the user confirms it; the organisation's own identifier is
    // passed along with the name.
    if (!TpdOrg::IsNameUnique(GetSession(), org->Name(), org->GetID())) {
        UiQuestion q;
        q.text = QStringLiteral("Организация с кратким наименованием %1 в справочнике есть. Добавить?").arg(org->Name());
        if (Ui().ask(q) != UiButton::Yes) {
            // Declining drops a new organisation, since it was written when the dialog opened; an
            // existing one is left in place.
            if (GetEditMode() == emInsert)
                org->Delete();
            abortWith(0);
        }
    }

    // The code: the code-forming values in their order, one blank apart.
    QList<TpdOrgParamsValues *> forKod = m_gridValues;
    // Sorted in a copy, because m_gridValues must keep the order of the grid's rows.
    std::stable_sort(forKod.begin(), forKod.end(), [](TpdOrgParamsValues *a, TpdOrgParamsValues *b) {
        return a->OrgParams()->NumForKod() < b->OrgParams()->NumForKod();
    });
    QString kod;
    for (TpdOrgParamsValues *v : forKod) {
        // A number of 0 keeps the value out of the code. Values "B" with number 2, "A" with 1 and
        // "C" with 0 give "A B".
        if (v->OrgParams()->NumForKod() == 0)
            continue;
        if (!kod.isEmpty())
            kod += QLatin1Char(' ');
        kod += v->Fvalue();
    }
    org->SetKod(kod);
    return saveHead();
}

bool TFormOrgDlg::saveHead()
{
    // The base class stores the edited object first; the caller's object is stored after it.
    TFormBaseDB::Save();
    // Copied back, the caller's object need not know it changed.
    if (TParamsEdit *p = EditParams(); p && p->Object && GetEditMode() != emView) {
        // Marking it as modified makes sure that the save that follows treats it as changed.
        p->Object->SetModified(true);
        p->Object->Save();
    }
    return true;
}

void registerOrgDlgForms()
{
    // The same class is registered twice, as a form class and as a base dialog form, each under
    // its own title.
    RegisterFormClass(TFormClassOf<TFormOrgDlg>(), QStringLiteral("Клиент"));
    RegisterBaseDialogForm(TFormClassOf<TFormOrgDlg>(), QStringLiteral("Контрагенты"));
}
