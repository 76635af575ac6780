/*
 * Builds the windows that edit system constants and carries values between the stored constants
 * and the controls. In the hand-made branch, FormCreate calls a descendant's LoadConstants, and
 * BtnSaveClick runs its SaveConstants inside one transaction. In the generic branch, Params()
 * reads and filters the descriptors on first use, FormShow lets the derived window build its rows
 * and then fills, masks and locks them, and SaveValues takes the same rows back to the session's
 * constants. One row index addresses the descriptor, the reference identifier and the shown text
 * alike. Both branches keep a modified flag that decides whether closing asks a question, and both
 * empty the constants cache after a commit.
 */
#include "form_base_constants.h"
#include "form_params.h"
#include "form_report_info.h"
#include "fw_dm_object.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_main_session.h"
#include "fw_pd_object.h"
#include "grid_export.h"
#include "refbooks_constants.h"
#include "sys_constants.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "tree_list.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <memory>

namespace {

// "Сохранить изменения?" with Yes, No and Cancel.
UiButton askSave(const QString &Caption)
{
    // Both FormCloseQuery methods keep the window open on any answer other than Yes or No.
    UiQuestion q;
    q.text = QStringLiteral("Сохранить изменения?");
    q.caption = Caption;
    q.withCancel = true;
    q.defaultButton = UiButton::Yes;
    return Ui().ask(q);
}

// The stretch goes in first, so buttons added later gather at the right edge. The panel is only
// parented here; the calling window still has to put it into its own layout.
QFrame *bottomPanel(QWidget *Parent)
{
    auto *panel = new QFrame(Parent);
    panel->setObjectName(QStringLiteral("BottomPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    row->addStretch(1);
    return panel;
}

// The badge of an export button: the three buttons share their caption.
QIcon formatBadge(const QString &Format, const QColor &Colour)
{
    // The transparent fill leaves the corners outside the rounded rectangle clear. The font is
    // sized in pixels, so the letters keep their proportion to the fixed 30 by 16 picture whatever
    // the screen's DPI.
    QPixmap pm(30, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, 30, 16), 3, 3);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 30, 16), Qt::AlignCenter, Format);
    return QIcon(pm);
}

// Panel must come from bottomPanel(): the cast to QHBoxLayout is unchecked and relies on the
// layout made there. Auto-default is off because Qt lets such a button in a dialog take the Enter
// key, which the editors need for themselves.
QPushButton *addButton(QFrame *Panel, const char *Name, const QString &Caption)
{
    auto *b = new QPushButton(Caption, Panel);
    b->setObjectName(QLatin1String(Name));
    b->setAutoDefault(false);
    static_cast<QHBoxLayout *>(Panel->layout())->addWidget(b);
    return b;
}

} // namespace

// ---- TFormBaseConstants

TFormBaseConstants::TFormBaseConstants(QWidget *AOwner, const QString &Section) : TFormBaseFMdi(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Базовая форма для констант"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    lay->addWidget(ClientArea, 1);
    BottomPanel = bottomPanel(this);
    BtnSave = addButton(BottomPanel, "BtnSave", QStringLiteral("Сохранить"));
    BtnExit = addButton(BottomPanel, "BtnExit", QStringLiteral("Выход"));
    lay->addWidget(BottomPanel);
    // Exceptions are caught inside the lambda because Qt does not support them passing out of a
    // slot. EAbort ends the save without a word, while EVeltraError is shown; either way the
    // window stays modified, since BtnSaveClick clears the flag only after a commit.
    connect(BtnSave, &QPushButton::clicked, this, [this] {
        try {
            BtnSaveClick();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
    connect(BtnExit, &QPushButton::clicked, this, [this] { close(); });
    // Must come after BtnSave is created, because SetModified switches that button.
    SetModified(false);
}

// Throws instead of being pure virtual, so the class itself can still be constructed. A descendant
// without its own version fails as soon as FormCreate runs.
void TFormBaseConstants::LoadConstants(TDMSession *)
{
    throw EVeltraError(QStringLiteral("Procedure LoadConstants is not defined!"));
}

// Reached inside the try block of BtnSaveClick, so the transaction is rolled back before this
// error gets to the caller.
void TFormBaseConstants::SaveConstants(TDMSession *)
{
    throw EVeltraError(QStringLiteral("Procedure SaveConstants is not defined!"));
}

// Keeps the flag and the button in step. Change m_modified through this method only, or the button
// will no longer match what FormCloseQuery checks.
void TFormBaseConstants::SetModified(bool Value)
{
    m_modified = Value;
    BtnSave->setEnabled(Value);
}

void TFormBaseConstants::FormCreate()
{
    TFormBaseFMdi::FormCreate();
    // The flag is cleared before loading, so a SetModified call made by LoadConstants still stands
    // when the window opens.
    SetModified(false);
    LoadConstants(MainSession());
}

// Saves in the main session as one unit: either everything SaveConstants wrote is committed, or
// all of it is rolled back and the exception goes on to the caller. After a failure neither the
// cache nor the modified flag is touched, so the user can try again.
void TFormBaseConstants::BtnSaveClick()
{
    TDMSession *s = MainSession();
    s->CheckTransaction();
    try {
        SaveConstants(s);
        s->Commit();
    } catch (...) {
        s->Rollback();
        throw;
    }
    // The accessors read the saved values from now on.
    ClearConstantsCache();
    // Reached only after a successful commit; this also disables the save button.
    SetModified(false);
}

bool TFormBaseConstants::FormCloseQuery(int &ModalResult)
{
    if (!m_modified)
        return true;
    switch (askSave(QStringLiteral("Сообщение"))) {
    case UiButton::Yes:
        // A failed save leaves by exception, so true is returned here only when the values are
        // committed.
        BtnSaveClick();
        return true;
    case UiButton::No: return true;
    default: return false;
    }
}

// ---- TFormBaseConstantsList

const QMetaObject *TFormBaseConstantsList::GetPDClass() { return &TpdReportInfoConst::staticMetaObject; }
const QMetaObject *TFormBaseConstantsList::GetPDListClass() { return &TpdReportInfoConstList::staticMetaObject; }

TFormBaseConstantsList::TFormBaseConstantsList(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Константы"));
    resize(560, 460);
    BottomPanel = bottomPanel(this);
    btnOk = addButton(BottomPanel, "btnOk", QStringLiteral("OK"));
    btnCancel = addButton(BottomPanel, "btnCancel", QStringLiteral("Отмена"));
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
}

TFormBaseConstantsList::~TFormBaseConstantsList() = default;

// Splits at commas alone and keeps blanks: "A,B" gives "A" and "B", while "A, B" gives "A" and "
// B". Params() compares the pieces exactly with each descriptor's task.
QStringList TFormBaseConstantsList::TaskNames(const QString &FilterName) const
{
    return FilterName.split(QLatin1Char(','));
}

// Must not be called before the window is fully constructed: Scope is set in the constructors of
// derived classes, and TaskNames and PrepareDescriptors are virtual. The node in Tree must be
// known by then too, because the result is kept and a later change of Scope or Tree has no effect.
// If reading or preparing throws, m_params stays empty and the next call starts again.
TFilterParams &TFormBaseConstantsList::Params()
{
    if (m_params)
        return *m_params;
    const QString file = GetConstListFile();
    std::unique_ptr<TpdReportInfoConstList> list(
        TpdListTxt::CreateFromFile<TpdReportInfoConstList>(MainSession(), &TpdReportInfoConst::staticMetaObject, file));
    const QString filterName = Tree ? Tree->FilterName() : QString();
    const QStringList tasks = filterName.isEmpty() ? QStringList() : TaskNames(filterName);
    // Goes from the end so that taking an item out does not shift the indexes still to be visited.
    for (int i = list->Count() - 1; i >= 0; --i) {
        auto *c = list->Items(i);
        // With Scope 0 a common constant gives false == true and is dropped, while an own one
        // gives false == false and stays. With Scope 1 it is the other way round, and a negative
        // Scope lets both through.
        const bool scope = Scope < 0 || (Scope == 1) == (c->IsGlobal() == 1);
        // An empty filter name means no restriction by task, not an empty list.
        if (scope && (filterName.isEmpty() || tasks.contains(c->Task())))
            continue;
        // Detached from its parent before deletion, so that the list does not keep a pointer to a
        // deleted descriptor.
        c->SetParent(nullptr);
        delete c;
    }
    // Runs before the list is handed over, because renaming or sorting later would no longer agree
    // with the row indexes.
    PrepareDescriptors(list.get());
    m_params = std::make_unique<TFilterParams>();
    // The list passes from the unique_ptr to the parameters here; until this line an exception
    // would still free it.
    m_params->SetList(list.release(), true);
    return *m_params;
}

// The cast holds because Params() creates the list with TpdReportInfoConst as its item class.
TpdReportInfoConst *TFormBaseConstantsList::Descriptor(int Index)
{
    return static_cast<TpdReportInfoConst *>(Params().Param(Index));
}

// The handlers capture this window and get the row index from the editor. The button handlers mark
// the window modified only when a choice was really made, so a cancelled dialog leaves it
// unmodified.
TFilterHandlers TFormBaseConstantsList::Handlers()
{
    TFilterHandlers h;
    h.OnChange = [this] { m_modified = true; };
    h.OnRefButton = [this](int i) {
        TFilterParams &p = Params();
        // The row's filter is a template, expanded at each click, so it follows the values the
        // other rows hold at that moment.
        if (ChooseParamRef(p, Values(), i, ExpandFilterTemplate(p.Param(i)->Filter(), Values().Text(i), p, Values()),
                           5, QStringLiteral("ПУСТО")))
            m_modified = true;
    };
    h.OnMultiButton = [this](int i, int Button) {
        if (ChooseParamMulti(Params(), Values(), i, Button, Params().Param(i)->Filter()))
            m_modified = true;
    };
    h.OnFileButton = [this](int i) {
        const QString file = Ui().chooseOpenFile(QStringLiteral("Открыть"), QString(), QString());
        if (file.isEmpty())
            return;
        Values().SetText(i, file);
        m_modified = true;
    };
    return h;
}

// Finds the text in steps. The class comes from the filter object or, failing that, from the
// window of its reference book. Without a class or a field the bare number is shown, so 42 appears
// as "42". Otherwise the object is loaded and the field path read from it; an object that has no
// identifier after Load gives an empty text.
QString TFormBaseConstantsList::referenceText(int Index, TObjectID ID)
{
    TFilterParams &p = Params();
    TFilterObject *f = p.FilterObject(Index);
    const QMetaObject *cls = f ? f->PDClass : nullptr;
    const QString field = f ? f->Field.trimmed() : QString();
    if (!cls && f) {
        // A setting of book and field alone: the book's window names the class.
        TpdTree *node = FindRefBookNode(f->RefBookNum);
        const TFormClass *window = node ? GetTreeNodeFormClass(node) : nullptr;
        cls = window ? window->GetPDClass() : nullptr;
    }
    if (!cls || field.isEmpty())
        return QString::number(ID);
    std::unique_ptr<TPDObject> o(TPDObject::Create(cls, MainSession()));
    o->Load(ID);
    if (!o->HasID())
        return QString();
    return PropPathValue(o.get(), field).toString();
}

// Needs the rows to exist already, since it writes through Values(). Without session constants
// every value counts as empty.
void TFormBaseConstantsList::loadValues()
{
    TFilterParams &p = Params();
    TpdConstantsList *constants = SessionConstants();
    for (int i = 0; i < p.Count(); ++i) {
        TpdReportInfoConst *d = Descriptor(i);
        const int kind = p.Kind(i);
        if (kind == pkCategory)
            continue;
        // The second argument is 0 for a common constant and 1 for the user's own. SaveValues must
        // pass the same numbers, or values would be read from one place and written to another.
        const QString stored = constants ? constants->GetValue(d->NameEng(), d->IsGlobal() == 1 ? 0 : 1) : QString();
        if (kind == pkRef) {
            bool ok = false;
            const TObjectID id = stored.trimmed().toLongLong(&ok);
            // The identifier is kept beside the row, because the row itself holds only the
            // readable text. A stored "42" records 42 and shows the text from referenceText; "0"
            // shows nothing; an empty or non-numeric value records "0" and shows nothing.
            p.RefIDs[i] = ok ? IDToStr(id) : QStringLiteral("0");
            Values().SetText(i, ok && id != 0 ? referenceText(i, id) : QString());
        } else if (kind == pkRefDrop) {
            Values().SetText(i, stored.isEmpty() ? QString() : DropDownText(i, stored));
        } else {
            Values().SetText(i, stored);
        }
        if (d->EncodeType() == 1)
            MaskRow(i);
    }
}

// The rows are built and filled at the first showing only, so hiding and showing the window again
// keeps unsaved edits. The order matters: BuildRows makes the rows that loadValues fills and
// LockRow addresses.
void TFormBaseConstantsList::FormShow()
{
    TFormBase::FormShow();
    if (m_built)
        return;
    m_built = true;
    BuildRows();
    loadValues();
    if (!MayChangeCommon())
        for (int i = 0; i < Params().Count(); ++i)
            if (Params().Kind(i) != pkCategory && Descriptor(i)->IsGlobal() == 1)
                LockRow(i);
    // Comes last, so that filling the rows does not count as an edit by the user.
    m_modified = false;
}

// Without a node only the administrator check can allow the change. FormShow uses the answer to
// lock rows and SaveValues uses it to skip them, so the rule belongs here and not in either
// caller.
bool TFormBaseConstantsList::MayChangeCommon() const { return IsAdministrator() || (Tree && IsTreeAdmin(Tree)); }

// Goes through the rows in order and commits once at the end. It handles no errors itself;
// saveIfModified does the rollback and shows the message.
void TFormBaseConstantsList::SaveValues()
{
    TFilterParams &p = Params();
    TpdConstantsList *constants = SessionConstants();
    if (!constants)
        throw EVeltraError(QStringLiteral("Константы не загружены"));
    for (int i = 0; i < p.Count(); ++i) {
        const int kind = p.Kind(i);
        if (kind == pkCategory)
            continue;
        TpdReportInfoConst *d = Descriptor(i);
        // Checked again at saving, so a common constant is not written merely because its row
        // could be edited.
        if (d->IsGlobal() == 1 && !MayChangeCommon())
            continue;
        // What is written depends on the kind of row. A reference row showing "Main store" with
        // identifier "42" writes "42", but once its text is cleared it writes the empty value and
        // not the old identifier. A drop-down row is translated by DropDownValue, and other rows
        // write their text as it stands.
        QString value = Values().Text(i);
        if (kind == pkRef && !value.isEmpty())
            value = p.RefIDs.value(i);
        else if (kind == pkRefDrop)
            value = DropDownValue(i, value);
        // A row held by another user is reported and left; the others are written.
        constants->SetValue(d->NameEng(), value, d->IsGlobal() == 1 ? 0 : 1, d->EncodeType() == 1 ? 1 : 0);
    }
    MainSession()->Commit();
    ClearConstantsCache();
}

// The open editor is closed first because its pending text may be what makes the window modified.
// With nothing modified the result is true and the database is not touched.
bool TFormBaseConstantsList::saveIfModified()
{
    CommitEditor();
    if (!m_modified)
        return true;
    try {
        m_modified = false;
        SaveValues();
    } catch (const EVeltraError &e) {
        // The edits are still unsaved after the rollback, so the flag is set again and closing
        // will go on asking.
        m_modified = true;
        MainSession()->Rollback();
        Ui().message(e.message(), UiMessageKind::Error);
        return false;
    }
    return true;
}

// After a failed save the window stays open with its edits. After a successful one it closes with
// mrOk, which FormCloseQuery lets through without a question.
void TFormBaseConstantsList::btnOkClick()
{
    if (saveIfModified())
        CloseWith(mrOk);
}

// A value still being typed is committed before the flag is read, so it cannot be lost silently.
// The cancel button closes with mrCancel and therefore also gets the question when something was
// changed.
bool TFormBaseConstantsList::FormCloseQuery(int &ModalResult)
{
    CommitEditor();
    if (ModalResult == mrOk || !m_modified)
        return true;
    switch (askSave(QStringLiteral("Вопрос"))) {
    case UiButton::Yes:
        if (!saveIfModified())
            return false;
        // Answering Yes turns the closing into an OK, so the caller sees the same result as from
        // the OK button.
        ModalResult = mrOk;
        return true;
    case UiButton::No: return true;
    default: return false;
    }
}

// Ctrl+Enter acts as OK, with the main Enter key or the one on the keypad. Plain Enter goes on to
// the base class.
bool TFormBaseConstantsList::FormKeyDown(QKeyEvent *Event)
{
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (enter && (Event->modifiers() & Qt::ControlModifier)) {
        btnOkClick();
        return true;
    }
    return TFormBase::FormKeyDown(Event);
}

// ---- TFormBaseConstants2

TFormBaseConstants2::TFormBaseConstants2(QWidget *AOwner, const QString &Section)
    : TFormBaseConstantsList(AOwner, Section)
{
    // The base class creates the bottom panel but no window layout, so each derived window makes
    // its own and places the panel last.
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *top = new QFrame(this);
    top->setObjectName(QStringLiteral("TopPanel"));
    top->setFrameShape(QFrame::StyledPanel);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(6, 4, 6, 4);
    edTooltip = new QLabel(top);
    edTooltip->setObjectName(QStringLiteral("edTooltip"));
    edTooltip->setWordWrap(true);
    edTooltip->setMinimumHeight(32);
    topRow->addWidget(edTooltip);
    lay->addWidget(top);
    ListOpt = new TFilterParamTree(this);
    ListOpt->setObjectName(QStringLiteral("ListOpt"));
    ListOpt->setHeaderHidden(true);
    lay->addWidget(ListOpt, 1);
    lay->addWidget(BottomPanel);
    // The top line tells what the focused constant is for.
    connect(ListOpt, &TFilterParamTree::focusedParamChanged, this, [this] {
        const int i = ListOpt->FocusedParam();
        // The range check also covers the case of no focused row, where the text is emptied.
        edTooltip->setText(i >= 0 && i < Params().Count() ? Params().Param(i)->Info() : QString());
    });
}

// Only the displayed name gets the prefix; values are stored under NameEng, which stays as it was.
// This runs once per list, as a second pass would add the prefix again.
void TFormBaseConstants2::PrepareDescriptors(TpdReportInfoConstList *List)
{
    for (int i = 0; i < List->Count(); ++i) {
        TpdReportInfoConst *c = List->Items(i);
        c->SetName((c->IsGlobal() == 1 ? QStringLiteral("Общие:   ") : QStringLiteral("Личные: ")) + c->Name());
    }
    List->Sort(QStringLiteral("Weight"));
}

// Each parameter takes two columns of the model, caption and value, so the value of parameter i is
// column i * 2 + 1: parameter 0 has column 1 and parameter 3 has column 7. MaskRow and LockRow use
// the same formula.
void TFormBaseConstants2::BuildRows()
{
    TFilterParams &p = Params();
    ListOpt->Build(p, Handlers());
    // A category names a group of constants; it has no value of its own.
    for (int i = 0; i < p.Count(); ++i)
        if (p.Kind(i) == pkCategory)
            ListOpt->Model()->updateColumn(i * 2 + 1, [](TreeListColumn &c) { c.readOnly = true; });
    ListOpt->setFocus();
    if (p.Count() > 0)
        ListOpt->FocusParam(0);
}

// Besides masking, the editor and the type are set to plain text, so whatever editor the
// description asked for is replaced.
void TFormBaseConstants2::MaskRow(int Index)
{
    ListOpt->Model()->updateColumn(Index * 2 + 1, [](TreeListColumn &c) {
        c.password = true;
        c.editorKind = GridEditorKind::Text;
        c.type = FieldType::String;
    });
}

void TFormBaseConstants2::LockRow(int Index)
{
    ListOpt->Model()->updateColumn(Index * 2 + 1, [](TreeListColumn &c) { c.readOnly = true; });
}

void TFormBaseConstants2::CommitEditor() { ListOpt->CommitEditor(); }

// ---- TFormBaseConstants3

TFormBaseConstants3::TFormBaseConstants3(QWidget *AOwner, const QString &Section)
    : TFormBaseConstantsList(AOwner, Section)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    GroupBox = new QGroupBox(this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    auto *inner = new QVBoxLayout(GroupBox);
    inner->setContentsMargins(2, 2, 2, 2);
    cxVerticalGrid1 = new TFilterParamGrid(GroupBox);
    cxVerticalGrid1->setObjectName(QStringLiteral("cxVerticalGrid1"));
    cxVerticalGrid1->setCaptionWidth(323);
    inner->addWidget(cxVerticalGrid1);
    lay->addWidget(GroupBox, 1);
    auto *row = static_cast<QHBoxLayout *>(BottomPanel->layout());
    btExportExcel = new QPushButton(QStringLiteral("Сохранить"), BottomPanel);
    btExportExcel->setObjectName(QStringLiteral("btExportExcel"));
    btExportExcel->setToolTip(QStringLiteral("Сохранить в формате EXCEL"));
    cxButton1 = new QPushButton(QStringLiteral("Сохранить"), BottomPanel);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setToolTip(QStringLiteral("Сохранить в формате XML"));
    btExportHtml = new QPushButton(QStringLiteral("Сохранить"), BottomPanel);
    btExportHtml->setObjectName(QStringLiteral("btExportHtml"));
    btExportHtml->setToolTip(QStringLiteral("Сохранить в формате HTML"));
    btExportExcel->setIcon(formatBadge(QStringLiteral("XLS"), QColor(33, 115, 70)));
    cxButton1->setIcon(formatBadge(QStringLiteral("XML"), QColor(90, 90, 160)));
    btExportHtml->setIcon(formatBadge(QStringLiteral("HTML"), QColor(200, 90, 30)));
    int at = 0;
    // Inserted at positions 0, 1 and 2, before the stretch that bottomPanel put first. The export
    // buttons thus stand at the left, and OK and cancel stay at the right.
    for (QPushButton *b : {btExportExcel, cxButton1, btExportHtml}) {
        b->setAutoDefault(false);
        b->setIconSize(QSize(30, 16));
        row->insertWidget(at++, b);
    }
    lay->addWidget(BottomPanel);
    // Makes one click handler per format. Capturing the bare pointer is sound only because the
    // callers pass string literals, which live as long as the program.
    const auto exporter = [this](const char *Extension) {
        return [this, Extension] {
            try {
                ExportRows(QLatin1String(Extension));
            } catch (const EVeltraError &e) {
                Ui().message(e.message(), UiMessageKind::Error);
            }
        };
    };
    connect(btExportExcel, &QPushButton::clicked, this, exporter("xls"));
    connect(cxButton1, &QPushButton::clicked, this, exporter("xml"));
    connect(btExportHtml, &QPushButton::clicked, this, exporter("html"));
}

// A run of separators counts as one and empty pieces are dropped: "A,\r\nB C" gives "A", "B" and
// "C".
QStringList TFormBaseConstants3::TaskNames(const QString &FilterName) const
{
    // Line breaks in the node's filter name count as blanks; names are
    // separated by commas and blanks.
    QString text = FilterName;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
}

void TFormBaseConstants3::BuildRows()
{
    VerticalGridModel *m = cxVerticalGrid1->gridModel();
    // Added before Build so that it stands above the constants. It has no parameter behind it, so
    // a parameter's index is not its row position, and MaskRow and LockRow must ask RowOf for the
    // row.
    if (Tree && !Tree->FilterName().isEmpty()) {
        const QModelIndex cat =
            m->addCategory({}, QStringLiteral("NodeFilterName"), Tree->FilterName().simplified());
        m->updateRow(cat, [](VerticalGridRow &r) {
            r.bold = true;
            r.centred = true;
        });
    }
    const QColor highlight = QApplication::palette().color(QPalette::ToolTipBase);
    cxVerticalGrid1->Build(Params(), Handlers(), {highlight, QColor(Qt::black), false},
                           {QColor(215, 228, 242), QColor(Qt::black), true});
}

void TFormBaseConstants3::MaskRow(int Index)
{
    cxVerticalGrid1->gridModel()->updateRow(cxVerticalGrid1->RowOf(Index), [](VerticalGridRow &r) {
        r.password = true;
        r.editorKind = GridEditorKind::Text;
        r.type = FieldType::String;
    });
}

void TFormBaseConstants3::LockRow(int Index)
{
    cxVerticalGrid1->gridModel()->updateRow(cxVerticalGrid1->RowOf(Index), [](VerticalGridRow &r) { r.readOnly = true; });
}

void TFormBaseConstants3::CommitEditor() { cxVerticalGrid1->CommitEditor(); }

// The identifiers and the shown items are two lists matched by position. With identifiers "10",
// "20" and items "Red", "Blue", a stored "20" is found at position 1 and shows "Blue". If the item
// list is shorter, value() gives an empty text.
QString TFormBaseConstants3::DropDownText(int Index, const QString &Stored)
{
    // The item at the position of the stored identifier; none when it is not among them.
    const QStringList ids = Params().PickIDs(Index) ? Params().PickIDs(Index)->IDs : QStringList();
    const int at = int(ids.indexOf(Stored.trimmed()));
    return at >= 0 ? cxVerticalGrid1->PickItems(Index).value(at) : QString();
}

// The way back from DropDownText when saving. A result of "0" from PickItemID is taken as no
// match, and then the shown text itself is saved.
QString TFormBaseConstants3::DropDownValue(int Index, const QString &Shown)
{
    const QStringList ids = Params().PickIDs(Index) ? Params().PickIDs(Index)->IDs : QStringList();
    const QString id = PickItemID(Shown, ids, cxVerticalGrid1->PickItems(Index));
    return id != QLatin1String("0") ? id : Shown;
}

QString TFormBaseConstants3::ExportRows(const QString &Extension)
{
    const QString filter = Extension == QLatin1String("xls") ? QStringLiteral("Файлы Excel (*.xls)")
                           : Extension == QLatin1String("xml") ? QStringLiteral("Файлы Xml (*.xml)")
                                                               : QStringLiteral("Файлы HTML (*.html)");
    QString file = Ui().chooseSaveFile(QStringLiteral("Сохранить как"), QString(), filter);
    if (file.isEmpty())
        return QString();
    // Only a name without a suffix is completed: "report" becomes "report.xml", while "report.txt"
    // is kept. The format always follows Extension, not the name typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + Extension;
    // Done after the dialog, so a cancelled export leaves the open editor alone, and before the
    // rows are read, so that the text being typed is exported.
    CommitEditor();
    // Every row as it is shown, categories as group rows; a scrambled
    // constant's row is left out.
    GridExportTable table;
    table.title = windowTitle();
    GridExportTable::Column caption, value;
    caption.name = QStringLiteral("Caption");
    caption.caption = QStringLiteral("Параметр");
    caption.width = cxVerticalGrid1->captionWidth();
    value.name = QStringLiteral("Value");
    value.caption = QStringLiteral("Значение");
    value.width = 300;
    table.columns << caption << value;
    VerticalGridModel *m = cxVerticalGrid1->gridModel();
    for (const QModelIndex &r : m->allRows()) {
        const VerticalGridRow &row = m->row(r);
        if (row.password)
            continue;
        GridExportTable::Row line;
        int level = 0;
        // The level is the number of parents: 0 for a top row, 1 for a row directly inside a
        // category.
        for (QModelIndex p = r.parent(); p.isValid(); p = p.parent())
            ++level;
        line.level = level;
        if (row.kind == VerticalGridRow::Kind::Category) {
            line.kind = GridExportTable::RowKind::Group;
            line.texts << row.caption << QString();
        } else {
            const QString shown = m->displayText(r);
            line.texts << row.caption << shown;
            line.values << row.caption << shown;
        }
        table.rows << line;
    }
    QString error;
    bool ok;
    if (Extension == QLatin1String("xml")) {
        ok = exportGridToXml(table, file, &error);
    } else if (Extension == QLatin1String("html")) {
        ok = exportGridToHtml(table, file, &error);
    } else {
        // The name may change here, which is why the method returns the path and does not leave
        // the caller to rely on the name chosen in the dialog.
        file = excelExportFileName(file);
        ok = exportGridToXlsx(table, file, &error);
    }
    if (!ok)
        throw EVeltraError(error);
    return file;
}

void registerConstantsForms()
{
    RegisterFormClass(TFormClassOf<TFormBaseConstants2>(), QStringLiteral("Константы"));
    RegisterFormClass(TFormClassOf<TFormBaseConstants3>(), QStringLiteral("Константы"));
    RegisterFormClass(TFormClassOf<TFormBaseConstantsOwn>(), QStringLiteral("Настройки пользователя"));
    RegisterFormClass(TFormClassOf<TFormBaseConstantsCommon>(), QStringLiteral("Общие настройки"));
    RegisterFormClassStandIn(QStringLiteral("TFormConstantsBso"), TFormClassOf<TFormBaseConstantsOwn>());
    RegisterFormClassStandIn(QStringLiteral("TFormConstantsGlobal"), TFormClassOf<TFormBaseConstantsCommon>());
}
